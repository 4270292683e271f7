#pragma once
// Test support of the renderers: the engine's classes with the texture,
// shader and mesh modules' (the mesh tests' runtime), a recording device (caps
// pinned: no half-float vertices), the log captured, a stand-in renderer
// scene, and the objects a test makes destroyed in TearDown.
//
//     class MyTest : public renderertest::RendererTest {};
//     TEST_F(MyTest, JoinsAtFlush)
//     {
//         GameObject& go = MakeGameObject("MeshFilter", "MeshRenderer");
//         Renderer::UpdateAllPendingRenderers();
//         EXPECT_EQ(Scene().nodes.size(), 1u);
//     }
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshFilter.h"
#include "Runtime/Mesh/MeshRenderer.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Mesh/Tests/RendererSceneStandIn.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/Transform.h"

namespace renderertest
{
// The mesh tests' runtime: one start of the engine per process.
inline void EnsureRendererRuntime() { meshtest::EnsureMeshRuntime(); }

// Channel assignments of a pass reading the channels of mask (each to its standard component).
inline ChannelAssigns MakeChannels(UInt32 mask)
{
    ChannelAssigns channels;
    for (int channel = 0; channel < kMeshChannelCount; ++channel)
        if (mask & (1u << channel))
            channels.Bind(channel, ChannelAssigns::GetStandardComponent(channel));
    return channels;
}

inline int CountMessagesContaining(LogCapture& log, const std::string& text)
{
    int count = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        count += entry.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}

class RendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureRendererRuntime();
        m_Caps = gGraphicsCaps;
        gGraphicsCaps.hasHalfFloatVertices = false;
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        m_Log = std::make_unique<LogCapture>();
        m_Scene = std::make_unique<ScopedRendererScene>();
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectChecked(object);
        m_Objects.clear();
        Renderer::ClearPendingRenderers();
        m_Scene.reset();
        m_Log.reset();
        m_Device.reset();
        gGraphicsCaps = m_Caps;
    }

    RecordingGfxDevice& Device() { return **m_Device; }
    LogCapture& Log() { return *m_Log; }
    RendererSceneStandIn& Scene() { return m_Scene->scene; }

    void Track(Object& object) { m_Objects.push_back(object.GetInstanceID()); }
    // An active game object with a Transform and the named components.
    GameObject& MakeGameObject(const char* first = nullptr, const char* second = nullptr)
    {
        GameObject* go = CreateGameObject(EngineString("Test"), "Transform", first, second, nullptr);
        Track(*go);
        return *go;
    }
    template<class T> T& Get(GameObject& go) { return *static_cast<T*>(go.QueryComponentExactClassID(T::kClassID)); }
    Transform& TransformOf(GameObject& go) { return *static_cast<Transform*>(go.GetTransformComponent()); }

    Mesh& MakeMesh()
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        Track(*mesh);
        return *mesh;
    }
    // count vertices on a line along x (normals and uv0 with extras), one
    // sub-mesh of the given indices (default: triangles (i, i+1, i+2) while they fit).
    Mesh& MakeMeshWithVertices(int count, bool extras = false, std::vector<UInt32> indices = {})
    {
        Mesh& mesh = MakeMesh();
        std::vector<Vector3f> positions(count);
        for (int i = 0; i < count; ++i)
            positions[i] = Vector3f(float(i), float(i % 2), 0.0f);
        mesh.SetVertices(positions.data(), positions.size());
        if (extras)
        {
            std::vector<Vector3f> normals(count, Vector3f(0.0f, 0.0f, 1.0f));
            std::vector<Vector2f> uv(count, Vector2f(0.5f, 0.5f));
            mesh.SetNormals(normals.data(), normals.size());
            mesh.SetUv(0, uv.data(), uv.size());
        }
        if (indices.empty())
            for (int i = 0; i + 2 < count; i += 3)
                indices.insert(indices.end(), {UInt32(i), UInt32(i + 1), UInt32(i + 2)});
        EXPECT_TRUE(mesh.SetIndices(indices.data(), UInt32(indices.size()), 0, kMeshTopologyTriangles,
                                    kMeshIndicesMarkCollisionStale));
        return mesh;
    }
    // A unit cube's 8 corners (centred on origin), 12 triangles.
    Mesh& MakeBoxMesh()
    {
        Mesh& mesh = MakeMesh();
        std::vector<Vector3f> p;
        for (int i = 0; i < 8; ++i)
            p.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
        mesh.SetVertices(p.data(), p.size());
        const UInt32 t[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                              2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        EXPECT_TRUE(mesh.SetIndices(t, 36, 0, kMeshTopologyTriangles, kMeshIndicesMarkCollisionStale));
        return mesh;
    }

    GraphicsCaps m_Caps;
    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
    std::unique_ptr<LogCapture> m_Log;
    std::unique_ptr<ScopedRendererScene> m_Scene;
    std::vector<SInt32> m_Objects;
};
} // namespace renderertest
