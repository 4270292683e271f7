/*
 * Checks a UTF-16 string that either owns its units or borrows someone else's. The constructors
 * convert or copy into an owned buffer, Borrow only points at units, and copies of a borrowed
 * string own theirs. The helpers read the public fields directly, and the last test balances the
 * allocator's byte count to show that owned buffers are freed.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/IMGUI/UTF16String.h"

// An empty string may have a null pointer, so that case is handled before building the range.
static std::vector<UInt16> Units(const UTF16String& s)
{
    return s.text != nullptr ? std::vector<UInt16>(s.text, s.text + s.length) : std::vector<UInt16>();
}

// The single form of an empty string: no pointer, no length and nothing to free.
static void ExpectEmpty(const UTF16String& s)
{
    EXPECT_EQ(s.text, nullptr);
    EXPECT_EQ(s.length, 0);
    EXPECT_FALSE(s.owns);
}

// Counts all live strings under this label, so a test compares it with an earlier reading, not
// with zero.
static UInt32 UTF16StringBytes()
{
    return GetMemoryManager().GetAllocator(kMemUTF16String)->GetUsedBytes();
}

TEST(UTF16String, EmptyTextsGiveTheEmptyString)
{
    ExpectEmpty(UTF16String());
    // The casts choose between the UTF-8 and the UTF-16 constructor, as a bare nullptr fits both.
    ExpectEmpty(UTF16String(static_cast<const char*>(nullptr)));
    ExpectEmpty(UTF16String(""));
    ExpectEmpty(UTF16String(static_cast<const UInt16*>(nullptr), 3));
    const UInt16 unit = 'a';
    ExpectEmpty(UTF16String(&unit, 0));
    ExpectEmpty(UTF16String(&unit, -1));
}

TEST(UTF16String, ConvertsUTF8IntoAnOwnedBuffer)
{
    struct Case
    {
        const char* utf8;
        std::vector<UInt16> units;
    };
    // The emoji is U+1F600: less 0x10000 leaves 0xF600, whose upper ten bits 0x3D give 0xD83D and
    // lower ten 0x200 give 0xDE00. A sequence cut off at the end keeps what came before it, while
    // an invalid one discards even the valid 'a'.
    const Case cases[] = {
        {"Hi", {'H', 'i'}},
        {"A\xC3\xA9", {0x41, 0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80x", {0xD83D, 0xDE00, 'x'}},
        {"a\xE2\x82", {'a'}},  // cut off by the end: the units before it
        {"a\x80", {}},          // not UTF-8: no units, the buffer still owned
        {"\xED\xA0\x80", {}},   // a surrogate
    };
    for (const Case& c : cases)
    {
        const UTF16String s(c.utf8);
        EXPECT_TRUE(s.owns) << c.utf8;
        EXPECT_NE(s.text, nullptr) << c.utf8;
        EXPECT_EQ(Units(s), c.units) << c.utf8;
    }
}

TEST(UTF16String, BorrowsWithoutCopying)
{
    const UInt16 chars[] = {'o', 'k'};
    // Starts with an owned buffer, so Borrow also has to let go of one.
    UTF16String s("owned first");
    s.Borrow(chars, 2);
    EXPECT_EQ(s.text, chars);
    EXPECT_EQ(s.length, 2);
    EXPECT_FALSE(s.owns);

    s.Borrow(chars, 0);
    ExpectEmpty(s);
    s.Borrow(nullptr, 2);
    ExpectEmpty(s);
}

TEST(UTF16String, ACopyOwnsItsUnitsAndOutlivesTheBorrowedOnes)
{
    std::vector<UInt16> managed = {'a', 'b', 'c'};
    UTF16String borrowed;
    borrowed.Borrow(managed.data(), 3);
    UTF16String copy(borrowed);
    UTF16String assigned("x");
    assigned = borrowed;
    // Overwritten before being released, so a copy still sharing the units would show zeros.
    managed.assign({0, 0, 0});
    managed.clear();
    managed.shrink_to_fit();
    for (const UTF16String* s : {&copy, &assigned})
    {
        EXPECT_TRUE(s->owns);
        EXPECT_EQ(Units(*s), (std::vector<UInt16>{'a', 'b', 'c'}));
    }

    UTF16String empty;
    ExpectEmpty(UTF16String(empty));
    assigned = empty;
    ExpectEmpty(assigned);
}

TEST(UTF16String, AssignmentFromItselfOrFromWhatBorrowsIt)
{
    UTF16String s("abc");
    const UTF16String& same = s;
    s = same;
    EXPECT_TRUE(s.owns);
    EXPECT_EQ(Units(s), (std::vector<UInt16>{'a', 'b', 'c'}));

    // The source reads s's own buffer, which the assignment frees.
    UTF16String view;
    view.Borrow(s.text + 1, 2);
    // The units must be copied before the old buffer is freed, or the source would be gone.
    s = view;
    EXPECT_TRUE(s.owns);
    EXPECT_EQ(Units(s), (std::vector<UInt16>{'b', 'c'}));

    // Borrowing from its own buffer keeps the units readable.
    s.Borrow(s.text, s.length);
    EXPECT_EQ(Units(s), (std::vector<UInt16>{'b', 'c'}));
}

TEST(UTF16String, MovesHandOverTheBuffer)
{
    UTF16String a("ab");
    const UInt16* buffer = a.text;
    UTF16String b(static_cast<UTF16String&&>(a));
    ExpectEmpty(a);
    EXPECT_EQ(b.text, buffer);
    EXPECT_TRUE(b.owns);
    UTF16String c("old");
    c = static_cast<UTF16String&&>(b);
    ExpectEmpty(b);
    EXPECT_EQ(c.text, buffer);
}

TEST(UTF16String, ComparesByContent)
{
    const UInt16 chars[] = {'a', 'b'};
    UTF16String borrowed;
    borrowed.Borrow(chars, 2);
    EXPECT_EQ(UTF16String("ab"), borrowed);
    EXPECT_NE(UTF16String("ab"), UTF16String("a"));
    EXPECT_NE(UTF16String("ab"), UTF16String("ac"));
    // One has a null pointer and the other an owned buffer, so equality looks at neither pointer
    // nor ownership.
    EXPECT_EQ(UTF16String(""), UTF16String("\x80")); // both hold no units
}

TEST(UTF16String, BuffersComeFromTheLabelAndAreFreed)
{
    const UInt32 before = UTF16StringBytes();
    {
        UTF16String a("some text");
        // Nine characters take at least 18 bytes; the allocator may use more.
        EXPECT_GE(UTF16StringBytes(), before + 9 * sizeof(UInt16));
        UTF16String b(a);
        a = UTF16String("other");
        a.Borrow(b.text, 2);
        // b copies from its own buffer through a. Afterwards a points at the buffer b gave up, so
        // it is only cleared, never read.
        b = a;
        UTF16String bad("\xFF");
        a.Clear();
    }
    // Checked outside the block, once the destructors have run.
    EXPECT_EQ(UTF16StringBytes(), before);
}
