#pragma once
// Version texts packed into numbers that compare in release order.
#include <string_view>
#include "Runtime/Core/Misc/BaseTypes.h"

// "4.5.4p2" -> 0x0454A002: from the top, major tens and units digits, minor,
// revision, release type (2 d, 4 a, 6 b, 8 f/r/none, 10 p, 0 other), then the
// release number's hundreds, tens and units digits, four bits each. Digits are
// not checked: a character stands for its code minus '0', and each field keeps
// that value modulo 10 (modulo 100 for the major). An empty text gives 0.
UInt32 VersionStringToNumber(std::string_view text);
