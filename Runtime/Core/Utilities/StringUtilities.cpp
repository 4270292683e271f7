/*
 * Compares, converts and formats text without keeping state between calls. The two comparisons
 * share one template, the formatting functions meet in VFormatString, and the hexadecimal readers
 * share HexDigitValue. Most routines that take a pointer accept null and treat it as empty text or
 * as nothing to convert. Results are returned by value or written to the caller's buffer, and the
 * one temporary heap block is freed before its function returns.
 */
#include "Runtime/Core/Utilities/StringUtilities.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cfloat>
#include "Platform/Apple/StringConversion.h"
#include "Platform/Text/Utf.h"
#include "Runtime/Core/Memory/MemoryManager.h"

bool BeginsWith(std::string_view text, std::string_view prefix)
{
    // The size test comes first so that the compare never reads past a text shorter than the
    // prefix.
    return text.size() >= prefix.size() && std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

static inline unsigned char FoldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

template<bool Fold>
static int CompareBytes(const char* a, const char* b)
{
    if (a == nullptr)
        a = "";
    if (b == nullptr)
        b = "";
    for (;; ++a, ++b)
    {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (Fold)
        {
            ca = FoldAscii(ca);
            cb = FoldAscii(cb);
        }
        // Bytes from 0x80 up count as negative: 0xC3 is -61, so a text starting with it sorts
        // before "a" (-61 - 97 = -158) and even before the empty text. Callers that keep sorted
        // lists depend on one order throughout. A text that ends first also leaves here, its
        // terminator differing from the other's byte.
        if (ca != cb)
            return static_cast<int>(static_cast<signed char>(ca)) - static_cast<int>(static_cast<signed char>(cb));
        if (ca == 0)
            return 0;
    }
}

int StrICmp(const char* a, const char* b) { return CompareBytes<true>(a, b); }
int StrCmp(const char* a, const char* b) { return CompareBytes<false>(a, b); }

EngineString ToLower(std::string_view text)
{
    EngineString result(text);
    for (char& c : result)
        c = static_cast<char>(FoldAscii(static_cast<unsigned char>(c)));
    return result;
}

SInt32 StringToInt(const char* text)
{
    if (text == nullptr)
        return 0;
    // strtol rather than atoi: atoi's overflow is undefined.
    long value = std::strtol(text, nullptr, 10);
    // strtol clamps to the range of long only; where long has 64 bits, 3000000000 arrives whole
    // and becomes 2147483647 here.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<SInt32>(value);
}

EngineString IntToString(SInt32 value)
{
    // The longest result, "-2147483648", takes 12 bytes with its terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%i", static_cast<int>(value));
    return buffer;
}

float SimpleStringToFloat(const char* text, int* consumed)
{
    if (text == nullptr)
    {
        if (consumed)
            *consumed = 0;
        return 0.0f;
    }
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    // "-1.25e3" gives 1, then 1 + 2 * 0.1 + 5 * 0.01 = 1.25, and stops at the e: the result is
    // -1.25 with 5 characters consumed. A sign or point counts as consumed even when no digit
    // follows, so "-" reports 1.
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
        value = value * 10.0 + (*p++ - '0');
    if (*p == '.')
    {
        ++p;
        double f = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p++ - '0') * f;
            f *= 0.1;
        }
    }
    if (negative)
        value = -value;
    if (consumed)
        *consumed = static_cast<int>(p - text);
    // Past the float range the narrowing is not defined: give the infinity it means.
    if (value > FLT_MAX)
        return __builtin_inff();
    if (value < -FLT_MAX)
        return -__builtin_inff();
    return static_cast<float>(value);
}

EngineString VFormatString(const char* format, va_list args)
{
    char buffer[10240];
    if (format == nullptr)
        return EngineString();
    int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    // Only a formatting error is negative. A result too long for the buffer reports its full
    // length, and its cut, terminated text is still returned.
    if (written < 0)
        return EngineString();
    return buffer;
}

EngineString FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    EngineString result = VFormatString(format, args);
    va_end(args);
    return result;
}

EngineString ConcatCStrings(const char* a, const char* b)
{
    EngineString result(a ? a : "");
    result += b ? b : "";
    return result;
}

EngineString BytesToHexString(const void* bytes, size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    EngineString result;
    if (bytes == nullptr)
        return result;
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    result.resize(count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        result[2 * i] = kDigits[in[i] >> 4];
        result[2 * i + 1] = kDigits[in[i] & 15];
    }
    return result;
}

// Takes lower case only, and HexStringToBytes calls it directly, so that function refuses "FF";
// HexDigitToInt adds the upper-case letters.
static int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int HexDigitToInt(char c)
{
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return HexDigitValue(c);
}

bool HexStringToBytes(const char* text, size_t count, void* bytes)
{
    if (bytes == nullptr)
        return false;
    unsigned char* out = static_cast<unsigned char*>(bytes);
    std::memset(out, 0, count);
    // With no text, only a request for zero bytes succeeds; the output is already cleared.
    if (text == nullptr)
        return count == 0;
    for (size_t i = 0; i < count; ++i)
    {
        // The high digit is checked before the low one is read, so a short
        // text is never read past its terminator.
        int high = HexDigitValue(text[2 * i]);
        if (high < 0)
            return false;
        int low = HexDigitValue(text[2 * i + 1]);
        if (low < 0)
            return false;
        out[i] = static_cast<unsigned char>((high << 4) | low);
    }
    return true;
}

EngineString CFStringToString(const apple::String* string)
{
    EngineString result;
    if (string == nullptr)
        return result;
    size_t maximum = string->GetMaximumUTF8Size();
    // Rounds up to 16-byte blocks with at least one byte to spare: a maximum of 15 takes one
    // block, 16 takes two. Up to 1983 fits the 124 blocks on the stack; 1984 needs 125 and goes to
    // the heap.
    size_t blocks = (maximum + 16) / 16;
    char stackBuffer[124 * 16];
    char* buffer = stackBuffer;
    size_t bufferSize = sizeof(stackBuffer);
    if (blocks > 124)
    {
        bufferSize = blocks * 16;
        buffer = static_cast<char*>(VELMO_MALLOC(kMemTempAlloc, bufferSize));
        if (buffer == nullptr)
            return result;
    }
    if (string->GetUTF8(buffer, bufferSize))
        result = buffer;
    // Reached whether or not the conversion worked, and only after the text has been copied into
    // the result.
    if (buffer != stackBuffer)
        VELMO_FREE(kMemTempAlloc, buffer);
    return result;
}

bool DecodeUTF8ToUTF16(const char* bytes, size_t byteLength, UInt16* output, size_t& outputCount)
{
    size_t count = 0;
    // Units are written as they are decoded, so a refused text may leave some in output although
    // the count is 0. They cannot outnumber the bytes: even a four-byte sequence gives just two
    // units.
    const bool decoded = utf::Utf8ToUtf16(std::string_view(bytes, byteLength), utf::Malformed::RefuseStopAtCut,
                                          [&](char16_t unit) { output[count++] = unit; });
    outputCount = decoded ? count : 0;
    return decoded;
}
