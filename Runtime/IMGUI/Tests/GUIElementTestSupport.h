#pragma once
// The screen elements' tests on the recording device: the camera, GUI layer
// and element classes, a camera manager with a 480 x 320 window, a fresh
// element registry, built-in resources from code (a fixed-function GUI
// texture shader, a font with its material, "Font.mat"), and every drawn
// dynamic-buffer chunk captured with its vertices.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Core/Transfer/TransferFlags.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include "Runtime/IMGUI/TextMeshLayout.h"
#include "Runtime/IMGUI/Tests/GUITextureTestSupport.h"
#include "Runtime/IMGUI/Tests/StaticTestFont.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"

namespace guielementtest
{
inline scenetest::SceneTestClass<Camera> s_CameraClass;
inline scenetest::SceneTestClass<GUILayer> s_GUILayerClass;
inline scenetest::SceneTestClass<GUIElement> s_GUIElementClass;
inline scenetest::SceneTestClass<GUITexture> s_GUITextureClass;
inline scenetest::SceneTestClass<GUIText> s_GUITextClass;

// One fixed-function pass over _MainTex (it runs on the recording device).
inline const char* const kTextureShader =
    "Shader \"Test/GUITexture\" { Properties { _MainTex (\"\", 2D) = \"white\" {} } "
    "SubShader { Pass { SetTexture [_MainTex] { Combine texture * primary } } } }";
inline const char* const kFontShader =
    "Shader \"Test/Font\" { Properties { _MainTex (\"\", 2D) = \"white\" {} } "
    "SubShader { Pass { SetTexture [_MainTex] { Combine primary, texture * primary } } } }";

struct Vertex
{
    float x, y, z;
    UInt8 r, g, b, a;
    float u, v;
};
static_assert(sizeof(Vertex) == 24);

// One drawn chunk: its vertices and the view matrix it was drawn under.
struct DrawnChunk
{
    std::vector<Vertex> vertices;
    Matrix4x4f view;
    Matrix4x4f projection;
};

// Every node of a type tree below the root, depth first, as "path:type:flags" (flags in hex, the
// alignment bits left out).
inline void CollectTreeNodes(const TypeTree& node, const std::string& prefix, std::vector<std::string>& out)
{
    for (const TypeTree& child : node.m_Children)
    {
        const std::string path = prefix + child.m_Name.c_str();
        char flags[16];
        std::snprintf(flags, sizeof(flags), "%X",
                      child.m_MetaFlag & ~UInt32(kFieldFlagAlignAfter | kFieldFlagDescendantAligns));
        out.push_back(path + ":" + child.m_Type.c_str() + ":" + flags);
        CollectTreeNodes(child, path + ".", out);
    }
}
inline std::vector<std::string> TreeNodes(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    std::vector<std::string> out;
    out.push_back(std::string(tree.m_Name.c_str()) + ":" + tree.m_Type.c_str());
    CollectTreeNodes(tree, "", out);
    return out;
}

// Bytes that are written, read into copy and written again come back the same.
inline void ExpectRoundTrip(Object& source, Object& copy, const dynamic_array<UInt8>& expected)
{
    const dynamic_array<UInt8> written = WriteObjectToBytes(source);
    const std::vector<int> a(written.begin(), written.end()), b(expected.begin(), expected.end());
    EXPECT_EQ(a, b) << [&] {
        std::string all;
        for (int v : a)
            all += std::to_string(v) + " ";
        return all;
    }();
    ReadObjectFromBytes(copy, written);
    const dynamic_array<UInt8> again = WriteObjectToBytes(copy);
    EXPECT_EQ(std::vector<UInt8>(again.begin(), again.end()), std::vector<UInt8>(written.begin(), written.end()));
}

// The (instance ID, field flags) of every reference the object's remap visits, in order.
inline std::vector<std::pair<SInt32, UInt32>> RemapVisits(Object& object)
{
    struct Recording final : GenerateIDFunctor
    {
        SInt32 GenerateInstanceID(SInt32 oldInstanceID, UInt32 fieldFlags) override
        {
            visits.emplace_back(oldInstanceID, fieldFlags);
            return oldInstanceID;
        }
        std::vector<std::pair<SInt32, UInt32>> visits;
    } functor;
    ReferenceRemapper remapper(0, true);
    remapper.SetFunctor(&functor);
    object.TransferRemap(remapper);
    return functor.visits;
}

class ElementResources final : public BuiltinResourceHooks
{
public:
    Object* GetBuiltinResource(int classID, const char* name) override
    {
        if (classID == kShaderClassID && std::strcmp(name, "Internal-GUITexture.shader") == 0)
            return textureShader;
        if (classID == kFontClassID && std::strcmp(name, "Arial.ttf") == 0)
            return font;
        if (classID == kMaterialClassID && std::strcmp(name, "Font.mat") == 0)
            return fontMaterial;
        return nullptr;
    }
    Shader* textureShader = nullptr;
    Font* font = nullptr;
    Material* fontMaterial = nullptr;
};

// What every screen element test stands on: the resources served as built-in, a camera manager with a
// 480 x 320 window, an empty element set and empty caches. Begin before the test, End after its objects went.
class ElementScene
{
public:
    void Begin(Shader* textureShader)
    {
        m_SavedResources = &GetBuiltinResourceHooks();
        resources.textureShader = textureShader;
        SetBuiltinResourceHooks(&resources);
        Forget();
        if (GetCameraManagerPtr() == nullptr)
        {
            CreateCameraManager();
            m_MadeManager = true;
        }
        GetCameraManager().SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    }
    void End()
    {
        Forget();
        SetBuiltinResourceHooks(m_SavedResources);
        if (m_MadeManager)
            DestroyCameraManager();
        m_MadeManager = false;
    }

    ElementResources resources;

private:
    static void Forget()
    {
        GUIElementRegistry::Destroy();
        GUIElementRegistry::Create();
        TextMeshLayout::FlushCache();
        GUIText::ResetDefaultFont();
        ResetGUITextureMaterial();
    }

    BuiltinResourceHooks* m_SavedResources = nullptr;
    bool m_MadeManager = false;
};

class GUIElementTest : public scenetest::ModuleTest, public guitexturetest::TrackedObjects
{
protected:
    using TrackedObjects::Track;

    void SetUp() override
    {
        fonttest::EnsureFontsRuntime();
        m_Caps = gGraphicsCaps;
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        (*m_Device)->SetRenderer(8);
        (*m_Device)->onRecord = [this](const RecordedCall& call) {
            if (call.name == "DynamicVBO.DrawChunk")
                Capture();
        };
        m_Scene.Begin(MakeShader(kTextureShader));
        SetCameraGUILayerFunction(&RenderCameraGUILayer);
    }
    void TearDown() override
    {
        (*m_Device)->onRecord = nullptr;
        DestroyObjects();
        DestroyTracked();
        SetCameraGUILayerFunction(nullptr);
        m_Scene.End();
        m_Device.reset();
        gGraphicsCaps = m_Caps;
    }
    void RunFrame() override {}

    RecordingGfxDevice& Device() { return **m_Device; }

    // A camera with an enabled GUI layer at the origin.
    Camera& MakeLayerCamera()
    {
        GameObject& go = MakeGameObject("Camera");
        Camera& camera = AddComponent<Camera>(go);
        AddComponent<GUILayer>(go);
        return camera;
    }
    static GUILayer& LayerOf(Camera& camera) { return *camera.GetGameObject()->QueryComponent<GUILayer>(); }

    Texture2D* MakeTexture(int width, int height, bool mipMaps = false)
    {
        Texture2D* texture = Track(CreateObjectFromCode<Texture2D>());
        texture->InitTexture(width, height, kTexFormatRGBA32, mipMaps ? kTextureCreateMipMap : 0, 1, 0);
        return texture;
    }
    // A GUITexture at the viewport position (x, y, z) of the scale, coloured, on the layer.
    GUITexture& MakeGUITexture(const Vector3f& position, const Vector3f& scale, const ColorRGBAf& color,
                               int layer = 0, Texture* texture = nullptr)
    {
        GameObject& go = MakeGameObject("GUITexture", position, Quaternionf::identity(), nullptr, layer);
        TransformOf(go).SetLocalScale(scale);
        GUITexture& element = AddComponent<GUITexture>(go);
        element.SetTexture(texture != nullptr ? texture : MakeTexture(16, 16));
        element.SetColor(color);
        return element;
    }

    void Capture()
    {
        const RecordingDynamicVBO& vbo = Device().GetRecordingDynamicVBO();
        DrawnChunk chunk;
        const Vertex* v = reinterpret_cast<const Vertex*>(vbo.vertices.data());
        chunk.vertices.assign(v, v + vbo.releasedVertices);
        std::memcpy(chunk.view.GetPtr(), Device().GetViewMatrix(), sizeof(float) * 16);
        std::memcpy(chunk.projection.GetPtr(), Device().GetProjectionMatrix(), sizeof(float) * 16);
        drawn.push_back(chunk);
    }
    // The red byte of each drawn chunk's first vertex, in drawing order.
    std::vector<int> DrawnReds() const
    {
        std::vector<int> reds;
        for (const DrawnChunk& chunk : drawn)
            reds.push_back(chunk.vertices.empty() ? -1 : chunk.vertices[0].r);
        return reds;
    }

    std::vector<DrawnChunk> drawn;
    ElementScene m_Scene;
    ElementResources& m_Resources = m_Scene.resources;

private:
    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
    GraphicsCaps m_Caps;
};
} // namespace guielementtest
