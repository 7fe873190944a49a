/*
 * Formats a Unix time as a UTC timestamp in whole seconds.
 */
#include "platform/text/Iso8601.h"

#include <cstdio>

namespace cratel::text {

std::string iso8601(std::time_t secondsSince1970) {
    std::tm utc{};
    // gmtime_r fails when the year does not fit in std::tm.
    if (!gmtime_r(&secondsSince1970, &utc)) return "1970-01-01T00:00:00Z";
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return buf;
}

}  // namespace cratel::text
