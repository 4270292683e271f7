#pragma once
// Small text and number routines shared by the whole engine. Texts are UTF-8
// bytes; comparisons fold ASCII letters only. All routines are reentrant.
#include <cstdarg>
#include <cstddef>
#include <string_view>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace apple { class String; }

// True when text starts with prefix (byte compare over the prefix's length).
bool BeginsWith(std::string_view text, std::string_view prefix);

// Byte-wise comparison with 'A'-'Z' folded to 'a'-'z': the difference of the
// first differing (folded) bytes taken as signed characters, 0 when equal.
// A null text compares as the empty text.
int StrICmp(const char* a, const char* b);
// The same without folding.
int StrCmp(const char* a, const char* b);

// Copy with 'A'-'Z' turned into 'a'-'z'; every other byte unchanged.
EngineString ToLower(std::string_view text);

// Decimal conversion: leading blanks and a sign allowed, stops at the first
// non-digit, 0 when there is none. Out-of-range values clamp to the int32 range.
SInt32 StringToInt(const char* text);
EngineString IntToString(SInt32 value); // "%i"

// Optional sign, digits, optional '.' and fraction digits; no exponent,
// blanks or hexadecimal. consumed (may be null) receives the characters read.
float SimpleStringToFloat(const char* text, int* consumed = nullptr);

// printf-style formatting through a 10,240-byte buffer: longer results are
// cut to 10,239 characters.
EngineString FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
EngineString VFormatString(const char* format, va_list args);

EngineString ConcatCStrings(const char* a, const char* b); // a null text counts as empty

// Two lower-case hexadecimal digits per byte, high digit first.
EngineString BytesToHexString(const void* bytes, size_t count);
// Reads count pairs of lower-case hexadecimal digits into count bytes. False
// when the text ends early or holds another character: the bytes from that
// pair on are then 0.
bool HexStringToBytes(const char* text, size_t count, void* bytes);
// The value of one hexadecimal digit of either case, -1 for any other character.
int HexDigitToInt(char c);

// UTF-8 to UTF-16. output holds at least byteLength units; outputCount gets
// the units written. False (count 0) for an ill-formed sequence; a sequence
// cut off by the end ends the decoding with true.
bool DecodeUTF8ToUTF16(const char* bytes, size_t byteLength, UInt16* output, size_t& outputCount);

// UTF-8 text of a platform string; empty for null or when it cannot convert.
EngineString CFStringToString(const apple::String* string);
