/*
 * Converts between time_t and the date text of HTTP headers, in UTC throughout. Writing produces a
 * single form; parsing tries three in turn and takes one only when it covers the whole input. The
 * fields then pass through toTime, and an input that fits no form gives nullopt.
 */
#include "media/serving/http_date.h"

#include <cstdio>
#include <cstring>

namespace tessel {

namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int monthIndex(const char* name) {
    for (int i = 0; i < 12; ++i) {
        if (std::strcmp(name, kMonths[i]) == 0) return i;
    }
    return -1;
}

std::optional<std::time_t> toTime(int year, int month, int day, int hour, int minute,
                                  int second) {
    // An unknown month name arrives as -1 and is refused here. Second 60 is let through for leap
    // seconds: timegm carries 23:59:60 over to 00:00:00 of the next day.
    if (month < 0 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return timegm(&parts);
}

}  // namespace

std::string formatHttpDate(std::time_t when) {
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT",
                  kDays[parts.tm_wday % 7], parts.tm_mday, kMonths[parts.tm_mon % 12],
                  parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::optional<std::time_t> parseHttpDate(std::string_view input) {
    if (input.size() > 64) return std::nullopt;
    // sscanf needs a terminating null, which a string_view does not promise.
    const std::string text(input);
    char weekday[16] = {}, month[4] = {};
    // %n does not add to sscanf's count of 7 and is stored only once the text before it has
    // matched. `used` therefore stays 0 when " GMT" is missing, and the size check fails; the
    // later attempts reset it for the same reason.
    int day = 0, year = 0, hour = 0, minute = 0, second = 0, used = 0;
    // IMF-fixdate: Sun, 06 Nov 1994 08:49:37 GMT
    if (std::sscanf(text.c_str(), "%3s, %2d %3s %4d %2d:%2d:%2d GMT%n", weekday, &day, month,
                    &year, &hour, &minute, &second, &used) == 7 &&
        static_cast<size_t>(used) == text.size()) {
        return toTime(year, monthIndex(month), day, hour, minute, second);
    }
    // RFC 850: Sunday, 06-Nov-94 08:49:37 GMT
    used = 0;
    // The letter set stops at the comma, which %s would swallow.
    if (std::sscanf(text.c_str(), "%15[A-Za-z], %2d-%3s-%2d %2d:%2d:%2d GMT%n", weekday, &day,
                    month, &year, &hour, &minute, &second, &used) == 7 &&
        static_cast<size_t>(used) == text.size()) {
        // Two-digit years pivot at 70: 94 becomes 1994, 69 becomes 2069.
        year += year < 70 ? 2000 : 1900;
        return toTime(year, monthIndex(month), day, hour, minute, second);
    }
    // asctime: Sun Nov  6 08:49:37 1994
    used = 0;
    // A blank in the format matches a run of blanks, so the padded day in "Nov  6" is read too.
    if (std::sscanf(text.c_str(), "%3s %3s %d %2d:%2d:%2d %4d%n", weekday, month, &day, &hour,
                    &minute, &second, &year, &used) == 7 &&
        static_cast<size_t>(used) == text.size()) {
        return toTime(year, monthIndex(month), day, hour, minute, second);
    }
    return std::nullopt;
}

}  // namespace tessel
