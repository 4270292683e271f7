// The towers' flights under load: 750 homing shells (50 towers x 15) rebuilding their five-point arc to a moving
// target and stepping along the kit's curve through it every frame (HomingProjectile.Advance, the kit's
// PathPoint), and 20 link weapons asking the enemy manager for the enemies on their line (500 live enemies).
// Against a plain C++ loop over arrays doing the same arcs, the same Catmull-Rom points and the same segment tests
// on the same positions, whose answers must be the same (checked first, over the frames of one run). Prints the
// ratio (goal within 3x) and the milliseconds per frame.
#include <benchmark/benchmark.h>
#include "Bench/BenchMain.h"
#include "Bench/CombatBenchSupport.h"
#include "Bench/QuietConsole.h"
#include "Bench/ScriptBenchSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <unordered_map>
#include <vector>

#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/BaseEnemyMovement.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Projectiles/HomingProjectile.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Weapons/TowerWeaponBase.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Level/GameImage.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Vector.h"

namespace {

using namespace combat_bench;
using managed::Ref;
using VelmoEngine::Vector3;

// Plays the same second of combat twice, once through the game's objects and once over plain
// arrays, from one seeded Layout. In each frame the enemies walk first, then the shells are
// placed, then the lines are queried, and both sides must keep that order because shells and lines
// read the moved enemies. The frame functions take an optional Answers: SameAnswers passes one to
// compare the sides before timing, the benchmarks pass null. Each timed iteration starts again
// from the Layout and runs kFrames frames, so the reported times are divided by kFrames.
constexpr int kEnemies = 500;
constexpr int kTowers = 50;
constexpr int kShellsPerTower = 15;
// Shells are grouped by tower: shell s belongs to tower s / 15, so shell 37 flies from tower 2.
constexpr int kShells = kTowers * kShellsPerTower;
// Each weapon takes two towers of its own, so twice this number must not exceed kTowers; 20
// weapons use towers 0 to 39.
constexpr int kWeapons = 20;
constexpr int kFrames = 60;
constexpr float kLineWidth = 0.3f;
// Coordinates reach about 20, where neighbouring floats lie roughly 2e-6 apart. The tolerance
// therefore forgives some dozens of rounding steps, but not a different curve.
constexpr float kPositionTolerance = 1e-4f;
// A fixed seed gives the same layout in each run, which keeps times from different runs
// comparable.
constexpr uint32_t kSeed = 72;

// The input both sides read. It is filled once and not changed afterwards; the walk works on
// copies of start and velocity.
struct Layout
{
    std::vector<Vector3> start;
    std::vector<Vector3> velocity;
    std::vector<Vector3> towers;
    std::vector<int> shellTarget;
    std::vector<std::pair<int, int>> links;
};

Layout& TheLayout()
{
    static Layout layout;
    return layout;
}

// Draws everything from one generator, so an extra draw in the middle changes all that comes after
// it. The lists are appended to, so a second call would double them.
void MakeLayout()
{
    Layout& l = TheLayout();
    std::mt19937 random(kSeed);
    AddEnemyStarts(random, kEnemies, l.start, l.velocity);
    for (int t = 0; t < kTowers; ++t)
        l.towers.emplace_back(Uniform(random, -kFieldHalfWidth, kFieldHalfWidth),
                              Uniform(random, -kFieldHalfHeight, kFieldHalfHeight), 0.0f);
    for (int s = 0; s < kShells; ++s)
        l.shellTarget.push_back(static_cast<int>(random() % kEnemies));
    // Weapon 3 links towers 6 and 7; no tower serves two weapons.
    for (int w = 0; w < kWeapons; ++w)
        l.links.emplace_back(2 * w, 2 * w + 1);
}

// The share of the curve shell s stands at in frame f: spread over the whole curve, moving on every frame.
float ShellProgress(int s, int frame)
{
    // The remainder keeps the share below 0.99, short of the curve's end. Shell 100 in frame 10
    // gives 1.3 + 0.11 = 1.41, which wraps to 0.42.
    return std::fmod(0.013f * static_cast<float>(s) + 0.011f * static_cast<float>(frame), 0.99f);
}

// One frame's answers: every shell's position, every weapon's enemies (as indices).
struct Answers
{
    std::vector<Vector3> shells;
    // One list per weapon, in the order found; the comparison is sensitive to that order.
    std::vector<std::vector<int>> lines;
};

// ---- The engine side ----

struct Scene
{
    Ref<Game::EnemyManager> manager;
    std::vector<Ref<Game::BaseEnemy>> enemies;
    std::vector<Vector3> positions;
    std::vector<Vector3> velocities;
    std::vector<Ref<Game::BaseTower>> towers;
    std::vector<Ref<Game::HomingProjectile>> shells;
    std::vector<Ref<Game::TowerWeaponBase>> weapons;
    // Translates an enemy the engine returns into its number in the Layout, which is how the plain
    // side names enemies. The references in enemies keep the keys' objects alive.
    std::unordered_map<const Game::BaseEnemy*, int> index;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

Ref<VelmoEngine::GameObject> NewObject(const char* name)
{
    return VelmoEngine::GameObject::Create(managed::String::FromUtf8(name));
}

// Puts the enemies back to their start. The shells need no such step for their progress, since
// EngineFrame sets it from the frame number.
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
    // Before any object is made, because towers, shells and weapons below are placed and linked
    // from the Layout.
    MakeLayout();
    Scene& s = TheScene();
    const Layout& l = TheLayout();
    QuietConsole quiet;  // no enemy data, no weapon mesh: the parts measured do not need them
    s.manager = NewObject("EnemyManager")->AddComponent<Game::EnemyManager>();
    // Creation order gives an enemy its number and also its place in the manager's live list, so a
    // query that walks the list meets the enemies in the plain loop's order.
    for (int i = 0; i < kEnemies; ++i)
    {
        const Ref<Game::BaseEnemy> enemy = AddLiveEnemy(*s.manager);
        s.enemies.push_back(enemy);
        s.index[enemy.Get()] = i;
    }
    for (int t = 0; t < kTowers; ++t)
    {
        const Ref<VelmoEngine::GameObject> go = NewObject("Tower");
        // Towers are placed once here and stay where they are; in the frames just the enemies and
        // shells move.
        go->get_transform()->set_position(l.towers[static_cast<size_t>(t)]);
        const Ref<Game::BaseTower> tower = go->AddComponent<Game::BaseTower>();
        tower->built = true;
        s.towers.push_back(tower);
    }
    for (int i = 0; i < kShells; ++i)
    {
        const Ref<Game::HomingProjectile> shell = NewObject("Shell")->AddComponent<Game::HomingProjectile>();
        // Flying with speed 0: the bench sets the share of the curve itself, the step rebuilds and places.
        shell->tower = s.towers[static_cast<size_t>(i / kShellsPerTower)];
        shell->target = s.enemies[static_cast<size_t>(l.shellTarget[static_cast<size_t>(i)])];
        shell->speed = 0.0f;
        shell->inFlight = true;
        s.shells.push_back(shell);
    }
    for (const auto& [a, b] : l.links)
    {
        const Ref<Game::TowerWeaponBase> weapon = NewObject("Weapon")->AddComponent<Game::TowerWeaponBase>();
        weapon->source = s.towers[static_cast<size_t>(a)];
        weapon->partner = s.towers[static_cast<size_t>(b)];
        weapon->active = true;
        s.weapons.push_back(weapon);
    }
    ResetScene();
    std::printf("%d live enemies, %d homing shells on %d towers, %d link weapons\n", kEnemies, kShells, kTowers,
                kWeapons);
    return true;
}

void EngineFrame(int frame, Answers* answers)
{
    Scene& s = TheScene();
    for (int i = 0; i < kEnemies; ++i)
    {
        // The walk runs on the bench's own vectors and the result is then pushed to the transform.
        // Nothing is read back, so both sides go through the same float steps and cannot drift
        // apart.
        Walk(s.positions[static_cast<size_t>(i)], s.velocities[static_cast<size_t>(i)]);
        s.enemies[static_cast<size_t>(i)]->get_transform()->set_position(s.positions[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < kShells; ++i)
    {
        Game::HomingProjectile& shell = *s.shells[static_cast<size_t>(i)];
        // Must be set before Advance, which places the shell at this share of the curve.
        shell.progress = ShellProgress(i, frame);
        shell.Advance();
        if (answers)
            answers->shells.push_back(shell.get_transform()->get_position());
    }
    for (const Ref<Game::TowerWeaponBase>& weapon : s.weapons)
    {
        // The found enemies are read out before the next weapon asks.
        const Ref<Game::TowerWeaponBase::EnemyList>& found = weapon->QueryLine(kLineWidth);
        if (answers)
        {
            std::vector<int> indices;
            for (int32_t k = 0; k < found->GetCount(); ++k)
                indices.push_back(s.index[(*found)[k].Get()]);
            answers->lines.push_back(std::move(indices));
        }
        // Counts the result as used, so the query cannot be dropped when no answers are collected.
        benchmark::DoNotOptimize(found.Get());
    }
}

void BM_Engine(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The timer is stopped once per 60 frames and not in each one, which keeps the cost of
        // stopping and starting small against the measured work.
        state.PauseTiming();
        ResetScene();
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
            EngineFrame(frame, nullptr);
    }
    // An item is one frame, so the item rate reads as frames per second.
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_Engine)->Unit(benchmark::kMillisecond);

// ---- The plain loop ----

Vector3 Lerp(const Vector3& a, const Vector3& b, float t)
{
    return Vector3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

float Distance(const Vector3& a, const Vector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The homing arc from the tower to the target's point, the mirrored ends, and the uniform Catmull-Rom point.
Vector3 PlainShellPoint(const Vector3& tower, const Vector3& aim, float progress)
{
    // Points 1 to 5 are the arc; 0 and 6 are extra ends that give the first and last piece the
    // outer neighbour the curve formula needs.
    Vector3 c[7];
    c[1] = Vector3(tower.x, tower.y + 0.25f, tower.z);
    c[5] = aim;
    const float at[3] = {0.25f, 0.5f, 0.75f};
    const float lift[3] = {0.5f, 1.0f, 0.5f};
    for (int k = 0; k < 3; ++k)
    {
        const Vector3 p = Lerp(c[1], c[5], at[k]);
        // For a tower at the origin and an aim of (8, 4.25, 0), the arc starts at (0, 0.25). The
        // quarter point (2, 1.25) is lifted to (2, 1.75) and the middle one (4, 2.25) to (4,
        // 3.25), both moved to z = -0.1.
        c[k + 2] = Vector3(p.x, p.y + lift[k], p.z - 0.1f);
    }
    // Mirrors the neighbour through the end point: with (0, 0.25) and (2, 1.75) the extra point is
    // (-2, -1.25).
    c[0] = Vector3(2.0f * c[1].x - c[2].x, 2.0f * c[1].y - c[2].y, 2.0f * c[1].z - c[2].z);
    c[6] = Vector3(2.0f * c[5].x - c[4].x, 2.0f * c[5].y - c[4].y, 2.0f * c[5].z - c[4].z);
    float length = 0.0f;
    for (int k = 1; k < 5; ++k)
        length += Distance(c[k], c[k + 1]);
    // The returned point does not depend on the length; this keeps the compiler from removing the
    // sum, so its cost stays in the plain time.
    benchmark::DoNotOptimize(length);
    const float scaled = progress * 4.0f;
    // Four pieces join the five points: progress 0.42 scales to 1.68, which is piece 1 at u =
    // 0.68, between c[2] and c[3]. The cap at 3 keeps c[i + 3] inside the array when progress is
    // 1, giving piece 3 at u = 1.
    const int i = std::min(3, static_cast<int>(std::floor(scaled)));
    const float u = scaled - static_cast<float>(i);
    const Vector3& a = c[i];
    const Vector3& b = c[i + 1];
    const Vector3& cc = c[i + 2];
    const Vector3& d = c[i + 3];
    // One formula for the three axes, picked by member pointer. At u = 0 the terms reduce to b and
    // at u = 1 to cc, so the curve passes through the arc's points and the pieces join without a
    // gap.
    auto axis = [&](float Vector3::*m) {
        const float cubic = -(a.*m) + 3.0f * (b.*m) - 3.0f * (cc.*m) + (d.*m);
        const float square = 2.0f * (a.*m) - 5.0f * (b.*m) + 4.0f * (cc.*m) - (d.*m);
        const float linear = (cc.*m) - (a.*m);
        return 0.5f * (u * u * u * cubic + u * u * square + u * linear + 2.0f * (b.*m));
    };
    return Vector3(axis(&Vector3::x), axis(&Vector3::y), axis(&Vector3::z));
}

// The manager's segment test in the x-y plane: the foot of the perpendicular strictly between the ends, the enemy
// closer than the width on both axes.
bool PlainOnLine(const Vector3& from, const Vector3& to, const Vector3& at)
{
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float lengthSquared = dx * dx + dy * dy;
    // When both ends coincide, t stays 0 instead of dividing by zero; the foot is then the end
    // itself and the strict test below rejects it.
    const float t = lengthSquared > 0.0f ? ((at.x - from.x) * dx + (at.y - from.y) * dy) / lengthSquared : 0.0f;
    const float px = from.x + t * dx;
    const float py = from.y + t * dy;
    const bool inside = (from.x < px && px < to.x) || (to.x < px && px < from.x);
    // The width is tested per axis, not along the perpendicular. On a line from (0, 0) to (3, 4),
    // an enemy 0.35 off the line differs from its foot by 0.28 and 0.21, so it still counts with a
    // width of 0.3.
    return inside && std::fabs(px - at.x) < kLineWidth && std::fabs(py - at.y) < kLineWidth;
}

struct Plain
{
    std::vector<Vector3> at;
    std::vector<Vector3> velocity;
    // Cleared for each weapon but kept between them, so its memory is reused.
    std::vector<int> found;
};

void PlainFrame(Plain& p, int frame, Answers* answers)
{
    for (int i = 0; i < kEnemies; ++i)
        Walk(p.at[static_cast<size_t>(i)], p.velocity[static_cast<size_t>(i)]);
    const Layout& l = TheLayout();
    for (int s = 0; s < kShells; ++s)
    {
        const Vector3 point = PlainShellPoint(l.towers[static_cast<size_t>(s / kShellsPerTower)],
                                              p.at[static_cast<size_t>(l.shellTarget[static_cast<size_t>(s)])],
                                              ShellProgress(s, frame));
        if (answers)
            answers->shells.push_back(point);
        benchmark::DoNotOptimize(point);
    }
    for (const auto& [a, b] : l.links)
    {
        p.found.clear();
        // Goes through the enemies by rising number, which fixes the order the engine's lists are
        // compared with.
        for (int i = 0; i < kEnemies; ++i)
            if (PlainOnLine(l.towers[static_cast<size_t>(a)], l.towers[static_cast<size_t>(b)],
                            p.at[static_cast<size_t>(i)]))
                p.found.push_back(i);
        if (answers)
            answers->lines.push_back(p.found);
        benchmark::DoNotOptimize(p.found.data());
    }
}

Plain PlainStart()
{
    return Plain{TheLayout().start, TheLayout().velocity, {}};
}

void BM_Plain(benchmark::State& state)
{
    Plain plain;
    for (auto _ : state)
    {
        state.PauseTiming();
        // A fresh copy of the start state, matching ResetScene on the engine side, and likewise
        // outside the timed part.
        plain = PlainStart();
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
            PlainFrame(plain, frame, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_Plain)->Unit(benchmark::kMillisecond);

// Both sides over one run's frames: the same shell positions (to a float tolerance) and the same line enemies.
bool SameAnswers()
{
    ResetScene();
    Plain plain = PlainStart();
    int64_t onLines = 0;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        // New for each frame, because the frame functions append to the lists.
        Answers engine;
        Answers anchor;
        EngineFrame(frame, &engine);
        PlainFrame(plain, frame, &anchor);
        for (int s = 0; s < kShells; ++s)
        {
            const Vector3& e = engine.shells[static_cast<size_t>(s)];
            const Vector3& a = anchor.shells[static_cast<size_t>(s)];
            // Positions get a tolerance since the two sides may round differently; the enemy lists
            // below are whole numbers and must be equal.
            if (std::fabs(e.x - a.x) > kPositionTolerance || std::fabs(e.y - a.y) > kPositionTolerance ||
                std::fabs(e.z - a.z) > kPositionTolerance)
            {
                std::printf("shell %d DIFFERS at frame %d: (%g, %g, %g) against (%g, %g, %g)\n", s, frame, e.x, e.y,
                            e.z, a.x, a.y, a.z);
                return false;
            }
        }
        if (engine.lines != anchor.lines)
        {
            std::printf("line enemies DIFFER at frame %d\n", frame);
            return false;
        }
        // Summed so the printed line shows whether the match rests on real hits or on empty lists.
        for (const std::vector<int>& line : engine.lines)
            onLines += static_cast<int64_t>(line.size());
    }
    std::printf("answers match over %d frames (%lld enemies on the lines in all)\n", kFrames,
                static_cast<long long>(onLines));
    return true;
}

const bool s_Registered = bench::Register({
    .setUp = [] { return SetUp() && SameAnswers(); },
    .report = [](const RatioReporter& reporter) {
        bench::PrintRatio(reporter, "shells and link weapons / plain loop (goal within 3)", "BM_Engine", "BM_Plain");
        // The reported time covers one iteration of 60 frames: 30 ms there means 0.5 ms per frame.
        std::printf("  ms per frame: engine %.3f, plain loop %.3f\n", reporter.Time("BM_Engine") / kFrames,
                    reporter.Time("BM_Plain") / kFrames);
    },
});

} // namespace
