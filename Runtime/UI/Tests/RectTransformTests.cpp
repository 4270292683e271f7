// RectTransform: the rectangle from anchors, position, size and pivot, its
// travel down the hierarchy, the two messages, sprite fitting, re-parenting
// and the serialized form.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Mesh/Sprite.h"
#include "Runtime/Mesh/SpriteRenderer.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

namespace recttransformtest
{
using canvastest::RectMessageProbe;
using UI::RectTransform;

void ExpectRect(const Rectf& rect, float x, float y, float width, float height)
{
    EXPECT_FLOAT_EQ(rect.x, x);
    EXPECT_FLOAT_EQ(rect.y, y);
    EXPECT_FLOAT_EQ(rect.width, width);
    EXPECT_FLOAT_EQ(rect.height, height);
}

class RectTransformTest : public canvastest::CanvasTest
{
protected:
    // A parent rect of (-100, -50, 200, 100) around its pivot.
    GameObject& MakeParent(const char* name = "parent")
    {
        GameObject& parent = MakeRect(name);
        RectOf(parent).SetSizeDelta(Vector2f(200, 100));
        RectOf(parent).Refresh();
        return parent;
    }
    static void Stretch(RectTransform& rect)
    {
        rect.SetAnchorMin(Vector2f(0, 0));
        rect.SetAnchorMax(Vector2f(1, 1));
        rect.SetSizeDelta(Vector2f(0, 0));
        rect.Refresh();
    }
};

TEST_F(RectTransformTest, DefaultsUnderAParentWithoutOneCentreA100Square)
{
    GameObject& plain = MakeGameObject("plain", Vector3f(0, 0, 0));
    GameObject& go = MakeGameObject("child", Vector3f(30, 40, 7), Quaternionf::identity(), &TransformOf(plain));
    RectTransform& rect = AddComponent<RectTransform>(go);
    EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(0, 0));
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(100, 100));
    EXPECT_EQ(rect.GetPivot(), Vector2f(0.5f, 0.5f));
    ExpectRect(rect.GetRect(), -50, -50, 100, 100);
    EXPECT_EQ(TransformOf(go).GetLocalPosition(), Vector3f(0, 0, 7)); // z untouched
}

TEST_F(RectTransformTest, FullAnchorsTakeTheParentsRectangle)
{
    GameObject& parent = MakeParent();
    ExpectRect(RectOf(parent).GetRect(), -100, -50, 200, 100);
    GameObject& child = MakeRect("child", &parent);
    Stretch(RectOf(child));
    EXPECT_EQ(TransformOf(child).GetLocalPosition(), Vector3f(0, 0, 0));
    ExpectRect(RectOf(child).GetRect(), -100, -50, 200, 100);

    // Corner anchors and pivot: the pivot point sits on the parent's corner plus the position.
    RectTransform& corner = RectOf(MakeRect("corner", &parent));
    corner.SetAnchorMin(Vector2f(1, 1));
    corner.SetAnchorMax(Vector2f(1, 1));
    corner.SetPivot(Vector2f(0, 0));
    corner.SetAnchoredPosition(Vector2f(-10, -20));
    corner.SetSizeDelta(Vector2f(30, 40));
    corner.Refresh();
    EXPECT_EQ(TransformOf(GameObjectOf(corner)).GetLocalPosition(), Vector3f(90, 30, 0));
    ExpectRect(corner.GetRect(), 0, 0, 30, 40);
}

TEST_F(RectTransformTest, MovingThePositionOnlyAnnouncesButLeavesTheChildren)
{
    GameObject& parent = MakeParent();
    GameObject& child = MakeRect("child", &parent);
    Stretch(RectOf(child));
    // Moved behind the rect transform's back: a visit of the child would put it back.
    TransformOf(child).SetLocalPosition(Vector3f(7, 7, 0));
    RectMessageProbe::s_Log.clear();

    RectOf(parent).SetAnchoredPosition(Vector2f(5, 6));
    RectOf(parent).Refresh();
    EXPECT_EQ(TransformOf(parent).GetLocalPosition(), Vector3f(5, 6, 0));
    ExpectRect(RectOf(parent).GetRect(), -100, -50, 200, 100);
    EXPECT_EQ(TransformOf(child).GetLocalPosition(), Vector3f(7, 7, 0));
    EXPECT_EQ(RectMessageProbe::s_Log, (std::vector<std::string>{"Dimensions parent", "Dimensions child"}));

    // The same values again change nothing and say nothing.
    RectMessageProbe::s_Log.clear();
    RectOf(parent).Refresh();
    EXPECT_TRUE(RectMessageProbe::s_Log.empty());
}

TEST_F(RectTransformTest, ASizeChangeTravelsDownAndStopsBelowAnUnchangedChild)
{
    GameObject& parent = MakeParent();
    GameObject& stretched = MakeRect("stretched", &parent);
    Stretch(RectOf(stretched));
    GameObject& below = MakeRect("below", &stretched);
    Stretch(RectOf(below));
    GameObject& fixed = MakeRect("fixed", &parent); // centre anchors: a symmetric change leaves it
    GameObject& belowFixed = MakeRect("belowFixed", &fixed);
    Stretch(RectOf(belowFixed));
    TransformOf(belowFixed).SetLocalPosition(Vector3f(3, 3, 0));

    RectOf(parent).SetSizeDelta(Vector2f(300, 80));
    RectOf(parent).Refresh();
    ExpectRect(RectOf(stretched).GetCachedRect(), -150, -40, 300, 80);
    ExpectRect(RectOf(below).GetCachedRect(), -150, -40, 300, 80);
    ExpectRect(RectOf(fixed).GetCachedRect(), -50, -50, 100, 100);
    EXPECT_EQ(TransformOf(belowFixed).GetLocalPosition(), Vector3f(3, 3, 0)); // not visited
}

TEST_F(RectTransformTest, DestroyingSaysRemovedBelowDeactivatingDoesNot)
{
    GameObject& parent = MakeParent();
    MakeRect("child", &parent);
    RectMessageProbe::s_Log.clear();
    parent.Deactivate(0);
    parent.Activate();
    EXPECT_EQ(std::count(RectMessageProbe::s_Log.begin(), RectMessageProbe::s_Log.end(), "Removed parent"), 0);

    RectMessageProbe::s_Log.clear();
    DestroyObjectChecked(&RectOf(parent));
    EXPECT_EQ(RectMessageProbe::s_Log, (std::vector<std::string>{"Removed parent", "Removed child"}));
    EXPECT_EQ(parent.QueryComponent(kRectTransformClassID), nullptr);
}

TEST_F(RectTransformTest, MovingTheTransformLeavesTheRectangle)
{
    GameObject& go = MakeRect("go");
    TransformOf(go).SetLocalPosition(Vector3f(10, 20, 0));
    ExpectRect(RectOf(go).GetRect(), -50, -50, 100, 100);
    EXPECT_EQ(TransformOf(go).GetLocalPosition(), Vector3f(10, 20, 0));
}

TEST_F(RectTransformTest, ContextualResetFitsTheSprite)
{
    struct Case
    {
        bool sprite;
        Vector2f offset;
        Vector2f size, pivot;
    } cases[] = {
        {false, {0, 0}, {1, 1}, {0.5f, 0.5f}},          // a renderer without a sprite
        {true, {0, 0}, {2.56f, 1.28f}, {0.5f, 0.5f}},   // 256 x 128 at 100 pixels per unit
        {true, {64, 0}, {2.56f, 1.28f}, {0.75f, 0.5f}}, // the offset moves the bounds
    };
    for (const Case& c : cases)
    {
        GameObject& go = MakeRect("sprite");
        SpriteRenderer& renderer = AddComponent<SpriteRenderer>(go);
        if (c.sprite)
        {
            Sprite& sprite = MakeObject<Sprite>();
            sprite.SetRect(Rectf(0, 0, 256, 128));
            sprite.SetPixelsToUnits(100);
            sprite.SetOffset(c.offset);
            renderer.SetSprite(&sprite);
        }
        RectTransform& rect = RectOf(go);
        rect.ContextualReset();
        EXPECT_NEAR(rect.GetSizeDelta().x, c.size.x, 1e-6f);
        EXPECT_NEAR(rect.GetSizeDelta().y, c.size.y, 1e-6f);
        EXPECT_NEAR(rect.GetPivot().x, c.pivot.x, 1e-6f);
        EXPECT_NEAR(rect.GetPivot().y, c.pivot.y, 1e-6f);
        EXPECT_FLOAT_EQ(rect.GetCachedRect().width, c.size.x); // refreshed
    }
    // No sprite renderer: nothing changes.
    RectTransform& plain = RectOf(MakeRect("plain"));
    plain.ContextualReset();
    EXPECT_EQ(plain.GetSizeDelta(), Vector2f(100, 100));
}

TEST_F(RectTransformTest, ReParentingKeepsTheWorldRectangle)
{
    GameObject& wide = MakeParent("wide");
    GameObject& narrow = MakeRect("narrow", nullptr, Vector3f(0, 0, 0));
    RectOf(narrow).SetSizeDelta(Vector2f(50, 50));
    RectOf(narrow).SetAnchoredPosition(Vector2f(400, 0));
    RectOf(narrow).Refresh();
    GameObject& child = MakeRect("child", &wide);
    Stretch(RectOf(child));
    const Vector3f world = TransformOf(child).GetPosition();

    TransformOf(child).SetParent(&TransformOf(narrow), Transform::kWorldPositionStays);
    ExpectRect(RectOf(child).GetCachedRect(), -100, -50, 200, 100);
    EXPECT_EQ(RectOf(child).GetSizeDelta(), Vector2f(150, 50));
    const Vector3f now = TransformOf(child).GetPosition();
    EXPECT_NEAR(now.x, world.x, 1e-4f);
    EXPECT_NEAR(now.y, world.y, 1e-4f);
}

TEST_F(RectTransformTest, SerializedFormRoundTripsByteForByte)
{
    GameObject& go = MakeRect("go");
    RectTransform& rect = RectOf(go);
    rect.SetAnchorMin(Vector2f(0.25f, 0.125f));
    rect.SetAnchorMax(Vector2f(0.75f, 1.0f));
    rect.SetAnchoredPosition(Vector2f(-3.5f, 8.0f));
    rect.SetSizeDelta(Vector2f(64, 32));
    rect.SetPivot(Vector2f(0, 1));
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(rect);
    const float floats[10] = {0.25f, 0.125f, 0.75f, 1.0f, -3.5f, 8.0f, 64, 32, 0, 1};
    ASSERT_GE(bytes.size(), sizeof(floats));
    EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - sizeof(floats), floats, sizeof(floats)), 0);

    RectTransform& copy = MakeObject<RectTransform>();
    canvastest::ExpectRewrittenTheSame(copy, bytes);
    EXPECT_EQ(copy.GetAnchorMin(), Vector2f(0.25f, 0.125f));
    EXPECT_EQ(copy.GetPivot(), Vector2f(0, 1));

    const std::vector<std::string> dump = canvastest::FieldDump(rect, "RectTransform", bytes.size());
    ASSERT_GE(dump.size(), 15u);
    const std::vector<std::string> tail(dump.end() - 15, dump.end());
    std::vector<std::string> expected;
    for (const char* name : {"m_AnchorMin", "m_AnchorMax", "m_Position", "m_SizeDelta", "m_Pivot"})
    {
        expected.push_back(std::string(name) + ":Vector2f:8:200000");
        // The builder passes a node's flags on to its children.
        expected.push_back("  x:float:4:200000");
        expected.push_back("  y:float:4:200000");
    }
    EXPECT_EQ(tail, expected);
}
} // namespace recttransformtest
