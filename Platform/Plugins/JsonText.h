#pragma once
// Writing what the fakes hand to the native side as JSON: quoted strings and arrays of them.
#include <string>
#include <string_view>
#include <vector>

namespace plugins {

// The text as a JSON string, quotes included: the quote, the backslash and control characters escaped; other
// bytes (UTF-8) pass through.
std::string JsonQuote(std::string_view text);
// ["a","b"]; [] for none.
std::string JsonStringArray(const std::vector<std::string>& texts);

} // namespace plugins
