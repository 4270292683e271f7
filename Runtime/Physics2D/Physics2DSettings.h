#pragma once
// Physics2DSettings (class 19, context slot 16): the 2D module's project
// settings: gravity, the default material, solver iterations and tunables,
// two switches and the layer collision matrix. Here the stored values and
// their defaults; the clamps, the world they apply to and the collision
// query come with 2D physics. Main thread.
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2f.h"

class Physics2DSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager, kPhysics2DSettingsClassID)
public:
    static constexpr int kLayerCount = 32;

    // Reset's defaults.
    Physics2DSettings(MemLabelId label, int mode);
    ~Physics2DSettings() override;

    // Every default: gravity (0, -9.81), 8 and 3 iterations, the tunables,
    // both switches on, every layer colliding with every layer.
    void Reset() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    Vector2f m_Gravity;
    NamedPPtr<"PPtr<PhysicsMaterial2D>"> m_DefaultMaterial;
    int m_VelocityIterations;
    int m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection; // degrees
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed; // degrees
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance; // degrees
    bool m_RaycastsHitTriggers;
    bool m_DeleteStopsCallbacks;
    // Bit b of entry a: layer a collides with layer b.
    dynamic_array<unsigned int> m_LayerCollisionMatrix;
};

template<class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Transfer(m_DeleteStopsCallbacks, "m_DeleteStopsCallbacks");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
}

// The manager in slot 16, or null.
Physics2DSettings* GetPhysics2DSettingsPtr();
