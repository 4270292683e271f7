/*
 * Checks both directions between script strings and UTF16String: borrowing points at the string's
 * own units, copying a borrowed text gives it separate storage, and converting back yields a new
 * string or null.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/IMGUI/Bindings/UTF16StringScripting.h"

TEST(UTF16StringScripting, BorrowsTheManagedUnits)
{
    const managed::Ref<managed::String> two = managed::String::FromUtf16(u"h\u00e9");
    // Starts with an owned buffer, so the borrow has to replace owned storage rather than fill a
    // blank text.
    UTF16String text("owned before");
    BorrowManaged(text, two.Get());
    EXPECT_EQ(static_cast<const void*>(text.text), static_cast<const void*>(two->GetChars().data()));
    EXPECT_EQ(text.length, 2);
    EXPECT_FALSE(text.owns);

    const managed::Ref<managed::String> empty = managed::String::FromUtf16(u"");
    // On the first turn text still points at the two borrowed units, so the empty string has to
    // reset it.
    const managed::String* const strings[] = {empty.Get(), nullptr};
    for (const managed::String* string : strings)
    {
        BorrowManaged(text, string);
        EXPECT_EQ(text.text, nullptr);
        EXPECT_EQ(text.length, 0);
        EXPECT_FALSE(text.owns);
    }
}

TEST(UTF16StringScripting, ACopyOfABorrowedTextSurvivesItsString)
{
    UTF16String copy;
    {
        managed::Ref<managed::String> string = managed::String::FromUtf16(u"abc");
        UTF16String borrowed;
        BorrowManaged(borrowed, string.Get());
        // The assignment must copy the units, because the string's last reference here goes at the
        // closing brace.
        copy = borrowed;
    }
    EXPECT_TRUE(copy.owns);
    EXPECT_EQ(std::vector<UInt16>(copy.text, copy.text + copy.length), (std::vector<UInt16>{'a', 'b', 'c'}));
}

TEST(UTF16StringScripting, ToManagedString)
{
    EXPECT_EQ(ToManagedString(UTF16String()).Get(), nullptr);
    EXPECT_EQ(ToManagedString(UTF16String("\x80")).Get(), nullptr); // owned, but no units
    // The four bytes after x are one code point above U+FFFF, so the result has three units: x,
    // D83D and DE00.
    const managed::Ref<managed::String> string = ToManagedString(UTF16String("x\xF0\x9F\x98\x80"));
    ASSERT_NE(string.Get(), nullptr);
    EXPECT_EQ(string->GetChars(), u"x\U0001F600");
}
