#include "Runtime/Particles/ParticleSystemParticles.h"
#include <algorithm>
#include <utility>

namespace
{
// A bound view only ever shrinks in place; growing one copies it out into
// memory of its own (the renderer never asks for that).
template<class T>
void ResizeArray(dynamic_array<T>& array, size_t n)
{
    if (!array.owns_data() && n <= array.size())
    {
        T* data = array.data();
        array.assign_external(data, data + n);
        return;
    }
    array.resize_uninitialized(n);
}

template<class T>
void FillArray(dynamic_array<T>& array, size_t n, const T& value)
{
    array.resize_uninitialized(n);
    std::fill(array.begin(), array.end(), value);
}

template<class T>
void BindArray(dynamic_array<T>& array, unsigned char*& cursor, size_t n)
{
    T* begin = reinterpret_cast<T*>(cursor);
    array.assign_external(begin, begin + n);
    cursor += n * sizeof(T);
}

template<class T>
void CopyRange(dynamic_array<T>& dst, size_t at, const dynamic_array<T>& src, size_t n)
{
    std::copy(src.begin(), src.begin() + n, dst.begin() + at);
}
} // namespace

ParticleSystemParticles::ParticleSystemParticles() {}

void ParticleSystemParticles::Resize(size_t n)
{
    ResizeArray(position, n);
    ResizeArray(velocity, n);
    ResizeArray(animatedVelocity, n);
    ResizeArray(rotation, n);
    ResizeArray(size, n);
    ResizeArray(color, n);
    ResizeArray(randomSeed, n);
    ResizeArray(lifetime, n);
    ResizeArray(startLifetime, n);
    if (usesAxisOfRotation)
        ResizeArray(axisOfRotation, n);
    if (usesAngularVelocity)
        ResizeArray(angularVelocity, n);
    for (int i = 0; i < numEmitAccumulators; ++i)
        ResizeArray(emitAccumulator[i], n);
}

void ParticleSystemParticles::SetUsesAxisOfRotation()
{
    // Once on, the array is kept: a second call must not reset live axes.
    if (usesAxisOfRotation)
        return;
    usesAxisOfRotation = true;
    FillArray(axisOfRotation, GetParticleCount(), Vector3f(0.0f, 1.0f, 0.0f));
}

void ParticleSystemParticles::SetUsesAngularVelocity()
{
    if (usesAngularVelocity)
        return;
    usesAngularVelocity = true;
    FillArray(angularVelocity, GetParticleCount(), 0.0f);
}

void ParticleSystemParticles::SetUsesCollisionEvents(bool on)
{
    if (usesCollisionEvents == on)
        return;
    usesCollisionEvents = on;
    if (!on)
        collisionEvents.Clear();
}

void ParticleSystemParticles::SetNumEmitAccumulators(int n)
{
    n = std::clamp(n, 0, kMaxEmitAccumulators);
    for (int i = numEmitAccumulators; i < n; ++i)
        FillArray(emitAccumulator[i], GetParticleCount(), 0.0f);
    numEmitAccumulators = n;
}

void ParticleSystemParticles::Swap(size_t i, size_t j)
{
    std::swap(position[i], position[j]);
    std::swap(velocity[i], velocity[j]);
    std::swap(animatedVelocity[i], animatedVelocity[j]);
    std::swap(rotation[i], rotation[j]);
    std::swap(size[i], size[j]);
    std::swap(color[i], color[j]);
    std::swap(randomSeed[i], randomSeed[j]);
    std::swap(lifetime[i], lifetime[j]);
    std::swap(startLifetime[i], startLifetime[j]);
    if (usesAxisOfRotation)
        std::swap(axisOfRotation[i], axisOfRotation[j]);
    if (usesAngularVelocity)
        std::swap(angularVelocity[i], angularVelocity[j]);
    for (int a = 0; a < numEmitAccumulators; ++a)
        std::swap(emitAccumulator[a][i], emitAccumulator[a][j]);
}

void ParticleSystemParticles::CopyParticle(size_t dst, size_t src)
{
    position[dst] = position[src];
    velocity[dst] = velocity[src];
    animatedVelocity[dst] = animatedVelocity[src];
    rotation[dst] = rotation[src];
    size[dst] = size[src];
    color[dst] = color[src];
    randomSeed[dst] = randomSeed[src];
    lifetime[dst] = lifetime[src];
    startLifetime[dst] = startLifetime[src];
    if (usesAxisOfRotation)
        axisOfRotation[dst] = axisOfRotation[src];
    if (usesAngularVelocity)
        angularVelocity[dst] = angularVelocity[src];
    for (int a = 0; a < numEmitAccumulators; ++a)
        emitAccumulator[a][dst] = emitAccumulator[a][src];
}

void ParticleSystemParticles::CopyFrom(const ParticleSystemParticles& other, size_t at, bool withAxis, bool withAccumulators)
{
    // Never writes past this buffer, whatever the caller sized.
    size_t count = GetParticleCount();
    if (at >= count)
        return;
    size_t n = std::min(other.GetParticleCount(), count - at);

    CopyRange(position, at, other.position, n);
    CopyRange(velocity, at, other.velocity, n);
    CopyRange(animatedVelocity, at, other.animatedVelocity, n);
    CopyRange(rotation, at, other.rotation, n);
    if (usesAngularVelocity)
    {
        if (other.usesAngularVelocity)
            CopyRange(angularVelocity, at, other.angularVelocity, n);
        else
            std::fill(angularVelocity.begin() + at, angularVelocity.begin() + at + n, 0.0f);
    }
    CopyRange(size, at, other.size, n);
    CopyRange(color, at, other.color, n);
    CopyRange(randomSeed, at, other.randomSeed, n);
    CopyRange(lifetime, at, other.lifetime, n);
    CopyRange(startLifetime, at, other.startLifetime, n);
    if (withAxis && usesAxisOfRotation)
    {
        if (other.usesAxisOfRotation)
            CopyRange(axisOfRotation, at, other.axisOfRotation, n);
        else
            std::fill(axisOfRotation.begin() + at, axisOfRotation.begin() + at + n, Vector3f(0.0f, 1.0f, 0.0f));
    }
    if (withAccumulators)
    {
        for (int a = 0; a < numEmitAccumulators; ++a)
        {
            if (a < other.numEmitAccumulators)
                CopyRange(emitAccumulator[a], at, other.emitAccumulator[a], n);
            else
                std::fill(emitAccumulator[a].begin() + at, emitAccumulator[a].begin() + at + n, 0.0f);
        }
    }
}

void ParticleSystemParticles::BindToMemory(void* block, size_t n)
{
    unsigned char* cursor = static_cast<unsigned char*>(block);
    BindArray(position, cursor, n);
    BindArray(velocity, cursor, n);
    BindArray(animatedVelocity, cursor, n);
    BindArray(rotation, cursor, n);
    if (usesAngularVelocity)
        BindArray(angularVelocity, cursor, n);
    BindArray(size, cursor, n);
    BindArray(color, cursor, n);
    BindArray(randomSeed, cursor, n);
    BindArray(lifetime, cursor, n);
    BindArray(startLifetime, cursor, n);
    if (usesAxisOfRotation)
        BindArray(axisOfRotation, cursor, n);
    for (int a = 0; a < numEmitAccumulators; ++a)
        BindArray(emitAccumulator[a], cursor, n);
}
