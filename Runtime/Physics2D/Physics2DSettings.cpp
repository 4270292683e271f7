/*
 * Holds the 2D physics settings and pushes them to where they take effect. Loaded fields are
 * clamped by CheckConsistency; ApplyGravity hands gravity to the world, and ApplyTunables converts
 * the tunables into one shared static record and updates live fixtures and contacts. Changing a
 * field does nothing to the simulation until the matching Apply method runs. Both Apply methods
 * cope with a missing world.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"
#include <algorithm>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Physics2D/Physics2DManager.h"

IMPLEMENT_OBJECT_CLASS(Physics2DSettings)

namespace
{
// Shared by the whole process and rewritten by ApplyTunables; GetPhysics2DTunables returns a
// reference to it, so holders see later changes.
Physics2DTunables s_Tunables;

// For example, 0 becomes 0.0001 and 5000000 becomes 1000000.
float ClampTunable(float value)
{
    // A NaN fails both tests and would stay: it becomes the lower bound.
    if (!(value >= Physics2DSettings::kMinTunable))
        return Physics2DSettings::kMinTunable;
    return std::min(value, Physics2DSettings::kMaxTunable);
}
} // namespace

const Physics2DTunables& GetPhysics2DTunables() { return s_Tunables; }

void Physics2DSettings::InitializeClass() { InitializePhysics2DManager(); }
void Physics2DSettings::CleanupClass() { CleanupPhysics2DManager(); }

// Within a constructor the virtual call runs this class's own Reset, so the fields are set even
// before any data is loaded.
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
    // Emptied first, so no old entry survives the refill with all bits set.
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    // Refreshes the shared record only; gravity waits for ApplyGravity.
    ApplyTunables();
}

void Physics2DSettings::CheckConsistency()
{
    m_VelocityIterations = std::max(m_VelocityIterations, 1);
    m_PositionIterations = std::max(m_PositionIterations, 1);
    // Pointers let one loop clamp the fields in place; a new tunable has to join this list. The
    // shared record is not touched here, so ApplyTunables must follow.
    for (float* value : {&m_VelocityThreshold, &m_MaxLinearCorrection, &m_MaxAngularCorrection,
                         &m_MaxTranslationSpeed, &m_MaxRotationSpeed, &m_BaumgarteScale,
                         &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep, &m_LinearSleepTolerance,
                         &m_AngularSleepTolerance})
        *value = ClampTunable(*value);
}

void Physics2DSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    ApplyGravity();
    ApplyTunables();
}

void Physics2DSettings::ApplyGravity()
{
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return;
    world->SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
    // With no gravity, sleeping bodies have no new pull to react to and can stay asleep.
    if (m_Gravity.x == 0.0f && m_Gravity.y == 0.0f)
        return;
    // SetGravity wakes nothing, so a sleeping body would hang in place under the new gravity.
    // Static and kinematic bodies do not respond to gravity.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
            body->SetAwake(true); // 2.4.1 resets the rest timer here even for awake bodies
}

void Physics2DSettings::ApplyTunables()
{
    Physics2DTunables& t = s_Tunables;
    t.velocityThreshold = m_VelocityThreshold;
    t.maxLinearCorrection = m_MaxLinearCorrection;
    // 8 degrees become about 0.1396 radians.
    t.maxAngularCorrection = m_MaxAngularCorrection * kDegreesToRadians;
    t.maxTranslation = m_MaxTranslationSpeed;
    t.maxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    t.maxRotation = m_MaxRotationSpeed * kDegreesToRadians;
    // Squared after the conversion: 360 degrees give about 6.2832 radians, and 39.478 squared.
    t.maxRotationSquared = t.maxRotation * t.maxRotation;
    t.baumgarte = m_BaumgarteScale;
    t.toiBaumgarte = m_BaumgarteTimeOfImpactScale;
    t.timeToSleep = m_TimeToSleep;
    t.linearSleepTolerance = m_LinearSleepTolerance;
    t.angularSleepTolerance = m_AngularSleepTolerance * kDegreesToRadians;

    // The one tunable Box2D reads at run time lives in fixtures and contacts.
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            fixture->SetRestitutionThreshold(t.velocityThreshold);
    // Must come after the fixture loop: each contact recomputes its threshold from its two
    // fixtures and would otherwise pick up the old values.
    for (b2Contact* contact = world->GetContactList(); contact != nullptr; contact = contact->GetNext())
        contact->ResetRestitutionThreshold();
}

bool Physics2DSettings::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    // Besides reporting the error, this keeps the shift below within 0 to 31.
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        ErrorStringObject(
            FormatString("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1).c_str(),
            this);
        return false;
    }
    // Only layerA's entry is read. If entry 3 is 0xFFFFFFDF, bit 5 is clear and (3, 5) gives true,
    // while (5, 3) depends on entry 5.
    return (GetLayerCollisionMask(layerA) & (1u << layerB)) == 0;
}

// A negative layer turns into a huge size_t and so also gets 0xFFFFFFFF.
UInt32 Physics2DSettings::GetLayerCollisionMask(int layer) const
{
    // A shorter matrix reads as padded with 0xFFFFFFFF: the missing layers
    // collide with everything. The stored entries stay as loaded.
    return static_cast<size_t>(layer) < m_LayerCollisionMatrix.size() ? m_LayerCollisionMatrix[layer] : 0xFFFFFFFFu;
}

Physics2DSettings* GetPhysics2DSettingsPtr()
{
    return static_cast<Physics2DSettings*>(GetManagerPtrFromContext(kPhysics2DSettingsSlot));
}

// Dereferences without a test; code that can run without the manager uses the pointer form, as
// QueryFilter does.
Physics2DSettings& GetPhysics2DSettings() { return *GetPhysics2DSettingsPtr(); }
