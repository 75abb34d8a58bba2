// The order of a conversion with several encoders at once, apart from the processes
// themselves: which track the calling thread decodes next, when an encoder may start,
// which finished tracks are released (their console lines printed and their tags
// copied, always in track order) and what the progress window says. Portable.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The limits of a conversion run, in one place.
// At most this many encoder processes at once, whatever the machine.
constexpr unsigned kMaxEncoders = 8;
// Tracks decoded ahead of the encoders (their raw PCM waiting on disk for a free
// encoder): with the running encoders, this bounds the temporary PCM files.
constexpr unsigned kDecodedAhead = 1;
// The environment variable that forces the number of encoders (tests compare a run
// with one encoder against one with several); a whole number from 1 to kMaxEncoders.
constexpr char kEncodersVariable[] = "VL_PORTER_ENCODERS";

// How many encoders run at once: `forced` (the variable's value, or null) when it is a
// whole number from 1 to kMaxEncoders, else the processors, at least 1 and at most
// kMaxEncoders.
unsigned encoder_limit(unsigned processors, const char* forced);

// "Converting K of N".
std::string converting_text(size_t shown, size_t count);

class conversion_schedule {
public:
    conversion_schedule(size_t tracks, unsigned encoders);

    // Whether the calling thread decodes a track now, and which.
    bool should_decode() const;
    size_t next_to_decode() const { return m_next_decode; }
    // The track next_to_decode() was decoded: `ready` when it waits for an encoder,
    // else (it could not be decoded for the encoder) it is finished at once.
    void decoded(bool ready);

    // Whether an encoder may start now, and the track it takes (in track order).
    bool can_start_encoder() const;
    size_t start_encoder();
    void encoder_ended(size_t track);

    // The finished tracks that follow the last released one without a gap, in order;
    // each track is released once.
    std::vector<size_t> release();

    bool done() const { return m_next_release == m_states.size(); }
    size_t released() const { return m_next_release; }
    size_t running() const { return m_running; }
    // The track the progress window shows: the first one not released yet (the last
    // one when all are).
    size_t shown() const;

private:
    enum class state { pending, decoded, encoding, finished, released };
    std::vector<state> m_states;
    unsigned m_encoders;
    size_t m_next_decode = 0;
    size_t m_next_release = 0;
    unsigned m_running = 0;
    unsigned m_waiting = 0;  // decoded, no encoder yet
};
