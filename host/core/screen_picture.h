// Pictures of what the screen shows, as BMP files: for scripted runs' screenshots
// (--screenshot), the documentation and what a window test saw. Uncompressed (BI_RGB)
// rows, top-down.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The screen area `area` (screen coordinates) as it shows now, as the bytes of a BMP
// file with 24 or 32 bits per pixel (the fourth byte of a 32-bit pixel is unused).
// Empty when the area is empty or the screen cannot be read.
std::vector<uint8_t> screen_bmp(const RECT& area, WORD bits_per_pixel);

// Writes screen_bmp(area, bits_per_pixel) to `path`; false when there was nothing to
// write or the file could not be written.
bool save_screen_bmp(const std::wstring& path, const RECT& area, WORD bits_per_pixel);

// Repaints `window` (a top-level window of this thread) and what it owns at once, then
// writes the screen area it covers to `path` as a 24-bit BMP: a picture of the window
// as it has finished painting. False when it could not be written.
bool save_window_bmp(HWND window, const std::wstring& path);
