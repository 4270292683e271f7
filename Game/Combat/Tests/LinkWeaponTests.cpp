// The link weapons on the link fixture: the mount between two towers, the dismount when a tower leaves play (also
// when it left while the game was paused), the hold and damage passes (in a freeze too, and by the lower level),
// the walk through a hold beam, the holds a dismount leaves to the next mount, the event subscriptions, and bad
// data.
#include "Game/Combat/Tests/LinkTestSupport.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/BaseEnemyMovement.h"
#include "Game/Combat/Towers/Kinds/LinkTower.h"
#include "Game/Combat/Weapons/DamageLinkWeapon.h"
#include "Game/Combat/Weapons/HoldLinkWeapon.h"
#include "Game/Level/GameManager.h"

#include "ScriptApi/Core/Time.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Class.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Game::BaseEnemy;
using Game::DamageLinkWeapon;
using Game::HoldLinkWeapon;
using Game::LinkTower;
using Game::TowerWeaponBase;
using managed::Ref;
using VelmoEngine::Vector3;
namespace S = Game::CombatStrings;

using Factors = managed::Array<float>;

// Mounts weapons by hand between towers placed at exact points, then runs single frames and
// compares what the weapon did to its transform, its effect, its towers and the enemies near its
// line. Link does the mount and the links on both towers; the weapon's own frame does the holding,
// the damage and the dismount, so a Step stands between a change and its check. The event helpers
// read the game manager's handler lists by field name, to count subscriptions or to raise an event
// directly. The members a and b are the towers of the latest MountedHold call.
class LinkWeaponTest : public Game::Tests::LinkTest
{
protected:
    // A hold weapon mounted between towers at (-1, y) and (1, y): its line is y, x strictly inside (-1, 1).
    Ref<HoldLinkWeapon> MountedHold(float y = 0.5f)
    {
        Ref<HoldLinkWeapon> weapon = MakeWeapon<HoldLinkWeapon>(kHoldKind);
        // A factor is found at the lower tower level plus one. Fresh towers have level -1, so this
        // weapon holds with 0.5 until a test changes the levels.
        weapon->holdFactorByLevel = Factors::Create({0.5f, 0.4f, 0.3f, 0.2f});
        // The counter goes up here and is reused for the partner, giving A1 and B1, then A2 and
        // B2. A second call replaces a and b, while the earlier weapon stays mounted between its
        // own towers.
        a = MakeTower("A" + std::to_string(++towerCount), {-1.0f, y, 0.0f});
        b = MakeTower("B" + std::to_string(towerCount), {1.0f, y, 0.0f});
        Link(weapon, a, b);
        return weapon;
    }

    // What the link tower's linking does: the mount and the link on both towers.
    static void Link(const Ref<TowerWeaponBase>& weapon, const Ref<LinkTower>& first, const Ref<LinkTower>& second)
    {
        weapon->Mount(first, second);
        // Both directions are entered, because a dismount is expected to empty both lists and some
        // tests check exactly that.
        first->AddLink(second);
        second->AddLink(first);
    }

    // Read straight from the enemy's movement, so it also shows a hold that did not come from the
    // beam.
    static float HoldFactor(const Ref<BaseEnemy>& enemy) { return enemy->movement->holdFactor; }

    // One of the game manager's events, read as its class declares the field.
    Ref<managed::Func<void()>> GameEvent(std::string_view event) const
    {
        // Looks the event up by its field name. An unknown name gives null, which Handlers counts
        // as 0, so a misspelt event would fail the subscription test instead of crashing it.
        const managed::Field* field = managed::ClassOf<Game::GameManager>()->FindField(event);
        return field ? managed::As<managed::Func<void()>>(field->GetValue(gm.Get()).object) : nullptr;
    }
    size_t Handlers(std::string_view event) const
    {
        // An event with no subscriber has no handler object, hence the explicit 0.
        const Ref<managed::Func<void()>> handlers = GameEvent(event);
        return handlers ? handlers->GetInvocationList().size() : 0;
    }
    void RaiseGameEvent(std::string_view event) const
    {
        if (const Ref<managed::Func<void()>> handlers = GameEvent(event))
            handlers->Invoke();
    }

    // Everything a mount changes has to be back: flag, game object, both ends, parent, position,
    // scale and turn. If one of them were left over, the next mount would start from the wrong
    // rest state.
    void ExpectAtRest(const Ref<TowerWeaponBase>& weapon, const std::string& label)
    {
        EXPECT_FALSE(weapon->IsActive()) << label;
        EXPECT_FALSE(weapon->get_gameObject()->get_activeSelf()) << label;
        EXPECT_FALSE(weapon->GetSource()) << label;
        EXPECT_FALSE(weapon->GetPartner()) << label;
        EXPECT_EQ(weapon->get_transform()->get_parent().Get(), spawner->get_transform().Get()) << label;
        // The local position is compared, because the weapon hangs under the spawner again and its
        // rest place is relative to it.
        EXPECT_TRUE(Near(weapon->get_transform()->get_localPosition(), kRestPosition)) << label;
        EXPECT_TRUE(Near(weapon->get_transform()->get_localScale(), kRestScale)) << label;
        // The right axis stands for the rotation: a mount turns it along the line, and at rest it
        // is plain x.
        EXPECT_TRUE(Near(weapon->get_transform()->get_right(), {1.0f, 0.0f, 0.0f})) << label;
    }

    Ref<LinkTower> a;
    Ref<LinkTower> b;
    int32_t towerCount = 0;
};

TEST_F(LinkWeaponTest, AMountedBeamLiesMidwayAtTheRestDepthTurnedAlongTheLineAndStretchedToIt)
{
    struct Case
    {
        const char* label;
        Vector3 source;
        Vector3 partner;
    };
    // The diagonal is a 3-4-5 triangle: from (-1, -1) to (2, 3) the length is 5, the middle (0.5,
    // 1) and the direction to the source (-0.6, -0.8). The first two cases swap the ends, which
    // keeps the middle and reverses the axis; the last has no x distance at all.
    const std::vector<Case> cases = {
        {"left to right", {-1.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}},
        {"right to left", {1.0f, 0.5f, 0.0f}, {-1.0f, 0.5f, 0.0f}},
        {"diagonal", {-1.0f, -1.0f, 0.0f}, {2.0f, 3.0f, 0.0f}},
        {"upwards", {0.0f, -1.0f, 0.0f}, {0.0f, 2.0f, 0.0f}},
    };
    int32_t n = 0;
    for (const Case& c : cases)
    {
        // A new weapon for each case, as the earlier ones stay mounted. Its mesh length and half
        // width are checked before the mount changes the scale.
        const Ref<HoldLinkWeapon> weapon = MakeWeapon<HoldLinkWeapon>(kHoldKind);
        EXPECT_NEAR(weapon->GetMeshLength(), kMeshLength, 1e-5f) << c.label;
        EXPECT_NEAR(weapon->GetHalfWidth(), kHalfWidth, 1e-5f) << c.label;
        const Ref<LinkTower> source = MakeTower("S" + std::to_string(n), c.source);
        const Ref<LinkTower> partner = MakeTower("P" + std::to_string(n++), c.partner);
        weapon->Mount(source, partner);

        ASSERT_TRUE(weapon->IsActive()) << c.label;
        EXPECT_TRUE(weapon->get_gameObject()->get_activeSelf()) << c.label;
        const Ref<VelmoEngine::Transform> beam = weapon->get_transform();
        // The beam moves to the parent of the source tower, out of the pool.
        EXPECT_EQ(beam->get_parent().Get(), source->get_transform()->get_parent().Get()) << c.label;
        const Vector3 middle((c.source.x + c.partner.x) / 2.0f, (c.source.y + c.partner.y) / 2.0f,
                             kRestPosition.z);
        EXPECT_TRUE(Near(beam->get_position(), middle)) << c.label;
        const float length = Vector3::Distance(c.source, c.partner);
        const Vector3 towardSource((c.source.x - c.partner.x) / length, (c.source.y - c.partner.y) / length, 0.0f);
        EXPECT_TRUE(Near(beam->get_right(), towardSource)) << c.label;
        const Vector3 scale = beam->get_localScale();
        // Just x follows the distance: for the diagonal it is the rest scale times 5 /
        // kMeshLength. Width and depth keep their rest scale, so the line does not get thicker
        // with its length.
        EXPECT_NEAR(scale.x, kRestScale.x * length / kMeshLength, 1e-4f) << c.label;
        EXPECT_NEAR(scale.y, kRestScale.y, 1e-5f) << c.label;
        EXPECT_NEAR(scale.z, kRestScale.z, 1e-5f) << c.label;
    }
}

// Each case mounts a new weapon between new towers and sells one end. When the game is paused the
// weapon does not look at its towers, so it has to notice the sale after the resume, from their
// state and not from a message it could have missed.
TEST_F(LinkWeaponTest, ATowerLeavingPlayDismountsTheWeaponOnTheNextUnpausedFrame)
{
    struct Case
    {
        const char* label;
        bool sellSource;
        bool whilePaused;
    };
    for (const Case& c : {Case{"source sold", true, false}, Case{"partner sold", false, false},
                          Case{"source sold while paused", true, true},
                          Case{"partner sold while paused", false, true}})
    {
        const Ref<HoldLinkWeapon> weapon = MountedHold();
        Step();
        ASSERT_TRUE(weapon->IsActive()) << c.label;
        // The index is saved now, because the weapon forgets it at the dismount and the effect
        // must still be looked up afterwards.
        const int32_t beam = weapon->GetEffectIndex();
        EXPECT_TRUE(effects->IsPlaying(HoldLinkWeapon::kBeamEffectKind, beam)) << c.label;
        if (c.whilePaused)
        {
            gm->Pause();
            ASSERT_TRUE(weapon->IsPaused()) << c.label;
            EXPECT_TRUE(effects->IsPaused(HoldLinkWeapon::kBeamEffectKind, beam)) << c.label;
        }
        (c.sellSource ? a : b)->Remove(false);
        if (c.whilePaused)
        {
            // Five paused frames with a sold tower: the weapon stays up and the links stay in
            // place on both sides.
            Step(5);
            EXPECT_TRUE(weapon->IsActive()) << c.label << ": no dismount while paused";
            EXPECT_TRUE(a->HasLink(b) && b->HasLink(a)) << c.label;
            gm->Resume();
            // Resuming lifts the pause at once but does not take the weapon down; that is left to
            // the frame stepped below.
            EXPECT_FALSE(weapon->IsPaused()) << c.label;
        }
        Step();
        ExpectAtRest(weapon, c.label);
        EXPECT_EQ(weapon->GetEffectIndex(), -1) << c.label;
        // Asked with the saved index: the effect itself must have ended, beyond the weapon having
        // dropped its number.
        EXPECT_FALSE(effects->IsPlaying(HoldLinkWeapon::kBeamEffectKind, beam)) << c.label << ": released at once";
        // Both lists are emptied, the sold tower's as well as the survivor's.
        EXPECT_EQ(a->get_LinkedTowers()->GetCount(), 0) << c.label;
        EXPECT_EQ(b->get_LinkedTowers()->GetCount(), 0) << c.label;
    }
}

TEST_F(LinkWeaponTest, AFrozenGameLeavesTheWeaponsHoldingAndDamaging)
{
    UseDamage(Game::DamageLinkWeapon::kDamageTowerKind, 30.0f, {1.5f, 2.0f, 3.0f});
    // The hold line lies at y 0.5 and the damage line at y -1.5. Two units apart against a half
    // width of 0.15, each enemy is touched by one weapon.
    const Ref<HoldLinkWeapon> hold = MountedHold(0.5f);
    const Ref<DamageLinkWeapon> damage = MakeWeapon<DamageLinkWeapon>(kDamageKind);
    damage->damageFactorByLevel = Factors::Create({2.0f, 2.0f, 2.0f, 2.0f});
    Link(damage, MakeTower("C", {-1.0f, -1.5f, 0.0f}, kDamageKind), MakeTower("D", {1.0f, -1.5f, 0.0f}, kDamageKind));
    const Ref<BaseEnemy> held = StandingEnemy({0.0f, 0.5f, 0.0f});
    // 0.02 off the damage line, well within the half width: an enemy does not have to stand
    // exactly on it.
    const Ref<BaseEnemy> burnt = StandingEnemy({0.2f, -1.52f, 0.0f});
    const float healthBefore = burnt->health;

    // The freeze starts before the first frame, so a hold or damage seen after the Step can only
    // come from a pass made during the freeze.
    gm->PushFreeze();
    ASSERT_TRUE(gm->IsFrozen());
    Step();
    EXPECT_TRUE(held->get_IsHeld());
    EXPECT_LT(burnt->health, healthBefore);
    // Takes back the freeze pushed above.
    gm->PopFreeze(false);
}

TEST_F(LinkWeaponTest, TheLowerTowerLevelPlusOneIndexesTheFactorsAndTheDamageAsksForTheLowerLevel)
{
    // The cases below fit a base of 30 per second that the array multiplies from level 0 on: 30 at
    // level -1, 30 * 1.5 = 45 at level 0, 30 * 3 = 90 at level 2.
    UseDamage(Game::DamageLinkWeapon::kDamageTowerKind, 30.0f, {1.5f, 2.0f, 3.0f});
    struct Case
    {
        int32_t first;
        int32_t second;
        float perSecond;  // of the lower level
    };
    const Ref<Factors> holds = Factors::Create({0.5f, 0.4f, 0.3f, 0.2f});
    const Ref<Factors> damages = Factors::Create({2.0f, 3.0f, 4.0f, 5.0f});
    int32_t n = 0;
    // The first two cases swap the levels, to show that the lower one counts and not the source's.
    // Traced for levels 0 and 1: the lower is 0, the index 1, the hold 0.4 and the damage 45 * 3 =
    // 135 per second.
    for (const Case& c : {Case{-1, 2, 30.0f}, Case{2, -1, 30.0f}, Case{0, 1, 45.0f}, Case{2, 2, 90.0f}})
    {
        const std::string label = std::to_string(c.first) + " and " + std::to_string(c.second);
        const int32_t index = std::min(c.first, c.second) + 1;
        const float y = 3.0f * static_cast<float>(n++);

        const Ref<HoldLinkWeapon> hold = MakeWeapon<HoldLinkWeapon>(kHoldKind);
        hold->holdFactorByLevel = holds;
        const Ref<LinkTower> ha = MakeTower("HA" + label, {-1.0f, y, 0.0f});
        const Ref<LinkTower> hb = MakeTower("HB" + label, {1.0f, y, 0.0f});
        Link(hold, ha, hb);
        const Ref<DamageLinkWeapon> damage = MakeWeapon<DamageLinkWeapon>(kDamageKind);
        damage->damageFactorByLevel = damages;
        const Ref<LinkTower> da = MakeTower("DA" + label, {-1.0f, y + 1.0f, 0.0f}, kDamageKind);
        const Ref<LinkTower> db = MakeTower("DB" + label, {1.0f, y + 1.0f, 0.0f}, kDamageKind);
        Link(damage, da, db);
        // The levels are set after the mount, so the weapons must read them during their pass; a
        // level remembered at the mount would give index 0 in every case.
        ha->level = da->level = c.first;
        hb->level = db->level = c.second;

        const Ref<BaseEnemy> held = StandingEnemy({0.0f, y, 0.0f});
        const Ref<BaseEnemy> burnt = StandingEnemy({0.0f, y + 1.0f, 0.0f});
        const float healthBefore = burnt->health;
        Step();
        EXPECT_FLOAT_EQ(HoldFactor(held), (*holds)[index]) << label;
        // One frame's worth: the rate times the factor at the same index times the length of the
        // frame just stepped. Levels 2 and 2 use index 3, so 90 * 5 = 450 per second.
        const float expected = c.perSecond * (*damages)[index] * VelmoEngine::Time::get_deltaTime();
        EXPECT_NEAR(healthBefore - burnt->health, expected, 1e-3f) << label;
        // Out of the way of the next case.
        held->get_transform()->set_position({50.0f, 50.0f, 0.0f});
        burnt->get_transform()->set_position({50.0f, 50.0f, 0.0f});
        // Removing one tower of each pair is enough for both weapons to come down in the following
        // frame.
        ha->Remove(false);
        da->Remove(false);
        Step();
    }
}

TEST_F(LinkWeaponTest, AnEnemyWalkingThroughAHoldBeamIsHeldOnceOnEntryAndReleasedOnTheFirstFrameOffTheLine)
{
    const Ref<HoldLinkWeapon> weapon = MountedHold(0.5f);
    const Ref<BaseEnemy> enemy = StandingEnemy({0.0f, 0.0f, 0.0f});
    // A frame with the enemy at y 0, which is 0.5 from the line, so the walk starts with nobody
    // held.
    Step();
    int32_t framesHeld = 0;
    // Across the line from below, 0.04 a frame: within the half width 0.15 of y 0.5 from 0.38 to 0.62.
    for (int32_t i = 0; i < 25; ++i)
    {
        const float y = 0.02f + 0.04f * static_cast<float>(i);
        // x 0.3 lies between the towers throughout, so the distance in y alone decides whether the
        // enemy is on the line.
        enemy->get_transform()->set_position({0.3f, y, 0.0f});
        Step();
        const bool onLine = std::abs(y - 0.5f) < kHalfWidth;
        EXPECT_EQ(enemy->get_IsHeld(), onLine) << "y " << y;
        // The enemy's state and the weapon's list are checked together. If they parted, the beam
        // would either forget a hold it has to end or end one that is not its own.
        EXPECT_EQ(weapon->GetHeldEnemies()->Contains(enemy), onLine) << "y " << y;
        if (onLine)
        {
            EXPECT_FLOAT_EQ(HoldFactor(enemy), 0.5f) << "two fresh towers: index 0";
            ++framesHeld;
        }
    }
    // y is 0.34 at i = 8, which is 0.16 away and still off the line, and 0.38 at i = 9. It is 0.62
    // at i = 15 and 0.66 at i = 16, so the enemy is held for i from 9 to 15, seven frames.
    EXPECT_EQ(framesHeld, 7);
    // Held for seven frames but logged once: the line belongs to the entry, not to each pass.
    EXPECT_EQ(log.Occurrences(S::kHoldLinkHolds), 1u) << log.Console();
}

TEST_F(LinkWeaponTest, AnEnemyHeldBySomethingElseIsNeitherHeldAgainNorReleasedByTheBeam)
{
    const Ref<HoldLinkWeapon> weapon = MountedHold(0.5f);
    const Ref<BaseEnemy> enemy = StandingEnemy({0.0f, 0.5f, 0.0f});
    // The other hold is in place before the beam's first pass. Its 0.8 differs from the beam's
    // 0.5, so an overwritten factor would show.
    enemy->Hold(0.8f);
    Step(3);
    EXPECT_FLOAT_EQ(HoldFactor(enemy), 0.8f);
    // The enemy is not entered in the list, and the list is what the beam releases from; that is
    // why leaving the line below does not free it.
    EXPECT_EQ(weapon->GetHeldEnemies()->GetCount(), 0);
    enemy->get_transform()->set_position({0.0f, 2.0f, 0.0f});
    Step();
    EXPECT_TRUE(enemy->get_IsHeld()) << "the other hold is not the beam's to end";
    EXPECT_EQ(log.Occurrences(S::kHoldLinkHolds), 0u);
}

// The weapon's list of held enemies outlives the dismount, and the first pass after the next mount
// settles it. Clearing the list at the dismount would leave those enemies held with nobody to
// release them.
TEST_F(LinkWeaponTest, ADismountReleasesNobodyAndTheNextMountsFirstPassEndsTheHoldsOffItsLine)
{
    const Ref<HoldLinkWeapon> weapon = MountedHold(0.5f);
    const Ref<BaseEnemy> away = StandingEnemy({0.0f, 0.5f, 0.0f});
    const Ref<BaseEnemy> stays = StandingEnemy({0.5f, 0.5f, 0.0f});
    Step();
    ASSERT_TRUE(away->get_IsHeld() && stays->get_IsHeld());
    a->Remove(false);
    Step();
    ASSERT_FALSE(weapon->IsActive());
    EXPECT_TRUE(away->get_IsHeld()) << "kept as designed: the dismount releases nobody";
    EXPECT_TRUE(stays->get_IsHeld());
    // Both are still on the weapon's list while it rests in the pool.
    EXPECT_EQ(weapon->GetHeldEnemies()->GetCount(), 2);

    // The same weapon between two other towers whose line holds only one of the two.
    ASSERT_EQ(spawner->GetFree(kHoldKind).Get(), weapon.Get());
    // The new line runs from x 0 to 2 at the same height, and its ends do not count. The enemy at
    // x 0 is therefore off it and the one at 0.5 on it.
    Link(weapon, MakeTower("E", {0.0f, 0.5f, 0.0f}), MakeTower("F", {2.0f, 0.5f, 0.0f}));
    Step();
    EXPECT_FALSE(away->get_IsHeld()) << "off the new line: its hold ends";
    EXPECT_TRUE(stays->get_IsHeld());
    ASSERT_EQ(weapon->GetHeldEnemies()->GetCount(), 1);
    EXPECT_EQ((*weapon->GetHeldEnemies())[0].Get(), stays.Get());
    // One line for each enemy from the first mount. The one that stays was never let go, so the
    // second mount adds nothing.
    EXPECT_EQ(log.Occurrences(S::kHoldLinkHolds), 2u) << "no second line for an enemy it still holds";
}

TEST_F(LinkWeaponTest, EnablingAndDisablingKeepsOneSubscriptionPerEventWhileEnabledAndNoneWhileDisabled)
{
    const Ref<HoldLinkWeapon> weapon = MakeWeapon<HoldLinkWeapon>(kHoldKind);
    const std::vector<std::string_view> events = {"Paused",        "Resumed",       "OverlayOpened",
                                                  "OverlayClosed", "FreezeStarted", "FreezeEnded"};
    std::vector<size_t> before;
    // Other objects may listen to the same events, so the counts are compared with what was there
    // before this weapon was switched on.
    for (std::string_view event : events)
        before.push_back(Handlers(event));
    const Ref<VelmoEngine::GameObject> go = weapon->get_gameObject();
    for (int32_t round = 0; round < 3; ++round)
    {
        go->SetActive(true);
        // Switching on what is already on must not subscribe again; a doubled handler would show
        // as before + 2.
        go->SetActive(true);
        for (size_t i = 0; i < events.size(); ++i)
            EXPECT_EQ(Handlers(events[i]), before[i] + 1) << events[i] << ", round " << round;
        // Three rounds of on and off would also reveal a handler left behind, since the surplus
        // would grow with each round.
        go->SetActive(false);
        for (size_t i = 0; i < events.size(); ++i)
            EXPECT_EQ(Handlers(events[i]), before[i]) << events[i] << ", round " << round;
    }
    // The overlay's events reach the kind's handlers.
    Link(weapon, MakeTower("G", {-1.0f, 0.0f, 0.0f}), MakeTower("H", {1.0f, 0.0f, 0.0f}));
    // Raised through the handler list itself, without the game manager's own methods, so just the
    // subscription and the weapon's handler are tested.
    RaiseGameEvent("OverlayOpened");
    EXPECT_TRUE(weapon->IsPaused());
    RaiseGameEvent("OverlayClosed");
    EXPECT_FALSE(weapon->IsPaused());
}

TEST_F(LinkWeaponTest, BadMountsMeshesAndFactorArraysAreLoggedAndChangeNothingElse)
{
    // No tower: nothing mounted.
    const Ref<HoldLinkWeapon> weapon = MakeWeapon<HoldLinkWeapon>(kHoldKind);
    const Ref<LinkTower> first = MakeTower("I", {-1.0f, 0.5f, 0.0f});
    // One end is missing, so the mount must be refused before it changes anything: the weapon
    // still passes every check for being at rest.
    weapon->Mount(first, nullptr);
    EXPECT_TRUE(log.Contains(std::string(S::kWeaponMountNoTower)));
    ExpectAtRest(weapon, "no partner");
    // A dismount of a pooled weapon leaves it in the pool.
    weapon->Dismount();
    ExpectAtRest(weapon, "dismounted unmounted");

    // A second mount is refused: the first one's pool parent survives.
    const Ref<LinkTower> second = MakeTower("J", {1.0f, 0.5f, 0.0f});
    weapon->Mount(first, second);
    log.Clear();
    // The ends are swapped in the second call, and the log was cleared just before it. Had it been
    // accepted, the weapon would have noted its place on the tile as its rest place and could not
    // have returned to the pool.
    weapon->Mount(second, first);
    EXPECT_TRUE(log.Contains(std::string(S::kWeaponMountedTwice)));
    second->Remove(false);
    Step();
    ExpectAtRest(weapon, "after a refused second mount");

    // A weapon without a mesh: logged at Awake, mounted at its rest length.
    log.Clear();
    const Ref<DamageLinkWeapon> bare = MakeWeapon<DamageLinkWeapon>(kDamageKind, false);
    EXPECT_TRUE(log.Contains(std::string(S::kWeaponNoVertex)));
    // The towers are 4 apart, yet the x scale stays at rest: with no measured mesh length there is
    // nothing to divide the distance by.
    bare->Mount(MakeTower("K", {-1.0f, 0.5f, 0.0f}), MakeTower("L", {3.0f, 0.5f, 0.0f}));
    EXPECT_NEAR(bare->get_transform()->get_localScale().x, kRestScale.x, 1e-5f);

    // A factor array without the level's entry: one error, no hold, however many frames.
    const Ref<HoldLinkWeapon> shortOne = MountedHold(5.0f);
    // Replaced after the mount, so the array is looked at during the pass. Level 1 on both towers
    // asks for index 2 in an array of one entry.
    shortOne->holdFactorByLevel = Factors::Create({0.5f});
    a->level = b->level = 1;
    const Ref<BaseEnemy> enemy = StandingEnemy({0.0f, 5.0f, 0.0f});
    log.Clear();
    // Four passes meet the same missing entry, and the error may appear once. The enemy stands on
    // the line the whole time, so it is the missing factor that prevents the hold.
    Step(4);
    EXPECT_FALSE(enemy->get_IsHeld());
    EXPECT_EQ(log.Occurrences(S::kWeaponNoFactor), 1u) << log.Console();
}

} // namespace
