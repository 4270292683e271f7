#pragma once
// Small behaviours that scenes put on decorative and effect objects: spinning, drifting, orbiting, a fading
// light, particle systems stopped, watched or restarted, an object that goes once its children are gone. Each
// start-up rule runs in Start, so a pool may change a field between creating an instance and its first frame.
// All motion is per second of game time (Time.deltaTime).

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Particles/ParticleSystem.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace managed {
class Image;
}

namespace Game {

// Stops the object's particle effect (with its children) once duration seconds have passed, and switches the
// object's ParticleAutoDestroy off, so the stopped effect stays where it is.
class TimedParticleStop : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TimedParticleStop, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, duration)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, timeLeft)

public:
    void Start();
    void Update();

    float duration = 2.5f;
    float timeLeft = 0.0f;
};

// A random start orientation (per axis 0..360 times the mask, local), then a straight drift along its own axes.
class RandomRotationMover : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", RandomRotationMover, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, speed, rotationMask, direction)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, chosenRotation)

public:
    void Start();
    void Update();

    float speed = 30.0f;
    VelmoEngine::Vector3 rotationMask{0.0f, 0.0f, 1.0f};
    VelmoEngine::Vector3 direction{0.0f, 0.0f, 1.0f};
    VelmoEngine::Vector3 chosenRotation;
};

// A random world orientation between two sets of angles, once.
class RandomStartRotation : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", RandomStartRotation, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, minimumAngles, maximumAngles)

public:
    void Start();

    VelmoEngine::Vector3 minimumAngles;
    VelmoEngine::Vector3 maximumAngles{0.0f, 360.0f, 0.0f};
};

// A drift in a random direction (masked, plus an offset), optionally falling with the physics gravity.
class RandomDirectionMover : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", RandomDirectionMover, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, speed, offset, mask, gravity)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, direction)

public:
    void Start();
    void Update();

    float speed = 30.0f;
    VelmoEngine::Vector3 offset;
    VelmoEngine::Vector3 mask{0.0f, 0.0f, 1.0f};
    bool gravity = false;
    VelmoEngine::Vector3 direction;
};

// Circles the pivot about the world's up axis. orbitEnabled holds every orbiting object at once.
class OrbitAround : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", OrbitAround, VelmoEngine::MonoBehaviour)
    VELMO_STATIC_FIELDS(0, orbitEnabled)
    VELMO_FIELDS(managed::kFieldPublic, pivot, speed)

public:
    void Update();

    static inline bool orbitEnabled = true;

    managed::Ref<VelmoEngine::Transform> pivot;
    float speed = 30.0f;
};

// Spins about its own axes.
class ConstantRotator : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ConstantRotator, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, angularVelocity)

public:
    void Update();

    VelmoEngine::Vector3 angularVelocity{0.0f, 40.0f, 0.0f};
};

// Spins about its own axes or the world's.
class SpaceRotator : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", SpaceRotator, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, angularVelocity, space)

public:
    void Update();

    VelmoEngine::Vector3 angularVelocity;
    VelmoEngine::Space space = VelmoEngine::Space::Self;
};

// A holder that goes away once its last child has.
class DestroyWhenChildless : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", DestroyWhenChildless, VelmoEngine::MonoBehaviour)

public:
    void Update();
};

// Fades the object's light from its intensity at start to the target over duration seconds, after an optional
// delay during which the light is off; the object may go when the fade is done.
class LightFade : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", LightFade, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, duration, delay, targetIntensity)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, startIntensity)
    VELMO_FIELDS(managed::kFieldPublic, destroyWhenDone)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, elapsed, delayLeft)

public:
    void Start();
    void Update();

    float duration = 1.0f;
    float delay = 0.0f;
    float targetIntensity = 0.0f;
    float startIntensity = 0.0f;
    bool destroyWhenDone = false;
    float elapsed = 0.0f;
    float delayLeft = 0.0f;
};

// Watches the object's particle effect and, once nothing of it is alive, destroys the object, or only
// deactivates it (a pooled instance, to be handed out again).
class ParticleAutoDestroy : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ParticleAutoDestroy, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, deactivateOnly)
    VELMO_FIELDS(managed::kFieldNotSerialized, started)
    VELMO_METHOD_AS(EndWatch, GameStrings::kEffectEndWatchRoutine)

public:
    // How often the watch looks, in seconds of game time.
    static constexpr float kWatchInterval = 0.5f;

    void Start();
    // Deactivating the object ends the watch; a pooled instance handed out again watches again.
    void OnEnable();
    // The watch, started by its name. While the behaviour is disabled it keeps looking but does nothing.
    managed::Ref<managed::IEnumerator> EndWatch();

    bool deactivateOnly = false;
    bool started = false;
};

// Holds the emission of every particle system in the object and below it from start until the next frame, then
// plays them all together.
class ParticleRestart : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ParticleRestart, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, particleSystems)
    VELMO_METHOD_AS(Burst, GameStrings::kEffectBurstRoutine)

public:
    using SystemArray = managed::Array<managed::Ref<VelmoEngine::ParticleSystem>>;

    void Start();
    // The burst, started by its name.
    managed::Ref<managed::IEnumerator> Burst();

    managed::Ref<SystemArray> particleSystems;
};

void DeclareEffectBehaviours(managed::Image& image);

} // namespace Game
