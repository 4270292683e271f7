/*
 * Reads a version text once from left to right and packs its fields into one number, the most
 * significant on top, so that a plain unsigned comparison orders versions. Missing fields keep
 * their defaults instead of failing.
 */
#include "Runtime/Core/Utilities/VersionUtilities.h"
#include <initializer_list>

static int CharacterValue(char c) { return static_cast<int>(static_cast<unsigned char>(c)) - '0'; }
static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits are unchecked, so a value may be negative: fold it into 0..modulus-1
// so that every field stays within its four bits.
static UInt32 PositiveModulo(int value, int modulus)
{
    // The remainder takes the sign of the value: '.' counts as -2, which modulo 10 becomes 8.
    int r = value % modulus;
    return static_cast<UInt32>(r < 0 ? r + modulus : r);
}

static UInt32 ReleaseTypeCode(char letter)
{
    switch (letter)
    {
    case 'd': case 'D': return 2;
    case 'a': case 'A': return 4;
    case 'b': case 'B': return 6;
    case 'f': case 'F': case 'r': case 'R': return 8;
    case 'p': case 'P': return 10;
    default: return 0;
    }
}

UInt32 VersionStringToNumber(std::string_view text)
{
    if (text.empty())
        return 0;
    size_t at = 0;
    const size_t end = text.size();

    int major = CharacterValue(text[at++]);
    if (at < end && IsDigit(text[at]))
        major = major * 10 + CharacterValue(text[at++]);

    int minor = 0, revision = 0, releaseNumber = 0;
    UInt32 type = 8; // a text that ends before a type letter is a release
    bool stopped = false;
    // A field is read only after a '.', else it stays 0: "5.6f1" has minor 6 and revision 0 and
    // gives 0x05608001.
    for (int* field : {&minor, &revision})
    {
        if (stopped || at >= end || text[at] != '.')
            continue;
        // A point that ends the text has no digit to read, so parsing stops and the type stays 8.
        if (at + 1 >= end)
        {
            stopped = true;
            at = end;
            continue;
        }
        *field = CharacterValue(text[at + 1]);
        at += 2;
    }
    if (!stopped && at < end)
    {
        type = ReleaseTypeCode(text[at++]);
        // At most three characters are read; whatever follows them is ignored.
        for (int digits = 0; digits < 3 && at < end; ++digits)
            releaseNumber = releaseNumber * 10 + CharacterValue(text[at++]);
    }

    UInt32 majorPart = PositiveModulo(major, 100);
    UInt32 number = PositiveModulo(releaseNumber, 1000);
    return (majorPart / 10) << 28 | (majorPart % 10) << 24 | PositiveModulo(minor, 10) << 20 |
           PositiveModulo(revision, 10) << 16 | type << 12 | (number / 100) << 8 |
           ((number / 10) % 10) << 4 | (number % 10);
}
