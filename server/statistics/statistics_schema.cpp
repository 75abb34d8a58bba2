/*
 * Holds the fixed table of statistics members the server knows, each with its section, its name
 * and the kind of its value, along with a lookup by section and name. known_members builds the
 * table once as a function-local static. find_member builds, on first use, a map from (section,
 * name) views to pointers into that table. Those pointers stay valid because the const vector is
 * never changed. The language initializes both statics exactly once, even with concurrent first
 * calls.
 */
#include "server/statistics/statistics_schema.h"

#include <map>
#include <string_view>
#include <utility>

namespace statistics_schema {

const std::vector<member>& known_members() {
    // Names repeat across sections ("upt" appears under kSystem and kPlayer), so only the section
    // and name together identify a member.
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

const member* find_member(const char* section, const char* name) {
    // Looked up for every member of every kept object: by name, without allocating.
    using index = std::map<std::pair<std::string_view, std::string_view>, const member*>;
    static const index members = [] {
        index built;
        for (const member& m : known_members()) built[{m.section, m.name}] = &m;
        return built;
    }();
    // Both arguments must be non-null, NUL-terminated strings, because the views read up to the
    // terminator.
    auto it = members.find({section, name});
    // An unknown pair answers nullptr.
    return it == members.end() ? nullptr : it->second;
}

}  // namespace statistics_schema
