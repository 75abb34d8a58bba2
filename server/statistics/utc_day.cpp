#include "server/statistics/utc_day.h"

#include <cstdio>

namespace {

constexpr int64_t seconds_per_day = 86400;

}  // namespace

int64_t utc_day_of(std::time_t time) {
    int64_t seconds = static_cast<int64_t>(time);
    // Round toward minus infinity, so that times before 1970 get their own day too.
    return seconds >= 0 ? seconds / seconds_per_day : -((-seconds + seconds_per_day - 1) / seconds_per_day);
}

int64_t utc_day_now() { return utc_day_of(std::time(nullptr)); }

std::string utc_day_text(int64_t day) {
    // Days to civil date: eras of 400 years (146097 days) starting on 0000-03-01.
    int64_t z = day + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t day_of_era = z - era * 146097;
    int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    int64_t month_index = (5 * day_of_year + 2) / 153;  // 0 is March
    int64_t day_of_month = day_of_year - (153 * month_index + 2) / 5 + 1;
    int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
    int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day_of_month));
    return text;
}
