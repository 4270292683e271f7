// The chain tower: how far a chain grows (the count, the first jump at the tower's range, the later ones at the
// chain radius, no longer than its links), the order by distance to the tower, the special kinds' factor, the
// chain's display time and what a freeze, a pause and a death do to the drawn chain.
#include "Game/Combat/Tests/TowerKindsTestSupport.h"

#include "Game/Combat/Towers/Kinds/ChainTower.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Game::BaseEnemy;
using Game::ChainTower;
using managed::Ref;
using VelmoEngine::Vector3;

// Fixture for chain towers of kind 8 with three link objects, fewer than some of the tested chain
// counts ask for.
class ChainTowerTest : public Game::Tests::TowerKindsTest
{
protected:
    static constexpr int32_t kLinks = 3;
    static constexpr float kDisplayTime = 1.5f;

    // The links and muzzles begin as children of the tower; the links leave that parent while a
    // chain is drawn.
    Ref<ChainTower> MakeChainTower()
    {
        return MakeTower<ChainTower>(8, {0.0f, 0.0f, 0.0f}, [this](const Ref<ChainTower>& tower) {
            tower->segments = ChainTower::ObjectArray::Create(kLinks);
            tower->muzzles = ChainTower::ObjectArray::Create(3);
            for (int32_t i = 0; i < kLinks; ++i)
                (*tower->segments)[i] = Child(tower->get_gameObject(), "Link" + std::to_string(i));
            for (int32_t i = 0; i < 3; ++i)
            {
                (*tower->muzzles)[i] = Child(tower->get_gameObject(), "Muzzle" + std::to_string(i));
                (*tower->muzzles)[i]->get_transform()->set_localPosition({0.0f, 0.5f, 0.0f});
            }
            tower->chainDisplayTime = kDisplayTime;
        });
    }

    int32_t ActiveLinks(const Ref<ChainTower>& tower) const
    {
        int32_t active = 0;
        for (int32_t i = 0; i < tower->segments->GetLength(); ++i)
            active += (*tower->segments)[i]->get_activeSelf() ? 1 : 0;
        return active;
    }

    // A first in the list (the target: no walk, so the earliest wins); B 2.2 from A (beyond the chain radius,
    // within the range), C 1.3 from B, D 1.4 from C; E 1.6 from D (beyond the radius).
    void MakeRow()
    {
        // From a tower at the origin, A to D are 2.5, 0.3, 1.0 and 2.4 away, so the chain starts
        // at A although B is nearest.
        a = Standing("A", {2.5f, 0.0f, 0.0f});
        b = Standing("B", {0.3f, 0.0f, 0.0f});
        c = Standing("C", {-1.0f, 0.0f, 0.0f});
        d = Standing("D", {-2.4f, 0.0f, 0.0f});
        e = Standing("E", {-2.9f, 1.5f, 0.0f});
    }

    Ref<BaseEnemy> a, b, c, d, e;
};

// The struck list is sorted by distance to the tower, not by jump: A is the target, yet at 2.5 it
// comes after B at 0.3 and C at 1.0. Counts 1 and 2 both stop at A. With 9, D is only 1.4 from C
// and could be reached, but the three links are used up.
TEST_F(ChainTowerTest, TheChainCountLimitsTheStrikesAndTheLinksLimitTheChain)
{
    struct Row
    {
        int32_t level;
        int32_t chainCount;
        std::vector<const char*> struck; // by distance to the tower
    };
    const Row rows[] = {
        {-1, 4, {"B", "C", "A"}},
        {0, 1, {"A"}},
        {1, 2, {"A"}},
        {2, 9, {"B", "C", "A"}}, // nine asked, three links
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.level);
        enemies->liveEnemies->Clear();
        MakeRow();
        const Ref<ChainTower> tower = MakeChainTower();
        // A built tower already stands at level -1, so the first row needs no call.
        if (row.level >= 0)
            tower->SetLevel(row.level);
        // Checks the fixture's table first, so a changed count there is not mistaken for a change
        // in the chain.
        ASSERT_EQ(towers->GetChainCount(8, row.level), row.chainCount);
        Step();

        const Ref<ChainTower::EnemyList>& struck = tower->get_Struck();
        ASSERT_EQ(struck->GetCount(), static_cast<int32_t>(row.struck.size()));
        for (int32_t i = 0; i < struck->GetCount(); ++i)
            EXPECT_EQ((*struck)[i]->get_gameObject()->get_name()->ToUtf8(), row.struck[i]) << i;
        // Goes through the enemies left out as well: they must have lost nothing.
        for (const Ref<BaseEnemy>& enemy : {a, b, c, d, e})
        {
            bool hit = false;
            for (int32_t i = 0; i < struck->GetCount(); ++i)
                hit = hit || (*struck)[i].Get() == enemy.Get();
            EXPECT_FLOAT_EQ(Lost(enemy), hit ? kChainDamage : 0.0f) << enemy->get_gameObject()->get_name()->ToUtf8();
        }
        // One link for each struck enemy, since the first link starts at the muzzle.
        EXPECT_EQ(ActiveLinks(tower), struck->GetCount());
        tower->RemoveNow();
    }
}

TEST_F(ChainTowerTest, TheLinksRunFromTheMuzzleThroughTheStruckEnemies)
{
    MakeRow();
    const Ref<ChainTower> tower = MakeChainTower();
    Step();
    ASSERT_EQ(tower->get_Struck()->GetCount(), 3);
    const Vector3 muzzle = (*tower->muzzles)[0]->get_transform()->get_position();
    // Four points make three links, link i running from point i to point i + 1 in the order of the
    // struck list.
    const Vector3 points[] = {muzzle, b->GetTargetPosition(), c->GetTargetPosition(), a->GetTargetPosition()};
    for (int32_t i = 0; i < kLinks; ++i)
    {
        SCOPED_TRACE(i);
        const Ref<VelmoEngine::Transform> link = (*tower->segments)[i]->get_transform();
        EXPECT_TRUE(VelmoEngine::IsNone(link->get_parent())) << "detached while drawn";
        // A link stands at its start point, not at its middle, and is stretched along x with its
        // right axis toward the next point. Without a parent its local scale is its world length.
        const Vector3 p = link->get_position();
        EXPECT_NEAR(p.x, points[i].x, 1e-4f);
        EXPECT_NEAR(p.y, points[i].y, 1e-4f);
        const float length = Vector3::Distance(points[i], points[i + 1]);
        EXPECT_NEAR(link->get_localScale().x, length, 1e-4f);
        const Vector3 right = link->get_right();
        EXPECT_NEAR(right.x, (points[i + 1].x - points[i].x) / length, 1e-4f);
        EXPECT_NEAR(right.y, (points[i + 1].y - points[i].y) / length, 1e-4f);
    }
}

TEST_F(ChainTowerTest, SpecialKindsTakeTheFactorKindTwentyTwoAmongThem)
{
    // Kinds 5 and 6 show the step from the plain hit to the factor. A lone enemy gives the chain
    // nowhere to jump, so the loss is one hit times the factor.
    const std::pair<int32_t, float> rows[] = {{0, 1.0f}, {5, 1.0f}, {6, kChainSpecialFactor}, {7, kChainSpecialFactor},
                                              {18, kChainSpecialFactor}, {19, kChainSpecialFactor},
                                              {22, kChainSpecialFactor}};
    for (const auto& [type, factor] : rows)
    {
        SCOPED_TRACE(type);
        enemies->liveEnemies->Clear();
        const Ref<BaseEnemy> enemy = Standing("One", {1.0f, 0.0f, 0.0f}, type);
        const Ref<ChainTower> tower = MakeChainTower();
        Step();
        EXPECT_FLOAT_EQ(Lost(enemy), kChainDamage * factor);
        tower->RemoveNow();
    }
}

// At 60 frames a second the display lasts 90 frames. After the first shot 62 frames pass, which
// include the second shot, then 28 + 2 would not be enough to mislead: 30 more make 92, just past
// the first countdown. One restarted by the second shot would still be running, and the third shot
// is not yet due.
TEST_F(ChainTowerTest, ASecondShotWithinTheDisplayTimeLeavesTheFirstCountdownRunning)
{
    MakeRow();
    const Ref<ChainTower> tower = MakeChainTower();
    Step(); // the first shot
    ASSERT_EQ(Lost(a), kChainDamage);
    const int32_t perSecond = FramesPerSecond();
    const int32_t displayFrames = static_cast<int32_t>(kDisplayTime * static_cast<float>(perSecond) + 0.5f);
    Step(perSecond + 2); // one period (one shot a second) and a little: the second shot
    ASSERT_EQ(Lost(a), 2.0f * kChainDamage);
    EXPECT_GT(tower->get_Struck()->GetCount(), 0);
    Step(displayFrames - perSecond);
    EXPECT_EQ(tower->get_Struck()->GetCount(), 0) << "cleared the display time after the first shot";
    EXPECT_EQ(ActiveLinks(tower), 0);
}

TEST_F(ChainTowerTest, AFreezeClearsTheChainAtOnceAPauseKeepsIt)
{
    MakeRow();
    const Ref<ChainTower> tower = MakeChainTower();
    Step();
    ASSERT_EQ(ActiveLinks(tower), 3);

    tower->Pause();
    // Twice the display time, so a countdown that ran on would have ended.
    Step(3 * FramesPerSecond());
    EXPECT_EQ(tower->get_Struck()->GetCount(), 3) << "the paused countdown does not end";
    EXPECT_EQ(ActiveLinks(tower), 3);
    tower->Resume();
    // One firing period, long enough for a new shot.
    Step(FramesPerSecond());
    EXPECT_EQ(tower->get_Struck()->GetCount(), 3) << "the next shot after the resume drew it again";

    tower->Freeze();
    EXPECT_EQ(tower->get_Struck()->GetCount(), 0);
    EXPECT_EQ(ActiveLinks(tower), 0);
    // The freeze also puts the links back under the tower, undoing the detachment of the drawn
    // chain.
    for (int32_t i = 0; i < kLinks; ++i)
        EXPECT_EQ((*tower->segments)[i]->get_transform()->get_parent().Get(), tower->get_transform().Get());
}

TEST_F(ChainTowerTest, ADyingEnemyLeavesTheChainAndItsLinkGoes)
{
    MakeRow();
    const Ref<ChainTower> tower = MakeChainTower();
    Step();
    ASSERT_EQ(tower->get_Struck()->GetCount(), 3);
    // Setting the flag directly goes round the damage path, so the tower has to notice the death
    // in its own next step. D and E are alive but do not fill the gaps, as the next shot is about
    // a second away.
    a->dead = true;
    Step();
    EXPECT_EQ(tower->get_Struck()->GetCount(), 2);
    EXPECT_EQ(ActiveLinks(tower), 2);
    b->dead = true;
    c->dead = true;
    Step();
    EXPECT_EQ(tower->get_Struck()->GetCount(), 0);
    EXPECT_EQ(ActiveLinks(tower), 0);
}

// Far stands 3.5 away, beyond the tower's range. The timer stays at 0 instead of adding up the
// three frames.
TEST_F(ChainTowerTest, NobodyInRangeStrikesNothingAndSearchesEveryFrame)
{
    const Ref<BaseEnemy> far = Standing("Far", {3.5f, 0.0f, 0.0f});
    const Ref<ChainTower> tower = MakeChainTower();
    Step(3);
    EXPECT_EQ(tower->get_Struck()->GetCount(), 0);
    EXPECT_TRUE(tower->searchEveryFrame);
    EXPECT_EQ(tower->fireTimer, 0.0f);
    EXPECT_EQ(Lost(far), 0.0f);
}

} // namespace
