// The sky and the deferred path on the process's real device (level 2 or 3 on
// the headless display), pixels read back within 2.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include <fstream>
#include <sstream>
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// A shader source of the demo's content folder.
std::string ContentShader(const char* name)
{
    std::ifstream file(std::string(VELMO_CONTENT_SHADERS) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Draws its mesh with the bound pass; type 0 never batches.
class MeshDrawer final : public BaseRenderer
{
public:
    MeshDrawer() : BaseRenderer(0) {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    void Render(int, const ChannelAssigns& channels) override
    {
        if (VBO* vbo = mesh->GetVBO(channels.GetSourceMap()))
        {
            const SubMesh& s = mesh->GetSubMesh(0);
            vbo->DrawVBO(channels, s.firstByte, s.indexCount, kPrimitiveTriangles, s.firstVertex, s.vertexCount);
        }
    }
    Mesh* mesh = nullptr;
};

// Face i of the sky in colour i.
const UInt8 kSkyColors[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};

std::string SixColourSkyShader()
{
    std::string text = "Shader \"Test/SixColourSky\" { SubShader { ";
    for (const auto& c : kSkyColors)
        text += "Pass { Cull Off Color (" + std::to_string(c[0] / 255) + "," + std::to_string(c[1] / 255) + "," +
                std::to_string(c[2] / 255) + ",1) } ";
    return text + "} }";
}

class DeferredGLTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        cameratest::EnsureCameraRuntime();
        GfxDeviceGLESTest::SetUp();
        if (GetGfxTestLevel() == 0)
            return;
        // The light buffer reaches the final pass through the global sheet, which goes with the device.
        m_OwnSheet = ShaderKit::g_GlobalProperties == nullptr;
        ShaderKit::CreateGlobalProperties();
    }
    void TearDown() override
    {
        if (GetGfxTestLevel() == 0)
            return;
        if (m_OwnSheet)
            ShaderKit::DestroyGlobalProperties();
        for (SInt32 id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object);
        m_Objects.clear();
        GfxDeviceGLESTest::TearDown();
    }

    Material* MakeMaterial(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        m_Objects.push_back(shader->GetInstanceID());
        shader->SetScript(EngineString(text.c_str()));
        EXPECT_TRUE(shader->IsSupported());
        Material* material = Material::CreateForShader(shader, 0);
        m_Objects.push_back(material->GetInstanceID());
        return material;
    }

    void ExpectCentre(const std::vector<UInt8>& pixels, const UInt8 want[3], const char* what)
    {
        const HeadlessDisplay& display = *GetGfxTestDisplay();
        const int w = display.GetWidth(), h = display.GetHeight();
        ASSERT_EQ(pixels.size(), size_t(w) * h * 4);
        const UInt8* at = &pixels[(size_t(h / 2) * w + w / 2) * 4];
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(int(at[c]) - int(want[c])), 2)
                << what << " component " << c << ": " << int(at[c]) << ", want " << int(want[c]);
    }

    template<class T> T& Make()
    {
        T* object = CreateObjectFromCode<T>();
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }

    std::vector<SInt32> m_Objects;
    bool m_OwnSheet = false;
};

TEST_F(DeferredGLTest, SixColourSkyShowsItsZFacesAlongPlusAndMinusZ)
{
    if (IsSkipped())
        GTEST_SKIP();
    Material* sky = MakeMaterial(SixColourSkyShader());
    const HeadlessDisplay& display = *GetGfxTestDisplay();
    SkyboxCameraParams camera;
    camera.aspect = float(display.GetWidth()) / float(display.GetHeight());
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i == 0 ? "along +z" : "along -z");
        // The device looks along -z: flip z to look along +z.
        Matrix4x4f view;
        view.SetScale(Vector3f(1, 1, i == 0 ? -1.0f : 1.0f));
        Device().SetViewMatrix(view.GetPtr());
        const float clear[4] = {0, 0, 0, 1};
        Device().Clear(kClearAll, clear, 1, 0);
        RenderSkybox(sky, camera);
        ExpectCentre(ReadDisplay(), kSkyColors[i], "sky");
    }
}

// A grey wall 5 in front of the camera lit head-on by one directional light:
// the base pass's world normals, the level's depth texture, the light buffer
// (exp2(-light), multiplied in) and the final pass give 0.25 x 2 x N.L = 0.5.
TEST_F(DeferredGLTest, OneLightLightsTheWallThroughTheDeferredPath)
{
    if (IsSkipped())
        GTEST_SKIP();
    if (Level() != 3)
        GTEST_SKIP() << "level 3 resolves the depth buffer into its depth texture";
    if (GetTempRenderTexturePool() == nullptr)
        CreateTempRenderTexturePool();
    Material* lit = MakeMaterial(ContentShader("Demo-Lit.shader"));
    lit->SetColor(FastPropertyName("_Color").index, ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f));
    Material* lighting = MakeMaterial(ContentShader("Internal-PrePassLighting.shader"));
    ScriptMapper& mapper = Make<ScriptMapper>();
    mapper.m_Shaders.Add(PPtr<Shader>(lighting->GetShader()), EngineString("Hidden/Internal-PrePassLighting"));
    GameManager* savedMapper = GetManagerPtrFromContext(kScriptMapperSlot);
    SetManagerPtrInContext(kScriptMapperSlot, &mapper);

    Mesh& wall = Make<Mesh>();
    const Vector3f p[4] = {{-3, -3, 5}, {-3, 3, 5}, {3, 3, 5}, {3, -3, 5}};
    const Vector3f n[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    wall.SetVertices(p, 4);
    wall.SetNormals(n, 4);
    const UInt16 tri[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}; // both windings
    wall.SetIndices(tri, 12, 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    MeshDrawer drawer;
    drawer.mesh = &wall;
    VisibleNode node;
    node.renderer = &drawer;
    node.worldAABB = AABB(Vector3f(0, 0, 5), Vector3f(3, 3, 0.01f));
    RenderQueue queue(kMemTempAlloc);
    RenderQueueNode record = {};
    record.material = lit;
    record.shader = lit->GetShader();
    record.renderQueue = 2000;
    record.subshaderIndex = -1;
    record.lightmapIndex = 255;
    record.cameraDepth = 5.0f;
    record.visibleNode = &node;
    queue.push_back(record);

    // The light looks along +z, at the wall.
    GameObject& go = *CreateObjectFromCode<GameObject>();
    m_Objects.push_back(go.GetInstanceID());
    go.AttachComponent(Make<Transform>());
    go.Activate();
    Light& light = *CreateObjectFromCode<Light>();
    go.AttachComponent(light);
    light.SetType(kLightDirectional);
    light.SetColor(ColorRGBAf(1, 1, 1, 1));
    light.SetIntensity(1.0f);
    ActiveLights lights;
    ActiveLight active;
    active.light = &light;
    active.type = kLightDirectional;
    active.hasScreenRect = true;
    active.screenRect = Rectf(0, 0, 1, 1);
    active.cullingMask = ~0u;
    lights.lights.push_back(active);

    // The camera at the origin looking along +z, near 1, far 20, as its render entry sets it up.
    const HeadlessDisplay& display = *GetGfxTestDisplay();
    const float nearPlane = 1.0f, farPlane = 20.0f;
    Matrix4x4f view, projection;
    view.SetScale(Vector3f(1, 1, -1));
    projection.SetPerspective(60.0f, float(display.GetWidth()) / float(display.GetHeight()), nearPlane, farPlane);
    Device().SetViewMatrix(view.GetPtr());
    Device().SetProjectionMatrix(projection.GetPtr());
    BuiltinShaderParamValues& values = GetBuiltinShaderParamValues();
    values.SetVectorParam(kShaderVecZBufferParams, Vector4f(1 - farPlane / nearPlane, farPlane / nearPlane,
                                                            (1 - farPlane / nearPlane) / farPlane, 1 / nearPlane));
    values.SetVectorParam(kShaderVecProjectionParams, Vector4f(1, nearPlane, farPlane, 1 / farPlane));
    values.SetMatrixParam(kShaderMatCameraToWorld, Matrix4x4f());
    RenderLoop loop;
    loop.worldToCamera = view;
    loop.renderRect = Rectf(0, 0, float(display.GetWidth()), float(display.GetHeight()));
    const float clear[4] = {0, 0, 0, 1};
    Device().Clear(kClearAll, clear, 1, 0);

    RenderQueue forward(kMemTempAlloc);
    RenderTexture *depth = nullptr, *depthNormals = nullptr, *mainShadow = nullptr;
    bool ownDepth = false;
    RenderPrePass(loop, queue, forward, depth, depthNormals, mainShadow, lights, false, ownDepth);
    EXPECT_TRUE(forward.empty());
    EXPECT_TRUE(ownDepth);
    const std::vector<UInt8> pixels = ReadDisplay();
    SetManagerPtrInContext(kScriptMapperSlot, savedMapper);
    GetTempRenderTexturePool()->ReleaseAll();

    // Light 2 stored as exp2(-2) in 8 bits (64 / 255) reads back as 1.994: 0.25 x 1.994 -> 127.
    const UInt8 want[3] = {127, 127, 127};
    ExpectCentre(pixels, want, "lit wall");
}
} // namespace
