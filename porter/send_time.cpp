/*
 * Formats the tag time into a fixed buffer; month through second are zero-padded to two digits.
 */
#include "send_time.h"

#include <cstdio>

std::string send_time_text(int year, int month, int day, int hour, int minute, int second) {
    char text[64];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
}
