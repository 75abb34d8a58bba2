/*
 * Holds the fixed list of statistics members the server knows, each a section, a short name and a
 * kind, and finds one by section and name. The list is built once and never changes afterwards, so
 * a pointer from find_member stays valid for the rest of the run.
 */
#include "statistics_schema.h"

#include <cstring>

namespace statistics_schema {

const std::vector<member>& known_members() {
    // A function-local static is initialized once, on the first call, even when several threads
    // call at once, and lives until the program ends.
    static const std::vector<member> members = {
        {kHardware, "cpu", kind::text},    {kHardware, "cft", kind::integer},      {kHardware, "lid", kind::boolean},
        {kHardware, "hib", kind::boolean}, {kHardware, "ups", kind::boolean},      {kHardware, "thr", kind::boolean},
        {kHardware, "bat", kind::boolean}, {kHardware, "mon", kind::integer},      {kHardware, "pss", kind::text},
        {kHardware, "vss", kind::text},    {kHardware, "sdt", kind::integer},      {kHardware, "sdf", kind::integer},

        {kSystem, "ver", kind::text},      {kSystem, "tzb", kind::integer},        {kSystem, "pcs", kind::integer},
        {kSystem, "pcp", kind::integer},   {kSystem, "dep", kind::integer},        {kSystem, "ppc", kind::integer},
        {kSystem, "ptc", kind::integer},   {kSystem, "ppt", kind::integer},        {kSystem, "ppa", kind::integer},
        {kSystem, "upt", kind::integer},   {kSystem, "srd", kind::boolean},        {kSystem, "fst", kind::integer},
        {kSystem, "acp", kind::integer},   {kSystem, "sdl", kind::integer},        {kSystem, "sduil", kind::integer},
        {kSystem, "udl", kind::integer},   {kSystem, "uduil", kind::integer},

        {kPlayer, "pme", kind::boolean},   {kPlayer, "muc", kind::boolean},        {kPlayer, "idt", kind::integer},
        {kPlayer, "cdt", kind::integer},   {kPlayer, "wsc", kind::integer},        {kPlayer, "wsp", kind::integer},
        {kPlayer, "pfc", kind::integer},   {kPlayer, "pfp", kind::integer},        {kPlayer, "upt", kind::integer},
        {kPlayer, "uas", kind::integer},   {kPlayer, "mws", kind::integer},        {kPlayer, "mwv", kind::integer},
        {kPlayer, "mlc", kind::integer},   {kPlayer, "plc", kind::integer},        {kPlayer, "plmin", kind::integer},
        {kPlayer, "plmax", kind::integer}, {kPlayer, "plavg", kind::integer},      {kPlayer, "pllck", kind::integer},
        {kPlayer, "aui", kind::integer},   {kPlayer, "auh", kind::hidden_updates}, {kPlayer, "aud", kind::boolean},
    };
    return members;
}

// A linear scan comparing both C strings. The section matters because one name can appear in two
// sections, as "upt" does under kSystem and kPlayer.
const member* find_member(const char* section, const char* name) {
    for (const member& m : known_members())
        if (std::strcmp(m.section, section) == 0 && std::strcmp(m.name, name) == 0) return &m;
    // No member matched: either the section or the name is unknown, or the name is listed only
    // under another section.
    return nullptr;
}

}  // namespace statistics_schema
