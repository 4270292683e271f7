// The mesh batcher's sorted mode with 500 quad members moving every frame (each frame: the moves, then the
// batcher's LateUpdate writing every quad's world corners and uploading the positions), against a plain loop doing
// the same moves and writing the same transformed quads into the same mesh with one vertices upload. Prints the
// ratio (goal <= 3) and the microseconds per frame of each.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/ScriptBenchSupport.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Game/Level/GameImage.h"
#include "Game/Scene/MeshBatcher.h"
#include "Platform/Managed/Array.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Matrix4x4.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/MeshRenderer.h"

namespace {

using managed::Ref;
namespace ve = VelmoEngine;

constexpr int kMembers = 500;

struct Scene
{
    Ref<Game::MeshBatcher> batcher;
    std::vector<Ref<ve::Transform>> members;
    // The quad every member carries, as the plain loop reads it.
    ve::Vector3 corners[4] = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
    Ref<managed::Array<ve::Vector3>> plainVertices;
    int frame = 0;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

Ref<managed::String> Str(const std::string& text)
{
    return managed::String::FromUtf8(text);
}

Ref<ve::Mesh> MakeQuad(const Scene& scene)
{
    Ref<ve::Mesh> mesh = ve::Mesh::Create();
    mesh->set_vertices(managed::Array<ve::Vector3>::Create({scene.corners[0], scene.corners[1], scene.corners[2],
                                                            scene.corners[3]}));
    mesh->set_uv(managed::Array<ve::Vector2>::Create({{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}));
    const ve::Vector3 back(0.0f, 0.0f, -1.0f);
    mesh->set_normals(managed::Array<ve::Vector3>::Create({back, back, back, back}));
    mesh->set_triangles(managed::Array<int32_t>::Create({0, 1, 2, 0, 2, 3}));
    return mesh;
}

bool SetUp()
{
    if (!StartScriptBench(Game::kGameImageName, [](managed::Image&) { Game::RegisterGameImage(); }))
        return false;
    Scene& scene = TheScene();
    const Ref<ve::GameObject> holder = ve::GameObject::Create(Str("Batcher"));
    holder->AddComponent<ve::MeshFilter>()->set_mesh(ve::Mesh::Create());
    holder->AddComponent<ve::MeshRenderer>();
    scene.batcher = holder->AddComponent<Game::MeshBatcher>();
    scene.batcher->simpleMode = false;
    scene.batcher->Start();
    for (int i = 0; i < kMembers; ++i)
    {
        // Each under a group of its own, as a board's pieces are.
        const Ref<ve::GameObject> group = ve::GameObject::Create(Str("Group" + std::to_string(i)));
        const Ref<ve::GameObject> member = ve::GameObject::Create(Str("Member" + std::to_string(i)));
        member->get_transform()->set_parent(group->get_transform());
        const ve::Vector3 place(static_cast<float>(i % 25), static_cast<float>(i / 25), 0.0f);
        member->get_transform()->set_position(place);
        const Ref<ve::MeshFilter> filter = member->AddComponent<ve::MeshFilter>();
        filter->set_mesh(MakeQuad(scene));
        member->AddComponent<ve::MeshRenderer>();
        scene.batcher->Add(filter);
        scene.members.push_back(member->get_transform());
    }
    scene.batcher->LateUpdate();  // the structure's frame: indices, uv and normals uploaded once
    scene.plainVertices = managed::Array<ve::Vector3>::Create(4 * kMembers);
    if (scene.batcher->vertexCount != 4 * kMembers ||
        scene.batcher->combinedMesh->get_vertexCount() != 4 * kMembers)
    {
        std::fprintf(stderr, "MeshBatcherBench: %d vertices batched, not %d\n", scene.batcher->vertexCount,
                     4 * kMembers);
        return false;
    }
    return true;
}

// Every member moves a little each frame, the same way on both sides.
void MoveMembers(Scene& scene)
{
    const float offset = 0.01f * static_cast<float>(scene.frame++ % 64);
    for (int i = 0; i < kMembers; ++i)
        scene.members[static_cast<size_t>(i)]->set_position(
            ve::Vector3(static_cast<float>(i % 25) + offset, static_cast<float>(i / 25), 0.0f));
}

void BM_BatcherFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
    {
        MoveMembers(scene);
        scene.batcher->LateUpdate();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_BatcherFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    const Ref<ve::Mesh>& mesh = scene.batcher->combinedMesh;
    for (auto _ : state)
    {
        MoveMembers(scene);
        ve::Vector3* out = scene.plainVertices->begin();
        for (const Ref<ve::Transform>& member : scene.members)
        {
            const ve::Matrix4x4 m = member->get_localToWorldMatrix();
            for (const ve::Vector3& p : scene.corners)
                *out++ = {m.m00 * p.x + m.m01 * p.y + m.m02 * p.z + m.m03,
                          m.m10 * p.x + m.m11 * p.y + m.m12 * p.z + m.m13,
                          m.m20 * p.x + m.m21 * p.y + m.m22 * p.z + m.m23};
        }
        mesh->set_vertices(scene.plainVertices);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_PlainFrame)->Unit(benchmark::kMicrosecond);

void Report(const RatioReporter& reporter)
{
    bench::PrintRatio(reporter, "500 moving quads: batcher frame / plain loop (goal <= 3)", "BM_BatcherFrame",
                      "BM_PlainFrame");
    std::printf("  us per frame: batcher %.1f, plain loop %.1f\n", reporter.Time("BM_BatcherFrame"),
                reporter.Time("BM_PlainFrame"));
}

const bool s_Registered = bench::Register({
    .setUp = SetUp,
    .report = Report,
});

} // namespace
