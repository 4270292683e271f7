// The touch blocker on the real engine: every touch picker of the scene drops the touch it holds and waits until
// no finger is on the screen.
#include "Game/Level/TouchBlocker.h"
#include "Game/Sprites/MeshSprites/TouchPicker.h"
#include "Game/Tests/GameLevelTestSupport.h"

#include "ScriptApi/Prelude.h"

#include <gtest/gtest.h>

#include <vector>

// Named, so that its using-directives stay here in a jumbo batch.
namespace touch_blocker_tests {
namespace {

using namespace VelmoEngine::prelude;
// The engine API's, not the native class of the same name the fixture sees.
using VelmoEngine::GameObject;
// Ours over any file-local helper of the same name in the batch.
using VelmoEngine::prelude::Str;
using VelmoEngine::prelude::Utf8;
using Game::TouchBlocker;
using Game::TouchPicker;
using Game::Tests::GameLevelTest;

using TouchBlockerTest = GameLevelTest;

TEST_F(TouchBlockerTest, EveryPickerDropsItsTouchAndIgnoresTouchesUntilNoFingerIsLeft)
{
    std::vector<Ref<TouchPicker>> pickers;
    for (const char* name : {"Hud", "Menu", "Dialog"})
    {
        pickers.push_back(Make<TouchPicker>(name));
        pickers.back()->pickedObject = MakeGameObject(std::string(name) + " button");
    }
    pickers[2]->pickedObject.Reset();
    fakes.touchCount = 1;
    Step();

    TouchBlocker::BlockTouches();
    for (const Ref<TouchPicker>& picker : pickers)
    {
        EXPECT_TRUE(IsNone(picker->pickedObject)) << Utf8(picker->get_gameObject()->get_name());
        EXPECT_TRUE(picker->waitingForRelease) << Utf8(picker->get_gameObject()->get_name());
    }
    Step(3);
    for (const Ref<TouchPicker>& picker : pickers)
        EXPECT_TRUE(picker->waitingForRelease) << "a finger still touches";
    fakes.touchCount = 0;
    Step();
    for (const Ref<TouchPicker>& picker : pickers)
    {
        EXPECT_FALSE(picker->waitingForRelease);
        EXPECT_TRUE(picker->ready);
    }
}

} // namespace
} // namespace touch_blocker_tests
