/*
 * Checks managed arrays through three kinds of element: scalars, references and records stored in
 * place. Failures take two paths, and the tests keep them apart: a bad index on the typed
 * operator[] raises a managed exception, which RaisedClass turns into its class, while the untyped
 * calls return null or false and report to the error handler, which CaptureError collects in
 * g_Errors. UnitClass declares the classes used as elements, so the tests that need Unit, Tower or
 * Point call it first.
 */
#include "Platform/Managed/Tests/ErrorCapture.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/String.h"

#include <gtest/gtest.h>

using namespace managed;
using managedtest::CaptureError;
using managedtest::g_Errors;

namespace {
struct Unit : Object
{
};
struct Tower : Unit
{
};
struct Point
{
    float x, y;
};

// The static initialiser runs on the first call only, so several tests can call this in any order
// without declaring a class twice. Unit is declared before Tower names it as its parent.
Class* UnitClass()
{
    static Class* unit = [] {
        Image& image = Image::Register("ArrayTests");
        Class* k = ClassBuilder<Unit>(image, "Game", "Unit").GetClass();
        ClassBuilder<Tower>(image, "Game", "Tower").Parent<Unit>();
        ClassBuilder<Point>(image, "Game", "Point").Field<&Point::x>("x").Field<&Point::y>("y");
        return k;
    }();
    return unit;
}

// Runs f and answers the class of the managed exception it raised (null when none).
template <class F>
Class* RaisedClass(F&& f)
{
    try
    {
        f();
    }
    catch (const ThrownException& e)
    {
        return e.GetException()->GetClass();
    }
    return nullptr;
}
} // namespace

TEST(ManagedArray, ScalarArraysStartZeroedAndAreBoundsChecked)
{
    Ref<Array<float>> values = Array<float>::Create(3);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->GetLength(), 3);
    EXPECT_EQ(values->GetElementSize(), sizeof(float));
    EXPECT_FALSE(values->HoldsReferences());
    for (float v : *values)
        EXPECT_EQ(v, 0.0f);
    (*values)[2] = 4.5f;
    EXPECT_EQ((*values)[2], 4.5f);
    EXPECT_EQ(*static_cast<float*>(values->GetElementAddress(2)), 4.5f);
    EXPECT_EQ(static_cast<float*>(values->GetData()) + 2, values->GetElementAddress(2));

    Class* outOfRange = ClassOf<IndexOutOfRangeException>();
    // The length is 3, so 3 is the first index past the end. The negative values and both int32_t
    // extremes must raise too, not wrap round into the array.
    for (int32_t bad : {3, -1, INT32_MAX, INT32_MIN})
        EXPECT_EQ(RaisedClass([&] { (*values)[bad] = 1.0f; }), outOfRange) << bad;
    // The const operator[] is a separate way in, and a read must be checked as a write is.
    const Array<float>& readOnly = *values;
    EXPECT_EQ(RaisedClass([&] { (void)readOnly[3]; }), outOfRange);

    // The handler is installed for these calls only. Five reports are due: two bad addresses, one
    // negative length, and an object read and an object write on a float array.
    SetErrorHandler(&CaptureError);
    g_Errors.clear();
    EXPECT_EQ(values->GetElementAddress(3), nullptr);
    EXPECT_EQ(values->GetElementAddress(-1), nullptr);
    EXPECT_FALSE(Array<int32_t>::Create(-1));
    EXPECT_FALSE(values->GetObjectAt(0)); // not a reference array
    EXPECT_FALSE(values->SetObjectAt(0, New<Object>()));
    SetErrorHandler(nullptr);
    EXPECT_EQ(g_Errors.size(), 5u);

    // Length 0 is valid, unlike -1: it gives a real array whose begin and end meet.
    Ref<Array<int32_t>> empty = Array<int32_t>::Create(0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->begin(), empty->end());
    Ref<Array<bool>> flags = Array<bool>::Create({true, false, true});
    EXPECT_TRUE((*flags)[2]);
}

TEST(ManagedArray, ReferenceArraysOwnTheirElements)
{
    UnitClass();
    Ref<Tower> tower = New<Tower>();
    {
        // The inner scope destroys the array before the last check, which shows that its slots
        // release what they held.
        Ref<Array<Ref<Unit>>> units = Array<Ref<Unit>>::Create(2);
        EXPECT_TRUE(units->HoldsReferences());
        EXPECT_EQ(units->GetElementClass(), UnitClass());
        (*units)[0] = tower;
        // One count is the local tower and one is slot 0.
        EXPECT_EQ(tower->GetRefCount(), 2);
        EXPECT_TRUE(units->GetObjectAt(0) == tower);
        EXPECT_FALSE(units->GetObjectAt(1));

        EXPECT_TRUE(units->SetObjectAt(1, tower));
        EXPECT_EQ(tower->GetRefCount(), 3);
        // Storing null releases the slot's old element, so the count falls from 3 to 2.
        EXPECT_TRUE(units->SetObjectAt(1, nullptr));
        EXPECT_EQ(tower->GetRefCount(), 2);

        SetErrorHandler(&CaptureError);
        g_Errors.clear();
        EXPECT_FALSE(units->SetObjectAt(1, String::FromUtf8("not a unit")));
        // Index 2 is just past the end of two slots. A refused store must not keep a reference, or
        // the count after the scope would not come back to 1.
        EXPECT_FALSE(units->SetObjectAt(2, tower));
        EXPECT_FALSE(units->GetObjectAt(-1));
        SetErrorHandler(nullptr);
        EXPECT_EQ(g_Errors.size(), 3u);
    }
    EXPECT_EQ(tower->GetRefCount(), 1);
}

TEST(ManagedArray, ArrayClassesAreNamedAfterTheirElementClass)
{
    UnitClass();
    Class* singles = GetArrayClass(ClassOf<float>());
    ASSERT_NE(singles, nullptr);
    EXPECT_EQ(singles->GetName(), "Single[]");
    EXPECT_EQ(singles->GetNamespace(), "System");
    EXPECT_EQ(singles->GetImage(), ClassOf<float>()->GetImage());
    EXPECT_EQ(singles->GetParent()->GetFullName(), "System.Array");
    // Asking again gives the same Class pointer, so array classes can be compared by address.
    EXPECT_EQ(GetArrayClass(ClassOf<float>()), singles);
    EXPECT_EQ(GetArrayElementClass(singles), ClassOf<float>());
    EXPECT_TRUE(IsArrayClass(singles));
    EXPECT_FALSE(IsArrayClass(ClassOf<float>()));
    EXPECT_EQ(GetArrayClass(nullptr), nullptr);
    EXPECT_EQ(ClassOf<float>()->GetImage()->FindClass("System", "Single[]"), nullptr); // not listed

    EXPECT_EQ(ClassOf<Array<float>>(), singles);
    EXPECT_EQ(ClassOf<Ref<Array<float>>>(), singles);
    EXPECT_EQ(Array<float>::Create(1)->GetClass(), singles);

    Class* units = ClassOf<Array<Ref<Unit>>>();
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->GetFullName(), "Game.Unit[]");
    EXPECT_EQ(GetArrayElementClass(units), UnitClass());
    Class* unitMatrix = GetArrayClass(units);
    EXPECT_EQ(unitMatrix->GetName(), "Unit[][]");
    EXPECT_EQ(GetArrayElementClass(unitMatrix), units);
}

TEST(ManagedArray, RecordArraysHoldTheirRecordsInPlace)
{
    UnitClass();
    Ref<Array<Point>> points = Array<Point>::Create({{1, 2}, {3, 4}});
    EXPECT_EQ(points->GetElementClass()->GetFullName(), "Game.Point");
    EXPECT_EQ(points->GetClass()->GetName(), "Point[]");
    EXPECT_EQ(points->GetElementSize(), sizeof(Point));
    // This points into the array's own storage, so the write through operator[] below shows up
    // here without another lookup.
    Point* second = static_cast<Point*>(points->GetElementAddress(1));
    EXPECT_EQ(second->y, 4.0f);
    (*points)[1].x = 9;
    EXPECT_EQ(second->x, 9.0f);
}
