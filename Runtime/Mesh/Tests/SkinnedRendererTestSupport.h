#pragma once
// Test support of the skinned renderer's tests: game objects with
// transforms, renderers attached to them, a two-bone strip mesh and meshes
// with blend-shape channels, on top of meshtest::MeshTest.
//
// The strip: four vertices (0,0,0) (1,0,0) on bone 0 and (0,1,0) (1,1,0) on
// bone 1, bind poses identity and a move by (0,-1,0), so with bone 0 at the
// origin and bone 1 at (0,1,0) the skinned strip is the rest strip.
#include <string>
#include <vector>
#include "Runtime/Core/Utilities/CRC32.h"
#include "Runtime/Mesh/MeshSettings.h"
#include "Runtime/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Scene/Transform.h"

namespace skinnedtest
{
inline UInt32 NameHash(const std::string& name)
{
    return CRC32Final(ComputeCRC32(CRC32Init, name.data(), name.size()));
}

class SkinnedRendererTest : public meshtest::MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        SetMeshSettings(queries);
    }
    void TearDown() override
    {
        MeshTest::TearDown();
        SetMeshSettings(MeshSettings());
    }

    GameObject& MakeSkinGameObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0),
                                   Transform* parent = nullptr)
    {
        GameObject* go = CreateObjectFromCode<GameObject>();
        go->SetName(name);
        Transform* transform = CreateObjectFromCode<Transform>();
        go->AttachComponent(*transform);
        if (parent != nullptr)
            transform->SetParent(parent);
        transform->SetPosition(position);
        go->Activate();
        Track(*go);
        return *go;
    }
    static Transform& TransformOf(GameObject& go) { return *static_cast<Transform*>(go.GetTransformComponent()); }
    template<class T> T& AddTo(GameObject& go)
    {
        T* component = CreateObjectFromCode<T>();
        go.AttachComponent(*component);
        return *component;
    }

    Mesh& MakeStripMesh(bool withBoneWeights = true)
    {
        Mesh& mesh = MakeMesh();
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        mesh.SetVertices(positions, 4);
        const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
        mesh.SetNormals(normals, 4);
        const UInt32 indices[6] = {0, 2, 1, 1, 2, 3};
        EXPECT_TRUE(mesh.SetIndices(indices, 6, 0, kMeshTopologyTriangles, 0));
        Matrix4x4f poses[2];
        poses[1].SetTranslate(Vector3f(0, -1, 0));
        mesh.SetBindposes(poses, 2);
        mesh.SetBoneNameHashes({NameHash("Hips"), NameHash("Spine")});
        if (withBoneWeights)
        {
            BoneInfluence skin[4] = {};
            for (int v = 0; v < 4; ++v)
            {
                skin[v].weight[0] = 1.0f;
                skin[v].boneIndex[0] = v < 2 ? 0 : 1;
            }
            EXPECT_TRUE(mesh.SetBoneWeights(skin, 4));
        }
        return mesh;
    }

    // Channels with one full-weight frame each moving vertex 0 up by the channel number + 1.
    void AddBlendShapeChannels(Mesh& mesh, const std::vector<std::string>& names)
    {
        BlendShapeData& data = mesh.GetBlendShapeDataForWrite();
        for (const std::string& name : names)
        {
            BlendShapeVertex vertex;
            vertex.vertex = Vector3f(0, float(data.channels.size() + 1), 0);
            vertex.index = 0;
            MeshBlendShape shape;
            shape.firstVertex = UInt32(data.vertices.size());
            shape.vertexCount = 1;
            data.vertices.push_back(vertex);
            MeshBlendShapeChannel channel;
            channel.name = name;
            channel.nameHash = NameHash(name);
            channel.frameIndex = SInt32(data.shapes.size());
            channel.frameCount = 1;
            data.shapes.push_back(shape);
            data.fullWeights.push_back(100.0f);
            data.channels.push_back(channel);
        }
    }

    // A renderer on its own game object with the mesh (null: none) and, when
    // given, the bone transforms.
    SkinnedMeshRenderer& MakeSkinnedRenderer(Mesh* mesh, const std::vector<Transform*>& bones = {},
                                             const Vector3f& position = Vector3f(0, 0, 0))
    {
        SkinnedMeshRenderer& renderer = AddTo<SkinnedMeshRenderer>(MakeSkinGameObject("Skinned", position));
        renderer.SetMesh(mesh);
        if (!bones.empty())
        {
            dynamic_array<PPtr<Transform>> list;
            for (Transform* bone : bones)
                list.push_back(PPtr<Transform>(bone));
            renderer.SetBones(list);
        }
        return renderer;
    }

    // The mesh module's settings for the test; set again after a change.
    MeshSettings queries;
};
} // namespace skinnedtest
