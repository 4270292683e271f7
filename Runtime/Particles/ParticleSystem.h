#pragma once
// ParticleSystem (class 198, base Component): one particle effect with its
// main settings, its sixteen modules and its particles. Playing systems sit in
// one global update list; once per frame BeginUpdateAll hands each to the job
// scheduler (group A: systems with a ray budget, waited for at once; group B:
// the others, waited for by SyncJobs before any main-thread access) and
// EndUpdateAll collects them, sends collision messages and drops the systems
// that have stopped. A job touches only its own system.
#include <cstddef>
#include "Runtime/Core/BaseClasses/Component.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Particles/Modules/ClampVelocityModule.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/Modules/ColorBySpeedModule.h"
#include "Runtime/Particles/Modules/ColorModule.h"
#include "Runtime/Particles/Modules/EmissionModule.h"
#include "Runtime/Particles/Modules/ExternalForcesModule.h"
#include "Runtime/Particles/Modules/ForceModule.h"
#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Particles/Modules/RotationBySpeedModule.h"
#include "Runtime/Particles/Modules/RotationModule.h"
#include "Runtime/Particles/Modules/ShapeModule.h"
#include "Runtime/Particles/Modules/SizeBySpeedModule.h"
#include "Runtime/Particles/Modules/SizeModule.h"
#include "Runtime/Particles/Modules/SubModule.h"
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/Modules/VelocityModule.h"
#include "Runtime/Particles/ParticleRenderArrays.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"

class ParticleSystemRenderer;

class ParticleSystem : public Component
{
    DECLARE_OBJECT_CLASS(ParticleSystem, Component, kParticleSystemClassID)
public:
    ParticleSystem(MemLabelId label, int mode);
    ~ParticleSystem() override;

    // The mesh notices for the shape module and the update list's capacity.
    static void InitializeClass();
    // Frees the update list (the process keeps no particle memory past the engine).
    static void CleanupClass();

    // The read-only state's eight fields, then one node per module; each
    // part's consistency check runs right after it, in every direction
    // (after the jobs are waited for: a write rebuilds curve caches a job reads).
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    void PostLoad(int mode) override;
    void ContextualReset() override;
    void Deactivate(int deactivationMode) override;

    // ---- Play control ----
    void Play(bool autoPrewarm = true);
    void Stop();
    void Pause();
    void Clear(bool updateBounds = true);
    bool IsAlive() const;
    bool IsPaused() const;
    bool IsPlaying() const;

    // ---- The frame cycle (player loop) ----
    static void BeginUpdateAll();
    static void EndUpdateAll();
    // Waits for outstanding update jobs; before any main-thread access to a system.
    static void SyncJobs();
    // Between BeginUpdateAll and the next SyncJobs.
    static bool AreJobsInFlight();
    // The ray budget of the frame's world-collision systems.
    static void DistributeRaycastBudget();
    // The update list (capacity reserved at start-up).
    static size_t GetUpdateListCount();
    static ParticleSystem* GetUpdateListEntry(size_t index);
    void AddToUpdateList();
    void RemoveFromUpdateList();
    int GetUpdateListIndex() const { return m_UpdateListIndex; }
    // This frame's ray budget and the frames left until the next world-collision frame.
    int GetRayBudget() const { return m_RayBudget; }
    int GetRayCastCountdown() const { return m_RayCastCountdown; }
    // This frame's update may cast rays, so it runs in group A (also at quality 0 with no particles yet).
    bool IsRayCaster() const { return m_RayCaster; }

    // Seeds the initial and shape modules' generators from randomSeed, or from one
    // automatic seed drawn for both.
    void ResetSeeds();
    // The automatic seed of the last reset; 0 when randomSeed was set or before any reset.
    UInt32 GetAutomaticSeed() const { return m_AutomaticSeed; }

    // ---- One system's update ----
    void PrepareUpdate(float dt, bool fixedStep);
    void UpdateSystem(ParticleSystemParticles& ps, float dt, bool fixedStep, bool procedural, int rayBudget);
    void FinishUpdate();
    // All three phases at once on the calling thread.
    void SimulateFrame(float dt, bool fixedStep, bool procedural, int rayBudget);
    // Appends incomingParticles to particles and empties them.
    void MergeIncomingParticles();
    void UpdateModulesBeforeIntegrate(ParticleSystemParticles& ps, size_t fromIndex, size_t toIndex, float dt);
    void UpdateModulesAfterIntegrate(ParticleSystemParticles& ps, size_t fromIndex, float dt);
    // Render-time colours, sizes and sheet frames of [fromIndex, toIndex) of ps with system's modules.
    // The range is cut to ps and to a non-zero capacity. A missing sheet-frame array is allocated
    // for the capacity under kMemTempAlloc; the caller frees it.
    static void UpdateRenderModules(const ParticleSystem& system, const ParticleSystemParticles& ps,
                                    ParticleRenderArrays& arrays, size_t fromIndex, size_t toIndex);

    // ---- Emission and sub-stepping ----
    float GetSubStepLength(bool fixedStep, float dt) const;
    void RunSubSteps(ParticleSystemParticles& ps, size_t fromIndex, float step, bool procedural);
    void SimulateStep(ParticleSystemParticles& ps, size_t fromIndex, float dt);
    void Integrate(ParticleSystemParticles& ps, size_t fromIndex, float dt);
    unsigned int CountEmission(ParticleEmissionState& emissionState, unsigned int& continuousCount,
                               const Vector3f& emitterVelocity, float t0, float t1, float dt) const;
    void EmitParticles(ParticleSystemParticles& ps, float cycleTime, float step, unsigned int continuousCount,
                       unsigned int count, float remainingSteps);
    void InitializeNewParticles(ParticleEmissionState& emissionState, const Vector3f& emitterVelocity,
                                const Matrix4x4f& emissionMatrix, ParticleSystemParticles& ps, size_t firstNew,
                                float step, float cycleTime, unsigned int continuousCount, float remainingSteps);
    // The sub-emitter records of this update; the number of targets.
    int InitSubEmitters();
    int EstimateSubEmissionsPerStep(float dt, bool fixedStep) const;
    void ProcessPendingSubEmissions();
    static void EmitForSubEmitter(ParticleSystem& target, const PendingSubEmission& record, bool intoIncoming);
    void PlayAsSubEmitter();

    // ---- Bounds, culling, procedural catch-up, Simulate ----
    void UpdateBounds(const ParticleSystemParticles& ps, ParticleSystemState& state);
    bool CheckSupportsProcedural() const;
    bool IsCullable() const;
    void Cull();
    // The renderer's visibility callbacks.
    void CullIfPossible();
    void Uncull();
    void Simulate(float time, bool restart);
    void AutoPrewarm();
    bool ComputePrewarmStart(float& outStart, float time);
    float GetSubEmitterChainLifetime(float base) const;
    void QueueProceduralEmission(float cycleTime, float step, unsigned int continuousCount, unsigned int count);
    void SimulateProcedurally(ParticleSystemParticles& ps);

    // ---- For the renderer ----
    size_t GetParticleCount() const { return m_Particles.GetParticleCount(); }
    // 1 x 1 unless the UV module is enabled.
    void GetUVTiles(int& outTilesX, int& outTilesY) const;
    // Both buffers.
    void SetUsesAxisOfRotation();
    void SetUsesAngularVelocity();

    // ---- Accessors ----
    ParticleSystemParticles& GetParticles() { return m_Particles; }
    const ParticleSystemParticles& GetParticles() const { return m_Particles; }
    ParticleSystemParticles& GetIncomingParticles() { return m_IncomingParticles; }
    ParticleSystemReadOnlyState& GetReadOnlyState() { return m_ReadOnlyState; }
    const ParticleSystemReadOnlyState& GetReadOnlyState() const { return m_ReadOnlyState; }
    ParticleSystemState& GetState() { return m_State; }
    const ParticleSystemState& GetState() const { return m_State; }

    InitialModule& GetInitialModule() { return m_InitialModule; }
    ShapeModule& GetShapeModule() { return m_ShapeModule; }
    EmissionModule& GetEmissionModule() { return m_EmissionModule; }
    SizeModule& GetSizeModule() { return m_SizeModule; }
    RotationModule& GetRotationModule() { return m_RotationModule; }
    ColorModule& GetColorModule() { return m_ColorModule; }
    UVModule& GetUVModule() { return m_UVModule; }
    VelocityModule& GetVelocityModule() { return m_VelocityModule; }
    ForceModule& GetForceModule() { return m_ForceModule; }
    ExternalForcesModule& GetExternalForcesModule() { return m_ExternalForcesModule; }
    ClampVelocityModule& GetClampVelocityModule() { return m_ClampVelocityModule; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return m_SizeBySpeedModule; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return m_RotationBySpeedModule; }
    ColorBySpeedModule& GetColorBySpeedModule() { return m_ColorBySpeedModule; }
    CollisionModule& GetCollisionModule() { return m_CollisionModule; }
    SubModule& GetSubModule() { return m_SubModule; }
    const InitialModule& GetInitialModule() const { return m_InitialModule; }
    const ShapeModule& GetShapeModule() const { return m_ShapeModule; }
    const EmissionModule& GetEmissionModule() const { return m_EmissionModule; }
    const SizeModule& GetSizeModule() const { return m_SizeModule; }
    const RotationModule& GetRotationModule() const { return m_RotationModule; }
    const ColorModule& GetColorModule() const { return m_ColorModule; }
    const UVModule& GetUVModule() const { return m_UVModule; }
    const VelocityModule& GetVelocityModule() const { return m_VelocityModule; }
    const ForceModule& GetForceModule() const { return m_ForceModule; }
    const ExternalForcesModule& GetExternalForcesModule() const { return m_ExternalForcesModule; }
    const ClampVelocityModule& GetClampVelocityModule() const { return m_ClampVelocityModule; }
    const SizeBySpeedModule& GetSizeBySpeedModule() const { return m_SizeBySpeedModule; }
    const RotationBySpeedModule& GetRotationBySpeedModule() const { return m_RotationBySpeedModule; }
    const ColorBySpeedModule& GetColorBySpeedModule() const { return m_ColorBySpeedModule; }
    const CollisionModule& GetCollisionModule() const { return m_CollisionModule; }
    const SubModule& GetSubModule() const { return m_SubModule; }

private:
    // One system's update on a job thread.
    static SInt32 UpdateJob(void* system);
    bool HasActiveGameObject() const;
    ParticleSystemRenderer* GetRenderer() const;
    // The renderer's settings the bounds read, copied on the main thread for the update job.
    void CacheRendererSettings();

    struct RendererBoundsSettings
    {
        bool stretched = false;
        float velocityScale = 0.0f;
        float lengthScale = 0.0f;
    };

    ParticleSystemParticles m_Particles;
    // Emitted into this system by another one's sub-emitters outside a job; merged at the next phase.
    ParticleSystemParticles m_IncomingParticles;
    ParticleSystemReadOnlyState m_ReadOnlyState;
    ParticleSystemState m_State;
    InitialModule m_InitialModule;
    ShapeModule m_ShapeModule;
    EmissionModule m_EmissionModule;
    SizeModule m_SizeModule;
    RotationModule m_RotationModule;
    ColorModule m_ColorModule;
    UVModule m_UVModule;
    VelocityModule m_VelocityModule;
    ForceModule m_ForceModule;
    ExternalForcesModule m_ExternalForcesModule;
    ClampVelocityModule m_ClampVelocityModule;
    SizeBySpeedModule m_SizeBySpeedModule;
    RotationBySpeedModule m_RotationBySpeedModule;
    ColorBySpeedModule m_ColorBySpeedModule;
    CollisionModule m_CollisionModule;
    SubModule m_SubModule;
    float m_JobDeltaTime = 1.0f;
    int m_CollisionQualitySeen = 0;
    int m_RayCastInterval = 0; // frames between world-collision frames (0 or 4)
    int m_RayCastCountdown = 0;
    int m_RayBudget = 0;
    int m_UpdateListIndex = -1;
    bool m_SharesRayBudget = false;
    bool m_RayCaster = false;
    UInt32 m_AutomaticSeed = 0;
    RendererBoundsSettings m_RendererBounds;
};

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    SyncJobs();
    Super::Transfer(transfer);
    m_ReadOnlyState.Transfer(transfer);
    m_ReadOnlyState.CheckConsistency();
    transfer.Transfer(m_InitialModule, "InitialModule");
    m_InitialModule.CheckConsistency();
    transfer.Transfer(m_ShapeModule, "ShapeModule");
    m_ShapeModule.CheckConsistency();
    transfer.Transfer(m_EmissionModule, "EmissionModule");
    m_EmissionModule.CheckConsistency();
    transfer.Transfer(m_SizeModule, "SizeModule");
    transfer.Transfer(m_RotationModule, "RotationModule");
    transfer.Transfer(m_ColorModule, "ColorModule");
    transfer.Transfer(m_UVModule, "UVModule");
    m_UVModule.CheckConsistency();
    transfer.Transfer(m_VelocityModule, "VelocityModule");
    transfer.Transfer(m_ForceModule, "ForceModule");
    transfer.Transfer(m_ExternalForcesModule, "ExternalForcesModule");
    transfer.Transfer(m_ClampVelocityModule, "ClampVelocityModule");
    m_ClampVelocityModule.CheckConsistency();
    transfer.Transfer(m_SizeBySpeedModule, "SizeBySpeedModule");
    m_SizeBySpeedModule.CheckConsistency();
    transfer.Transfer(m_RotationBySpeedModule, "RotationBySpeedModule");
    m_RotationBySpeedModule.CheckConsistency();
    transfer.Transfer(m_ColorBySpeedModule, "ColorBySpeedModule");
    m_ColorBySpeedModule.CheckConsistency();
    transfer.Transfer(m_CollisionModule, "CollisionModule");
    m_CollisionModule.CheckConsistency();
    transfer.Transfer(m_SubModule, "SubModule");
    if constexpr (TransferFunction::IsReading())
    {
        m_State.supportsProcedural = CheckSupportsProcedural();
        m_State.invalidateProcedural = true;
    }
}
