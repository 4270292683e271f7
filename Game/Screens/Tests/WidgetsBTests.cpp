// The colour-fading panels, the combo popup, the animated panels and labels and the debug behaviours on the real
// engine, headless, on the fake 1/60 s clock.
#include "Game/Tests/GameLevelTestSupport.h"

#include "Game/Screens/Widgets/CompareLogger.h"

namespace widgets_b_tests {

using managed::Ref;

class WidgetsBTest : public Game::Tests::GameLevelTest
{
};

TEST_F(WidgetsBTest, CompareLoggerCodesByComparison)
{
    Ref<VelmoEngine::GameObject> go = MakeGameObject("Compare");
    Ref<Game::CompareLogger> logger = Add<Game::CompareLogger>(go);
    Step();
    EXPECT_EQ(logger->code, 3);
    logger->Compare(3);
    EXPECT_EQ(logger->code, 5);
    logger->Compare(1);
    EXPECT_EQ(logger->code, 0);
}

} // namespace widgets_b_tests
