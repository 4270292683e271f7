/*
 * Pins down the string helpers with small tables of inputs: prefixes, comparison, case folding,
 * number and hex conversion, formatting, and conversion between UTF-8 and UTF-16. The common
 * thread is that out-of-range, cut-off or malformed input has a defined result. Several tests put
 * a marker value in the output first, so that a function which leaves it untouched fails.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <string>
#include <vector>
#include "Platform/Apple/StringConversion.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

TEST(StringUtilities, BeginsWith)
{
    EXPECT_TRUE(BeginsWith("Assets/Level", "Assets/"));
    EXPECT_TRUE(BeginsWith("abc", ""));
    EXPECT_FALSE(BeginsWith("Ass", "Assets/")); // a shorter text is not read past its end
    EXPECT_FALSE(BeginsWith("assets/x", "Assets/"));
}

TEST(StringUtilities, ComparisonsFoldOnlyAsciiLetters)
{
    EXPECT_EQ(0, StrICmp("CVS", "cvs"));
    EXPECT_LT(StrICmp("a", "B"), 0);
    EXPECT_GT(StrICmp("b", "A"), 0);
    EXPECT_LT(StrICmp("ab", "abc"), 0);
    // 91 - 97 = -6. Folding to upper case instead would give 91 - 65 = 26 and turn the order
    // round.
    EXPECT_EQ('[' - 'a', StrICmp("[", "A")); // 'A' folds to 'a', '[' does not
    // Differences are of signed characters: a byte above 127 sorts first.
    EXPECT_LT(StrICmp("\xC3", "a"), 0);
    // As a signed character 0xC3 is -61 and sorts before 'a' at 97; as an unsigned byte it would
    // be 195 and sort after it.
    EXPECT_LT(StrCmp("\xC3", "a"), 0);
    EXPECT_NE(0, StrCmp("CVS", "cvs"));
    EXPECT_EQ(0, StrCmp("same", "same"));
    EXPECT_EQ(0, StrICmp(nullptr, ""));
}

TEST(StringUtilities, ToLowerChangesAsciiLettersOnly)
{
    EXPECT_EQ("textures/hero_01.png", ToLower("Textures/Hero_01.PNG"));
    // The bytes of the accented capital stay as they are, and only the T changes.
    EXPECT_EQ("\xC3\x89t\xC3\xA9", ToLower("\xC3\x89T\xC3\xA9"));
}

TEST(StringUtilities, IntegerConversions)
{
    EXPECT_EQ(-42, StringToInt("  -42x"));
    EXPECT_EQ(17, StringToInt("+17"));
    EXPECT_EQ(0, StringToInt("abc"));
    EXPECT_EQ(0, StringToInt(""));
    EXPECT_EQ(0, StringToInt(nullptr));
    // Out of range clamps rather than overflowing.
    EXPECT_EQ(INT32_MAX, StringToInt("99999999999999999999"));
    EXPECT_EQ(INT32_MIN, StringToInt("-99999999999999999999"));
    EXPECT_EQ("-2147483648", IntToString(INT32_MIN));
    EXPECT_EQ("0", IntToString(0));
}

TEST(StringUtilities, SimpleStringToFloat)
{
    struct Case { const char* text; float value; int consumed; };
    const Case cases[] = {
        {"-1.25x", -1.25f, 5},
        {"7.", 7.0f, 2},
        {"+3", 3.0f, 2},
        {".5", 0.5f, 2},
        {"1e5", 1.0f, 1}, // no exponent
        {" 1", 0.0f, 0},  // no blanks
        {"0x10", 0.0f, 1},
        {"", 0.0f, 0},
        {"-", -0.0f, 1},
    };
    for (const Case& c : cases)
    {
        int consumed = -1;
        // Exact comparison works because these values have exact binary forms; it treats -0.0f and
        // 0.0f as equal.
        EXPECT_EQ(c.value, SimpleStringToFloat(c.text, &consumed)) << c.text;
        EXPECT_EQ(c.consumed, consumed) << c.text;
    }
    EXPECT_FLOAT_EQ(3.14159f, SimpleStringToFloat("3.14159", nullptr));
    // Past the float range the result is an infinity, not undefined.
    std::string huge(60, '9');
    // Sixty nines are about 1e60, far above the largest float of about 3.4e38.
    EXPECT_TRUE(std::isinf(SimpleStringToFloat(huge.c_str())));
    EXPECT_TRUE(std::isinf(SimpleStringToFloat(("-" + huge).c_str())));
}

TEST(StringUtilities, FormatStringCutsAt10239Characters)
{
    EXPECT_EQ("id 7: Cube", FormatString("id %d: %s", 7, "Cube"));
    std::string big(20000, 'q');
    std::string formatted = FormatString("%s", big.c_str());
    EXPECT_EQ(10239u, formatted.size());
    EXPECT_EQ(big.substr(0, 10239), formatted);
}

TEST(StringUtilities, Concatenation)
{
    EXPECT_EQ("Assets/Hero", ConcatCStrings("Assets/", "Hero"));
    EXPECT_EQ("Hero", ConcatCStrings(nullptr, "Hero"));
}

TEST(StringUtilities, HexRoundTrip)
{
    const unsigned char bytes[] = {0, 171};
    EXPECT_EQ("00ab", BytesToHexString(bytes, 2));
    unsigned char back[2] = {1, 1};
    EXPECT_TRUE(HexStringToBytes("00ab", 2, back));
    EXPECT_EQ(0, back[0]);
    EXPECT_EQ(171, back[1]);

    unsigned char all[256];
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<unsigned char>(i);
    std::string hex = BytesToHexString(all, 256);
    EXPECT_EQ("000102", hex.substr(0, 6));
    // Two digits per byte, so offset 508 is where byte 254 starts: fe, then ff.
    EXPECT_EQ("feff", hex.substr(508));
    unsigned char parsed[256];
    ASSERT_TRUE(HexStringToBytes(hex.c_str(), 256, parsed));
    EXPECT_EQ(0, memcmp(all, parsed, 256));
    EXPECT_EQ("", BytesToHexString(all, 0));
}

TEST(StringUtilities, HexStringToBytesRefusesShortOrForeignText)
{
    unsigned char out[3] = {9, 9, 9};
    // The first pair is stored as 0xAB. The second breaks off after '0', and from there on the
    // output is zeroed, not left at 9.
    EXPECT_FALSE(HexStringToBytes("ab0", 3, out)); // ends early: never read past the terminator
    EXPECT_EQ(0xAB, out[0]);
    EXPECT_EQ(0, out[1]);
    EXPECT_EQ(0, out[2]);
    EXPECT_FALSE(HexStringToBytes("AB", 1, out)); // lower-case digits only
    EXPECT_FALSE(HexStringToBytes("zz", 1, out));
    EXPECT_EQ(0, out[0]);
}

TEST(StringUtilities, CFStringToString)
{
    EXPECT_EQ("", CFStringToString(nullptr));

    apple::String shortText;
    ASSERT_TRUE(shortText.AssignUTF8("caf\xC3\xA9", 5));
    EXPECT_EQ("caf\xC3\xA9", CFStringToString(&shortText));

    // 661 units: a maximum of 1,983 bytes still converts on the stack; 662
    // take the heap path. Both give the whole text.
    for (size_t units : {size_t(661), size_t(662), size_t(5000)})
    {
        // U+20AC takes three UTF-8 bytes, the most a single unit can need, so 661 of them really
        // fill the 1,983 bytes.
        std::u16string characters(units, u'\u20AC');
        std::string expected;
        for (size_t i = 0; i < units; ++i)
            expected += "\xE2\x82\xAC";
        apple::String s(characters);
        EXPECT_EQ(expected, CFStringToString(&s)) << units;
    }

    // A conversion failure leaves the text empty.
    std::u16string broken = u"ok";
    // A low surrogate with no high one before it has no UTF-8 form. The valid "ok" in front of it
    // is not returned either.
    broken.push_back(char16_t(0xDC00));
    apple::String bad(broken);
    EXPECT_EQ("", CFStringToString(&bad));
}

TEST(StringUtilities, DecodeUTF8ToUTF16)
{
    struct Case
    {
        std::vector<UInt8> bytes;
        bool ok;
        std::vector<UInt16> units;
    };
    // F0 9F 98 80 is U+1F600; less 0x10000 that is 0xF600, whose upper ten bits 0x3D give D83D and
    // lower ten bits 0x200 give DE00. A bad sequence fails the whole text, while one cut off by
    // the end succeeds with the units before it.
    const Case cases[] = {
        {{'A', 0xC3, 0xA9}, true, {0x41, 0xE9}},
        {{0xE2, 0x82, 0xAC}, true, {0x20AC}},
        {{0xF0, 0x9F, 0x98, 0x80}, true, {0xD83D, 0xDE00}},
        {{0xF4, 0x8F, 0xBF, 0xBF}, true, {0xDBFF, 0xDFFF}},
        {{0xE0, 0x80, 0x80}, false, {}},       // overlong
        {{0xED, 0xA0, 0x80}, false, {}},       // a surrogate
        {{0xF0, 0x80, 0x80, 0x80}, false, {}}, // overlong
        {{0xF4, 0x90, 0x80, 0x80}, false, {}}, // above 10FFFF
        {{0xC0, 0x80}, false, {}},             // lead C0
        {{'a', 0x80}, false, {}},              // a lone continuation
        {{'a', 0xC3, 'b'}, false, {}},         // a continuation missing
        {{'a', 0xE2, 0x82}, true, {0x61}},     // cut off by the end
        {{}, true, {}},
    };
    for (const Case& c : cases)
    {
        // One unit per input byte is enough: one to three bytes make one unit, and four make two.
        std::vector<UInt16> output(c.bytes.size());
        size_t count = 99;
        EXPECT_EQ(DecodeUTF8ToUTF16(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size(), output.data(), count),
                  c.ok);
        // The count must be written on failure too, as zero, even when an 'a' was decoded first; a
        // leftover 99 would show up as extra units.
        output.resize(count);
        EXPECT_EQ(output, c.units) << "case of " << c.bytes.size() << " bytes starting " << (c.bytes.empty() ? 0 : c.bytes[0]);
    }
}

TEST(StringUtilities, HexDigitToIntTakesBothCases)
{
    // A blank and the terminator give -1, which keeps them apart from '0'. Upper case is accepted
    // here, unlike in HexStringToBytes.
    const struct
    {
        char c;
        int value;
    } cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'g', -1}, {'G', -1}, {' ', -1}, {'\0', -1}};
    for (const auto& c : cases)
        EXPECT_EQ(HexDigitToInt(c.c), c.value) << c.c;
}
