// The per-camera render loop on the recording device: building and splitting
// the queues, the path loop each queue is drawn with, the render-queue
// callbacks of each range, the temporary texture list and replacement-shader
// drawing.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/ReplacementShaders.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Shaders/ShaderKit/ShaderTags.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace
{
// Declared ahead because LoopTestRenderer keeps a pointer to it, while LoopTestRenderer::Render,
// which calls into it, is defined only after the full class.
class PathTrace;

// Draws no geometry. Each Render call is noted by its subset index and passed on to the trace,
// which credits it to the pass colour last set on the device.
class LoopTestRenderer final : public BaseRenderer
{
public:
    LoopTestRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int subsetIndex, const ChannelAssigns&) override;
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return int(materials.size()); }
    // The index is not checked, so it has to stay below GetMaterialCount().
    PPtr<Material> GetMaterial(int index) const override { return PPtr<Material>(materials[size_t(index)]); }
    // The offset makes subset indices differ from material slots, so a mix-up of the two shows:
    // with an offset of 10, slot 2 becomes subset 12.
    int GetSubsetIndex(int index) const override { return index + subsetOffset; }
    float GetSortingFudge() const override { return fudge; }
    void SetSortingKey(UInt32 key) { m_SortingKey = key; }

    std::vector<Material*> materials;
    // Subset indices in draw order, one entry for each Render call, so a subshader with two passes
    // adds the same subset twice. Entries pile up over several runs until a test clears them.
    std::vector<int> draws;
    int subsetOffset = 0;
    float fudge = 0.0f;
    // Not owned. May stay null, in which case draws are noted here but start no run.
    PathTrace* trace = nullptr;
};

// One run of a path loop over one queue range, as the trace saw it.
struct PathCall
{
    // The name OnDraw derives from the pass colour: "?" for a colour no test shader is expected to
    // set, empty for a run that drew nothing.
    std::string path;
    bool opaque;
    // True when the run before it was a deferred one over the same range, meaning that these are
    // the records the deferred loop passed on.
    bool afterDeferred;
    bool clearFirst;
    // Draws in the run, leaving out the final deferred pass: an object drawn with both PrePassBase
    // and PrePassFinal counts once.
    size_t records;
    // A half-open range: the opaque one ends at 2501, so 2500 is the last queue inside it.
    int queueFirst, queueEnd;
};
// Grows each time the trace's callback closes its runs. SetUp empties it; a test that runs the
// loop several times has to empty it in between.
std::vector<PathCall> g_LoopPathCalls;

// Every pass sets a red of its own, which names the loop that drew with it:
// vertex-lit draws the Vertex pass, forward the ForwardBase pass, deferred its
// PrePassBase and then PrePassFinal passes.
const char* const kPathsShader = "Shader \"LoopTest/Paths\" { SubShader {"
                                 " Pass { Tags { \"LightMode\"=\"Vertex\" } Color (0.25,0,0,1) }"
                                 " Pass { Tags { \"LightMode\"=\"ForwardBase\" } Color (0.5,0,0,1) }"
                                 " Pass { Tags { \"LightMode\"=\"PrePassBase\" } Color (0.75,0,0,1) }"
                                 " Pass { Tags { \"LightMode\"=\"PrePassFinal\" } Color (0.875,0,0,1) } } }";
// Without a deferred base pass: the deferred loop hands its records to the forward loop.
const char* const kForwardOnlyShader =
    "Shader \"LoopTest/ForwardOnly\" { SubShader { Pass { Tags { \"LightMode\"=\"ForwardBase\" } Color (0.5,0,0,1) } } }";

// What the path loops leave on the recording device, as runs: the pass each
// draw of the renderer sets (its colour), and the camera's own clear (scissored
// to its rectangle) before a run's first draw. A run ends with the queue
// callback at the last queue of its range, which the forward and vertex-lit
// loops run by their end (the deferred loop runs none: its draws close with
// the next run's).
class PathTrace final : public Renderable
{
public:
    // The loop is kept by reference, so OnDraw and the callback read the queue range that is being
    // drawn at that moment.
    explicit PathTrace(const RenderLoop& loop) : m_Loop(loop) {}

    // Fed with the device's calls through its onRecord hook. It only remembers the latest colour
    // and clear; the next draw decides which run they belong to.
    void OnCall(const RecordedCall& call, const RecordingGfxDevice& device)
    {
        // Skips the bracket and lets atof stop at the first comma, which leaves the red. The reds
        // in the test shaders are exact binary fractions, so OnDraw can compare them with ==.
        if (call.name == "SetColor")
            m_PassColor = std::atof(call.arguments.c_str() + 1); // "[r, g, b, a]"
        else if (call.name == "Clear" && device.IsScissorEnabled())
            m_CameraCleared = true;
    }
    // Called from LoopTestRenderer::Render, by which time the pass has set its colour. Adds the
    // draw to the open run, or starts a new run when the path or the queue range has changed.
    void OnDraw()
    {
        // Both deferred reds, 0.75 and 0.875, give the same name, so the base and final passes
        // stay in one run instead of splitting it.
        const char* path = m_PassColor == 0.25  ? "vertexlit"
                           : m_PassColor == 0.5 ? "forward"
                           : m_PassColor >= 0.75 && m_PassColor <= 0.875 ? "deferred"
                                                                          : "?";
        // Comparing queueFirst as well keeps two ranges apart when one path draws both. Example:
        // deferred draws in the opaque range followed by a red of 0.5 in the same range open a
        // second run, named "forward".
        if (m_Open.empty() || m_Open.back().path != path || m_Open.back().queueFirst != m_Loop.queueFirst)
        {
            // Worked out while back() is still the previous run. A forward run in the transparent
            // range that follows an opaque deferred run gets false, because its queueFirst
            // differs.
            const bool afterDeferred = !m_Open.empty() && m_Open.back().path == "deferred" &&
                                       m_Open.back().queueFirst == m_Loop.queueFirst;
            m_Open.push_back({path, m_Loop.queueFirst == kOpaqueQueueFirst, afterDeferred, m_CameraCleared, 0,
                              m_Loop.queueFirst, m_Loop.queueEnd});
            // The clear belongs to the run just opened. Left set, it would mark the next run as
            // clearing too.
            m_CameraCleared = false;
        }
        if (m_PassColor != 0.875) // the final deferred pass draws a record its base pass counted
            ++m_Open.back().records;
    }
    // Registered at the last queue of both ranges, so it is called once a range's draws are done,
    // and moves the open runs to g_LoopPathCalls.
    void RenderRenderable(const CameraCullingResults&) override
    {
        // The loop whose callback this is drew nothing: an empty run.
        if (m_Open.empty() || m_Open.back().path == "deferred")
            m_Open.push_back({"", m_Loop.queueFirst == kOpaqueQueueFirst, false, m_CameraCleared, 0,
                              m_Loop.queueFirst, m_Loop.queueEnd});
        // There can be more than one open run. A deferred opaque run stays open until the next
        // callback, so it is published here together with the run that followed it, in draw order.
        g_LoopPathCalls.insert(g_LoopPathCalls.end(), m_Open.begin(), m_Open.end());
        m_Open.clear();
        m_CameraCleared = false;
    }

private:
    const RenderLoop& m_Loop;
    std::vector<PathCall> m_Open;
    double m_PassColor = 0.0;
    bool m_CameraCleared = false;
};

void LoopTestRenderer::Render(int subsetIndex, const ChannelAssigns&)
{
    draws.push_back(subsetIndex);
    if (trace != nullptr)
        trace->OnDraw();
}

// Counts its queue callbacks and can take itself off the camera manager during one, which changes
// the map while the loop is walking it.
class CountingRenderable final : public Renderable
{
public:
    void RenderRenderable(const CameraCullingResults&) override
    {
        ++calls;
        if (removeItself)
            GetCameraManager().RemoveRenderable(this);
    }
    int calls = 0;
    bool removeItself = false;
};

// Holds a camera, a recording device and cull results filled by hand, with no culling involved.
// Tests add renderers, call Run and then look at the loop's queues or at g_LoopPathCalls.
class RenderLoopTest : public scenetest::ModuleTest
{
protected:
    // The order matters: the camera manager has to exist before renderables are added to it, the
    // camera before the trace that refers to its loop, and the device before its onRecord hook is
    // set.
    void SetUp() override
    {
        cameratest::EnsureCameraRuntime();
        CreateCameraManager();
        g_LoopPathCalls.clear();
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        GameObject& go = MakeGameObject("Camera");
        m_Camera = &AddComponent<Camera>(go);
        m_Results.isValid = true;
        CreateTempRenderTexturePool();
        // The recording device makes no surfaces: without render textures the
        // deferred loop draws its passes with no buffers of its own.
        m_SavedCaps = gGraphicsCaps;
        gGraphicsCaps.hasRenderToTexture = false;
        m_Trace = std::make_unique<PathTrace>(Loop());
        (*m_Device)->onRecord = [this](const RecordedCall& call) { m_Trace->OnCall(call, **m_Device); };
        // The trace sits at the last queue of each range so that its callback closes the range.
        // The end of a range is exclusive, hence the - 1.
        GetCameraManager().AddRenderable(kLastOpaqueRenderQueue, m_Trace.get());
        GetCameraManager().AddRenderable(kTransparentQueueEnd - 1, m_Trace.get());
    }
    // The trace leaves the manager and the device hook first, so neither can call it during the
    // rest of the teardown. Materials go before the shaders they were made from, and the device is
    // released last.
    void TearDown() override
    {
        GetCameraManager().RemoveRenderable(m_Trace.get());
        (*m_Device)->onRecord = nullptr;
        gGraphicsCaps = m_SavedCaps;
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            pool->ReleaseAll();
        DestroyTempRenderTexturePool();
        DestroyObjects();
        for (Material* material : m_Materials)
            DestroyObjectChecked(material);
        for (Shader* shader : m_Shaders)
            DestroyObjectChecked(shader);
        m_Device.reset();
    }
    // Nothing to do per frame: the tests call the render loop directly through Run.
    void RunFrame() override {}

    // A material of shader, or of the paths shader.
    Material* MakeMaterial(Shader* shader = nullptr, int customQueue = -1)
    {
        // Each call without a shader parses a new copy of the paths shader, so two such materials
        // do not share a Shader object.
        if (shader == nullptr)
            shader = MakeShader(kPathsShader);
        Material* material = Material::CreateForShader(shader, 0);
        // With the default of -1 the materials in these tests end up in the opaque queue.
        material->SetCustomRenderQueue(customQueue);
        m_Materials.push_back(material);
        return material;
    }
    // Builds a shader from its source text. The fixture keeps the pointer and destroys the shader
    // in TearDown, so callers must not destroy it themselves.
    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        shader->SetScript(EngineString(text));
        m_Shaders.push_back(shader);
        return shader;
    }
    // Adds a renderer together with the visible node that points to it. The returned reference
    // stays good when more renderers are added, because the vector holds pointers and moving those
    // does not move the renderers.
    LoopTestRenderer& AddRenderer(const Vector3f& center, std::initializer_list<Material*> materials,
                                  float invScale = 1.0f)
    {
        m_Renderers.push_back(std::make_unique<LoopTestRenderer>());
        LoopTestRenderer& renderer = *m_Renderers.back();
        renderer.materials = materials;
        renderer.trace = m_Trace.get();
        VisibleNode node;
        node.renderer = &renderer;
        node.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
        node.invScale = invScale;
        m_Results.visibleNodes.push_back(node);
        return renderer;
    }
    // The final false leaves the queue callbacks on. The trace needs them: without its callback no
    // run would reach g_LoopPathCalls.
    void Run(int path) { DoRenderLoop(m_Camera->GetRenderLoop(), path, m_Results, false); }
    RenderLoop& Loop() { return m_Camera->GetRenderLoop(); }

    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
    Camera* m_Camera = nullptr;
    // Input to each Run and still filled afterwards, so a test can draw the same nodes again under
    // other settings.
    CameraCullingResults m_Results;
    // gGraphicsCaps is global, so the values changed in SetUp have to be put back for the tests
    // that run later.
    GraphicsCaps m_SavedCaps;
    std::unique_ptr<PathTrace> m_Trace;
    // Owns the renderers that the visible nodes refer to by raw pointer.
    std::vector<std::unique_ptr<LoopTestRenderer>> m_Renderers;
    std::vector<Material*> m_Materials;
    std::vector<Shader*> m_Shaders;
};

TEST_F(RenderLoopTest, QueuesSplitAtTheLastOpaqueQueueAndKeepEverySlot)
{
    Material* opaque = MakeMaterial(nullptr, 2500);
    Material* transparent = MakeMaterial(nullptr, 2501);
    LoopTestRenderer& three = AddRenderer(Vector3f(0, 0, 5), {opaque, opaque, transparent});
    // Moves the subset indices away from the slots 0 to 2, so the check for subset 12 cannot pass
    // by reading the slot.
    three.subsetOffset = 10;
    // This renderer and the next would each add an opaque entry if they were accepted, making four
    // instead of two.
    AddRenderer(Vector3f(0, 0, 6), {opaque}, std::numeric_limits<float>::infinity());
    AddRenderer(Vector3f(0, 0, 7), {opaque}, std::numeric_limits<float>::quiet_NaN());
    Run(kRenderPathForward);

    const RenderQueue& opaqueQueue = Loop().opaqueQueue;
    const RenderQueue& transparentQueue = Loop().transparentQueue;
    ASSERT_EQ(opaqueQueue.size(), 2u); // the non-finite inverse scales are not drawn
    ASSERT_EQ(transparentQueue.size(), 1u);
    // The two opaque entries share material, queue and centre, so slots 0 and 1 also show that
    // otherwise equal entries keep their slot order.
    const int slots[3] = {opaqueQueue[0].materialSlot, opaqueQueue[1].materialSlot, transparentQueue[0].materialSlot};
    EXPECT_EQ(slots[0], 0);
    EXPECT_EQ(slots[1], 1);
    EXPECT_EQ(slots[2], 2);
    EXPECT_EQ(transparentQueue[0].subsetIndex, 12);
    EXPECT_EQ(opaqueQueue[0].renderQueue, 2500);
    EXPECT_EQ(transparentQueue[0].renderQueue, 2501);
    // No replacement shader is set for this run, so no subshader has been picked for the entry.
    EXPECT_EQ(opaqueQueue[0].subshaderIndex, -1);
    EXPECT_EQ(opaqueQueue[0].lightmapIndex, 255);
}

// With the centre at (3, 0, 4), perspective sorting gives minus the squared distance, -(9 + 16),
// and orthographic sorting gives the view depth, -4. The fudge of 0.25 is then subtracted, for
// -25.25 and -4.25.
TEST_F(RenderLoopTest, SortDistanceFollowsTheTransparencySortMode)
{
    // The camera looks down +z from the origin: a centre at z = 4 has view depth -4.
    struct Case
    {
        int mode;
        bool orthographic;
        float expected;
    };
    // The first two rows pair a fixed mode with the opposite projection, which shows that the mode
    // wins. The two default rows show the projection deciding.
    const Case cases[] = {
        {kTransparencySortPerspective, true, -(9.0f + 16.0f) - 0.25f},
        {kTransparencySortOrthographic, false, -4.0f - 0.25f},
        {kTransparencySortDefault, true, -4.0f - 0.25f},
        {kTransparencySortDefault, false, -(9.0f + 16.0f) - 0.25f},
    };
    LoopTestRenderer& renderer = AddRenderer(Vector3f(3, 0, 4), {MakeMaterial()});
    renderer.fudge = 0.25f;
    for (const Case& c : cases)
    {
        m_Camera->SetTransparencySortMode(c.mode);
        m_Camera->SetOrthographic(c.orthographic);
        Run(kRenderPathForward);
        // Still one entry on every pass through the cases: each run rebuilds the queue instead of
        // adding to the last one.
        ASSERT_EQ(Loop().opaqueQueue.size(), 1u);
        EXPECT_NEAR(Loop().opaqueQueue[0].sortDistance, c.expected, 1e-4f) << c.mode << " " << c.orthographic;
        // The depth is positive and stays at 4 in all the cases, untouched by the sort mode and
        // the fudge.
        EXPECT_NEAR(Loop().opaqueQueue[0].cameraDepth, 4.0f, 1e-4f);
    }
}

TEST_F(RenderLoopTest, EachPathDrawsItsQueuesInOrder)
{
    // One material in each range, so both ranges have something to draw and each leaves a named
    // run.
    AddRenderer(Vector3f(0, 0, 5), {MakeMaterial(nullptr, 2000), MakeMaterial(nullptr, 3000)});
    struct Case
    {
        int path;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {kRenderPathVertexLit, {"vertexlit", "vertexlit"}},
        {kRenderPathForward, {"forward", "forward"}},
        {kRenderPathDeferredLighting, {"deferred", "forward"}},
        {7, {"vertexlit", "forward"}}, // an unknown path: vertex-lit opaque, then the forward transparent queue
    };
    for (const Case& c : cases)
    {
        // The trace appends, so runs of the previous case would otherwise be compared as well.
        g_LoopPathCalls.clear();
        Run(c.path);
        std::vector<std::string> names;
        for (const PathCall& call : g_LoopPathCalls)
            names.push_back(call.path);
        EXPECT_EQ(names, c.calls) << c.path;
        // Fatal, unlike the check above it, because the lines below index both entries.
        ASSERT_EQ(g_LoopPathCalls.size(), 2u);
        EXPECT_TRUE(g_LoopPathCalls[0].opaque);
        // In the deferred case the trace sees no scissored clear before the first draw, so the
        // flag stays false there.
        EXPECT_EQ(g_LoopPathCalls[0].clearFirst, c.path != kRenderPathDeferredLighting);
        EXPECT_EQ(g_LoopPathCalls[0].queueEnd, 2501);
        EXPECT_FALSE(g_LoopPathCalls[1].opaque);
        // The transparent range draws on top of the opaque one; a clear here would wipe it.
        EXPECT_FALSE(g_LoopPathCalls[1].clearFirst);
        EXPECT_EQ(g_LoopPathCalls[1].queueFirst, 2501);
        EXPECT_EQ(g_LoopPathCalls[1].queueEnd, 5000);
    }
    // The loop points at the cull results only while it runs and must not hold on to them
    // afterwards.
    EXPECT_EQ(Loop().currentCullResults, nullptr);
}

TEST_F(RenderLoopTest, DeferredHandsObjectsWithoutABasePassToTheForwardLoop)
{
    // Both objects share queue 2000, but only the first has the PrePass passes, so the opaque
    // range is split between two loops.
    AddRenderer(Vector3f(0, 0, 5), {MakeMaterial(nullptr, 2000), MakeMaterial(MakeShader(kForwardOnlyShader), 2000)});
    Run(kRenderPathDeferredLighting);
    // The deferred opaque run, the forward opaque run and an empty run for the transparent range,
    // whose callback is still called.
    ASSERT_EQ(g_LoopPathCalls.size(), 3u);
    EXPECT_EQ(g_LoopPathCalls[1].path, "forward");
    EXPECT_TRUE(g_LoopPathCalls[1].opaque);
    EXPECT_TRUE(g_LoopPathCalls[1].afterDeferred);
    // A clear at this point would erase what the deferred loop has just drawn.
    EXPECT_FALSE(g_LoopPathCalls[1].clearFirst);
    // Just the forward-only object; a count of 2 would mean that the deferred object had been
    // drawn again.
    EXPECT_EQ(g_LoopPathCalls[1].records, 1u);
}

TEST_F(RenderLoopTest, EmptyResultsStillDrawBothQueuesAndClearTheRunState)
{
    // No renderer was added, so both runs come from the trace's callbacks alone and have no
    // records.
    Run(kRenderPathForward);
    ASSERT_EQ(g_LoopPathCalls.size(), 2u);
    EXPECT_EQ(g_LoopPathCalls[0].records, 0u);
    EXPECT_EQ(g_LoopPathCalls[1].records, 0u);
    EXPECT_EQ(Loop().currentCullResults, nullptr);
    EXPECT_EQ(Loop().shadowCullData, nullptr);
}

TEST_F(RenderLoopTest, QueueCallbacksRunOnlyInsideTheQueueRange)
{
    CountingRenderable background, halo, once;
    once.removeItself = true; // leaving the map from inside its call
    // Queues 1000 and 2000 lie in the opaque range and 3000 in the transparent one, so a callback
    // run for both ranges would be counted twice.
    GetCameraManager().AddRenderable(1000, &background);
    GetCameraManager().AddRenderable(2000, &once);
    GetCameraManager().AddRenderable(3000, &halo);
    Run(kRenderPathForward);
    EXPECT_EQ(background.calls, 1); // the opaque range only
    EXPECT_EQ(halo.calls, 1);       // the transparent range only
    EXPECT_EQ(once.calls, 1);

    // Suppressed: none.
    DoRenderLoop(Loop(), kRenderPathForward, m_Results, true);
    // The counts still stand at 1 from the first run, so the suppressed run added nothing.
    EXPECT_EQ(background.calls, 1);
    EXPECT_EQ(halo.calls, 1);
    // These objects live on the test's stack and have to leave the manager before they go out of
    // scope. The third has already removed itself.
    GetCameraManager().RemoveRenderable(&background);
    GetCameraManager().RemoveRenderable(&halo);
}

TEST_F(RenderLoopTest, TemporaryTexturesGoBackAtTheEndAndTheListNeverOverflows)
{
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    ASSERT_NE(pool, nullptr);
    // The later counts are taken relative to this one, so textures already on loan do not matter.
    const size_t lentBefore = pool->GetLentCount();
    LogCapture log;
    // One more than the list can hold: the first eight are stored, and the ninth is refused with a
    // single log message.
    for (int i = 0; i < kMaxTempRenderTextures + 1; ++i)
        RenderLoop::AddTempRenderTexture(Loop(), pool->GetTempBuffer(16, 16, 0, kRTFormatARGB32));
    EXPECT_EQ(Loop().tempTextureCount, kMaxTempRenderTextures);
    EXPECT_EQ(pool->GetLentCount(), lentBefore + kMaxTempRenderTextures); // the ninth went back at once
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Too many temporary render textures in one camera render");
    // Returns the eight listed textures to the pool and resets the count, which leaves the list
    // ready for the next render.
    RenderLoop::CleanupAfterRendering(Loop());
    EXPECT_EQ(Loop().tempTextureCount, 0);
    EXPECT_EQ(pool->GetLentCount(), lentBefore);
    EXPECT_EQ(ShaderKit::GetUnnamedGrabTexture(), nullptr);
    EXPECT_EQ(ShaderKit::GetNamedGrabTextureCount(), 0);
}

const char* const kTaggedObjectShaderA =
    "Shader \"LoopTest/A\" { SubShader { Tags { \"RenderType\"=\"A\" } Pass { Color (1,1,1,1) } } }";
const char* const kTaggedObjectShaderB =
    "Shader \"LoopTest/B\" { SubShader { Tags { \"RenderType\"=\"B\" } Pass { Color (1,1,1,1) } } }";
const char* const kUntaggedObjectShader = "Shader \"LoopTest/Plain\" { SubShader { Pass { Color (1,1,1,1) } } }";
// The subshaders have different numbers of passes, one for A and two for B, so the number of draws
// tells which of them was used.
const char* const kReplacementShader =
    "Shader \"LoopTest/Replace\" { SubShader { Tags { \"RenderType\"=\"A\" } Pass { Color (1,0,0,1) } }"
    " SubShader { Tags { \"RenderType\"=\"B\" } Pass { Color (0,1,0,1) } Pass { Color (0,0,1,1) } } }";

TEST_F(RenderLoopTest, ReplacementPicksTheSubshaderWhoseTagMatches)
{
    Shader* replacement = MakeShader(kReplacementShader);
    // Both subshaders must have been parsed, since the indices 0 and 1 expected below refer to
    // them.
    ASSERT_EQ(replacement->GetSubShaderCount(), 2);
    Material* a = MakeMaterial(MakeShader(kTaggedObjectShaderA));
    Material* b = MakeMaterial(MakeShader(kTaggedObjectShaderB));
    Material* plain = MakeMaterial(MakeShader(kUntaggedObjectShader));
    LoopTestRenderer& rendererA = AddRenderer(Vector3f(0, 0, 5), {a});
    LoopTestRenderer& rendererB = AddRenderer(Vector3f(0, 0, 6), {b});
    LoopTestRenderer& rendererPlain = AddRenderer(Vector3f(0, 0, 7), {plain});

    // Through the loop's queues: the untagged object is not drawn.
    m_Results.replacementShader = replacement;
    // The loop takes the tag as an id, whereas RenderNodesWithReplacement further down takes its
    // name.
    m_Results.replacementTag = ShaderKit::GetShaderTag("RenderType");
    m_Results.hasReplacementTag = true;
    Run(kRenderPathForward);
    ASSERT_EQ(Loop().opaqueQueue.size(), 2u);
    EXPECT_EQ(Loop().opaqueQueue[0].subshaderIndex, 0);
    EXPECT_EQ(Loop().opaqueQueue[1].subshaderIndex, 1);
    EXPECT_EQ(Loop().opaqueQueue[0].shader, replacement);
    rendererA.draws.clear(); // the loop drew them too
    rendererB.draws.clear();
    rendererPlain.draws.clear();

    // Drawn directly: every pass of the matching subshader, nothing for the untagged object.
    RenderNodesWithReplacement(m_Results.visibleNodes.data(), m_Results.visibleNodes.size(),
                               m_Camera->GetWorldToCameraMatrix(), replacement, "RenderType");
    EXPECT_EQ(rendererA.draws.size(), 1u);
    EXPECT_EQ(rendererB.draws.size(), 2u);
    EXPECT_TRUE(rendererPlain.draws.empty());

    // An empty tag draws everything with the first subshader.
    rendererA.draws.clear();
    rendererB.draws.clear();
    RenderNodesWithReplacement(m_Results.visibleNodes.data(), m_Results.visibleNodes.size(),
                               m_Camera->GetWorldToCameraMatrix(), replacement, "");
    EXPECT_EQ(rendererA.draws.size(), 1u);
    // One draw instead of the two before: the object tagged B now gets the first subshader, which
    // has a single pass.
    EXPECT_EQ(rendererB.draws.size(), 1u);
    EXPECT_EQ(rendererPlain.draws.size(), 1u);
}

// Checks the keys by priority: sorting layer and order come before the subshader, and the
// subshader before the distance.
TEST_F(RenderLoopTest, ReplacementDrawOrder)
{
    auto draw = [](SInt16 layer, SInt16 order, int subshader, float distance) {
        // Value-initialised, so the fields that are not set below are equal in both draws and
        // cannot decide a comparison.
        ReplacementDraw d{};
        d.sortingLayer = layer;
        d.sortingOrder = order;
        d.subshaderIndex = subshader;
        d.distance = distance;
        return d;
    };
    // Several rows set a lower key against a higher one. In the first, distances of -9 and -1
    // alone would give the opposite order, so it passes only if the subshader is compared first.
    const struct
    {
        const char* what;
        ReplacementDraw first, second;
    } cases[] = {
        {"subshader 0 before 1", draw(0, 0, 0, -9.0f), draw(0, 0, 1, -1.0f)},
        {"larger distance first", draw(0, 0, 1, -1.0f), draw(0, 0, 1, -9.0f)},
        {"layer before subshader", draw(-1, 0, 1, 0.0f), draw(0, 0, 0, 0.0f)},
        {"order before subshader", draw(0, -2, 1, 0.0f), draw(0, 3, 0, 0.0f)},
        {"a NaN distance above every number", draw(0, 0, 0, std::nanf("")), draw(0, 0, 0, 1e30f)},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(ReplacementDrawBefore(c.first, c.second)) << c.what;
        // The reverse must be false too, or two draws could each claim to come before the other
        // and a sort would have no valid order.
        EXPECT_FALSE(ReplacementDrawBefore(c.second, c.first)) << c.what;
    }
    const ReplacementDraw nan = draw(0, 0, 0, std::nanf(""));
    // A draw must not come before itself, even with a NaN distance; sorting needs a strict order.
    EXPECT_FALSE(ReplacementDrawBefore(nan, nan));
}
} // namespace

namespace
{
// Has no materials and draws nothing. It exists to set the custom property block that BaseRenderer
// keeps for its subclasses.
class PropertyBlockRenderer final : public BaseRenderer
{
public:
    PropertyBlockRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    // Keeps the caller's pointer, so the block has to outlive its use here. The hash is refreshed
    // after the pointer is set, as it has to describe the new block.
    void UseBlock(MaterialPropertyBlock* block)
    {
        m_CustomProperties = block;
        RehashPropertyBlock();
    }
};

TEST_F(RenderLoopTest, CustomPropertiesReachOnlyTheNamesTheSubshaderUses)
{
    // The shader declares both colours, but its only pass reads just _Color. That separates a
    // property that is declared from one that is used.
    Shader* shader = MakeShader("Shader \"LoopTest/Color\" { Properties { _Color (\"Color\", Color) = (1,1,1,1)"
                                " _Unread (\"Unread\", Color) = (1,1,1,1) } SubShader { Pass { Color [_Color] } } }");
    Material* material = MakeMaterial(shader);
    const int color = FastPropertyName("_Color").index;
    const int unread = FastPropertyName("_Unread").index;
    // A name the shader does not declare, to check that applying the block adds no property to the
    // material.
    const int missingFloat = FastPropertyName("_LoopTestNoSuchFloat").index;
    MaterialPropertyBlock block;
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    block.AddPropertyVector(color, blue);
    block.AddPropertyVector(unread, blue);
    block.AddPropertyFloat(missingFloat, 3.0f);
    PropertyBlockRenderer renderer;

    renderer.ApplyCustomProperties(*material, shader, 0); // no block yet: nothing
    EXPECT_EQ(material->GetColor(color), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(renderer.GetPropertyBlockHash(), 0u);

    renderer.UseBlock(&block);
    EXPECT_NE(renderer.GetPropertyBlockHash(), 0u);
    // The shader has one subshader, index 0, so 5 is out of range and the material must keep its
    // white.
    renderer.ApplyCustomProperties(*material, shader, 5); // a subshader the shader lacks: nothing
    EXPECT_EQ(material->GetColor(color), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    renderer.ApplyCustomProperties(*material, shader, 0);
    EXPECT_EQ(material->GetColor(color), ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(material->GetColor(unread), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)); // not read by the pass
    EXPECT_FALSE(material->HasProperty(missingFloat));

    // Equal values, equal hashes.
    MaterialPropertyBlock same = block;
    PropertyBlockRenderer other;
    other.UseBlock(&same);
    EXPECT_EQ(other.GetPropertyBlockHash(), renderer.GetPropertyBlockHash());
    // Both renderers let go of the blocks while those still exist.
    renderer.UseBlock(nullptr);
    other.UseBlock(nullptr);
}
} // namespace

namespace
{
// The render loop finds the two depth shaders by these names, so they must match exactly. Each has
// one pass for objects tagged A, so each depth texture that is rendered adds one draw.
const char* const kDepthShaderText =
    "Shader \"Hidden/Camera-DepthTexture\" { SubShader { Tags { \"RenderType\"=\"A\" } Pass { Color (1,1,1,1) } } }";
const char* const kDepthNormalsShaderText =
    "Shader \"Hidden/Camera-DepthNormalTexture\" { SubShader { Tags { \"RenderType\"=\"A\" } Pass { Color (1,1,1,1) } }"
    " }";

TEST_F(RenderLoopTest, CameraDepthTexturesDrawOnlyTheWantedPasses)
{
    GameManager* savedMapper = GetManagerPtrFromContext(kScriptMapperSlot);
    ScriptMapper* mapper = CreateObjectFromCode<ScriptMapper>();
    // Takes the place of the current mapper for this test, so shader lookups by name go to the two
    // shaders added below.
    SetManagerPtrInContext(kScriptMapperSlot, mapper);
    for (const char* text : {kDepthShaderText, kDepthNormalsShaderText})
    {
        Shader* shader = MakeShader(text);
        mapper->m_Shaders.Add(PPtr<Shader>(shader), shader->GetShaderName());
    }
    // Holds the values SetUp left, with render textures off. They are put back at the end of the
    // test, and TearDown then restores the ones from before the fixture.
    const GraphicsCaps savedCaps = gGraphicsCaps;
    gGraphicsCaps.hasRenderToTexture = true;
    gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth] = true;
    LoopTestRenderer& renderer = AddRenderer(Vector3f(0, 0, 5), {MakeMaterial(MakeShader(kTaggedObjectShaderA))});
    // Run only to fill the opaque queue, which the calls below take as their list of objects to
    // draw.
    Run(kRenderPathForward);
    ASSERT_EQ(Loop().opaqueQueue.size(), 1u);
    RenderTexture& depth = MakeObject<RenderTexture>();
    RenderTexture& normals = MakeObject<RenderTexture>();

    // The draw count adds up the passes: both bits give 2, and depth-normals alone gives 1. The
    // last row shows that a null depth texture stops the depth-normals pass too, although its own
    // target is supplied.
    const struct
    {
        const char* what;
        UInt32 mode;
        bool opaqueStage;
        RenderTexture* depthTexture;
        size_t draws;
    } cases[] = {
        {"depth and depth-normals", kCameraDepthTextureBit | kCameraDepthNormalsTextureBit, false, &depth, 2},
        {"depth-normals only: no depth pass", kCameraDepthNormalsTextureBit, false, &depth, 1},
        {"the opaque stage draws no depth pass", kCameraDepthTextureBit, true, &depth, 0},
        {"no depth texture: nothing", kCameraDepthTextureBit | kCameraDepthNormalsTextureBit, false, nullptr, 0},
    };
    for (const auto& c : cases)
    {
        m_Camera->SetDepthTextureMode(c.mode);
        // Also drops the draws left by the Run above, which would otherwise be counted in the
        // first case.
        renderer.draws.clear();
        RenderLoop::RenderCameraDepthTextures(*m_Camera, c.depthTexture, &normals, Loop().opaqueQueue, false,
                                              c.opaqueStage, false);
        EXPECT_EQ(renderer.draws.size(), c.draws) << c.what;
    }
    gGraphicsCaps = savedCaps;
    // The slot gets its old mapper back before the temporary one is destroyed, so it never points
    // to a dead object.
    SetManagerPtrInContext(kScriptMapperSlot, savedMapper);
    DestroyObjectChecked(mapper);
}
} // namespace
