// The kit's pivot and flag helpers and the margins' text form.
#include "GuiKit/GuiKitImage.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfEnums.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Exception.h"

#include <gtest/gtest.h>

using GuiKit::dfAnchorStyle;
using GuiKit::dfFlagExtensions;
using GuiKit::dfPivotExtensions;
using GuiKit::dfPivotPoint;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

namespace {

// One row of expected results for a 100 x 40 rectangle. The two vectors follow from the offset:
// toUpperLeft is (-offset.x * 100, offset.y * 40), and toCenter adds (50, -20) to it. For
// BottomRight, (1, 1) gives (-100, 40) and then (-50, 20).
struct PivotCase
{
    dfPivotPoint pivot;
    // A fraction of the size, with y measured downwards from the top edge, opposite to the
    // direction of the two vectors below.
    Vector2 offset;
    Vector3 toUpperLeft;
    Vector3 toCenter;
};

// A 100 x 40 rectangle; y grows upwards in the transform offsets.
const PivotCase kPivots[] = {
    {dfPivotPoint::TopLeft, {0, 0}, {0, 0, 0}, {50, -20, 0}},
    {dfPivotPoint::TopCenter, {0.5f, 0}, {-50, 0, 0}, {0, -20, 0}},
    {dfPivotPoint::TopRight, {1, 0}, {-100, 0, 0}, {-50, -20, 0}},
    {dfPivotPoint::MiddleLeft, {0, 0.5f}, {0, 20, 0}, {50, 0, 0}},
    {dfPivotPoint::MiddleCenter, {0.5f, 0.5f}, {-50, 20, 0}, {0, 0, 0}},
    {dfPivotPoint::MiddleRight, {1, 0.5f}, {-100, 20, 0}, {-50, 0, 0}},
    {dfPivotPoint::BottomLeft, {0, 1}, {0, 40, 0}, {50, 20, 0}},
    {dfPivotPoint::BottomCenter, {0.5f, 1}, {-50, 40, 0}, {0, 20, 0}},
    {dfPivotPoint::BottomRight, {1, 1}, {-100, 40, 0}, {-50, 20, 0}},
};

// Exact comparison works because the halves and whole numbers in the table have exact float
// values. The row number identifies the pivot when a check fails.
void ExpectVector(Vector3 actual, Vector3 expected, int row)
{
    EXPECT_EQ(actual.x, expected.x) << "row " << row;
    EXPECT_EQ(actual.y, expected.y) << "row " << row;
    EXPECT_EQ(actual.z, expected.z) << "row " << row;
}

} // namespace

TEST(ControlPivot, OffsetsOfEveryPivot)
{
    const Vector2 size(100, 40);
    int row = 0;
    for (const PivotCase& c : kPivots)
    {
        const Vector2 offset = dfPivotExtensions::AsOffset(c.pivot);
        EXPECT_EQ(offset.x, c.offset.x) << "row " << row;
        EXPECT_EQ(offset.y, c.offset.y) << "row " << row;
        ExpectVector(dfPivotExtensions::TransformToUpperLeft(c.pivot, size), c.toUpperLeft, row);
        // The way back is the negated vector. Negating a zero gives -0.0f, which still compares
        // equal to 0.
        ExpectVector(dfPivotExtensions::UpperLeftToTransform(c.pivot, size),
                     {-c.toUpperLeft.x, -c.toUpperLeft.y, 0.0f}, row);
        ExpectVector(dfPivotExtensions::TransformToCenter(c.pivot, size), c.toCenter, row);
        ++row;
    }
}

// The helpers differ on a value outside the enum: AsOffset falls back to (0, 0), the same answer
// as for TopLeft, while the two transform helpers raise.
TEST(ControlPivot, OutOfRangeValue)
{
    const auto bad = static_cast<dfPivotPoint>(9);
    const Vector2 offset = dfPivotExtensions::AsOffset(bad);
    EXPECT_EQ(offset.x, 0.0f);
    EXPECT_EQ(offset.y, 0.0f);
    EXPECT_THROW(dfPivotExtensions::TransformToUpperLeft(bad, {10, 10}), managed::ThrownException);
    EXPECT_THROW(dfPivotExtensions::TransformToCenter(bad, {10, 10}), managed::ThrownException);
}

TEST(ControlFlags, TestsAndUpdates)
{
    using A = dfAnchorStyle;
    // isSet expects all bits of flag to be present in value, isAnySet at least one; set and
    // cleared are the values after switching the flag on and off.
    struct Case
    {
        A value, flag;
        bool isSet, isAnySet;
        A set, cleared;
    };
    // The second row separates the two tests: Top | Left holds Top but not Bottom, so isSet is
    // false and isAnySet true. Setting adds the missing Bottom; clearing removes Top and ignores
    // the absent Bottom, which leaves Left.
    const Case cases[] = {
        {A::Top | A::Left, A::Top, true, true, A::Top | A::Left, A::Left},
        {A::Top | A::Left, A::Top | A::Bottom, false, true, A::Top | A::Left | A::Bottom, A::Left},
        {A::Top | A::Bottom, A::Top | A::Bottom, true, true, A::Top | A::Bottom, A::None},
        {A::Right, A::Left, false, false, A::Right | A::Left, A::Right},
        {A::Proportional | A::CenterHorizontal, A::CenterHorizontal, true, true,
         A::Proportional | A::CenterHorizontal, A::Proportional},
    };
    int row = 0;
    for (const Case& c : cases)
    {
        EXPECT_EQ(dfFlagExtensions::IsFlagSet(c.value, c.flag), c.isSet) << "row " << row;
        EXPECT_EQ(dfFlagExtensions::IsAnyFlagSet(c.value, c.flag), c.isAnySet) << "row " << row;
        EXPECT_EQ(dfFlagExtensions::SetFlag(c.value, c.flag), c.set) << "row " << row;
        // Passing true must match the two-argument form above, which sets by default.
        EXPECT_EQ(dfFlagExtensions::SetFlag(c.value, c.flag, true), c.set) << "row " << row;
        EXPECT_EQ(dfFlagExtensions::SetFlag(c.value, c.flag, false), c.cleared) << "row " << row;
        ++row;
    }
}

TEST(ControlMargins, TextFormListsLeftTopRightBottom)
{
    // This test creates a managed object, which the pivot and flag tests do not, so the kit's
    // image is registered first.
    GuiKit::RegisterGuiKitImage();
    managed::Ref<GuiKit::dfAnchorMargins> margins = managed::New<GuiKit::dfAnchorMargins>();
    // Four different values make a swapped pair visible in the text; 1.5 also checks that a
    // fraction is kept, while whole numbers print without a decimal part.
    margins->Left = 1.5f;
    margins->Top = 2;
    margins->Right = 3;
    margins->Bottom = 4;
    EXPECT_EQ(margins->ToString()->ToUtf8(), "Left: 1.5, Top: 2, Right: 3, Bottom: 4.");
}
