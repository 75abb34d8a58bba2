// The order of a conversion with several encoders: a simulated run (encoders that take
// given times, tracks that fail to decode) driven the way the conversion drives the
// schedule, checked for track-order release, the encoder limit, the bound on decoded
// tracks waiting on disk, and that the encoders really run side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/api/exceptions.h"
#include "porter/conversion_schedule.h"

namespace {

struct simulated_run {
    std::vector<size_t> released;       // in release order
    unsigned most_running = 0;          // encoders at once
    unsigned most_on_disk = 0;          // PCM files at once: decoded, encoder not ended
    std::vector<size_t> encoder_order;  // tracks in the order their encoders started
    bool early_release = false;         // a track released before an earlier one finished
};

// Drives a schedule like the conversion loop: decode when asked, start every encoder
// allowed, otherwise let the encoder that ends first end. `ticks[i]` is track i's
// encoding time; 0 means the track fails before its encoder.
simulated_run simulate(const std::vector<unsigned>& ticks, unsigned encoders) {
    conversion_schedule schedule(ticks.size(), encoders);
    simulated_run run;
    std::vector<unsigned> ends(ticks.size(), 0);  // tick at which a running encoder ends
    std::vector<bool> finished(ticks.size(), false), running(ticks.size(), false);
    unsigned now = 0, on_disk = 0;
    for (int guard = 0; !schedule.done() && guard < 10000; ++guard) {
        if (schedule.should_decode()) {
            const size_t track = schedule.next_to_decode();
            const bool ready = ticks[track] != 0;
            if (ready) ++on_disk;
            if (!ready) finished[track] = true;
            schedule.decoded(ready);
        } else if (schedule.can_start_encoder()) {
            const size_t track = schedule.start_encoder();
            run.encoder_order.push_back(track);
            running[track] = true;
            ends[track] = now + ticks[track];
        } else {
            size_t first = ticks.size();
            for (size_t i = 0; i < ticks.size(); ++i)
                if (running[i] && (first == ticks.size() || ends[i] < ends[first])) first = i;
            if (first == ticks.size()) break;  // nothing runs and nothing may start: stuck
            now = ends[first];
            running[first] = false;
            finished[first] = true;
            --on_disk;
            schedule.encoder_ended(first);
        }
        run.most_running = std::max(run.most_running, static_cast<unsigned>(schedule.running()));
        run.most_on_disk = std::max(run.most_on_disk, on_disk);
        for (size_t track : schedule.release()) {
            for (size_t before = 0; before < track; ++before)
                if (!finished[before]) run.early_release = true;
            run.released.push_back(track);
        }
    }
    return run;
}

std::vector<size_t> in_order(size_t n) {
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    return order;
}

TEST(ConversionSchedule, ReleasesInTrackOrderWithinTheLimits) {
    struct scenario {
        const char* name;
        std::vector<unsigned> ticks;
        unsigned encoders;
        unsigned most_running;  // encoders that run side by side at some point
    };
    const scenario cases[] = {
        {"one encoder, one after the other", {5, 3, 4, 2}, 1, 1},
        {"two encoders, even album", {5, 5, 5, 5, 5, 5}, 2, 2},
        {"long first track: later ones finish first, wait to be released", {50, 2, 2, 2, 2}, 2, 2},
        {"failed decodes between encoded tracks", {3, 0, 4, 0, 0, 2}, 2, 2},
        {"every track fails before its encoder", {0, 0, 0}, 4, 0},
        {"more encoders than tracks", {4, 1}, 8, 2},
        {"eight encoders, long album", std::vector<unsigned>(20, 7), 8, 8},
        {"no track", {}, 2, 0},
    };
    for (const scenario& s : cases) {
        SCOPED_TRACE(s.name);
        const simulated_run run = simulate(s.ticks, s.encoders);
        EXPECT_EQ(in_order(s.ticks.size()), run.released);
        EXPECT_FALSE(run.early_release);
        EXPECT_EQ(s.most_running, run.most_running);
        EXPECT_LE(run.most_on_disk, s.encoders + kDecodedAhead);
        // Encoders take the tracks in track order.
        EXPECT_TRUE(std::is_sorted(run.encoder_order.begin(), run.encoder_order.end()));
    }
}

TEST(ConversionSchedule, DecodingWaitsWhileATrackWaitsForAnEncoder) {
    conversion_schedule schedule(3, 1);
    ASSERT_TRUE(schedule.should_decode());
    schedule.decoded(true);
    EXPECT_FALSE(schedule.should_decode());  // one decoded ahead: the next waits
    ASSERT_EQ(0u, schedule.start_encoder());
    ASSERT_TRUE(schedule.should_decode());
    EXPECT_EQ(1u, schedule.next_to_decode());
    schedule.decoded(true);
    EXPECT_FALSE(schedule.can_start_encoder());  // the one encoder is busy
    EXPECT_EQ(0u, schedule.shown());
    schedule.encoder_ended(0);
    EXPECT_EQ(std::vector<size_t>{0}, schedule.release());
    EXPECT_EQ(1u, schedule.shown());
    EXPECT_EQ(std::vector<size_t>{}, schedule.release());  // released once
}

TEST(ConversionSchedule, OutOfTurnCallsAreBugs) {
    conversion_schedule schedule(1, 2);
    EXPECT_THROW(schedule.start_encoder(), exception_bug_check);
    EXPECT_THROW(schedule.encoder_ended(0), exception_bug_check);
    schedule.decoded(false);
    EXPECT_THROW(schedule.decoded(true), exception_bug_check);
}

TEST(ConversionSchedule, EncoderLimit) {
    struct row {
        unsigned processors;
        const char* forced;
        unsigned limit;
    };
    const row rows[] = {
        {0, nullptr, 1}, {1, nullptr, 1}, {2, nullptr, 2}, {8, nullptr, 8}, {64, nullptr, 8}, {4, "1", 1},  {1, "3", 3},
        {2, "8", 8},     {2, "9", 2},     {2, "0", 2},     {2, "-1", 2},    {2, "", 2},       {2, "2x", 2}, {3, "x", 3},
    };
    for (const row& r : rows)
        EXPECT_EQ(r.limit, encoder_limit(r.processors, r.forced))
            << r.processors << " processors, forced " << (r.forced ? r.forced : "(none)");
}

TEST(ConversionSchedule, ConvertingText) {
    EXPECT_EQ("Converting 3 of 10", converting_text(3, 10));
    EXPECT_EQ("Converting 1 of 1", converting_text(1, 1));
}

}  // namespace
