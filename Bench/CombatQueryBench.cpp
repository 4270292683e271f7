// The fight's enemy queries under load: 1 000 live enemies moving every frame, 200 towers each running its
// targeting pass (the enemies in range, the one nearest the goal), 50 nearest-enemy and 10 segment queries a frame,
// through the enemy manager. Against a plain C++ loop over structs of the same positions and flags, whose answers
// must be the same (checked first, over the frames of one run). Prints the ratio (goal within 4x) and the
// milliseconds per frame.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/CombatBenchSupport.h"
#include "Bench/QuietConsole.h"
#include "Bench/ScriptBenchSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <unordered_map>
#include <vector>

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/BaseEnemyMovement.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Level/GameImage.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Vector.h"

namespace {

using namespace combat_bench;
using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// Runs three kinds of enemy query in each frame, against the game's manager and against a
// brute-force scan, and names enemies by index so the answers can be compared exactly. A seeded
// Layout feeds both sides; Scene holds the engine's enemies, a vector of PlainEnemy the other's.
// Each frame moves the enemies and then asks for tower targets, nearest enemies and segment hits.
// SameAnswers steps both sides through one run before any timing, and a difference stops the
// program. The benchmarks then repeat that run from its start with no answers collected.
constexpr int kEnemies = 1000;
constexpr int kTowers = 200;
constexpr int kNearestQueries = 50;
constexpr int kSegmentQueries = 10;
constexpr int kFrames = 60;
// The range is exclusive on the plain side: an enemy exactly 2.5 away is not a target.
constexpr float kTowerRange = 2.5f;
constexpr float kNearestRadius = 3.0f;
constexpr float kSegmentWidth = 0.3f;
constexpr int kTowerKind = 0;
// Fixed, so that towers, probes and enemies stand in the same places from run to run and times can
// be compared.
constexpr uint32_t kSeed = 71;

// One frame's answers: per tower the chosen enemy (-1 none), per nearest query the enemy, per segment query the
// enemies found, as indices.
struct Answers
{
    std::vector<int> targets;
    std::vector<int> nearest;
    std::vector<std::vector<int>> segments;
    // Compares the three lists element by element, including the order inside each segment's list.
    // The values are indices, so no tolerance is needed.
    bool operator==(const Answers&) const = default;
};

// Shared, unchanging input: the walking enemies are copied out of start and velocity, while
// towers, probes and segments stay put for the whole run.
struct Layout
{
    std::vector<Vector3> start;
    std::vector<Vector3> velocity;
    std::vector<Vector3> towers;
    std::vector<Vector3> probes;
    std::vector<std::pair<Vector2, Vector2>> segments;
};

Layout& TheLayout()
{
    static Layout layout;
    return layout;
}

// One generator serves all the lists, so changing a count or adding a draw shifts what follows. It
// appends, and so must run once.
void MakeLayout()
{
    Layout& l = TheLayout();
    std::mt19937 random(kSeed);
    AddEnemyStarts(random, kEnemies, l.start, l.velocity);
    for (int i = 0; i < kTowers; ++i)
        l.towers.emplace_back(Uniform(random, -kFieldHalfWidth, kFieldHalfWidth),
                              Uniform(random, -kFieldHalfHeight, kFieldHalfHeight), 0.0f);
    for (int i = 0; i < kNearestQueries; ++i)
        l.probes.emplace_back(Uniform(random, -kFieldHalfWidth, kFieldHalfWidth),
                              Uniform(random, -kFieldHalfHeight, kFieldHalfHeight), 0.0f);
    for (int i = 0; i < kSegmentQueries; ++i)
    {
        const Vector2 a(Uniform(random, -kFieldHalfWidth, kFieldHalfWidth),
                        Uniform(random, -kFieldHalfHeight, kFieldHalfHeight));
        // The second end lies at least 2 and less than 8 to the right of the first, so a segment
        // is never vertical or empty, which matters because the hit test compares x. It may reach
        // past the field's edge: from x = 19 it can end near 27.
        l.segments.emplace_back(a, Vector2(a.x + Uniform(random, 2.0f, 8.0f), a.y + Uniform(random, -3.0f, 3.0f)));
    }
}

// ---- The engine side ----

struct Scene
{
    Ref<Game::EnemyManager> manager;
    std::vector<Ref<Game::BaseEnemy>> enemies;
    std::vector<Ref<Game::BaseEnemyMovement>> movements;
    std::vector<Vector3> positions;
    std::vector<Vector3> velocities;
    // Turns an enemy returned by the manager back into its creation number, the same number the
    // plain vector uses.
    std::unordered_map<const Game::BaseEnemy*, int> index;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// Restores the start positions and velocities and writes the positions to the transforms, so each
// run covers the same 60 frames.
void ResetScene()
{
    Scene& s = TheScene();
    s.positions = TheLayout().start;
    s.velocities = TheLayout().velocity;
    for (int i = 0; i < kEnemies; ++i)
        s.enemies[static_cast<size_t>(i)]->get_transform()->set_position(s.positions[static_cast<size_t>(i)]);
}

bool SetUp()
{
    if (!StartScriptBench(Game::kGameImageName, [](managed::Image&) { Game::RegisterGameImage(); }))
        return false;
    // Comes before ResetScene, which copies its positions from the Layout.
    MakeLayout();
    Scene& s = TheScene();
    QuietConsole quiet;  // the manager's data resource is not there: it reads none
    const Ref<VelmoEngine::GameObject> holder = VelmoEngine::GameObject::Create(managed::String::FromUtf8("EnemyManager"));
    s.manager = holder->AddComponent<Game::EnemyManager>();
    // The loop number, the place in the manager's live list and the Layout entry all agree. Ties
    // and segment lists depend on it, since both go by the order in which enemies are met.
    for (int i = 0; i < kEnemies; ++i)
    {
        const Ref<Game::BaseEnemy> enemy = AddLiveEnemy(*s.manager);
        s.enemies.push_back(enemy);
        s.movements.push_back(enemy->movement);
        s.index[enemy.Get()] = i;
    }
    ResetScene();
    std::printf("%d live enemies, %d towers, %d nearest and %d segment queries a frame\n", kEnemies, kTowers,
                kNearestQueries, kSegmentQueries);
    return true;
}

// No enemy gives -1, the same mark the plain loop uses for none. An enemy that is not in the map
// also gives -1, so it shows up as a difference if the plain side found one.
int IndexOf(const Ref<Game::BaseEnemy>& enemy)
{
    if (!enemy)
        return -1;
    const auto it = TheScene().index.find(enemy.Get());
    return it != TheScene().index.end() ? it->second : -1;
}

// One frame through the enemy manager; answers filled when given.
void EngineFrame(Answers* answers)
{
    Scene& s = TheScene();
    for (int i = 0; i < kEnemies; ++i)
    {
        // Moves the bench's own copy and then writes it to the transform, so the engine side takes
        // the same float steps as PlainFrame and the positions stay equal.
        Walk(s.positions[static_cast<size_t>(i)], s.velocities[static_cast<size_t>(i)]);
        s.enemies[static_cast<size_t>(i)]->get_transform()->set_position(s.positions[static_cast<size_t>(i)]);
    }
    const Layout& l = TheLayout();
    Game::EnemyManager& manager = *s.manager;
    for (int t = 0; t < kTowers; ++t)
    {
        // The tower's targeting pass: the enemies in range, the one nearest the goal (ties keep the first).
        const Ref<Game::EnemyManager::EnemyList> inRange = manager.GetEnemiesInRange(l.towers[static_cast<size_t>(t)], kTowerRange);
        Ref<Game::BaseEnemy> best;
        float bestMetric = 0.0f;
        for (int32_t i = 0; i < inRange->GetCount(); ++i)
        {
            const Ref<Game::BaseEnemy>& enemy = (*inRange)[i];
            // An enemy without a movement would count as 0. AddLiveEnemy gives each one a
            // movement, so here the value comes from DistanceToGoal.
            const float metric = enemy->get_Movement() ? enemy->get_Movement()->DistanceToGoal(true, kTowerKind) : 0.0f;
            // The test for an empty best comes first, so the starting 0 in bestMetric is not
            // compared with anything. The strict comparison keeps the earlier enemy on a tie: of
            // 12, 9, 9 the second wins.
            if (!best || metric < bestMetric)
                best = enemy, bestMetric = metric;
        }
        if (answers)
            answers->targets.push_back(IndexOf(best));
        // Keeps the targeting work alive in the timed runs, where nothing else reads the result.
        benchmark::DoNotOptimize(best.Get());
    }
    for (int q = 0; q < kNearestQueries; ++q)
    {
        // May come back empty when no enemy is near enough; IndexOf turns that into -1.
        const Ref<Game::BaseEnemy> nearest = manager.GetNearestEnemy(l.probes[static_cast<size_t>(q)], kNearestRadius);
        if (answers)
            answers->nearest.push_back(IndexOf(nearest));
        benchmark::DoNotOptimize(nearest.Get());
    }
    for (int q = 0; q < kSegmentQueries; ++q)
    {
        const Ref<Game::EnemyManager::EnemyList> found =
            manager.GetEnemiesOnSegment(l.segments[static_cast<size_t>(q)].first, l.segments[static_cast<size_t>(q)].second, kSegmentWidth);
        if (answers)
        {
            // The indices keep the manager's order, which must equal the plain loop's rising order
            // for the answers to match.
            std::vector<int> indices;
            for (int32_t i = 0; i < found->GetCount(); ++i)
                indices.push_back(IndexOf((*found)[i]));
            answers->segments.push_back(indices);
        }
        benchmark::DoNotOptimize(found.Get());
    }
}

void BM_Manager(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Resetting 1 000 transforms is left out of the time. It happens once per 60 frames, so
        // the timer's own overhead is spread over the whole run.
        state.PauseTiming();
        ResetScene();
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
            EngineFrame(nullptr);
    }
    // Counts frames as items, which makes the item rate frames per second.
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_Manager)->Unit(benchmark::kMillisecond);

// ---- The plain loop ----

struct PlainEnemy
{
    Vector3 at;
    Vector3 velocity;
    // Stays true through the run; the range and segment scans still test it, so the check is part
    // of the plain cost.
    bool alive = true;
};

// The measure the movement gives an enemy without a route or a tile: the way along x-z to the goal (the origin
// without a lives target), plus the no-tile penalty.
float PlainMetric(const PlainEnemy& e)
{
    // The walk leaves z at 0, so the distance comes down to the size of x: an enemy at (-7, 3)
    // measures 7 plus the penalty. The penalty is read from the game's class and follows any
    // change there.
    return Vector3::Distance(Vector3(e.at.x, 0.0f, e.at.z), Vector3(0.0f, 0.0f, 0.0f)) +
           Game::BaseEnemyMovement::kNoTilePenalty;
}

bool PlainOnSegment(Vector2 a, Vector2 b, const Vector3& at)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    // Projects the enemy onto the segment. From (0, 0) to (4, 2) with an enemy at (2, 1.2), t is
    // 10.4 / 20 = 0.52 and the foot is (2.08, 1.04). Coinciding ends give t = 0 rather than a
    // division by zero.
    const float t = lengthSquared > 0.0f ? ((at.x - a.x) * dx + (at.y - a.y) * dy) / lengthSquared : 0.0f;
    const float px = a.x + t * dx;
    const float py = a.y + t * dy;
    const bool inside = (a.x < px && px < b.x) || (b.x < px && px < a.x);
    // In that example the differences are 0.08 and 0.16, both under 0.3, so the enemy counts. The
    // ends are excluded, and an enemy must be close on each axis separately.
    return inside && std::fabs(px - at.x) < kSegmentWidth && std::fabs(py - at.y) < kSegmentWidth;
}

// Mirrors EngineFrame step for step: move first, then the queries in the same order. It changes
// the enemies passed in, so frames must run one after another from PlainStart.
void PlainFrame(std::vector<PlainEnemy>& enemies, Answers* answers)
{
    for (PlainEnemy& e : enemies)
        Walk(e.at, e.velocity);
    const Layout& l = TheLayout();
    for (int t = 0; t < kTowers; ++t)
    {
        int best = -1;
        float bestMetric = 0.0f;
        for (int i = 0; i < kEnemies; ++i)
        {
            const PlainEnemy& e = enemies[static_cast<size_t>(i)];
            if (!e.alive || Vector3::Distance(l.towers[static_cast<size_t>(t)], e.at) >= kTowerRange)
                continue;
            const float metric = PlainMetric(e);
            // A negative best means nothing was chosen yet, so the first enemy in range is taken
            // whatever its metric. Later ones must be strictly nearer the goal, which keeps the
            // lower index on a tie.
            if (best < 0 || metric < bestMetric)
                best = i, bestMetric = metric;
        }
        if (answers)
            answers->targets.push_back(best);
        benchmark::DoNotOptimize(best);
    }
    for (int q = 0; q < kNearestQueries; ++q)
    {
        int best = -1;
        // Starting from the radius folds the range limit and the search for the minimum into one
        // comparison. With distances 4, 2.5, 2.5 and 1 the last one wins; an enemy at exactly 3 is
        // not found and best stays -1.
        float bestDistance = kNearestRadius;
        for (int i = 0; i < kEnemies; ++i)
        {
            const float d = Vector3::Distance(l.probes[static_cast<size_t>(q)], enemies[static_cast<size_t>(i)].at);
            if (d < bestDistance)
                best = i, bestDistance = d;
        }
        if (answers)
            answers->nearest.push_back(best);
        benchmark::DoNotOptimize(best);
    }
    for (int q = 0; q < kSegmentQueries; ++q)
    {
        std::vector<int> indices;
        for (int i = 0; i < kEnemies; ++i)
            if (enemies[static_cast<size_t>(i)].alive &&
                PlainOnSegment(l.segments[static_cast<size_t>(q)].first, l.segments[static_cast<size_t>(q)].second,
                               enemies[static_cast<size_t>(i)].at))
                indices.push_back(i);
        // The list is moved out when answers are wanted; otherwise its data is marked as used, so
        // the compiler cannot drop the scan.
        if (answers)
            answers->segments.push_back(std::move(indices));
        else
            benchmark::DoNotOptimize(indices.data());
    }
}

// Builds the enemies in Layout order, which makes the position in the vector the enemy's index.
std::vector<PlainEnemy> PlainStart()
{
    std::vector<PlainEnemy> enemies(kEnemies);
    for (int i = 0; i < kEnemies; ++i)
        enemies[static_cast<size_t>(i)] = {TheLayout().start[static_cast<size_t>(i)], TheLayout().velocity[static_cast<size_t>(i)], true};
    return enemies;
}

void BM_Plain(benchmark::State& state)
{
    std::vector<PlainEnemy> enemies;
    for (auto _ : state)
    {
        state.PauseTiming();
        enemies = PlainStart();
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
            PlainFrame(enemies, nullptr);
        // Makes the compiler treat the enemies' final state as read, so the last frame's writes
        // are not removed.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_Plain)->Unit(benchmark::kMillisecond);

// Both sides over one run's frames: every frame's answers equal.
bool SameAnswers()
{
    // The engine scene has to be at the start as well, since both sides then advance together
    // frame by frame.
    ResetScene();
    std::vector<PlainEnemy> plain = PlainStart();
    int64_t found = 0;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        // Fresh lists for each frame, because both frame functions append to them.
        Answers engine;
        Answers anchor;
        EngineFrame(&engine);
        PlainFrame(plain, &anchor);
        if (!(engine == anchor))
        {
            std::printf("answers DIFFER at frame %d (targets %s, nearest %s, segments %s)\n", frame,
                        engine.targets == anchor.targets ? "same" : "differ",
                        engine.nearest == anchor.nearest ? "same" : "differ",
                        engine.segments == anchor.segments ? "same" : "differ");
            // Prints the first tower that differs and stops; -1 in that line means the side found
            // no enemy. The loop prints nothing when just the nearest or segment answers differ.
            for (size_t i = 0; i < engine.targets.size() && i < anchor.targets.size(); ++i)
                if (engine.targets[i] != anchor.targets[i])
                {
                    std::printf("  tower %zu: %d against %d\n", i, engine.targets[i], anchor.targets[i]);
                    break;
                }
            return false;
        }
        // Counts towers that found a target, at most 200 * 60 = 12 000, so a match made of empty
        // answers would be visible in the output.
        for (int t : engine.targets)
            found += t >= 0 ? 1 : 0;
    }
    std::printf("answers match over %d frames (%lld tower targets found)\n", kFrames, static_cast<long long>(found));
    return true;
}

bool s_Same = false;

const bool s_Registered = bench::Register({
    .setUp = [] {
        // The comparison needs the runtime and the scene, so it is skipped when SetUp fails.
        // Either failure ends the program before the benchmarks run.
        if (!SetUp())
            return false;
        s_Same = SameAnswers();
        return s_Same;
    },
    .report = [](const RatioReporter& reporter) {
        // The names must match the registered benchmark functions, as the reporter's times are
        // looked up by them.
        bench::PrintRatio(reporter, "enemy manager / plain loop (goal within 4)", "BM_Manager", "BM_Plain");
        // An iteration is 60 frames, so 120 ms reported is 2 ms per frame.
        std::printf("  ms per frame: manager %.3f, plain loop %.3f\n", reporter.Time("BM_Manager") / kFrames,
                    reporter.Time("BM_Plain") / kFrames);
    },
});

} // namespace
