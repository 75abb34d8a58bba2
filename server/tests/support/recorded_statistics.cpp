#include "recorded_statistics.h"

#include <string>

#include "protocol/json_parser.h"
#include "sample_statistics.h"

namespace {

// nullptr stands for the sample object.
const char* const recorded[] = {
    // 1: Windows 7, Intel with every feature up to AVX, in a virtual machine (the sample).
    nullptr,
    // 2: Windows 11, AMD without hypervisor.
    R"j({"hw":{"cpu":"AMD Ryzen 7 5800X 8-Core Processor","cft":9140110466969500671,"mon":1,"pss":"2560x1440",)j"
    R"j("sdt":953869},"os":{"ver":"Windows 10.0.22631 x64","ppt":32691},"vl":{"mlc":150000,"plc":12,"plavg":250,)j"
    R"j("aui":168,"uas":3,"pme":true,"auh":[]},"cust":{}})j",
    // 3: Windows 10, Intel Haswell, three monitors, an empty library.
    R"j({"hw":{"cpu":" Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz","cft":9221959987971750911,"mon":3,)j"
    R"j("pss":"1920x1080","sdt":244198},"os":{"ver":"Windows 10.0.19045 x64","ppt":16306},"vl":{"mlc":0,"plc":0,)j"
    R"j("plavg":0,"aui":0,"uas":1,"pme":false,"auh":[["a.dll","1"]]},"cust":{}})j",
    // 4: Wine, a processor without brand text and without CPUID leaf 1, no elevation probe.
    R"j({"hw":{"cpu":"Unknown AuthenticAMD (0-1-23)","cft":0,"mon":1,"pss":"1024x768","sdt":20480},)j"
    R"j("os":{"ver":"wine-8.0 (Debian 8.0~repack-4), on: Linux / 6.1.0-18-amd64","ppt":2048},)j"
    R"j("vl":{"mlc":50,"plc":1,"plavg":50,"aui":8,"pme":true,"auh":[["a","1"],["b","1"],["c","1"],["d","1"],)j"
    R"j(["e","1"],["f","1"],["g","1"],["h","1"],["i","1"],["j","1"],["k","1"],["l","1"]]},"cust":{}})j",
    // 5: Windows XP on a VIA processor with SSE to SSSE3, an interval no choice offers.
    R"j({"hw":{"cpu":"VIA Nano X2 U4025 @ 1.2+GHz","cft":2203418886144,"mon":1,"pss":"1024x768",)j"
    R"j("sdt":76293},"os":{"ver":"Windows 5.1.2600 Service Pack 3 x86","ppt":1024},"vl":{"mlc":1500,"plc":60,)j"
    R"j("plavg":12000,"aui":999,"uas":3,"pme":false,"auh":[]},"cust":{}})j",
    // 6: a system nobody knows, and nothing else.
    R"j({"os":{"ver":"ReactOS 0.4.14"}})j",
};

}  // namespace

std::vector<JSONValuePtr> recorded_statistics() {
    std::vector<JSONValuePtr> objects;
    for (const char* text : recorded)
        objects.push_back(text ? JSONParse(text, std::char_traits<char>::length(text)) : sample_statistics());
    return objects;
}
