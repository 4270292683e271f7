// The canvas manager: the roots' order, the three hooks, overlay drawing on
// the recording device and world-space canvases queued as one-frame renderers.
#include <gtest/gtest.h>
#include <cstdio>
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Scene/ModuleHookTable.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

namespace canvasmanagertest
{
using UI::Canvas;
using uirenderertest::Quad;

// Two quads side by side.
std::vector<UI::CanvasVertex> TwoQuads(float x, float y)
{
    // Eight vertices: the second quad starts 5 to the right of a 4-wide one, so a gap of 1 keeps
    // the two from touching. A renderer with these draws 12 indices against 6 for a single quad,
    // and the tests use that count to tell whose draw they see.
    std::vector<UI::CanvasVertex> quads = Quad(x, y, 4, 4);
    const std::vector<UI::CanvasVertex> second = Quad(x + 5, y, 4, 4);
    quads.insert(quads.end(), second.begin(), second.end());
    return quads;
}

// The only pass is tagged ForwardBase, so a material made from this has a pass but none that an
// overlay draws.
const char* const kForwardBaseShader =
    "Shader \"Test/UIForwardBase\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } Color (1,1,1,1) } } }";

// Brings up the canvas manager and a global property sheet over the recording device, and starts
// and ends each test with an empty queue of intermediate renderers.
class CanvasManagerTest : public canvastest::CanvasTest
{
protected:
    void SetUp() override
    {
        CanvasTest::SetUp();
        UI::InitializeCanvasManager();
        // Must be read before the sheet is created, since afterwards the pointer no longer tells
        // who made it. TearDown destroys the sheet only when this flag is set, so one that was
        // there before stays with its owner.
        m_OwnSheet = ShaderKit::g_GlobalProperties == nullptr;
        ShaderKit::CreateGlobalProperties();
        m_Material = &MakeMaterial(uirenderertest::kPlainShader);
        ClearQueued();
    }
    // The module fills the hook slots; nothing else of the process should run them.
    void TearDown() override
    {
        // Emptied before the base teardown, because queued renderers still refer to a canvas's
        // mesh and to its materials.
        ClearQueued();
        CanvasTest::TearDown();
        ModuleHookTable& hooks = GetModuleHookTable();
        hooks.CanvasBeforeRendering = nullptr;
        hooks.CanvasRenderOverlays = nullptr;
        hooks.CanvasLayoutUpdate = nullptr;
        if (m_OwnSheet)
            ShaderKit::DestroyGlobalProperties();
    }
    // The world-space test expects an exact count in the queue, so leftovers from an earlier test
    // would break it. The scene pointer may be null, in which case there is nothing to clear.
    static void ClearQueued()
    {
        if (RendererScene* scene = GetRendererScenePtr())
            scene->ClearIntermediateRenderers();
    }
    // (first index byte, index count) of every draw, in order.
    std::vector<std::pair<int, int>> Draws()
    {
        // Only the first two numbers of a recorded DrawVBO call are read, so arguments "12, 6,
        // ..." give {12, 6}. A call whose arguments don't start with two integers is left out.
        std::vector<std::pair<int, int>> out;
        for (const RecordedCall& call : (*m_Device)->GetCalls())
        {
            int first = 0, count = 0;
            if (call.name == "VBO.DrawVBO" && std::sscanf(call.arguments.c_str(), "%d, %d", &first, &count) == 2)
                out.push_back({first, count});
        }
        return out;
    }
    // Looks the value up in the global sheet and gives -1 when it isn't there, which none of the
    // expected values equals, so an unset property fails the comparison.
    static float GUIZTestMode()
    {
        int source = 0;
        const float* value = ShaderKit::FindFloatValue(ShaderKit::g_GlobalProperties, FastPropertyName("velmo_GUIZTestMode").index, source);
        return value != nullptr ? *value : -1.0f;
    }
    UI::UIRenderer& Renderer(const char* name, Canvas& canvas, const std::vector<UI::CanvasVertex>& vertices,
                             Material* material = nullptr)
    {
        // The new object goes below the canvas's own game object. Without a material it takes the
        // shared m_Material, so only tests that pass their own get differing materials.
        return MakeRenderer(name, GameObjectOf(canvas), material != nullptr ? material : m_Material, vertices);
    }

    Material* m_Material = nullptr;
    bool m_OwnSheet = false;
};

TEST_F(CanvasManagerTest, RootsKeepTheirOrderLargestFirst)
{
    Canvas& a = MakeObject<Canvas>();
    Canvas& b = MakeObject<Canvas>();
    Canvas& c = MakeObject<Canvas>();
    Canvas& d = MakeObject<Canvas>();
    a.SetOrder(1);
    b.SetOrder(3);
    c.SetOrder(1);
    d.SetOrder(2);
    // A reference to the live list, not a copy: the inserts, removals and sort below show through
    // it, including in the final size check.
    const dynamic_array<Canvas*>& roots = *UI::GetCanvasRootsPtr();
    const size_t before = roots.size();
    for (Canvas* canvas : {&a, &b, &c, &d})
        UI::InsertRootSorted(*canvas);
    // Inserted with orders a 1, b 3, c 1, d 2, the list should end in b (3), d (2), a (1), c (1).
    const std::vector<Canvas*> inserted(roots.end() - 4, roots.end());
    EXPECT_EQ(inserted, (std::vector<Canvas*>{&b, &d, &a, &c})); // equal orders keep their arrival
    UI::RemoveRoot(d);
    // With d gone and a raised from 1 to 5, sorting again should give a (5), b (3), c (1).
    a.SetOrder(5);
    UI::SortRoots();
    const std::vector<Canvas*> sorted(roots.end() - 3, roots.end());
    EXPECT_EQ(sorted, (std::vector<Canvas*>{&a, &b, &c}));
    // The list holds plain pointers, so the canvases have to leave it before they are destroyed.
    for (Canvas* canvas : {&a, &b, &c})
        UI::RemoveRoot(*canvas);
    EXPECT_EQ(roots.size(), before);
}

TEST_F(CanvasManagerTest, TheManagerFillsTheThreeHooksAndLeavesThemAtCleanup)
{
    ModuleHookTable& hooks = GetModuleHookTable();
    EXPECT_EQ(hooks.CanvasBeforeRendering, &UI::RenderWorldSpaceCanvases);
    EXPECT_EQ(hooks.CanvasRenderOverlays, &UI::RenderOverlayCanvases);
    EXPECT_EQ(hooks.CanvasLayoutUpdate, &UI::UpdateCanvasLayouts);

    // Cleanup drops the root list but leaves the hooks filled, so the hook functions must cope
    // with a null list. The two calls below check just that.
    UI::CleanupCanvasManager();
    EXPECT_EQ(UI::GetCanvasRootsPtr(), nullptr);
    EXPECT_EQ(hooks.CanvasLayoutUpdate, &UI::UpdateCanvasLayouts);
    hooks.CanvasLayoutUpdate(); // nothing to lay out, nothing breaks
    hooks.CanvasRenderOverlays();
    // Shows that the manager can start again after a cleanup, and gives the teardown a live root
    // list.
    UI::InitializeCanvasManager();
    ASSERT_NE(UI::GetCanvasRootsPtr(), nullptr);
}

TEST_F(CanvasManagerTest, TheHigherRootIsDrawnFirstAndTheOverlayTestsDepthAlways)
{
    // Neither canvas gets an explicit order; they differ in their z position, 1 against 5. The low
    // one is made first, so creation order alone would give the opposite result.
    Canvas& low = MakeCanvas("low", nullptr, Canvas::kScreenSpaceOverlay, Vector3f(0, 0, 1));
    Renderer("two", low, TwoQuads(0, 0));
    Canvas& high = MakeCanvas("high", nullptr, Canvas::kScreenSpaceOverlay, Vector3f(0, 0, 5));
    Renderer("one", high, Quad(0, 0, 4, 4));
    (*m_Device)->ClearCalls();
    GetModuleHookTable().CanvasRenderOverlays();
    // The 6-index draw of "high" comes before the 12-index draw of "low". Both start at byte 0, as
    // each canvas draws from its own mesh.
    EXPECT_EQ(Draws(), (std::vector<std::pair<int, int>>{{0, 6}, {0, 12}}));
    EXPECT_EQ(GUIZTestMode(), 8.0f);
    EXPECT_GE((*m_Device)->CountCalls("SetProjectionMatrix"), 2u);

    // The world-space hook sets the depth test value even with no world-space canvas around, so
    // what overlay drawing left in the global sheet doesn't carry over.
    GetModuleHookTable().CanvasBeforeRendering();
    EXPECT_EQ(GUIZTestMode(), 4.0f);
}

TEST_F(CanvasManagerTest, ANestedCanvasIsDrawnBetweenItsParentsBatches)
{
    Canvas& root = MakeCanvas("root", nullptr, Canvas::kScreenSpaceOverlay);
    Renderer("first", root, Quad(0, 0, 10, 10));
    Canvas& nested = MakeCanvas("nested", &GameObjectOf(root), Canvas::kScreenSpaceOverlay);
    UI::RectTransform& area = RectOf(GameObjectOf(nested));
    area.SetSizeDelta(Vector2f(20, 20)); // the placeholder over the first quad: one level up
    area.Refresh();
    Renderer("inside", nested, TwoQuads(0, 0));
    Renderer("last", root, Quad(15, 15, 10, 10)); // over the placeholder: one more
    (*m_Device)->ClearCalls();
    UI::RenderOverlayCanvases();
    // The root's batches are its first quad, the placeholder of the nested canvas, flagged at
    // index 1, and its last quad.
    ASSERT_EQ(root.GetBatches().materials.size(), 3u);
    EXPECT_EQ(root.GetBatches().nestedFlags[1], 1);
    // The middle draw is the nested canvas with its own mesh. The root then goes on at byte 12,
    // right after its first six two-byte indices, so the placeholder takes up no index range.
    EXPECT_EQ(Draws(), (std::vector<std::pair<int, int>>{{0, 6}, {0, 12}, {12, 6}}));
}

TEST_F(CanvasManagerTest, OnlyAlwaysPassesDrawOnAnOverlay)
{
    Canvas& canvas = MakeCanvas("canvas", nullptr, Canvas::kScreenSpaceOverlay);
    Material& forward = MakeMaterial(kForwardBaseShader);
    // Makes sure the material does have a pass; otherwise the empty draw list below would prove
    // nothing about pass selection.
    EXPECT_EQ(forward.GetPassCount(), 1);
    Renderer("forward", canvas, Quad(0, 0, 4, 4), &forward);
    (*m_Device)->ClearCalls();
    UI::RenderOverlayCanvases();
    // The batch is still built, so the pass is left out when drawing and not when batching.
    ASSERT_EQ(canvas.GetBatches().materials.size(), 1u);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(CanvasManagerTest, AWorldSpaceCanvasQueuesOneRendererPerBatchInBatchOrder)
{
    Canvas& canvas = MakeCanvas("world", nullptr, Canvas::kWorldSpace, Vector3f(1, 2, 3));
    // Set on the canvas's object alone; the queued nodes are expected to carry this layer, not
    // that of the renderers' objects.
    GameObjectOf(canvas).SetLayer(5);
    // Three materials, nothing overlapping: three batches.
    Renderer("a", canvas, Quad(0, 0, 4, 4), &MakeMaterial(uirenderertest::kPlainShader));
    Renderer("b", canvas, Quad(10, 0, 4, 4), &MakeMaterial(uirenderertest::kPlainShader));
    Renderer("c", canvas, Quad(20, 0, 4, 4), &MakeMaterial(uirenderertest::kPlainShader));
    UI::RenderWorldSpaceCanvases();
    IntermediateRenderers& queued = GetRendererScenePtr()->GetIntermediateRenderers();
    ASSERT_EQ(queued.GetRendererCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const SceneNode& node = queued.GetSceneNodes()[i];
        // The batch index sits above the low 16 bits, giving keys 0, 65536 and 131072, so sorting
        // by key keeps the batch order.
        EXPECT_EQ(node.renderer->GetSortingKey(), UInt32(i) << 16) << i;
        EXPECT_EQ(node.layer, 5);
        // The unchecked cast relies on the queue holding nothing but this canvas's mesh renderers,
        // which the clearing in SetUp and the count of 3 above support.
        auto& renderer = static_cast<MeshIntermediateRenderer&>(*node.renderer);
        EXPECT_EQ(renderer.GetMesh(), canvas.GetBatches().mesh);
        // All three share the canvas's one mesh, and batch i pairs submesh i with material i.
        EXPECT_EQ(renderer.GetSubMeshIndex(), i);
        EXPECT_EQ(renderer.GetMaterial(0).GetInstanceID(), canvas.GetBatches().materials[i]);
    }
    EXPECT_EQ(GUIZTestMode(), 4.0f);
    // Overlay drawing leaves world-space canvases alone.
    (*m_Device)->ClearCalls();
    UI::RenderOverlayCanvases();
    EXPECT_TRUE(Draws().empty());
}

TEST_F(CanvasManagerTest, ARootOfAnotherModeIsNeitherDrawnQueuedNorLaidOut)
{
    // Render mode 2 is neither of the two modes the other tests use, so each of the three hooks
    // has to pass this root over.
    Canvas& odd = MakeCanvas("odd", nullptr, 2);
    Renderer("quad", odd, Quad(0, 0, 4, 4));
    (*m_Device)->ClearCalls();
    GetModuleHookTable().CanvasLayoutUpdate();
    GetModuleHookTable().CanvasBeforeRendering();
    GetModuleHookTable().CanvasRenderOverlays();
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(GetRendererScenePtr()->GetIntermediateRenderers().GetRendererCount(), 0);
    // The size is still 100 x 100 although the layout hook has run.
    EXPECT_EQ(RectOf(GameObjectOf(odd)).GetSizeDelta(), Vector2f(100, 100));

    // The same canvas as an overlay takes the screen in the layout hook.
    odd.SetRenderMode(Canvas::kScreenSpaceOverlay);
    // Only the mode has changed since the first layout call, so the new size of 320 x 240 comes
    // from the overlay mode.
    GetModuleHookTable().CanvasLayoutUpdate();
    EXPECT_EQ(RectOf(GameObjectOf(odd)).GetSizeDelta(), Vector2f(kScreenWidth, kScreenHeight));
}
} // namespace canvasmanagertest
