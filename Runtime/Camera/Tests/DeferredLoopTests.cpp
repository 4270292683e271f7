// The deferred path's stencil layout, light stencil passes and light shapes,
// and the lightmap binding the loops share.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/LightmapBinding.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/LightmapSettings.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Bits go out in order of layer index, starting from bit 3: layer 2 takes bit 3, 5 takes 2, 8
// takes 1 and 9 takes 0. A layer that finds no bit left, like one that is not excluded, reads -1,
// so callers must test for -1 before shifting by the value.
TEST(DeferredStencil, LayerMapGivesTheFirstFourLayersBitsThreeToZero)
{
    LayerStencilMap map;
    // Five layers excluded: 2, 5, 8, 9, 30.
    BuildLayerStencilMap((1u << 2) | (1u << 5) | (1u << 8) | (1u << 9) | (1u << 30), map);
    // The count covers all five excluded layers, including layer 30, which got no bit; it is not
    // the number of stencil bits in use.
    EXPECT_EQ(map.count, 5);
    const int expected[][2] = {{2, 3}, {5, 2}, {8, 1}, {9, 0}, {30, -1}, {0, -1}, {31, -1}};
    for (const auto& row : expected)
        EXPECT_EQ(map.layerBit[row[0]], row[1]) << row[0];

    // The same map is filled again on purpose: building it must overwrite the bits left by the
    // previous call, not merely add to them.
    BuildLayerStencilMap(0, map);
    EXPECT_EQ(map.count, 0);
    for (int bit : map.layerBit)
        EXPECT_EQ(bit, -1);
}

// Follows one exclusion from the culling masks to the stencil comparison: masks give the excluded
// layers, the layers give bits, and then an object's reference is tested against the light pass's
// reference under its read mask, as the stencil unit would do it.
TEST(DeferredStencil, ExcludedLayersComeFromTheLightsCullingMasks)
{
    const UInt32 allButEight = ~(1u << 8);
    // The result is the union of the layers missing from the masks that are not zero. If a mask of
    // 0 were counted, its complement would exclude all 32 layers and use up the four bits at once.
    const struct
    {
        std::vector<UInt32> masks;
        UInt32 excluded;
    } rows[] = {
        {{}, 0},
        {{~0u}, 0},
        {{allButEight}, 1u << 8},
        {{allButEight, 0}, 1u << 8}, // a mask of 0 takes no part
        {{allButEight, ~(1u << 3)}, (1u << 8) | (1u << 3)},
    };
    // The first row hands over an empty vector, whose data() may be null, so a count of 0 has to
    // be enough to stop the function from reading.
    for (const auto& row : rows)
        EXPECT_EQ(ComputeLightExcludedLayers(row.masks.data(), row.masks.size()), row.excluded);

    // A light without layer 8 excludes the pixels of objects on layer 8.
    LayerStencilMap map;
    BuildLayerStencilMap(1u << 8, map);
    // Layer 8 is the sole excluded layer here, so it gets the first bit, 3, and the light's
    // excluded bits are 1 << 3 = 8.
    const int bits = LightExcludedStencilBits(map, allButEight);
    EXPECT_EQ(bits, 1 << 3);
    // The object's reference is 128 + 64 + 8 = 200. The light reads with 128 | 8 = 136 and
    // compares against 128: 200 & 136 is 136, not 128, so the equal test rejects the pixel.
    const int objectRef = PrePassBaseStencilRef(false, false, true, map.layerBit[8]);
    const DeferredLightPassState pass = DeferredLightPassStateFor(0, false, 0, bits, false, true, false, false);
    EXPECT_NE(objectRef & pass.stencil.readMask, pass.stencilRef & pass.stencil.readMask);
    // An object on layer 0 passes the same test.
    const int otherRef = PrePassBaseStencilRef(false, false, true, map.layerBit[0]);
    // Without a layer bit the reference is 192, and 192 & 136 = 128 equals the light's side, so
    // the pixel is lit. Bit 64 differs as well, but it lies outside the read mask in this mode.
    EXPECT_EQ(otherRef & pass.stencil.readMask, pass.stencilRef & pass.stencil.readMask);
    // A fifth excluded layer has no bit: its objects are lit by every light.
    BuildLayerStencilMap(0x1F, map);
    EXPECT_EQ(LightExcludedStencilBits(map, ~(1u << 4)), 0);
}

// The reference is a sum of independent bits: 128 for every drawn object, 64 when it is neither
// lightmapped nor probe-lit, 32 when it lies outside the shadow range, and 1 << layerBit unless
// that is -1. The lightmapped row beyond the range with layer bit 3 gives 128 + 32 + 8 = 168.
TEST(DeferredStencil, BaseReferencesFromLightmapProbesShadowRangeAndLayer)
{
    const struct
    {
        bool lightmapped, probeLit, inShadowRange;
        int layerBit, ref;
    } rows[] = {
        {false, false, true, -1, 192}, {true, false, true, -1, 128}, {false, true, true, -1, 128},
        {false, false, false, -1, 224}, {true, false, false, 3, 128 | 32 | 8}, {false, false, true, 0, 193},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PrePassBaseStencilRef(row.lightmapped, row.probeLit, row.inShadowRange, row.layerBit), row.ref);
}

// A light needs two passes when it treats pixels with bit 64 set differently from those with it
// clear: the first pass takes base 64, the second base 0. In mode 1 a single or directional light
// manages with one pass at 64, while in mode 2 the flag does not save the second pass.
TEST(DeferredStencil, LightPassesAndReferenceBases)
{
    const struct
    {
        int mode;
        bool singleOrDirectional;
        int passes, base0, base1;
    } rows[] = {{0, false, 1, 0, 0}, {0, true, 1, 0, 0}, {1, true, 1, 64, 64}, {1, false, 2, 64, 0}, {2, true, 2, 64, 0}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(DeferredLightStencilPassCount(row.mode, row.singleOrDirectional), row.passes) << row.mode;
        EXPECT_EQ(DeferredLightStencilBase(row.mode, row.singleOrDirectional, 0), row.base0) << row.mode;
        // The base of a second pass has meaning just for rows that have one, so base1 in the
        // one-pass rows is a filler that is not checked.
        if (row.passes == 2)
        {
            EXPECT_EQ(DeferredLightStencilBase(row.mode, row.singleOrDirectional, 1), row.base1) << row.mode;
        }
    }
}

// Arguments that matter below are, in order, the light's mode, the single-or-directional flag, the
// pass, the excluded stencil bits, whether the volume was marked, whether the light has a volume,
// and the near and far plane flags. Each block changes a few of them and checks what follows in
// the state.
TEST(DeferredStencil, LightPassStates)
{
    // Real-time light, no marking: equal against 128 over the drawn bit and the excluded bits.
    DeferredLightPassState s = DeferredLightPassStateFor(0, false, 0, 8, false, true, false, false);
    // The excluded bit is read but is absent from the reference, so a pixel that carries it cannot
    // compare equal. That is how one equal test both requires bit 128 and refuses the excluded
    // layers.
    EXPECT_EQ(s.stencil.readMask, 128 | 8);
    EXPECT_EQ(s.stencil.writeMask, 255);
    EXPECT_EQ(s.stencilRef, 128);
    EXPECT_EQ(s.stencil.frontFunc, 3);
    EXPECT_EQ(s.stencil.backFunc, 3);
    EXPECT_EQ(s.stencil.frontPassOp, 0);
    EXPECT_EQ(s.cullMode, 2);
    EXPECT_EQ(s.depth.depthFunc, 4);
    EXPECT_FALSE(s.depth.depthWrite);

    // Marked: bit 4 joins the test, and only bit 4 is written, zeroed.
    s = DeferredLightPassStateFor(0, false, 0, 0, true, true, false, false);
    // The reference becomes 144, so just pixels that the marking draw left with bit 4 set are lit.
    EXPECT_EQ(s.stencil.readMask, 128 | 16);
    EXPECT_EQ(s.stencilRef, 128 | 16);
    EXPECT_EQ(s.stencil.writeMask, 16);
    // Clearing the mark while lighting matters because marking inverts the bit: the next light's
    // volume has to start from 0, or its inside and outside would come out swapped.
    EXPECT_EQ(s.stencil.frontPassOp, 1);
    EXPECT_EQ(s.stencil.backZFailOp, 1);

    // Lightmapped light, second pass: the real-time bit and the shadow-range bit are read.
    s = DeferredLightPassStateFor(1, false, 1, 0, false, false, false, false);
    // Mask 224 against 128 asks for bit 64 and bit 32 both clear: lightmapped or probe-lit pixels
    // inside the shadow range. Such an object within range (128) passes, and one beyond it (160)
    // fails.
    EXPECT_EQ(s.stencil.readMask, 192 | 32);
    EXPECT_EQ(s.stencilRef, 128);
    s = DeferredLightPassStateFor(1, false, 0, 0, false, false, false, false);
    // The first pass takes the real-time pixels, with bit 64 set, and leaves the range bit out of
    // the mask, so references 192 and 224 both pass.
    EXPECT_EQ(s.stencil.readMask, 192);
    EXPECT_EQ(s.stencilRef, 192);

    // Volume through the near plane only: back faces with depth greater.
    s = DeferredLightPassStateFor(0, false, 0, 0, false, true, true, false);
    // When the near plane cuts the volume its front faces may be clipped away, so the back faces
    // are drawn instead. The greater test then keeps the pixels whose surface lies in front of the
    // back face.
    EXPECT_EQ(s.cullMode, 1);
    EXPECT_EQ(s.depth.depthFunc, 5);
    s = DeferredLightPassStateFor(0, false, 0, 0, false, false, true, false); // directional
    // The near flag alone changes nothing for a light without a volume; culling stays as in the
    // default state.
    EXPECT_EQ(s.cullMode, 2);

    // Marking: colour off elsewhere, cull off, depth-fail inverts bit 4.
    const DeferredLightPassState mark = DeferredLightMarkingState(0);
    // Inverting on depth failure counts faces by parity. A surface inside the volume hides just
    // the back face, so bit 4 flips once and ends set. A surface in front hides both faces and the
    // bit flips back; one behind hides neither. Culling must therefore be off, and both faces need
    // the same operation.
    EXPECT_EQ(mark.stencil.frontFunc, 8);
    EXPECT_EQ(mark.stencil.writeMask, 16);
    EXPECT_EQ(mark.stencil.frontZFailOp, 5);
    EXPECT_EQ(mark.stencil.backZFailOp, 5);
    EXPECT_EQ(mark.stencil.frontPassOp, 0);
    EXPECT_EQ(mark.stencilRef, 0xC0);
    EXPECT_EQ(mark.cullMode, 0);
    // With argument 6 the front comparison changes from 8 to 6, and the argument is merged into
    // the low bits of the reference: 0xC0 | 6 = 0xC6.
    EXPECT_EQ(DeferredLightMarkingState(6).stencil.frontFunc, 6);
    EXPECT_EQ(DeferredLightMarkingState(6).stencilRef, 0xC6);
}

// A local light falls back to the screen quad when its volume touches both planes; one plane is
// not enough. For point lights the height picks the level of detail with a strict comparison, so
// exactly 0.25 still gives the coarser icosahedron. The directional row gets the quad with no flag
// set and a height of 0.
TEST(DeferredStencil, LightShapes)
{
    const struct
    {
        int type;
        bool nearFlag, farFlag;
        float height;
        DeferredLightShape shape;
    } rows[] = {
        {2, false, false, 0.3f, kLightShapeIcosphere}, {2, false, false, 0.2f, kLightShapeIcosahedron},
        {2, false, false, 0.25f, kLightShapeIcosahedron}, {2, true, false, 0.2f, kLightShapeIcosahedron},
        {2, true, true, 0.2f, kLightShapeQuad}, {0, false, false, 1.0f, kLightShapePyramid},
        {0, true, true, 1.0f, kLightShapeQuad}, {1, false, false, 0.0f, kLightShapeQuad},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ChooseDeferredLightShape(row.type, row.nearFlag, row.farFlag, row.height), row.shape)
            << row.type << " " << row.height;
    // Where the buffer holds exp2(-light), no light is exp2(0) = 1, hence the clear to one for
    // false. With true the clear starts from 0 instead.
    EXPECT_EQ(DeferredLightBufferClearColor(true).x, 0.0f);
    EXPECT_EQ(DeferredLightBufferClearColor(false).w, 1.0f);
}

// Checks the binding through the process-wide state it leaves behind: the enabled keywords and the
// built-in shader parameters. As that state outlives a test, the keyword set is emptied both
// before and after each one.
class LightmapBindingTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        cameratest::EnsureCameraRuntime();
        // The registry has to exist before a keyword name can be turned into the index that the
        // keyword set is tested with.
        ShaderKeywordRegistry::Create();
        g_ShaderKeywords = ShaderKeywordSet();
    }
    void TearDown() override
    {
        DestroyObjects();
        g_ShaderKeywords = ShaderKeywordSet();
    }
    void RunFrame() override {}

    static bool On(const char* name) { return g_ShaderKeywords.IsEnabled(ShaderKeywordRegistry::GetKeywordIndex(name)); }
    // Looks the slot up by its shader name and returns the texture last bound there, so a test can
    // compare it with the ID it expects.
    static TextureID Bound(const char* name)
    {
        return GetBuiltinShaderParamValues().GetTexEnvParam(FindBuiltinTexEnvParam(name)).effectiveTexture;
    }

    // Builds settings with exactly one lightmap set, so 0 is the one index that names a set.
    // Either texture of the set can be left out to reach the cases where a map is missing.
    LightmapSettings& MakeSettings(int mode, bool withSecond, bool firstNull)
    {
        LightmapSettings& settings = MakeObject<LightmapSettings>();
        settings.SetLightmapsMode(mode);
        dynamic_array<LightmapData> sets;
        LightmapData data;
        if (!firstNull)
            data.m_Lightmap = &MakeObject<Texture2D>();
        if (withSecond)
            data.m_IndirectLightmap = &MakeObject<Texture2D>();
        sets.push_back(data);
        settings.SetLightmaps(sets);
        return settings;
    }
};

// Too large and negative indices alike must return false, and the off keywords must be switched on
// as well as the on keywords off, since shader variants are chosen by either name. Settings hold
// one set, so even index 1 is out of range.
TEST_F(LightmapBindingTest, IndexWithoutASetSelectsTheOffKeywords)
{
    LightmapSettings& settings = MakeSettings(1, true, false);
    for (int index : {255, 254, 1, -1})
    {
        EXPECT_FALSE(SetupLightmaps(settings, index, Vector4f(1, 1, 0, 0), false)) << index;
        EXPECT_TRUE(On("LIGHTMAP_OFF"));
        EXPECT_TRUE(On("DIRLIGHTMAP_OFF"));
        EXPECT_FALSE(On("LIGHTMAP_ON"));
        EXPECT_FALSE(On("DIRLIGHTMAP_ON"));
    }
    // A set whose lightmap is missing behaves the same.
    LightmapSettings& noMap = MakeSettings(1, true, true);
    // The second map is present in this set, yet the missing first map decides: the set counts as
    // no lightmap at all.
    EXPECT_FALSE(SetupLightmaps(noMap, 0, Vector4f(1, 1, 0, 0), false));
    EXPECT_TRUE(On("LIGHTMAP_OFF"));
}

// The directional keyword follows the mode and not the textures present. Mode 2 without a second
// map keeps the keyword on and binds black in the second slot, so the shader does not sample
// whatever was bound there before.
TEST_F(LightmapBindingTest, DirectionalSetWithoutSecondMapBindsBlack)
{
    LightmapSettings& settings = MakeSettings(2, false, false);
    EXPECT_TRUE(SetupLightmaps(settings, 0, Vector4f(0.5f, 0.25f, 0.1f, 0.2f), false));
    EXPECT_TRUE(On("LIGHTMAP_ON"));
    EXPECT_TRUE(On("DIRLIGHTMAP_ON"));
    EXPECT_FALSE(On("LIGHTMAP_OFF"));
    EXPECT_FALSE(On("DIRLIGHTMAP_OFF"));
    EXPECT_EQ(Bound("velmo_Lightmap"), settings.GetLightmapTextureIDs()[0].ids[0]);
    EXPECT_EQ(Bound("velmo_LightmapInd"), GetBuiltinBlackTextureID());
    const Vector4f& st = GetBuiltinShaderParamValues().GetVectorParam(FindBuiltinVectorParam("velmo_LightmapST"));
    EXPECT_EQ(st.x, 0.5f);
    EXPECT_EQ(st.w, 0.2f);

    // The opposite case: mode 0 with a second map binds that map but must turn the directional
    // keyword off. The keyword is still on from the first half, so this also proves that it is
    // actively cleared.
    LightmapSettings& single = MakeSettings(0, true, false);
    EXPECT_TRUE(SetupLightmaps(single, 0, Vector4f(1, 1, 0, 0), false));
    EXPECT_TRUE(On("DIRLIGHTMAP_OFF"));
    EXPECT_FALSE(On("DIRLIGHTMAP_ON"));
    EXPECT_EQ(Bound("velmo_LightmapInd"), single.GetLightmapTextureIDs()[0].ids[1]);
}

// A marker matrix with translation 9 is planted first. If the call without vertex-lit mode wrote
// the matrix, element (0, 3) would no longer be 9.
TEST_F(LightmapBindingTest, LightmapMatrixOnlyInVertexLitMode)
{
    LightmapSettings& settings = MakeSettings(1, true, false);
    Matrix4x4f marker;
    marker.SetTranslate(Vector3f(9, 9, 9));
    GetBuiltinShaderParamValues().SetMatrixParam(kShaderMatLightmapMatrix, marker);
    SetupLightmaps(settings, 0, Vector4f(2, 3, 4, 5), false);
    EXPECT_EQ(GetBuiltinShaderParamValues().GetMatrixParam(kShaderMatLightmapMatrix).Get(0, 3), 9.0f);
    // The scale and offset vector (2, 3, 4, 5) becomes a matrix with x and y scaled by 2 and 3 and
    // moved by 4 and 5. Depth keeps scale 1, so a coordinate (u, v) maps to (2u + 4, 3v + 5).
    SetupLightmaps(settings, 0, Vector4f(2, 3, 4, 5), true);
    const Matrix4x4f& m = GetBuiltinShaderParamValues().GetMatrixParam(kShaderMatLightmapMatrix);
    EXPECT_EQ(m.Get(0, 0), 2.0f);
    EXPECT_EQ(m.Get(1, 1), 3.0f);
    EXPECT_EQ(m.Get(0, 3), 4.0f);
    EXPECT_EQ(m.Get(1, 3), 5.0f);
    EXPECT_EQ(m.Get(2, 2), 1.0f);
}
} // namespace

// The light pass on the recording device: which volume each light is drawn
// with, the stencil references of its passes, and the neutral light buffer.
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace
{
// Stands in for the built-in resources: each mesh request gets the same mesh, and the file names
// are logged, so a test learns which light volume was chosen from the name and not from the
// geometry.
class LightVolumeHooks final : public BuiltinResourceHooks
{
public:
    Object* GetBuiltinResource(int classID, const char* fileName) override
    {
        asked.push_back(fileName);
        return classID == kMeshClassID ? mesh : nullptr;
    }
    Mesh* mesh = nullptr;
    std::vector<std::string> asked;
};

// Runs the real light pass against a device that records its calls. SetUp replaces the script
// mapper and the resource hooks, both process-wide, and TearDown puts them back; m_Lights,
// m_LightBuffer and m_MainShadow carry the pass's input and results between the helpers and the
// tests.
class DeferredLightPassTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        cameratest::EnsureCameraRuntime();
        if (GetTempRenderTexturePool() == nullptr)
            CreateTempRenderTexturePool();
        Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        m_Objects.push_back(shader->GetInstanceID());
        shader->SetScript(EngineString("Shader \"Test/Lighting\" { SubShader { Pass { Color (1,1,1,1) } "
                                       "Pass { Color (1,1,1,1) } } }"));
        Shader* plain = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        m_Objects.push_back(plain->GetInstanceID());
        plain->SetScript(EngineString("Shader \"Diffuse\" { SubShader { Pass { Color (1,1,1,1) } } }"));
        m_Mapper = &MakeObject<ScriptMapper>();
        // The pass finds its shader by the name registered here, not by the name inside the
        // script, so a small test shader can take the place of the real lighting shader.
        m_Mapper->m_Shaders.Add(PPtr<Shader>(shader), EngineString("Hidden/Internal-PrePassLighting"));
        m_Mapper->m_Shaders.Add(PPtr<Shader>(plain), EngineString("Diffuse"));
        // The previous mapper is kept so that TearDown can restore it; otherwise the slot would go
        // on pointing at an object destroyed with this test.
        m_SavedMapper = GetManagerPtrFromContext(kScriptMapperSlot);
        SetManagerPtrInContext(kScriptMapperSlot, m_Mapper);

        // One triangle is enough for a volume, since draws and names are examined and no pixels
        // are read.
        Mesh& mesh = MakeObject<Mesh>();
        const Vector3f p[3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
        mesh.SetVertices(p, 3);
        const UInt16 tri[3] = {0, 1, 2};
        mesh.SetIndices(tri, 3, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
        m_Hooks.mesh = &mesh;
        SetBuiltinResourceHooks(&m_Hooks);

        m_Loop.renderRect = Rectf(0, 0, 64, 32);
        m_Normals = GetTempRenderTexturePool()->GetTempBuffer(64, 32, 0, 0);
        GameObject& go = MakeGameObject("Light", Vector3f(0, 0, 5));
        m_Light = &AddComponent<Light>(go);
        m_Light->SetType(kLightPoint);
        m_Light->SetRange(2.0f);
    }
    // Order matters: the hooks point at a member of this fixture and the mapper slot at one of its
    // objects, so both are detached before the objects are destroyed.
    void TearDown() override
    {
        SetBuiltinResourceHooks(nullptr);
        SetManagerPtrInContext(kScriptMapperSlot, m_SavedMapper);
        GetTempRenderTexturePool()->ReleaseAll();
        DestroyObjects();
    }
    void RunFrame() override {}

    // Every entry shares the fixture's single Light, so setting the type here changes it for
    // entries added earlier too. The rectangle's height selects the volume's level of detail. Use
    // the returned reference before adding another light, as growing the list may move the
    // entries.
    ActiveLight& AddLight(int type, float rectHeight, bool nearFlag, bool farFlag)
    {
        m_Light->SetType(type);
        ActiveLight active;
        active.light = m_Light;
        active.type = type;
        active.hasScreenRect = true;
        active.screenRect = Rectf(0.25f, 0.25f, 0.5f, rectHeight);
        active.touchesNearPlane = nearFlag;
        active.touchesFarPlane = farFlag;
        active.cullingMask = ~0u;
        m_Lights.lights.push_back(active);
        return m_Lights.lights.back();
    }

    // Builds an empty layer map, so no excluded bits enter the references, and clears the
    // recording first, so that the calls counted afterwards belong to this run alone.
    void RunLighting()
    {
        LayerStencilMap layers;
        BuildLayerStencilMap(0, layers);
        m_Device->ClearCalls();
        RenderLighting(m_Loop, m_Normals, nullptr, Vector4f(0, 0, 0, 0), layers, MinMaxAABB(), m_Lights,
                       m_LightBuffer, m_MainShadow);
    }

    // The references the light pass sets (passes set their own, 0, between them); the
    // last call leaves the stencil off.
    std::vector<std::string> StencilRefs()
    {
        // A recorded call holds the state pointer followed by the reference, which is why the
        // strings start with "ptr". If no stencil call was recorded, last stays empty and the
        // check on the final call fails, so a pass that did nothing cannot slip through.
        std::vector<std::string> refs;
        std::string last;
        for (const RecordedCall& call : m_Device->GetCalls())
            if (call.name == "SetStencilState")
            {
                last = call.arguments;
                if (last != "ptr, 0")
                    refs.push_back(last);
            }
        EXPECT_EQ(last, "ptr, 0");
        return refs;
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    ScopedRecordingGfxDevice m_Device;
    LightVolumeHooks m_Hooks;
    ScriptMapper* m_Mapper = nullptr;
    GameManager* m_SavedMapper = nullptr;
    RenderLoop m_Loop;
    RenderTexture* m_Normals = nullptr;
    Light* m_Light = nullptr;
    ActiveLights m_Lights;
    RenderTexture* m_LightBuffer = nullptr;
    RenderTexture* m_MainShadow = nullptr;
};

// The heights 0.3 and 0.2 lie on either side of the 0.25 limit between the two point light meshes.
// The rest of the expectations hold for both: mark first, then light.
TEST_F(DeferredLightPassTest, PointLightVolumeByScreenHeightWithMarkingThenLighting)
{
    const struct
    {
        float height;
        const char* mesh;
    } rows[] = {{0.3f, "icosphere.fbx"}, {0.2f, "icosahedron.fbx"}};
    for (const auto& row : rows)
    {
        m_Lights.Clear();
        AddLight(kLightPoint, row.height, false, false);
        m_Hooks.asked.clear();
        RunLighting();
        ASSERT_FALSE(m_Hooks.asked.empty()) << row.height;
        EXPECT_EQ(m_Hooks.asked.back(), row.mesh);
        // Marking draws the volume into bit 4 (ref 0xC0), lighting reads it (128 | 16).
        const std::vector<std::string> expected = {"ptr, 192", "ptr, 144"};
        EXPECT_EQ(StencilRefs(), expected) << row.height;
        // One draw for the marking and one for the lighting, both with the same volume.
        EXPECT_EQ(m_Device->CountCalls("VBO.DrawVBO"), 2u);
        EXPECT_NE(m_LightBuffer, nullptr);
        EXPECT_EQ(m_MainShadow, nullptr);
        // The light buffer of an LDR camera starts white.
        bool clearedWhite = false;
        for (const RecordedCall& call : m_Device->GetCalls())
            if (call.name == "Clear" && call.arguments == "1, 1, 1, 1, 1, 1, 0")
                clearedWhite = true;
        EXPECT_TRUE(clearedWhite);
    }
}

// Flags decide the route: near plane alone still draws the volume, once and without a mark, as
// reference 128 lacks the 16 of a marked light. Both planes replace the volume by an
// immediate-mode quad, whose four vertices each bring a normal.
TEST_F(DeferredLightPassTest, NearOnlyVolumeIsUnmarkedAndBothPlanesGiveAScreenQuad)
{
    AddLight(kLightPoint, 0.2f, true, false);
    RunLighting();
    EXPECT_EQ(StencilRefs(), (std::vector<std::string>{"ptr, 128"}));
    EXPECT_EQ(m_Device->CountCalls("VBO.DrawVBO"), 1u);
    EXPECT_EQ(m_Device->CountCalls("ImmediateBegin"), 0u);

    m_Lights.Clear();
    AddLight(kLightSpot, 0.2f, true, true);
    RunLighting();
    EXPECT_EQ(StencilRefs(), (std::vector<std::string>{"ptr, 128"}));
    EXPECT_EQ(m_Device->CountCalls("VBO.DrawVBO"), 0u);
    EXPECT_EQ(m_Device->CountCalls("ImmediateBegin"), 1u);
    EXPECT_EQ(m_Device->CountCalls("ImmediateNormal"), 4u);
    EXPECT_EQ(m_Device->CountCalls("ImmediateVertex"), 4u);

    // A spot light inside the view is drawn with the pyramid.
    m_Lights.Clear();
    AddLight(kLightSpot, 0.2f, false, false);
    m_Hooks.asked.clear();
    RunLighting();
    ASSERT_FALSE(m_Hooks.asked.empty());
    EXPECT_EQ(m_Hooks.asked.back(), "pyramid.fbx");
}

// A light without a screen rectangle counts as not visible. The final pass still needs a light
// buffer to read, and as every texel would hold the same neutral value, a 16 x 16 texture serves
// in place of one of the view's 64 x 32.
TEST_F(DeferredLightPassTest, WithoutVisibleLightsTheLightBufferIsANeutralSixteenSquare)
{
    ActiveLight& hidden = AddLight(kLightPoint, 0.5f, false, false);
    hidden.hasScreenRect = false;
    RunLighting();
    ASSERT_NE(m_LightBuffer, nullptr);
    EXPECT_EQ(m_LightBuffer->GetWidth(), 16);
    EXPECT_EQ(m_LightBuffer->GetHeight(), 16);
    EXPECT_EQ(m_Device->CountCalls("VBO.DrawVBO"), 0u);
    bool clearedWhite = false;
    for (const RecordedCall& call : m_Device->GetCalls())
        if (call.name == "Clear" && call.arguments == "1, 1, 1, 1, 1, 1, 0")
            clearedWhite = true;
    EXPECT_TRUE(clearedWhite);
    EXPECT_EQ(DeferredLightBufferClearColor(true).x, 0.0f);
}
} // namespace

// The base and final passes, and the vertex-lit loop, over test records.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"
#include "Runtime/Mesh/MeshRenderer.h"
#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Shaders/ShaderKit/Pass.h"

namespace
{
// A renderer that counts its draws; type 0 never batches.
class CountingRenderer final : public BaseRenderer
{
public:
    CountingRenderer() : BaseRenderer(0) {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(material); }
    void Render(int, const ChannelAssigns&) override { ++draws; }
    int layer = 0;
    int draws = 0;
    Material* material = nullptr;
};

// Has both deferred passes, so its objects go through the whole path: base pass, lighting and
// final pass.
const char kDeferredShader[] =
    "Shader \"Test/Deferred\" { SubShader { Pass { Tags { \"LightMode\" = \"PrePassBase\" } Color (1,1,1,1) } "
    "Pass { Tags { \"LightMode\" = \"PrePassFinal\" } Color (1,1,1,1) } } }";
// Has no deferred pass, so the deferred path has to hand its objects back for forward rendering,
// and the vertex-lit loop finds nothing to draw in it.
const char kForwardOnlyShader[] =
    "Shader \"Test/Forward\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } Color (1,1,1,1) } } }";
// One pass for each case the vertex-lit loop must tell apart: not lightmapped, lightmapped and
// either. The number of draws shows which were taken.
const char kVertexShader[] =
    "Shader \"Test/Vertex\" { SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } Color (1,1,1,1) } "
    "Pass { Tags { \"LightMode\" = \"VertexLM\" } Color (1,1,1,1) } "
    "Pass { Tags { \"LightMode\" = \"Always\" } Color (1,1,1,1) } } }";

// Adds a hand-made render queue to the light pass fixture, so the base, final and vertex-lit loops
// can run over known records without culling a scene.
class DeferredRecordsTest : public DeferredLightPassTest
{
protected:
    Material* MakeMaterial(const char* text)
    {
        Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        m_Objects.push_back(shader->GetInstanceID());
        shader->SetScript(EngineString(text));
        Material* material = Material::CreateForShader(shader, 0);
        m_Objects.push_back(material->GetInstanceID());
        return material;
    }
    // Builds the chain that culling would supply: a record points at a visible node, and the node
    // at a renderer. The lightmap index goes into both the record and the renderer, which have to
    // agree.
    void AddRecord(Material* material, int layer, int lightmapIndex, int queue = 2000)
    {
        m_Renderers.push_back(std::make_unique<CountingRenderer>());
        CountingRenderer& renderer = *m_Renderers.back();
        renderer.layer = layer;
        renderer.material = material;
        renderer.SetLightmapIndex(lightmapIndex);
        m_Nodes.push_back(std::make_unique<VisibleNode>());
        VisibleNode& node = *m_Nodes.back();
        node.renderer = &renderer;
        node.worldAABB = AABB(Vector3f(0, 0, 5), Vector3f(0.5f, 0.5f, 0.5f));
        RenderQueueNode record = {};
        record.material = material;
        record.renderQueue = SInt16(queue);
        record.subshaderIndex = -1;
        record.lightmapIndex = SInt16(lightmapIndex);
        record.cameraDepth = 5.0f;
        record.visibleNode = &node;
        record.shader = material->GetShader();
        m_Queue.push_back(record);
    }

    // Held by pointer because queue records keep the addresses of nodes, and nodes those of
    // renderers; growing a vector of plain objects would move them and leave the records dangling.
    std::vector<std::unique_ptr<CountingRenderer>> m_Renderers;
    std::vector<std::unique_ptr<VisibleNode>> m_Nodes;
    RenderQueue m_Queue = RenderQueue(kMemTempAlloc);
};

// Four records cover a plain, a lightmapped and a layer-excluded deferred object and one forward
// object. The same queue runs on two devices, and just the depth handling may differ between them.
TEST_F(DeferredRecordsTest, BasePassStencilPerRecordAndForwardLeftovers)
{
    // The fixture's light leaves out layer 8: objects there get its stencil bit.
    m_Light->SetCullingMask(~(1u << 8));
    Material* deferred = MakeMaterial(kDeferredShader);
    Material* forward = MakeMaterial(kForwardOnlyShader);
    AddRecord(deferred, 0, 255);
    AddRecord(deferred, 0, 3); // lightmapped for drawing
    // No entry was added to m_Lights, so the bit expected for layer 8 has to come from the culling
    // mask of the light component itself and not from the list of active lights.
    AddRecord(deferred, 8, 255);
    AddRecord(forward, 0, 255);
    // The base pass draws by lightmap index first, then farther first among
    // equal keys; distinct distances keep the order defined.
    m_Queue[0].sortDistance = 2.0f;
    m_Queue[2].sortDistance = 1.0f;
    // Level 2 draws the depth again into a texture of its own; a device of neither level makes none.
    const struct
    {
        int renderer;
        bool ownDepth;
        int draws, textures;
    } rows[] = {{8, true, 3, 3}, {4, false, 2, 2}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.renderer);
        m_Device->SetRenderer(row.renderer);
        for (auto& renderer : m_Renderers)
            renderer->draws = 0;
        m_Loop.tempTextureCount = 0;
        RenderQueue leftovers(kMemTempAlloc);
        RenderTexture *depth = nullptr, *depthNormals = nullptr, *mainShadow = nullptr;
        // Starts as the opposite of the expected value, so a path that forgot to write this output
        // would fail the check below.
        bool ownDepth = !row.ownDepth;
        m_Device->ClearCalls();
        RenderPrePass(m_Loop, m_Queue, leftovers, depth, depthNormals, mainShadow, m_Lights, false, ownDepth);

        ASSERT_EQ(leftovers.size(), 1u);
        EXPECT_EQ(leftovers[0].material, forward);
        // No shadow distance: every object lies beyond it (bit 5).
        std::vector<std::string> refs;
        for (const RecordedCall& call : m_Device->GetCalls())
            if (call.name == "SetStencilState" && call.arguments != "ptr, 0")
                refs.push_back(call.arguments);
        // In drawing order: the lightmapped record is 128 + 32 = 160, the plain one 128 + 64 + 32
        // = 224, and the one on layer 8 adds bit 3 for 232. Index 3 sorts ahead of 255, and then
        // distance 2 ahead of distance 1.
        const std::vector<std::string> expected = {"ptr, 160", "ptr, 224", "ptr, 232"};
        EXPECT_EQ(refs, expected);
        // Three draws are base, depth and final; without a depth texture of its own the path
        // leaves out the middle one.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(m_Renderers[size_t(i)]->draws, row.draws) << i;
        EXPECT_EQ(m_Renderers[3]->draws, 0);
        EXPECT_EQ(depth != nullptr, row.ownDepth);
        EXPECT_EQ(ownDepth, row.ownDepth);
        // The normals buffer, the depth texture when made, the light buffer.
        EXPECT_EQ(m_Loop.tempTextureCount, row.textures);
        EXPECT_EQ(depthNormals, nullptr);
    }
}

// A pass is refused when a required bit is missing from its mask. After that the type decides: the
// Always type ignores lightmaps, Vertex needs an object without one, and the two lightmap types
// need one whose encoding matches the rgbm flag. The forward and deferred types are refused.
TEST(VertexLitPasses, AcceptanceByTypeLightmapAndRequirements)
{
    const struct
    {
        int passMask, required, type;
        bool lightmapped, rgbm, accepted;
    } rows[] = {
        {0, 0, ShaderKit::kLightModeAlways, false, false, true},
        {0, 0, ShaderKit::kLightModeAlways, true, false, true},
        {0, 0, ShaderKit::kLightModeVertex, false, false, true},
        {0, 0, ShaderKit::kLightModeVertex, true, false, false},
        {0, 0, ShaderKit::kLightModeVertexLM, true, false, true},
        {0, 0, ShaderKit::kLightModeVertexLM, true, true, false},
        {0, 0, ShaderKit::kLightModeVertexLM, false, false, false},
        {0, 0, ShaderKit::kLightModeVertexLMRGBM, true, true, true},
        {0, 0, ShaderKit::kLightModeVertexLMRGBM, true, false, false},
        {0, 0, ShaderKit::kLightModeForwardBase, false, false, false},
        {0, 0, ShaderKit::kLightModePrePassBase, false, false, false},
        {0, 1, ShaderKit::kLightModeAlways, false, false, false},
        {1, 1, ShaderKit::kLightModeAlways, false, false, true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(VertexLitPassAccepted(row.passMask, row.required, row.type, row.lightmapped, row.rgbm), row.accepted)
            << row.type << " " << row.lightmapped << " " << row.rgbm << " " << row.required;
}

TEST_F(DeferredRecordsTest, VertexLitDrawsItsPassesAndNothingForShadersWithoutThem)
{
    Material* vertex = MakeMaterial(kVertexShader);
    Material* forward = MakeMaterial(kForwardOnlyShader);
    // An index naming no lightmap counts as not lightmapped: VERTEX and ALWAYS, not VERTEXLM.
    AddRecord(vertex, 0, 7);
    AddRecord(forward, 0, 255);
    m_Loop.queueFirst = 0;
    m_Loop.queueEnd = 2501;
    RenderVertexLitQueue(m_Loop, m_Queue, true, m_Lights, false, false);
    EXPECT_EQ(m_Renderers[0]->draws, 2);
    EXPECT_EQ(m_Renderers[1]->draws, 0);

    // An empty queue draws nothing.
    m_Queue.clear();
    // Cleared again because the first run left 2 here, which would hide whether the empty queue
    // drew anything.
    m_Renderers[0]->draws = 0;
    RenderVertexLitQueue(m_Loop, m_Queue, true, m_Lights, false, false);
    EXPECT_EQ(m_Renderers[0]->draws, 0);
}
// Carries the same RenderType tag as the depth shader below, for the case where a forward object
// is drawn into the depth texture with that shader.
const char kTaggedForwardShader[] =
    "Shader \"Test/TaggedForward\" { SubShader { Tags { \"RenderType\" = \"Opaque\" }"
    " Pass { Tags { \"LightMode\" = \"ForwardBase\" } Color (1,1,1,1) } } }";
const char kDepthShader[] =
    "Shader \"Test/Depth\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Color (1,1,1,1) } } }";

// The path with a camera, the global sheet and the render settings of its own.
class DeferredPathTest : public DeferredRecordsTest
{
protected:
    // Keeps a copy of everything global that it changes. Whether a property sheet already existed
    // must be noted before the create call, so that TearDown destroys the sheet just when this
    // fixture brought it into being.
    void SetUp() override
    {
        DeferredRecordsTest::SetUp();
        m_Caps = gGraphicsCaps;
        gGraphicsCaps.hasDepthTextures = true;
        m_OwnSheet = ShaderKit::g_GlobalProperties == nullptr;
        ShaderKit::CreateGlobalProperties();
        m_Camera = &AddComponent<Camera>(MakeGameObject("Camera"));
        m_Loop.camera = m_Camera;
        m_Settings = &MakeObject<RenderSettings>();
        m_SavedSettings = GetManagerPtrFromContext(kRenderSettingsSlot);
        SetManagerPtrInContext(kRenderSettingsSlot, m_Settings);
        // Renderer 8 is the device on which the path makes its own depth texture, as the earlier
        // records test shows; the tests here count on that texture.
        m_Device->SetRenderer(8);
    }
    void TearDown() override
    {
        // The camera is one of the objects that the base TearDown destroys, so the loop lets go of
        // it first.
        m_Loop.camera = nullptr;
        SetManagerPtrInContext(kRenderSettingsSlot, m_SavedSettings);
        if (m_OwnSheet)
            ShaderKit::DestroyGlobalProperties();
        gGraphicsCaps = m_Caps;
        DeferredRecordsTest::TearDown();
    }
    // Resets the draw counters and the temporary texture count, then runs the whole path once.
    // Just the depth texture is kept for the tests; the leftovers and the other outputs are
    // dropped.
    void Run()
    {
        for (auto& renderer : m_Renderers)
            renderer->draws = 0;
        m_Loop.tempTextureCount = 0;
        RenderQueue leftovers(kMemTempAlloc);
        RenderTexture *depth = nullptr, *depthNormals = nullptr, *mainShadow = nullptr;
        bool ownDepth = false;
        RenderPrePass(m_Loop, m_Queue, leftovers, depth, depthNormals, mainShadow, m_Lights, false, ownDepth);
        m_Depth = depth;
    }

    GraphicsCaps m_Caps;
    bool m_OwnSheet = false;
    Camera* m_Camera = nullptr;
    RenderSettings* m_Settings = nullptr;
    GameManager* m_SavedSettings = nullptr;
    RenderTexture* m_Depth = nullptr;
};

// Plants -7 in the globals by name before the run, a value the path has no cause to produce, so
// any name that it fails to write shows up afterwards.
TEST_F(DeferredPathTest, FinalPassAmbientAndTheGlobalsByName)
{
    m_Settings->m_AmbientLight = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    AddRecord(MakeMaterial(kDeferredShader), 0, 255);
    AddLight(kLightPoint, 0.2f, false, false);
    ShaderKit::PropertySheet& sheet = *ShaderKit::g_GlobalProperties;
    const char* const vectors[] = {"_LightPos", "_LightDir", "_LightColor"};
    const float sentinel[4] = {-7.0f, -7.0f, -7.0f, -7.0f};
    for (const char* name : vectors)
        sheet.SetVector(FastPropertyName(name).index, sentinel);
    // The shader declares it a float, so it goes in as one.
    sheet.SetFloat(FastPropertyName("_LightAsQuad").index, -7.0f);
    const char* const builtins[] = {"velmo_LightmapFade", "velmo_ShadowFadeCenterAndType", "velmo_Ambient",
                                    "velmo_SHAr", "velmo_SHAg", "velmo_SHAb"};
    for (const char* name : builtins)
    {
        // A name that is not a built-in parameter yields a negative index, which must not be used
        // to write a value.
        ASSERT_GE(FindBuiltinVectorParam(name), 0) << name;
        GetBuiltinShaderParamValues().SetVectorParam(FindBuiltinVectorParam(name), Vector4f(-7, -7, -7, -7));
    }
    // Switched on beforehand, so that its being off at the end shows that the path cleared it for
    // a camera without HDR.
    g_ShaderKeywords.Enable(ShaderKeywordRegistry::GetKeywordIndex("HDR_LIGHT_PREPASS_ON"));
    Run();

    // The final pass's constant SH term is the ambient (2 sqrt(pi) in, the basis' 1 / (2 sqrt(pi)) out).
    const char* const shRows[] = {"velmo_SHAr", "velmo_SHAg", "velmo_SHAb"};
    // The constant term sits in w. For red, 0.25 x 3.5449 = 0.8862 goes in and 0.8862 x 0.28209 =
    // 0.25 comes out, so the ambient colour survives unchanged.
    const float ambient[] = {0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(GetBuiltinShaderParamValues().GetVectorParam(FindBuiltinVectorParam(shRows[i])).w, ambient[i], 1e-5f)
            << shRows[i];
    const Vector4f& ambientParam = GetBuiltinShaderParamValues().GetVectorParam(FindBuiltinVectorParam("velmo_Ambient"));
    EXPECT_EQ(ambientParam, Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
    for (const char* name : builtins)
        EXPECT_NE(GetBuiltinShaderParamValues().GetVectorParam(FindBuiltinVectorParam(name)).x, -7.0f) << name;
    for (const char* name : vectors)
    {
        const auto it = sheet.GetVectors().find(FastPropertyName(name).index);
        ASSERT_NE(it, sheet.GetVectors().end()) << name;
        EXPECT_NE(it->second.x, -7.0f) << name;
    }
    // Position (0, 0, 5) comes from the fixture's light; w is one over the squared range, 1 / (2 x
    // 2) = 0.25.
    EXPECT_EQ(sheet.GetVectors().find(FastPropertyName("_LightPos").index)->second, Vector4f(0, 0, 5, 0.25f));
    const auto asQuad = sheet.GetFloats().find(FastPropertyName("_LightAsQuad").index);
    ASSERT_NE(asQuad, sheet.GetFloats().end());
    // Zero because this light touches neither plane and is drawn through its volume.
    EXPECT_EQ(asQuad->second, 0.0f);
    EXPECT_FALSE(g_ShaderKeywords.IsEnabled(ShaderKeywordRegistry::GetKeywordIndex("HDR_LIGHT_PREPASS_ON")));

    // The normals buffer, the depth texture and the light buffer, in the order recorded.
    ASSERT_EQ(m_Loop.tempTextureCount, 3);
    const struct
    {
        const char* name;
        RenderTexture* texture;
    } textures[] = {{"_CameraNormalsTexture", m_Loop.tempTextures[0]},
                    {"_CameraDepthTexture", m_Loop.tempTextures[1]},
                    {"_LightBuffer", m_Loop.tempTextures[2]}};
    for (const auto& row : textures)
    {
        ShaderKit::TexEnv* texEnv = sheet.GetTexEnv(FastPropertyName(row.name).index);
        ASSERT_NE(texEnv, nullptr) << row.name;
        EXPECT_EQ(texEnv->assignedTexture, row.texture->GetTextureID()) << row.name;
    }
}

// The combine shader must be registered before the run, as the path looks it up by name. Mode 2
// comes last in the loop because the check after it reads the fourth texture, which exists just
// for that mode.
TEST_F(DeferredPathTest, DepthNormalsTextureOnlyWhenTheCameraWantsIt)
{
    Shader* combine = MakeMaterial("Shader \"Test/Combine\" { SubShader { Pass { Color (1,1,1,1) } } }")->GetShader();
    m_Mapper->m_Shaders.Add(PPtr<Shader>(combine), EngineString("Hidden/Internal-CombineDepthNormals"));
    AddRecord(MakeMaterial(kDeferredShader), 0, 255);
    for (UInt32 mode : {0u, 2u})
    {
        SCOPED_TRACE(mode);
        m_Camera->SetDepthTextureMode(mode);
        m_Device->ClearCalls();
        Run();
        // Normals, depth, light buffer, and the depth-normals texture when wanted.
        ASSERT_EQ(m_Loop.tempTextureCount, mode != 0 ? 4 : 3);
        size_t neutralClears = 0;
        // Compares the start of the arguments alone, so the clear is recognised by its leading
        // values whatever depth and stencil values follow.
        for (const RecordedCall& call : m_Device->GetCalls())
            neutralClears += call.name == "Clear" && call.arguments.rfind("1, 0.5, 0.5, 1, 1", 0) == 0;
        EXPECT_EQ(neutralClears, mode != 0 ? 1u : 0u);
    }
    ShaderKit::TexEnv* texEnv = ShaderKit::g_GlobalProperties->GetTexEnv(FastPropertyName("_CameraDepthNormalsTexture").index);
    ASSERT_NE(texEnv, nullptr);
    EXPECT_EQ(texEnv->assignedTexture, m_Loop.tempTextures[3]->GetTextureID());
}

// Runs one object with and without probes and checks both effects together: the real-time bit 64
// in the stencil, and the probe light added to the ambient in the SH constant term.
TEST_F(DeferredPathTest, ProbeLitObjectsKeepTheRealtimeBitOffAndGetTheProbesInTheirSH)
{
    // One cell around the object's centre (0, 0, 5), every probe with red coefficient 0 at 1.
    LightProbeSet set;
    // The tetrahedron encloses (0, 0, 5): the apex at height 20 weighs 5 / 20 = 0.25 and the base
    // corners share the rest. As all four probes are equal, interpolation gives the same result at
    // any inside point.
    const Vector3f corners[4] = {{-10, -10, 0}, {10, -10, 0}, {0, 10, 0}, {0, 0, 20}};
    for (const Vector3f& p : corners)
    {
        set.positions.push_back(p);
        set.hullRays.push_back(Vector3f(0, 0, 0));
        for (int i = 0; i < kLightProbeCoefficientCount; ++i)
            set.coefficients.push_back(i == 0 ? 1.0f : 0.0f);
    }
    LightProbeCell cell = {{0, 1, 2, 3}, {-1, -1, -1, -1}, {}};
    // The terms are worked out from the positions already in the set, and before the cell is
    // copied into it; a cell added earlier would lack them.
    ComputeInnerCellTerms(set, cell);
    set.cells.push_back(cell);
    // The probe set is a local variable installed globally, so the previous one is put back before
    // it goes out of scope.
    LightProbeSet* saved = GetLightProbeSet();
    SetLightProbeSet(&set);

    m_Settings->m_AmbientLight = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    Material* deferred = MakeMaterial(kDeferredShader);
    AddRecord(deferred, 0, 255);
    MeshRenderer& renderer = AddComponent<MeshRenderer>(MakeGameObject("Probed"));
    // Swaps the counting renderer for a real MeshRenderer, which has the switch for light probes.
    // The node keeps its bounds, whose centre is where the probes are sampled.
    m_Nodes[0]->renderer = &renderer;
    const struct
    {
        bool useProbes;
        const char* stencil;
        float red;
    } rows[] = {{true, "ptr, 160", 0.25f + 0.2820948f}, {false, "ptr, 224", 0.25f}};
    // With probes, red is the ambient 0.25 plus the coefficient 1 x 0.2820948, about 0.5321, and
    // the reference is 128 + 32 = 160. Without them red stays 0.25 and bit 64 returns, giving 224.
    // Green has no probe coefficient, so it stays at 0.5 in both rows.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.useProbes);
        renderer.SetUseLightProbes(row.useProbes);
        m_Device->ClearCalls();
        Run();
        std::vector<std::string> refs;
        for (const RecordedCall& call : m_Device->GetCalls())
            if (call.name == "SetStencilState" && call.arguments != "ptr, 0")
                refs.push_back(call.arguments);
        ASSERT_FALSE(refs.empty());
        EXPECT_EQ(refs[0], row.stencil);
        const BuiltinShaderParamValues& values = GetBuiltinShaderParamValues();
        EXPECT_NEAR(values.GetVectorParam(FindBuiltinVectorParam("velmo_SHAr")).w, row.red, 1e-5f);
        EXPECT_NEAR(values.GetVectorParam(FindBuiltinVectorParam("velmo_SHAg")).w, 0.5f, 1e-5f);
    }
    SetLightProbeSet(saved);
}

// The path does not shade forward leftovers, so the draws counted on the second renderer are its
// draws into the depth texture.
TEST_F(DeferredPathTest, ForwardLeftoversDrawIntoTheDepthTexture)
{
    Shader* depthShader = MakeMaterial(kDepthShader)->GetShader();
    m_Mapper->m_Shaders.Add(PPtr<Shader>(depthShader), EngineString("Hidden/Camera-DepthTexture"));
    Material* forward = MakeMaterial(kTaggedForwardShader);
    AddRecord(MakeMaterial(kDeferredShader), 0, 255);
    AddRecord(forward, 0, 255);
    // The main directional light; shadowed means it casts shadows in this view.
    const int shadowIndex = 0;
    GameObject& sunObject = MakeGameObject("Sun");
    Light& sun = AddComponent<Light>(sunObject);
    sun.SetType(kLightDirectional);
    ActiveLight main;
    main.light = &sun;
    main.type = kLightDirectional;
    main.cullingMask = ~0u;
    // The list stores a copy, so the loop below has to change m_Lights.lights[0]; changing main
    // would have no effect. The entry goes in first, at the head of an empty list.
    m_Lights.lights.push_back(main);
    m_Lights.hasMainLight = true;
    const struct
    {
        UInt32 depthMode;
        bool mainShadowed, receives;
        int depthDraws;
    } rows[] = {
        {1, false, false, 1}, // the camera wants depth: every leftover
        {0, false, true, 0},  // neither wanted nor shadowed
        {0, true, true, 1},   // the main light's receivers
        {0, true, false, 0},  // ... only those
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.depthMode << row.mainShadowed << row.receives);
        m_Camera->SetDepthTextureMode(row.depthMode);
        // Whether the pointer is null is what tells a shadowed light from an unshadowed one. It
        // refers to shadowIndex, which therefore has to live as long as the runs do.
        m_Lights.lights[0].shadowedLight = row.mainShadowed ? &shadowIndex : nullptr;
        m_Renderers[1]->SetReceiveShadows(row.receives);
        Run();
        ASSERT_NE(m_Depth, nullptr);
        EXPECT_EQ(m_Renderers[1]->draws, row.depthDraws);
    }
    // Without depth textures on the device nothing is drawn.
    gGraphicsCaps.hasDepthTextures = false;
    // Mode 1 drew the leftover in the first row, so a count of 0 here can be put down to the
    // missing device capability alone.
    m_Camera->SetDepthTextureMode(1);
    Run();
    EXPECT_EQ(m_Renderers[1]->draws, 0);
}
} // namespace
