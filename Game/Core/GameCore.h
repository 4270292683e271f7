#pragma once
// The game core's pieces: the countdown behaviour, the state machine base, the device-class test, decimal
// rounding, the sound manager and the sound-event player, the build information panel, the localisation and its
// components, the scene effects, the prefab pool and the development panels. Declared into the sprite kit's image.

namespace managed {
class Image;
}

namespace Game {

// The managed namespace of the game core's classes.
inline constexpr const char* kGameCoreNamespace = "Game";

// Declares CountdownTimer, FSM (with FSMState and FSMTransition), Quality, MathUtil, VectorUtil, ColliderToggle,
// Pool, RandomIndexBag, SingletonSupport, SoundManager, SoundEventPlayer, the build information (BuildInfo, its
// four kinds, BuildInfoPanel), the effect behaviours, PrefabPool, the effect panels, Language with its settings and
// components and the language test panel into image (after the engine API image).
void DeclareGameCore(managed::Image& image);

} // namespace Game
