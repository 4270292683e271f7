#pragma once
// Collision: particles bounce off up to six planes, or off the physics
// world's colliders through ray casts (every particle, a shared per-frame ray
// budget with a plane cache, or the budget every fifth frame), lose speed and
// lifetime, die below a speed, fire collision sub-emitters and record events.
#include <cstddef>
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Utilities/SpatialHashGrid.h"
#include "Runtime/Particles/ParticleSystemModule.h"
#include "Runtime/Scene/Transform.h"

class IRaycast;
class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemState;

enum CollisionType
{
    kCollisionPlanes = 0,
    kCollisionWorld = 1,
};

// Built per update, read by all steps.
struct CollisionParameters
{
    float inverseBounce = 0.0f; // 1 - bounce
    float energyLossOnCollision = 0.0f;
    float minKillSpeedSqr = 0.0f;
    float particleRadius = 0.01f;
    float inverseDampen = 1.0f; // 1 - dampen
    SpatialHashGrid* cache = nullptr; // only with quality > 0
    IRaycast* raycast = nullptr;
    int rayBudget = 0;
    size_t windowStart = 0;
    float voxelSize = 0.5f;
};

// One per particle of the update: plane n . p + d = 0; d the largest float marks no hit.
struct CollisionHit
{
    float normal[3];
    float d;
    bool exact;
    int colliderInstanceID; // 0 for planes, -1 until a ray hits
    int bodyInstanceID;
};

struct CollisionDetectionResult
{
    size_t raysCast = 0;
    size_t cacheLookups = 0;
    size_t planeHits = 0;
    dynamic_array<CollisionHit> hits; // sized to the particle count
};

class CollisionModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "CollisionModule"; }
    static constexpr int kMaxPlanes = 6;

    CollisionModule();

    // Once per frame before the system's update, while enabled: the state's plane cache.
    void PreparePlanes(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state) const;
    static void FreePlanes(ParticleSystemState& state);
    // The per-step work over [fromIndex, particle count).
    void Update(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state, ParticleSystemParticles& ps,
                size_t fromIndex, float dt);

    // The steps of Update.
    void DetectCollisions(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                          const ParticleSystemParticles& ps, size_t fromIndex, float dt,
                          const CollisionParameters& params, CollisionDetectionResult& result);
    void DetectPlaneCollisions(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                               const ParticleSystemParticles& ps, size_t fromIndex, const CollisionParameters& params,
                               CollisionDetectionResult& result) const;
    void DetectWorldCollisions(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                               const ParticleSystemParticles& ps, size_t fromIndex, float dt,
                               const CollisionParameters& params, CollisionDetectionResult& result);
    void LookupCachedCollisions(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                                const ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt,
                                const CollisionParameters& params, CollisionDetectionResult& result) const;
    void ResolveCollisions(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                           ParticleSystemParticles& ps, size_t fromIndex, float dt, const CollisionParameters& params,
                           CollisionDetectionResult& result) const;
    void CollideParticle(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                         ParticleSystemParticles& ps, size_t index, const Vector3f& point, const Vector3f& normal,
                         int colliderInstanceID, int bodyInstanceID, const Vector3f& velocity,
                         const CollisionParameters& params) const;

    void CheckConsistency();

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(plane[0], "plane0");
        transfer.Transfer(plane[1], "plane1");
        transfer.Transfer(plane[2], "plane2");
        transfer.Transfer(plane[3], "plane3");
        transfer.Transfer(plane[4], "plane4");
        transfer.Transfer(plane[5], "plane5");
        transfer.Transfer(dampen, "dampen");
        transfer.Transfer(bounce, "bounce");
        transfer.Transfer(energyLossOnCollision, "energyLossOnCollision");
        transfer.Transfer(minKillSpeed, "minKillSpeed");
        transfer.Transfer(particleRadius, "particleRadius");
        transfer.Align();
        transfer.Transfer(collidesWith, "collidesWith");
        transfer.Transfer(quality, "quality");
        transfer.Align();
        transfer.Transfer(voxelSize, "voxelSize");
        transfer.Transfer(collisionMessages, "collisionMessages");
    }

    int type = kCollisionPlanes;
    PPtr<Transform> plane[kMaxPlanes]; // "plane0".."plane5"
    float dampen = 0.0f;
    float bounce = 1.0f;
    float energyLossOnCollision = 0.0f;
    float minKillSpeed = 0.0f;
    float particleRadius = 0.01f;
    BitField collidesWith = BitField(0xFFFFFFFFu);
    int quality = 0;
    float voxelSize = 0.5f;
    bool collisionMessages = false;

    // Kept for the module's life, never emptied.
    SpatialHashGrid voxelCache;
};
