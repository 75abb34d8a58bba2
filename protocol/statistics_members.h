// The members of the anonymous statistics object ("s" of an update request), listed
// once for both sides: the client's collector writes them by these constants and the
// server keeps and counts them by this list, so a member renamed here is renamed on
// both sides, and one the collector writes but the list lacks is caught by the tests.
//
// Four sections: "hw" (hardware), "os" (operating system), "vl" (the player and its
// use) and "cust" (values of other components, keyed by provider, not listed here:
// their names are the providers' own).
#pragma once

#include <cstddef>
#include <iterator>

namespace statistics_members {

constexpr char kHardware[] = "hw";
constexpr char kSystem[] = "os";
constexpr char kPlayer[] = "vl";
constexpr char kCustom[] = "cust";

enum class kind {
    boolean,
    integer,         // a JSON integer, or the decimal digits inside a string that the
                     // protocol's writer uses beyond +-2147483647
    text,            // UTF-8
    hidden_updates,  // an array of [file name, version] text pairs ("vl" "auh")
};

struct member {
    const char* section;
    const char* name;
    kind type;
    const char* unit;  // what one unit of the value is; "" for flags, codes and texts
};

// A member whose kind is part of its type, so that the collector's writers only take
// values of the member's kind.
template <kind K>
struct member_of : member {
    constexpr member_of(const char* section, const char* name, const char* unit) : member{section, name, K, unit} {}
};
using boolean_member = member_of<kind::boolean>;
using integer_member = member_of<kind::integer>;
using text_member = member_of<kind::text>;
using hidden_updates_member = member_of<kind::hidden_updates>;

namespace hw {
inline constexpr text_member cpu{kHardware, "cpu", ""};                // processor description
inline constexpr integer_member cft{kHardware, "cft", "bit pattern"};  // CPUID 1 ECX:EDX
inline constexpr boolean_member lid{kHardware, "lid", ""};
inline constexpr boolean_member hib{kHardware, "hib", ""};
inline constexpr boolean_member ups{kHardware, "ups", ""};
inline constexpr boolean_member thr{kHardware, "thr", ""};
inline constexpr boolean_member bat{kHardware, "bat", ""};
inline constexpr integer_member mon{kHardware, "mon", "monitors"};
inline constexpr text_member pss{kHardware, "pss", "pixels"};  // "<width>x<height>"
inline constexpr text_member vss{kHardware, "vss", "pixels"};  // only with 2 or more monitors
inline constexpr integer_member sdt{kHardware, "sdt", "MiB"};
inline constexpr integer_member sdf{kHardware, "sdf", "MiB"};
}  // namespace hw

namespace os {
inline constexpr text_member ver{kSystem, "ver", ""};  // Windows or Wine version text
inline constexpr integer_member tzb{kSystem, "tzb", "minutes"};
inline constexpr integer_member pcs{kSystem, "pcs", "processors"};
inline constexpr integer_member pcp{kSystem, "pcp", "processors"};
inline constexpr integer_member dep{kSystem, "dep", ""};  // DEP policy code
inline constexpr integer_member ppc{kSystem, "ppc", "processes"};
inline constexpr integer_member ptc{kSystem, "ptc", "threads"};
inline constexpr integer_member ppt{kSystem, "ppt", "MiB"};
inline constexpr integer_member ppa{kSystem, "ppa", "MiB"};
inline constexpr integer_member upt{kSystem, "upt", "seconds"};
inline constexpr boolean_member srd{kSystem, "srd", ""};
inline constexpr integer_member fst{kSystem, "fst", ""};  // font smoothing code
inline constexpr integer_member acp{kSystem, "acp", ""};  // code page
inline constexpr integer_member sdl{kSystem, "sdl", ""};  // language identifiers from here on
inline constexpr integer_member sduil{kSystem, "sduil", ""};
inline constexpr integer_member udl{kSystem, "udl", ""};
inline constexpr integer_member uduil{kSystem, "uduil", ""};
}  // namespace os

namespace vl {
inline constexpr boolean_member pme{kPlayer, "pme", ""};
inline constexpr boolean_member muc{kPlayer, "muc", ""};
inline constexpr integer_member idt{kPlayer, "idt", ""};  // drive type code
inline constexpr integer_member cdt{kPlayer, "cdt", ""};  // drive type code
inline constexpr integer_member wsc{kPlayer, "wsc", "bytes"};
inline constexpr integer_member wsp{kPlayer, "wsp", "bytes"};
inline constexpr integer_member pfc{kPlayer, "pfc", "bytes"};
inline constexpr integer_member pfp{kPlayer, "pfp", "bytes"};
inline constexpr integer_member upt{kPlayer, "upt", "seconds"};
inline constexpr integer_member uas{kPlayer, "uas", ""};  // elevation code
inline constexpr integer_member mws{kPlayer, "mws", "1/100000 of the virtual screen"};
inline constexpr integer_member mwv{kPlayer, "mwv", ""};  // visibility code
inline constexpr integer_member mlc{kPlayer, "mlc", "items"};
inline constexpr integer_member plc{kPlayer, "plc", "playlists"};
inline constexpr integer_member plmin{kPlayer, "plmin", "items"};
inline constexpr integer_member plmax{kPlayer, "plmax", "items"};
inline constexpr integer_member plavg{kPlayer, "plavg", "items"};
inline constexpr integer_member pllck{kPlayer, "pllck", "playlists"};
inline constexpr integer_member aui{kPlayer, "aui", "hours"};
inline constexpr hidden_updates_member auh{kPlayer, "auh", ""};
inline constexpr boolean_member aud{kPlayer, "aud", ""};
}  // namespace vl

// Every member above, section by section in the order the collector writes them.
inline constexpr const member* all[] = {
    &hw::cpu, &hw::cft, &hw::lid, &hw::hib, &hw::ups, &hw::thr,   &hw::bat,   &hw::mon,   &hw::pss,
    &hw::vss, &hw::sdt, &hw::sdf,

    &os::ver, &os::tzb, &os::pcs, &os::pcp, &os::dep, &os::ppc,   &os::ptc,   &os::ppt,   &os::ppa,
    &os::upt, &os::srd, &os::fst, &os::acp, &os::sdl, &os::sduil, &os::udl,   &os::uduil,

    &vl::pme, &vl::muc, &vl::idt, &vl::cdt, &vl::wsc, &vl::wsp,   &vl::pfc,   &vl::pfp,   &vl::upt,
    &vl::uas, &vl::mws, &vl::mwv, &vl::mlc, &vl::plc, &vl::plmin, &vl::plmax, &vl::plavg, &vl::pllck,
    &vl::aui, &vl::auh, &vl::aud,
};

inline constexpr size_t count = std::size(all);

// The place of `m` in `all`, or `count` for a member not listed there.
constexpr size_t index_of(const member& m) {
    for (size_t i = 0; i < count; ++i)
        if (all[i] == &m) return i;
    return count;
}

// The place in `all` of the listed member `name` of `section`, or `count`. Both texts
// end in a zero byte.
size_t find_index(const char* section, const char* name);

// The listed member `name` of `section`, or nullptr. Both texts end in a zero byte.
const member* find(const char* section, const char* name);

// Whether `section` is "hw", "os" or "vl", the sections whose members are listed.
bool is_listed_section(const char* section);

}  // namespace statistics_members
