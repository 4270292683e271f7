// One mouse frame of a UI root's input manager over 1 010 controls (10 overlapping panels of 100 sprites, each with
// its box collider): the pointer's ray from the render camera, Physics.RaycastAll against the camera's layers, the
// sort by distance, FindControl's pick (14 hits: 7 panels and a sprite of each under the pointer) and the mouse
// dispatcher's idle frame over the picked sprite, against Physics.RaycastAll of the same ray alone. Prints the
// ratio (goal <= 1.5) and the microseconds per frame.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/GuiKitBenchSupport.h"
#include "Bench/ScriptBenchSupport.h"

#include <cstdio>
#include "Classes/RegistrationLists.h"
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Input/dfInputManager.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/String.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/InputManager.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Camera.h"

namespace uiinputbench
{
using managed::Ref;

// The pointer lies over the centre of the seventh panel's first row's fifth sprite (panels every 30 pixels down,
// rows of 20): pixel (180, 190) from the root's top left, inside panels 0 to 6, each showing a sprite there.
constexpr int kPickedPanel = 6;
constexpr int kPickedSprite = 4;
constexpr int kExpectedHits = 2 * (kPickedPanel + 1);

struct Scene : guikitbench::SpriteScene
{
    Ref<VelmoEngine::Camera> camera;
    Ref<GuiKit::dfInputManager> input;
    Ref<GuiKit::dfSprite> picked;
    VelmoEngine::Ray ray;
    float distance = 0.0f;
    int32_t layers = 0;
};

Scene* s_Scene = nullptr;

bool Failed(const char* what)
{
    std::fprintf(stderr, "UIInputBench: %s\n", what);
    return false;
}

// False, with the run marked failed, when the set-up built no scene.
bool SceneBuilt(benchmark::State& state)
{
    if (s_Scene == nullptr)
        state.SkipWithError("the scene was not built");
    return s_Scene != nullptr;
}

void BM_InputManagerMouseFrame(benchmark::State& state)
{
    if (!SceneBuilt(state))
        return;
    for (auto _ : state)
    {
        s_Scene->input->Update();
        benchmark::ClobberMemory();
    }
    if (GuiKit::dfInputManager::get_ControlUnderMouse() != Ref<GuiKit::dfControl>(s_Scene->picked))
        state.SkipWithError("the frame did not pick the topmost sprite under the pointer");
}
BENCHMARK(BM_InputManagerMouseFrame)->Unit(benchmark::kMicrosecond);

void BM_RaycastAll(benchmark::State& state)
{
    if (!SceneBuilt(state))
        return;
    int32_t hits = 0;
    for (auto _ : state)
    {
        Ref<managed::Array<VelmoEngine::RaycastHit>> all =
            VelmoEngine::Physics::RaycastAll(s_Scene->ray, s_Scene->distance, s_Scene->layers);
        hits = all ? all->GetLength() : -1;
        benchmark::DoNotOptimize(hits);
    }
    if (hits != kExpectedHits)
        state.SkipWithError("the ray did not hit the 7 panels and their 7 sprites under the pointer");
}
BENCHMARK(BM_RaycastAll)->Unit(benchmark::kMicrosecond);

bool BuildScene()
{
    s_Scene = new Scene;
    Scene& scene = *s_Scene;
    if (!guikitbench::BuildSpriteScene(scene, "UIInputBench", guikitbench::kSpriteRegions))
        return false;
    scene.camera = guikitbench::AddRenderCamera(scene, "UIInputBench");
    if (!scene.camera)
        return false;
    scene.input = scene.root->get_gameObject()->GetComponent<GuiKit::dfInputManager>();
    if (!scene.input)
        return Failed("the root has no input manager");
    scene.input->set_RenderCamera(scene.camera);
    scene.input->set_UseTouch(false); // a mouse frame: no touch source polled
    scene.picked = scene.children[kPickedPanel][kPickedSprite];
    return true;
}

// The camera 500 units in front of the root's controls, the pointer over the picked sprite's centre, the ray
// through it as the manager casts it.
bool AimPointer()
{
    Scene& scene = *s_Scene;
    scene.camera->get_transform()->set_position(VelmoEngine::Vector3(200.0f, -200.0f, -500.0f));
    const VelmoEngine::Vector3 centre = scene.picked->GetCenter();
    const VelmoEngine::Vector3 screen = scene.camera->WorldToScreenPoint(centre);
    GetInputManager().SetMousePosition(Vector2f(screen.x, screen.y));
    scene.ray = scene.camera->ScreenPointToRay(VelmoEngine::Vector3(screen.x, screen.y, 0.0f));
    scene.distance = scene.camera->get_farClipPlane() - scene.camera->get_nearClipPlane();
    scene.layers = scene.camera->get_cullingMask();
    return true;
}

bool SetUp()
{
    if (!guikitbench::StartGuiKitBench())
        return false;
    if (GetPhysicsManagerPtr() == nullptr)
        return Failed("no physics manager");
    if (!BuildScene())
        return false;
    // Start (each control initialises and sizes its collider; the input manager makes its dispatcher), then the
    // root's first pass, which numbers the render order the pick compares.
    GetBehaviourManager().Update();
    s_Scene->root->LateUpdate();
    if (!AimPointer())
        return false;
    s_Scene->input->Update();
    Ref<managed::Array<VelmoEngine::RaycastHit>> all =
        VelmoEngine::Physics::RaycastAll(s_Scene->ray, s_Scene->distance, s_Scene->layers);
    if (GuiKit::dfInputManager::get_ControlUnderMouse() != Ref<GuiKit::dfControl>(s_Scene->picked))
        return Failed("the first frame did not pick the topmost sprite under the pointer");
    if (!all || all->GetLength() != kExpectedHits)
        return Failed("the ray did not hit the 7 panels and their 7 sprites under the pointer");
    return true;
}

const bool s_Registered = bench::Register({
    .setUp = &SetUp,
    .report = [](const RatioReporter& reporter) {
        bench::PrintRatio(reporter, "one mouse frame over 1010 controls / Physics.RaycastAll alone (goal <= 1.5)",
                          "BM_InputManagerMouseFrame", "BM_RaycastAll");
        for (const char* name : {"BM_InputManagerMouseFrame", "BM_RaycastAll"})
            if (const double us = reporter.Time(name); us > 0.0)
                std::printf("  us per frame, %s: %.2f\n", name, us);
    },
    // Repeated and interleaved, the medians compared: the machine's load swings the times.
    .options = {"--benchmark_repetitions=7", "--benchmark_enable_random_interleaving=true",
                "--benchmark_display_aggregates_only=true"},
});
} // namespace uiinputbench
