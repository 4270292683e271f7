// Char's category tests on UTF-16 units.
#include "Platform/Managed/Char.h"
#include "Platform/Managed/String.h"

#include <gtest/gtest.h>

using managed::Char;

TEST(ManagedChar, CategoryTestsFollowTheGeneralCategories)
{
    struct Case
    {
        char16_t c;
        bool white, separator, punctuation, letterOrDigit;
    } cases[] = {
        {u' ', true, true, false, false},        // Zs
        {u'\t', true, false, false, false},      // a control counted as white space
        {u'\r', true, false, false, false},
        {0x0085, true, false, false, false},
        {0x0008, false, false, false, false},    // other controls are not
        {0x00A0, true, true, false, false},      // no-break space
        {0x2028, true, true, false, false},      // Zl
        {0x2029, true, true, false, false},      // Zp
        {0x3000, true, true, false, false},
        {0x200B, false, false, false, false},    // zero width space is Cf
        {u'a', false, false, false, true},       // Ll
        {u'Z', false, false, false, true},       // Lu
        {0x01C5, false, false, false, true},     // Lt
        {0x02B0, false, false, false, true},     // Lm
        {0x4E2D, false, false, false, true},     // Lo
        {u'7', false, false, false, true},       // Nd
        {0x0663, false, false, false, true},     // Arabic-Indic digit, Nd
        {0x00B2, false, false, false, false},    // superscript two is No
        {0x2164, false, false, false, false},    // Roman numeral five is Nl
        {u'_', false, false, true, false},       // Pc
        {u'-', false, false, true, false},       // Pd
        {u'(', false, false, true, false},       // Ps
        {u']', false, false, true, false},       // Pe
        {0x00AB, false, false, true, false},     // Pi
        {0x00BB, false, false, true, false},     // Pf
        {u'!', false, false, true, false},       // Po
        {0x3002, false, false, true, false},     // ideographic full stop
        {u'+', false, false, false, false},      // Sm
        {u'$', false, false, false, false},      // Sc
        {u'^', false, false, false, false},      // Sk
        {0x0301, false, false, false, false},    // Mn
        {0xD83D, false, false, false, false},    // a surrogate half
        {0xDE00, false, false, false, false},
        {0xFFFF, false, false, false, false},    // unassigned
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Char::IsWhiteSpace(c.c), c.white) << std::hex << int(c.c);
        EXPECT_EQ(Char::IsSeparator(c.c), c.separator) << std::hex << int(c.c);
        EXPECT_EQ(Char::IsPunctuation(c.c), c.punctuation) << std::hex << int(c.c);
        EXPECT_EQ(Char::IsLetterOrDigit(c.c), c.letterOrDigit) << std::hex << int(c.c);
        EXPECT_EQ(managed::String::IsWhiteSpace(c.c), c.white) << std::hex << int(c.c);
    }
}

TEST(ManagedChar, LettersAreTheLetterCategoriesWithoutDigits)
{
    struct Case { char16_t c; bool letter; } cases[] = {
        {u'a', true}, {u'Z', true}, {0x01C5, true}, {0x02B0, true}, {0x4E2D, true}, {0x00E9, true},
        {u'7', false}, {0x0663, false}, {0x2164, false}, {u'_', false}, {u' ', false}, {u'[', false},
        {0x0301, false}, {0xD83D, false}, {0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Char::IsLetter(c.c), c.letter) << std::hex << int(c.c);
}
