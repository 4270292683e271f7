/*
 * Looks a game controller framework up at run time, by path, class name and selector name, while
 * GameControllerScript plays the part of the system. The script installs the framework and
 * connects or disconnects controllers; the class found through the bundle then lists them. That
 * scripted state is global, so it is reset after each test.
 */
#include "Platform/Apple/GameController.h"

#include <gtest/gtest.h>

namespace
{
class GameControllerFrameworkTest : public ::testing::Test
{
protected:
    void TearDown() override { apple::GameControllerScript::Reset(); }
};

TEST_F(GameControllerFrameworkTest, BundleLoadsOnlyAtItsPathWhileInstalled)
{
    // The right path alone is not enough: until the framework is installed, loading gives null.
    EXPECT_EQ(apple::FrameworkBundle::Load(apple::kGameControllerFrameworkPath), nullptr);
    apple::GameControllerScript::SetFrameworkInstalled(true);
    EXPECT_EQ(apple::FrameworkBundle::Load("/System/Library/Frameworks/GameKit.framework"), nullptr);
    EXPECT_EQ(apple::FrameworkBundle::Load(nullptr), nullptr);
    apple::FrameworkBundle* bundle = apple::FrameworkBundle::Load(apple::kGameControllerFrameworkPath);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetClassNamed("GCKeyboard"), nullptr);
    apple::GameControllerClass* controllerClass = bundle->GetClassNamed("GCController");
    ASSERT_NE(controllerClass, nullptr);
    EXPECT_TRUE(controllerClass->RespondsToSelector("controllers"));
    // A class answers only for selectors it supports, so callers must ask before using one.
    EXPECT_FALSE(controllerClass->RespondsToSelector("startWirelessControllerDiscovery"));
}

TEST_F(GameControllerFrameworkTest, ControllersAreListedInConnectionOrderWithTheirProfiles)
{
    apple::GameControllerScript::SetFrameworkInstalled(true);
    apple::GameControllerClass* controllerClass =
        apple::FrameworkBundle::Load(apple::kGameControllerFrameworkPath)->GetClassNamed("GCController");
    EXPECT_TRUE(controllerClass->GetControllers().empty());
    apple::GameController& first = apple::GameControllerScript::ConnectController(true);
    apple::GameController& second = apple::GameControllerScript::ConnectController(false);
    apple::GameController& third = apple::GameControllerScript::ConnectController(false);
    EXPECT_NE(first.GetExtendedGamepad(), nullptr);
    EXPECT_EQ(second.GetExtendedGamepad(), nullptr);
    // Removing the middle controller shows that the others keep their order and their addresses,
    // as the references are compared with the list afterwards.
    apple::GameControllerScript::DisconnectController(second);
    const std::vector<apple::GameController*> list = controllerClass->GetControllers();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], &first);
    EXPECT_EQ(list[1], &third);

    // Static, so the lambda can write to it without a capture and still convert to a plain
    // function pointer.
    static apple::GameController* paused = nullptr;
    third.PressPause(); // no handler: nothing
    third.controllerPausedHandler = [](apple::GameController* controller) { paused = controller; };
    third.PressPause();
    EXPECT_EQ(paused, &third);
}
} // namespace
