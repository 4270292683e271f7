#include <gtest/gtest.h>
#include "Runtime/Core/Utilities/VersionUtilities.h"

TEST(VersionStringToNumber, PacksVersionTexts)
{
    struct Case { const char* text; UInt32 packed; };
    const Case cases[] = {
        {"4.5.4p2", 0x0454A002u},
        {"4.5.4", 0x04548000u},
        {"4.6.0b17", 0x04606017u},
        {"10.1.2f3", 0x10128003u},
        {"4", 0x04008000u},
        {"", 0u},
        {"4.5.4a123", 0x04544123u},
        {"4.5.4d1", 0x04542001u},
        {"4.5.4r9", 0x04548009u},
        {"4.5.4P2", 0x0454A002u},   // upper case counts like lower case
        {"4.5.4B3", 0x04546003u},
        {"4.5.4c1", 0x04540001u},   // unknown letters give type 0
        {"4.5.4e1", 0x04540001u},
        {"4.5.4f12345", 0x04548123u}, // at most three release digits
        {"4.", 0x04008000u},        // text ends after a '.'
        {"4.5.", 0x04508000u},
        {"4.5", 0x04508000u},
        {"4b2", 0x04006002u},       // no '.': straight to the release type
        {"4.5b2", 0x04506002u},
        {"12.3", 0x12308000u},      // two major digits
        {"123", 0x12000000u},       // a third digit is read as the type letter (code 0)
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.packed, VersionStringToNumber(c.text)) << c.text;
}

TEST(VersionStringToNumber, ReleasesCompareInOrder)
{
    const char* ordered[] = {"4.5.3f1", "4.5.4d1", "4.5.4a1", "4.5.4b2", "4.5.4b10", "4.5.4f1", "4.5.4p1", "4.5.4p2", "4.6.0a1", "10.0.0a1"};
    for (size_t i = 1; i < sizeof(ordered) / sizeof(ordered[0]); ++i)
        EXPECT_LT(VersionStringToNumber(ordered[i - 1]), VersionStringToNumber(ordered[i])) << ordered[i];
}

TEST(VersionStringToNumber, UncheckedDigitsStayWithinTheirFields)
{
    // Characters are taken as their code minus '0', unchecked, and each field
    // keeps its value modulo 10: 'x' is 72, so 2.
    EXPECT_EQ(0x04208000u, VersionStringToNumber("4.x"));
    // Below '0' the value is negative; it still lands within the field.
    UInt32 v = VersionStringToNumber("!.!.!p!!!");
    EXPECT_EQ(0xAu, (v >> 12) & 0xF);
    EXPECT_LE(((v >> 20) & 0xF), 9u);
    EXPECT_LE(((v >> 16) & 0xF), 9u);
    EXPECT_LE((v & 0xF), 9u);
    // Bytes above 127 and lone characters read nothing past the end.
    VersionStringToNumber("\xFF\xFF.\xFF");
    VersionStringToNumber(".");
    VersionStringToNumber("4..");
}
