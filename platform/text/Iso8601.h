#pragma once
// ISO 8601 timestamps in UTC, such as "2026-12-17T04:55:05Z".
#include <ctime>
#include <string>

namespace cratel::text {

std::string iso8601(std::time_t secondsSince1970);

}  // namespace cratel::text
