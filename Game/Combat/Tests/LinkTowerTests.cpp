// The link tower on the link fixture with a tile slot controller: the linking 0.33 s after the last build (once
// per pair, one weapon midway), the sale that takes the weapon down, the countdown held by a pause, a tower built
// before its first Start, the targets the partners and timed statuses take, and the links that cannot be made.
#include "Game/Combat/Tests/LinkTestSupport.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Towers/BaseTower.h"
#include "Game/Combat/Towers/Kinds/LinkTower.h"
#include "Game/Combat/Towers/Kinds/NeighbourLinks.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Combat/Weapons/HoldLinkWeapon.h"
#include "Game/Combat/Weapons/TowerWeaponBase.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Level/LevelData.h"
#include "Game/Level/PrefabSpawner.h"
#include "Game/Level/TileSlotController.h"

#include "Platform/Managed/Cast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Game::BaseEnemy;
using Game::BaseTower;
using Game::BuildSlot;
using Game::HoldLinkWeapon;
using Game::LinkTower;
using Game::TowerWeaponBase;
using managed::Ref;
using VelmoEngine::Vector3;
namespace S = Game::CombatStrings;

// Builds real link towers on four wired slots and lets simulated time run, so the link is made by
// the towers' own countdown and not by the test. SetUp gives the tile a slot controller and a pool
// of three hold weapons; BuildOn places a tower, StepGameSeconds carries it past or just short of
// its countdown, and Links and Mounted read the result from the towers' side and from the weapons'
// side. A sold tower's weapon comes down during a later frame, so a test steps once more after
// Remove before it checks or reuses a slot.
class LinkTowerTest : public Game::Tests::LinkTest
{
protected:
    // Four slots on the tile: 0 (-1, 0.5) and 1 (1, 0.5) side by side, 2 (1, -1.5) below 1, 3 (3, 0.5); slot 1's
    // neighbours are 0, 2 and 3, each of the others has slot 1 alone.
    void SetUp() override
    {
        // The base fixture comes first: tile, spawner, log and the Make helpers used below are its
        // members.
        LinkTest::SetUp();
        controller = Add<Game::TileSlotController>(tile->get_gameObject());
        const std::vector<Vector3> places = {{-1.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}, {1.0f, -1.5f, 0.0f},
                                             {3.0f, 0.5f, 0.0f}};
        for (size_t i = 0; i < places.size(); ++i)
        {
            Ref<VelmoEngine::GameObject> go = MakeGameObject("slot" + std::to_string(i));
            go->get_transform()->set_parent(tile->get_transform());
            go->get_transform()->set_position(places[i]);
            // The order of insertion matters: index i in slots is the slot number that BuildOn and
            // the neighbour lists use.
            slots.push_back(Add<BuildSlot>(go));
        }
        slots[0]->neighbours = BuildSlot::SlotArray::Create({slots[1]});
        // Each neighbour relation is written on both sides by hand. Slot 1 touches the other
        // three, so the tile holds at most three pairs: 0-1, 1-2 and 1-3.
        slots[1]->neighbours = BuildSlot::SlotArray::Create({slots[0], slots[2], slots[3]});
        slots[2]->neighbours = BuildSlot::SlotArray::Create({slots[1]});
        slots[3]->neighbours = BuildSlot::SlotArray::Create({slots[1]});
        // Three hold weapons, one for each pair the tile can hold, so a missing link is not caused
        // by an empty pool unless a test takes the weapons itself.
        for (int32_t i = 0; i < 3; ++i)
            pool.push_back(MakeWeapon<HoldLinkWeapon>(kHoldKind));
        // One frame passes before the controller is asked for its slots. The log is emptied after
        // it, so later log checks see lines from the test and none from the setup.
        Step();
        ASSERT_EQ(controller->GetSlots()->GetLength(), 4);
        log.Clear();
    }

    // A started link tower placed and built on a slot, as the slot controller builds it.
    Ref<LinkTower> BuildOn(int32_t slot, const std::string& name)
    {
        Ref<LinkTower> tower = MakeTower(name, {}, kHoldKind, false);
        // The tower is made at the origin; PlaceTower is what brings it to the slot. The tests
        // rely on that when they expect a beam midway between two slots.
        slots[slot]->PlaceTower(tower);
        return tower;
    }

    // The weapons of the fixture's own pool that are in use, in pool order. It reads the active
    // flag and no tower, so a count of 1 beside two towers with one link each proves that the pair
    // shares a weapon.
    std::vector<Ref<TowerWeaponBase>> Mounted() const
    {
        std::vector<Ref<TowerWeaponBase>> mounted;
        for (const Ref<TowerWeaponBase>& weapon : pool)
            if (weapon->IsActive())
                mounted.push_back(weapon);
        return mounted;
    }

    static int32_t Links(const Ref<LinkTower>& tower) { return tower->get_LinkedTowers()->GetCount(); }

    Ref<Game::TileSlotController> controller;
    std::vector<Ref<BuildSlot>> slots;
    std::vector<Ref<TowerWeaponBase>> pool;
};

// Both rounds use slots 0 and 1, so each has to leave them empty. The first round lets the earlier
// tower's countdown end alone; in the second both countdowns end together, the case in which a
// pair could be linked twice.
TEST_F(LinkTowerTest, TwoNeighboursListEachOtherOnceAfterTheSecondBuildWithOneWeaponMidwayTurnedAndScaled)
{
    for (bool sameFrame : {false, true})
    {
        const std::string label = sameFrame ? "built in one frame" : "built one after the other";
        const Ref<LinkTower> first = BuildOn(0, "First" + label);
        if (!sameFrame)
        {
            // One second is well past the 0.33 s countdown, so the first tower has already looked
            // for neighbours and found none. The later link must come from the second tower.
            StepGameSeconds(1.0);
            EXPECT_EQ(Links(first), 0) << label << ": no neighbour yet";
        }
        const Ref<LinkTower> second = BuildOn(1, "Second" + label);
        // 0.25 s is still short of 0.33 s; the further 0.1 s below brings the total to 0.35 s,
        // just past it. The two steps bracket the moment of linking.
        StepGameSeconds(0.25);
        EXPECT_EQ(Links(first), 0) << label << ": the countdown runs";
        EXPECT_TRUE(Mounted().empty()) << label;
        StepGameSeconds(0.1);
        ASSERT_EQ(Links(first), 1) << label;
        ASSERT_EQ(Links(second), 1) << label;
        EXPECT_EQ((*first->get_LinkedTowers())[0].Get(), second.Get()) << label;
        EXPECT_EQ((*second->get_LinkedTowers())[0].Get(), first.Get()) << label;
        EXPECT_TRUE(first->IsLinkedTo(second) && second->IsLinkedTo(first)) << label;
        const std::vector<Ref<TowerWeaponBase>> mounted = Mounted();
        // Each tower lists the other, yet there must be one weapon: a second one would mean that
        // both towers mounted a beam for the same pair.
        ASSERT_EQ(mounted.size(), 1u) << label;

        const Ref<TowerWeaponBase>& weapon = mounted[0];
        // The ends are read from the weapon and not assumed, because either tower may be its
        // source when both were built in one frame.
        const Vector3 from = weapon->GetSource()->get_transform()->get_position();
        const Vector3 to = weapon->GetPartner()->get_transform()->get_position();
        if (!sameFrame)
        {
            EXPECT_EQ(weapon->GetSource().Get(), second.Get()) << label << ": the tower built last links";
        }
        const Ref<VelmoEngine::Transform> beam = weapon->get_transform();
        // Slots 0 and 1 stand at (-1, 0.5) and (1, 0.5), so the middle is (0, 0.5). The depth is
        // the weapon's own rest depth, not that of the towers.
        EXPECT_TRUE(Near(beam->get_position(), {0.0f, 0.5f, kRestPosition.z})) << label;
        const float length = Vector3::Distance(from, to);
        // The beam's right axis points from the partner to the source. With the second tower as
        // source that is (1 - -1) / 2 = 1 along x, so (1, 0, 0); with the ends swapped it is (-1,
        // 0, 0).
        EXPECT_TRUE(Near(beam->get_right(), {(from.x - to.x) / length, (from.y - to.y) / length, 0.0f})) << label;
        // The towers are 2 apart, so the mesh, kMeshLength long at rest, is stretched along x by 2
        // / kMeshLength on top of its rest scale.
        EXPECT_NEAR(beam->get_localScale().x, kRestScale.x * 2.0f / kMeshLength, 1e-4f) << label;
        EXPECT_EQ(beam->get_parent().Get(), tile->get_transform().Get()) << label;

        // Asked again, the pair stays one link.
        first->LinkNeighbours();
        second->LinkNeighbours();
        EXPECT_EQ(Links(first), 1) << label;
        EXPECT_EQ(Mounted().size(), 1u) << label;

        // Towers first, then slots, then a frame: the weapon comes down when it next updates, and
        // the next round needs both slots empty and the weapon back in the pool.
        first->Remove(false);
        second->Remove(false);
        slots[0]->Clear();
        slots[1]->Clear();
        Step();
        EXPECT_TRUE(Mounted().empty()) << label;
    }
}

// Sells the source in one round and the partner in the other, since the tower built last may not
// be the one that goes. The survivor has to lose its link too, or it could not link with the
// replacement.
TEST_F(LinkTowerTest, SellingEitherTowerTakesTheWeaponDownOnTheNextFrameAndANewTowerLinksAgain)
{
    for (bool sellFirst : {true, false})
    {
        const std::string label = sellFirst ? "first sold" : "second sold";
        const Ref<LinkTower> first = BuildOn(0, "First" + label);
        const Ref<LinkTower> second = BuildOn(1, "Second" + label);
        StepGameSeconds(0.5);
        ASSERT_EQ(Mounted().size(), 1u) << label;
        // The weapon is kept by reference before the sale, because Mounted() no longer lists it
        // once it is down.
        const Ref<TowerWeaponBase> weapon = Mounted()[0];

        const Ref<LinkTower> sold = sellFirst ? first : second;
        sold->Remove(false);
        // Removing the tower does not stand in for clearing its slot here; both are done, so the
        // replacement can be placed on the same slot.
        slots[sellFirst ? 0 : 1]->Clear();
        Step();
        EXPECT_FALSE(weapon->IsActive()) << label;
        // Being inactive is not enough: the weapon must also hang under the spawner again and no
        // longer under the tile.
        EXPECT_EQ(weapon->get_transform()->get_parent().Get(), spawner->get_transform().Get()) << label;
        EXPECT_EQ(Links(first), 0) << label;
        EXPECT_EQ(Links(second), 0) << label;

        const Ref<LinkTower> again = BuildOn(sellFirst ? 0 : 1, "Again" + label);
        // The survivor's countdown ended long ago, so this link comes from the replacement's own
        // countdown, which 0.5 s covers.
        StepGameSeconds(0.5);
        EXPECT_EQ(Mounted().size(), 1u) << label;
        EXPECT_EQ(Links(again), 1) << label;

        // The sold tower is among the three, so get_IsBuilt picks out those still standing and
        // spares it a second Remove.
        for (const Ref<LinkTower>& tower : {first, second, again})
            if (tower->get_IsBuilt())
                tower->Remove(false);
        slots[0]->Clear();
        slots[1]->Clear();
        Step();
    }
}

TEST_F(LinkTowerTest, APausedTowersCountdownWaitsAndLinksWhenItResumesAndEnds)
{
    const Ref<LinkTower> first = BuildOn(0, "First");
    // Lets the first tower's countdown run out with no neighbour. After that the second tower's is
    // the one left that can make the link, so the pause is what is being measured.
    StepGameSeconds(1.0);
    const Ref<LinkTower> second = BuildOn(1, "Second");
    second->Pause();
    // Six times the countdown passes in the pause. If paused time counted, the link would exist
    // here.
    StepGameSeconds(2.0);
    EXPECT_EQ(Links(second), 0);
    second->Resume();
    // Paused right after the build, the tower still has its full 0.33 s to run: 0.25 s after the
    // resume is too early, 0.35 s is enough.
    StepGameSeconds(0.25);
    EXPECT_EQ(Links(second), 0) << "the countdown goes on where it stopped";
    StepGameSeconds(0.1);
    EXPECT_EQ(Links(second), 1);
    EXPECT_EQ(Links(first), 1);
}

TEST_F(LinkTowerTest, ATowerBuiltBeforeItsFirstStartStillLinks)
{
    BuildOn(0, "First");
    Ref<VelmoEngine::GameObject> go = MakeGameObject("Fresh");
    go->get_transform()->set_parent(tile->get_transform());
    // Added by hand instead of through BuildOn, with no frame between Add and PlaceTower, so the
    // build reaches the tower before its Start. Its fields have to be set here, ahead of both.
    Ref<LinkTower> fresh = Add<LinkTower>(go);
    fresh->kind = kLinkTowerKind;
    fresh->projectileKey = managed::String::FromUtf8("Bolt");
    slots[1]->PlaceTower(fresh);
    StepGameSeconds(0.5);
    // A Start that reset the countdown begun by the build would leave this at 0.
    EXPECT_EQ(Links(fresh), 1);
    EXPECT_EQ(Mounted().size(), 1u);
}

// The shooter stands on slot 1 with partners on slots 0 and 3. Targets and frozen flags are set by
// hand for each case, then one targeting pass is run directly.
TEST_F(LinkTowerTest, NoEnemyAPartnerAimsAtOrATimedStatusHoldsIsTaken)
{
    const Ref<LinkTower> tower = BuildOn(1, "Shooter");
    const Ref<LinkTower> left = BuildOn(0, "Left");
    const Ref<LinkTower> right = BuildOn(3, "Right");
    StepGameSeconds(0.5);
    ASSERT_TRUE(tower->HasLink(left) && tower->HasLink(right));
    // The shooter is at (1, 0.5) and the enemies at x 0.5, 0.7 and 0.9 on y 0, so all three are
    // within 0.71 of it. With a range of 5, distance excludes nobody and the partners and the
    // frozen flags decide.
    tower->range = 5.0f;
    std::vector<Ref<BaseEnemy>> crowd;
    for (int32_t i = 0; i < 3; ++i)
        crowd.push_back(StandingEnemy({0.5f + 0.2f * static_cast<float>(i), 0.0f, 0.0f}));

    struct Case
    {
        const char* label;
        int32_t leftAims;   // index into crowd, -1 none
        int32_t rightAims;
        int32_t frozen;     // one with a timed status, -1 none
        int32_t expected;   // -1: no target
    };
    // Each case leaves the enemies not named in it. In the first, partners hold 0 and 1, so 2
    // remains; in the third, both hold 1 and 2 is frozen, so 0 remains. The last uses up all
    // three, and expects no target although the case before it ended on enemy 0.
    for (const Case& c : {Case{"two taken by partners", 0, 1, -1, 2}, Case{"one taken, one frozen", 2, -1, 0, 1},
                          Case{"both partners on one", 1, 1, 2, 0},
                          Case{"all taken or frozen", 0, 2, 1, -1}})
    {
        // Both partners and all frozen flags are written anew in every case, so nothing carries
        // over from the one before except the shooter's own target.
        left->target = c.leftAims >= 0 ? Ref<VelmoEngine::MonoBehaviour>(crowd[c.leftAims]) : nullptr;
        right->target = c.rightAims >= 0 ? Ref<VelmoEngine::MonoBehaviour>(crowd[c.rightAims]) : nullptr;
        for (int32_t i = 0; i < 3; ++i)
            crowd[i]->frozen = i == c.frozen;
        // Raised before each pass so that either outcome can be told apart: a found target lowers
        // the flag, a failed search leaves it up.
        tower->searchEveryFrame = true;
        // Called directly and not through a frame, in which the partners could pick targets of
        // their own over the ones just set.
        tower->UpdateTargeting();
        const Ref<BaseEnemy> aimed = tower->GetTarget();
        if (c.expected < 0)
        {
            EXPECT_FALSE(aimed) << c.label;
            EXPECT_TRUE(tower->searchEveryFrame) << c.label << ": searches again every frame";
        }
        else
        {
            EXPECT_EQ(aimed.Get(), crowd[c.expected].Get()) << c.label;
            EXPECT_FALSE(tower->searchEveryFrame) << c.label;
        }
    }
    for (const Ref<BaseEnemy>& enemy : crowd)
        enemy->frozen = false;
}

TEST_F(LinkTowerTest, TheManagersLinkTowersLinkThroughTheWeaponsItPreparesWithTheirPools)
{
    // The scene's way: weapon prefabs (inactive, so they wake at their first mount) named by the spawner, the
    // link tower kind offered by the level.
    const Ref<Game::PrefabSpawner> preloaded = Make<Game::PrefabSpawner>("LevelWeapons");
    // Two prefabs are named but only HoldLink gets a resource below, and the level offers one link
    // tower kind, which uses the hold weapon. The pool must therefore end with countPerPrefab
    // weapons of that one kind.
    preloaded->prefabNames = Game::PrefabSpawner::NameArray::Create(
        {managed::String::FromUtf8("DamageLink"), managed::String::FromUtf8("HoldLink")});
    preloaded->countPerPrefab = 2;
    towers->spawner = preloaded;
    const Ref<HoldLinkWeapon> prefab = MakeWeapon<HoldLinkWeapon>(kHoldKind);
    // MakeWeapon has put the weapon into the fixture's own pool and under its spawner. It is taken
    // out of both, since it serves as a prefab here and must not be handed out as a weapon.
    spawner->pool->Remove(prefab);
    prefab->get_transform()->set_parent(nullptr);
    SetResource(std::string(Game::GameStrings::kWeaponPrefabFolder) + "HoldLink", prefab->get_gameObject());
    Ref<VelmoEngine::GameObject> towerPrefab = MakeGameObject("LinkTowerPrefab");
    // Switched off before the component is added, like the weapon prefab, so the prefab itself
    // does not wake.
    towerPrefab->SetActive(false);
    Ref<LinkTower> kindTower = Add<LinkTower>(towerPrefab);
    kindTower->kind = kLinkTowerKind;
    kindTower->linkKind = kHoldKind;
    kindTower->projectileKey = managed::String::FromUtf8("Bolt");
    SetResource(std::string(S::kTowerPrefabFolder) + "LinkTower", towerPrefab);
    // The array is indexed by tower kind, so it needs the full kind count even though one entry is
    // filled.
    towers->towerPrefabNames = Game::TowerManager::NameArray::Create(Game::TowerManager::kKindCount);
    (*towers->towerPrefabNames)[kLinkTowerKind] = managed::String::FromUtf8("LinkTower");
    towers->towersPerKind = 2;
    levels->levelData->availableItems = managed::New<Game::LevelData::IntList>();
    levels->levelData->availableItems->Add(kLinkTowerKind);

    // The single call that has to fill both pools: the towers and, through the spawner set above,
    // the weapons they link with.
    towers->PrepareTowerPools();
    ASSERT_EQ(preloaded->pool->GetCount(), 2);
    // A weapon of another class yields -1 and fails the comparison.
    for (const Ref<TowerWeaponBase>& weapon : *preloaded->pool)
        EXPECT_EQ(managed::As<HoldLinkWeapon>(weapon) ? weapon->Kind() : -1, kHoldKind);

    const Ref<BaseTower> first = towers->CreateTower(kLinkTowerKind);
    const Ref<BaseTower> second = towers->CreateTower(kLinkTowerKind);
    // CreateTower hands out the base type; the casts prove that the instances kept the prefab's
    // class.
    ASSERT_TRUE(managed::As<LinkTower>(first) && managed::As<LinkTower>(second));
    slots[0]->PlaceTower(first);
    slots[1]->PlaceTower(second);
    StepGameSeconds(0.5);
    EXPECT_TRUE(first->IsLinkedTo(second) && second->IsLinkedTo(first));
    // One pair uses one of the two weapons, so GetFree must return the other. Whichever pool entry
    // it is not is the mounted one.
    const Ref<TowerWeaponBase> weapon = preloaded->GetFree(kHoldKind);
    ASSERT_TRUE(weapon) << "one of the two is still free";
    const Ref<TowerWeaponBase> mounted = (*preloaded->pool)[0].Get() == weapon.Get() ? (*preloaded->pool)[1]
                                                                                       : (*preloaded->pool)[0];
    ASSERT_TRUE(mounted->IsActive());
    // The mount stretches the weapon's transform, so a length measured after it would be wrong and
    // would spoil the scale checked below.
    EXPECT_NEAR(mounted->GetMeshLength(), kMeshLength, 1e-5f) << "measured at rest, before the mount moved it";
    EXPECT_NEAR(mounted->get_transform()->get_localScale().x, kRestScale.x * 2.0f / kMeshLength, 1e-4f);
}

// Goes through the refusals in turn: no free weapon, a neighbour of another kind, a tower on no
// slot, a tower on no tile. One pair is linked on the way, and the final count shows that nothing
// else was.
TEST_F(LinkTowerTest, LinksThatCannotBeMadeAreSkipped)
{
    // Every weapon in use: the neighbour is skipped with a warning.
    for (const Ref<TowerWeaponBase>& weapon : pool)
        weapon->active = true;
    // The loop above raised just the active flag, which is enough to make the pool look used up;
    // no weapon was really mounted.
    const Ref<LinkTower> first = BuildOn(0, "First");
    const Ref<LinkTower> second = BuildOn(1, "Second");
    StepGameSeconds(0.5);
    EXPECT_EQ(Links(first), 0);
    EXPECT_EQ(Links(second), 0);
    // The warning ends with the weapon kind that was asked for, so the whole text is matched,
    // number included.
    EXPECT_TRUE(log.Contains(std::string(S::kLinkNoFreeWeapon) + std::to_string(kHoldKind)));
    // Lowered by hand, as there is no mount to undo. Both countdowns have ended by now, so the
    // link has to be asked for with LinkNeighbours.
    for (const Ref<TowerWeaponBase>& weapon : pool)
        weapon->active = false;

    // Asked again with a weapon free, the pair links; a neighbour of another kind is no partner.
    Ref<VelmoEngine::GameObject> go = MakeGameObject("Plain");
    go->get_transform()->set_parent(tile->get_transform());
    Ref<BaseTower> plain = Add<BaseTower>(go);
    plain->kind = 4;
    Step();
    // Slot 2 is a neighbour of slot 1, so the call below does meet this tower and has to pass over
    // it.
    slots[2]->PlaceTower(plain);
    second->LinkNeighbours();
    EXPECT_TRUE(second->HasLink(first) && first->HasLink(second));
    EXPECT_FALSE(second->HasLink(plain));
    log.Clear();
    // Offered directly this time, past the neighbour search: AddLink refuses it on its own and
    // logs why. The log was cleared just before, so the line must come from this call.
    second->AddLink(plain);
    EXPECT_EQ(Links(second), 1);
    EXPECT_TRUE(log.Contains(std::string(S::kLinkNotSameKind)));

    // A tower on no slot of its tile's controller, and one on no tile: nothing happens.
    const Ref<LinkTower> loose = MakeTower("Loose", {1.0f, 0.5f, 0.0f});
    // The tower stands exactly where slot 1 is, but was never placed on it. Position alone does
    // not make it a neighbour.
    loose->LinkNeighbours();
    EXPECT_EQ(Links(loose), 0);
    Ref<VelmoEngine::GameObject> far = MakeGameObject("Far");
    Ref<LinkTower> stray = Add<LinkTower>(far);
    stray->kind = kLinkTowerKind;
    stray->projectileKey = managed::String::FromUtf8("Bolt");
    // A frame runs so that the tower has started; it has no tile above it from which a controller
    // could be reached.
    Step();
    stray->LinkNeighbours();
    EXPECT_EQ(Links(stray), 0);
    EXPECT_EQ(Mounted().size(), 1u) << "only the pair linked once a weapon was free";
}

} // namespace
