#include "window_share.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr uint32_t kShowMinimised = 2;       // SW_SHOWMINIMIZED
constexpr uint32_t kRestoreToMaximised = 2;  // WPF_RESTORETOMAXIMIZED
}  // namespace

bool is_minimised(uint32_t show_command) { return show_command == kShowMinimised; }

std::optional<int64_t> main_window_share(const main_window_geometry& window) {
    screen_rect rect;
    if (is_minimised(window.show_command)) {
        if (window.flags & kRestoreToMaximised) return kWholeScreenShare;
        rect = window.normal_position;
    } else {
        if (!window.window_rect) return std::nullopt;
        rect = *window.window_rect;
    }
    // Rectangles of up to 2^32 pixels a side: an area beyond what survives the scaling
    // is far more than any screen, so it is held at that bound.
    constexpr int64_t kAreaBound = INT64_MAX / kWholeScreenShare;
    const int64_t width = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t height = static_cast<int64_t>(rect.bottom) - rect.top;
    int64_t area;
    if (__builtin_mul_overflow(width, height, &area)) area = (width < 0) != (height < 0) ? -kAreaBound : kAreaBound;
    area = std::clamp(area, -kAreaBound, kAreaBound);
    // The screen's product wraps as 32-bit arithmetic does; a screen of no area (its
    // metrics failed) gives nothing to divide by.
    const auto screen = static_cast<int32_t>(static_cast<uint32_t>(window.virtual_width) *
                                             static_cast<uint32_t>(window.virtual_height));
    if (screen == 0) return std::nullopt;
    const int64_t share = area * kWholeScreenShare / screen;
    return std::min(share, kWholeScreenShare);
}
