#pragma once
// Sub-emitters: up to two systems per kind (birth, collision, death) that
// emit where this system's particles are born, collide or die.
#include <cstddef>
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Particles/ParticleSystemModule.h"

class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemState;
class ParticleSystem;

class SubModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "SubModule"; }
    static constexpr int kMaxSubEmittersPerKind = 2;
    static constexpr int kMaxSubEmitters = 6;

    // The references of that kind that resolve to a system (0 to 2); 0 for another kind.
    int GetSubEmitterCount(int kind) const;
    // The resolving systems of the kind, first reference before second; the count.
    int GetBirthSubEmitters(ParticleSystem** subEmitters) const;
    int GetCollisionSubEmitters(ParticleSystem** subEmitters) const;
    int GetDeathSubEmitters(ParticleSystem** subEmitters) const;
    // All six in field order, nulls skipped (the array is cleared first); the count.
    int GetSubEmitterPtrs(ParticleSystem** subEmitters) const;
    // The birth loop over [fromIndex, toIndex).
    void TriggerBirthSubEmitters(const ParticleSystemReadOnlyState& roState, ParticleSystemState& state,
                                 ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt) const;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        transfer.Transfer(subEmitterBirth, "subEmitterBirth");
        transfer.Transfer(subEmitterBirth1, "subEmitterBirth1");
        transfer.Transfer(subEmitterCollision, "subEmitterCollision");
        transfer.Transfer(subEmitterCollision1, "subEmitterCollision1");
        transfer.Transfer(subEmitterDeath, "subEmitterDeath");
        transfer.Transfer(subEmitterDeath1, "subEmitterDeath1");
    }

    PPtr<ParticleSystem> subEmitterBirth;
    PPtr<ParticleSystem> subEmitterBirth1;
    PPtr<ParticleSystem> subEmitterCollision;
    PPtr<ParticleSystem> subEmitterCollision1;
    PPtr<ParticleSystem> subEmitterDeath;
    PPtr<ParticleSystem> subEmitterDeath1;
};
