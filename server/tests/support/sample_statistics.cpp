#include "sample_statistics.h"

namespace {

JSONValuePtr text(const char* value) { return JSONValue::newString(value); }
JSONValuePtr number(int64_t value) { return JSONValue::newInteger(value); }
JSONValuePtr flag(bool value) { return JSONValue::newBoolean(value); }

JSONValuePtr hidden_update(const char* file_name, const char* version) {
    JSONValuePtr pair = JSONValue::newArray();
    pair->arrayAppend(text(file_name));
    pair->arrayAppend(text(version));
    return pair;
}

}  // namespace

JSONValuePtr sample_statistics() {
    JSONValuePtr hw = JSONValue::newObject();
    hw->objectSet("cpu", text(" Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz"));
    // ECX of leaf 1 in the high half (SSE3, SSSE3, SSE4.1, SSE4.2, POPCNT, AVX, hypervisor
    // among them), EDX in the low half (SSE, SSE2).
    hw->objectSet("cft", number(static_cast<int64_t>(0xFEDA3203ull << 32 | 0x178BFBFFull)));
    hw->objectSet("lid", flag(true));
    hw->objectSet("hib", flag(true));
    hw->objectSet("ups", flag(false));
    hw->objectSet("thr", flag(true));
    hw->objectSet("bat", flag(true));
    hw->objectSet("mon", number(2));
    hw->objectSet("pss", text("1920x1080"));
    hw->objectSet("vss", text("3840x1080"));
    hw->objectSet("sdt", number(488281));
    hw->objectSet("sdf", number(120512));

    JSONValuePtr os = JSONValue::newObject();
    os->objectSet("ver", text("Windows 6.1.7601 Service Pack 1 x64"));
    os->objectSet("tzb", number(-60));
    os->objectSet("pcs", number(4));
    os->objectSet("pcp", number(4));
    os->objectSet("dep", number(2));
    os->objectSet("ppc", number(87));
    os->objectSet("ptc", number(1204));
    os->objectSet("ppt", number(8067));
    os->objectSet("ppa", number(3310));
    os->objectSet("upt", number(93784));
    os->objectSet("srd", flag(false));
    os->objectSet("fst", number(2));
    os->objectSet("acp", number(1252));
    os->objectSet("sdl", number(0x0407));
    os->objectSet("sduil", number(0x0409));
    os->objectSet("udl", number(0x0407));
    os->objectSet("uduil", number(0x0407));

    JSONValuePtr hidden = JSONValue::newArray();
    hidden->arrayAppend(hidden_update("vel_porter.dll", "1.1.3"));
    hidden->arrayAppend(hidden_update("vel_extra.dll", "2.0"));
    JSONValuePtr vl = JSONValue::newObject();
    vl->objectSet("pme", flag(false));
    vl->objectSet("muc", flag(true));
    vl->objectSet("idt", number(3));
    vl->objectSet("cdt", number(3));
    vl->objectSet("wsc", number(48234496));
    vl->objectSet("wsp", number(61865984));
    vl->objectSet("pfc", number(39079936));
    vl->objectSet("pfp", number(52428800));
    vl->objectSet("upt", number(5412));
    vl->objectSet("uas", number(2));
    vl->objectSet("mws", number(31250));
    vl->objectSet("mwv", number(3));
    vl->objectSet("mlc", number(12873));
    vl->objectSet("plc", number(3));
    vl->objectSet("plmin", number(3));
    vl->objectSet("plmax", number(10));
    vl->objectSet("plavg", number(6));
    vl->objectSet("pllck", number(1));
    vl->objectSet("aui", number(24));
    vl->objectSet("auh", hidden);
    vl->objectSet("aud", flag(false));

    JSONValuePtr provider = JSONValue::newObject();
    provider->objectSet("devices", number(1));
    provider->objectSet("convert", flag(true));
    provider->objectSet("format", text("mp3"));
    JSONValuePtr cust = JSONValue::newObject();
    cust->objectSet("00112233445566778899AABBCCDDEEFF", provider);

    JSONValuePtr statistics = JSONValue::newObject();
    statistics->objectSet("hw", hw);
    statistics->objectSet("os", os);
    statistics->objectSet("vl", vl);
    statistics->objectSet("cust", cust);
    return statistics;
}
