// "hw": processor, power capabilities, screens and the system disk.
#include <windows.h>
#include <cpuid.h>
#include <powrprof.h>

#include "cpu_description.h"
#include "stats_sections_win.h"

namespace {

// GetSystemWindowsDirectoryW returns the path length without its terminator, 0 on failure, or the
// size it would need when the buffer is too small; the check below therefore takes only lengths
// from 1 to 259.
constexpr UINT kWindowsFolderBuffer = 260;
// Shifting right by 20 divides by 1,048,576 and rounds down to whole MiB; for example,
// 500,107,862,016 bytes becomes 476,940.
constexpr unsigned kMiBShift = 20;

cpuid_registers cpuid_leaf(uint32_t leaf) {
    cpuid_registers r;
    __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

cpuid_readings read_processor() {
    cpuid_readings cpu;
    cpu.leaf0 = cpuid_leaf(0);
    // Leaf 0's EAX is the highest basic leaf, so leaf 1 is read only when the processor reports
    // it.
    if (cpu.leaf0.eax >= 1) cpu.leaf1 = cpuid_leaf(1);
    cpu.highest_extended = cpuid_leaf(0x80000000).eax;
    // The brand string spans the three extended leaves 0x80000002 to 0x80000004, filling brand[0]
    // to brand[2]; they are read only when the highest extended leaf reaches the last of them.
    if (cpu.highest_extended >= 0x80000004)
        for (uint32_t i = 0; i < 3; ++i) cpu.brand[i] = cpuid_leaf(0x80000002 + i);
    return cpu;
}

void add_processor(JSONValue& hw) {
    const cpuid_readings cpu = read_processor();
    set_member(hw, stats_member::hw::cpu, cpu_description(cpu));
    set_member(hw, stats_member::hw::cft, cpu_feature_bits(cpu));
}

void add_power(JSONValue& hw) {
    SYSTEM_POWER_CAPABILITIES power{};
    // If the capabilities cannot be read, all five power members are left out rather than reported
    // as false.
    if (!GetPwrCapabilities(&power)) return;
    set_member(hw, stats_member::hw::lid, power.LidPresent != FALSE);
    set_member(hw, stats_member::hw::hib, power.HiberFilePresent != FALSE);
    set_member(hw, stats_member::hw::ups, power.UpsPresent != FALSE);
    set_member(hw, stats_member::hw::thr, power.ProcessorThrottle != FALSE);
    set_member(hw, stats_member::hw::bat, power.SystemBatteriesPresent != FALSE);
}

std::string size_text(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

void add_screens(JSONValue& hw) {
    const int monitors = GetSystemMetrics(SM_CMONITORS);
    set_member(hw, stats_member::hw::mon, int64_t{monitors});
    set_member(hw, stats_member::hw::pss, size_text(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    // With one monitor the virtual screen equals the primary screen, so vss is written only when
    // there are several.
    if (monitors > 1)
        set_member(hw, stats_member::hw::vss,
                   size_text(GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)));
}

void add_system_disk(JSONValue& hw) {
    wchar_t folder[kWindowsFolderBuffer];
    const UINT length = GetSystemWindowsDirectoryW(folder, kWindowsFolderBuffer);
    if (length < 1 || length >= kWindowsFolderBuffer) return;
    ULARGE_INTEGER total{}, free{};
    if (!GetDiskFreeSpaceExW(folder, nullptr, &total, &free)) return;
    set_member(hw, stats_member::hw::sdt, static_cast<int64_t>(total.QuadPart >> kMiBShift));
    set_member(hw, stats_member::hw::sdf, static_cast<int64_t>(free.QuadPart >> kMiBShift));
}

}  // namespace

void collect_hardware(JSONValue& hw) {
    add_processor(hw);
    add_power(hw);
    add_screens(hw);
    add_system_disk(hw);
}
