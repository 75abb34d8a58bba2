/*
 * Turns raw CPUID register values into the statistics' processor text and feature number. Register
 * values become text as little-endian bytes, the byte order CPUID text uses. The brand leaves
 * decide between the brand text and the vendor-and-signature fallback.
 */
#include "cpu_description.h"

#include <cstring>

namespace {

constexpr uint32_t kBrandLeafLast = 0x80000004;

bool has_leaf1(const cpuid_readings& cpu) { return cpu.leaf0.eax >= 1; }

void put_le32(char* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(v >> (8 * i));
}

std::string brand_text(const cpuid_readings& cpu) {
    // 48 bytes of brand in a zeroed 50-byte buffer: a brand without its own zero byte
    // still ends.
    char buffer[50] = {};
    // Leaf k fills bytes 16k to 16k+15 from eax, ebx, ecx and edx in that order.
    for (int leaf = 0; leaf < 3; ++leaf) {
        put_le32(buffer + 16 * leaf, cpu.brand[leaf].eax);
        put_le32(buffer + 16 * leaf + 4, cpu.brand[leaf].ebx);
        put_le32(buffer + 16 * leaf + 8, cpu.brand[leaf].ecx);
        put_le32(buffer + 16 * leaf + 12, cpu.brand[leaf].edx);
    }
    std::string out;
    for (size_t i = 0; i < sizeof buffer && buffer[i] != 0; ++i) {
        // A space right after a space is skipped, so every run of spaces, a leading one included,
        // becomes one space.
        if (buffer[i] == ' ' && i > 0 && buffer[i - 1] == ' ') continue;
        out += buffer[i];
    }
    return out;
}

std::string unknown_description(const cpuid_readings& cpu) {
    // Twelve bytes with no zero at the end; the string below is built with an explicit length.
    char vendor[12];
    put_le32(vendor, cpu.leaf0.ebx);
    put_le32(vendor + 4, cpu.leaf0.edx);
    put_le32(vendor + 8, cpu.leaf0.ecx);
    uint32_t stepping = 0, model = 0, family = 0;
    if (has_leaf1(cpu)) {
        const uint32_t signature = cpu.leaf1.eax;
        stepping = signature & 0xF;
        // E.g. signature 0x000306A9: stepping 9, model 3 * 16 + 10 = 58, family 0 + 6 = 6.
        model = ((signature >> 16) & 0xF) * 16 + ((signature >> 4) & 0xF);
        family = ((signature >> 20) & 0xFF) + ((signature >> 8) & 0xF);
    }
    return "Unknown " + std::string(vendor, sizeof vendor) + " (" + std::to_string(stepping) + "-" +
           std::to_string(model) + "-" + std::to_string(family) + ")";
}

}  // namespace

std::string cpu_description(const cpuid_readings& cpu) {
    return cpu.highest_extended >= kBrandLeafLast ? brand_text(cpu) : unknown_description(cpu);
}

int64_t cpu_feature_bits(const cpuid_readings& cpu) {
    if (!has_leaf1(cpu)) return 0;
    const uint64_t bits = static_cast<uint64_t>(cpu.leaf1.ecx) << 32 | cpu.leaf1.edx;
    int64_t out;
    // memcpy keeps the bit pattern as is; a set bit 63 gives a negative value.
    std::memcpy(&out, &bits, sizeof out);
    return out;
}
