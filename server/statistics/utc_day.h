// Calendar days in UTC, as the statistics count them: whole days since 1970-01-01.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

int64_t utc_day_of(std::time_t time);
int64_t utc_day_now();

// "YYYY-MM-DD" of a day (proleptic Gregorian calendar).
std::string utc_day_text(int64_t day);
