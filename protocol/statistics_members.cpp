/*
 * Looks up statistics members listed in all by section and name. A compile-time check rejects any
 * section and name pair listed twice. find_index builds a sorted map from each pair to its
 * position on its first call and answers count for a pair not listed; find turns that position
 * into the listed pointer or null.
 */
#include "protocol/statistics_members.h"

#include <cstring>
#include <iterator>
#include <map>
#include <string_view>
#include <utility>

namespace statistics_members {

namespace {

// A constexpr equality test on C strings, so names_are_unique can run inside static_assert.
constexpr bool same_text(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

constexpr bool names_are_unique() {
    for (size_t i = 0; i < std::size(all); ++i)
        for (size_t j = i + 1; j < std::size(all); ++j)
            if (same_text(all[i]->section, all[j]->section) && same_text(all[i]->name, all[j]->name)) return false;
    return true;
}
static_assert(names_are_unique(), "a member is listed twice in its section");

}  // namespace

bool is_listed_section(const char* section) {
    return std::strcmp(section, kHardware) == 0 || std::strcmp(section, kSystem) == 0 ||
           std::strcmp(section, kPlayer) == 0;
}

size_t find_index(const char* section, const char* name) {
    // The server looks up every member of every object it keeps: by name, without
    // allocating.
    using index = std::map<std::pair<std::string_view, std::string_view>, size_t>;
    static const index members = [] {
        index built;
        for (size_t i = 0; i < count; ++i) built[{all[i]->section, all[i]->name}] = i;
        return built;
    }();
    auto it = members.find({section, name});
    return it == members.end() ? count : it->second;
}

const member* find(const char* section, const char* name) {
    size_t i = find_index(section, name);
    return i < count ? all[i] : nullptr;
}

}  // namespace statistics_members
