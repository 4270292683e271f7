#pragma once
// A system's particles as parallel arrays, one particle per index. Optional
// arrays (axis of rotation, angular velocity, emit accumulators) exist only
// while used and then have the particle count as their length too. Killing a
// particle moves the last one into its slot, so the order is not stable.
#include <cstddef>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Particles/ParticleCollisionEvents.h"

class ParticleSystemParticles
{
public:
    static constexpr int kMaxEmitAccumulators = 2;
    // Every optional array present: 3 x 12 + 7 x 4 + 12 + 2 x 4. No pointers in particles.
    static constexpr size_t kMaxBytesPerParticle = 84;

    ParticleSystemParticles();

    size_t GetParticleCount() const { return position.size(); }
    // Every present array gets length n; new elements are left for the caller.
    void Resize(size_t n);
    void SetUsesAxisOfRotation();
    void SetUsesAngularVelocity();
    void SetUsesCollisionEvents(bool on);
    void SetNumEmitAccumulators(int n);
    void Swap(size_t i, size_t j);
    void CopyParticle(size_t dst, size_t src);
    // Appends nothing: this buffer must already hold at + other's count particles.
    void CopyFrom(const ParticleSystemParticles& other, size_t at, bool withAxis, bool withAccumulators);
    // Every array becomes a non-owned view of n elements inside block (n x kMaxBytesPerParticle bytes at most).
    void BindToMemory(void* block, size_t n);

    dynamic_array<Vector3f> position;
    dynamic_array<Vector3f> velocity;
    dynamic_array<Vector3f> animatedVelocity;
    dynamic_array<Vector3f> axisOfRotation;
    dynamic_array<float> rotation;
    dynamic_array<float> angularVelocity;
    dynamic_array<float> size;
    dynamic_array<ColorRGBA32> color;
    dynamic_array<UInt32> randomSeed;
    dynamic_array<float> lifetime;
    dynamic_array<float> startLifetime;
    dynamic_array<float> emitAccumulator[kMaxEmitAccumulators];

    ParticleCollisionEvents collisionEvents;
    bool usesAxisOfRotation = false;
    bool usesAngularVelocity = false;
    bool usesCollisionEvents = false;
    int numEmitAccumulators = 0;
};
