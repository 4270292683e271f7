// The root's render pass: batching into draw calls, the mesh and its sub-meshes, material instances and queues,
// what is skipped, the errors it survives; and when passes run (invalidation, suspension, child changes).
#include "GuiKit/Tests/GuiKitTestSupport.h"

#include "GuiKit/Controls/dfLabel.h"
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Tests/SpriteTestSupport.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/Shader.h"

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Shaders/Material.h"

#include <functional>
#include <string>
#include <vector>

namespace rootrendertests {

using GuiKit::dfControl;
using GuiKit::dfGUIManager;
using GuiKit::dfRenderData;
using GuiKit::dfSprite;
using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// A plain sprite that can carry a shader override, pad its buffer with extra vertices or fail its rebuild.
class TestSprite : public dfSprite
{
    VELMO_SCRIPT("", TestSprite, dfSprite)
    VELMO_FIELDS(managed::kFieldNotSerialized, overrideShader)

public:
    // Null for a plain sprite. The rebuild copies it into the render data whatever its value, so
    // set it before the pass that should use it.
    Ref<VelmoEngine::Shader> overrideShader;
    // Counts vertices beyond the sprite's own 4: a value of 40000 gives a buffer of 40004.
    int32_t extraVertices = 0;
    bool throwing = false;

protected:
    // Throws before the base rebuild runs, so a failing rebuild writes nothing to renderData here.
    // Otherwise the base builds the quad first, and the shader and padding are laid over its
    // result.
    void OnRebuildRenderData() override
    {
        if (throwing)
            managed::Throw(managed::New<managed::InvalidOperationException>());
        dfSprite::OnRebuildRenderData();
        renderData->Shader = overrideShader;
        // The three per-vertex lists grow in step, so positions, UVs and colours stay the same
        // length. No triangle indices are added: the padding counts towards vertex limits but
        // leaves the triangle count at 2 per sprite.
        for (int32_t i = 0; i < extraVertices; ++i)
        {
            renderData->Vertices->Add(Vector3(0.0f, 0.0f, 0.0f));
            renderData->UV->Add(Vector2(0.0f, 0.0f));
            renderData->Colors->Add(VelmoEngine::Color32(255, 255, 255, 255));
        }
    }
};

// GuiKit's own image is registered before TestSprite is declared, because TestSprite derives from
// dfSprite.
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    GuiKit::RegisterGuiKitImage();
    managed::DeclareScriptClasses<TestSprite>(image);
});

// The native renderer's material slots and a native material's queue (the script side reads copies).
int32_t SlotID(const Ref<VelmoEngine::MeshRenderer>& renderer, int index)
{
    // The static_cast is unchecked: the renderer must still have its native object. Comparing
    // instance IDs tells whether a slot holds the atlas's own material or another instance.
    return static_cast<::Renderer*>(renderer->m_CachedPtr)->GetMaterial(index).GetInstanceID();
}
int32_t SlotCount(const Ref<VelmoEngine::MeshRenderer>& renderer)
{
    return static_cast<::Renderer*>(renderer->m_CachedPtr)->GetMaterialCount();
}
int QueueOf(int32_t materialID)
{
    // An ID that resolves to nothing, or to something other than a material, gives null here and
    // then -99. No test expects that number, so a wrong slot shows up as a failed comparison
    // instead of a crash.
    auto* native = dynamic_cast<::Material*>(::Object::IDToPointer(materialID));
    return native ? native->GetCustomRenderQueue() : -99;
}

// Copies the managed index array into a vector so that standard algorithms can run on it. A null
// array gives an empty vector, which the callers' size assertions catch before they take a minimum
// or maximum.
std::vector<int32_t> Triangles(const Ref<VelmoEngine::Mesh>& mesh, int32_t submesh)
{
    Ref<managed::Array<int32_t>> triangles = mesh->GetTriangles(submesh);
    std::vector<int32_t> out;
    for (int32_t i = 0; triangles && i < triangles->GetLength(); ++i)
        out.push_back((*triangles)[i]);
    return out;
}

std::vector<int32_t> Range(int32_t from, int32_t to)
{
    std::vector<int32_t> out;
    for (int32_t i = from; i <= to; ++i)
        out.push_back(i);
    return out;
}

class RootRenderTest : public guikittest::GuiKitTest
{
protected:
    // The base set-up comes first because the root and the first atlas come from it. The counters
    // are zeroed before the handlers are attached, so passes made during set-up are not counted.
    void SetUp() override
    {
        GuiKitTest::SetUp();
        UseRealPass();
        m_Other = GuiKit::RenderTest::AddAtlasFixture(*MakeGameObject("Other Atlas"));
        m_AfterRender = 0;
        m_BeforeRender = 0;
        // The event is static and is raised for whichever root renders, so the handler compares
        // the argument with m_Root. Without that check a second root in a test would be counted
        // too.
        m_After = GuiKit::dfRenderCallback::FromCallable([this](Ref<dfGUIManager> root) {
            if (root.Get() == m_Root.Get())
                ++m_AfterRender;
        });
        m_Before = GuiKit::dfRenderCallback::FromCallable([this](Ref<dfGUIManager> root) {
            if (root.Get() == m_Root.Get())
                ++m_BeforeRender;
        });
        dfGUIManager::add_AfterRender(m_After);
        dfGUIManager::add_BeforeRender(m_Before);
    }

    // The handlers capture this fixture while the static events outlive it, so they must be
    // detached here, with the same callback objects that were added. The second atlas's material
    // is destroyed while m_Other still refers to the atlas, and the base tear-down runs last.
    void TearDown() override
    {
        dfGUIManager::remove_AfterRender(m_After);
        dfGUIManager::remove_BeforeRender(m_Before);
        GuiKit::RenderTest::DestroyAtlasMaterial(m_Other->material);
        m_Other.Reset();
        GuiKitTest::TearDown();
    }

    // A 1 x 1 sprite of the atlas's plain item at (x, y) below parent (the root when null), in the given z-order.
    Ref<TestSprite> Sprite(const std::string& name, const Ref<GuiKit::dfAtlas>& atlas, float x = 0.0f, float y = 0.0f,
                           Ref<dfControl> parent = nullptr)
    {
        Ref<TestSprite> sprite = AddControl<TestSprite>(parent, name);
        sprite->set_Atlas(atlas);
        sprite->set_SpriteName(managed::String::FromUtf8(GuiKit::RenderTest::kPlainItem));
        sprite->set_Size(Vector2(1, 1));
        sprite->set_RelativePosition(Vector3(x, y, 0));
        // One counter serves roots' children and nested sprites alike, so controls are drawn in
        // the order a test creates them. The expected name lists rely on this.
        sprite->set_ZOrder(m_NextZ++);
        return sprite;
    }

    // Names of the controls the last pass drew, in drawing order. Controls that were skipped do
    // not appear, so comparing the whole list checks both order and omissions.
    std::vector<std::string> RenderedNames()
    {
        std::vector<std::string> names;
        Ref<dfGUIManager::ControlList> rendered = m_Root->get_RenderedControls();
        for (int32_t i = 0; i < rendered->get_Count(); ++i)
            names.push_back(rendered->get_Item(i)->get_gameObject()->get_name()->ToUtf8());
        return names;
    }

    // Runs parallel to RenderedNames: entry i is the draw call number recorded for the i-th
    // rendered control. For a1, a2 and f on two materials it is 0, 0, 1.
    std::vector<int32_t> DrawCallIndices()
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < m_Root->get_DrawCallIndices()->get_Count(); ++i)
            out.push_back(m_Root->get_DrawCallIndices()->get_Item(i));
        return out;
    }

    // The mesh on screen at the moment of the call. A later successful pass puts another one on
    // the filter, so tests that compare before and after keep the returned reference.
    Ref<VelmoEngine::Mesh> SharedMesh() { return m_Root->meshFilter->get_sharedMesh(); }

    Ref<GuiKit::dfAtlas> m_Other;  // a second atlas: another material, another texture
    int32_t m_NextZ = 0;
    int m_AfterRender = 0;
    int m_BeforeRender = 0;
    // Kept as members because removal in TearDown needs the very objects that were added.
    Ref<GuiKit::dfRenderCallback> m_After, m_Before;
};

// A, A, F: two draw calls (8 vertices and 12 indices, 4 and 6), sub-meshes 0-11 and 12-17, the first use of each
// material the material itself with queues 3000 and 3001.
TEST_F(RootRenderTest, TwoMaterialsMakeTwoDrawCallsAndSubMeshes)
{
    Sprite("a1", m_Atlas, 0, 0);
    Sprite("a2", m_Atlas, 1, 0);
    Sprite("f", m_Other, 2, 0);
    Step();
    EXPECT_EQ(m_Root->get_DrawCalls(), 2);
    // Three sprites of two triangles each.
    EXPECT_EQ(m_Root->get_Triangles(), 6);
    EXPECT_EQ(m_Root->get_ControlsRendered(), 3);
    ASSERT_EQ(m_Root->drawCallCount, 2);
    EXPECT_EQ(m_Root->GetDrawCallBuffer(0)->Vertices->get_Count(), 8);
    EXPECT_EQ(m_Root->GetDrawCallBuffer(0)->Triangles->get_Count(), 12);
    EXPECT_EQ(m_Root->GetDrawCallBuffer(1)->Vertices->get_Count(), 4);
    // Starts are positions in the combined index list, not vertices: the first draw call has 2
    // sprites x 6 indices, so the second begins at 12.
    ASSERT_EQ(m_Root->submeshStarts->GetCount(), 2);
    EXPECT_EQ((*m_Root->submeshStarts)[0], 0);
    EXPECT_EQ((*m_Root->submeshStarts)[1], 12);

    Ref<VelmoEngine::Mesh> mesh = SharedMesh();
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->get_subMeshCount(), 2);
    const std::vector<int32_t> first = Triangles(mesh, 0);
    const std::vector<int32_t> second = Triangles(mesh, 1);
    ASSERT_EQ(first.size(), 12u);
    ASSERT_EQ(second.size(), 6u);
    // Each draw call's buffer numbers its vertices from 0, but the mesh holds them one after
    // another. The first call's 8 vertices keep 0 to 7, and the second call's 4 are shifted by 8
    // to become 8 to 11. A missing shift would make the second sub-mesh draw the first call's
    // quads.
    EXPECT_EQ(*std::min_element(first.begin(), first.end()), 0);
    EXPECT_EQ(*std::max_element(first.begin(), first.end()), 7);
    EXPECT_EQ(*std::min_element(second.begin(), second.end()), 8);
    EXPECT_EQ(*std::max_element(second.begin(), second.end()), 11);

    ASSERT_EQ(SlotCount(m_Root->meshRenderer), 2);
    EXPECT_EQ(SlotID(m_Root->meshRenderer, 0), m_Atlas->material->GetInstanceID());
    EXPECT_EQ(SlotID(m_Root->meshRenderer, 1), m_Other->material->GetInstanceID());
    EXPECT_EQ(QueueOf(SlotID(m_Root->meshRenderer, 0)), 3000);
    EXPECT_EQ(QueueOf(SlotID(m_Root->meshRenderer, 1)), 3001);
    EXPECT_EQ(RenderedNames(), (std::vector<std::string>{"a1", "a2", "f"}));
    EXPECT_EQ(DrawCallIndices(), (std::vector<int32_t>{0, 0, 1}));
    // One Step made one pass, and each event was raised once for it.
    EXPECT_EQ(m_AfterRender, 1);
    EXPECT_EQ(m_BeforeRender, 1);
}

// Each case builds its controls, then one pass runs.
struct EdgeCase
{
    const char* name;
    // Takes the base fixture, since the derived one is declared further down. The cases cast it
    // back to RootRenderEdgeTest, which holds because Pass hands over itself.
    std::function<void(RootRenderTest&)> build;
    int32_t drawCalls, triangles;
    // Names in drawing order. The length also serves as the expected number of rendered controls
    // and of occluders.
    std::vector<std::string> rendered;
    std::vector<int32_t> drawCallIndices;
};

// Opens the fixture's protected members to the table's lambdas, which are not members and could
// not reach the sprite helper, the root or the atlases otherwise.
class RootRenderEdgeTest : public RootRenderTest, public ::testing::WithParamInterface<EdgeCase>
{
public:
    using RootRenderTest::Sprite;
    Ref<dfGUIManager>& Root() { return m_Root; }
    Ref<GuiKit::dfAtlas>& A() { return m_Atlas; }
    Ref<GuiKit::dfAtlas>& B() { return m_Other; }
};

Ref<VelmoEngine::Shader> AShader() { return spritetest::KitShader(); }

// The lambdas run inside Pass, after SetUp, so they may use the root and atlases although the
// table itself is built before any test starts.
const EdgeCase kEdgeCases[] = {
    {"EmptyRoot", [](RootRenderTest&) {}, 0, 0, {}, {}},
    {"AlphaOneSkipsTheSubtree",
     [](RootRenderTest& t) {
         auto& e = static_cast<RootRenderEdgeTest&>(t);
         Ref<TestSprite> parent = e.Sprite("parent", e.A());
         parent->set_Opacity(1.0f / 255.0f);  // alpha byte 1
         // The child keeps its own opacity, yet is expected to vanish with its parent. Only the
         // two triangles of "shown" remain.
         e.Sprite("child", e.A(), 0, 0, parent);
         e.Sprite("shown", e.A(), 2, 0);
     },
     1, 2, {"shown"}, {0}},
    {"DisabledInactiveOrHiddenSkipTheirSubtrees",
     [](RootRenderTest& t) {
         auto& e = static_cast<RootRenderEdgeTest&>(t);
         // Three ways of switching a control off, each applied to a parent after its child was
         // added. None of those six sprites may reach the rendered list, so "shown" gets draw call
         // 0.
         Ref<TestSprite> disabled = e.Sprite("disabled", e.A());
         e.Sprite("under disabled", e.A(), 0, 0, disabled);
         disabled->set_enabled(false);
         Ref<TestSprite> hidden = e.Sprite("hidden", e.A(), 1, 0);
         e.Sprite("under hidden", e.A(), 0, 0, hidden);
         hidden->Hide();
         Ref<TestSprite> inactive = e.Sprite("inactive", e.A(), 2, 0);
         e.Sprite("under inactive", e.A(), 0, 0, inactive);
         inactive->get_gameObject()->SetActive(false);
         e.Sprite("shown", e.A(), 3, 0);
     },
     1, 2, {"shown"}, {0}},
    {"OneShaderOverrideTwiceMakesTwoDrawCalls",
     [](RootRenderTest& t) {
         auto& e = static_cast<RootRenderEdgeTest&>(t);
         // Both sprites share atlas and shader, and still get separate draw calls when merging is
         // off. The next case differs in mergeByMaterial alone and expects one call with the same
         // 4 triangles.
         e.Sprite("s1", e.A())->overrideShader = AShader();
         e.Sprite("s2", e.A(), 1, 0)->overrideShader = AShader();
     },
     2, 4, {"s1", "s2"}, {0, 1}},
    {"OneShaderOverrideTwiceMergedByMaterial",
     [](RootRenderTest& t) {
         auto& e = static_cast<RootRenderEdgeTest&>(t);
         e.Root()->mergeByMaterial = true;
         e.Sprite("s1", e.A())->overrideShader = AShader();
         e.Sprite("s2", e.A(), 1, 0)->overrideShader = AShader();
     },
     1, 4, {"s1", "s2"}, {0, 0}},
    {"ABAMergedByMaterial",
     [](RootRenderTest& t) {
         auto& e = static_cast<RootRenderEdgeTest&>(t);
         // With merging on, a1 and a2 share a draw call although b lies between them: two calls
         // instead of the three in the next case. The index expected for a2 is nevertheless 1, not
         // a1's 0, so the merge shows in the call count.
         e.Root()->mergeByMaterial = true;
         e.Sprite("a1", e.A());
         e.Sprite("b", e.B(), 1, 0);
         e.Sprite("a2", e.A(), 2, 0);
     },
     2, 6, {"a1", "b", "a2"}, {0, 1, 1}},
    {"ABAWithoutMergingMakesThree",
     [](RootRenderTest& t) {
         auto& e = static_cast<RootRenderEdgeTest&>(t);
         e.Sprite("a1", e.A());
         e.Sprite("b", e.B(), 1, 0);
         e.Sprite("a2", e.A(), 2, 0);
     },
     3, 6, {"a1", "b", "a2"}, {0, 1, 2}},
    {"ClippedAwayControlWithDrawnChildren",
     [](RootRenderTest& t) {
         auto& e = static_cast<RootRenderEdgeTest&>(t);
         Ref<TestSprite> clip = e.Sprite("clip", e.A());
         clip->set_Size(Vector2(2, 2));
         clip->set_ClipChildren(true);
         Ref<TestSprite> away = e.Sprite("away", e.A(), 3, 0, clip);  // right of the clip's 2 x 2
         Ref<TestSprite> inside = e.Sprite("inside", e.A(), 0, 0, away);
         // Relative to "away" at x = 3, so it lands at 3 - 2.5 = 0.5 and spans 0.5 to 1.0 across,
         // within the clip's width of 2. The clipped parent drops out of the rendered list but its
         // child must stay: 2 controls, 4 triangles.
         inside->set_RelativePosition(Vector3(-2.5f, 0.5f, 0));  // back inside the clip
         inside->set_Size(Vector2(0.5f, 0.5f));
     },
     1, 4, {"clip", "inside"}, {0, 0}},
    {"BufferOf65001VerticesIsSkipped",
     [](RootRenderTest& t) {
         auto& e = static_cast<RootRenderEdgeTest&>(t);
         // With the sprite's own 4 vertices the buffer has exactly 65001. The pass drops that one
         // buffer and goes on, so "small" is still drawn, as draw call 0.
         e.Sprite("huge", e.A())->extraVertices = 65001 - 4;
         e.Sprite("small", e.A(), 1, 0);
     },
     1, 2, {"small"}, {0}},
};

TEST_P(RootRenderEdgeTest, Pass)
{
    const EdgeCase& c = GetParam();
    // Something on the mesh first, so an empty pass shows it cleared.
    Step();
    Ref<VelmoEngine::Mesh> before = VelmoEngine::Mesh::Create();
    Ref<managed::Array<Vector3>> points = managed::Array<Vector3>::Create(3);
    // Three vertices are enough to tell a cleared mesh from an untouched one.
    before->set_vertices(points);
    m_Root->meshFilter->set_sharedMesh(before);
    // The Step above already raised the event; from here on just the pass under test counts.
    m_AfterRender = 0;

    c.build(*this);
    // EmptyRoot builds nothing, and other cases write plain fields on the root, so the pass is
    // requested explicitly instead of relying on the new controls.
    m_Root->Invalidate();
    Step();
    EXPECT_EQ(m_Root->get_DrawCalls(), c.drawCalls);
    EXPECT_EQ(m_Root->get_Triangles(), c.triangles);
    EXPECT_EQ(m_Root->get_ControlsRendered(), static_cast<int32_t>(c.rendered.size()));
    EXPECT_EQ(RenderedNames(), c.rendered);
    EXPECT_EQ(DrawCallIndices(), c.drawCallIndices);
    EXPECT_EQ(m_Root->occluders->get_Count(), static_cast<int32_t>(c.rendered.size()));
    EXPECT_EQ(m_AfterRender, 1);
    // With nothing to draw, the mesh already on the filter is emptied in place, so the old
    // reference shows it. Otherwise the pass has put its own mesh on the filter, with one sub-mesh
    // per draw call.
    if (c.drawCalls == 0)
        EXPECT_EQ(before->get_vertexCount(), 0);
    else
        EXPECT_EQ(SharedMesh()->get_subMeshCount(), c.drawCalls);
}

// The case name becomes part of the test's name, so it must be unique and hold only letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(EdgeCases, RootRenderEdgeTest, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// A throwing rebuild leaves the last mesh on screen, still raises AfterRender and the pass repeats next frame.
TEST_F(RootRenderTest, AThrowingRebuildKeepsThePreviousMeshAndRetries)
{
    Ref<TestSprite> sprite = Sprite("sprite", m_Atlas);
    Step();
    Ref<VelmoEngine::Mesh> shown = SharedMesh();
    ASSERT_TRUE(shown);
    const int32_t vertices = shown->get_vertexCount();
    const int32_t frames = m_Root->get_FramesRendered();
    m_AfterRender = 0;

    sprite->throwing = true;
    // The flag alone does nothing; the sprite has to be invalidated for its rebuild, and so the
    // throw, to happen.
    sprite->Invalidate();
    Step();
    EXPECT_EQ(SharedMesh().Get(), shown.Get());
    EXPECT_EQ(shown->get_vertexCount(), vertices);
    EXPECT_EQ(m_AfterRender, 1);
    // The root stays dirty after the failure, which is what brings the pass back on the next
    // frame.
    EXPECT_TRUE(m_Root->isDirty);

    sprite->throwing = false;
    sprite->Invalidate();
    Step();
    // Two Steps, two frames: the pass that threw is counted as well.
    EXPECT_EQ(m_Root->get_FramesRendered(), frames + 2);
    EXPECT_FALSE(m_Root->isDirty);
    EXPECT_EQ(m_Root->get_DrawCalls(), 1);
}

// Each pass writes the mesh the previous one did not use.
TEST_F(RootRenderTest, TheTwoMeshesAlternate)
{
    Sprite("sprite", m_Atlas);
    Step();
    Ref<VelmoEngine::Mesh> first = SharedMesh();
    // Called directly, so it renders without an invalidation or a Step. The mesh in slot 1 is
    // shown first, then slot 0, then slot 1 again. Writing to the mesh not on screen is what lets
    // a failed pass leave the shown one intact.
    m_Root->Render();
    Ref<VelmoEngine::Mesh> second = SharedMesh();
    m_Root->Render();
    EXPECT_EQ(first.Get(), (*m_Root->meshes)[1].Get());
    EXPECT_EQ(second.Get(), (*m_Root->meshes)[0].Get());
    EXPECT_EQ(SharedMesh().Get(), first.Get());
    EXPECT_EQ(second->get_vertexCount(), first->get_vertexCount());
}

// Over 65 000 vertices in all the mesh cannot take them: logged once for the root, the previous mesh stays.
TEST_F(RootRenderTest, AMasterBufferOverTheLimitKeepsThePreviousMesh)
{
    Sprite("small", m_Atlas);
    Step();
    Ref<VelmoEngine::Mesh> shown = SharedMesh();
    const int32_t vertices = shown->get_vertexCount();
    // Each big sprite has 40004 vertices, small enough not to be skipped on its own. Together with
    // "small" they make 4 + 40004 + 40004 = 80012, so it is the combined buffer that is too large.
    Sprite("big1", m_Other, 1, 0)->extraVertices = 40000;
    Sprite("big2", m_Atlas, 2, 0)->extraVertices = 40000;
    LogCapture log;
    m_Root->Invalidate();
    Step();
    // A second failing pass: the message must appear once for both, which the search from just
    // past the first hit confirms.
    m_Root->Render();
    EXPECT_EQ(SharedMesh().Get(), shown.Get());
    EXPECT_EQ(shown->get_vertexCount(), vertices);
    const std::string console = log.Console();
    const std::string text(GuiKit::KitTexts::kMasterBufferTooLarge);
    const size_t at = console.find(text);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(console.find(text, at + 1), std::string::npos);
}

// A multi-buffer control hands its buffers in order (background, then text): all of them reach the mesh, and the
// control counts once.
TEST_F(RootRenderTest, AMultiBufferControlDrawsEachOfItsBuffers)
{
    Ref<GuiKit::dfLabel> label = AddControl<GuiKit::dfLabel>(nullptr, "label");
    label->set_Size(Vector2(4, 2));
    label->set_BackgroundSprite(managed::String::FromUtf8(GuiKit::RenderTest::kPlainItem));
    label->set_Text(managed::String::FromUtf8("ab"));
    Step();
    int32_t vertices = 0;
    int32_t buffers = 0;
    for (const Ref<dfRenderData>& data : BuffersOf(label))
    {
        vertices += data->Vertices->get_Count();
        ++buffers;
    }
    ASSERT_EQ(buffers, 2);
    // More than one quad's worth of vertices, so the text buffer really adds glyphs to the
    // background.
    ASSERT_GT(vertices, 4);
    EXPECT_EQ(m_Root->get_ControlsRendered(), 1);
    EXPECT_EQ(RenderedNames(), (std::vector<std::string>{"label"}));
    // Summed over the draw calls, so the check holds whether the two buffers were batched together
    // or drawn apart.
    int32_t drawn = 0;
    for (int32_t i = 0; i < m_Root->drawCallCount; ++i)
        drawn += m_Root->GetDrawCallBuffer(i)->Vertices->get_Count();
    EXPECT_EQ(drawn, vertices);
}

// The last pass's draw calls by index; past them the list's own error.
TEST_F(RootRenderTest, DrawCallBuffersByIndex)
{
    Sprite("a", m_Atlas);
    Sprite("b", m_Other, 1, 0);
    Step();
    EXPECT_EQ(m_Root->GetDrawCallBuffer(0)->Material.Get(), m_Atlas->material.Get());
    EXPECT_EQ(m_Root->GetDrawCallBuffer(1)->Material.Get(), m_Other->material.Get());
    // Two draw calls exist, so 2 is the first index past the end and -1 lies before the start.
    // Both must raise a managed exception instead of returning a buffer.
    for (int32_t index : {2, -1})
    {
        bool raised = false;
        try
        {
            m_Root->GetDrawCallBuffer(index);
        }
        catch (const managed::ThrownException&)
        {
            raised = true;
        }
        EXPECT_TRUE(raised) << index;
    }
}

// A new base queue refreshes every root (while playing the pass follows in LateUpdate): the instances take it and
// the numbers after it.
TEST_F(RootRenderTest, BaseRenderQueueNumbersTheSubMeshes)
{
    Sprite("a", m_Atlas);
    Sprite("b", m_Other, 1, 0);
    Step();
    m_Root->set_BaseRenderQueue(4000);
    // The setter marks the root dirty without rendering; the queues change in the following Step.
    EXPECT_TRUE(m_Root->isDirty);
    Step();
    // Base plus sub-mesh position: 4000 + 0 and 4000 + 1. The rising numbers keep the sub-meshes
    // in drawing order.
    EXPECT_EQ(QueueOf(SlotID(m_Root->meshRenderer, 0)), 4000);
    EXPECT_EQ(QueueOf(SlotID(m_Root->meshRenderer, 1)), 4001);
}

// With normals on, each draw call's vertices get its transform's back direction and right tangent (w = -1).
TEST_F(RootRenderTest, EmitNormalsFillsNormalsAndTangents)
{
    Sprite("a", m_Atlas);
    Step();
    m_Root->set_EmitNormals(true);
    // No Invalidate before this Step: the setter itself has to bring on the pass that writes the
    // normals.
    Step();
    Ref<VelmoEngine::Mesh> mesh = SharedMesh();
    Ref<managed::Array<Vector3>> normals = mesh->get_normals();
    Ref<managed::Array<VelmoEngine::Vector4>> tangents = mesh->get_tangents();
    ASSERT_TRUE(normals);
    ASSERT_TRUE(tangents);
    ASSERT_GE(normals->GetLength(), 4);
    for (int32_t i = 0; i < 4; ++i)
    {
        // The root is not rotated, so back is (0, 0, -1) and right is (1, 0, 0).
        EXPECT_EQ((*normals)[i].z, -1.0f) << i;
        EXPECT_EQ((*tangents)[i].x, 1.0f) << i;
        EXPECT_EQ((*tangents)[i].w, -1.0f) << i;
    }
}

// ---- When passes run ------------------------------------------------------------------------------------------

TEST_F(RootRenderTest, TwoInvalidationsMakeOnePass)
{
    Sprite("sprite", m_Atlas);
    Step();
    const int32_t frames = m_Root->get_FramesRendered();
    // The second Invalidate returns before the settings: the camera moved in between stays where it is.
    m_Root->Invalidate();
    m_Camera->get_transform()->set_localPosition(Vector3(5, 5, 5));
    m_Root->Invalidate();
    EXPECT_EQ(m_Camera->get_transform()->get_localPosition().x, 5.0f);
    Step();
    EXPECT_EQ(m_Root->get_FramesRendered(), frames + 1);
    // Nothing was invalidated since the last pass, so this Step must not render.
    Step();
    EXPECT_EQ(m_Root->get_FramesRendered(), frames + 1);
}

// Suspensions nest: after two suspends, one resume leaves the count at 1 and the Step makes no
// pass. The invalidation made meanwhile is not lost, because isDirty stays set until the second
// resume brings the count to 0 and the next Step renders.
TEST_F(RootRenderTest, SuspendAndResume)
{
    Sprite("sprite", m_Atlas);
    Step();
    const int32_t frames = m_Root->get_FramesRendered();
    m_Root->SuspendRendering();
    m_Root->SuspendRendering();
    m_Root->Invalidate();
    m_Root->ResumeRendering();
    Step();
    EXPECT_EQ(m_Root->get_FramesRendered(), frames);
    EXPECT_TRUE(m_Root->isDirty);
    m_Root->ResumeRendering();
    Step();
    EXPECT_EQ(m_Root->get_FramesRendered(), frames + 1);
    m_Root->ResumeRendering();  // no effect: the count stays 0, nothing is invalidated
    EXPECT_EQ(m_Root->suspendCount, 0);
    EXPECT_FALSE(m_Root->isDirty);
}

// A child object, control or not, invalidates the root at its next Update.
TEST_F(RootRenderTest, AChildObjectInvalidatesTheRoot)
{
    Step();
    const int32_t frames = m_Root->get_FramesRendered();
    Ref<VelmoEngine::GameObject> plain = MakeGameObject("plain child");
    // The object carries no control, so it is the change in the root's children, not a control's
    // own invalidation, that must cause the pass.
    plain->get_transform()->set_parent(m_Root->get_transform());
    Step();
    EXPECT_EQ(m_Root->get_FramesRendered(), frames + 1);
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(plain));
    Step();
    EXPECT_EQ(m_Root->get_FramesRendered(), frames + 2);
}

// RefreshAll passes over a root that has no meshes yet; forced, it renders the others at once.
TEST_F(RootRenderTest, RefreshAllSkipsARootWithoutMeshes)
{
    Sprite("sprite", m_Atlas);
    Step();
    Ref<VelmoEngine::GameObject> go = MakeGameObject("Bare Root");
    // Added after the Step, so this root has not been through a frame and has no meshes when
    // RefreshAll reaches it.
    Ref<dfGUIManager> bare = managed::As<dfGUIManager>(go->AddComponent(managed::TypeOf<dfGUIManager>()));
    const int32_t frames = m_Root->get_FramesRendered();
    // Forced, so the frame count rises within the call, with no Step in between.
    dfGUIManager::RefreshAll(true);
    EXPECT_EQ(m_Root->get_FramesRendered(), frames + 1);
    EXPECT_EQ(bare->get_FramesRendered(), 0);
    EXPECT_FALSE(bare->meshes);
}

} // namespace rootrendertests
