#include "server/statistics/statistics_buckets.h"

#include <cstdint>
#include <limits>

#include "frame/ascii_case.h"
#include "server/statistics/statistics_filter.h"
#include "server/statistics/statistics_schema.h"

namespace schema = statistics_schema;

const char* const other_label = "other";

namespace {

constexpr int64_t no_limit = std::numeric_limits<int64_t>::max();
constexpr int64_t mib_per_gib = 1024;

JSONValuePtr record_member(const JSONValue& record, const char* section, const char* name) {
    JSONValuePtr values = record.objectMember(section, true);
    if (!values || values->kind() != JSONValue::Object) return nullptr;
    return values->objectMember(name, true);
}

bool record_integer(const JSONValue& record, const char* section, const char* name, int64_t& out) {
    JSONValuePtr value = record_member(record, section, name);
    return value && read_statistics_integer(*value, out);
}

bool record_text(const JSONValue& record, const char* section, const char* name, std::string& out) {
    JSONValuePtr value = record_member(record, section, name);
    if (!value || value->kind() != JSONValue::String) return false;
    out = value->getString();
    return true;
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
distribution_rule ranged(const char* key, const char* title, const char* note, const char* section, const char* name,
                         std::vector<range_bucket> buckets) {
    std::vector<std::string> labels;
    for (const range_bucket& b : buckets) labels.push_back(b.label);
    auto classify = [section, name, buckets = std::move(buckets)](const JSONValue& record,
                                                                  std::vector<std::string>& out) {
        int64_t value = 0;
        if (!record_integer(record, section, name, value)) return false;
        for (const range_bucket& b : buckets) {
            if (value >= b.lowest && value <= b.highest) {
                out.push_back(b.label);
                return true;
            }
        }
        out.push_back(other_label);
        return true;
    };
    return {key, title, note, labels_with_other(std::move(labels)), classify};
}

// An integer member with a few meaningful values, each its own bucket.
distribution_rule choices(const char* key, const char* title, const char* note, const char* section, const char* name,
                          const std::vector<std::pair<int64_t, const char*>>& values) {
    std::vector<range_bucket> buckets;
    for (const auto& [value, label] : values) buckets.push_back({value, value, label});
    return ranged(key, title, note, section, name, std::move(buckets));
}

// A text member whose values are labelled by `label_of`; unknown ones count as "other".
distribution_rule open_text(const char* key, const char* title, const char* note, const char* section, const char* name,
                            std::string (*label_of)(const std::string&)) {
    auto classify = [section, name, label_of](const JSONValue& record, std::vector<std::string>& out) {
        std::string text;
        if (!record_text(record, section, name, text)) return false;
        std::string label = label_of(text);
        out.push_back(label.empty() ? other_label : label);
        return true;
    };
    return {key, title, note, {}, classify};
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Reads 1 to `max_digits` decimal digits at `at`; answers false when there are none or more.
bool read_number(const std::string& text, size_t& at, size_t max_digits, int64_t& out) {
    size_t start = at;
    out = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < max_digits)
        out = out * 10 + (text[at++] - '0');
    return at > start && (at >= text.size() || text[at] < '0' || text[at] > '9');
}

std::string screen_label(const std::string& text) {
    size_t at = 0;
    int64_t width = 0, height = 0;
    if (!read_number(text, at, 5, width) || at >= text.size() || text[at++] != 'x' ||
        !read_number(text, at, 5, height) || at != text.size() || width == 0 || height == 0)
        return "";
    return std::to_string(width) + "x" + std::to_string(height);
}

// Processor feature bits of "cft": ECX of CPUID leaf 1 in the high half, EDX in the low.
struct feature_bit {
    int bit;
    const char* label;
};
const feature_bit features[] = {
    {25, "SSE"},         {26, "SSE2"},        {32 + 0, "SSE3"}, {32 + 9, "SSSE3"},
    {32 + 19, "SSE4.1"}, {32 + 20, "SSE4.2"}, {32 + 28, "AVX"}, {32 + 31, "hypervisor (virtual machine)"},
};

distribution_rule processor_features() {
    std::vector<std::string> labels;
    for (const feature_bit& f : features) labels.push_back(f.label);
    auto classify = [](const JSONValue& record, std::vector<std::string>& out) {
        int64_t value = 0;
        // 0: the processor has no CPUID leaf 1, so there are no bits to count.
        if (!record_integer(record, schema::kHardware, "cft", value) || value == 0) return false;
        uint64_t bits = static_cast<uint64_t>(value);
        for (const feature_bit& f : features)
            if (bits >> f.bit & 1) out.push_back(f.label);
        return true;
    };
    distribution_rule rule{"processorFeatures", "Processor features",
                           "share of reporting processors that have each feature", labels, classify};
    rule.several_per_record = true;
    return rule;
}

distribution_rule portable_mode() {
    auto classify = [](const JSONValue& record, std::vector<std::string>& out) {
        JSONValuePtr value = record_member(record, schema::kPlayer, "pme");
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
    const int64_t gib = mib_per_gib;
    const int64_t tib = 1024 * gib;
    return {
        open_text("system", "Windows and Wine versions",
                  "as the system reports it; without a declaration in the player, Windows 8.1 and later "
                  "report 6.2",
                  schema::kSystem, "ver", system_label),
        open_text("processorVendor", "Processor vendors", "from the processor description", schema::kHardware, "cpu",
                  processor_vendor_label),
        processor_features(),
        ranged("monitors", "Monitors", "number of display monitors", schema::kHardware, "mon",
               {{1, 1, "1"}, {2, 2, "2"}, {3, 3, "3"}, {4, no_limit, "4 or more"}}),
        open_text("screenSize", "Primary screen sizes", "width x height in pixels", schema::kHardware, "pss",
                  screen_label),
        ranged("memory", "Physical memory", "installed memory the system reports", schema::kSystem, "ppt",
               {{0, gib, "up to 1 GiB"},
                {gib + 1, 2 * gib, "1–2 GiB"},
                {2 * gib + 1, 4 * gib, "2–4 GiB"},
                {4 * gib + 1, 8 * gib, "4–8 GiB"},
                {8 * gib + 1, 16 * gib, "8–16 GiB"},
                {16 * gib + 1, 32 * gib, "16–32 GiB"},
                {32 * gib + 1, 64 * gib, "32–64 GiB"},
                {64 * gib + 1, no_limit, "over 64 GiB"}}),
        ranged("systemDisk", "System disk size", "total size of the disk that holds Windows", schema::kHardware, "sdt",
               {{0, 32 * gib, "up to 32 GiB"},
                {32 * gib + 1, 64 * gib, "32–64 GiB"},
                {64 * gib + 1, 128 * gib, "64–128 GiB"},
                {128 * gib + 1, 256 * gib, "128–256 GiB"},
                {256 * gib + 1, 512 * gib, "256–512 GiB"},
                {512 * gib + 1, tib, "512 GiB–1 TiB"},
                {tib + 1, 2 * tib, "1–2 TiB"},
                {2 * tib + 1, no_limit, "over 2 TiB"}}),
        ranged("libraryItems", "Media library size", "items in the media library", schema::kPlayer, "mlc",
               {{0, 0, "empty"},
                {1, 99, "1–99"},
                {100, 999, "100–999"},
                {1000, 9999, "1,000–9,999"},
                {10000, 99999, "10,000–99,999"},
                {100000, no_limit, "100,000 or more"}}),
        ranged("playlists", "Playlists", "number of playlists", schema::kPlayer, "plc",
               {{0, 0, "none"},
                {1, 1, "1"},
                {2, 4, "2–4"},
                {5, 9, "5–9"},
                {10, 49, "10–49"},
                {50, no_limit, "50 or more"}}),
        ranged("playlistItems", "Playlist size", "average number of items of a user's playlists", schema::kPlayer,
               "plavg",
               {{0, 0, "0"},
                {1, 9, "1–9"},
                {10, 99, "10–99"},
                {100, 999, "100–999"},
                {1000, 9999, "1,000–9,999"},
                {10000, no_limit, "10,000 or more"}}),
        choices("checkInterval", "Automatic check interval", "as set on the preferences page", schema::kPlayer, "aui",
                {{0, "never"},
                 {8, "each 8 hours"},
                 {24, "each day"},
                 {48, "each 2 days"},
                 {96, "each 4 days"},
                 {168, "each week"},
                 {336, "each 2 weeks"},
                 {504, "each 3 weeks"},
                 {720, "each month"}}),
        choices("elevation", "Administrator rights", "the rights the player runs with", schema::kPlayer, "uas",
                {{1, "standard user rights"}, {2, "administrator, not elevated"}, {3, "full administrator rights"}}),
        portable_mode(),
        ranged("hiddenUpdates", "Hidden updates", "updates the user chose to hide", schema::kPlayer, "auh",
               {{0, 0, "none"}, {1, 1, "1"}, {2, 4, "2–4"}, {5, 9, "5–9"}, {10, no_limit, "10 or more"}}),
    };
}

}  // namespace

const std::vector<distribution_rule>& distribution_rules() {
    static const std::vector<distribution_rule> rules = make_rules();
    return rules;
}

std::string system_label(const std::string& text) {
    if (starts_with(text, "Windows ")) {
        size_t at = 8;
        int64_t major = 0, minor = 0, build = 0;
        if (!read_number(text, at, 5, major) || at >= text.size() || text[at++] != '.' ||
            !read_number(text, at, 5, minor))
            return "Windows (unknown version)";
        if (at < text.size() && text[at] == '.') {
            ++at;
            if (!read_number(text, at, 9, build)) build = 0;
        }
        struct windows_name {
            int64_t major, minor;
            const char* name;
        };
        static const windows_name names[] = {
            {5, 0, "2000"}, {5, 1, "XP"},  {5, 2, "XP x64 / Server 2003"}, {6, 0, "Vista"}, {6, 1, "7"}, {6, 2, "8"},
            {6, 3, "8.1"},  {10, 0, "10"},
        };
        std::string number = std::to_string(major) + "." + std::to_string(minor);
        for (const windows_name& n : names) {
            if (n.major != major || n.minor != minor) continue;
            // Windows 11 kept the version 10.0; its builds start at 22000.
            const char* name = major == 10 && build >= 22000 ? "11" : n.name;
            return std::string("Windows ") + name + " (" + number + ")";
        }
        return "Windows " + number;
    }
    if (starts_with(ascii_lower(text.substr(0, 4)), "wine")) {
        // The build text comes first, e.g. "wine-8.0 (Debian 8.0~repack-4), on: Linux / 6.1".
        constexpr size_t max_version_bytes = 32;
        if (!starts_with(text, "wine-")) return "Wine (unknown version)";
        size_t end = text.find_first_of(" ,(", 5);
        std::string version = text.substr(5, end == std::string::npos ? std::string::npos : end - 5);
        if (version.empty() || version.size() > max_version_bytes) return "Wine (unknown version)";
        return "Wine " + version;
    }
    return "";
}

std::string processor_vendor_label(const std::string& text) {
    // A brand text ("Intel(R) Core(TM) i5 ...") or, without one, "Unknown " + the vendor
    // identification ("Unknown AuthenticAMD (2-8-6)").
    std::string lower = ascii_lower(text);
    struct vendor {
        const char* needle;
        const char* name;
    };
    static const vendor vendors[] = {
        {"intel", "Intel"},      {"hygon", "Hygon"}, {"amd", "AMD"},
        {"centaur", "VIA"},      {"via ", "VIA"},    {"zhaoxin", "Zhaoxin"},
        {"shanghai", "Zhaoxin"}, {"cyrix", "Cyrix"}, {"transmeta", "Transmeta"},
        {"tmx86", "Transmeta"},
    };
    for (const vendor& v : vendors)
        if (lower.find(v.needle) != std::string::npos) return v.name;
    return "";
}
