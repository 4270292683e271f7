// Enemy tile assignments and path markers on the real engine: records taken per kind and freed when a level
// begins, the two markers and targets of a record on the active tile layout, and the markers' branches.
#include "Game/Board/RotatingTileManager.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/EnemyTileRegistry.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/PathMarker.h"
#include "Game/Tests/GameLevelTestSupport.h"

#include "ScriptApi/Prelude.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Named, so that its using-directives stay here in a jumbo batch.
namespace tile_registry_tests {
namespace {

using namespace VelmoEngine::prelude;
// The engine API's, not the native class of the same name the fixture sees.
using VelmoEngine::GameObject;
// Ours over any file-local helper of the same name in the batch.
using VelmoEngine::prelude::Str;
using VelmoEngine::prelude::Utf8;
using Game::EnemyTileAssignment;
using Game::EnemyTileRegistry;
using Game::PathMarker;
using Game::RotatingTile;
using Game::RotatingTileManager;
using Game::Tests::GameLevelTest;
namespace GS = Game::GameStrings;

using Tiles = Game::Singleton<RotatingTileManager>;

// The three lists run in parallel: entry i of tiles, markers and names together describes the
// record's target i. The tests here pass two entries in each list.
Ref<EnemyTileAssignment> Record(int32_t kind, std::vector<int32_t> tiles, std::vector<int32_t> markers,
                                std::vector<std::string> names)
{
    Ref<EnemyTileAssignment> record = managed::New<EnemyTileAssignment>();
    record->enemyKind = kind;
    record->tileIndices = EnemyTileAssignment::IntArray::Create(std::span<const int32_t>(tiles));
    record->markerIndices = EnemyTileAssignment::IntArray::Create(std::span<const int32_t>(markers));
    // The names are converted to managed strings one at a time, so the array is created at its
    // full length first and then filled.
    record->targetNames = EnemyTileAssignment::NameArray::Create(static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        (*record->targetNames)[static_cast<int32_t>(i)] = Str(names[i]);
    return record;
}

// A missing object gets a text of its own, so tables can expect it like any other name and no name
// is asked of an object that is not there.
std::string NameOf(const Ref<GameObject>& go)
{
    return IsSome(go) ? Utf8(go->get_name()) : "(none)";
}

// Adds a small tile layout to the level fixture. Tests that only take and free records do without
// it; those that resolve markers or targets call MakeLayout first.
class TileRegistryTest : public GameLevelTest
{
protected:
    // The active layout: tile k - 1 named "Tile<k>" with markerCounts[k - 1] markers "Tile<k>/M<i>".
    void MakeLayout(const std::vector<int32_t>& markerCounts)
    {
        // The records are never handed this manager: GetPathMarkers and FindTargets take no
        // arguments and reach the active layout themselves.
        Ref<GameObject> holder = MakeGameObject("RotatingTileManager");
        Ref<RotatingTileManager> manager = Add<RotatingTileManager>(holder);
        Ref<Game::TileLayout> layout = managed::New<Game::TileLayout>();
        layout->tiles = Game::TileLayout::TileArray::Create(static_cast<int32_t>(markerCounts.size()));
        for (size_t t = 0; t < markerCounts.size(); ++t)
        {
            // Names count from 1 but indices from 0, so a record's tile index 0 means "Tile1".
            // Markers count from 0 in both.
            const std::string tileName = "Tile" + std::to_string(t + 1);
            Ref<GameObject> tileObject = MakeGameObject(tileName);
            Ref<RotatingTile> tile = Add<RotatingTile>(tileObject);
            // A marker's place in this array is what a record's marker index refers to, so the
            // array must be filled in the order of the names.
            tile->paths = managed::Array<Ref<PathMarker>>::Create(markerCounts[t]);
            for (int32_t m = 0; m < markerCounts[t]; ++m)
                (*tile->paths)[m] = Add<PathMarker>(MakeChild(tileObject, tileName + "/M" + std::to_string(m)));
            (*layout->tiles)[static_cast<int32_t>(t)] = tile;
        }
        // The only layout sits at index 0, so activeLayout has to be 0 for the tiles to be found.
        manager->layouts = RotatingTileManager::LayoutArray::Create({layout});
        manager->activeLayout = 0;
    }
    // Looks up any object by its full name, so it serves for the tiles themselves as well, as in
    // Marker("Tile1").
    static Ref<GameObject> Marker(const std::string& name) { return GameObject::Find(Str(name)); }
};

TEST_F(TileRegistryTest, TwoRecordsOfAKindServeTwoEnemiesAndAThirdWaitsForTheNextLevel)
{
    Ref<EnemyTileRegistry> registry = Make<EnemyTileRegistry>("Registry");
    Ref<EnemyTileAssignment> a = Record(14, {0, 1}, {0, 0}, {"A", "B"});
    Ref<EnemyTileAssignment> other = Record(9, {0, 1}, {0, 0}, {"A", "B"});
    Ref<EnemyTileAssignment> b = Record(14, {1, 0}, {0, 0}, {"A", "B"});
    // The order matters: Acquire hands out the first free record of the kind. The record of kind 9
    // stands between the two of kind 14 to show that it is passed over and stays free.
    registry->records = EnemyTileRegistry::RecordArray::Create({a, other, b});

    EXPECT_EQ(registry->Acquire(14).Get(), a.Get());
    EXPECT_EQ(registry->Acquire(14).Get(), b.Get());
    EXPECT_FALSE(registry->Acquire(14)) << "both records of the kind are in use";
    EXPECT_FALSE(registry->Acquire(3)) << "no record of the kind";
    EXPECT_FALSE(other->IsInUse());

    // Called directly, so this test needs no GameManager; the event that leads here has a test of
    // its own.
    registry->OnLevelBegun();
    EXPECT_FALSE(a->IsInUse());
    EXPECT_FALSE(b->IsInUse());
    // After the release the search starts at the front again, so the first record comes back and
    // not the one after the last taken.
    EXPECT_EQ(registry->Acquire(14).Get(), a.Get());
    EXPECT_EQ(registry->Acquire(9).Get(), other.Get());
}

TEST_F(TileRegistryTest, LevelBegunFreesTheRecordsWhileTheRegistryIsEnabled)
{
    // The manager is made before the registry, so it is already there when the registry is made
    // and begins to listen.
    Ref<Game::GameManager> game = Make<Game::GameManager>(std::string(GS::kGmObjectName));
    game->set_enabled(false);
    Ref<EnemyTileRegistry> registry = Make<EnemyTileRegistry>("Registry");
    Ref<EnemyTileAssignment> record = Record(14, {0, 1}, {0, 0}, {"A", "B"});
    registry->records = EnemyTileRegistry::RecordArray::Create({record});

    // The manager's own raise needs the whole level around it; its event field is raised as it would.
    const managed::Field* field = managed::ClassOf<Game::GameManager>()->FindField("LevelBegun");
    // Fatal, because the lambda below reads through this pointer.
    ASSERT_NE(field, nullptr);
    // The field is read anew on each call, since enabling or disabling a listener changes the
    // handlers stored there. When no handlers are left, the cast gives null and nothing is
    // invoked.
    const auto raise = [&] {
        const Ref<managed::Object> value = field->GetValue(game.Get()).object;
        if (const Ref<Game::GameManager::Handler> handlers = managed::As<Game::GameManager::Handler>(value))
            handlers->Invoke();
    };
    // The record must be in use before the event is raised, otherwise finding it free afterwards
    // would prove nothing.
    ASSERT_EQ(registry->Acquire(14).Get(), record.Get());
    raise();
    EXPECT_FALSE(record->IsInUse());

    // Taken again while the registry still listens, then the registry is disabled, and only then
    // is the event raised: the record staying in use shows that the handler did not run.
    registry->Acquire(14);
    registry->set_enabled(false);
    raise();
    EXPECT_TRUE(record->IsInUse()) << "a disabled registry no longer listens";
}

TEST_F(TileRegistryTest, ARecordsMarkersComeFromTheActiveLayoutsTiles)
{
    // Tile1 gets the markers M0 and M1, Tile2 gets M0 to M2. For the first record, tile index 1
    // with marker 2 is Tile2/M2, while tile index 0 with marker 5 lies past the two markers of
    // Tile1 and falls back to Tile1/M0.
    MakeLayout({2, 3});
    // Marker index past a tile's list: its first marker.
    Ref<EnemyTileAssignment> record = Record(14, {1, 0}, {2, 5}, {"A", "B"});
    Ref<EnemyTileAssignment::MarkerArray> markers = record->GetPathMarkers();
    ASSERT_EQ(markers->GetLength(), 2);
    EXPECT_EQ(NameOf((*markers)[0]->get_gameObject()), "Tile2/M2");
    EXPECT_EQ(NameOf((*markers)[1]->get_gameObject()), "Tile1/M0");

    // A tile the layout lacks leaves its place empty.
    Ref<EnemyTileAssignment::MarkerArray> missing = Record(14, {0, 7}, {1, 0}, {"A", "B"})->GetPathMarkers();
    EXPECT_EQ(NameOf((*missing)[0]->get_gameObject()), "Tile1/M1");
    // The array keeps its length when a tile is missing, so the entries still line up with the
    // record's lists and a reader has to check each one.
    EXPECT_TRUE(IsNone((*missing)[1]));
}

TEST_F(TileRegistryTest, TargetsAreTheMarkersNamedChildrenOrTheParentsWhenTheMarkerHasNone)
{
    MakeLayout({2, 1});
    // Tile1/M0 holds the targets; Tile1/M1 holds only another child; Tile2/M0 has none. Both tiles hold a "Goal".
    MakeChild(Marker("Tile1/M0"), "Nest");
    // Two children share this name on purpose. They follow "Nest", so their child indices are 1
    // and 2, which the last check of this test relies on.
    MakeChild(Marker("Tile1/M0"), "Goal");
    MakeChild(Marker("Tile1/M0"), "Goal");
    MakeChild(Marker("Tile1/M1"), "Other");
    // These two lie beside the markers, directly under the tiles, where only a search of the
    // marker's parent can find them.
    MakeChild(Marker("Tile1"), "Goal");
    MakeChild(Marker("Tile2"), "Goal");

    struct Case
    {
        const char* what;
        std::vector<int32_t> tiles;
        std::vector<int32_t> markers;
        std::vector<std::string> names;
        std::string first, second;
        bool error;
    };
    // In the second case the marker Tile2/M0 has no children, so Tile2 itself is searched and its
    // "Goal" is found. In the third, Tile1/M1 has a child of another name, so the search ends
    // there although Tile1 holds a "Goal". One missing target does not keep the other from being
    // found.
    const Case cases[] = {
        {"both under their markers", {0, 0}, {0, 0}, {"Nest", "Goal"}, "Nest", "Goal", false},
        {"a childless marker's parent", {0, 1}, {0, 0}, {"Nest", "Goal"}, "Nest", "Goal", false},
        {"no child of the name, parent not searched", {0, 0}, {1, 0}, {"Goal", "Goal"}, "(none)", "Goal", true},
        {"a name nowhere", {0, 0}, {0, 0}, {"Nest", "Roost"}, "Nest", "(none)", true},
        {"a tile the layout lacks", {0, 4}, {0, 0}, {"Nest", "Goal"}, "Nest", "(none)", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so a message logged by an earlier one cannot satisfy or spoil the
        // check below.
        log.Clear();
        Ref<EnemyTileAssignment::ObjectArray> targets = Record(14, c.tiles, c.markers, c.names)->FindTargets();
        ASSERT_EQ(targets->GetLength(), 2);
        EXPECT_EQ(NameOf((*targets)[0]), c.first);
        EXPECT_EQ(NameOf((*targets)[1]), c.second);
        // Compared for equality, so the message must also be absent when both targets are found.
        EXPECT_EQ(log.Contains(std::string(GS::kTileTargetMissing)), c.error) << log.Console();
    }
    // The first of two of the name: the marker's earlier child.
    Ref<EnemyTileAssignment::ObjectArray> targets = Record(14, {0, 0}, {0, 0}, {"Goal", "Goal"})->FindTargets();
    // Compares the objects themselves, since both candidates have the same name.
    EXPECT_EQ((*targets)[0].Get(), Marker("Tile1/M0")->get_transform()->GetChild(1)->get_gameObject().Get());
}

TEST_F(TileRegistryTest, AMarkerHandsOutItsBranchesInTurnAndFindsWhatTheyHold)
{
    Ref<PathMarker> marker = Make<PathMarker>("Marker");
    Ref<GameObject> a0 = MakeGameObject("a0"), a1 = MakeGameObject("a1"), b0 = MakeGameObject("b0");
    Ref<GameObject> elsewhere = MakeGameObject("elsewhere");
    marker->branchA = PathMarker::Branch::Create({a0, a1});
    // An empty branch is skipped, so the turns do not alternate until B holds something.
    marker->branchB = PathMarker::Branch::Create(0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(marker->NextBranch().Get(), marker->branchA.Get()) << "B is empty: always A";

    marker->branchB = PathMarker::Branch::Create({b0});
    // Set explicitly so that the sequence below starts with A, whatever the three calls above left
    // in the flag.
    marker->takeA = true;
    // Plain pointers are enough for the comparison, as the marker keeps both arrays alive in its
    // fields.
    std::vector<PathMarker::Branch*> handed;
    for (int i = 0; i < 4; ++i)
        handed.push_back(marker->NextBranch().Get());
    EXPECT_EQ(handed, (std::vector<PathMarker::Branch*>{marker->branchA.Get(), marker->branchB.Get(),
                                                        marker->branchA.Get(), marker->branchB.Get()}));

    // Membership decides here, not whose turn it is: an object is found in either branch, and an
    // object in neither gives null.
    EXPECT_EQ(marker->FindBranchContaining(a1).Get(), marker->branchA.Get());
    EXPECT_EQ(marker->FindBranchContaining(b0).Get(), marker->branchB.Get());
    EXPECT_FALSE(marker->FindBranchContaining(elsewhere));
    EXPECT_EQ(marker->IndexInBranch(a1), 1);
    EXPECT_EQ(marker->IndexInBranch(b0), 0);
    // An object in neither branch also gives 0, the same as the first object of a branch. Only
    // FindBranchContaining tells the two apart, so a caller has to ask it before relying on the
    // index.
    EXPECT_EQ(marker->IndexInBranch(elsewhere), 0);
}

} // namespace
} // namespace tile_registry_tests
