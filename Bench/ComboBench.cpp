// Combos under load: about 1 000 kills a frame for 600 frames of 1/60 s, spread over lanes that each hold one combo
// manager (its window timer, its own killer raising EnemyObjectKilled). Each lane chains 1-8 kills at seeded gaps
// well inside the shrinking window, then rests well past it, so the chains' ends do not hang on rounding. Against a
// plain C++ loop of the same windows on the same kill frames; the counts by length must match. Prints the ratio
// without popups (goal <= 10), the popups' share of the frame and the nanoseconds per kill.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/QuietConsole.h"
#include "Bench/ScriptBenchSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Game/Board/ComboManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Core/CountdownTimer.h"
#include "Game/Level/GameImage.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Scene/BehaviourManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Time.h"

namespace {

using managed::Ref;

constexpr int kLanes = 3800;
constexpr int kFrames = 600;
constexpr double kFrameTime = 1.0 / 60.0;
constexpr float kTime = 0.2f;
constexpr float kFactor = 0.9f;
constexpr int kPopupsPerLane = 2;
constexpr uint32_t kSeed = 70;

double s_Clock = 1000.0;
double ReadClock() { return s_Clock; }

using Counts = std::map<int, int64_t>;

// Per lane, the kill frames in order (several in one frame are allowed).
struct Schedule
{
    std::vector<std::vector<int>> killsAt;  // lane -> frames
    std::vector<std::vector<int>> perFrame; // frame -> lanes killing, in lane order, once per kill
    int64_t kills = 0;
};

Schedule& TheSchedule()
{
    static Schedule schedule;
    return schedule;
}

void MakeSchedule()
{
    Schedule& s = TheSchedule();
    std::mt19937 random(kSeed);
    s.killsAt.assign(kLanes, {});
    s.perFrame.assign(kFrames, {});
    const float dt = static_cast<float>(kFrameTime);
    for (int lane = 0; lane < kLanes; ++lane)
    {
        int frame = static_cast<int>(random() % 20);
        while (frame < kFrames)
        {
            const int length = 1 + static_cast<int>(random() % 8);
            float window = kTime;
            for (int k = 1; k <= length && frame < kFrames; ++k)
            {
                if (k >= 2)
                    window *= kFactor;
                s.killsAt[lane].push_back(frame);
                // The next kill of the chain at least 1.5 frames inside this window, the next chain at least two
                // frames past it.
                const int inside = static_cast<int>(std::floor(window / dt - 1.5f));
                frame += k < length ? static_cast<int>(random() % static_cast<uint32_t>(std::min(inside, 3) + 1))
                                    : static_cast<int>(std::ceil(window / dt)) + 2 + static_cast<int>(random() % 3);
            }
        }
        for (int at : s.killsAt[lane])
            if (at < kFrames)
                s.perFrame[at].push_back(lane);
    }
    for (const std::vector<int>& lanes : s.perFrame)
        s.kills += static_cast<int64_t>(lanes.size());
}

struct Lane
{
    Ref<Game::ComboManager> combos;
    Ref<Game::EnemyManager> killer;
    Ref<Game::ComboPopupSpawner> popups;
};

std::vector<Lane>& Lanes()
{
    static std::vector<Lane> lanes;
    return lanes;
}
Ref<VelmoEngine::GameObject>& Enemy()
{
    static Ref<VelmoEngine::GameObject> enemy;
    return enemy;
}

void StepClock()
{
    s_Clock += kFrameTime;
    GetTimeManager().Update();
}

bool SetUp()
{
    if (!StartScriptBench(Game::kGameImageName, [](managed::Image&) { Game::RegisterGameImage(); }))
        return false;
    SetTimeSinceStartupOverride(&ReadClock);
    GetTimeManager().SetTimeScale(1.0f);
    for (int i = 0; i < 5; ++i)
        StepClock();
    if (std::fabs(VelmoEngine::Time::get_deltaTime() - static_cast<float>(kFrameTime)) > 1e-6f)
    {
        std::fprintf(stderr, "ComboBench: the frame time is %g, not 1/60\n", VelmoEngine::Time::get_deltaTime());
        return false;
    }
    MakeSchedule();
    Enemy() = VelmoEngine::GameObject::Create(managed::String::FromUtf8("Enemy"));
    {
        // Each lane's start looks for the settings resource and reports it missing: quiet, the lanes are set below.
        QuietConsole quiet;
        for (int i = 0; i < kLanes; ++i)
        {
            Lane lane;
            const Ref<VelmoEngine::GameObject> go = VelmoEngine::GameObject::Create(managed::String::FromUtf8("Combos"));
            go->AddComponent<Game::CountdownTimer>();
            lane.combos = go->AddComponent<Game::ComboManager>();
            lane.killer = go->AddComponent<Game::EnemyManager>();
            lane.killer->add_EnemyObjectKilled(
                Game::EnemyManager::ObjectHandler::Bind<&Game::ComboManager::OnEnemyKilled>(lane.combos));
            const Ref<VelmoEngine::GameObject> popup = VelmoEngine::GameObject::Create(managed::String::FromUtf8("Popup"));
            lane.popups = managed::New<Game::ComboPopupSpawner>();
            lane.popups->CreatePopups(popup, kPopupsPerLane, false, 0.0f);
            Lanes().push_back(lane);
        }
        GetBehaviourManager().Update();  // their starts
    }
    for (Lane& lane : Lanes())
    {
        lane.combos->combo = managed::New<Game::Combo>(kTime, kFactor);
        lane.combos->comboTimer = lane.combos->get_gameObject()->GetComponent<Game::CountdownTimer>();
        lane.combos->hintPending = false;
    }
    std::printf("%d lanes, %lld kills over %d frames: %.1f kills a frame\n", kLanes,
                static_cast<long long>(TheSchedule().kills), kFrames,
                static_cast<double>(TheSchedule().kills) / kFrames);
    return true;
}

void ResetLanes(bool popups)
{
    for (Lane& lane : Lanes())
    {
        lane.combos->comboTimer->Stop();
        lane.combos->killCount = 0;
        lane.combos->GetComboCounts()->Clear();
        lane.combos->popupSpawner = popups ? lane.popups : nullptr;
    }
}

// 600 frames: the timers' frame, then the frame's kills (none: the frames alone).
void RunLanes(bool kills = true)
{
    const Schedule& s = TheSchedule();
    // Looked up once, as the plain loop holds its lanes: the kills measure the managers, not the statics' guards.
    std::vector<Lane>& lanes = Lanes();
    const Ref<VelmoEngine::GameObject>& enemy = Enemy();
    for (int frame = 0; frame < kFrames; ++frame)
    {
        StepClock();
        GetBehaviourManager().Update();
        if (kills)
            for (int lane : s.perFrame[frame])
                lanes[static_cast<size_t>(lane)].killer->RaiseEnemyObjectKilled(enemy);
    }
}

Counts LaneCounts()
{
    Counts counts;
    for (const Lane& lane : Lanes())
        for (const auto& entry : *lane.combos->GetComboCounts())
            counts[std::stoi(entry.key->ToUtf8())] += entry.value;
    return counts;
}

void BM_Combos(benchmark::State& state)
{
    const bool popups = state.range(0) != 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        ResetLanes(popups);
        state.ResumeTiming();
        RunLanes();
    }
    state.SetItemsProcessed(state.iterations() * TheSchedule().kills);
}
BENCHMARK(BM_Combos)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Information: the same frames without kills, every lane's window running (the engine's behaviour update alone).
void BM_FramesOnly(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        ResetLanes(false);
        for (Lane& lane : Lanes())
            lane.combos->comboTimer->StartCountdownForced(1.0e9f, nullptr, true);
        state.ResumeTiming();
        RunLanes(false);
    }
}
BENCHMARK(BM_FramesOnly)->Unit(benchmark::kMillisecond);

// The same windows over plain structs: a float countdown per lane, counted on the same kill frames.
struct PlainLane
{
    int kills = 0;
    float window = 0.0f;
    float elapsed = 0.0f;
    bool running = false;
};

Counts RunPlain(std::vector<PlainLane>& lanes)
{
    Counts counts;
    const Schedule& s = TheSchedule();
    const float dt = static_cast<float>(kFrameTime);
    for (int frame = 0; frame < kFrames; ++frame)
    {
        for (PlainLane& lane : lanes)
        {
            if (!lane.running)
                continue;
            lane.elapsed += dt;
            if (lane.elapsed >= lane.window)
            {
                lane.running = false;
                if (lane.kills > 1)
                    ++counts[lane.kills];
                lane.kills = 0;
            }
        }
        for (int index : s.perFrame[frame])
        {
            PlainLane& lane = lanes[static_cast<size_t>(index)];
            ++lane.kills;
            lane.window = lane.kills == 1 ? kTime : lane.window * kFactor;
            lane.elapsed = 0.0f;
            lane.running = true;
        }
    }
    return counts;
}

void BM_Plain(benchmark::State& state)
{
    std::vector<PlainLane> lanes;
    for (auto _ : state)
    {
        lanes.assign(kLanes, PlainLane{});
        benchmark::DoNotOptimize(RunPlain(lanes));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * TheSchedule().kills);
}
BENCHMARK(BM_Plain)->Unit(benchmark::kMillisecond);

bool Report(const RatioReporter& reporter)
{
    ResetLanes(false);
    RunLanes();
    const Counts managers = LaneCounts();
    std::vector<PlainLane> lanes(kLanes);
    const Counts plain = RunPlain(lanes);
    for (int length = 2; length <= 8; ++length)
    {
        const auto m = managers.find(length);
        const auto p = plain.find(length);
        std::printf("  chains of %d: managers %lld, plain loop %lld\n", length,
                    static_cast<long long>(m != managers.end() ? m->second : 0),
                    static_cast<long long>(p != plain.end() ? p->second : 0));
    }
    const bool match = managers == plain;
    std::printf("counts %s\n", match ? "match" : "DIFFER");
    bench::PrintRatio(reporter, "combos without popups / plain loop (goal <= 10)", "BM_Combos/0", "BM_Plain");
    const double without = reporter.Time("BM_Combos/0");
    const double with = reporter.Time("BM_Combos/1");
    if (with > 0.0)
        std::printf("  popups' share of the frame: %.1f %%\n", 100.0 * (with - without) / with);
    if (without > 0.0)
        std::printf("  the frames' behaviour update alone (no kills): %.1f %% of the managers' time\n",
                    100.0 * reporter.Time("BM_FramesOnly") / without);
    // Times are in the benchmarks' unit (ms) per 600 frames.
    const double kills = static_cast<double>(TheSchedule().kills);
    std::printf("  ns per kill: managers %.1f (with popups %.1f), plain loop %.1f\n", without * 1e6 / kills,
                with * 1e6 / kills, reporter.Time("BM_Plain") * 1e6 / kills);
    return match;
}

const bool s_Registered = bench::Register({
    .setUp = SetUp,
    .report = [](const RatioReporter& reporter) {
        if (!Report(reporter))
            std::fprintf(stderr, "ComboBench: the counts differ\n");
    },
});

} // namespace
