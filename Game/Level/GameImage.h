#pragma once
// The game's image: the level flow, the board, combat, the screens and the services, one compiled-in assembly over
// the sprite kit's.

namespace managed {
class Image;
}

namespace Game {

inline constexpr const char* kGameImageName = "Game";

// Declares the game's classes into the image "Game" (after the sprite kit's image). Idempotent.
void RegisterGameImage();

// Each family declares its own classes (called by RegisterGameImage, in this order).
// Screens/ScreenClasses.cpp: the screens' classes the level flow calls.
void DeclareScreenClasses(managed::Image& image);
// Level/LevelClasses.cpp: the level's records, its gates and slots, the tiles' markers.
void DeclareLevelRecords(managed::Image& image);
// Board/BoardClasses.cpp: the rotating tiles and the combos.
void DeclareBoardClasses(managed::Image& image);
// Combat/CombatClasses.cpp: enemies, towers, effects, lives, power-ups, weapons.
void DeclareCombatClasses(managed::Image& image);
// Services/ServiceClasses.cpp: the glue to outside services.
void DeclareServiceClasses(managed::Image& image);
// Level/LevelClasses.cpp: the managers of the level flow.
void DeclareLevelClasses(managed::Image& image);
// Progress/ProgressClasses.cpp: player progress and achievements.
void DeclareProgressClasses(managed::Image& image);
// Scene/SceneClasses.cpp: the small scene components, the mesh batcher and the drag scroller.
void DeclareSceneClasses(managed::Image& image);
// Markers/Markers.cpp: the behaviours the scene data attaches that hold nothing and do nothing.
void DeclareMarkers(managed::Image& image);

} // namespace Game
