// 1 000 agents (game objects with NavMeshAgent) on a 128 x 128 grid of 1 m cells with seeded walls, in 4 x 4
// tiles written by the tile writer, each sent to a seeded destination: 300 frames of NavMeshManager::Update
// (links, the crowd, every agent's state and transform) against 300 frames of NavCrowd::Update alone on the
// same crowd with the same agents and destinations. Each iteration builds the scene again and lets the path
// queue find every path before anyone moves (untimed), so both time 300 frames of walking from the same
// state. Both run without workers and with three (the crowd's job split), and the split's
// speed-up is printed beside the ratios.
#include "Bench/BenchMain.h"
#include "Bench/ModuleBenchSupport.h"
#include "Runtime/Navigation/Bench/NavBenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Core/Jobs/ScopedJobScheduler.h"
#include "Runtime/Core/Misc/TimeSinceStartup.h"
#include "Runtime/Navigation/MeshRuntime/NavCrowd.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavigationRegistration.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"

namespace navcrowdbench
{
constexpr int kAgents = 1000;
constexpr int kFrames = 300;
constexpr uint32_t kSeed = 36;
constexpr int kWalls = 60;
constexpr double kFrameTime = 1.0 / 30.0;
constexpr int kMaxWarmUpFrames = 40000;

struct Ground
{
    navbench::GridDesc grid;
    dtNavMesh* mesh = nullptr;
    std::vector<Vector3f> starts, destinations;
};
Ground s_Ground;
bench::SceneObjects s_Objects;
std::vector<NavMeshAgent*> s_Agents;
// Filled by the last iteration of each case: agents in the crowd, destinations accepted, arrived.
struct Outcome
{
    int inCrowd = 0, accepted = 0, arrived = 0, warmUpFrames = 0;
    double moved = 0.0; // mean 2D distance from the start, metres
};
Outcome s_ManagerOutcome, s_CrowdOutcome;

double s_Clock = 0.0;
double Clock() { return s_Clock; }

// The time manager's delta stays one frame's after this: nothing updates it in the loops.
void SetFrameDelta()
{
    TimeManager& time = GetTimeManager();
    time.SetTimeScale(1.0f);
    time.SetMaximumTimestep(1.0f);
    s_Clock = 100.0;
    SetTimeSinceStartupOverride(&Clock);
    time.ResetTime();
    for (int i = 0; i < 3; ++i)
    {
        s_Clock += kFrameTime;
        time.Update();
    }
}

bool BuildGround()
{
    navbench::AddSeededWalls(s_Ground.grid, kSeed, kWalls);
    std::vector<uint8_t> set;
    if (!navbench::WriteGridTileSet(s_Ground.grid, set) || (s_Ground.mesh = navbench::LoadGridMesh(set)) == nullptr)
        return false;
    int largest = 0;
    const std::vector<int> component = navbench::CellComponents(s_Ground.grid, &largest);
    std::vector<int> cells;
    for (int c = 0; c < int(component.size()); ++c)
        if (component[c] == largest)
            cells.push_back(c);
    // Distinct start cells, so no two agents begin on one spot.
    std::mt19937 random(kSeed);
    std::shuffle(cells.begin(), cells.end(), random);
    const int n = s_Ground.grid.cells;
    std::uniform_int_distribution<size_t> pick(0, cells.size() - 1);
    for (int i = 0; i < kAgents; ++i)
    {
        const int start = cells[size_t(i)], goal = cells[pick(random)];
        s_Ground.starts.push_back(Vector3f((start % n) + 0.5f, 0.0f, (start / n) + 0.5f));
        s_Ground.destinations.push_back(Vector3f((goal % n) + 0.5f, 0.0f, (goal / n) + 0.5f));
    }
    return GetNavMeshManagerPtr() != nullptr && GetNavMeshManager().LoadNavMesh(s_Ground.mesh, nullptr);
}

// The agents with their destinations and their paths: the queue searches 100 iterations a frame for the whole
// crowd, so the paths are found first and the timed frames walk.
void BuildScene(Outcome& outcome)
{
    outcome = {};
    for (int i = 0; i < kAgents; ++i)
    {
        NavMeshAgent& agent = bench::Add<NavMeshAgent>(s_Objects.Make(s_Ground.starts[size_t(i)]));
        s_Agents.push_back(&agent);
        outcome.inCrowd += agent.IsInCrowd();
        outcome.accepted += agent.SetDestination(s_Ground.destinations[size_t(i)]);
    }
    // Only the requests' step: the queue's searches without the rest of the frame, so nobody moves yet.
    NavCrowd& crowd = *GetNavMeshManager().GetCrowd();
    outcome.warmUpFrames = 0;
    for (bool pending = true; pending && outcome.warmUpFrames < kMaxWarmUpFrames; ++outcome.warmUpFrames)
    {
        crowd.UpdateTargetRequests();
        pending = false;
        for (NavMeshAgent* agent : s_Agents)
            pending = pending || crowd.GetAgent(agent->GetCrowdHandle())->requestPending;
    }
}

void DestroyScene(Outcome& outcome)
{
    // Arrived: the crowd position within a metre of the destination (2D); the crowd-only run writes no transform.
    outcome.arrived = 0;
    outcome.moved = 0.0;
    const NavCrowd* crowd = GetNavMeshManager().GetCrowd();
    for (size_t i = 0; i < s_Agents.size(); ++i)
    {
        const NavCrowdAgent* record = crowd != nullptr ? crowd->GetAgent(s_Agents[i]->GetCrowdHandle()) : nullptr;
        if (record == nullptr)
            continue;
        const float dx = record->npos.x - s_Ground.destinations[i].x, dz = record->npos.z - s_Ground.destinations[i].z;
        outcome.arrived += dx * dx + dz * dz < 1.0f;
        const float sx = record->npos.x - s_Ground.starts[i].x, sz = record->npos.z - s_Ground.starts[i].z;
        outcome.moved += std::sqrt(sx * sx + sz * sz) / double(s_Agents.size());
    }
    s_Agents.clear();
    s_Objects.DestroyAll();
}

void BM_ManagerUpdate(benchmark::State& state)
{
    ScopedJobScheduler workers(int(state.range(0)));
    NavMeshManager& manager = GetNavMeshManager();
    for (auto _ : state)
    {
        state.PauseTiming();
        BuildScene(s_ManagerOutcome);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
            manager.Update();
        state.PauseTiming();
        DestroyScene(s_ManagerOutcome);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ManagerUpdate)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CrowdUpdate(benchmark::State& state)
{
    ScopedJobScheduler workers(int(state.range(0)));
    NavMeshManager& manager = GetNavMeshManager();
    const float dt = GetTimeManager().GetDeltaTime();
    for (auto _ : state)
    {
        state.PauseTiming();
        BuildScene(s_CrowdOutcome);
        NavCrowd* crowd = manager.GetCrowd();
        CrowdProfiler* profiler = manager.GetProfiler();
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
            crowd->Update(dt, profiler);
        state.PauseTiming();
        DestroyScene(s_CrowdOutcome);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CrowdUpdate)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1);

// What the manager adds per frame on its own: every agent's state, then every agent's transform, on agents
// that walk (30 crowd frames first, untimed). Information: the manager's share, below the noise of the two above.
void BM_AgentPasses(benchmark::State& state)
{
    ScopedJobScheduler workers(0);
    NavMeshManager& manager = GetNavMeshManager();
    const float dt = GetTimeManager().GetDeltaTime();
    Outcome outcome;
    for (auto _ : state)
    {
        state.PauseTiming();
        BuildScene(outcome);
        for (int frame = 0; frame < 30; ++frame)
            manager.GetCrowd()->Update(dt, nullptr);
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            for (NavMeshAgent* agent : s_Agents)
                agent->UpdateState();
            for (NavMeshAgent* agent : s_Agents)
                agent->UpdateTransform(dt);
        }
        state.PauseTiming();
        DestroyScene(outcome);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AgentPasses)->Unit(benchmark::kMillisecond)->Iterations(1);

const bool s_Registered = bench::Register({
    .setUp = [] {
        StartEngineClasses(&bench::DeclareModuleClasses<&DeclareNavigationClasses>);
        CreateMissingGlobalManagersFromCode();
        if (GetNavMeshManagerPtr() == nullptr)
            InitializeNavMeshManager();
        SetFrameDelta();
        if (!BuildGround())
        {
            std::fprintf(stderr, "NavCrowdBench: the grid did not load into the manager\n");
            return false;
        }
        return GetTimeManager().GetDeltaTime() > 0.0f;
    },
    .report = [](const RatioReporter& reporter) {
        const char* m0 = "BM_ManagerUpdate/0/iterations:1";
        const char* m3 = "BM_ManagerUpdate/3/iterations:1";
        const char* c0 = "BM_CrowdUpdate/0/iterations:1";
        const char* c3 = "BM_CrowdUpdate/3/iterations:1";
        std::printf("%d agents, %d frames of %.4f s after the paths were found\n", kAgents, kFrames, kFrameTime);
        for (const auto& [name, o] : {std::pair<const char*, const Outcome&>{"manager", s_ManagerOutcome},
                                      std::pair<const char*, const Outcome&>{"crowd", s_CrowdOutcome}})
            std::printf("  %s run: %d in the crowd, %d destinations accepted, paths after %d frames, %d arrived, "
                        "%.1f m moved on average\n",
                        name, o.inCrowd, o.accepted, o.warmUpFrames, o.arrived, o.moved);
        std::printf("Ratios:\n");
        bench::PrintRatio(reporter, "NavMeshManager::Update / NavCrowd::Update, no workers (goal <= 1.2)", m0, c0);
        bench::PrintRatio(reporter, "NavMeshManager::Update / NavCrowd::Update, 3 workers (goal <= 1.2)", m3, c3);
        bench::PrintRatio(reporter, "job split speed-up, NavCrowd::Update: no workers / 3 workers", c0, c3);
        bench::PrintRatio(reporter, "job split speed-up, NavMeshManager::Update: no workers / 3 workers", m0, m3);
        bench::PrintRatio(reporter, "the agents' state and transform passes / NavCrowd::Update, no workers (information)",
                          "BM_AgentPasses/iterations:1", c0);
    },
    .tearDown = [] {
        s_Objects.DestroyAll();
        if (NavMeshManager* manager = GetNavMeshManagerPtr())
            manager->UnloadNavMesh();
        freeNavMesh(s_Ground.mesh);
        SetTimeSinceStartupOverride(nullptr);
    },
});
} // namespace navcrowdbench
