// The sound manager's gate: 1 000 one-shot requests a frame spread over 16 sources through
// SoundManager.PlayOneShot, against the same AudioSource.PlayOneShot calls in a plain loop. With sound on the
// manager adds one test of a cached flag per call (goal <= 1.15x); with sound off each call is refused, and the
// nanoseconds per refused call are printed. The sources' one-shots are stopped between frames, out of the timing,
// so every frame starts from silent sources.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/ScriptBenchSupport.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Game/Core/SoundManager.h"
#include "Game/Level/GameImage.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Audio/AudioSource.h"
#include "ScriptApi/Core/GameObject.h"

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Misc/PreferenceFlags.h"

namespace {

using managed::Ref;
namespace ve = VelmoEngine;

constexpr int kSources = 16;
constexpr int kRequests = 1000;

struct Scene
{
    Ref<Game::SoundManager> sounds;
    std::vector<Ref<ve::AudioSource>> sources;
    Ref<ve::AudioClip> clip;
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

size_t OneShotCount(const Ref<ve::AudioSource>& source)
{
    auto* native = dynamic_cast<::AudioSource*>(::Object::IDToPointer(source->GetInstanceID()));
    return native != nullptr ? native->GetOneShots().size() : 0;
}

bool SetUp()
{
    if (!StartScriptBench(Game::kGameImageName, [](managed::Image&) { Game::RegisterGameImage(); }))
        return false;
    // The switch is written to the preferences (out of the timing); the player's store is not made here.
    static MemoryPreferenceStore preferences;
    SetPreferenceStore(&preferences);
    Scene& scene = TheScene();
    scene.sounds = ve::GameObject::Create(Str("SoundManager"))->AddComponent<Game::SoundManager>();
    for (int i = 0; i < kSources; ++i)
        scene.sources.push_back(ve::GameObject::Create(Str("Speaker" + std::to_string(i)))->AddComponent<ve::AudioSource>());
    scene.clip = ve::AudioClip::Create(Str("click"), 4410, 1, 44100, false, false);
    scene.sounds->set_IsSoundOn(true);
    scene.sounds->PlayOneShot(scene.sources[0], scene.clip);
    if (OneShotCount(scene.sources[0]) != 1)
    {
        std::fprintf(stderr, "SoundManagerBench: a one-shot through the manager did not start (audio not running)\n");
        return false;
    }
    scene.sources[0]->Stop();
    return true;
}

void Silence(Scene& scene)
{
    for (const Ref<ve::AudioSource>& source : scene.sources)
        source->Stop();
}

void ManagerFrames(benchmark::State& state, bool on)
{
    Scene& scene = TheScene();
    scene.sounds->set_IsSoundOn(on);
    Game::SoundManager& sounds = *scene.sounds;
    for (auto _ : state)
    {
        for (int i = 0; i < kRequests; ++i)
            sounds.PlayOneShot(scene.sources[static_cast<size_t>(i % kSources)], scene.clip);
        // Refused calls start nothing, so there is nothing to stop (and the pause would outweigh the frame).
        if (!on)
            continue;
        state.PauseTiming();
        Silence(scene);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
    scene.sounds->set_IsSoundOn(true);
}

void BM_ManagerOneShotsOn(benchmark::State& state) { ManagerFrames(state, true); }
BENCHMARK(BM_ManagerOneShotsOn)->Unit(benchmark::kMicrosecond);

void BM_ManagerOneShotsOff(benchmark::State& state) { ManagerFrames(state, false); }
BENCHMARK(BM_ManagerOneShotsOff)->Unit(benchmark::kMicrosecond);

void BM_PlainOneShots(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
    {
        for (int i = 0; i < kRequests; ++i)
            scene.sources[static_cast<size_t>(i % kSources)]->PlayOneShot(scene.clip);
        state.PauseTiming();
        Silence(scene);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_PlainOneShots)->Unit(benchmark::kMicrosecond);

void Report(const RatioReporter& reporter)
{
    bench::PrintRatio(reporter, "1000 one-shots a frame on 16 sources, sound on: manager / plain loop (goal <= 1.15)",
                      "BM_ManagerOneShotsOn", "BM_PlainOneShots");
    const double off = reporter.Time("BM_ManagerOneShotsOff");
    if (off > 0.0)
        std::printf("  sound off: %.1f ns per refused call\n", off * 1000.0 / kRequests);
    std::printf("  us per frame: manager on %.1f, plain loop %.1f\n", reporter.Time("BM_ManagerOneShotsOn"),
                reporter.Time("BM_PlainOneShots"));
}

const bool s_Registered = bench::Register({
    .setUp = SetUp,
    .report = Report,
});

} // namespace
