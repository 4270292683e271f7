#pragma once
// The UI kit markup parser's patterns and options, for the regex tests and fuzzer (the runtime does not see the
// kit's texts; these are copies).

#include "Platform/Managed/Regex.h"

#include <string_view>

namespace managed::testsupport {

inline constexpr std::u16string_view kTagPattern = uR"(</?(?<tag>[a-z][a-z0-9\-]*)(?<attr>(\s+[^<>]*?)?)\s*/?>)";
inline constexpr std::u16string_view kAttributePattern =
    uR"((?<=^|\s)(?<key>[a-z_][a-z0-9_\-:.]*)\s*=\s*(?<value>"[^"]*("|$)|'[^']*('|$)|[^\s"'<>=`]+))";
inline constexpr std::u16string_view kStylePattern = uR"((?<key>[a-z\-]+)\s*:\s*(?<value>[^;]*?)\s*(;|$))";
inline constexpr RegexOptions kMarkupOptions = RegexOptions::IgnoreCase | RegexOptions::ExplicitCapture |
                                               RegexOptions::CultureInvariant;

} // namespace managed::testsupport
