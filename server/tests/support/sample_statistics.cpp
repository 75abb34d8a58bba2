/*
 * Assembles one fixed statistics object from the member names in statistics_members. A hardware, a
 * system and a player section are each filled member by member, and a custom section holds one
 * provider's values. The four sections are then joined under their section names. Every call
 * builds new values, so a test can change the object it gets without affecting later calls.
 */
#include "sample_statistics.h"

#include "protocol/statistics_members.h"

namespace members = statistics_members;

namespace {

// These short wrappers let each objectSet below read as a name followed by a value.
JSONValuePtr text(const char* value) { return JSONValue::newString(value); }
JSONValuePtr number(int64_t value) { return JSONValue::newInteger(value); }
JSONValuePtr flag(bool value) { return JSONValue::newBoolean(value); }

// A hidden update is a two-item array of file name and version, the same shape as the "auh"
// entries in the recorded objects.
JSONValuePtr hidden_update(const char* file_name, const char* version) {
    JSONValuePtr pair = JSONValue::newArray();
    pair->arrayAppend(text(file_name));
    pair->arrayAppend(text(version));
    return pair;
}

}  // namespace

JSONValuePtr sample_statistics() {
    JSONValuePtr hw = JSONValue::newObject();
    // The leading blank is part of the brand text, as it is in one of the recorded objects.
    hw->objectSet(members::hw::cpu.name, text(" Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz"));
    // ECX of leaf 1 in the high half (SSE3, SSSE3, SSE4.1, SSE4.2, POPCNT, AVX, hypervisor
    // among them), EDX in the low half (SSE, SSE2).
    hw->objectSet(members::hw::cft.name, number(static_cast<int64_t>(0xFEDA3203ull << 32 | 0x178BFBFFull)));
    hw->objectSet(members::hw::lid.name, flag(true));
    hw->objectSet(members::hw::hib.name, flag(true));
    hw->objectSet(members::hw::ups.name, flag(false));
    hw->objectSet(members::hw::thr.name, flag(true));
    hw->objectSet(members::hw::bat.name, flag(true));
    // The monitor count and the two screen sizes are set independently, and nothing here ties them
    // together.
    hw->objectSet(members::hw::mon.name, number(2));
    hw->objectSet(members::hw::pss.name, text("1920x1080"));
    hw->objectSet(members::hw::vss.name, text("3840x1080"));
    hw->objectSet(members::hw::sdt.name, number(488281));
    hw->objectSet(members::hw::sdf.name, number(120512));

    JSONValuePtr os = JSONValue::newObject();
    os->objectSet(members::os::ver.name, text("Windows 6.1.7601 Service Pack 1 x64"));
    // This is the only negative number in the object.
    os->objectSet(members::os::tzb.name, number(-60));
    os->objectSet(members::os::pcs.name, number(4));
    os->objectSet(members::os::pcp.name, number(4));
    os->objectSet(members::os::dep.name, number(2));
    os->objectSet(members::os::ppc.name, number(87));
    os->objectSet(members::os::ptc.name, number(1204));
    os->objectSet(members::os::ppt.name, number(8067));
    os->objectSet(members::os::ppa.name, number(3310));
    os->objectSet(members::os::upt.name, number(93784));
    os->objectSet(members::os::srd.name, flag(false));
    os->objectSet(members::os::fst.name, number(2));
    os->objectSet(members::os::acp.name, number(1252));
    os->objectSet(members::os::sdl.name, number(0x0407));
    os->objectSet(members::os::sduil.name, number(0x0409));
    os->objectSet(members::os::udl.name, number(0x0407));
    os->objectSet(members::os::uduil.name, number(0x0407));

    // There are two hidden updates. One names vel_porter.dll at the version sample_catalogue holds
    // for it, and the other names a file that catalogue does not hold.
    JSONValuePtr hidden = JSONValue::newArray();
    hidden->arrayAppend(hidden_update("vel_porter.dll", "1.1.3"));
    hidden->arrayAppend(hidden_update("vel_extra.dll", "2.0"));
    JSONValuePtr vl = JSONValue::newObject();
    // Every player member that the collector can produce is set here, including the flags and the
    // playlist figures.
    vl->objectSet(members::vl::pme.name, flag(false));
    vl->objectSet(members::vl::muc.name, flag(true));
    vl->objectSet(members::vl::idt.name, number(3));
    vl->objectSet(members::vl::cdt.name, number(3));
    vl->objectSet(members::vl::wsc.name, number(48234496));
    vl->objectSet(members::vl::wsp.name, number(61865984));
    vl->objectSet(members::vl::pfc.name, number(39079936));
    vl->objectSet(members::vl::pfp.name, number(52428800));
    vl->objectSet(members::vl::upt.name, number(5412));
    vl->objectSet(members::vl::uas.name, number(2));
    vl->objectSet(members::vl::mws.name, number(31250));
    vl->objectSet(members::vl::mwv.name, number(3));
    vl->objectSet(members::vl::mlc.name, number(12873));
    vl->objectSet(members::vl::plc.name, number(3));
    vl->objectSet(members::vl::plmin.name, number(3));
    vl->objectSet(members::vl::plmax.name, number(10));
    vl->objectSet(members::vl::plavg.name, number(6));
    vl->objectSet(members::vl::pllck.name, number(1));
    vl->objectSet(members::vl::aui.name, number(24));
    // The array built above is attached only after both of its items were appended.
    vl->objectSet(members::vl::auh.name, hidden);
    vl->objectSet(members::vl::aud.name, flag(false));

    JSONValuePtr provider = JSONValue::newObject();
    // The provider's members use literal names, not names from statistics_members. Their values
    // mix a number, a flag and a text.
    provider->objectSet("devices", number(1));
    provider->objectSet("convert", flag(true));
    provider->objectSet("format", text("mp3"));
    JSONValuePtr cust = JSONValue::newObject();
    // There is a single provider, so the custom section has exactly one member.
    cust->objectSet("00112233445566778899AABBCCDDEEFF", provider);

    // The sections are attached last, each holding the values set above.
    JSONValuePtr statistics = JSONValue::newObject();
    statistics->objectSet(members::kHardware, hw);
    statistics->objectSet(members::kSystem, os);
    statistics->objectSet(members::kPlayer, vl);
    statistics->objectSet(members::kCustom, cust);
    return statistics;
}
