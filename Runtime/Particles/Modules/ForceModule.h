#pragma once
// Force over lifetime: an acceleration (three curves, local or world axes)
// added to the particles' velocity every step.
#include <cstddef>
#include "Runtime/Core/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemState;

class ForceModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ForceModule"; }

    void Update(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt);
    // The analytic contribution for every particle of the buffer.
    void UpdateProcedural(const ParticleSystemReadOnlyState& roState, const ParticleSystemState& state,
                          ParticleSystemParticles& ps) const;
    // The box of displacements the force can cause within T seconds.
    void CalculateProceduralBounds(MinMaxAABB& bounds, const Matrix4x4f& matrix, float T) const;

    // Bad stored curves and scalars read as the default; runs after every transfer.
    void CheckConsistency();

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
        CheckConsistency();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;
    bool randomizePerFrame = false;

    RandomGenerator random; // run-time only, for randomizePerFrame; never reseeded
};
