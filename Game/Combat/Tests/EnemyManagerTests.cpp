#include "Game/Combat/Tests/CombatTestSupport.h"

#include <gtest/gtest.h>

namespace {

using managed::Ref;

class EnemyManagerTest : public Game::Tests::CombatTest
{
};

TEST_F(EnemyManagerTest, UnknownTypesAnswerNeutrally)
{
    EXPECT_EQ(0.0f, enemies->GetEnemySpeed(26, managed::String::FromUtf8("a")));
    EXPECT_EQ(-1, enemies->GetKindId(30));
    EXPECT_EQ(nullptr, enemies->GetNearestEnemy({0.0f, 0.0f, 0.0f}, 10.0f));
}

} // namespace
