/*
 * Moves each track through pending, decoded, encoding, finished and released, with counters that
 * bound the work. decoded() advances a decode cursor, and start_encoder() takes the earliest
 * decoded track. encoder_ended() finishes a track, and release() advances only over an unbroken
 * run of finished tracks, so releases stay in track order even when encoders end out of order. A
 * call made out of turn throws exception_bug_check.
 */
#include "conversion_schedule.h"

#include <algorithm>
#include <cstdlib>

#include "frame/api/exceptions.h"

unsigned encoder_limit(unsigned processors, const char* forced) {
    if (forced && *forced) {
        char* end = nullptr;
        // Checking that end reaches '\0' rejects trailing text: "4" is taken, but "4x", "0" or "9"
        // fall back to the processor count.
        const long value = std::strtol(forced, &end, 10);
        if (*end == '\0' && value >= 1 && value <= static_cast<long>(kMaxEncoders)) return static_cast<unsigned>(value);
    }
    return std::clamp(processors, 1u, kMaxEncoders);
}

std::string converting_text(size_t shown, size_t count) {
    return "Converting " + std::to_string(shown) + " of " + std::to_string(count);
}

conversion_schedule::conversion_schedule(size_t tracks, unsigned encoders)
    : m_states(tracks, state::pending), m_encoders(std::clamp(encoders, 1u, kMaxEncoders)) {}

bool conversion_schedule::should_decode() const { return m_next_decode < m_states.size() && m_waiting < kDecodedAhead; }

void conversion_schedule::decoded(bool ready) {
    if (!should_decode()) throw exception_bug_check();
    // A track that could not be decoded goes straight to finished and is not counted as waiting.
    m_states[m_next_decode++] = ready ? state::decoded : state::finished;
    if (ready) ++m_waiting;
}

bool conversion_schedule::can_start_encoder() const { return m_waiting > 0 && m_running < m_encoders; }

size_t conversion_schedule::start_encoder() {
    if (!can_start_encoder()) throw exception_bug_check();
    const size_t track =
        static_cast<size_t>(std::find(m_states.begin(), m_states.end(), state::decoded) - m_states.begin());
    m_states[track] = state::encoding;
    --m_waiting;
    ++m_running;
    return track;
}

void conversion_schedule::encoder_ended(size_t track) {
    if (track >= m_states.size() || m_states[track] != state::encoding) throw exception_bug_check();
    m_states[track] = state::finished;
    --m_running;
}

std::vector<size_t> conversion_schedule::release() {
    std::vector<size_t> released;
    // With states encoding, finished, finished, nothing is released; once track 0 ends, one call
    // releases tracks 0, 1 and 2.
    while (m_next_release < m_states.size() && m_states[m_next_release] == state::finished) {
        m_states[m_next_release] = state::released;
        released.push_back(m_next_release++);
    }
    return released;
}

size_t conversion_schedule::shown() const {
    // With 3 tracks and 1 released, track 1 is shown; once all 3 are released, the cursor is 3 and
    // is capped to 2.
    return m_states.empty() ? 0 : std::min(m_next_release, m_states.size() - 1);
}
