#pragma once
// Test support of the renderer scene, the scene settings and the camera
// manager: the camera runtime, a recording device, the log captured, a
// renderer scene of the test's own installed for the renderers, and the
// objects a test makes destroyed in TearDown (before the scene goes).
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshRenderer.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/Transform.h"

namespace scenetestsupport
{
// A render-side record: counts its visibility calls and runs an action in them.
class RecordRenderer : public BaseRenderer
{
public:
    RecordRenderer() : BaseRenderer(kRendererMesh) { m_TransformDirty = m_BoundsDirty = false; }
    void Render(int, const ChannelAssigns&) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    void RendererBecameVisible() override
    {
        ++becameVisible;
        if (onVisible)
            onVisible();
    }
    void RendererBecameInvisible() override
    {
        ++becameInvisible;
        if (onInvisible)
            onInvisible();
    }
    int becameVisible = 0;
    int becameInvisible = 0;
    std::function<void()> onVisible;
    std::function<void()> onInvisible;
};

class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cameratest::EnsureCameraRuntime();
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        m_Log = std::make_unique<LogCapture>();
        m_Scene = std::make_unique<RendererScene>();
        m_PreviousScene = ExchangeRendererScene(m_Scene.get());
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectChecked(object);
        m_Objects.clear();
        Renderer::ClearPendingRenderers();
        ExchangeRendererScene(m_PreviousScene);
        m_Scene.reset();
        m_Records.clear();
        m_Log.reset();
        m_Device.reset();
    }

    RendererScene& Scene() { return *m_Scene; }
    LogCapture& Log() { return *m_Log; }
    void Track(Object& object) { m_Objects.push_back(object.GetInstanceID()); }

    // A mesh renderer on an active game object, in the scene.
    MeshRenderer& MakeRenderer()
    {
        GameObject* go = CreateGameObject(EngineString("Test"), "Transform", "MeshFilter", "MeshRenderer", nullptr);
        Track(*go);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(go->QueryComponentExactClassID(kMeshRendererClassID));
        Renderer::UpdateAllPendingRenderers();
        return *renderer;
    }
    // A record the fixture keeps until the scene is gone.
    RecordRenderer& MakeRecord()
    {
        m_Records.push_back(std::make_unique<RecordRenderer>());
        return *m_Records.back();
    }
    void Destroy(Object& object) { DestroyObjectChecked(&object); }

    // The renderer of node i (null for a placeholder).
    BaseRenderer* At(int i) { return Scene().GetNodes()[i].renderer; }

    RecordingGfxDevice& Device() { return **m_Device; }
    // A mesh of one triangle and the given number of sub-meshes (each the triangle).
    Mesh& MakeTriangleMesh(int subMeshes = 1)
    {
        Mesh* mesh = CreateObjectFromCode<Mesh>();
        Track(*mesh);
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(positions, 3);
        mesh->SetSubMeshCount(UInt32(subMeshes));
        const UInt32 indices[3] = {0, 1, 2};
        for (int i = 0; i < subMeshes; ++i)
            mesh->SetIndices(indices, 3, UInt32(i), kMeshTopologyTriangles, 0);
        mesh->RecalculateBounds();
        return *mesh;
    }

    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
    std::unique_ptr<LogCapture> m_Log;
    std::unique_ptr<RendererScene> m_Scene;
    RendererScene* m_PreviousScene = nullptr;
    std::vector<SInt32> m_Objects;
    std::vector<std::unique_ptr<RecordRenderer>> m_Records;
};
} // namespace scenetestsupport
