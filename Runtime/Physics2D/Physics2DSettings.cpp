#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(Physics2DSettings)

Physics2DSettings::Physics2DSettings(MemLabelId label, int mode) : GlobalGameManager(label, mode) { Reset(); }

Physics2DSettings::~Physics2DSettings() {}

void Physics2DSettings::Reset()
{
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_DefaultMaterial.SetInstanceID(0);
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_RaycastsHitTriggers = true;
    m_DeleteStopsCallbacks = true;
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
}

Physics2DSettings* GetPhysics2DSettingsPtr()
{
    return static_cast<Physics2DSettings*>(GetManagerPtrFromContext(kPhysics2DSettingsSlot));
}
