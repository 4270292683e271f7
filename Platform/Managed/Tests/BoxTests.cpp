#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Runtime.h"
#include "Platform/Managed/String.h"

#include <gtest/gtest.h>

using namespace managed;

namespace {
enum class Lane : int32_t
{
    Left = 1,
    Right = 2,
};

void DeclareLane()
{
    static const bool declared = [] {
        ClassBuilder<Lane>(Image::Register("BoxTests"), "Game", "Lane").EnumValue("Left", Lane::Left);
        return true;
    }();
    (void)declared;
}
} // namespace

TEST(ManagedBox, EachKindHasItsCorlibClassAndUnboxesOnlyAsItself)
{
    DeclareLane();
    const CoreClasses& core = GetCoreClasses();
    EXPECT_EQ(Box(true)->GetClass(), core.boolean);
    EXPECT_EQ(Box(uint8_t(7))->GetClass(), core.byte);
    EXPECT_EQ(Box(7)->GetClass(), core.int32);
    EXPECT_EQ(Box(int64_t(1) << 40)->GetClass(), core.int64);
    EXPECT_EQ(Box(2.5f)->GetClass(), core.single);
    EXPECT_EQ(Box(2.7)->GetClass(), core.doubleType);
    EXPECT_EQ(Box(Lane::Right)->GetClass()->GetFullName(), "Game.Lane");

    EXPECT_EQ(Unbox<int32_t>(Box(7)), 7);
    EXPECT_EQ(Unbox<int64_t>(Box(int64_t(1) << 40)), int64_t(1) << 40);
    EXPECT_EQ(Unbox<uint8_t>(Box(uint8_t(200))), 200);
    EXPECT_EQ(Unbox<double>(Box(2.7)), 2.7);
    EXPECT_EQ(Unbox<bool>(Box(true)), true);
    EXPECT_EQ(Unbox<Lane>(Box(Lane::Right)), Lane::Right);
    // An enum and its underlying type unbox as each other, as the class library allows.
    EXPECT_EQ(Unbox<int32_t>(Box(Lane::Right)), 2);
    EXPECT_EQ(Unbox<Lane>(Box(1)), Lane::Left);
    // Another kind, a non-box and null give nothing.
    EXPECT_FALSE(Unbox<int32_t>(Box(2.7)).has_value());
    EXPECT_FALSE(Unbox<float>(Box(2.7)).has_value());
    EXPECT_FALSE(Unbox<int32_t>(String::FromUtf8("7")).has_value());
    EXPECT_FALSE(Unbox<int32_t>(static_cast<const Object*>(nullptr)).has_value());
}

TEST(ManagedBox, HashtableHoldsNumbersAndStringsAndFindsBoxedKeysByValue)
{
    Ref<Hashtable> table = New<Hashtable>();
    table->Set(String::FromUtf8("name"), String::FromUtf8("Tower"));
    table->Set(String::FromUtf8("range"), Box(4.5));
    table->Set(String::FromUtf8("cost"), Box(120));
    table->Set(Box(3), String::FromUtf8("third"));
    EXPECT_EQ(table->GetCount(), 4);
    EXPECT_EQ(Unbox<double>(table->Get(String::FromUtf8("range"))), 4.5);
    EXPECT_EQ(Unbox<int32_t>(table->Get(String::FromUtf8("cost"))), 120);
    Ref<Object> name = table->Get(String::FromUtf8("name"));
    ASSERT_NE(dynamic_cast<String*>(name.Get()), nullptr);
    EXPECT_EQ(static_cast<String*>(name.Get())->ToUtf8(), "Tower");
    // Boxed keys compare by value and class: another box of 3 finds it, a boxed 3.0 or 3L does not.
    EXPECT_TRUE(table->ContainsKey(Box(3)));
    EXPECT_FALSE(table->ContainsKey(Box(3.0)));
    EXPECT_FALSE(table->ContainsKey(Box(int64_t(3))));

    Ref<ArrayList> list = New<ArrayList>();
    list->Add(Box(1));
    list->Add(String::FromUtf8("two"));
    list->Add(Box(3.0f));
    EXPECT_TRUE(list->Contains(Box(3.0f)));
    EXPECT_EQ(list->IndexOf(Box(1)), 0);
    EXPECT_EQ(Unbox<float>(list->GetItem(2)), 3.0f);
}
