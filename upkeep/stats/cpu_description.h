// The processor's description ("cpu") and feature bits ("cft") of the statistics,
// from the CPUID leaves the hardware section reads. Portable: the readings come in
// as plain register values, so the rules are tested with made-up processors.
#pragma once

#include <cstdint>
#include <string>

struct cpuid_registers {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

struct cpuid_readings {
    // Leaf 0: highest basic leaf in eax; the vendor text in ebx, edx, ecx.
    cpuid_registers leaf0;
    // Leaf 1: signature in eax, feature words in ecx and edx. Read only when
    // leaf0.eax >= 1; left zero otherwise.
    cpuid_registers leaf1;
    // eax of leaf 0x80000000.
    uint32_t highest_extended = 0;
    // Leaves 0x80000002..0x80000004, the brand text. Read only when
    // highest_extended >= 0x80000004.
    cpuid_registers brand[3];
};

// The brand text with every run of spaces shrunk to one, or, without brand leaves,
// "Unknown <vendor> (<stepping>-<model>-<family>)".
std::string cpu_description(const cpuid_readings& cpu);

// ECX of leaf 1 in the high 32 bits, EDX in the low ones, the pattern kept as is (a
// set bit 31 of ECX makes it negative); 0 without leaf 1.
int64_t cpu_feature_bits(const cpuid_readings& cpu);
