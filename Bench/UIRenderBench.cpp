// A UI root of 1 000 sprites (10 panels of 100, one atlas) with every control invalidated, then the root's render
// pass (each sprite's rebuild, the path checksums, the clip test, batching into one draw call, the master buffer,
// the mesh's arrays and sub-mesh set; nothing is drawn), against a plain C++ loop writing the same 4 000
// vertices, UVs and colours and 6 000 indices under the same transforms into plain arrays and setting them on a
// mesh the same way. Also, for information, a forced pass with nothing invalidated and a pass after 100 sprites
// changed their sprite name. Prints the ratios (kit / plain loop, goal <= 8 for the invalidated pass) and the
// microseconds per pass.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/GuiKitBenchSupport.h"
#include "Bench/ScriptBenchSupport.h"

#include <cmath>
#include <cstdio>
#include <vector>
#include "Classes/RegistrationLists.h"
#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfMaterialCache.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/String.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshFilter.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/MeshServices.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Camera.h"

namespace uirenderbench
{
using managed::Ref;

using guikitbench::kSpriteCount;
using guikitbench::kSpriteHeight;
using guikitbench::kSpriteWidth;
constexpr int kVertexCount = kSpriteCount * 4;
constexpr int kIndexCount = kSpriteCount * 6;
constexpr int kChangesPerPass = 100;

// Two atlas items of 40 x 20 pixels on a 128 x 64 page (UVs); the changed sprites swap between them.
const Rectf (&kRegions)[2] = guikitbench::kSpriteRegions;

// What a kit pass follows: every control invalidated; nothing (the pass forced); the next run of 100 sprites
// renamed (each sprite every tenth pass).
enum class Change
{
    kAll,
    kNone,
    kNextRun,
};

// The kit's scene, with the render camera the pass needs.
struct KitScene : guikitbench::SpriteScene
{
    Ref<VelmoEngine::Camera> camera;
};

// The plain side: the kit's own sprites' transforms (the same matrices), the root's, plain arrays and two meshes
// used in turn on a mesh filter, as the root uses its two.
struct PlainScene
{
    std::vector<Transform*> spriteTransforms;
    Transform* rootTransform = nullptr;
    std::vector<Vector3f> vertices;
    std::vector<Vector2f> uv;
    std::vector<ColorRGBA32> colors;
    std::vector<SInt32> indices;
    Mesh* meshes[2] = {nullptr, nullptr};
    MeshFilter* filter = nullptr;
    int meshIndex = 0;
};

KitScene* s_Kit = nullptr;
PlainScene* s_Plain = nullptr;

bool Failed(const char* what)
{
    std::fprintf(stderr, "UIRenderBench: %s\n", what);
    return false;
}

bool BuildKitScene()
{
    s_Kit = new KitScene;
    KitScene& scene = *s_Kit;
    if (!guikitbench::BuildSpriteScene(scene, "UIRenderBench", kRegions))
        return false;
    scene.camera = guikitbench::AddRenderCamera(scene, "UIRenderBench");
    if (!scene.camera)
        return false;
    return true;
}

template <Change kChange>
void KitPass(KitScene& scene, int pass)
{
    if constexpr (kChange == Change::kAll)
    {
        for (const Ref<GuiKit::dfPanel>& panel : scene.panels)
            panel->Invalidate();
        for (const Ref<GuiKit::dfSprite>& sprite : scene.sprites)
            sprite->Invalidate();
    }
    else if constexpr (kChange == Change::kNextRun)
    {
        const int first = (pass * kChangesPerPass) % kSpriteCount;
        for (int i = first; i < first + kChangesPerPass; ++i)
        {
            scene.second[i] = !scene.second[i];
            scene.sprites[i]->set_SpriteName(scene.names[scene.second[i] ? 1 : 0]);
        }
    }
    // The root's Update rewinds the material instances every frame; without it each pass would clone one more.
    GuiKit::dfMaterialCache::Reset();
    if constexpr (kChange == Change::kNone)
        scene.root->Render();
    else
        scene.root->LateUpdate(); // the invalidated root's one Render
}

// The root's render pass ran once per pass and drew every sprite in one draw call.
const char* CheckKitPasses(int32_t framesBefore, int64_t passes)
{
    const GuiKit::dfGUIManager& root = *s_Kit->root;
    if (root.get_FramesRendered() - framesBefore != passes)
        return "the root did not render once per pass";
    if (root.get_ControlsRendered() != kSpriteCount || root.get_DrawCalls() != 1 ||
        root.get_Triangles() != kIndexCount / 3)
        return "the root's pass did not draw the 1000 sprites in one draw call";
    return nullptr;
}

template <Change kChange>
void BM_Kit(benchmark::State& state)
{
    if (s_Kit == nullptr)
    {
        state.SkipWithError("the kit's scene was not built");
        return;
    }
    const int32_t framesBefore = s_Kit->root->get_FramesRendered();
    int pass = 0;
    for (auto _ : state)
    {
        KitPass<kChange>(*s_Kit, pass++);
        benchmark::ClobberMemory();
    }
    if (const char* error = CheckKitPasses(framesBefore, state.iterations()))
        state.SkipWithError(error);
    state.SetItemsProcessed(state.iterations() * kSpriteCount);
}
void BM_KitInvalidatedPass(benchmark::State& state) { BM_Kit<Change::kAll>(state); }
void BM_KitForcedPass(benchmark::State& state) { BM_Kit<Change::kNone>(state); }
void BM_KitChangedPass(benchmark::State& state) { BM_Kit<Change::kNextRun>(state); }
BENCHMARK(BM_KitInvalidatedPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KitForcedPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KitChangedPass)->Unit(benchmark::kMicrosecond);

// Halves to the even neighbour, as the kit snaps a sprite's corners to the pixel grid (a unit per pixel here).
float Snap(float value)
{
    return std::nearbyint(value);
}

// One pass: each sprite's quad (pivot at its upper left, y up) through its local-to-world matrix and the root's
// world-to-local one, its UVs, colours and indices into the plain arrays, then the arrays on the next mesh.
void PlainPass(PlainScene& scene)
{
    const Matrix4x4f toRoot = scene.rootTransform->GetWorldToLocalMatrix();
    const float left = Snap(0.0f);
    const float top = Snap(0.0f);
    const float right = Snap(std::ceil(kSpriteWidth));
    const float bottom = Snap(std::ceil(-kSpriteHeight));
    const Rectf& r = kRegions[0];
    const ColorRGBA32 white(255, 255, 255, 255);
    Vector3f* vertex = scene.vertices.data();
    Vector2f* uv = scene.uv.data();
    ColorRGBA32* color = scene.colors.data();
    SInt32* index = scene.indices.data();
    for (int i = 0; i < kSpriteCount; ++i)
    {
        Matrix4x4f m;
        MultiplyMatrices4x4(toRoot, scene.spriteTransforms[i]->GetLocalToWorldMatrix(), m);
        vertex[0] = m.MultiplyPoint3(Vector3f(left, top, 0.0f));
        vertex[1] = m.MultiplyPoint3(Vector3f(right, top, 0.0f));
        vertex[2] = m.MultiplyPoint3(Vector3f(right, bottom, 0.0f));
        vertex[3] = m.MultiplyPoint3(Vector3f(left, bottom, 0.0f));
        vertex += 4;
        uv[0] = Vector2f(r.x, r.y + r.height);
        uv[1] = Vector2f(r.x + r.width, r.y + r.height);
        uv[2] = Vector2f(r.x + r.width, r.y);
        uv[3] = Vector2f(r.x, r.y);
        uv += 4;
        color[0] = color[1] = color[2] = color[3] = white;
        color += 4;
        const SInt32 base = i * 4;
        index[0] = base;
        index[1] = base + 1;
        index[2] = base + 3;
        index[3] = base + 3;
        index[4] = base + 1;
        index[5] = base + 2;
        index += 6;
    }
    scene.meshIndex = 1 - scene.meshIndex;
    Mesh& mesh = *scene.meshes[scene.meshIndex];
    scene.filter->SetSharedMesh(&mesh);
    mesh.Clear(true);
    mesh.SetVertices(scene.vertices.data(), scene.vertices.size());
    mesh.SetUv(0, scene.uv.data(), scene.uv.size());
    mesh.SetColors32(scene.colors.data(), scene.colors.size());
    mesh.SetSubMeshCount(1);
    mesh.SetIndices(scene.indices.data(), kIndexCount, 0, kMeshTopologyTriangles, kMeshIndicesMarkCollisionStale);
}

bool BuildPlainScene()
{
    s_Plain = new PlainScene;
    PlainScene& scene = *s_Plain;
    for (const Ref<GuiKit::dfSprite>& sprite : s_Kit->sprites)
        scene.spriteTransforms.push_back(ScriptingObjectToObject<Transform>(sprite->get_transform().Get()));
    scene.rootTransform = ScriptingObjectToObject<Transform>(s_Kit->root->get_transform().Get());
    scene.vertices.resize(kVertexCount);
    scene.uv.resize(kVertexCount);
    scene.colors.resize(kVertexCount);
    scene.indices.resize(kIndexCount);
    GameObject* object = CreateGameObject("Plain mesh", "Transform", "MeshFilter", nullptr);
    scene.filter = object->QueryComponent<MeshFilter>();
    if (scene.filter == nullptr || scene.rootTransform == nullptr)
        return Failed("no mesh filter or transform for the plain loop");
    for (Mesh*& mesh : scene.meshes)
    {
        mesh = CreateObjectFromCode<Mesh>();
        mesh->MarkDynamic();
    }
    return true;
}

void BM_PlainPass(benchmark::State& state)
{
    if (s_Plain == nullptr)
    {
        state.SkipWithError("the plain scene was not built");
        return;
    }
    for (auto _ : state)
    {
        PlainPass(*s_Plain);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSpriteCount);
}
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMicrosecond);

// Both sides wrote the same geometry: the master buffer's lists against the plain arrays.
bool SameGeometry()
{
    const Ref<GuiKit::dfRenderData>& master = GuiKit::dfGUIManager::masterBuffer;
    if (!master || master->Vertices->get_Count() != kVertexCount || master->Triangles->get_Count() != kIndexCount)
        return Failed("the master buffer does not hold 4000 vertices and 6000 indices");
    const PlainScene& plain = *s_Plain;
    for (int i = 0; i < kVertexCount; ++i)
    {
        const VelmoEngine::Vector3 v = master->Vertices->get_Item(i);
        const VelmoEngine::Vector2 t = master->UV->get_Item(i);
        const VelmoEngine::Color32 c = master->Colors->get_Item(i);
        const Vector3f& pv = plain.vertices[i];
        const Vector2f& pt = plain.uv[i];
        const ColorRGBA32& pc = plain.colors[i];
        if (std::fabs(v.x - pv.x) > 1e-4f || std::fabs(v.y - pv.y) > 1e-4f || std::fabs(v.z - pv.z) > 1e-4f ||
            t.x != pt.x || t.y != pt.y || c.r != pc.r || c.g != pc.g || c.b != pc.b || c.a != pc.a)
        {
            std::fprintf(stderr, "vertex %d: kit (%g, %g, %g) uv (%g, %g), plain (%g, %g, %g) uv (%g, %g)\n", i, v.x,
                         v.y, v.z, t.x, t.y, pv.x, pv.y, pv.z, pt.x, pt.y);
            return Failed("the kit and the plain loop wrote different vertices");
        }
    }
    for (int i = 0; i < kIndexCount; ++i)
        if (master->Triangles->get_Item(i) != plain.indices[i])
            return Failed("the kit and the plain loop wrote different indices");
    return true;
}

bool SetUp()
{
    if (!guikitbench::StartGuiKitBench())
        return false;
    if (!BuildKitScene())
        return false;
    // Start (each control initialises), the root's Update (its meshes), then its first pass.
    GetBehaviourManager().Update();
    s_Kit->root->LateUpdate();
    if (const char* error = CheckKitPasses(0, 1))
        return Failed(error);
    if (!BuildPlainScene())
        return false;
    PlainPass(*s_Plain);
    return SameGeometry();
}

void PrintPerPass(const RatioReporter& reporter, const char* label, const char* name)
{
    const double us = reporter.Time(name);
    if (us > 0.0)
        std::printf("  us per pass, %s: %.1f\n", label, us);
}

const bool s_Registered = bench::Register({
    .setUp = &SetUp,
    .report = [](const RatioReporter& reporter) {
        bench::PrintRatio(reporter, "1000 sprites all invalidated, then Render: kit / plain loop (goal <= 8)",
                          "BM_KitInvalidatedPass", "BM_PlainPass");
        bench::PrintRatio(reporter, "nothing invalidated, Render forced: kit / plain loop", "BM_KitForcedPass",
                          "BM_PlainPass");
        bench::PrintRatio(reporter, "100 sprites renamed, then Render: kit / plain loop", "BM_KitChangedPass",
                          "BM_PlainPass");
        PrintPerPass(reporter, "kit, all invalidated", "BM_KitInvalidatedPass");
        PrintPerPass(reporter, "kit, forced", "BM_KitForcedPass");
        PrintPerPass(reporter, "kit, 100 renamed", "BM_KitChangedPass");
        PrintPerPass(reporter, "plain loop", "BM_PlainPass");
    },
    // Repeated and interleaved, the medians compared: the machine's load swings the times.
    .options = {"--benchmark_repetitions=7", "--benchmark_enable_random_interleaving=true",
                "--benchmark_display_aggregates_only=true"},
});
} // namespace uirenderbench
