#pragma once
// A decoration circling slowly around a centre near where it started, about a random axis, keeping its own
// orientation. The game's pause and overlay stop it.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/MemberLists.h"

namespace Game {

class OrbitingProp : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", OrbitingProp, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, minRadius, maxRadius, minSpeed, maxSpeed)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, speed, centre, axis, paused, homeRotation)
    VELMO_METHODS(Resume, Pause, Update, OnDisable, OnEnable, Start)

public:
    virtual void Resume();
    virtual void Pause();
    virtual void Update();
    virtual void OnDisable();
    virtual void OnEnable();
    // Draws the radius, the speed, the centre and the axis.
    virtual void Start();

    float minRadius = 0.5f;
    float maxRadius = 5.0f;
    // Degrees per second.
    float minSpeed = 0.005f;
    float maxSpeed = 0.1f;
    float speed = 0.0f;
    VelmoEngine::Vector3 centre{0.0f, 0.0f, 0.0f};
    VelmoEngine::Vector3 axis{0.0f, 1.0f, 0.0f};
    bool paused = false;
    VelmoEngine::Quaternion homeRotation{0.0f, 0.0f, 0.0f, 1.0f};
};

} // namespace Game
