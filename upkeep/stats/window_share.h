// "mws": the share of the virtual screen that the host's main window covers, in
// units of 1/100000. Portable: the window's placement and rectangles come in as
// plain numbers.
#pragma once

#include <cstdint>
#include <optional>

struct screen_rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct main_window_geometry {
    uint32_t show_command = 0;  // of the window placement
    uint32_t flags = 0;         // of the window placement
    screen_rect normal_position;
    // The window's rectangle; none when it could not be read. Needed only when the
    // window is not minimised.
    std::optional<screen_rect> window_rect;
    int32_t virtual_width = 0, virtual_height = 0;
};

constexpr int64_t kWholeScreenShare = 100000;

// Whether the placement says minimised; only then is the normal position measured
// instead of the window's rectangle.
bool is_minimised(uint32_t show_command);

// The share, at most kWholeScreenShare: a minimised window that restores to maximised
// counts as the whole screen; otherwise width x height (64-bit) x 100000 over the
// virtual screen's area (a 32-bit product), rounding toward zero. None when there is
// no rectangle to measure or the virtual screen's area is zero.
std::optional<int64_t> main_window_share(const main_window_geometry& window);
