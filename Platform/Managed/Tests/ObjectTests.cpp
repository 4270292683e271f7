/*
 * Tests the counted reference Ref: how copies, moves and resets change the count, and when a
 * reference compares as null. Counted reports its own deletion through a counter, while Twin can
 * declare itself no longer alive. Null tests and comparisons consult IsAlive, whereas Get and the
 * arrow operator still reach the object.
 */
#include "Platform/Managed/Class.h"

#include <gtest/gtest.h>

using namespace managed;

namespace {
struct Counted : Object
{
    explicit Counted(int* deaths) : deaths(deaths) {}
    ~Counted() override { ++*deaths; }
    int* deaths;
};

// Stands for a managed twin whose native object can go away.
struct Twin : Object
{
    bool nativeAlive = true;
    int instanceId = 42;
    bool IsAlive() const override { return nativeAlive; }
};
} // namespace

TEST(ManagedRef, CountsCopiesAndMovesAndDeletesWithTheLast)
{
    // Declared outside the inner block because the destructor of Counted writes to it when the
    // last reference goes.
    int deaths = 0;
    {
        Ref<Counted> a = New<Counted>(&deaths);
        EXPECT_EQ(a->GetRefCount(), 1);
        Ref<Counted> b = a;
        EXPECT_EQ(a->GetRefCount(), 2);
        // The move hands over the reference held by b, so b ends empty and the count stays 2.
        Ref<Object> base = std::move(b);
        EXPECT_EQ(b.Get(), nullptr);
        EXPECT_EQ(a->GetRefCount(), 2);
        EXPECT_TRUE(base == a);
        Ref<Object>& alias = base;
        base = alias; // self-assignment keeps the object
        EXPECT_EQ(a->GetRefCount(), 2);
        base.Reset();
        EXPECT_EQ(a->GetRefCount(), 1);
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(ManagedRef, EmptyRefIsNullAndEqualsNull)
{
    Ref<Object> empty;
    EXPECT_FALSE(empty);
    EXPECT_TRUE(empty == nullptr);
    EXPECT_TRUE(empty == Ref<Object>(nullptr));
    Ref<Object> live = New<Object>();
    EXPECT_TRUE(live);
    EXPECT_TRUE(live != nullptr);
    EXPECT_FALSE(live == empty);
    EXPECT_FALSE(live == New<Object>());
}

TEST(ManagedRef, TwinWhoseNativeObjectIsGoneAnswersNull)
{
    Ref<Twin> twin = New<Twin>();
    Ref<Object> other = twin;
    EXPECT_TRUE(twin);
    // The flag is set on the shared object, so other, a reference of the base type, turns null as
    // well.
    twin->nativeAlive = false;
    EXPECT_FALSE(twin);
    EXPECT_TRUE(twin == nullptr);
    EXPECT_TRUE(nullptr == other);
    EXPECT_TRUE(twin == Ref<Object>()); // a gone twin equals an empty reference
    EXPECT_EQ(twin.Get()->instanceId, 42); // still readable
    EXPECT_EQ(twin->GetRefCount(), 2);

    Ref<Twin> second = New<Twin>();
    second->nativeAlive = false;
    // Two different objects compare equal here, so equality between references does not prove
    // identity once the native objects are gone.
    EXPECT_TRUE(twin == second); // both null
}
