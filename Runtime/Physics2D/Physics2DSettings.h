#pragma once
// Physics2DSettings (class 19, context slot 16): the 2D module's project
// settings: gravity, the default material, solver iterations and tunables,
// two switches and the layer collision matrix. Its class initialisation
// creates the 2D world, its clean-up deletes it. Main thread.
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2f.h"

// The solver values ApplyTunables converted (angles in radians), in the
// units Box2D uses. Box2D 2.4.1 reads only the velocity threshold at run
// time (each fixture's restitutionThreshold: colliders give it to every new
// fixture); the rest are its compile-time constants (README).
struct Physics2DTunables
{
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = 0.2f;
    float maxAngularCorrection = 8.0f * 0.017453292f;
    float maxTranslation = 100.0f;
    float maxTranslationSquared = 100.0f * 100.0f;
    float maxRotation = 360.0f * 0.017453292f;
    float maxRotationSquared = (360.0f * 0.017453292f) * (360.0f * 0.017453292f);
    float baumgarte = 0.2f;
    float toiBaumgarte = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepTolerance = 2.0f * 0.017453292f;
};
const Physics2DTunables& GetPhysics2DTunables();

class Physics2DSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager, kPhysics2DSettingsClassID)
public:
    static constexpr int kLayerCount = 32;
    static constexpr float kDegreesToRadians = 0.017453292f;
    static constexpr float kMinTunable = 0.0001f;
    static constexpr float kMaxTunable = 1000000.0f;

    // InitializePhysics2DManager / CleanupPhysics2DManager.
    static void InitializeClass();
    static void CleanupClass();

    // Reset's defaults.
    Physics2DSettings(MemLabelId label, int mode);
    ~Physics2DSettings() override;

    // Every default: gravity (0, -9.81), 8 and 3 iterations, the tunables,
    // both switches on, every layer colliding with every layer.
    void Reset() override;
    // Iterations at least 1; the ten tunables into [0.0001, 1000000].
    void CheckConsistency() override;
    // Gravity, then the tunables.
    void PostLoad(int mode) override;

    // World gravity = m_Gravity; unless (0, 0), wakes every dynamic body
    // whose gravity scale is not 0.
    void ApplyGravity();
    // Converts the tunables into the record above; the velocity threshold
    // also goes to every live fixture and contact.
    void ApplyTunables();
    // True when layerA does not collide with layerB (bit layerB of entry
    // layerA clear). Layers outside 0..31: an error, and false.
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    // Entry layer (0..31) of the matrix; 0xFFFFFFFF past the end of a
    // shorter one, which reads as padded with colliding layers.
    UInt32 GetLayerCollisionMask(int layer) const;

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
// The manager in slot 16 (present whenever the engine runs).
Physics2DSettings& GetPhysics2DSettings();
