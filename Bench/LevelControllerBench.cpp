// The level controller's frame with N = 16 and 256 waves spawning at once (none due; the gate warnings' walk goes
// over 8 entries of the current wave), against a plain C++ loop over structs doing the same countdowns and walk.
// Prints the ratio (goal <= 3 at 256), the nanoseconds per wave record, and the managed objects made per frame
// (goal 0): every new managed object passes Object::SetClass once, which the link wraps to count.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/ScriptBenchSupport.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

#include "Game/Level/GameImage.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelsManager.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Collections.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Rendering/MeshRenderer.h"

namespace {

bool g_Counting = false;
int64_t g_Made = 0;

} // namespace

extern "C" void __real__ZN7managed6Object8SetClassEPNS_5ClassE(managed::Object* self, managed::Class* klass);
extern "C" void __wrap__ZN7managed6Object8SetClassEPNS_5ClassE(managed::Object* self, managed::Class* klass)
{
    if (g_Counting && klass != nullptr)
        ++g_Made;
    __real__ZN7managed6Object8SetClassEPNS_5ClassE(self, klass);
}

namespace {

using managed::Ref;

constexpr int kEntriesPerWave = 16;
constexpr float kEntryDelay = 1.0f;
// The walk adds 1 s per entry while it stays within this: 8 entries.
constexpr float kLookAhead = 7.5f;
constexpr float kWaveGap = 1.0e6f;
constexpr int kCounts[] = {16, 256};

struct Level
{
    Ref<Game::LevelController> controller;
    int waves = 0;
};

// One controller per count, its waves all started by early calls and spawning: the last one started first.
std::map<int, Level>& Levels()
{
    static std::map<int, Level> levels;
    return levels;
}

bool StartEngine()
{
    return StartScriptBench(Game::kGameImageName, [](managed::Image&) { Game::RegisterGameImage(); });
}

Level MakeLevel(int count)
{
    const Ref<Game::LevelsManager> levels = Game::LevelsManager::get_Instance();
    const Ref<Game::LevelData> data = managed::New<Game::LevelData>();
    data->waves = managed::New<Game::LevelData::WaveList>();
    // One wave more than spawn, so the wait for the next wave counts down too.
    for (int w = 0; w <= count; ++w)
    {
        const Ref<Game::WaveData> wave = managed::New<Game::WaveData>();
        wave->delay = kWaveGap;
        wave->spawns = managed::New<Game::WaveData::SpawnList>();
        for (int e = 0; e < kEntriesPerWave; ++e)
        {
            const Ref<Game::SpawnEntry> entry = managed::New<Game::SpawnEntry>();
            entry->gate = e % 10;
            entry->enemyKind = 1;
            entry->delay = kEntryDelay;
            entry->tag = managed::String::FromUtf8("t");
            wave->spawns->Add(entry);
        }
        data->waves->Add(wave);
    }
    levels->levelData = data;
    levels->levelIndex = 2;

    Level level;
    const Ref<VelmoEngine::GameObject> holder = VelmoEngine::GameObject::Create(managed::String::FromUtf8("Waves"));
    level.controller = holder->AddComponent<Game::LevelController>();
    level.controller->lookAhead = kLookAhead;
    // An indicator as a scene gives one: each frame asks its object whether it shows.
    const Ref<VelmoEngine::GameObject> indicator =
        VelmoEngine::GameObject::Create(managed::String::FromUtf8("Indicator"));
    level.controller->nextWaveIndicator = indicator->AddComponent<VelmoEngine::MeshRenderer>();
    level.controller->OnLevelLeft();
    level.controller->StartWaves(0);
    for (int w = 0; w < count; ++w)
        level.controller->CallNextWave();
    for (int w = 0; w < level.controller->WaveCount(); ++w)
        level.waves += (*level.controller->GetWaves())[w]->spawning ? 1 : 0;
    return level;
}

bool SetUp()
{
    if (!StartEngine())
        return false;
    GetBehaviourManager().Update();  // Start of what the start made
    // Time stands still, so no entry ever comes due: every frame does the same work.
    GetTimeManager().SetTimeScale(0.0f);
    for (int i = 0; i < 3 && VelmoEngine::Time::get_deltaTime() != 0.0f; ++i)
        GetTimeManager().Update();  // the first after a reset or a resync keeps the old step
    if (VelmoEngine::Time::get_deltaTime() != 0.0f)
    {
        std::fprintf(stderr, "LevelControllerBench: the frame time is not 0\n");
        return false;
    }
    for (int count : kCounts)
    {
        g_Made = 0;
        g_Counting = true;
        Levels()[count] = MakeLevel(count);
        g_Counting = false;
        // The count's own check: making the level makes its records.
        std::printf("level of %d waves: %lld managed objects made\n", count, static_cast<long long>(g_Made));
        if (Levels()[count].waves != count)
        {
            std::fprintf(stderr, "LevelControllerBench: %d of %d waves spawning\n", Levels()[count].waves, count);
            return false;
        }
    }
    return true;
}

void BM_ControllerFrame(benchmark::State& state)
{
    Game::LevelController& controller = *Levels()[static_cast<int>(state.range(0))].controller;
    for (auto _ : state)
    {
        controller.Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ControllerFrame)->Arg(16)->Arg(256)->Unit(benchmark::kNanosecond);

// The same frame over plain structs: every spawning record's countdown, the wait for the next wave, and the
// walk over the current wave's next entries within the look-ahead (frame time 0, as the controller's).
struct PlainRun
{
    std::vector<float> delays;
    int next = 0;
    float countdown = kEntryDelay;
    bool spawning = true;
    int spawned = 0;
};

struct PlainLevel
{
    std::vector<PlainRun> runs;
    float timeToNext = kWaveGap;
    int current = 0;
    int warned = 0;
};

void PlainFrame(PlainLevel& level, float frameTime)
{
    const PlainRun& now = level.runs[level.current];
    float due = 0.0f;
    for (int i = now.next; i < static_cast<int>(now.delays.size()) && due <= kLookAhead; ++i)
    {
        due += i == now.next ? now.countdown : now.delays[i];
        if (due > kLookAhead && due <= kLookAhead + frameTime)
            ++level.warned;
    }
    for (PlainRun& run : level.runs)
    {
        if (!run.spawning)
            continue;
        run.countdown -= frameTime;
        if (run.countdown <= 0.0f)
            ++run.spawned;
    }
    if (level.current < static_cast<int>(level.runs.size()) - 1)
        level.timeToNext -= frameTime;
}

void BM_PlainFrame(benchmark::State& state)
{
    PlainLevel level;
    const int count = static_cast<int>(state.range(0));
    level.runs.resize(static_cast<size_t>(count + 1));
    for (int w = 0; w < count; ++w)
        level.runs[static_cast<size_t>(w)].delays.assign(kEntriesPerWave, kEntryDelay);
    level.runs.back().spawning = false;
    level.runs.back().delays.assign(kEntriesPerWave, kEntryDelay);
    level.current = count - 1;
    // Read as the controller reads it, once per frame.
    for (auto _ : state)
    {
        PlainFrame(level, VelmoEngine::Time::get_deltaTime());
        benchmark::DoNotOptimize(level);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlainFrame)->Arg(16)->Arg(256)->Unit(benchmark::kNanosecond);

void Report(const RatioReporter& reporter)
{
    for (int count : kCounts)
    {
        const std::string suffix = "/" + std::to_string(count);
        const std::string label = std::to_string(count) + " spawning waves: controller frame / plain loop" +
                                  (count == 256 ? " (goal <= 3)" : " (information)");
        bench::PrintRatio(reporter, label.c_str(), "BM_ControllerFrame" + suffix, "BM_PlainFrame" + suffix);
        std::printf("  ns per wave record at %d: controller %.2f, plain loop %.2f\n", count,
                    reporter.Time("BM_ControllerFrame" + suffix) / count,
                    reporter.Time("BM_PlainFrame" + suffix) / count);
        // Counted over frames of their own, outside the timed loops.
        constexpr int kFrames = 1000;
        Game::LevelController& controller = *Levels()[count].controller;
        g_Made = 0;
        g_Counting = true;
        for (int i = 0; i < kFrames; ++i)
            controller.Update();
        g_Counting = false;
        std::printf("  managed objects made per frame at %d: %.3f (goal 0)\n", count,
                    static_cast<double>(g_Made) / kFrames);
    }
}

const bool s_Registered = bench::Register({
    .setUp = SetUp,
    .report = Report,
});

} // namespace
