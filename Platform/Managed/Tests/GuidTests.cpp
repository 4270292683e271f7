/*
 * Checks a Guid's text form, random generation, equality and hashing, and the view scripts get of
 * it. The first three tests work on the byte array or on text made from it, while the last one
 * finds the managed class with ClassOf, calls its methods by name and reads the result out of its
 * box.
 */
#include "Platform/Managed/Guid.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Testing/CallByName.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using managed::Guid;

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

TEST(Guid, TextIsLowerCaseHexInGroupsOfEightFourFourFourTwelve)
{
    Guid guid;
    // Gives 16 different bytes, so a swapped or dropped one shows in the text: byte 0 is 10
    // (0x0a), byte 1 is 27 (0x1b), and byte 15 is 265, which the cast cuts to 0x09.
    for (size_t i = 0; i < guid.bytes.size(); ++i)
        guid.bytes[i] = static_cast<uint8_t>(i * 17 + 10);
    EXPECT_EQ(guid.ToString()->ToUtf8(), "0a1b2c3d-4e5f-7081-92a3-b4c5d6e7f809");
    EXPECT_EQ(Guid().ToString()->ToUtf8(), "00000000-0000-0000-0000-000000000000");
}

TEST(Guid, NewGuidsAreVersionFourOfTheStandardVariantAndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i)
    {
        const std::string text = Guid::NewGuid().ToString()->ToUtf8();
        ASSERT_EQ(text.size(), 36u) << text;
        for (size_t k = 0; k < text.size(); ++k)
        {
            if (k == 8 || k == 13 || k == 18 || k == 23)
                EXPECT_EQ(text[k], '-') << text;
            else
                EXPECT_TRUE(IsHex(text[k])) << text;
        }
        EXPECT_EQ(text[14], '4') << text;
        // Position 19 opens the fourth group. The digits 8, 9, a and b are those whose top two
        // bits are 10, which marks the standard variant.
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(Guid, EqualityAndHashFollowTheBytes)
{
    const Guid a = Guid::NewGuid();
    Guid b = a;
    EXPECT_TRUE(Guid::op_Equality(a, b));
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    // One flipped bit in the last byte must be enough to make the two unequal.
    b.bytes[15] ^= 1;
    EXPECT_TRUE(Guid::op_Inequality(a, b));
    EXPECT_FALSE(a.Equals(b));
}

TEST(Guid, ScriptsReachItAsSystemGuid)
{
    const managed::Class* klass = managed::ClassOf<Guid>();
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass->GetNamespace(), "System");
    EXPECT_EQ(klass->GetName(), "Guid");
    EXPECT_EQ(klass->GetRecordSize(), 16u);

    // NewGuid is called without a receiver, so an empty Value takes its place.
    const managed::Value made = managed::testing::CallOn(klass, managed::Value(), "NewGuid", {});
    ASSERT_EQ(made.kind, managed::ValueKind::Object);
    const auto* guid = static_cast<const Guid*>(managed::GetBoxedRecord(made.object.Get(), klass));
    ASSERT_NE(guid, nullptr);
    // The high half of byte 6 is the digit at text position 14.
    EXPECT_EQ(guid->bytes[6] >> 4, 4);

    // A box prints through the record's text, as composite formatting and string concatenation do.
    const managed::Value text = managed::testing::CallOn(klass, made, "ToString", {});
    ASSERT_EQ(text.kind, managed::ValueKind::Object);
    EXPECT_EQ(static_cast<managed::String*>(text.object.Get())->ToUtf8(), guid->ToString()->ToUtf8());
}

} // namespace
