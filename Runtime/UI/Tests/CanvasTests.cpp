// Canvas: the item list with masks and nested canvases, the hierarchy of
// canvases and roots (also when a parent goes), alpha and vertex options,
// the screen layout of overlay roots and the serialized form.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

namespace canvascomponenttest
{
using UI::Canvas;
using UI::CanvasItem;
using UI::UIRenderer;
using uirenderertest::Quad;

bool IsRoot(const Canvas& canvas)
{
    const dynamic_array<Canvas*>* roots = UI::GetCanvasRootsPtr();
    return roots != nullptr && std::count(roots->begin(), roots->end(), &canvas) == 1;
}

class CanvasComponentTest : public canvastest::CanvasTest
{
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        m_Material = &MakeMaterial(uirenderertest::kPlainShader);
    }
    UIRenderer& Renderer(const char* name, GameObject& parent, bool mask = false)
    {
        return MakeRenderer(name, parent, m_Material, Quad(0, 0, 10, 10), mask);
    }
    // "name:mode" per item ("nested" for a placeholder), in list order.
    std::vector<std::string> Items(Canvas& canvas, const std::vector<UIRenderer*>& renderers)
    {
        canvas.RebuildItems();
        std::vector<std::string> out;
        for (const CanvasItem& item : canvas.GetRenderData().items)
        {
            if (item.nested)
            {
                out.push_back("nested");
                continue;
            }
            std::string name = "?";
            for (UIRenderer* r : renderers)
                if (r->GetVertices() == item.vertices)
                    name = GameObjectOf(*r).GetName();
            out.push_back(name + ":" + std::to_string(item.mode));
        }
        return out;
    }

    Material* m_Material = nullptr;
};

TEST_F(CanvasComponentTest, AMaskClosesAfterTheLastRendererInsideIt)
{
    Canvas& canvas = MakeCanvas("canvas");
    GameObject& root = GameObjectOf(canvas);
    UIRenderer& m = Renderer("M", root, true);
    UIRenderer& a = Renderer("A", GameObjectOf(m));
    UIRenderer& b = Renderer("B", GameObjectOf(m));
    UIRenderer& c = Renderer("C", root);
    EXPECT_EQ(Items(canvas, {&m, &a, &b, &c}), (std::vector<std::string>{"M:1", "A:0", "B:0", "M:2", "C:0"}));
    EXPECT_TRUE(canvas.GetRenderData().batchesDirty);
    EXPECT_FALSE(canvas.GetRenderData().itemsDirty);
}

TEST_F(CanvasComponentTest, NestedMasksAtTheEndCloseInnermostFirst)
{
    Canvas& canvas = MakeCanvas("canvas");
    UIRenderer& r = Renderer("R", GameObjectOf(canvas));
    UIRenderer& m1 = Renderer("M1", GameObjectOf(canvas), true);
    UIRenderer& m2 = Renderer("M2", GameObjectOf(m1), true);
    EXPECT_EQ(Items(canvas, {&r, &m1, &m2}), (std::vector<std::string>{"R:0", "M1:1", "M2:1", "M2:2", "M1:2"}));
}

TEST_F(CanvasComponentTest, SiblingMasksCloseOneBeforeTheNextOpens)
{
    Canvas& canvas = MakeCanvas("canvas");
    GameObject& root = GameObjectOf(canvas);
    UIRenderer& m1 = Renderer("M1", root, true);
    UIRenderer& a = Renderer("A", GameObjectOf(m1));
    UIRenderer& m2 = Renderer("M2", root, true);
    UIRenderer& b = Renderer("B", GameObjectOf(m2));
    EXPECT_EQ(Items(canvas, {&m1, &a, &m2, &b}),
              (std::vector<std::string>{"M1:1", "A:0", "M1:2", "M2:1", "B:0", "M2:2"}));
}

TEST_F(CanvasComponentTest, ANestedCanvasTakesOnePlaceholderWhereItsFirstRendererIs)
{
    Canvas& canvas = MakeCanvas("canvas");
    GameObject& root = GameObjectOf(canvas);
    UIRenderer& r1 = Renderer("R1", root);
    Canvas& nested = MakeCanvas("nested", &root);
    RectOf(GameObjectOf(nested)).SetAnchoredPosition(Vector2f(20, 30));
    RectOf(GameObjectOf(nested)).SetSizeDelta(Vector2f(-4, 8));
    UIRenderer& inner1 = Renderer("inner1", GameObjectOf(nested));
    UIRenderer& inner2 = Renderer("inner2", GameObjectOf(nested));
    UIRenderer& r2 = Renderer("R2", root);
    EXPECT_EQ(nested.GetParentCanvas(), &canvas);
    EXPECT_FALSE(IsRoot(nested));

    EXPECT_EQ(Items(canvas, {&r1, &inner1, &inner2, &r2}), (std::vector<std::string>{"R1:0", "nested", "R2:0"}));
    EXPECT_EQ(nested.GetOrder(), 0.0f);
    ASSERT_EQ(canvas.GetChildren().size(), 1u);
    EXPECT_EQ(canvas.GetChildren()[0], &nested);
    const CanvasItem& placeholder = canvas.GetRenderData().items[1];
    EXPECT_EQ(placeholder.material, 0);
    EXPECT_EQ(placeholder.vertexCount, 0);
    EXPECT_EQ(placeholder.boundsMin, Vector3f(16, 30, 0)); // position plus a negative width
    EXPECT_EQ(placeholder.boundsMax, Vector3f(20, 38, 0));
    EXPECT_NEAR(placeholder.rect.x, 16, 1e-4f);
    EXPECT_NEAR(placeholder.rect.width, 4, 1e-4f);
    EXPECT_NEAR(placeholder.rect.height, 8, 1e-4f);
    // The nested canvas lists its own renderers.
    EXPECT_EQ(Items(nested, {&inner1, &inner2}), (std::vector<std::string>{"inner1:0", "inner2:0"}));
}

TEST_F(CanvasComponentTest, ConsistencyClampsAlphaAndScaleAndAnnounces)
{
    struct Case
    {
        float alpha, expected;
    } cases[] = {{1.5f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}};
    Canvas& canvas = MakeCanvas("canvas");
    MakeRect("below", &GameObjectOf(canvas));
    for (const Case& c : cases)
    {
        canvas.SetAlpha(c.alpha);
        canvas.SetScaleFactor(0.0f);
        canvastest::RectMessageProbe::s_Log.clear();
        canvas.CheckConsistency();
        EXPECT_EQ(canvas.GetAlpha(), c.expected) << c.alpha;
        EXPECT_EQ(canvas.GetScaleFactor(), 0.001f);
        EXPECT_EQ(canvastest::RectMessageProbe::s_Log,
                  (std::vector<std::string>{"Dimensions canvas", "Dimensions below"}));
    }
}

TEST_F(CanvasComponentTest, AChildFollowsItsRootsVertexOptionsAndAlpha)
{
    Canvas& root = MakeCanvas("root");
    root.SetNormals(true);
    root.SetPositionUVs(true);
    root.SetAlpha(0.5f);
    Canvas& child = MakeCanvas("child", &GameObjectOf(root));
    child.SetAlpha(0.5f);
    Renderer("quad", GameObjectOf(child));

    EXPECT_FLOAT_EQ(child.GetCumulativeAlpha(), 0.25f);
    ASSERT_TRUE(child.PrepareBatches());
    EXPECT_TRUE(child.GetNormals());
    EXPECT_TRUE(child.GetPositionUVs());
    ASSERT_NE(child.GetBatches().mesh, nullptr);
    const UInt32 normalAndTangent = (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);
    EXPECT_EQ(child.GetBatches().mesh->GetChannelMask() & normalAndTangent, normalAndTangent);
    EXPECT_FLOAT_EQ(child.GetBatches().alpha, 0.25f);

    // An unchanged canvas keeps its batches; a new alpha rebuilds them.
    Mesh* built = child.GetBatches().mesh;
    EXPECT_TRUE(child.PrepareBatches());
    EXPECT_EQ(child.GetBatches().mesh, built);
    root.SetAlpha(1.0f);
    EXPECT_TRUE(child.PrepareBatches());
    EXPECT_FLOAT_EQ(child.GetBatches().alpha, 0.5f);

    // Alpha 0 above: neither rebuilt nor drawn.
    root.SetAlpha(0.0f);
    child.SetDirty();
    EXPECT_FALSE(child.PrepareBatches());
    EXPECT_TRUE(child.GetRenderData().itemsDirty);
}

TEST_F(CanvasComponentTest, AnOverlayRootIsResortedOnlyWhenItsZMovedPastTheTolerance)
{
    Canvas& still = MakeCanvas("still", nullptr, Canvas::kScreenSpaceOverlay, Vector3f(0, 0, 0.3f));
    Canvas& moving = MakeCanvas("moving", nullptr, Canvas::kScreenSpaceOverlay, Vector3f(0, 0, 0));
    const dynamic_array<Canvas*>& roots = *UI::GetCanvasRootsPtr();
    auto order = [&] { return std::find(roots.begin(), roots.end(), &moving) < std::find(roots.begin(), roots.end(), &still); };
    ASSERT_TRUE(IsRoot(still) && IsRoot(moving));
    EXPECT_FALSE(order());

    struct Step
    {
        float z;
        bool reenable;
        float order;
        bool movingFirst;
    } steps[] = {
        {0.00005f, false, 0.0f, false}, // a move alone changes nothing
        {0.00005f, true, 0.0f, false},  // within the tolerance
        {0.5f, false, 0.0f, false},
        {0.5f, true, 0.5f, true},       // past it: re-sorted ahead of z 0.3
    };
    for (const Step& step : steps)
    {
        TransformOf(GameObjectOf(moving)).SetLocalPosition(Vector3f(0, 0, step.z));
        if (step.reenable)
        {
            moving.SetEnabled(false);
            moving.SetEnabled(true);
        }
        EXPECT_FLOAT_EQ(moving.GetOrder(), step.order) << step.z << " " << step.reenable;
        EXPECT_EQ(order(), step.movingFirst) << step.z << " " << step.reenable;
    }
}

TEST_F(CanvasComponentTest, ReParentingMovesACanvasBetweenTheRootsAndAParent)
{
    Canvas& outer = MakeCanvas("outer");
    Canvas& loose = MakeCanvas("loose");
    EXPECT_TRUE(IsRoot(loose));
    TransformOf(GameObjectOf(loose)).SetParent(&TransformOf(GameObjectOf(outer)));
    EXPECT_EQ(loose.GetParentCanvas(), &outer);
    EXPECT_FALSE(IsRoot(loose));
    EXPECT_TRUE(outer.GetRenderData().itemsDirty);
    outer.RebuildItems();
    TransformOf(GameObjectOf(loose)).SetParent(nullptr);
    EXPECT_TRUE(outer.GetRenderData().itemsDirty); // its child left
    EXPECT_EQ(loose.GetParentCanvas(), nullptr);
    EXPECT_TRUE(IsRoot(loose));
    EXPECT_TRUE(outer.GetChildren().empty());
}

TEST_F(CanvasComponentTest, DestroyingAParentCanvasHandsItsNestedCanvasOn)
{
    Canvas& top = MakeCanvas("top");
    Canvas& parent = MakeCanvas("parent", &GameObjectOf(top));
    Canvas& nested = MakeCanvas("nested", &GameObjectOf(parent));
    Canvas& deeper = MakeCanvas("deeper", &GameObjectOf(nested));
    nested.SetAlpha(0.5f);
    ASSERT_EQ(nested.GetParentCanvas(), &parent);

    DestroyObjectChecked(&parent);
    // Nothing points at the destroyed canvas: the nested one moves up to the next canvas.
    EXPECT_EQ(nested.GetParentCanvas(), &top);
    EXPECT_EQ(deeper.GetParentCanvas(), &nested);
    ASSERT_EQ(top.GetChildren().size(), 1u);
    EXPECT_EQ(top.GetChildren()[0], &nested);
    EXPECT_FLOAT_EQ(deeper.GetCumulativeAlpha(), 0.5f);

    // Without a canvas above it becomes a root; leaving and re-parenting touch no stale link.
    DestroyObjectChecked(&top);
    EXPECT_EQ(nested.GetParentCanvas(), nullptr);
    EXPECT_TRUE(IsRoot(nested));
    EXPECT_FLOAT_EQ(nested.GetCumulativeAlpha(), 0.5f);
    TransformOf(GameObjectOf(nested)).SetParent(nullptr);
    nested.SetEnabled(false);
    EXPECT_FALSE(IsRoot(nested));
    EXPECT_EQ(deeper.GetParentCanvas(), nullptr);
    EXPECT_TRUE(IsRoot(deeper));
}

TEST_F(CanvasComponentTest, EnablingACanvasTakesTheCanvasesBelowIt)
{
    Canvas& parent = MakeCanvas("parent");
    Canvas& child = MakeCanvas("child", &GameObjectOf(parent));
    parent.SetEnabled(false);
    EXPECT_TRUE(IsRoot(child));
    EXPECT_FALSE(IsRoot(parent));
    EXPECT_TRUE(parent.GetRenderData().items.empty());

    parent.SetEnabled(true);
    EXPECT_EQ(child.GetParentCanvas(), &parent);
    EXPECT_FALSE(IsRoot(child));
    ASSERT_EQ(parent.GetChildren().size(), 1u);
}

TEST_F(CanvasComponentTest, AnOverlayRootCoversTheScreen)
{
    Canvas& root = MakeCanvas("root", nullptr, Canvas::kScreenSpaceOverlay);
    root.SetScaleFactor(2.0f);
    Canvas& child = MakeCanvas("child", &GameObjectOf(root), Canvas::kScreenSpaceOverlay);
    canvastest::RectMessageProbe::s_Log.clear();
    root.UpdateScreenLayout();
    UI::RectTransform& rect = RectOf(GameObjectOf(root));
    EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0, 0));
    EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0, 0));
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(kScreenWidth / 2, kScreenHeight / 2));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(kScreenWidth / 2, kScreenHeight / 2));
    EXPECT_EQ(TransformOf(GameObjectOf(root)).GetLocalPosition(), Vector3f(kScreenWidth / 2, kScreenHeight / 2, 0));
    EXPECT_EQ(TransformOf(GameObjectOf(root)).GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_FALSE(canvastest::RectMessageProbe::s_Log.empty());
    // A child canvas is not driven.
    EXPECT_EQ(RectOf(GameObjectOf(child)).GetSizeDelta(), Vector2f(100, 100));

    // Laid out already: the next frame's layout changes and announces nothing.
    canvastest::RectMessageProbe::s_Log.clear();
    root.UpdateScreenLayout();
    EXPECT_TRUE(canvastest::RectMessageProbe::s_Log.empty());
}

TEST_F(CanvasComponentTest, SerializedFormRoundTripsByteForByteWithNoPaddingAfterTheSwitches)
{
    Canvas& canvas = MakeCanvas("canvas");
    canvas.SetAlpha(0.75f);
    canvas.SetRenderMode(Canvas::kScreenSpaceOverlay);
    canvas.SetNormals(true);
    canvas.SetPositionUVs(false);
    canvas.SetPixelPerfect(true);
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(canvas);
    // alpha, render mode, the camera's two words, then three bytes and no padding.
    ASSERT_GE(bytes.size(), 19u);
    const UInt8* tail = bytes.data() + bytes.size() - 19;
    float alpha;
    SInt32 mode;
    std::memcpy(&alpha, tail, 4);
    std::memcpy(&mode, tail + 4, 4);
    EXPECT_EQ(alpha, 0.75f);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(tail[16], 1);
    EXPECT_EQ(tail[17], 0);
    EXPECT_EQ(tail[18], 1);

    Canvas& copy = MakeObject<Canvas>();
    canvastest::ExpectRewrittenTheSame(copy, bytes);
    EXPECT_EQ(copy.GetAlpha(), 0.75f);
    EXPECT_EQ(copy.GetRenderMode(), 0);
    EXPECT_TRUE(copy.GetNormals());

    const std::vector<std::string> dump = canvastest::FieldDump(canvas, "Canvas", bytes.size());
    ASSERT_GE(dump.size(), 8u);
    const std::vector<std::string> fields(dump.end() - 8, dump.end());
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Alpha:float:4:0", "m_RenderMode:int:4:0", "m_Camera:PPtr<Camera>:8:800",
                                               "  m_FileID:int:4:801", "  m_PathID:int:4:801", "m_Normals:bool:1:0",
                                               "m_PositionUVs:bool:1:0", "m_PixelPerfect:bool:1:0"}));
}
} // namespace canvascomponenttest
