/*
 * Gives a shadow test lights, materials and renderers without meshes, and a device it can question
 * afterwards. SetUp puts the fixture's own device, caps and settings in place of the global ones,
 * and TearDown takes them out again after the objects that use them are gone. A test makes its
 * materials, adds TestRenderer objects and then calls BuildCandidates, which copies their boxes
 * and layers into flat arrays that the candidate lists point into. The code under test culls by
 * those arrays and calls Render on what is left, which each renderer notes. A renderer added later
 * needs another BuildCandidates.
 */
#pragma once
// Shadow and light tests on the recording device: the camera runtime, a
// device with render surfaces, the caps and global keywords restored, a
// temporary render-texture pool, settings queries the test sets, and small
// renderer stand-ins with materials whose shaders may cast shadows.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/CameraSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Mesh/BaseRenderer.h"
#include "Runtime/Mesh/IRendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

namespace shadowtest
{
// A renderer with a box, a layer and materials; counts its draws.
class TestRenderer final : public BaseRenderer
{
public:
    explicit TestRenderer(const AABB& bounds, int layer = 0) : BaseRenderer(kRendererMesh), m_Layer(layer)
    {
        // The three values agree: the local box around zero, moved by the matrix, is the world
        // box. A box at (0, 0, -10) gets a translation by (0, 0, -10).
        m_TransformInfo.worldAABB = bounds;
        m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), bounds.m_Extent);
        m_TransformInfo.worldMatrix.SetTranslate(bounds.m_Center);
        // Marks the values set by hand as current. UpdateTransformInfo is empty, so nothing here
        // would fill them in later.
        m_TransformDirty = m_BoundsDirty = false;
    }
    void Render(int subsetIndex, const ChannelAssigns&) override { draws.push_back(subsetIndex); }
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return int(materials.size()); }
    // The index is not checked and must be below GetMaterialCount.
    PPtr<Material> GetMaterial(int index) const override { return materials[size_t(index)]; }
    void SetLightmap(int index) { SetLightmapIndex(index); }

    // Borrowed pointers, one for each subset: the position in the vector is the subset index that
    // Render is given.
    std::vector<Material*> materials;
    std::vector<int> draws;

private:
    int m_Layer;
};

// The second pass is the one that makes a material a caster, by its LightMode tag; kPlainShader
// differs by having no such pass.
inline const char* const kCasterShader =
    "Shader \"Test/Caster\" { SubShader { Pass { Color (1,1,1,1) } "
    "Pass { Name \"CASTER\" Tags { \"LightMode\" = \"ShadowCaster\" } Color (1,1,1,1) } } }";
inline const char* const kPlainShader = "Shader \"Test/Plain\" { SubShader { Pass { Color (1,1,1,1) } } }";

class ShadowTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override
    {
        cameratest::EnsureCameraRuntime();
        // Saved before the lines below overwrite them, and put back at the end of TearDown.
        m_Caps = gGraphicsCaps;
        m_Keywords = g_ShaderKeywords;
        GraphicsCaps& caps = gGraphicsCaps;
        // Fixed values, so that map sizes and formats do not depend on the machine: with 512 MB
        // and a limit of 4096 the expected sizes can be written as numbers.
        caps.hasRenderToTexture = caps.hasRenderToCubemap = true;
        caps.maxRenderTextureSize = 4096;
        caps.maxCubeMapSize = 2048;
        caps.npotRenderTextureLevel = 2;
        caps.hasDepthTextures = true;
        caps.hasNativeShadowMaps = false;
        caps.videoMemoryMB = 512.0f;
        caps.maxLights = 8;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        // May be null when no device was present; TearDown then sets null again.
        m_Previous = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&device);
        SetCameraSettings(queries);
        // A pool that was there before the test is left alone in TearDown; one made here is
        // destroyed.
        m_OwnPool = GetTempRenderTexturePool() == nullptr;
        CreateTempRenderTexturePool();
        // The sheet's texel-size companions point into this device's values: it goes with the device.
        m_OwnSheet = ShaderKit::g_GlobalProperties == nullptr;
        ShaderKit::CreateGlobalProperties();
    }
    void TearDown() override
    {
        // The pool and the objects go while the fixture's device is still installed, since their
        // textures and shaders were made on it.
        if (m_OwnPool)
        {
            GetTempRenderTexturePool()->ReleaseAll();
            DestroyTempRenderTexturePool();
        }
        DestroyObjects();
        m_Renderers.clear();
        if (m_OwnSheet)
            ShaderKit::DestroyGlobalProperties();
        // Goes back to default settings, not to those in force before the test.
        SetCameraSettings(CameraSettings());
        SetGfxDevice(m_Previous);
        gGraphicsCaps = m_Caps;
        g_ShaderKeywords = m_Keywords;
    }
    void RunFrame() override {}

    Light& MakeLight(int type, const Vector3f& position = Vector3f(0, 0, 0),
                     const Quaternionf& rotation = Quaternionf::identity())
    {
        GameObject& go = MakeGameObject("Light", position, rotation);
        Light& light = AddComponent<Light>(go);
        light.SetType(type);
        ShadowSettings shadows;
        shadows.m_Type = 1;
        shadows.m_Resolution = 3;
        light.SetShadows(shadows);
        return light;
    }
    Shader& MakeShader(const char* text)
    {
        // Produced, not awoken empty: the text is its first form.
        Shader* shader = static_cast<Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        m_Objects.push_back(shader->GetInstanceID());
        shader->SetScript(EngineString(text));
        return *shader;
    }
    Material& MakeMaterial(Shader& shader)
    {
        Material& material = MakeObject<Material>();
        material.SetShader(&shader);
        return material;
    }
    // A renderer in the candidate list (kept until TearDown).
    TestRenderer& AddRenderer(const AABB& bounds, Material* material = nullptr, int layer = 0)
    {
        // Held by pointer, so the reference returned stays valid when the vector grows.
        m_Renderers.push_back(std::make_unique<TestRenderer>(bounds, layer));
        TestRenderer& renderer = *m_Renderers.back();
        if (material != nullptr)
            renderer.materials.push_back(material);
        return renderer;
    }
    // The candidate lists: every renderer made, in list 1.
    void BuildCandidates()
    {
        nodes.clear();
        bounds.clear();
        for (auto& renderer : m_Renderers)
        {
            SceneNode node;
            node.renderer = renderer.get();
            node.layer = renderer->GetLayer();
            nodes.push_back(node);
            bounds.push_back(renderer->GetWorldBounds());
        }
        // Addresses are taken after both vectors are full, since growing them may move their
        // contents. The assignment also drops LOD masks set earlier, so a test sets those after
        // this call. An index in list 1 is the order in which the renderers were added.
        candidates = ShadowCandidateLists();
        candidates.lists[1].bounds = bounds.data();
        candidates.lists[1].nodes = nodes.data();
        candidates.lists[1].count = int(nodes.size());
    }

    SurfaceRecordingDevice device;
    // Hard and soft shadows out to 50, resolution 3, no split spheres; a test
    // sets them again after a change.
    CameraSettings queries{.shadows = 2, .shadowResolution = 3, .shadowProjection = 0, .shadowDistance = 50.0f};
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    ShadowCandidateLists candidates;
    std::vector<std::unique_ptr<TestRenderer>> m_Renderers;

private:
    GraphicsCaps m_Caps;
    ShaderKeywordSet m_Keywords;
    GfxDevice* m_Previous = nullptr;
    bool m_OwnPool = false;
    bool m_OwnSheet = false;
};
} // namespace shadowtest
