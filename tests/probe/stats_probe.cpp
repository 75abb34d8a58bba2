// vel_stats_probe: a test component that offers three stats_provider services, for
// the statistics collector and its description list.
//
// "Stats probe" {6C6976E1-620F-4065-BDA5-2887449FF1B9}: two description lines;
//   collect writes "happy" = true, "count" = 42, "name" = "Zoë" and "twice" = 1,
//   then "twice" = 2 (the later value must win).
// "Stats probe (no lines)" {EF9196F6-1E20-4854-9741-16CF08C0CB6B}: no description
//   lines, so it must never be asked to collect; if it is, it prints
//   "stats probe: the provider without lines was asked to collect".
// "Stats probe (misbehaving)" {B40E5FFD-AB92-458F-92D1-643B2C3C0A09}: misbehaves
//   as the environment variable VL_STATS_PROBE_FAULT says, read at every call.
//   Unset, empty or unknown: no description lines (so it is never asked to collect).
//   Otherwise one line, "Misbehaves on purpose: " and the value, and collect writes
//   "before" = true, then:
//     empty-name  an int under a name of 0 bytes
//     long-name   an int under the 9-byte name "ninebytes"
//     bad-utf8    the string "\xC3\x28", which is not UTF-8, under "text"
//     throw       nothing more: collect throws std::runtime_error with
//                 "stats probe: collect failed on purpose"
#include <windows.h>

#include <stdexcept>
#include <string>

#include "frame/api/stats_provider.h"
#include "frame/component_win.h"
#include "frame/componentversion_impl.h"
#include "frame/console.h"
#include "frame/service_factory.h"

const component_profile g_component_profile = {component_client_version_upkeep, true, nullptr};

namespace {

class well_behaved_provider : public stats_provider {
public:
    void get_guid(guid& out) override { out = guid::parse("{6C6976E1-620F-4065-BDA5-2887449FF1B9}"); }
    const char* get_name() override { return "Stats probe"; }
    size_t get_line_count() override { return 2; }
    const char* get_line(size_t index) override {
        return index == 0 ? "Whether the probe is happy" : "How many probes there are and the name of one (“Zoë”)";
    }
    void collect(stats_writer& out) override {
        out.set_bool("happy", true);
        out.set_int("count", 42);
        out.set_string("name", "Zo\xC3\xAB");
        out.set_int("twice", 1);
        out.set_int("twice", 2);
    }
};

class provider_without_lines : public stats_provider {
public:
    void get_guid(guid& out) override { out = guid::parse("{EF9196F6-1E20-4854-9741-16CF08C0CB6B}"); }
    const char* get_name() override { return "Stats probe (no lines)"; }
    size_t get_line_count() override { return 0; }
    const char* get_line(size_t) override { return ""; }
    void collect(stats_writer& out) override {
        console::print("stats probe: the provider without lines was asked to collect");
        out.set_bool("asked", true);
    }
};

class misbehaving_provider : public stats_provider {
public:
    void get_guid(guid& out) override { out = guid::parse("{B40E5FFD-AB92-458F-92D1-643B2C3C0A09}"); }
    const char* get_name() override { return "Stats probe (misbehaving)"; }
    size_t get_line_count() override { return fault() == fault_none ? 0 : 1; }
    const char* get_line(size_t) override {
        m_line = "Misbehaves on purpose: " + fault_text();
        return m_line.c_str();
    }
    void collect(stats_writer& out) override {
        fault_kind kind = fault();
        if (kind == fault_none) return;
        out.set_bool("before", true);
        switch (kind) {
        case fault_empty_name: out.set_int("", 1); break;
        case fault_long_name: out.set_int("ninebytes", 1); break;
        case fault_bad_utf8: out.set_string("text", "\xC3\x28"); break;
        case fault_throw: throw std::runtime_error("stats probe: collect failed on purpose");
        case fault_none: break;
        }
    }

private:
    enum fault_kind { fault_none, fault_empty_name, fault_long_name, fault_bad_utf8, fault_throw };

    static std::string fault_text() {
        char value[64] = "";
        DWORD n = GetEnvironmentVariableA("VL_STATS_PROBE_FAULT", value, sizeof value);
        return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
    }
    static fault_kind fault() {
        std::string text = fault_text();
        if (text == "empty-name") return fault_empty_name;
        if (text == "long-name") return fault_long_name;
        if (text == "bad-utf8") return fault_bad_utf8;
        if (text == "throw") return fault_throw;
        return fault_none;
    }

    std::string m_line;
};

// The last factory defined comes first in the host's enumeration: defined in reverse,
// the providers enumerate in the order of the header.
service_factory_single_t<misbehaving_provider, stats_provider> g_misbehaving;
service_factory_single_t<provider_without_lines, stats_provider> g_without_lines;
service_factory_single_t<well_behaved_provider, stats_provider> g_well_behaved;
componentversion_impl_simple_factory g_version_record("Stats probe", "0.1", "Test component: statistics providers.");

}  // namespace
