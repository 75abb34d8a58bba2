/*
 * Builds the fixed table of distribution rules for the statistics page. Each builder fixes the
 * member's place in the member list and its buckets, and captures them in a classify function that
 * turns one record into labels. ranged and choices cover integer members, open_text covers text
 * members, and two hand-written rules cover feature bits and a boolean. distribution_rules builds
 * the table once and hands the same vector to every caller.
 */
#include "server/statistics/statistics_buckets.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "protocol/statistics_members.h"
#include "server/statistics/statistics_filter.h"
#include "server/statistics/statistics_labels.h"

namespace members = statistics_members;

const char* const other_label = "other";

namespace {

constexpr int64_t no_limit = std::numeric_limits<int64_t>::max();
constexpr int64_t mib_per_gib = 1024;

// Members are read by their place in the list, fixed when the rules are made.
size_t place_of(const members::member& member) {
    size_t place = members::index_of(member);
    // A rule that names an unlisted member throws when the table is first built, not when a record
    // is read.
    if (place == members::count) throw std::logic_error("a distribution reads a member that is not listed");
    return place;
}

// Integers and the hidden updates, which the record keeps as their number.
bool record_integer(const statistics_record_members& record, size_t place, int64_t& out) {
    const JSONValue* value = record[place];
    // False when the record lacks the member or it is not an integer read_statistics_integer
    // accepts, so the rule does not count the record as reporting.
    return value && read_statistics_integer(*value, out);
}

const std::string* record_text(const statistics_record_members& record, size_t place) {
    const JSONValue* value = record[place];
    // Null for an absent member and for any value that is not a string.
    if (!value || value->kind() != JSONValue::String) return nullptr;
    return &value->getString();
}

struct range_bucket {
    int64_t lowest;
    int64_t highest;
    const char* label;
};

std::vector<std::string> labels_with_other(std::vector<std::string> labels) {
    labels.push_back(other_label);
    return labels;
}

// An integer member counted in value ranges; values outside every range count as "other".
distribution_rule ranged(const char* key, const char* title, const char* note, const members::member& member,
                         std::vector<range_bucket> buckets) {
    std::vector<std::string> labels;
    for (const range_bucket& b : buckets) labels.push_back(b.label);
    auto classify = [place = place_of(member), buckets = std::move(buckets)](const statistics_record_members& record,
                                                                             std::vector<std::string>& out) {
        int64_t value = 0;
        if (!record_integer(record, place, value)) return false;
        // The first bucket whose inclusive range holds the value wins. With the memory buckets,
        // 8192 counts as "4–8 GiB" and 8193 as "8–16 GiB".
        for (const range_bucket& b : buckets) {
            if (value >= b.lowest && value <= b.highest) {
                out.push_back(b.label);
                return true;
            }
        }
        // An integer that fits no range still counts as reported, under "other".
        out.push_back(other_label);
        return true;
    };
    return {key, title, note, labels_with_other(std::move(labels)), classify};
}

// An integer member with a few meaningful values, each its own bucket.
distribution_rule choices(const char* key, const char* title, const char* note, const members::member& member,
                          const std::vector<std::pair<int64_t, const char*>>& values) {
    std::vector<range_bucket> buckets;
    // Each value becomes a one-value range. For checkInterval, 12 matches none and counts as
    // "other".
    for (const auto& [value, label] : values) buckets.push_back({value, value, label});
    return ranged(key, title, note, member, std::move(buckets));
}

// A text member whose values are labelled by `label_of`; unknown ones count as "other".
distribution_rule open_text(const char* key, const char* title, const char* note, const members::text_member& member,
                            std::string (*label_of)(const std::string&)) {
    auto classify = [place = place_of(member), label_of](const statistics_record_members& record,
                                                         std::vector<std::string>& out) {
        const std::string* text = record_text(record, place);
        if (!text) return false;
        // An empty label from label_of counts as "other". Only a missing or non-string member
        // makes the record unreported.
        std::string label = label_of(*text);
        out.push_back(label.empty() ? other_label : label);
        return true;
    };
    // Empty labels mark an open set: its labels come from the records and are not fixed here.
    return {key, title, note, {}, classify};
}

// Processor feature bits of "cft": ECX of CPUID leaf 1 in the high half, EDX in the low.
struct feature_bit {
    int bit;
    const char* label;
};
// Bits under 32 test EDX, and 32 + n tests bit n of ECX. SSE is EDX bit 25, and SSE3 is ECX bit 0,
// at 32.
const feature_bit features[] = {
    {25, "SSE"},         {26, "SSE2"},        {32 + 0, "SSE3"}, {32 + 9, "SSSE3"},
    {32 + 19, "SSE4.1"}, {32 + 20, "SSE4.2"}, {32 + 28, "AVX"}, {32 + 31, "hypervisor (virtual machine)"},
};

distribution_rule processor_features() {
    std::vector<std::string> labels;
    for (const feature_bit& f : features) labels.push_back(f.label);
    auto classify = [](const statistics_record_members& record, std::vector<std::string>& out) {
        int64_t value = 0;
        // 0: the processor has no CPUID leaf 1, so there are no bits to count.
        if (!record_integer(record, place_of(members::hw::cft), value) || value == 0) return false;
        uint64_t bits = static_cast<uint64_t>(value);
        for (const feature_bit& f : features)
            if (bits >> f.bit & 1) out.push_back(f.label);
        return true;
    };
    distribution_rule rule{"processorFeatures", "Processor features",
                           "share of reporting processors that have each feature", labels, classify};
    // Shares are taken per record for every label it has, so they can add up to more than 100 %.
    rule.several_per_record = true;
    return rule;
}

distribution_rule portable_mode() {
    auto classify = [](const statistics_record_members& record, std::vector<std::string>& out) {
        const JSONValue* value = record[place_of(members::vl::pme)];
        // Only a JSON boolean counts. Any other kind leaves the record unreported.
        if (!value || value->kind() != JSONValue::Boolean) return false;
        out.push_back(value->getBoolean() ? "portable" : "installed");
        return true;
    };
    return {"portableMode",
            "Portable mode",
            "whether the player runs as a portable installation",
            {"installed", "portable"},
            classify};
}

std::vector<distribution_rule> make_rules() {
    using std::vector;
    // Bounds are counted in MiB: gib is 1024 and tib is 1048576. no_limit opens the top bucket
    // upward.
    const int64_t gib = mib_per_gib;
    const int64_t tib = 1024 * gib;
    // The tally's counts are paired with these rules by position (the day writer reads rules()[i]
    // with rules[i]), so this order is shared with them.
    return {
        open_text("system", "Windows and Wine versions",
                  "as the system reports it; without a declaration in the player, Windows 8.1 and later "
                  "report 6.2",
                  members::os::ver, system_label),
        open_text("processorVendor", "Processor vendors", "from the processor description", members::hw::cpu,
                  processor_vendor_label),
        processor_features(),
        ranged("monitors", "Monitors", "number of display monitors", members::hw::mon,
               {{1, 1, "1"}, {2, 2, "2"}, {3, 3, "3"}, {4, no_limit, "4 or more"}}),
        open_text("screenSize", "Primary screen sizes", "width x height in pixels", members::hw::pss,
                  screen_size_label),
        ranged("memory", "Physical memory", "installed memory the system reports", members::os::ppt,
               {{0, gib, "up to 1 GiB"},
                {gib + 1, 2 * gib, "1–2 GiB"},
                {2 * gib + 1, 4 * gib, "2–4 GiB"},
                {4 * gib + 1, 8 * gib, "4–8 GiB"},
                {8 * gib + 1, 16 * gib, "8–16 GiB"},
                {16 * gib + 1, 32 * gib, "16–32 GiB"},
                {32 * gib + 1, 64 * gib, "32–64 GiB"},
                {64 * gib + 1, no_limit, "over 64 GiB"}}),
        ranged("systemDisk", "System disk size", "total size of the disk that holds Windows", members::hw::sdt,
               {{0, 32 * gib, "up to 32 GiB"},
                {32 * gib + 1, 64 * gib, "32–64 GiB"},
                {64 * gib + 1, 128 * gib, "64–128 GiB"},
                {128 * gib + 1, 256 * gib, "128–256 GiB"},
                {256 * gib + 1, 512 * gib, "256–512 GiB"},
                {512 * gib + 1, tib, "512 GiB–1 TiB"},
                {tib + 1, 2 * tib, "1–2 TiB"},
                {2 * tib + 1, no_limit, "over 2 TiB"}}),
        ranged("libraryItems", "Media library size", "items in the media library", members::vl::mlc,
               {{0, 0, "empty"},
                {1, 99, "1–99"},
                {100, 999, "100–999"},
                {1000, 9999, "1,000–9,999"},
                {10000, 99999, "10,000–99,999"},
                {100000, no_limit, "100,000 or more"}}),
        ranged("playlists", "Playlists", "number of playlists", members::vl::plc,
               {{0, 0, "none"},
                {1, 1, "1"},
                {2, 4, "2–4"},
                {5, 9, "5–9"},
                {10, 49, "10–49"},
                {50, no_limit, "50 or more"}}),
        ranged("playlistItems", "Playlist size", "average number of items of a user's playlists", members::vl::plavg,
               {{0, 0, "0"},
                {1, 9, "1–9"},
                {10, 99, "10–99"},
                {100, 999, "100–999"},
                {1000, 9999, "1,000–9,999"},
                {10000, no_limit, "10,000 or more"}}),
        choices("checkInterval", "Automatic check interval", "as set on the preferences page", members::vl::aui,
                {{0, "never"},
                 {8, "each 8 hours"},
                 {24, "each day"},
                 {48, "each 2 days"},
                 {96, "each 4 days"},
                 {168, "each week"},
                 {336, "each 2 weeks"},
                 {504, "each 3 weeks"},
                 {720, "each month"}}),
        choices("elevation", "Administrator rights", "the rights the player runs with", members::vl::uas,
                {{1, "standard user rights"}, {2, "administrator, not elevated"}, {3, "full administrator rights"}}),
        portable_mode(),
        ranged("hiddenUpdates", "Hidden updates", "updates the user chose to hide", members::vl::auh,
               {{0, 0, "none"}, {1, 1, "1"}, {2, 4, "2–4"}, {5, 9, "5–9"}, {10, no_limit, "10 or more"}}),
    };
}

}  // namespace

const std::vector<distribution_rule>& distribution_rules() {
    // Built on the first call and kept for the life of the program; each call returns the same
    // vector.
    static const std::vector<distribution_rule> rules = make_rules();
    return rules;
}
