/*
 * Builds random statistics objects for tests and keeps the exact per-day, per-label counts that a
 * page built from them should show. make_distributions turns hand-written weight tables into one
 * distribution_model per page distribution. Each model is a list of buckets, and each bucket's
 * writer puts a value inside that bucket into the object. The models are made once, in the
 * constructor, and kept in generator_model. next() writes the background members, then for each
 * model draws whether the record reports it and which bucket it falls in, and counts that bucket's
 * labels. count_day() draws the same kind of counts in bulk without building objects. Both share
 * m_random and m_counts, so the order of calls and draws fixes what a seed produces.
 */
#include "statistics_generator.h"

#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>
#include <utility>

namespace {

using random_engine = std::mt19937_64;

// Both ends are included, so between(r, 1, 1) always answers 1; lowest must not exceed highest.
int64_t between(random_engine& random, int64_t lowest, int64_t highest) {
    return std::uniform_int_distribution<int64_t>(lowest, highest)(random);
}

// A probability of 1.0 is always true, so a model with reporting 1.0 reports in every record.
bool chance(random_engine& random, double probability) { return std::bernoulli_distribution(probability)(random); }

JSONValuePtr text(const std::string& value) { return JSONValue::newString(value); }
JSONValuePtr number(int64_t value) { return JSONValue::newInteger(value); }
JSONValuePtr flag(bool value) { return JSONValue::newBoolean(value); }

// Writes into an existing section object; next() creates the four sections before any writer runs,
// and every writer here relies on that order.
void put(JSONValue& statistics, const char* section, const char* name, const JSONValuePtr& value) {
    statistics.objectMember(section)->objectSet(name, value);
}

// Writes the member(s) of one bucket into the statistics object.
using member_writer = std::function<void(random_engine&, JSONValue&)>;

// One slice of a distribution: a relative weight for the draw, the labels a record in it adds to
// the counts, and the writer that puts a matching value into the object. Only the ratios of
// weights within one model matter.
struct bucket {
    std::vector<std::string> labels;  // what the page counts (several for a feature set, maybe none)
    double weight;
    member_writer write;
};

// Everything needed to draw and count one distribution. pick draws an index into buckets, so it
// has to be rebuilt whenever buckets change; make_distributions builds it last. A null
// write_unreported leaves the member out of unreported records.
struct distribution_model {
    std::string key;
    std::vector<std::string> fixed_labels;  // page order; empty for an open set
    double reporting;                       // share of records that report the member
    member_writer write_unreported;         // what a record that does not report it sends (often nothing)
    std::vector<bucket> buckets;
    std::discrete_distribution<size_t> pick;
};

// An integer member in [lowest, highest].
member_writer integer_in(const char* section, const char* name, int64_t lowest, int64_t highest) {
    // section and name are copied as pointers, so they must outlive the writer; every caller here
    // passes string literals.
    return
        [=](random_engine& random, JSONValue& s) { put(s, section, name, number(between(random, lowest, highest))); };
}

member_writer text_from(const char* section, const char* name, std::vector<std::string> texts) {
    return [=, texts = std::move(texts)](random_engine& random, JSONValue& s) {
        // Picks one text uniformly. texts must not be empty, since the range would then be [0,
        // -1].
        put(s, section, name, text(texts[static_cast<size_t>(between(random, 0, int64_t(texts.size()) - 1))]));
    };
}

// One named range of an integer member: the bucket label, its weight, and the inclusive bounds its
// writer draws from.
struct range {
    const char* label;
    double weight;
    int64_t lowest, highest;
};

using writer_maker = member_writer (*)(const char* section, const char* name, int64_t lowest, int64_t highest);

// Makes one bucket per range, in the given order; unreported records get no member.
distribution_model ranged(const char* key, const char* section, const char* name, double reporting,
                          const std::vector<range>& ranges, writer_maker make = integer_in) {
    distribution_model d{key, {}, reporting, nullptr, {}, {}};
    for (const range& r : ranges) {
        d.buckets.push_back({{r.label}, r.weight, make(section, name, r.lowest, r.highest)});
        // "other" is kept out here and appended after the loop, so it is last exactly once. This
        // also holds when ranges has no "other" entry, as for hiddenUpdates, whose page order then
        // still ends in "other" though no bucket counts it.
        if (std::string(r.label) != "other") d.fixed_labels.push_back(r.label);
    }
    d.fixed_labels.push_back("other");
    return d;
}

// A Zipf-like tail: the i-th label has weight proportional to 1 / (i + 1)^1.1, all of
// them `total` together.
std::vector<double> zipf_weights(size_t count, double total) {
    std::vector<double> weights(count);
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += weights[i] = 1 / std::pow(double(i + 1), 1.1);
    // For count 3 and total 3, the raw weights 1, 0.4665 and 0.2987 sum to 1.7652; scaling by 3 /
    // 1.7652 gives about 1.70, 0.79 and 0.51.
    for (double& w : weights) w *= total / sum;
    return weights;
}

// fixed_labels stays empty, so this is an open set and the page check folds the tail per day. Each
// Windows bucket writes one of its sample texts, chosen uniformly.
distribution_model system_versions(size_t tail) {
    distribution_model d{"system", {}, 1.0, nullptr, {}, {}};
    auto windows = [&](const char* label, double weight, std::vector<std::string> texts) {
        d.buckets.push_back({{label}, weight, text_from("os", "ver", std::move(texts))});
    };
    windows("Windows 10 (10.0)", 45, {"Windows 10.0.19045 x64", "Windows 10.0.19044 x64", "Windows 10.0.18363 x86"});
    windows("Windows 11 (10.0)", 30, {"Windows 10.0.22631 x64", "Windows 10.0.26100 x64", "Windows 10.0.22000 x64"});
    windows("Windows 7 (6.1)", 10, {"Windows 6.1.7601 Service Pack 1 x64", "Windows 6.1.7601 Service Pack 1 x86"});
    windows("Windows 8.1 (6.3)", 3, {"Windows 6.3.9600 x64"});
    windows("Windows 8 (6.2)", 1, {"Windows 6.2.9200 x64"});
    windows("Windows XP (5.1)", 1.5, {"Windows 5.1.2600 Service Pack 3 x86"});
    windows("Windows Vista (6.0)", 0.5, {"Windows 6.0.6002 Service Pack 2 x86"});
    windows("Windows 2000 (5.0)", 0.05, {"Windows 5.0.2195 Service Pack 4 x86"});
    windows("Windows 6.4", 0.02, {"Windows 6.4.9841 x64"});
    // Wine: 9.0, 8.0, ... 1.0, then 9.1, 8.1, ...: the current releases lead the tail.
    std::vector<double> weights = zipf_weights(tail + 9, 3);
    for (size_t i = 0; i < weights.size(); ++i) {
        // i = 0 gives "9.0", i = 8 gives "1.0" and i = 9 gives "9.1". With tail + 9 labels, every
        // major version from 9 down to 1 appears at least once.
        std::string version = std::to_string(9 - i % 9) + "." + std::to_string(i / 9);
        d.buckets.push_back(
            {{"Wine " + version}, weights[i], text_from("os", "ver", {"wine-" + version + ", on: Linux / 6.1.0"})});
    }
    // A record in this bucket is counted under the label "other" itself.
    d.buckets.push_back({{"other"}, 0.05, text_from("os", "ver", {"ReactOS 0.4.14"})});
    return d;
}

// Reported by 99% of records; unreported ones send no "pss". The common sizes come first, then the
// generated tail.
distribution_model screen_sizes(size_t tail) {
    distribution_model d{"screenSize", {}, 0.99, nullptr, {}, {}};
    const std::pair<const char*, double> common[] = {
        {"1920x1080", 40}, {"1366x768", 12}, {"1536x864", 8},  {"2560x1440", 7}, {"1440x900", 4},    {"1280x1024", 3},
        {"1600x900", 3},   {"3840x2160", 3}, {"1680x1050", 2}, {"1280x800", 2},  {"1280x720", 1.5},  {"1920x1200", 1.5},
        {"2560x1080", 1},  {"3440x1440", 1}, {"1024x768", 1},  {"1360x768", 1},  {"2880x1800", 0.5}, {"800x600", 0.2},
    };
    // seen keeps each size to a single bucket, so every tail label takes exactly one Zipf weight.
    std::set<std::string> seen;
    for (const auto& [size, weight] : common) {
        seen.insert(size);
        d.buckets.push_back({{size}, weight, text_from("hw", "pss", {size})});
    }
    std::vector<double> weights = zipf_weights(tail, 3);
    // width grows by 8 on every pass, skipped or not, but i grows only on a new size, so exactly
    // tail sizes are added. Width 640 gives 480 + 4480 % 1200 = 1360, so "640x1360"; width 648
    // gives "648x1416".
    for (size_t i = 0, width = 640; i < tail; width += 8) {
        std::string size = std::to_string(width) + "x" + std::to_string(480 + (width * 7) % 1200);
        if (!seen.insert(size).second) continue;
        d.buckets.push_back({{size}, weights[i++], text_from("hw", "pss", {size})});
    }
    d.buckets.push_back({{"other"}, 0.05, text_from("hw", "pss", {"0x0"})});
    return d;
}

// Every record reports this, since reporting is 1.0. Each bucket draws one of its sample processor
// names uniformly.
distribution_model processor_vendors() {
    distribution_model d{"processorVendor", {}, 1.0, nullptr, {}, {}};
    auto vendor = [&](const char* label, double weight, std::vector<std::string> texts) {
        d.buckets.push_back({{label}, weight, text_from("hw", "cpu", std::move(texts))});
    };
    vendor("Intel", 68,
           {" Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz", "Intel(R) Core(TM) i7-10700 CPU @ 2.90GHz",
            "Intel(R) Celeron(R) N4020 CPU @ 1.10GHz", "Unknown GenuineIntel (2-8-6)"});
    vendor("AMD", 30, {"AMD Ryzen 5 3600 6-Core Processor", " AMD Athlon(tm) II X2 250 Processor"});
    vendor("VIA", 0.3, {"VIA Nano processor U2250 (1.6GHz Capable)", "Unknown CentaurHauls (8-15-6)"});
    vendor("Zhaoxin", 0.2, {"ZHAOXIN KaiXian KX-U6780A@2.7GHz"});
    vendor("Hygon", 0.1, {"Hygon C86 3185 8-core Processor"});
    vendor("Cyrix", 0.01, {"Unknown CyrixInstead (2-4-5)"});
    vendor("Transmeta", 0.01, {"Unknown GenuineTMx86 (3-4-5)"});
    vendor("other", 0.05, {"Unknown Vortex86 SoC (1-2-5)"});
    return d;
}

// A feature set: one bucket adds several labels, so the label counts of this distribution can sum
// to more than its reported count.
distribution_model processor_features() {
    // Bits of "cft" (ECX << 32 | EDX) and the labels the page gives them.
    const std::pair<int, const char*> bits[] = {
        {25, "SSE"},         {26, "SSE2"},        {32 + 0, "SSE3"}, {32 + 9, "SSSE3"},
        {32 + 19, "SSE4.1"}, {32 + 20, "SSE4.2"}, {32 + 28, "AVX"}, {32 + 31, "hypervisor (virtual machine)"},
    };
    distribution_model d{"processorFeatures", {}, 0.999, nullptr, {}, {}};
    for (const auto& b : bits) d.fixed_labels.push_back(b.second);
    // A processor without CPUID leaf 1 sends 0, which reports nothing.
    d.write_unreported = [](random_engine&, JSONValue& s) { put(s, "hw", "cft", number(0)); };
    // Profiles: the first n features (in the order above), and the hypervisor bit.
    auto profile = [&](size_t features, bool virtual_machine, double weight) {
        uint64_t value = 1 | 1 << 4 | 1 << 23;  // FPU, TSC, MMX: bits the page does not count
        std::vector<std::string> labels;
        // profile(3, false, 4) sets bits 25, 26 and 32 and counts SSE, SSE2 and SSE3. The shift is
        // done on uint64_t because bits past 31 lie in the ECX half.
        for (size_t i = 0; i < features; ++i) {
            value |= uint64_t(1) << bits[i].first;
            labels.push_back(bits[i].second);
        }
        if (virtual_machine) {
            // bits[7] is the hypervisor entry, added on top of whichever features were chosen.
            value |= uint64_t(1) << bits[7].first;
            labels.push_back(bits[7].second);
        }
        d.buckets.push_back({labels, weight, [value](random_engine&, JSONValue& s) {
                                 put(s, "hw", "cft", number(static_cast<int64_t>(value)));
                             }});
    };
    // profile(7, true, 8) counts all seven features plus the hypervisor label. The weights sum to
    // 99.5, and only their ratios matter.
    profile(7, false, 70);
    profile(7, true, 8);
    profile(6, false, 10);
    profile(5, false, 6);
    profile(3, false, 4);
    profile(1, false, 1);
    profile(0, false, 0.5);
    return d;
}

// "auh": between `lowest` and `highest` [file name, version] pairs.
member_writer hidden_pairs(const char* section, const char* name, int64_t lowest, int64_t highest) {
    // The pair count is drawn first and the file names count down from it, so 3 pairs are
    // vel_part3.dll, vel_part2.dll and vel_part1.dll, each with a version from 1.0 to 1.20. A
    // count of 0 writes an empty array, as the "none" bucket needs.
    return [=](random_engine& random, JSONValue& s) {
        JSONValuePtr pairs = JSONValue::newArray();
        for (int64_t i = between(random, lowest, highest); i > 0; --i) {
            JSONValuePtr pair = JSONValue::newArray();
            pair->arrayAppend(text("vel_part" + std::to_string(i) + ".dll"));
            pair->arrayAppend(text("1." + std::to_string(between(random, 0, 20))));
            pairs->arrayAppend(pair);
        }
        put(s, section, name, pairs);
    };
}

distribution_model portable_mode() {
    // The fixed labels are given up front with no "other", because no bucket here writes any other
    // value.
    distribution_model d{"portableMode", {"installed", "portable"}, 1.0, nullptr, {}, {}};
    d.buckets.push_back({{"installed"}, 80, [](random_engine&, JSONValue& s) { put(s, "vl", "pme", flag(false)); }});
    d.buckets.push_back({{"portable"}, 20, [](random_engine&, JSONValue& s) { put(s, "vl", "pme", flag(true)); }});
    return d;
}

constexpr int64_t gib = 1024;  // in MiB, as "ppt" and "sdt" count
constexpr int64_t tib = 1024 * gib;

// The order here is the order of keys(), of the page check, and of the random draws in next().
// tail sizes only the two open sets.
std::vector<distribution_model> make_distributions(size_t tail) {
    std::vector<distribution_model> d;
    d.push_back(system_versions(tail));
    d.push_back(processor_vendors());
    d.push_back(processor_features());
    // A monitor count of 0 lies outside every named range and is counted as "other".
    d.push_back(
        ranged("monitors", "hw", "mon", 0.98,
               {{"1", 70, 1, 1}, {"2", 22, 2, 2}, {"3", 5, 3, 3}, {"4 or more", 2, 4, 8}, {"other", 0.1, 0, 0}}));
    d.push_back(screen_sizes(tail));
    // The "other" bucket draws -4 to -1 MiB, values no named range contains; systemDisk does the
    // same with -5 to -1.
    d.push_back(ranged("memory", "os", "ppt", 0.97,
                       {{"up to 1 GiB", 0.5, 256, gib},
                        {"1–2 GiB", 2, gib + 1, 2 * gib},
                        {"2–4 GiB", 8, 2 * gib + 1, 4 * gib},
                        {"4–8 GiB", 25, 4 * gib + 1, 8 * gib},
                        {"8–16 GiB", 35, 8 * gib + 1, 16 * gib},
                        {"16–32 GiB", 20, 16 * gib + 1, 32 * gib},
                        {"32–64 GiB", 7, 32 * gib + 1, 64 * gib},
                        {"over 64 GiB", 2, 64 * gib + 1, 256 * gib},
                        {"other", 0.05, -4, -1}}));
    d.push_back(ranged("systemDisk", "hw", "sdt", 0.95,
                       {{"up to 32 GiB", 1, 20 * gib, 32 * gib},
                        {"32–64 GiB", 3, 32 * gib + 1, 64 * gib},
                        {"64–128 GiB", 8, 64 * gib + 1, 128 * gib},
                        {"128–256 GiB", 20, 128 * gib + 1, 256 * gib},
                        {"256–512 GiB", 30, 256 * gib + 1, 512 * gib},
                        {"512 GiB–1 TiB", 25, 512 * gib + 1, tib},
                        {"1–2 TiB", 10, tib + 1, 2 * tib},
                        {"over 2 TiB", 3, 2 * tib + 1, 16 * tib},
                        {"other", 0.05, -5, -1}}));
    d.push_back(ranged("libraryItems", "vl", "mlc", 1.0,
                       {{"empty", 10, 0, 0},
                        {"1–99", 8, 1, 99},
                        {"100–999", 15, 100, 999},
                        {"1,000–9,999", 35, 1000, 9999},
                        {"10,000–99,999", 25, 10000, 99999},
                        {"100,000 or more", 5, 100000, 2000000},
                        {"other", 0.05, -1, -1}}));
    d.push_back(ranged("playlists", "vl", "plc", 1.0,
                       {{"none", 5, 0, 0},
                        {"1", 15, 1, 1},
                        {"2–4", 30, 2, 4},
                        {"5–9", 22, 5, 9},
                        {"10–49", 23, 10, 49},
                        {"50 or more", 5, 50, 400},
                        {"other", 0.05, -1, -1}}));
    d.push_back(ranged("playlistItems", "vl", "plavg", 1.0,
                       {{"0", 5, 0, 0},
                        {"1–9", 10, 1, 9},
                        {"10–99", 40, 10, 99},
                        {"100–999", 35, 100, 999},
                        {"1,000–9,999", 9, 1000, 9999},
                        {"10,000 or more", 1, 10000, 100000},
                        {"other", 0.05, -1, -1}}));
    // 12 hours is the one interval without a named bucket, so it is counted as "other".
    d.push_back(ranged("checkInterval", "vl", "aui", 1.0,
                       {{"never", 3, 0, 0},
                        {"each 8 hours", 5, 8, 8},
                        {"each day", 60, 24, 24},
                        {"each 2 days", 5, 48, 48},
                        {"each 4 days", 3, 96, 96},
                        {"each week", 18, 168, 168},
                        {"each 2 weeks", 3, 336, 336},
                        {"each 3 weeks", 1, 504, 504},
                        {"each month", 2, 720, 720},
                        {"other", 0.2, 12, 12}}));
    d.push_back(ranged("elevation", "vl", "uas", 0.97,
                       {{"standard user rights", 55, 1, 1},
                        {"administrator, not elevated", 35, 2, 2},
                        {"full administrator rights", 10, 3, 3},
                        {"other", 0.1, 4, 4}}));
    d.push_back(portable_mode());
    // hidden_pairs takes the place of integer_in, so each range gives a number of [name, version]
    // pairs instead of a plain number.
    d.push_back(
        ranged("hiddenUpdates", "vl", "auh", 1.0,
               {{"none", 70, 0, 0}, {"1", 15, 1, 1}, {"2–4", 10, 2, 4}, {"5–9", 4, 5, 9}, {"10 or more", 1, 10, 14}},
               hidden_pairs));
    // pick is built only now, once every bucket is in place; weight i belongs to bucket i, which
    // next() relies on.
    for (distribution_model& m : d) {
        std::vector<double> weights;
        for (const bucket& b : m.buckets) weights.push_back(b.weight);
        m.pick = std::discrete_distribution<size_t>(weights.begin(), weights.end());
    }
    return d;
}

// The members no distribution reads, with plausible values.
void write_background(random_engine& random, JSONValue& s) {
    // Draws happen in this fixed order, so adding or moving a member here changes every later
    // value for the same seed.
    put(s, "hw", "lid", flag(chance(random, 0.6)));
    put(s, "hw", "hib", flag(chance(random, 0.7)));
    put(s, "hw", "ups", flag(chance(random, 0.05)));
    put(s, "hw", "thr", flag(chance(random, 0.8)));
    put(s, "hw", "bat", flag(chance(random, 0.55)));
    if (chance(random, 0.25)) put(s, "hw", "vss", text("3840x1080"));
    put(s, "hw", "sdf", number(between(random, 1000, 400000)));

    // Multiples of 60, from -600 to 720.
    put(s, "os", "tzb", number(60 * between(random, -10, 12)));
    put(s, "os", "pcs", number(between(random, 1, 16)));
    put(s, "os", "pcp", number(between(random, 1, 16)));
    put(s, "os", "dep", number(between(random, 0, 3)));
    put(s, "os", "ppc", number(between(random, 5, 95)));
    put(s, "os", "ptc", number(between(random, 300, 9000)));
    put(s, "os", "ppa", number(between(random, 100, 30000)));
    put(s, "os", "upt", number(between(random, 60, 3000000)));
    put(s, "os", "srd", flag(chance(random, 0.02)));
    put(s, "os", "fst", number(between(random, 0, 3)));
    put(s, "os", "acp", number(chance(random, 0.7) ? 1252 : 1251));
    for (const char* name : {"sdl", "sduil", "udl", "uduil"})
        put(s, "os", name, number(chance(random, 0.5) ? 0x0409 : 0x0407));

    put(s, "vl", "muc", flag(chance(random, 0.9)));
    put(s, "vl", "idt", number(3));
    put(s, "vl", "cdt", number(3));
    for (const char* name : {"wsc", "wsp", "pfc", "pfp"})
        put(s, "vl", name, number(between(random, 20000000, 900000000)));
    put(s, "vl", "upt", number(between(random, 5, 400000)));
    put(s, "vl", "mws", number(between(random, 1000, 100000)));
    put(s, "vl", "mwv", number(between(random, 0, 3)));
    put(s, "vl", "plmin", number(between(random, 0, 20)));
    put(s, "vl", "plmax", number(between(random, 20, 5000)));
    put(s, "vl", "pllck", number(between(random, 0, 3)));
    put(s, "vl", "aud", flag(chance(random, 0.01)));

    // Half of the records carry one entry in "cust"; the section itself is always present because
    // next() creates it.
    if (chance(random, 0.5)) {
        JSONValuePtr provider = JSONValue::newObject();
        provider->objectSet("devices", number(between(random, 0, 3)));
        provider->objectSet("convert", flag(chance(random, 0.4)));
        provider->objectSet("format", text(chance(random, 0.8) ? "mp3" : "flac"));
        s.objectMember("cust")->objectSet("00112233445566778899AABBCCDDEEFF", provider);
    }
}

}  // namespace

// Defined here, so the header needs only a forward declaration.
struct generator_model {
    std::vector<distribution_model> distributions;
};

// tail_labels reaches only system_versions and screen_sizes. Building the models draws nothing
// from m_random, so its sequence starts at the first next() or count_day().
statistics_generator::statistics_generator(uint64_t seed, size_t tail_labels)
    : m_model(new generator_model{make_distributions(tail_labels)}), m_random(seed) {}

// Defined here, where generator_model is complete, because unique_ptr needs the full type to
// delete it.
statistics_generator::~statistics_generator() = default;

JSONValuePtr statistics_generator::next(int64_t day) {
    JSONValuePtr s = JSONValue::newObject();
    // The four sections must exist before any writer runs, because put() writes into them.
    for (const char* section : {"hw", "os", "vl", "cust"}) s->objectSet(section, JSONValue::newObject());
    write_background(m_random, *s);
    // Creates the day on first use; the record is counted even if no distribution reports.
    generated_day& counts = m_counts[day];
    ++counts.records;
    for (distribution_model& d : m_model->distributions) {
        // An unreported record adds to neither reported nor any label, but it may still write a
        // member, as processorFeatures writes 0.
        if (!chance(m_random, d.reporting)) {
            if (d.write_unreported) d.write_unreported(m_random, *s);
            continue;
        }
        // The bucket index follows the weights; for portableMode, "installed" comes 80 times to
        // every 20 of "portable".
        const bucket& b = d.buckets[d.pick(m_random)];
        b.write(m_random, *s);
        generated_distribution& g = counts.distributions[d.key];
        ++g.reported;
        // Each label of the bucket counts once, while reported counts the record once.
        for (const std::string& label : b.labels) ++g.labels[label];
    }
    return s;
}

// The draws here differ from those of next(), so the counts a seed gives depend on which path is
// used.
generated_day statistics_generator::count_day(int64_t day, uint64_t records) {
    generated_day counts;
    counts.records = records;
    for (distribution_model& d : m_model->distributions) {
        // How many of records report, with the chance next() gives each record; with reporting 1.0
        // it is all of them.
        uint64_t reported = std::binomial_distribution<uint64_t>(records, d.reporting)(m_random);
        generated_distribution& g = counts.distributions[d.key];
        g.reported += reported;
        // A multinomial draw as a chain of binomials: each bucket takes its share of
        // what the buckets before it left.
        double weight_left = 0;
        for (const bucket& b : d.buckets) weight_left += b.weight;
        uint64_t left = reported;
        for (size_t i = 0; i < d.buckets.size() && left > 0; ++i) {
            const bucket& b = d.buckets[i];
            // For example, portableMode with 1000 reported draws Binomial(1000, 80 / 100) for
            // "installed", say 797, and the last bucket takes the 203 left, so the buckets always
            // add up to reported. min keeps the probability at most 1 if rounding leaves
            // weight_left just below the bucket's weight.
            uint64_t taken = i + 1 == d.buckets.size() ? left
                                                       : std::binomial_distribution<uint64_t>(
                                                             left, std::min(1.0, b.weight / weight_left))(m_random);
            weight_left -= b.weight;
            left -= taken;
            // Skipping zero keeps labels nobody drew out of the map, as in next(), so an open set
            // never lists a label with count 0.
            if (taken == 0) continue;
            for (const std::string& label : b.labels) g.labels[label] += taken;
        }
    }
    // Merged into m_counts after all models, adding to whatever next() or earlier calls put under
    // the same day; the return value holds this call alone.
    generated_day& total = m_counts[day];
    total.records += counts.records;
    for (const auto& [key, drawn] : counts.distributions) {
        generated_distribution& g = total.distributions[key];
        g.reported += drawn.reported;
        for (const auto& [label, count] : drawn.labels) g.labels[label] += count;
    }
    return counts;
}

// A linear search over the models. An unknown key throws instead of answering empty, since empty
// means an open set.
const std::vector<std::string>& statistics_generator::fixed_labels(const std::string& key) const {
    for (const distribution_model& d : m_model->distributions)
        if (d.key == key) return d.fixed_labels;
    throw std::invalid_argument("no distribution " + key);
}

std::vector<std::string> statistics_generator::keys() const {
    std::vector<std::string> keys;
    // Keys come in make_distributions order.
    for (const distribution_model& d : m_model->distributions) keys.push_back(d.key);
    return keys;
}
