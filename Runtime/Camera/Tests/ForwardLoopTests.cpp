// The forward loop on the recording device: which passes each object gets, in
// which order they draw, additive lights and their scissor, batching breaks,
// and the shadow keywords and values the passes read.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraSettings.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"

namespace
{
// The base pass is index 0 and the additive pass index 1. An object with three point lights
// therefore draws four times, and an object with no additive light draws pass 0 alone.
const char* const kForwardShader =
    "Shader \"Test/ForwardBaseAdd\" { SubShader {"
    " Pass { Tags { \"LightMode\" = \"ForwardBase\" } Color (1,1,1,1) }"
    " Pass { Tags { \"LightMode\" = \"ForwardAdd\" } Color (1,1,1,1) } } }";
// There is no forward pass here, so the forward loop has to fall back to these. The indices matter
// to the tests: 0 is unlit, 1 lightmapped and 2 lightmapped with RGBM.
const char* const kVertexLitShader =
    "Shader \"Test/VertexLitOnly\" { SubShader {"
    " Pass { Tags { \"LightMode\" = \"Vertex\" } Color (1,1,1,1) }"
    " Pass { Tags { \"LightMode\" = \"VertexLM\" } Color (1,1,1,1) }"
    " Pass { Tags { \"LightMode\" = \"VertexLMRGBM\" } Color (1,1,1,1) } } }";
// Both passes suit the forward loop without any light, which makes every object using this shader
// multi-pass.
const char* const kTwoPassShader =
    "Shader \"Test/TwoPass\" { SubShader {"
    " Pass { Tags { \"LightMode\" = \"Always\" } Color (1,1,1,1) }"
    " Pass { Tags { \"LightMode\" = \"ForwardBase\" } Color (1,1,1,1) } } }";
// All three passes are chosen for an unlit object. The two Always passes sit on either side of the
// ForwardBase one, so the expected 0, 1, 2 order shows sorting by pass index and not grouping by
// light mode.
const char* const kThreePassShader =
    "Shader \"Test/ThreePass\" { SubShader {"
    " Pass { Tags { \"LightMode\" = \"Always\" } Color (1,1,1,1) }"
    " Pass { Tags { \"LightMode\" = \"ForwardBase\" } Color (1,1,1,1) }"
    " Pass { Tags { \"LightMode\" = \"Always\" } Color (1,1,1,1) } } }";
// With a single suitable pass, neighbouring objects that share the material can be drawn as one
// batch.
const char* const kOnePassShader =
    "Shader \"Test/OnePass\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } Color (1,1,1,1) } } }";
// Used where shadows are received or collected: the additive pass declares ShadowSupport for
// additional lights, and a third pass serves shadow collection.
const char* const kShadowedShader =
    "Shader \"Test/Shadowed\" { SubShader {"
    " Pass { Tags { \"LightMode\" = \"ForwardBase\" } Color (1,1,1,1) }"
    " Pass { Tags { \"LightMode\" = \"ForwardAdd\" \"ShadowSupport\" = \"True\" } Color (1,1,1,1) }"
    " Pass { Tags { \"LightMode\" = \"ShadowCollector\" } Color (1,1,1,1) } } }";
// Pass 0 is refused while the soft vegetation option is off. The unconditional pass 1 is then the
// one chosen, so the pass index tells the test which way the decision went.
const char* const kSoftVegetationShader =
    "Shader \"Test/SoftVegetation\" { SubShader {"
    " Pass { Tags { \"LightMode\" = \"ForwardBase\" \"RequireOptions\" = \"SoftVegetation\" } Color (1,1,1,1) }"
    " Pass { Tags { \"LightMode\" = \"Always\" } Color (1,1,1,1) } } }";

// The cast is unchecked, so this may be called only while a recording device is current. SetUp
// installs one for the whole life of a test.
RecordingGfxDevice& Recorder() { return static_cast<RecordingGfxDevice&>(GetGfxDevice()); }

// A renderer that names itself in the device's call list when drawn.
class RecordingRenderer final : public BaseRenderer
{
public:
    RecordingRenderer(std::string name, const Vector3f& center) : BaseRenderer(kRendererMesh), m_Name(std::move(name))
    {
        // The bounds are written by hand and marked up to date, and UpdateTransformInfo does
        // nothing, so they stay at center plus or minus 0.5. A center of (2, 0, -5) gives a box
        // from (1.5, -0.5, -5.5) to (2.5, 0.5, -4.5).
        m_TransformDirty = false;
        m_BoundsDirty = false;
        m_TransformInfo.worldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
        m_TransformInfo.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f));
    }
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    void Render(int subsetIndex, const ChannelAssigns&) override { Recorder().Record("Draw", m_Name); }
    // Joins the names in batch order, so renderers a and b drawn together are recorded as
    // DrawBatch with "a+b". Each entry is cast to this class, so a queue under test must not mix
    // in other renderer types.
    void RenderMultiple(const BatchInstanceData* entries, size_t count, const ChannelAssigns&) override
    {
        std::string names;
        for (size_t i = 0; i < count; ++i)
            names += (i != 0 ? "+" : "") + static_cast<RecordingRenderer*>(entries[i].renderer)->m_Name;
        Recorder().Record("DrawBatch", names);
    }
    // This changes the renderer alone. The queue node carries its own lightmap index, which a test
    // must set to match.
    void SetLightmapped(int index) { m_LightmapIndex = UInt8(index); }
    int GetStaticBatchIndex() const override { return staticBatch; }
    // Zero stands for no static batch. A test that sets another value also puts it in the queue
    // node's staticBatchKey.
    int staticBatch = 0;

private:
    std::string m_Name;
};

// A readable form of one ForwardPassEntry: the object's index in the queue plus the fields
// unpacked from its sort key.
struct PassSeen
{
    int object;
    int pass;
    int lightMode;
    // Set on the entry of the first pass chosen for the object, which need not be pass 0 of the
    // shader: the soft vegetation fallback has it on pass 1.
    bool first;
    // Set on every entry of an object that has more than one chosen pass, the first included.
    bool multi;
};

// Builds by hand what culling would normally deliver: a camera, visible nodes, per-object light
// lists and a render queue. A test adds lights and nodes, then either calls Prepare to inspect the
// sorted passes or runs the loop and reads the recorded calls. Global state is saved in SetUp and
// restored in TearDown, so tests do not depend on one another.
class ForwardLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cameratest::EnsureCameraRuntime();
        // The caps and keywords are global and are changed from here on, by SetUp, by the tests
        // and by the loop itself, so the copies must be taken first.
        m_Caps = gGraphicsCaps;
        m_Keywords = g_ShaderKeywords;
        GraphicsCaps& caps = gGraphicsCaps;
        caps.hasRenderToTexture = caps.hasRenderToCubemap = true;
        caps.npotRenderTextureLevel = 2;
        caps.hasDepthTextures = true;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        // Ownership has to be noted before the create call, because afterwards the pointer is set
        // whether or not this fixture made the pool. The property sheet below follows the same
        // pattern.
        m_OwnPool = GetTempRenderTexturePool() == nullptr;
        CreateTempRenderTexturePool();
        m_OwnSheet = ShaderKit::g_GlobalProperties == nullptr;
        ShaderKit::CreateGlobalProperties();
        SetCameraSettings(m_Queries);
        GameObject* go = CreateGameObject(EngineString("Camera"), "Transform", "Camera", nullptr);
        // Objects are remembered by instance ID instead of by pointer, so TearDown can look each
        // one up and skip any that no longer exists.
        m_Objects.push_back(go->GetInstanceID());
        m_Camera = static_cast<Camera*>(go->QueryComponentExactClassID(kCameraClassID));
        m_Results = std::make_unique<CameraCullingResults>();
        // Queue nodes keep pointers into this array. Growing past the reserved 16 would move the
        // elements and leave those pointers dangling, so a test that needs more nodes must raise
        // the number first.
        m_Results->visibleNodes.reserve(16);
        m_Loop.camera = m_Camera;
        m_Loop.currentCullResults = m_Results.get();
        // Shadows are off unless a test supplies cull data, usually through TurnShadowsOn.
        m_Loop.shadowCullData = nullptr;
        // The scissor tests depend on this size: a light rectangle of (0.5, 0, 0.5, 0.5) becomes
        // (100, 0, 100, 50) in pixels.
        m_Loop.renderRect = Rectf(0.0f, 0.0f, 200.0f, 100.0f);
        m_Loop.queueFirst = kOpaqueQueueFirst;
        m_Loop.queueEnd = kOpaqueQueueEnd;
    }
    // Undoes SetUp roughly backwards: the loop lets go of its pointers, then renderers and scene
    // objects go, then the pool and property sheet, and the device after them. The saved globals
    // are written back last.
    void TearDown() override
    {
        m_Loop.shadowCullData = nullptr;
        m_Loop.camera = nullptr;
        m_Loop.currentCullResults = nullptr;
        m_Results.reset();
        m_Renderers.clear();
        // Reverse creation order destroys a material before the shader it was made from.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectChecked(object);
        SetCameraSettings(CameraSettings());
        // A pool that existed before the test is left alone. One made here has its textures
        // released before it is destroyed.
        if (m_OwnPool)
        {
            GetTempRenderTexturePool()->ReleaseAll();
            DestroyTempRenderTexturePool();
        }
        if (m_OwnSheet)
            ShaderKit::DestroyGlobalProperties();
        m_Device.reset();
        gGraphicsCaps = m_Caps;
        g_ShaderKeywords = m_Keywords;
    }

    Material* MakeMaterial(const char* text)
    {
        Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        // The shader is registered ahead of its material, which gives TearDown the order it needs.
        m_Objects.push_back(shader->GetInstanceID());
        shader->SetScript(EngineString(text));
        Material* material = Material::CreateForShader(shader, 0);
        m_Objects.push_back(material->GetInstanceID());
        return material;
    }
    // One node of the queue: its renderer, visible record and per-object lights.
    RecordingRenderer& AddNode(const std::string& name, Material* material, const Vector3f& center,
                               const std::vector<int>& lights = {}, int renderQueue = 2000)
    {
        // The renderer lives on the heap, so the returned reference and the pointer in the visible
        // node stay valid as the vector grows.
        m_Renderers.push_back(std::make_unique<RecordingRenderer>(name, center));
        RecordingRenderer& renderer = *m_Renderers.back();
        VisibleNode visible;
        static_cast<BaseRenderer::TransformInfo&>(visible).worldAABB = renderer.GetWorldBounds();
        visible.localAABB = renderer.GetLocalBounds();
        visible.renderer = &renderer;
        m_Results->visibleNodes.push_back(visible);
        // The offsets table has one more entry than there are nodes: node i owns the light indices
        // from offsets[i] up to, but not including, offsets[i + 1]. A first node with lights {0,
        // 1, 2} gives {0, 3}, and a second without lights gives {0, 3, 3}.
        if (m_Results->perObjectLightOffsets.empty())
            m_Results->perObjectLightOffsets.push_back(0);
        for (int light : lights)
            m_Results->perObjectLightIndices.push_back(light);
        // Runs for a node without lights too. Skipping it would shift the ranges of all the nodes
        // that follow.
        m_Results->perObjectLightOffsets.push_back(int(m_Results->perObjectLightIndices.size()));

        RenderQueueNode node = {};
        node.material = material;
        node.renderQueue = SInt16(renderQueue);
        node.subshaderIndex = -1;
        // 255 marks a node without a lightmap. Such nodes get the unlit Vertex pass in the pass
        // choice test, while the one set to 0 gets VertexLM.
        node.lightmapIndex = 255;
        // A larger value means nearer: z 3 gives -3 and z 9 gives -9, and the opaque order test
        // expects the object at 3 first.
        node.sortDistance = -center.z;
        // Points into the results array, so the queue must be cleared whenever visibleNodes is.
        node.visibleNode = &m_Results->visibleNodes.back();
        node.shader = material->GetShader();
        m_Queue.push_back(node);
        return renderer;
    }
    // A point light at position whose screen rectangle is rect.
    Light& AddPointLight(const Vector3f& position, const Rectf& rect, int shadowType = 0)
    {
        GameObject* go = CreateGameObject(EngineString("Light"), "Transform", "Light", nullptr);
        m_Objects.push_back(go->GetInstanceID());
        static_cast<Transform*>(go->GetTransformComponent())->SetPosition(position);
        Light* light = static_cast<Light*>(go->QueryComponentExactClassID(kLightClassID));
        light->SetType(kLightPoint);
        light->SetRange(50.0f);
        light->SetIntensity(1.0f);
        ActiveLight active;
        active.light = light;
        active.type = kLightPoint;
        active.hasScreenRect = true;
        active.screenRect = rect;
        active.cullingMask = 0xFFFFFFFFu;
        // The half size of 50 matches the light's range, so culling by bounds and by range agree.
        active.bounds = AABB(position, Vector3f(50.0f, 50.0f, 50.0f));
        // The flag has to agree with the shadow type given to the light itself a few lines down,
        // since the loop is handed this record and the light together.
        active.mayCastShadows = shadowType != 0;
        ShadowSettings shadows;
        shadows.m_Type = shadowType;
        light->SetShadows(shadows);
        // The position in this list is the number that AddNode's lights argument refers to.
        m_Results->activeLights.lights.push_back(active);
        m_Results->activeLights.pointCount++;
        return *light;
    }
    // The main directional light, first in the list, with hard shadows.
    Light& AddMainDirectionalLight()
    {
        GameObject* go = CreateGameObject(EngineString("Sun"), "Transform", "Light", nullptr);
        m_Objects.push_back(go->GetInstanceID());
        Light* light = static_cast<Light*>(go->QueryComponentExactClassID(kLightClassID));
        light->SetType(kLightDirectional);
        ShadowSettings shadows;
        shadows.m_Type = 1;
        light->SetShadows(shadows);
        ActiveLight active;
        active.light = light;
        active.type = kLightDirectional;
        active.mayCastShadows = true;
        active.cullingMask = 0xFFFFFFFFu;
        active.screenRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        dynamic_array<ActiveLight>& lights = m_Results->activeLights.lights;
        // Inserting at the front moves lights already listed up by one. Light indices given to
        // AddNode must therefore count the sun as 0, and are easiest to follow when the sun is
        // added first.
        lights.insert(lights.begin(), active);
        m_Results->activeLights.hasMainLight = true;
        m_Results->activeLights.directionalCount++;
        return *light;
    }
    // Shadows on: every object within 100 of the origin is in range.
    void TurnShadowsOn()
    {
        m_Queries.shadows = 1;
        SetCameraSettings(m_Queries);
        m_CullData.useSphereCulling = true;
        m_CullData.shadowCullRadius = 100.0f;
        // The square is stored beside the radius and must be kept in step with it: 100 * 100 =
        // 10000.
        m_CullData.shadowCullSquareRadius = 10000.0f;
        // Same value as shadowDistance in the camera settings, so both sources agree on how far
        // shadows reach.
        m_CullData.shadowDistance = 50.0f;
        m_CullData.camera = m_Camera;
        // The cull data is a fixture member, so the pointer stays valid for the rest of the test.
        m_Loop.shadowCullData = &m_CullData;
    }
    // Runs the whole loop, draws included, with no target texture and no clear. Use PreparedPasses
    // to see the sorted passes without drawing.
    void Run(bool opaque)
    {
        DoForwardShaderRenderLoop(m_Loop, m_Queue, opaque, false, nullptr, m_Results->activeLights, false, false);
    }
    // Prepares a loop without drawing and copies out its entries in sorted order. The copy is
    // needed because the loop, and the entries it owns, are gone on return.
    std::vector<PassSeen> PreparedPasses(bool opaque = true)
    {
        ForwardShaderRenderLoop loop(m_Loop, m_Queue);
        loop.Prepare(opaque, m_Results->activeLights, false);
        std::vector<PassSeen> seen;
        // The sort key packs the pass index in its low bits and the light mode in eight bits at
        // the type shift, with single bits for first pass and multi-pass.
        for (const ForwardPassEntry& entry : loop.GetPassEntries())
            seen.push_back({entry.index, int(entry.key & kSortForwardPassIndexMask),
                            int((entry.key >> kSortForwardPassTypeShift) & 0xFF), (entry.key & kSortForwardFirstPassBit) != 0,
                            (entry.key & kSortForwardMultiPassBit) != 0});
        return seen;
    }
    // The draws (and the scissor changes), in order.
    std::string DrawTrace(bool withScissor = false) const
    {
        std::string trace;
        for (const RecordedCall& call : Recorder().GetCalls())
        {
            // Calls are joined by single spaces, so a whole run compares as one string such as
            // "Draw(a) Draw(b)".
            if (call.name == "Draw" || call.name == "DrawBatch")
                trace += (trace.empty() ? "" : " ") + call.name + "(" + call.arguments + ")";
            else if (withScissor && (call.name == "SetScissorRect" || call.name == "DisableScissor"))
                trace += (trace.empty() ? "" : " ") + call.name + (call.arguments.empty() ? "" : "(" + call.arguments + ")");
        }
        return trace;
    }

    GraphicsCaps m_Caps;
    ShaderKeywordSet m_Keywords;
    // True when SetUp created the pool, which makes TearDown responsible for destroying it.
    // m_OwnSheet does the same for the global property sheet.
    bool m_OwnPool = false;
    bool m_OwnSheet = false;
    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
    // Four pixel lights, shadows (as the test sets them) out to 50.
    CameraSettings m_Queries{.shadows = 0, .shadowDistance = 50.0f, .pixelLightCount = 4};
    Camera* m_Camera = nullptr;
    std::unique_ptr<CameraCullingResults> m_Results;
    // Held by pointer so that renderers keep their addresses. They stay until TearDown even when a
    // test clears the queue between rows.
    std::vector<std::unique_ptr<RecordingRenderer>> m_Renderers;
    ShadowCullData m_CullData;
    RenderLoop m_Loop;
    RenderQueue m_Queue = RenderQueue(kMemRenderer);
    // In creation order, which TearDown walks backwards.
    std::vector<SInt32> m_Objects;
};
} // namespace

TEST(ForwardPassSuitability, Table)
{
    using namespace ShaderKit;
    struct Case
    {
        // A pass requiring 1 is refused at quality 0 and accepted at quality 1, while one
        // requiring nothing is accepted at either.
        UInt32 quality, required;
        int mode;
        bool lightmapped, rgbm, fallback, additive, expected;
    };
    // Without fallback, Always and ForwardBase pass, and ForwardAdd needs the additive flag. With
    // fallback the vertex modes take over: Vertex for unlit objects, VertexLM for lightmapped ones
    // without RGBM and VertexLMRGBM for those with it. The last row shows fallback refusing
    // ForwardBase even when additive is set.
    const Case cases[] = {
        {0, 0, kLightModeAlways, false, false, false, false, true},
        {0, 0, kLightModeForwardBase, false, false, false, false, true},
        {0, 0, kLightModeForwardAdd, false, false, false, false, false},
        {0, 0, kLightModeForwardAdd, false, false, false, true, true},
        {0, 0, kLightModeVertex, false, false, false, false, false},
        {0, 0, kLightModeShadowCaster, false, false, false, false, false},
        {0, 1, kLightModeForwardBase, false, false, false, false, false}, // soft vegetation off
        {1, 1, kLightModeForwardBase, false, false, false, false, true},
        {1, 0, kLightModeForwardBase, false, false, false, false, true},
        {0, 0, kLightModeAlways, true, false, true, false, true},
        {0, 0, kLightModeVertex, false, false, true, false, true},
        {0, 0, kLightModeVertex, true, false, true, false, false},
        {0, 0, kLightModeVertexLM, true, false, true, false, true},
        {0, 0, kLightModeVertexLM, true, true, true, false, false},
        {0, 0, kLightModeVertexLM, false, false, true, false, false},
        {0, 0, kLightModeVertexLMRGBM, true, true, true, false, true},
        {0, 0, kLightModeVertexLMRGBM, true, false, true, false, false},
        {0, 0, kLightModeForwardBase, false, false, true, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPassSuitable(c.quality, c.required, c.mode, c.lightmapped, c.rgbm, c.fallback, c.additive),
                  c.expected)
            << "mode " << c.mode << " lightmapped " << c.lightmapped << " rgbm " << c.rgbm << " fallback "
            << c.fallback;
}

TEST_F(ForwardLoopTest, PassChoicePerShaderAndLightmap)
{
    using namespace ShaderKit;
    Material* vertexLit = MakeMaterial(kVertexLitShader);
    Material* forward = MakeMaterial(kForwardShader);
    Material* soft = MakeMaterial(kSoftVegetationShader);
    AddNode("unlit", vertexLit, Vector3f(0.0f, 0.0f, 5.0f));
    AddNode("lightmapped", vertexLit, Vector3f(1.0f, 0.0f, 5.0f)).SetLightmapped(0);
    AddNode("noadd", forward, Vector3f(2.0f, 0.0f, 5.0f));
    AddNode("soft", soft, Vector3f(3.0f, 0.0f, 5.0f));
    // Node 1 is the object named "lightmapped". Its queue record has to match the index set on the
    // renderer above.
    m_Queue[1].lightmapIndex = 0;

    const std::vector<PassSeen> seen = PreparedPasses();
    struct Expected
    {
        int object, pass, lightMode;
    };
    // The vertex-lit fallback draws VERTEX unlit and VERTEXLM lightmapped (never the
    // RGBM pass on these devices); no additive light, no FORWARDADD; the soft
    // vegetation pass waits for the quality setting.
    const Expected expected[] = {
        {0, 0, kLightModeVertex}, {1, 1, kLightModeVertexLM}, {2, 0, kLightModeForwardBase}, {3, 1, kLightModeAlways}};
    // With the count fixed at four and four different entries looked for below, finding them all
    // also rules out any extra pass.
    ASSERT_EQ(seen.size(), std::size(expected));
    for (const Expected& e : expected)
    {
        // The entries are searched and not compared by position, because the order between
        // different materials is not what this test is about.
        bool found = false;
        for (const PassSeen& s : seen)
            found |= s.object == e.object && s.pass == e.pass && s.lightMode == e.lightMode && s.first && !s.multi;
        EXPECT_TRUE(found) << "object " << e.object << " pass " << e.pass;
    }
}

TEST_F(ForwardLoopTest, MultiPassBitsAndOpaqueOrder)
{
    Material* three = MakeMaterial(kThreePassShader);
    // The farther object is added first and becomes object 0, so an order that merely followed
    // insertion would fail.
    AddNode("far", three, Vector3f(0.0f, 0.0f, 9.0f));
    AddNode("near", three, Vector3f(0.0f, 0.0f, 3.0f));
    const std::vector<PassSeen> seen = PreparedPasses();
    // Two objects with three passes each.
    ASSERT_EQ(seen.size(), 6u);
    // First passes first, then by pass index, nearest first within a pass.
    const int order[6][2] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}, {1, 2}, {0, 2}};
    for (size_t i = 0; i < seen.size(); ++i)
    {
        EXPECT_EQ(seen[i].object, order[i][0]) << i;
        EXPECT_EQ(seen[i].pass, order[i][1]) << i;
        EXPECT_TRUE(seen[i].multi) << i;
        EXPECT_EQ(seen[i].first, seen[i].pass == 0) << i;
    }
}

TEST_F(ForwardLoopTest, ThreeAdditiveLightsScissoredAndRestored)
{
    Material* forward = MakeMaterial(kForwardShader);
    // Rectangles are fractions of the view. The third light's (0.25, 0.5, 0.5, 0.5) becomes (50,
    // 50, 100, 50) in a view of 200 x 100.
    AddPointLight(Vector3f(0.0f, 1.0f, 4.0f), Rectf(0.0f, 0.0f, 0.5f, 0.5f));
    AddPointLight(Vector3f(1.0f, 1.0f, 4.0f), Rectf(0.5f, 0.0f, 0.5f, 0.5f));
    AddPointLight(Vector3f(2.0f, 1.0f, 4.0f), Rectf(0.25f, 0.5f, 0.5f, 0.5f));
    AddNode("lit", forward, Vector3f(0.0f, 0.0f, 5.0f), {0, 1, 2});
    // The base pass, then one additive draw per light inside its rectangle of the
    // 200 x 100 view, the scissor put back as it was after each.
    struct Case
    {
        bool scissorOn;
        const char* restore;
    };
    // The second row starts with a scissor already set, so restoring must bring back that exact
    // rectangle and not just switch the scissor off.
    const Case cases[] = {{false, "DisableScissor"}, {true, "SetScissorRect(10, 20, 30, 40)"}};
    for (const Case& c : cases)
    {
        if (c.scissorOn)
            Recorder().SetScissorRect(10, 20, 30, 40);
        else
            Recorder().DisableScissor();
        // Cleared after the starting state is set, so that the setup call does not show up in the
        // trace.
        Recorder().ClearCalls();
        Run(true);
        const std::string r = c.restore;
        // The trace ends with two restores: one belongs to the third light, like those after the
        // first two, and the other closes the run.
        EXPECT_EQ(DrawTrace(true), "Draw(lit) SetScissorRect(0, 0, 100, 50) Draw(lit) " + r +
                                       " SetScissorRect(100, 0, 100, 50) Draw(lit) " + r +
                                       " SetScissorRect(50, 50, 100, 50) Draw(lit) " + r + " " + r);
        EXPECT_EQ(Recorder().IsScissorEnabled(), c.scissorOn);
    }
}

TEST_F(ForwardLoopTest, TwoPassObjectsAreNotMerged)
{
    // The vertex-lit counterpart of kTwoPassShader: both of its passes suit an unlit object in the
    // vertex-lit loop.
    const char* const kTwoPassVertexLit =
        "Shader \"Test/TwoPassVertexLit\" { SubShader {"
        " Pass { Tags { \"LightMode\" = \"Vertex\" } Color (1,1,1,1) }"
        " Pass { Tags { \"LightMode\" = \"Always\" } Color (1,1,1,1) } } }";
    struct Case
    {
        const char* shader;
        bool vertexLitLoop;
        int staticBatch;
        const char* expected;
    };
    // Unmerged two-pass objects draw pass by pass, a and b for the first pass and then both again
    // for the second. A nonzero static batch turns each of those pairs into one DrawBatch.
    const Case cases[] = {
        {kOnePassShader, false, 0, "DrawBatch(a+b)"},
        {kTwoPassShader, false, 0, "Draw(a) Draw(b) Draw(a) Draw(b)"},
        {kVertexLitShader, true, 0, "DrawBatch(a+b)"},
        {kTwoPassVertexLit, true, 0, "Draw(a) Draw(b) Draw(a) Draw(b)"},
        // A static batch's parts merge whatever their pass count.
        {kTwoPassShader, false, 7, "DrawBatch(a+b) DrawBatch(a+b)"},
        {kTwoPassVertexLit, true, 7, "DrawBatch(a+b) DrawBatch(a+b)"},
    };
    for (const Case& c : cases)
    {
        // The queue points into visibleNodes, so the two are emptied together. Clearing the
        // offsets lets AddNode start the table at 0 again.
        m_Queue.clear();
        m_Results->visibleNodes.clear();
        m_Results->perObjectLightOffsets.clear();
        Material* material = MakeMaterial(c.shader);
        for (const char* name : {"a", "b"})
        {
            // Depths 5 and 6 put a in front of b, which fixes the opaque order in the expected
            // strings.
            AddNode(name, material, Vector3f(0.0f, 0.0f, name[0] == 'a' ? 5.0f : 6.0f)).staticBatch = c.staticBatch;
            m_Queue.back().staticBatchKey = c.staticBatch;
        }
        Recorder().ClearCalls();
        if (c.vertexLitLoop)
            RenderVertexLitQueue(m_Loop, m_Queue, true, m_Results->activeLights, false, false);
        else
            Run(true);
        EXPECT_EQ(DrawTrace(), c.expected) << c.shader << " " << c.staticBatch;
    }
}

namespace
{
class RecordingHook final : public Renderable
{
public:
    // Recorded in the same call list as the draws, so the hook's place among them can be read
    // directly from the trace.
    void RenderRenderable(const CameraCullingResults&) override { Recorder().Record("Hook", ""); }
};
} // namespace

TEST_F(ForwardLoopTest, QueueHookRunsBeforeTheFirstObjectAtItsQueueInTheTransparentRangeOnly)
{
    // Checked before creating, so that a manager which was already there is neither replaced nor
    // destroyed at the end.
    const bool ownManager = GetCameraManagerPtr() == nullptr;
    if (ownManager)
        CreateCameraManager();
    RecordingHook hook;
    GetCameraManager().AddRenderable(3000, &hook);
    Material* forward = MakeMaterial(kOnePassShader);
    Material* vertexLit = MakeMaterial(kVertexLitShader);
    // The hook is registered at 3000. In the first row a at 2600 draws, the hook runs, and then b
    // at 3000 and c at 3100 follow.
    const struct
    {
        std::vector<int> queues;
        bool opaque;
        const char* expected;
    } rows[] = {
        {{2600, 3000, 3100}, false, "a Hook b c"},
        {{2600, 2900}, false, "a b Hook"}, // none at 3000 or above: at the end
        {{2000, 2400}, true, "a b"},       // the opaque range ends at 2501
    };
    // Both loops have to place the hook at the same point, so they share one table.
    for (bool forwardLoop : {true, false})
    {
        for (const auto& row : rows)
        {
            m_Queue.clear();
            m_Results->visibleNodes.clear();
            m_Results->perObjectLightOffsets.clear();
            m_Results->perObjectLightIndices.clear();
            const char* names[] = {"a", "b", "c"};
            // Queue numbers rise within each row, so a, b, c is the expected order whatever the
            // depth sort does.
            for (size_t i = 0; i < row.queues.size(); ++i)
                AddNode(names[i], forwardLoop ? forward : vertexLit, Vector3f(0.0f, 0.0f, 5.0f + float(i)), {},
                        row.queues[i]);
            // The range handed to the loop has to cover the row's queue numbers and agree with its
            // opaque flag.
            m_Loop.queueFirst = row.opaque ? kOpaqueQueueFirst : kTransparentQueueFirst;
            m_Loop.queueEnd = row.opaque ? kOpaqueQueueEnd : kTransparentQueueEnd;
            Recorder().ClearCalls();
            if (forwardLoop)
                Run(row.opaque);
            else
                RenderVertexLitQueue(m_Loop, m_Queue, row.opaque, m_Results->activeLights, false, false);
            std::string trace;
            // Single and batched draws both contribute just their names, since merging is not
            // under test here.
            for (const RecordedCall& call : Recorder().GetCalls())
                if (call.name == "Draw" || call.name == "DrawBatch" || call.name == "Hook")
                    trace += (trace.empty() ? "" : " ") + (call.name == "Hook" ? call.name : call.arguments);
            EXPECT_EQ(trace, row.expected) << (forwardLoop ? "forward " : "vertex-lit ") << row.expected;
        }
    }
    // The hook is a local object and has to be unregistered before it goes out of scope. The
    // checks above are EXPECTs, so a failed row still reaches this line.
    GetCameraManager().RemoveRenderable(&hook);
    if (ownManager)
        DestroyCameraManager();
    m_Loop.queueFirst = kOpaqueQueueFirst;
    m_Loop.queueEnd = kOpaqueQueueEnd;
}

TEST_F(ForwardLoopTest, TransparentQueueIsUnshadowedAndKeywordsEndOff)
{
    Material* forward = MakeMaterial(kForwardShader);
    AddNode("glass", forward, Vector3f(0.0f, 0.0f, 5.0f), {}, 3000);
    ShadowCullData cullData;
    m_Loop.shadowCullData = &cullData;
    m_Loop.queueFirst = kTransparentQueueFirst;
    m_Loop.queueEnd = kTransparentQueueEnd;
    ForwardShaderRenderLoop loop(m_Loop, m_Queue);
    loop.Prepare(false, m_Results->activeLights, false);
    EXPECT_TRUE(loop.GetShadowLights().empty());
    EXPECT_TRUE(loop.GetCollectorObjects().empty());
    EXPECT_EQ(loop.GetMainShadowLight(), nullptr);
    // The loop object above was only prepared. A full run is needed to see the state the keywords
    // are left in after drawing.
    Run(false);
    EXPECT_TRUE(g_ShaderKeywords.IsEnabled(GetShadowKeywordIndex(kShadowKeywordOff)));
    // Together with the check above, this requires the off keyword to be the one shadow keyword
    // left enabled.
    for (int keyword = kShadowKeywordDepth; keyword < kShadowKeywordCount; ++keyword)
        EXPECT_FALSE(g_ShaderKeywords.IsEnabled(GetShadowKeywordIndex(keyword))) << GetShadowKeywordName(keyword);
    // The cull data is local to this test, so the loop must not keep pointing at it.
    m_Loop.shadowCullData = nullptr;
}

TEST_F(ForwardLoopTest, ShadowPropsOfA512MapAndAPointLight)
{
    RenderTexture* map = CreateObjectFromCode<RenderTexture>();
    m_Objects.push_back(map->GetInstanceID());
    map->SetWidth(512);
    map->SetHeight(512);
    GameObject* go = CreateGameObject(EngineString("Light"), "Transform", "Light", nullptr);
    m_Objects.push_back(go->GetInstanceID());
    static_cast<Transform*>(go->GetTransformComponent())->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    Light& light = *static_cast<Light*>(go->QueryComponentExactClassID(kLightClassID));
    light.SetType(kLightPoint);
    light.SetRange(4.0f);
    ShadowCullData cullData;
    Matrix4x4f shadowMatrix;
    // A recognisable value in the translation column, looked up again later to show that the
    // matrix arrives in _World2Shadow.
    shadowMatrix.Get(0, 3) = 7.0f;
    const char* const fadeNames[] = {"velmo_LightmapFade", "velmo_ShadowFadeCenterAndType"};
    for (const char* name : fadeNames)
    {
        // An unknown name would give a negative index, so this stops the test before the index is
        // used to write.
        ASSERT_GE(FindBuiltinVectorParam(name), 0) << name;
        // -7 is a marker the real values are not expected to equal. If it is still there after the
        // call, the parameter was not written.
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam(FindBuiltinVectorParam(name), Vector4f(-7, -7, -7, -7));
    }
    SetLightShadowProps(cullData, light, map, shadowMatrix, true);
    // The shadow map is bound through the global property sheet, unlike the vectors and the
    // matrix, which go to the device's builtin values.
    const ShaderKit::TexEnv* shadowTexEnv =
        ShaderKit::g_GlobalProperties->GetTexEnv(FastPropertyName("_ShadowMapTexture").index);
    ASSERT_NE(shadowTexEnv, nullptr);
    EXPECT_EQ(shadowTexEnv->assignedTexture, map->GetTextureID());
    for (const char* name : fadeNames)
        EXPECT_NE(GetGfxDevice().GetBuiltinParamValues().GetVectorParam(FindBuiltinVectorParam(name)).x, -7.0f) << name;

    // A reference to the device's live values, so the results of the second call further down are
    // seen through it as well.
    const BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    // Half a texel of the 512 map: 0.5 / 512 = 1 / 1024. The four offsets are the corners of a
    // one-texel square around the sample, with x changing fastest.
    const float d = 1.0f / 1024.0f;
    const float offsets[4][2] = {{-d, -d}, {d, -d}, {-d, d}, {d, d}};
    const char* names[4] = {"_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3"};
    for (int i = 0; i < 4; ++i)
    {
        const Vector4f& v = values.GetVectorParam(FindBuiltinVectorParam(names[i]));
        EXPECT_FLOAT_EQ(v.x, offsets[i][0]) << names[i];
        EXPECT_FLOAT_EQ(v.y, offsets[i][1]) << names[i];
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.w, 0.0f);
    }
    const Vector4f& range = values.GetVectorParam(FindBuiltinVectorParam("_LightPositionRange"));
    // w holds one over the light's range: 1 / 4 = 0.25.
    EXPECT_FLOAT_EQ(range.w, 0.25f);
    EXPECT_FLOAT_EQ(values.GetMatrixParam(FindBuiltinMatrixParam("_World2Shadow")).Get(0, 3), 7.0f);
    const Vector4f& data = values.GetVectorParam(FindBuiltinVectorParam("_LightShadowData"));
    EXPECT_EQ(data.z, 0.0f); // no shadow fade
    EXPECT_EQ(data.w, 0.0f);

    // A spot light leaves the point light's position alone.
    light.SetType(kLightSpot);
    SetLightShadowProps(cullData, light, map, shadowMatrix, false);
    // Still the value from the point light call. The spot light has the same range, so a rewritten
    // w would look the same here.
    EXPECT_FLOAT_EQ(values.GetVectorParam(FindBuiltinVectorParam("_LightPositionRange")).w, 0.25f);
}

TEST_F(ForwardLoopTest, ShadowReceiversOfTheOpaqueRange)
{
    TurnShadowsOn();
    Material* shadowed = MakeMaterial(kShadowedShader);
    // Added before the point lights, so the sun is light 0, the near light 1 and the far light 2
    // in the lists below.
    AddMainDirectionalLight();
    // View space looks down -z: the near light's range reaches the shadow distance, the far one's does not.
    AddPointLight(Vector3f(0.0f, 1.0f, -10.0f), Rectf(0.0f, 0.0f, 1.0f, 1.0f), 1);
    // With a range of 50 this light reaches no closer than z -150, well past the shadow distance
    // of 50.
    AddPointLight(Vector3f(0.0f, 1.0f, -200.0f), Rectf(0.0f, 0.0f, 1.0f, 1.0f), 1);
    AddNode("receiver", shadowed, Vector3f(2.0f, 0.0f, -5.0f), {0, 1, 2});
    AddNode("caster only", shadowed, Vector3f(-2.0f, 0.0f, -5.0f), {0, 1, 2}).SetReceiveShadows(false);
    // 500 units away, against a shadow cull radius of 100.
    AddNode("out of range", shadowed, Vector3f(0.0f, 0.0f, -500.0f), {0, 1, 2});

    // The queue and lights are the same both times, so the difference in results comes from the
    // opaque flag alone.
    for (bool opaque : {true, false})
    {
        ForwardShaderRenderLoop loop(m_Loop, m_Queue);
        loop.Prepare(opaque, m_Results->activeLights, false);
        if (!opaque)
        {
            // Transparent objects draw without shadows.
            EXPECT_EQ(loop.GetMainShadowLight(), nullptr);
            EXPECT_TRUE(loop.GetShadowLights().empty());
            EXPECT_TRUE(loop.GetCollectorObjects().empty());
            continue;
        }
        ASSERT_NE(loop.GetMainShadowLight(), nullptr);
        EXPECT_EQ(loop.GetMainShadowLight()->type, kLightDirectional);
        // Only the receiver's box: the caster-only object adds nothing.
        EXPECT_EQ(loop.GetMainBounds().m_Min, Vector3f(1.5f, -0.5f, -5.5f));
        EXPECT_EQ(loop.GetMainBounds().m_Max, Vector3f(2.5f, 0.5f, -4.5f));
        // The near point light is the one entry. The sun is reported separately as the main shadow
        // light, and the far light drops out.
        ASSERT_EQ(loop.GetShadowLights().size(), 1u);
        EXPECT_EQ(loop.GetShadowLights()[0].light, &m_Results->activeLights.lights[1]);
        EXPECT_EQ(loop.GetShadowLights()[0].receiverBounds.m_Min, Vector3f(1.5f, -0.5f, -5.5f));
        // Two of the three objects are collected although just one adds to the receiver bounds, so
        // the two results must not be taken for the same set.
        EXPECT_EQ(loop.GetCollectorObjects().size(), 2u);
    }
}

TEST_F(ForwardLoopTest, ScreenSpaceCollectionWithTheCapsFlagForced)
{
    // Set directly in the global caps; TearDown puts the saved copy back.
    gGraphicsCaps.useScreenSpaceShadows = true;
    TurnShadowsOn();
    Material* shadowed = MakeMaterial(kShadowedShader);
    Light& sun = AddMainDirectionalLight();
    AddNode("far", shadowed, Vector3f(0.0f, 0.0f, 9.0f));
    AddNode("near", shadowed, Vector3f(0.0f, 0.0f, 3.0f));
    ForwardShaderRenderLoop loop(m_Loop, m_Queue);
    loop.Prepare(true, m_Results->activeLights, false);
    ASSERT_EQ(loop.GetCollectorObjects().size(), 2u);

    // Sorted by material, then key: the same mesh and transform kind, nearest depth first.
    ShadowCollectorKey keys[2];
    ASSERT_EQ(loop.SortShadowCollectorObjects(keys), 2);
    // Object 1 is "near", added second, so the sort and not the insertion order has put it first.
    EXPECT_EQ(keys[0].object, 1);
    EXPECT_EQ(keys[1].object, 0);
    // Compares the low 14 bits of the key on their own, where the nearer object must not have the
    // larger value.
    EXPECT_LE(keys[0].key & 0x3FFFu, keys[1].key & 0x3FFFu);

    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    // Taken from the pool because CollectShadows gives the map back to it. The test must not
    // release the map again.
    RenderTexture* map = pool.GetTempBuffer(64, 64, 2, 1);
    ASSERT_NE(map, nullptr);
    // Counted with the map already lent. Returning the map takes one off and the collected texture
    // adds one, so the count must come out equal.
    const size_t lent = pool.GetLentCount();
    const Matrix4x4f matrices[4];
    // The first split spans 0.3 to 50 and the other three are empty, running from 50 to 50.
    const float splits[5] = {0.3f, 50.0f, 50.0f, 50.0f, 50.0f};
    const Vector4f spheres[4];
    Recorder().ClearCalls();
    RenderTexture* collected = loop.CollectShadows(map, sun, matrices, splits, spheres, false, false, true);
    ASSERT_NE(collected, nullptr);
    EXPECT_NE(collected, map);
    EXPECT_EQ(pool.GetLentCount(), lent); // the map went back, the collected texture is out
    // Both objects share a material and a mesh, so the collector pass draws them as one batch,
    // nearest first.
    EXPECT_EQ(DrawTrace(), "DrawBatch(near+far)");
    size_t clears = 0;
    // rfind with position 0 is a prefix test, so the clears are counted by how their arguments
    // begin and whatever follows is ignored.
    for (const RecordedCall& call : Recorder().GetCalls())
        clears += call.name == "Clear" && call.arguments.rfind("7, 1, 1, 1, 0", 0) == 0;
    EXPECT_EQ(clears, 1u);
    // The collected texture belongs to the caller, who has to return it to the pool.
    pool.ReleaseTempBuffer(collected);
}

TEST_F(ForwardLoopTest, EmptyRunStillClearsAndSRGBFollowsTheTarget)
{
    // The queue is empty in both rounds, so the clear has to come from the clearFirst flag and not
    // from any object being drawn.
    for (bool clearFirst : {false, true})
    {
        Recorder().ClearCalls();
        DoForwardShaderRenderLoop(m_Loop, m_Queue, true, false, nullptr, m_Results->activeLights, false, clearFirst);
        EXPECT_EQ(Recorder().CountCalls("Clear"), clearFirst ? 1u : 0u);
        EXPECT_EQ(DrawTrace(), "");
    }
    // Linear lighting writes sRGB into the back buffer (no target texture).
    for (bool linear : {false, true})
    {
        // A fresh loop for each setting, so the flag read below can only come from this Prepare
        // call.
        ForwardShaderRenderLoop loop(m_Loop, m_Queue);
        loop.Prepare(true, m_Results->activeLights, linear);
        EXPECT_EQ(loop.GetSRGBWrite(), linear);
    }
}
