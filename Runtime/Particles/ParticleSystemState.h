#pragma once
// A system's serialized main settings (ParticleSystemReadOnlyState) and its
// run-time state (ParticleSystemState, never serialized), with the per-update
// records of the sub-emitter hand-off and of the procedural catch-up.
#include <cstddef>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Math/Vector4f.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Particles/Modules/EmissionModule.h"

class ParticleSystem;
struct WindZoneRecord; // Modules/ExternalForcesModule.h

class ParticleSystemReadOnlyState
{
public:
    // Clamps into the valid ranges, silently; after every transfer of the system.
    void CheckConsistency();

    // The eight fields inline in the system's stream.
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    float lengthInSec = 5.0f; // [0.1, 100000]
    float startDelay = 0.0f;  // >= 0
    float speed = 1.0f;       // >= 0
    UInt32 randomSeed = 0;    // 0: an automatic seed
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    bool moveWithTransform = true; // false: world space
};

template<class TransferFunction>
void ParticleSystemReadOnlyState::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(lengthInSec, "lengthInSec");
    transfer.Transfer(startDelay, "startDelay");
    transfer.Transfer(speed, "speed");
    transfer.Transfer(randomSeed, "randomSeed");
    transfer.Transfer(looping, "looping");
    transfer.Transfer(prewarm, "prewarm");
    transfer.Transfer(playOnAwake, "playOnAwake");
    transfer.Transfer(moveWithTransform, "moveWithTransform");
    // 20 bytes: no alignment needed. Writes and type trees see the clamped values too.
    CheckConsistency();
}

enum SubEmitterKind
{
    kSubEmitterBirth = 0,
    kSubEmitterCollision = 1,
    kSubEmitterDeath = 2,
    kSubEmitterKindCount = 3,
};

// Carried between emission counts.
struct ParticleEmissionState
{
    float spacing = 0.0f;
    float fraction = 0.0f;
};

// One per sub-emitter target and kind, rebuilt every update.
struct SubEmitterEmissionData
{
    EmissionModule emission; // the target's emission settings, copied whole
    float startLifetime = 0.0f; // the target's start-lifetime constant
    float startDelay = 0.0f;
    float lengthInSec = 0.0f; // the largest finite float when the target loops
    ParticleSystem* emitter = nullptr;
};

// Queued during a job update, consumed on the main thread.
struct PendingSubEmission
{
    ParticleEmissionState emissionState; // spacing, fraction
    Vector3f position;
    Vector3f velocity;
    int kind = kSubEmitterBirth; // SubEmitterKind
    int index = 0;               // which sub-emitter of that kind
    int count = 0;
    int continuousCount = 0;
    float step = 0.0f;
    float time = 0.0f; // cycle time of the emission
    float timeToSimulate = 0.0f;
};

// An emission of a procedurally simulated system.
struct ProceduralEmission
{
    float time = 0.0f; // cycle time when it was emitted
    float age = 0.0f;  // seconds since
    float fraction = 0.0f;
    float spacingTimesStep = 0.0f;
    int count = 0;
    int continuousCount = 0;
};

class ParticleSystemState
{
public:
    ParticleSystemState();
    ~ParticleSystemState();
    ParticleSystemState(const ParticleSystemState&) = delete;
    ParticleSystemState& operator=(const ParticleSystemState&) = delete;

    // Moves t on by dt within the cycle (one wrap at most per call).
    void AdvanceTime(const ParticleSystemReadOnlyState& roState, float dt);
    // The sub-emitter records and the pending list, counts and capacity 0.
    void FreePerUpdateData();

    float accumulatedDt = 0.0f;
    float delayT = 0.0f;
    bool playing = false;
    bool stopped = true;
    bool stopEmitting = false;
    int rayBudget = 0;
    int nextRaycastIndex = 0;
    bool isSubEmitter = false;
    bool threadedUpdate = false;
    bool supportsProcedural = true;
    bool invalidateProcedural = false;
    bool culled = false;
    double cullTime = 0.0;
    int numLoops = 0;
    Matrix4x4f localToWorld; // identity
    Matrix4x4f worldToLocal;
    Vector3f emitterVelocity;
    Vector3f emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    MinMaxAABB minMaxAABB = MinMaxAABB(Vector3f(), Vector3f()); // particle bounds in simulation space
    float t = 0.0f;

    // Per update (PrepareUpdate builds, FinishUpdate frees).
    dynamic_array<SubEmitterEmissionData> subEmitterEmissionData[kSubEmitterKindCount]; // birth, collision, death
    WindZoneRecord* windZones = nullptr;
    int numWindZones = 0;
    Vector4f* collisionPlanes = nullptr; // (normal, distance) each
    int numCollisionPlanes = 0;
    Vector3f worldGravity; // the physics gravity when the update was prepared
    bool hasWorldGravity = false;
    // Filled only during a job update; its capacity is fixed when the update starts.
    dynamic_array<PendingSubEmission> pendingSubEmissions;

    dynamic_array<ProceduralEmission> proceduralEmissions;
    ParticleEmissionState emissionState;
};
