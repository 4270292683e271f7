/*
 * Drives a GUIClipState through its pass, from BeginOnGUI over SetMatrix, Push and Pop to
 * EndOnGUI, and checks what this does to rectangles, to the event and to the graphics device.
 * BeginOnGUI must come first, since it supplies the root that Push needs. Entering a clip rewrites
 * the event's mouse position and delta in local coordinates, and EndOnGUI puts the original values
 * back. Most tests compare numbers worked out on a 480 x 320 screen; misuse is checked through the
 * logged errors, and the repaint tests read matrices from a recording device.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/Scene/FixedSizeScreen.h"
#include "Runtime/Scene/InputEvent.h"

namespace guicliptest
{
// Event types as the plain numbers held in InputEvent::type.
constexpr int kMouseDown = 0;
constexpr int kMouseDrag = 3;
constexpr int kScrollWheel = 6;
constexpr int kRepaint = 7;
constexpr int kUsed = 12;
// Compared as whole strings, so a change to the message in the clip code has to be made here too.
const char* const kMorePushes =
    "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)";
const char* const kMorePops =
    "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)";

InputEvent MakeEvent(int type, Vector2f mouse = Vector2f(0.0f, 0.0f), Vector2f delta = Vector2f(0.0f, 0.0f))
{
    InputEvent event;
    event.type = type;
    event.mousePosition = mouse;
    event.delta = delta;
    return event;
}

using fonttest::Errors;

void ExpectRect(const Rectf& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

// Transforms a point with z 0, which is why column 2 is left out, and divides by w. The third
// component of the result is w, not a depth. A matrix with infinite entries shows up as non-finite
// x or y.
Vector3f Apply(const Matrix4x4f& m, Vector2f p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    return Vector3f(x / w, y / w, w);
}

// A local point through the device's projection, as a y-down pixel of the 480 x 320 screen.
Vector2f ToScreenPixel(const float* projection, Vector2f p)
{
    // Takes the 16 floats in the matrix's own storage order, so no transposing is needed.
    Matrix4x4f m;
    std::copy(projection, projection + 16, m.m_Data);
    const Vector3f ndc = Apply(m, p);
    // Projected x runs from -1 to 1 and becomes 0 to 480. Projected y points up, so it is flipped:
    // 1 becomes pixel row 0 and -1 becomes 320.
    return Vector2f((ndc.x + 1.0f) * 0.5f * 480.0f, (1.0f - ndc.y) * 0.5f * 320.0f);
}

class GUIClipTest : public ::testing::Test
{
protected:
    // The same size is written out in ToScreenPixel, so the two must change together. Declared
    // before m_Clip, so it is destroyed after it.
    FixedSizeScreen m_Screen{480, 320};
    GUIClipState m_Clip;
};

TEST_F(GUIClipTest, APushOntoTheRootIsItsOwnLocalSpace)
{
    // The clip starts at (10, 10), so the pointer at (15, 12) becomes (5, 2) locally.
    InputEvent event = MakeEvent(kMouseDown, Vector2f(15.0f, 12.0f));
    m_Clip.BeginOnGUI(event);
    m_Clip.Push(event, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);

    ExpectRect(m_Clip.GetTopEntry()->physicalRect, 10, 10, 100, 50);
    ExpectRect(m_Clip.GetVisibleRect(), 0, 0, 100, 50);
    EXPECT_EQ(m_Clip.Unclip(Vector2f(0, 0)), Vector2f(10, 10));
    EXPECT_EQ(m_Clip.Clip(Vector2f(10, 10)), Vector2f(0, 0));
    EXPECT_EQ(event.mousePosition, Vector2f(5, 2));
    EXPECT_TRUE(m_Clip.GetMouseInsideClip());
}

// The part cut off at the parent's left edge goes into the scroll offset, so local 0 keeps its screen place.
TEST_F(GUIClipTest, AChildPushedLeftOfItsParentIsCutButKeepsItsOrigin)
{
    InputEvent event = MakeEvent(kMouseDown);
    m_Clip.BeginOnGUI(event);
    m_Clip.Push(event, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    m_Clip.Push(event, Rectf(-20, 0, 100, 20), Vector2f(0, 0), Vector2f(0, 0), false);

    const GUIClipEntry& child = *m_Clip.GetTopEntry();
    // On screen the child would run from x -10 to 90. The parent starts at 10, so 20 units are cut
    // off and 80 remain. Local 0 then lies at 10 - 20 = -10, and the visible part starts at local
    // 20.
    ExpectRect(child.physicalRect, 10, 10, 80, 20);
    EXPECT_FLOAT_EQ(child.scrollOffset.x, -20.0f);
    EXPECT_FLOAT_EQ(m_Clip.Unclip(Vector2f(0, 0)).x, -10.0f);
    EXPECT_FLOAT_EQ(m_Clip.GetVisibleRect().x, 20.0f);
}

TEST_F(GUIClipTest, AChildWhollyOutsideItsParentIsEmptyNeverNegative)
{
    // The parent covers x 10 to 110 and y 10 to 60. A child at x 200 would start at 210, past the
    // right edge, so its width becomes 0 while its height of 20 still fits. Each axis is cut by
    // itself.
    const struct
    {
        Rectf child;
        float width, height;
    } cases[] = {
        {Rectf(200, 0, 30, 20), 0, 20},   // right of the parent
        {Rectf(-50, 0, 30, 20), 0, 20},   // left of it
        {Rectf(0, 80, 30, 20), 30, 0},    // below
        {Rectf(0, -40, 30, 20), 30, 0},   // above
        {Rectf(150, 90, 30, 20), 0, 0},   // past the corner
    };
    for (const auto& c : cases)
    {
        InputEvent event = MakeEvent(kMouseDown);
        m_Clip.BeginOnGUI(event);
        m_Clip.Push(event, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
        m_Clip.Push(event, c.child, Vector2f(0, 0), Vector2f(0, 0), false);
        const Rectf& r = m_Clip.GetTopEntry()->physicalRect;
        EXPECT_FLOAT_EQ(r.width, c.width) << c.child.x << ", " << c.child.y;
        EXPECT_FLOAT_EQ(r.height, c.height) << c.child.x << ", " << c.child.y;
        EXPECT_FALSE(m_Clip.GetMouseInsideClip());
    }
}

// Under a GUI matrix that scales by 2 a drag's delta halves in local space; a wheel's stays the scroll amount.
TEST_F(GUIClipTest, AWheelKeepsItsDeltaWhileADragIsReExpressed)
{
    const struct
    {
        int type;
        Vector2f expected;
    } cases[] = {
        {kScrollWheel, Vector2f(0, 3)},
        {kMouseDrag, Vector2f(0, 1.5f)},
    };
    Matrix4x4f doubled;
    doubled.SetScale(Vector3f(2, 2, 1));
    for (const auto& c : cases)
    {
        InputEvent event = MakeEvent(c.type, Vector2f(40, 40), Vector2f(0, 3));
        m_Clip.BeginOnGUI(event);
        // The matrix has to be in place before the push, which re-expresses the event under it: a
        // drag of 3 screen units is 1.5 local ones.
        m_Clip.SetMatrix(event, doubled);
        m_Clip.Push(event, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
        EXPECT_EQ(event.delta, c.expected) << c.type;
        m_Clip.Pop(event);
        // After the pop the root is on top again, but the doubling matrix still applies, so the
        // drag stays at 1.5 until EndOnGUI restores 3.
        EXPECT_EQ(event.delta, c.expected) << c.type;
        m_Clip.EndOnGUI(event);
        EXPECT_EQ(event.delta, Vector2f(0, 3)) << c.type;
    }
}

TEST_F(GUIClipTest, ASingularMatrixIsRefusedWithItsMessage)
{
    InputEvent event = MakeEvent(kMouseDown);
    m_Clip.BeginOnGUI(event);
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(5, 0, 0));
    // A valid matrix is set first, so the last check can tell keeping the previous matrix from
    // falling back to identity.
    m_Clip.SetMatrix(event, moved);
    Matrix4x4f flat;
    flat.SetScale(Vector3f(1, 1, 0));

    // Opened after the valid call, so the captured errors belong to the refused one.
    LogCapture log;
    m_Clip.SetMatrix(event, flat);

    EXPECT_EQ(Errors(log), std::vector<std::string>{"Ignoring invalid matrix assinged to GUI.matrix - the matrix "
                                                    "needs to be invertible. Did you scale by 0 on Z-axis?"});
    EXPECT_TRUE(CompareApproximately(m_Clip.GetMatrix(), moved, 1e-6f));
}

TEST_F(GUIClipTest, AnUnbalancedEndIsReportedOnceAndStillRestoresTheEvent)
{
    // Two clips left open give one message, just like one. A used event gives none, but its
    // position and delta are still checked below.
    const struct
    {
        int type;
        int pushes;
        std::vector<std::string> errors;
    } cases[] = {
        {kMouseDown, 1, {kMorePushes}},
        {kMouseDown, 2, {kMorePushes}},
        {kUsed, 1, {}},  // used events are not checked
        {kMouseDown, 0, {}},
    };
    for (const auto& c : cases)
    {
        InputEvent event = MakeEvent(c.type, Vector2f(50, 30), Vector2f(2, 1));
        m_Clip.BeginOnGUI(event);
        for (int i = 0; i < c.pushes; ++i)
            m_Clip.Push(event, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
        LogCapture log;
        m_Clip.EndOnGUI(event);
        EXPECT_EQ(Errors(log), c.errors) << c.type << " " << c.pushes;
        // One open clip has moved the pointer of a mouse down to (40, 20) by now; the original
        // position must come back although no Pop was made.
        EXPECT_EQ(event.mousePosition, Vector2f(50, 30));
        EXPECT_EQ(event.delta, Vector2f(2, 1));
    }
}

// Ending twice finds no root: reported, and the event is left as it is.
TEST_F(GUIClipTest, EndingWithAnEmptyStackReportsMorePopsAndRestoresNothing)
{
    InputEvent event = MakeEvent(kMouseDown, Vector2f(50, 30));
    m_Clip.BeginOnGUI(event);
    m_Clip.EndOnGUI(event);
    // Differs from the (50, 30) saved by BeginOnGUI, so a second restore would be noticed.
    event.mousePosition = Vector2f(1, 1);
    LogCapture log;
    m_Clip.EndOnGUI(event);
    m_Clip.Pop(event);
    m_Clip.Push(event, Rectf(0, 0, 1, 1), Vector2f(0, 0), Vector2f(0, 0), false);
    // One message per call, in order: the second EndOnGUI, the Pop, then the Push.
    EXPECT_EQ(Errors(log), (std::vector<std::string>{kMorePops, "Invalid GUIClip stack popping",
                                                     "GUIClip pushing empty stack not allowed."}));
    EXPECT_EQ(event.mousePosition, Vector2f(1, 1));
    // With no entry to convert through, the result is zero whatever the point.
    EXPECT_EQ(m_Clip.Unclip(Vector2f(3, 3)), Vector2f(0, 0));
}

// One repaint on the recording device: the viewport is the screen, the projection puts the clip's local corners
// on its screen rectangle, and the clip texture matrix maps them onto the mask's opaque inside.
TEST_F(GUIClipTest, ARepaintLoadsTheProjectionViewportAndClipTextureMatrix)
{
    ScopedRecordingGfxDevice device;
    InputEvent event = MakeEvent(kRepaint);
    m_Clip.BeginOnGUI(event);
    // Drops what BeginOnGUI sent to the device, so the list below holds the calls of the push
    // alone.
    device->ClearCalls();
    m_Clip.Push(event, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);

    EXPECT_EQ(device->GetCallNames(), "SetViewport|SetProjectionMatrix|SetViewMatrix");
    EXPECT_EQ(device->GetCalls()[0].arguments, "0, 0, 480, 320");
    // The local corners (0, 0) and (100, 50) must land on the clip's screen corners, (10, 10) and
    // (110, 60).
    const Vector2f topLeft = ToScreenPixel(device->GetProjectionMatrix(), Vector2f(0, 0));
    const Vector2f bottomRight = ToScreenPixel(device->GetProjectionMatrix(), Vector2f(100, 50));
    EXPECT_NEAR(topLeft.x, 10.0f, 1e-3f);
    EXPECT_NEAR(topLeft.y, 10.0f, 1e-3f);
    EXPECT_NEAR(bottomRight.x, 110.0f, 1e-3f);
    EXPECT_NEAR(bottomRight.y, 60.0f, 1e-3f);
    // The matrix is fetched by the bare index 13. This check fails by name if the built-in
    // parameters are ever reordered.
    EXPECT_STREQ(GetBuiltinMatrixParamName(13), "_GUIClipTextureMatrix");
    const Matrix4x4f& clip = device->GetBuiltinParamValues().GetMatrixParam(13);
    const Vector3f inside0 = Apply(clip, Vector2f(0, 0));
    const Vector3f inside1 = Apply(clip, Vector2f(100, 50));
    // 0.0625 is 1/16 and 0.9375 is 15/16, so the clip fills the mask up to a border of one
    // sixteenth on each side. Across the width of 100 that is 0.875 / 100 per local unit.
    EXPECT_FLOAT_EQ(inside0.x, 0.0625f);
    EXPECT_FLOAT_EQ(inside0.y, 0.0625f);
    EXPECT_FLOAT_EQ(inside1.x, 0.9375f);
    EXPECT_FLOAT_EQ(inside1.y, 0.9375f);
}

// A clip without width or height must map every point onto the mask's transparent border (its first texel), with
// finite coordinates: an infinite scale would give NaN everywhere.
TEST_F(GUIClipTest, AnEmptyClipMapsEveryPointOntoTheTransparentBorder)
{
    ScopedRecordingGfxDevice device;
    InputEvent event = MakeEvent(kRepaint);
    m_Clip.BeginOnGUI(event);
    m_Clip.Push(event, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
    // In order: past the parent's right edge, below it, zero width, and negative height. Two are
    // empty in x and two in y.
    const Rectf children[] = {Rectf(200, 0, 30, 20), Rectf(0, 80, 30, 20), Rectf(5, 5, 0, 10), Rectf(5, 5, 10, -4)};
    for (const Rectf& child : children)
    {
        m_Clip.Push(event, child, Vector2f(0, 0), Vector2f(0, 0), false);
        const Matrix4x4f& clip = device->GetBuiltinParamValues().GetMatrixParam(13);
        const Rectf& visible = m_Clip.GetVisibleRect();
        // The axes are judged separately. On one that is not empty, finite coordinates are all
        // that is asked.
        const bool emptyX = visible.width <= 0.0f, emptyY = visible.height <= 0.0f;
        for (const Vector2f p : {Vector2f(0, 0), Vector2f(visible.x, visible.y), Vector2f(-7, 12), Vector2f(25, 3)})
        {
            const Vector3f uv = Apply(clip, p);
            // Checked before the comparisons, because minus infinity would pass a less-than test.
            ASSERT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y)) << child.x << ", " << child.y;
            // Below 1/16 the lookup falls in the mask's first texel or before it, even for points
            // far from the clip.
            if (emptyX)
                EXPECT_LT(uv.x, 1.0f / 16.0f) << child.x << ", " << child.y;
            if (emptyY)
                EXPECT_LT(uv.y, 1.0f / 16.0f) << child.x << ", " << child.y;
        }
        // Keeps the parent on top, so the next child is cut by it and not by this empty one.
        m_Clip.Pop(event);
    }
}
} // namespace guicliptest
