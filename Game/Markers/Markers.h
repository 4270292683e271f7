#pragma once
// Behaviours the scene and prefab data attach to tag objects for the level designer: they hold nothing and do
// nothing, and nothing in the game's code makes or calls them. Loading the data only needs their classes, each
// with the empty messages the data was made with.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

namespace Game {

// One marker: a behaviour of that name whose given messages have empty bodies.
#define VELMO_GAME_MARKER(Name, ...)                                                                               \
    class Name : public VelmoEngine::MonoBehaviour                                                                 \
    {                                                                                                              \
        VELMO_SCRIPT("Game", Name, VelmoEngine::MonoBehaviour)                                                     \
        __VA_ARGS__                                                                                                \
    };

// A note the designer leaves on an object.
VELMO_GAME_MARKER(EditorNote)
// Scenery: backdrop layers, props, tile shadows, water, the camera's bounds.
VELMO_GAME_MARKER(BackdropLayer, void Start() {})
VELMO_GAME_MARKER(DecorProp, void Start() {})
VELMO_GAME_MARKER(TileShadow, void Awake() {})
VELMO_GAME_MARKER(WaterSurface, void Update() {})
VELMO_GAME_MARKER(CameraBounds, void Awake() {})
VELMO_GAME_MARKER(PathGuide, void Start() {})
VELMO_GAME_MARKER(HudAnchor, void Start() {})
VELMO_GAME_MARKER(GoalArea, void OnBecameVisible() {})
// Areas and layers that came with more messages.
VELMO_GAME_MARKER(SpawnArea, void OnEnable() {} void OnDisable() {})
VELMO_GAME_MARKER(AmbientLoop, void Start() {} void OnDisable() {})
VELMO_GAME_MARKER(ParallaxLayer, void Awake() {} void Start() {} void LateUpdate() {})
VELMO_GAME_MARKER(SafeAreaFrame, void Awake() {} void Start() {} void OnEnable() {} void OnDisable() {})

#undef VELMO_GAME_MARKER

} // namespace Game
