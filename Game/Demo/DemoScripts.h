#pragma once
// The demo's scripts: managed classes in their own image ("DemoScripts"),
// written against the managed engine API only.

#include <string>

namespace managed {
class Image;
}
namespace VelmoEngine {
struct Vector3;
}

namespace Game {

inline constexpr const char* kDemoScriptsImageName = "DemoScripts";

// Declares the demo's script classes (after the engine API image).
void RegisterDemoScriptsImage();
// The tween show's class (TweenShow.cpp), declared into the demo's image by RegisterDemoScriptsImage.
void DeclareTweenShow(managed::Image& image);
// Level 3's sprite show (SpriteShow.cpp).
void DeclareSpriteShow(managed::Image& image);
// Level 0's sound show (SoundShow.cpp).
void DeclareSoundShow(managed::Image& image);
// Level 0's animation show (AnimationShow.cpp).
void DeclareAnimationShow(managed::Image& image);
// Level 1's walker in the yard (Walker.cpp).
void DeclareWalker(managed::Image& image);
// Level 1's UI root demo and its gesture panel's log (UiDemo.cpp).
void DeclareUiDemo(managed::Image& image);
// Level 1's rich-text label's panel script (MarkupDemo.cpp).
void DeclareMarkupDemo(managed::Image& image);
// Level 1's score label and sliding panel: the score script and the tween and text log (ScoreDemo.cpp).
void DeclareScoreDemo(managed::Image& image);
// The GUI level's label, button and laid-out window (GuiWindowDemo.cpp).
void DeclareGuiWindowDemo(managed::Image& image);
// The Animator level's show (AnimatorShow.cpp).
void DeclareAnimatorShow(managed::Image& image);
// The Particles level's probe (ParticleProbe.cpp).
void DeclareParticleProbe(managed::Image& image);
// The Particles level's tracer on its circle (CircleMover.cpp).
void DeclareCircleMover(managed::Image& image);
// The game bundle's driver of the menu and level scenes (LevelDriver.cpp).
void DeclareLevelDriver(managed::Image& image);
// The game bundle's language show in the level scene and its pooled instances' tag (LanguageShow.cpp).
void DeclareLanguageShow(managed::Image& image);
// The game bundle's board show in the level scene: the tile's turn, kills, coins, combos (BoardShow.cpp).
void DeclareBoardShow(managed::Image& image);
// The game bundle's combat player in the level scene: builds on selected slots, logs the fight (CombatPlayer.cpp).
void DeclareCombatPlayer(managed::Image& image);
// "(x, y, z)" with two decimals, as the animation shows log positions (AnimationShow.cpp).
std::string ShowPositionText(const VelmoEngine::Vector3& value);

// What the scripts did, for the main program's summary.
struct DemoScriptStats
{
    int spawned = 0;       // creeps made by the spawner's coroutine
    int updates = 0;       // Update calls of all creeps
    int destroyed = 0;     // creeps whose OnDestroy ran
    int exceptions = 0;    // exceptions the faulty script threw
};
const DemoScriptStats& GetDemoScriptStats();

} // namespace Game
