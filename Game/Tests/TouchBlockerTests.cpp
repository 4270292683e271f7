// The touch blocker on the real engine: every touch picker of the scene drops the touch it holds and waits until
// no finger is on the screen.
#include "Game/Core/CountdownTimer.h"
#include "Game/Level/TouchBlocker.h"
#include "Game/Sprites/MeshSprites/TouchPicker.h"
#include "Game/Sprites/MeshSprites/TouchableSprite.h"
#include "Game/Tests/GameLevelTestSupport.h"

#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Device/InputCalls.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Camera.h"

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

using Game::TouchableSprite;

using TouchBlockerTest = GameLevelTest;

// The first touch, at s_TouchAt; the fixture binds the player's call again in TearDown.
VelmoEngine::Vector2 s_TouchAt;
void TouchAt(int32_t, VelmoEngine::Touch* touch)
{
    *touch = VelmoEngine::Touch{};
    touch->m_Position = s_TouchAt;
    touch->m_Phase = VelmoEngine::TouchPhase::Stationary;
}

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

TEST_F(TouchBlockerTest, AHeldSpriteIsResetAndAFingerStillDownPicksNothing)
{
    VelmoEngine::EngineCall::RegisterEngineCall(VelmoEngine::EngineCall::Input_GetTouch, &TouchAt);
    Ref<GameObject> cameraObject = MakeGameObject("Sprite camera");
    cameraObject->get_transform()->set_position(VelmoEngine::Vector3(0.0f, 0.0f, -10.0f));
    Ref<VelmoEngine::Camera> camera = Add<VelmoEngine::Camera>(cameraObject);
    Ref<TouchPicker> picker = Make<TouchPicker>("Hud");
    picker->cameraObject = cameraObject;
    Ref<GameObject> button = MakeChild(picker->get_gameObject(), "Button");
    Add<VelmoEngine::BoxCollider>(button);
    Add<Game::CountdownTimer>(button);
    Ref<TouchableSprite> sprite = Add<TouchableSprite>(button);
    Step();
    const VelmoEngine::Vector3 onButton = camera->WorldToScreenPoint(VelmoEngine::Vector3(0.0f, 0.0f, 0.0f));
    s_TouchAt = VelmoEngine::Vector2(onButton.x, onButton.y);

    // A finger on the button: picked and pressed.
    fakes.touchCount = 1;
    Step();
    ASSERT_EQ(picker->pickedObject, button) << "the picker picks the button under the finger";
    EXPECT_TRUE(sprite->pressed);

    TouchBlocker::BlockTouches();
    EXPECT_TRUE(IsNone(picker->pickedObject));
    EXPECT_FALSE(sprite->pressed);
    EXPECT_FALSE(sprite->started);
    EXPECT_EQ(sprite->pointerState, TouchableSprite::Idle);

    // The same finger stays on the button: nothing is picked until it lifts.
    Step(3);
    EXPECT_TRUE(IsNone(picker->pickedObject));
    EXPECT_FALSE(sprite->pressed);
    fakes.touchCount = 0;
    Step();
    fakes.touchCount = 1;
    Step();
    EXPECT_EQ(picker->pickedObject, button) << "a new touch picks again";
    EXPECT_TRUE(sprite->pressed);
}

} // namespace
} // namespace touch_blocker_tests
