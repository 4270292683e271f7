// 1 000 sprite controls (10 panels of 100) under a UI root: each frame 100 of them change their sprite name, then
// the root numbers the render order and every control hands over its render data (rebuilt only when dirty), against
// a plain C++ loop doing the same over the same game objects: dirty flags, one quad per changed sprite, the box
// collider kept matching, the transform's matrix read into every buffer. Also the unchanged frames (render order
// and render data alone), and frames renaming the same 100 sprites every time, whose data stays in the caches.
// Prints the ratios (kit / native, goal <= 4 for the changing frames) and the nanoseconds per control and frame.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/GuiKitBenchSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/String.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Shader.h"
#include "ScriptApi/Rendering/Texture.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"
#include "Runtime/Mono/ScriptingStartup.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/Transform.h"

namespace
{
constexpr int kPanelCount = 10;
constexpr int kSpritesPerPanel = 100;
constexpr int kSpriteCount = kPanelCount * kSpritesPerPanel;
constexpr int kControlCount = kPanelCount + kSpriteCount;
constexpr int kChangesPerFrame = 100;

// What a frame changes: nothing; the next run of 100 sprites (each renamed every tenth frame, its data gone cold
// in between); or always the first 100 (their data stays in the caches: what the renames cost apart from memory).
enum class Change
{
    kNone,
    kNextRun,
    kSameRun,
};

int FirstChanged(Change change, int frame)
{
    return change == Change::kNextRun ? (frame * kChangesPerFrame) % kSpriteCount : 0;
}
constexpr float kSpriteWidth = 40.0f;
constexpr float kSpriteHeight = 20.0f;
// The root's fixed height is 2: a unit per pixel.
constexpr float kPixelsToUnits = 1.0f;

// Two atlas items of 40 x 20 pixels on a 128 x 64 page: the names the sprites alternate between.
struct NativeItem
{
    Rectf region;  // UVs
    Vector2f size; // pixels
};
const NativeItem kItems[2] = {
    {Rectf(0.0f, 0.0f, 40.0f / 128.0f, 20.0f / 64.0f), Vector2f(40.0f, 20.0f)},
    {Rectf(40.0f / 128.0f, 0.0f, 40.0f / 128.0f, 20.0f / 64.0f), Vector2f(40.0f, 20.0f)},
};

// A render buffer's lists, as the kit's pooled buffer keeps them: cleared, never freed.
struct NativeBuffer
{
    std::vector<Vector3f> vertices;
    std::vector<Vector2f> uv;
    std::vector<ColorRGBA32> colors;
    std::vector<int> triangles;
    Matrix4x4f transform;

    void Clear()
    {
        vertices.clear();
        uv.clear();
        colors.clear();
        triangles.clear();
    }
};

// One control as plain engine code keeps it: its game object, what it draws and its dirty flag.
struct NativeControl
{
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    std::vector<NativeControl*> children;
    const NativeItem* item = nullptr; // null for a panel: it draws nothing
    Vector2f size;
    bool visible = true;
    bool dirty = true;
    int renderOrder = 0;
    NativeBuffer buffer;
};

// Halves to the even neighbour, as the kit snaps vertices to the pixel grid.
float Snap(float value)
{
    return std::nearbyint(value / kPixelsToUnits) * kPixelsToUnits;
}

// The quad of a sprite: upper-left, upper-right, bottom-right, bottom-left (y up), pivot at the upper left.
void RebuildQuad(NativeControl& control)
{
    NativeBuffer& b = control.buffer;
    const float w = control.size.x * kPixelsToUnits;
    const float h = control.size.y * kPixelsToUnits;
    const int base = static_cast<int>(b.vertices.size());
    b.vertices.push_back(Vector3f(Snap(0.0f), Snap(0.0f), 0.0f));
    b.vertices.push_back(Vector3f(Snap(w), Snap(0.0f), 0.0f));
    b.vertices.push_back(Vector3f(Snap(w), Snap(-h), 0.0f));
    b.vertices.push_back(Vector3f(Snap(0.0f), Snap(-h), 0.0f));
    const Rectf& r = control.item->region;
    b.uv.push_back(Vector2f(r.x, r.y + r.height));
    b.uv.push_back(Vector2f(r.x + r.width, r.y + r.height));
    b.uv.push_back(Vector2f(r.x + r.width, r.y));
    b.uv.push_back(Vector2f(r.x, r.y));
    for (int i = 0; i < 4; ++i)
        b.colors.push_back(ColorRGBA32(255, 255, 255, 255));
    for (int index : {0, 1, 3, 3, 1, 2})
        b.triangles.push_back(base + index);
}

// The box collider kept matching the control: looked up, compared, written only on a difference.
void UpdateCollider(NativeControl& control)
{
    BoxCollider* box = control.gameObject->QueryComponent<BoxCollider>();
    if (box == nullptr)
        return;
    const Vector3f size(control.size.x * kPixelsToUnits, control.size.y * kPixelsToUnits, 0.001f);
    const Vector3f center(size.x * 0.5f, -size.y * 0.5f, 0.0f);
    const bool wanted = control.visible;
    if (box->GetIsTrigger() || box->GetEnabled() != wanted || box->GetSize() != size || box->GetCenter() != center)
    {
        box->SetIsTrigger(false);
        box->SetEnabled(wanted);
        box->SetSize(size);
        box->SetCenter(center);
    }
}

void AssignRenderOrder(NativeControl& control, int& counter)
{
    control.renderOrder = ++counter;
    for (NativeControl* child : control.children)
        AssignRenderOrder(*child, counter);
}

// What the render pass takes of each control: nothing when hidden, else the buffer, rebuilt when dirty, with the
// transform's current matrix.
const NativeBuffer* GetRenderData(NativeControl& control)
{
    if (!control.visible || !control.gameObject->IsActive())
    {
        control.dirty = false;
        return nullptr;
    }
    if (control.dirty)
    {
        control.buffer.Clear();
        if (control.item != nullptr)
            RebuildQuad(control);
        UpdateCollider(control);
        control.dirty = false;
    }
    control.buffer.transform = control.transform->GetLocalToWorldMatrix();
    return &control.buffer;
}

struct NativeScene
{
    std::vector<NativeControl> controls; // panels first, then the sprites panel by panel
    std::vector<NativeControl*> panels;
    std::vector<NativeControl*> sprites;
};

GameObject* MakeControlObject(const char* name, Transform* parent, const Vector3f& position)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", "BoxCollider", nullptr);
    Transform* transform = static_cast<Transform*>(gameObject->GetTransformComponent());
    if (parent != nullptr)
        transform->SetParent(parent, Transform::kLocalPositionStays);
    transform->SetLocalPosition(position);
    return gameObject;
}

NativeScene* BuildNativeScene()
{
    auto* scene = new NativeScene;
    scene->controls.resize(kControlCount);
    GameObject* root = CreateGameObject("Native UI root", "Transform", nullptr);
    Transform* rootTransform = static_cast<Transform*>(root->GetTransformComponent());
    for (int p = 0; p < kPanelCount; ++p)
    {
        NativeControl& panel = scene->controls[p];
        panel.gameObject = MakeControlObject("Panel", rootTransform, Vector3f(0.0f, -30.0f * p, 0.0f));
        panel.transform = static_cast<Transform*>(panel.gameObject->GetTransformComponent());
        panel.size = Vector2f(kSpriteWidth * 10, kSpriteHeight * 10);
        scene->panels.push_back(&panel);
        for (int s = 0; s < kSpritesPerPanel; ++s)
        {
            NativeControl& sprite = scene->controls[kPanelCount + p * kSpritesPerPanel + s];
            const Vector3f at(kSpriteWidth * (s % 10), -kSpriteHeight * (s / 10), 0.0f);
            sprite.gameObject = MakeControlObject("Sprite", panel.transform, at);
            sprite.transform = static_cast<Transform*>(sprite.gameObject->GetTransformComponent());
            sprite.item = &kItems[0];
            sprite.size = kItems[0].size;
            panel.children.push_back(&sprite);
            scene->sprites.push_back(&sprite);
        }
    }
    return scene;
}

NativeScene* s_Native = nullptr;

// One frame: changes (the next run of 100 sprites swaps its item), the render order, every control's render data.
template <Change kChange>
void NativeFrame(NativeScene& scene, int frame)
{
    if constexpr (kChange != Change::kNone)
    {
        const int first = FirstChanged(kChange, frame);
        for (int i = first; i < first + kChangesPerFrame; ++i)
        {
            NativeControl& sprite = *scene.sprites[i];
            const NativeItem* next = sprite.item == &kItems[0] ? &kItems[1] : &kItems[0];
            if (next != sprite.item)
            {
                sprite.item = next;
                sprite.dirty = true;
            }
        }
    }
    int counter = 0;
    for (NativeControl* panel : scene.panels)
        AssignRenderOrder(*panel, counter);
    for (NativeControl* panel : scene.panels)
    {
        benchmark::DoNotOptimize(GetRenderData(*panel));
        for (NativeControl* child : panel->children)
            benchmark::DoNotOptimize(GetRenderData(*child));
    }
}

template <Change kChange>
void BM_Native(benchmark::State& state)
{
    if (s_Native == nullptr)
    {
        state.SkipWithError("engine start failed");
        return;
    }
    int frame = 0;
    for (auto _ : state)
    {
        NativeFrame<kChange>(*s_Native, frame++);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kControlCount);
}
void BM_NativeFrame(benchmark::State& state) { BM_Native<Change::kNextRun>(state); }
void BM_NativeUnchangedFrame(benchmark::State& state) { BM_Native<Change::kNone>(state); }
void BM_NativeSameRunFrame(benchmark::State& state) { BM_Native<Change::kSameRun>(state); }
BENCHMARK(BM_NativeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativeUnchangedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NativeSameRunFrame)->Unit(benchmark::kMicrosecond);

// The same scene of the kit's own controls: a root (fixed height 2), an atlas of the two items, 10 panels of 100
// sprites; per frame the same run of 100 sprites swaps its sprite name.
using KitScene = guikitbench::SpriteScene;

KitScene* BuildKitScene()
{
    auto* scene = new KitScene;
    const Rectf regions[2] = {kItems[0].region, kItems[1].region};
    return guikitbench::BuildSpriteScene(*scene, "ControlRenderDataBench", regions) ? scene : nullptr;
}

template <Change kChange>
void KitFrame(KitScene& scene, int frame)
{
    if constexpr (kChange != Change::kNone)
    {
        const int first = FirstChanged(kChange, frame);
        for (int i = first; i < first + kChangesPerFrame; ++i)
        {
            scene.second[i] = !scene.second[i];
            scene.sprites[i]->set_SpriteName(scene.names[scene.second[i] ? 1 : 0]);
        }
    }
    scene.root->UpdateRenderOrder();
    for (size_t p = 0; p < scene.panels.size(); ++p)
    {
        benchmark::DoNotOptimize(scene.panels[p]->GetRenderData().Get());
        for (const managed::Ref<GuiKit::dfSprite>& child : scene.children[p])
            benchmark::DoNotOptimize(child->GetRenderData().Get());
    }
}

KitScene* s_Kit = nullptr;

template <Change kChange>
void BM_Kit(benchmark::State& state)
{
    if (s_Kit == nullptr)
    {
        state.SkipWithError("the kit's scene was not built");
        return;
    }
    int frame = 0;
    for (auto _ : state)
    {
        KitFrame<kChange>(*s_Kit, frame++);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kControlCount);
}
void BM_KitFrame(benchmark::State& state) { BM_Kit<Change::kNextRun>(state); }
void BM_KitUnchangedFrame(benchmark::State& state) { BM_Kit<Change::kNone>(state); }
void BM_KitSameRunFrame(benchmark::State& state) { BM_Kit<Change::kSameRun>(state); }
BENCHMARK(BM_KitFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KitUnchangedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KitSameRunFrame)->Unit(benchmark::kMicrosecond);

bool SetUp()
{
    char folderTemplate[] = "/tmp/velmo-bench-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (folder == nullptr)
        return false;
    GuiKit::RegisterGuiKitImage();
    if (!StartScriptingFromCode(std::string(folder) + "/Data", {GuiKit::kGuiKitImageName}))
        return false;
    RegisterPlayerScriptBindings();
    RegisterIMGUIScriptBindings(); // the controls' offsets
    s_Native = BuildNativeScene();
    // The first pass builds every buffer and collider; the benchmarks measure the steady state.
    int counter = 0;
    for (NativeControl* panel : s_Native->panels)
        AssignRenderOrder(*panel, counter);
    for (NativeControl& control : s_Native->controls)
        GetRenderData(control);
    s_Kit = BuildKitScene();
    if (s_Kit == nullptr)
        return false;
    GetBehaviourManager().Update(); // Start: each control initialises
    KitFrame<Change::kNone>(*s_Kit, 0);
    return true;
}

void PrintPerControl(const RatioReporter& reporter, const char* label, const char* name)
{
    const double us = reporter.Time(name);
    if (us > 0.0)
        std::printf("  ns per control and frame, %s: %.1f\n", label, us * 1000.0 / kControlCount);
}

const bool s_Registered = bench::Register({
    .setUp = &SetUp,
    .report = [](const RatioReporter& reporter) {
        bench::PrintRatio(reporter, "1000 sprites, 100 renamed a frame: kit / native loop (goal <= 4)", "BM_KitFrame",
                          "BM_NativeFrame");
        bench::PrintRatio(reporter, "unchanged frames: kit / native loop", "BM_KitUnchangedFrame",
                          "BM_NativeUnchangedFrame");
        bench::PrintRatio(reporter, "the same 100 renamed every frame (kept in the caches): kit / native loop",
                          "BM_KitSameRunFrame", "BM_NativeSameRunFrame");
        PrintPerControl(reporter, "kit", "BM_KitFrame");
        PrintPerControl(reporter, "kit unchanged", "BM_KitUnchangedFrame");
        PrintPerControl(reporter, "native loop", "BM_NativeFrame");
        PrintPerControl(reporter, "native loop unchanged", "BM_NativeUnchangedFrame");
        PrintPerControl(reporter, "kit, same 100 renamed", "BM_KitSameRunFrame");
        PrintPerControl(reporter, "native loop, same 100 renamed", "BM_NativeSameRunFrame");
    },
    // Repeated and interleaved, the medians compared: the renamed frames wait on memory, whose speed here swings
    // with the rest of the machine's work.
    .options = {"--benchmark_repetitions=7", "--benchmark_enable_random_interleaving=true",
                "--benchmark_display_aggregates_only=true"},
});
} // namespace
