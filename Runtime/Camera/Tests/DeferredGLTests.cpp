// The sky and the deferred path on the process's real device (level 2 or 3 on
// the headless display), pixels read back within 2.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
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
#include "Runtime/Camera/Tests/GLTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceGLESTest.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
using cameratest::ContentShader;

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

class DeferredGLTest : public cameratest::GLTest
{
protected:
    Material* MakeMaterial(const std::string& text)
    {
        Material* material = Material::CreateForShader(MakeShader(text), 0);
        Track(*material);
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
        Track(*object);
        return *object;
    }

    // A light on its own game object.
    Light& MakeLight(int type, const Vector3f& position)
    {
        GameObject& go = Make<GameObject>();
        Transform& transform = *CreateObjectFromCode<Transform>(); // goes with its game object
        go.AttachComponent(transform);
        transform.SetPosition(position);
        go.Activate();
        Light& light = *CreateObjectFromCode<Light>();
        go.AttachComponent(light);
        light.SetType(type);
        light.SetColor(ColorRGBAf(1, 1, 1, 1));
        light.SetIntensity(1.0f);
        return light;
    }

    // A grey (0.25) wall 5 in front of the camera, 6 x 6 and facing it, through
    // the deferred path with the lights given: the base pass's world normals,
    // the level's depth texture, the light buffer (exp2(-light), multiplied in)
    // and the final pass. The camera sits at the origin looking along +z, near
    // 1, far 20, as its render entry sets it up.
    std::vector<UInt8> RenderLitWall(ActiveLights& lights)
    {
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
        std::vector<UInt8> pixels = ReadDisplay();
        SetManagerPtrInContext(kScriptMapperSlot, savedMapper);
        GetTempRenderTexturePool()->ReleaseAll();
        return pixels;
    }
};

// Hands out the light volumes by name and notes the names asked.
class LightVolumes final : public BuiltinResourceHooks
{
public:
    Object* GetBuiltinResource(int classID, const char* fileName) override
    {
        if (classID != kMeshClassID)
            return nullptr;
        asked.push_back(fileName);
        return volume;
    }
    Mesh* volume = nullptr;
    std::vector<std::string> asked;
};

// An octahedron whose faces lie just over 1 from the centre (it holds the
// unit sphere), wound outwards as the built-in volumes are.
void MakeOctahedronVolume(Mesh& mesh)
{
    const float a = 1.74f;
    const Vector3f p[6] = {{a, 0, 0}, {-a, 0, 0}, {0, a, 0}, {0, -a, 0}, {0, 0, a}, {0, 0, -a}};
    std::vector<UInt16> tri;
    for (UInt16 x : {0, 1})
        for (UInt16 y : {2, 3})
            for (UInt16 z : {4, 5})
            {
                // The edges' right-handed cross product points out of the front.
                const Vector3f face = Cross(p[y] - p[x], p[z] - p[x]);
                const bool outwards = Dot(face, p[x] + p[y] + p[z]) > 0.0f;
                tri.insert(tri.end(), {x, outwards ? y : z, outwards ? z : y});
            }
    mesh.SetVertices(p, 6);
    mesh.SetIndices(tri.data(), int(tri.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
}

// The attenuation ramp 1 - t over the squared distance fraction t.
void FillLinearAttenuation(Texture2D&, UInt8* pixel, int x, int, int width, int)
{
    *pixel = UInt8(std::lround(255.0f * (1.0f - float(x) / float(width - 1))));
}

// The wall's pixel from the light that reaches it, 2 x light x N.L x attenuation:
// the light buffer keeps exp2(-light) in 8 bits, the final pass takes it back.
int LitWallValue(float light)
{
    const float stored = std::round(255.0f * std::exp2(-light)) / 255.0f;
    return int(std::lround(255.0f * 0.25f * -std::log2(std::max(stored, 1.0f / 1024.0f))));
}

UInt8 PixelAt(const std::vector<UInt8>& pixels, float fx, int component)
{
    const HeadlessDisplay& display = *GetGfxTestDisplay();
    const int w = display.GetWidth(), h = display.GetHeight();
    return pixels[(size_t(h / 2) * w + size_t(fx * w)) * 4 + component];
}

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


// One directional light head-on: 0.25 x 2 x N.L = 0.5.
TEST_F(DeferredGLTest, OneLightLightsTheWallThroughTheDeferredPath)
{
    if (IsSkipped())
        GTEST_SKIP();
    if (Level() != 3)
        GTEST_SKIP() << "level 3 resolves the depth buffer into its depth texture";
    // The light looks along +z, at the wall.
    Light& light = MakeLight(kLightDirectional, Vector3f(0, 0, 0));
    ActiveLights lights;
    ActiveLight active;
    active.light = &light;
    active.type = kLightDirectional;
    active.hasScreenRect = true;
    active.screenRect = Rectf(0, 0, 1, 1);
    active.cullingMask = ~0u;
    lights.lights.push_back(active);
    const std::vector<UInt8> pixels = RenderLitWall(lights);

    // Light 2 stored as exp2(-2) in 8 bits (64 / 255) reads back as 1.994: 0.25 x 1.994 -> 127.
    const UInt8 want[3] = {127, 127, 127};
    ExpectCentre(pixels, want, "lit wall");
}

// A point light 0.8 in front of the wall, range 1.5: the wall is lit by N.L
// and the attenuation of the squared distance over the squared range, and
// not at all beyond the range; alike through its volume (clear of the
// camera's planes and taller than a quarter of the screen: the icosphere) and
// as a screen quad (when the light culling finds the volume over both planes).
TEST_F(DeferredGLTest, PointLightFallsOffOverItsRange)
{
    if (IsSkipped())
        GTEST_SKIP();
    if (Level() != 3)
        GTEST_SKIP() << "level 3 resolves the depth buffer into its depth texture";
    Mesh& volume = Make<Mesh>();
    MakeOctahedronVolume(volume);
    LightVolumes volumes;
    volumes.volume = &volume;
    Texture2D* attenuation = CreateBuiltinTexture2D(256, 1, kTexFormatAlpha8, &FillLinearAttenuation, false);
    ASSERT_NE(attenuation, nullptr);
    Track(*attenuation);
    SetBuiltinResourceHooks(&volumes);
    attenuation->SetWrapMode(kTexWrapClamp);
    const int attenuationName = FastPropertyName("_LightTextureB0").index;
    ShaderKit::g_GlobalProperties->SetTexture(attenuationName, attenuation);

    const float range = 1.5f, distance = 0.8f;
    Light& light = MakeLight(kLightPoint, Vector3f(0, 0, 5 - distance));
    light.SetRange(range);
    // The sphere's outline: tan of its angular radius over tan 30 of the half height.
    const float halfHeight = range / std::sqrt((5 - distance) * (5 - distance) - range * range) / 0.57735f;
    const float aspect = float(m_Width) / float(m_Height);
    const struct
    {
        bool overBothPlanes;
        const char* volume;
    } cases[] = {{false, "icosphere.fbx"}, {true, nullptr}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.overBothPlanes ? "as a screen quad" : "through its volume");
        ActiveLights lights;
        ActiveLight active;
        active.light = &light;
        active.type = kLightPoint;
        active.hasScreenRect = true;
        active.screenRect = Rectf(0.5f - halfHeight / aspect * 0.5f, 0.5f - halfHeight * 0.5f, halfHeight / aspect,
                                  halfHeight);
        EXPECT_GT(active.screenRect.height, 0.25f);
        active.touchesNearPlane = active.touchesFarPlane = c.overBothPlanes;
        active.cullingMask = ~0u;
        lights.lights.push_back(active);
        lights.pointCount = 1;
        volumes.asked.clear();
        const std::vector<UInt8> pixels = RenderLitWall(lights);
        if (c.volume != nullptr)
        {
            EXPECT_FALSE(volumes.asked.empty());
            for (const std::string& name : volumes.asked)
                EXPECT_EQ(name, c.volume);
        }
        else
            EXPECT_TRUE(volumes.asked.empty());

        // Across the wall's middle row: x on the wall, 5 away, is at 0.5 + x / (5 tan 30 x aspect) / 2 of the width.
        for (float x : {0.0f, 0.6f, -0.9f, 1.3f, 2.5f})
        {
            const float squared = x * x + distance * distance, nDotL = distance / std::sqrt(squared);
            const float atten = std::max(0.0f, 1.0f - squared / (range * range));
            const int want = LitWallValue(2.0f * nDotL * atten);
            const float fx = 0.5f + x / (5.0f * 0.57735f * aspect) * 0.5f;
            for (int i = 0; i < 3; ++i)
                EXPECT_LE(std::abs(int(PixelAt(pixels, fx, i)) - want), 2)
                    << "wall at x " << x << " component " << i << ": " << int(PixelAt(pixels, fx, i)) << ", want "
                    << want;
        }
    }
    SetBuiltinResourceHooks(nullptr);
    ShaderKit::g_GlobalProperties->SetTexture(attenuationName, nullptr);
}
} // namespace
