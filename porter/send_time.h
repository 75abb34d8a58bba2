// The text of the SENT_TO_DEVICE field. Portable.
#pragma once

#include <string>

// "%d-%02d-%02d %02d:%02d:%02d", for example 2007-11-28 10:13:31.
std::string send_time_text(int year, int month, int day, int hour, int minute, int second);
