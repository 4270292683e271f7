#pragma once
// The game core's pieces: the countdown behaviour, the state machine base, the device-class test, decimal
// rounding, the sound manager and the sound-event player, the build information panel, and the stand-in of the
// localisation table (replaced by the real one under the same names). Declared into the sprite kit's image.

namespace managed {
class Image;
}

namespace Game {

// The managed namespace of the game core's classes.
inline constexpr const char* kGameCoreNamespace = "Game";

// Declares CountdownTimer, FSM (with FSMState and FSMTransition), Quality, MathUtil, VectorUtil, ColliderToggle,
// Pool, RandomIndexBag, SingletonSupport, SoundManager, SoundEventPlayer, the build information (BuildInfo, its
// four kinds, BuildInfoPanel) and Language into image (after the engine API image).
void DeclareGameCore(managed::Image& image);

} // namespace Game
