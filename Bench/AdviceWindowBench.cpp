// A notice window's whole cycle through the advice manager: the request (prepare: every advice object parked under
// the root, the entry's object placed, shown and moved into the default window, the title and body set), the two
// frames' delay, the show clip and its 0.5 s countdown, OK, the hide clip and its 0.25 s countdown, the root put
// away. Against a plain C++ loop making the same activations, re-parentings, text sets, collider switches and clip
// plays through the same engine calls on the same objects, its waits counted in frames. Prints the ratio (goal
// <= 4) and the microseconds per cycle.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/QuietConsole.h"
#include "Bench/ScriptBenchSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Game/Level/GameImage.h"
#include "Game/Screens/Advice/AdviceManager.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"
#include "Runtime/Core/BaseClasses/TagManager.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "ScriptApi/Animation/Animation.h"
#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Camera.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Class.h"

namespace {

using managed::Ref;
using managed::String;
using VelmoEngine::GameObject;

// Both cycles advance by this fixed step, so a wait depends on the number of frames stepped and
// not on how fast the machine runs.
constexpr double kFrameTime = 1.0 / 60.0;
constexpr float kShow = 0.5f;
constexpr float kHide = 0.25f;
// One entry per kind but None.
constexpr int32_t kEntries = 13;
constexpr int32_t kNoticeKind = static_cast<int32_t>(Game::AdviceKind::Notice);

// Stands in for the real time since startup once SetUp installs ReadClock. StepClock is the one
// place that moves it.
double s_Clock = 1000.0;
double ReadClock() { return s_Clock; }

Ref<String> Text(std::string_view text) { return String::FromUtf8(text); }

// Objects shared by both cycles. Each cycle has to leave the window hidden and the colliders
// enabled, because the next one, of either kind, starts from that state.
struct Scene
{
    Ref<Game::AdviceManager> advice;
    Ref<GameObject> root;
    Ref<GameObject> window;
    Ref<VelmoEngine::Animation> animation;
    std::vector<Ref<GameObject>> objects;  // one per entry
    Ref<Game::MeshTextSprite> title;
    Ref<Game::MeshTextSprite> body;
    // Picked by cycle & 1, so consecutive cycles set different titles and the text set always
    // brings a change.
    Ref<String> titles[2];
    Ref<String> bodyText;
    Ref<Game::AdviceManager::Callback> ok;
    // Raised by OkCounter through the callback in the manager's cycle, and directly in the plain
    // one.
    int64_t oks = 0;
};

// Kept past static destruction: nothing is released while the process ends.
Scene& TheScene()
{
    static Scene* const s_Scene = new Scene();
    return *s_Scene;
}

// The OK callback's target.
struct OkCounter final : managed::Object
{
    void Ok() { ++TheScene().oks; }
};

// The clock moves before the time manager updates, so the update already sees the new time and
// yields a delta of one frame.
void StepClock()
{
    s_Clock += kFrameTime;
    GetTimeManager().Update();
}

// The manager's cycle needs the behaviour update to get its countdowns moving. The plain loop
// calls StepClock alone, since it counts its waits itself.
void Frame()
{
    StepClock();
    GetBehaviourManager().Update();
}

// The curve runs from 1 to 1, so the clip has a real length to play and a value to write while the
// window's scale stays as it is.
Ref<VelmoEngine::AnimationClip> MakeClip(float length)
{
    Ref<VelmoEngine::AnimationClip> clip = managed::New<VelmoEngine::AnimationClip>();
    clip->Ctor();
    clip->SetCurve(Text(""), managed::TypeOf<VelmoEngine::Transform>(), Text("localScale.z"),
                   VelmoEngine::AnimationCurve::Linear(0.0f, 1.0f, length, 1.0f));
    return clip;
}

Ref<GameObject> Child(const Ref<GameObject>& parent, std::string_view name)
{
    Ref<GameObject> go = GameObject::Create(Text(name));
    go->get_transform()->set_parent(parent->get_transform());
    return go;
}

// Order matters here: the script runtime starts first, then the clock is replaced and checked,
// then the scene is built. A false return makes main exit before any benchmark runs.
bool SetUp()
{
    if (!StartScriptBench(Game::kGameImageName, [](managed::Image&) { Game::RegisterGameImage(); }))
        return false;
    // The player's calls (Application among them) and material property names, as the player has them.
    RegisterPlayerScriptBindings();
    InstallPropertyNameHooks();
    SetTimeSinceStartupOverride(&ReadClock);
    GetTimeManager().SetTimeScale(1.0f);
    // A few steps let the delta settle after the switch from the real clock to s_Clock; the check
    // below then confirms it.
    for (int i = 0; i < 5; ++i)
        StepClock();
    // The plain loop counts with kFrameTime as a constant, so a different engine delta would give
    // the two cycles different numbers of frames.
    if (std::fabs(VelmoEngine::Time::get_deltaTime() - static_cast<float>(kFrameTime)) > 1e-6f)
    {
        std::fprintf(stderr, "AdviceWindowBench: the frame time is %g, not 1/60\n", VelmoEngine::Time::get_deltaTime());
        return false;
    }
    // The texts lay themselves out for the sprite camera.
    if (StringToTag("MainCamera") < 0)
        RegisterDefaultTagsAndLayers();
    if (StringToTag("SpriteCamera") < 0)
        RegisterTag(kFirstUserTag, "SpriteCamera");
    const Ref<GameObject> camera = GameObject::Create(Text("SpriteCamera"));
    camera->AddComponent<VelmoEngine::Camera>();
    camera->set_tag(Text("SpriteCamera"));
    Scene& s = TheScene();
    QuietConsole quiet;
    const Ref<GameObject> go = GameObject::Create(Text("Advice"));
    // The object stays inactive until the window, root and entries are assigned, so the manager
    // does not become active with these fields empty.
    go->SetActive(false);
    s.advice = go->AddComponent<Game::AdviceManager>();
    s.root = Child(go, "WindowRoot");
    s.root->AddComponent<VelmoEngine::BoxCollider>();
    s.window = Child(s.root, "DefaultWindow");
    Child(s.window, "OkButton")->AddComponent<VelmoEngine::BoxCollider>();
    s.animation = s.window->AddComponent<VelmoEngine::Animation>();
    // The clips are added under the names that RunPlainCycle also plays, with the lengths its two
    // countdowns use.
    s.animation->AddClip(MakeClip(kShow), Text(Game::ScreenTexts::kAdviceShowClip));
    s.animation->AddClip(MakeClip(kHide), Text(Game::ScreenTexts::kAdviceHideClip));
    s.advice->windowRoot = s.root;
    s.advice->defaultWindow = s.window;
    s.advice->entries = Game::AdviceManager::EntryArray::Create(kEntries);
    for (int32_t k = 0; k < kEntries; ++k)
    {
        Ref<Game::AdviceEntry> entry = managed::New<Game::AdviceEntry>();
        // Slot, kind and position in s.objects are the same number, which lets RunPlainCycle find
        // the notice's object with kNoticeKind as the index.
        entry->entryKind = static_cast<Game::AdviceKind>(k);
        const Ref<GameObject> object = Child(go, "Advice" + std::to_string(k));
        entry->objects = Game::AdviceEntry::ObjectArray::Create({object});
        s.objects.push_back(object);
        // Only the notice entry gets text sprites, as ShowNotice is the only request made here.
        if (k == kNoticeKind)
        {
            entry->title = Child(object, "Title")->AddComponent<Game::MeshTextSprite>();
            entry->body = Child(object, "Body")->AddComponent<Game::MeshTextSprite>();
            s.title = entry->title;
            s.body = entry->body;
        }
        (*s.advice->entries)[k] = entry;
    }
    go->SetActive(true);
    // One update after activation, so the manager has been through a behaviour update before the
    // first cycle asks for a window.
    GetBehaviourManager().Update();
    s.titles[0] = Text("A tower can be upgraded");
    s.titles[1] = Text("A tower can be sold");
    s.bodyText = Text("Tap it to see what it costs.");
    s.ok = Game::AdviceManager::Callback::Bind<&OkCounter::Ok>(managed::New<OkCounter>());
    return true;
}

// One cycle through the manager: the frames until it has hidden again.
int RunManagerCycle(int64_t cycle)
{
    Scene& s = TheScene();
    s.advice->ShowNotice(s.titles[cycle & 1], s.bodyText, s.ok);
    int frames = 0;
    // OK is pressed only when the show has started and busy is clear. Testing busy alone would let
    // the press through early if it were clear in a frame before the show.
    while (s.advice->busy || !s.advice->showStarted)
    {
        Frame();
        ++frames;
    }
    // The press begins the hide, and the loop below steps until the manager reports that nothing
    // is showing, so the next request finds it idle.
    s.advice->OnOkPressed();
    while (s.advice->IsShowing())
    {
        Frame();
        ++frames;
    }
    return frames;
}

void BM_AdviceManager(benchmark::State& state)
{
    int64_t cycle = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunManagerCycle(cycle++));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AdviceManager)->Unit(benchmark::kMicrosecond);

// The search includes inactive children and is repeated on each call, so the plain cycle pays for
// four searches. A null result leaves the loop without a pass.
void SetColliders(const Ref<GameObject>& window, bool enabled)
{
    const Ref<VelmoEngine::ObjectArray> found = window->GetComponentsInChildren<VelmoEngine::Collider>(true);
    for (int32_t i = 0; found && i < found->GetLength(); ++i)
        managed::As<VelmoEngine::Collider>(found->GetObjectAt(i))->set_enabled(enabled);
}

// The same cycle by hand: the same engine calls, the waits counted in frames of the same clock.
int RunPlainCycle(int64_t cycle, const Ref<String>& showClip, const Ref<String>& hideClip)
{
    Scene& s = TheScene();
    const Ref<VelmoEngine::Transform> rootTransform = s.root->get_transform();
    s.root->SetActive(true);
    managed::As<VelmoEngine::Collider>(s.root->get_collider())->set_enabled(true);
    // The notice's object is parked too: the previous cycle left it under the window, and this
    // brings it back under the root before it is placed again.
    for (const Ref<GameObject>& object : s.objects)
    {
        object->SetActive(false);
        object->get_transform()->set_parent(rootTransform);
    }
    const Ref<GameObject>& notice = s.objects[static_cast<size_t>(kNoticeKind)];
    const Ref<VelmoEngine::Transform> placed = notice->get_transform();
    // The pose is written while the object is still under the root and inactive; activation and
    // the move into the window follow.
    placed->set_localPosition(VelmoEngine::Vector3(0.0f, 0.0f, 0.0f));
    placed->set_localScale(VelmoEngine::Vector3(1.0f, 1.0f, 1.0f));
    placed->set_localRotation(VelmoEngine::Quaternion::get_identity());
    notice->SetActive(true);
    placed->set_parent(s.window->get_transform());
    s.title->SetCharacterScale(Game::AdviceManager::kTitleSize);
    s.body->SetCharacterScale(Game::AdviceManager::kBodySize);
    s.body->SetLineWidthAndRefresh(0);
    s.title->set_Text(s.titles[cycle & 1]);
    s.body->set_Text(s.bodyText);
    int frames = 0;
    const float dt = static_cast<float>(kFrameTime);
    // With the two countdowns below, a cycle comes to 3 + 30 + 15 = 48 frames: 0.5 s and 0.25 s at
    // 1/60 s a frame.
    for (int delay = 0; delay < 3; ++delay)
    {
        StepClock();
        ++frames;
    }
    SetColliders(s.window, false);
    s.animation->Play(showClip);
    for (float elapsed = 0.0f; elapsed < kShow; elapsed += dt)
    {
        StepClock();
        ++frames;
    }
    // The end of the show enables the colliders, and the OK press disables them again for the
    // hide. Both switches are kept although no frame passes between them.
    SetColliders(s.window, true);
    s.animation->Play(hideClip);
    SetColliders(s.window, false);
    // Takes the place of the callback, which the plain cycle does not invoke.
    ++s.oks;
    for (float elapsed = 0.0f; elapsed < kHide; elapsed += dt)
    {
        StepClock();
        ++frames;
    }
    // Colliders are enabled before the root is put away, so the next cycle does not inherit
    // disabled ones.
    SetColliders(s.window, true);
    s.root->SetActive(false);
    return frames;
}

void BM_PlainLoop(benchmark::State& state)
{
    // The clip names are converted once, outside the timed loop, so string creation is not charged
    // to the plain cycle.
    const Ref<String> showClip = Text(Game::ScreenTexts::kAdviceShowClip);
    const Ref<String> hideClip = Text(Game::ScreenTexts::kAdviceHideClip);
    int64_t cycle = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunPlainCycle(cycle++, showClip, hideClip));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

void Report(const RatioReporter& reporter)
{
    // One extra untimed cycle of each kind yields the frame counts. The ratio compares like with
    // like only as far as these two agree.
    const int managerFrames = RunManagerCycle(0);
    const int plainFrames =
        RunPlainCycle(0, Text(Game::ScreenTexts::kAdviceShowClip), Text(Game::ScreenTexts::kAdviceHideClip));
    std::printf("frames a cycle: manager %d, plain loop %d\n", managerFrames, plainFrames);
    bench::PrintRatio(reporter, "advice window cycle / plain loop (goal <= 4)", "BM_AdviceManager", "BM_PlainLoop");
    std::printf("  us per cycle: manager %.2f, plain loop %.2f\n", reporter.Time("BM_AdviceManager"),
                reporter.Time("BM_PlainLoop"));
}

// Runs during static initialisation, so the program is known before main asks for it.
const bool s_Registered = bench::Register({
    .setUp = SetUp,
    .report = Report,
});

} // namespace
