/*
 * Builds a Box2D distance joint from a rest length, a frequency and a damping ratio. Create sets
 * the length bounds, and UpdateStiffness then derives the spring constants from the joint's
 * bodies, so it runs after FinishCreate and can be run again on a live joint.
 */
#include "Runtime/Physics2D/SpringJoint2D.h"
#include <cfloat>
#include <box2d/box2d.h>
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics2D/Joint2DRecords.h"

IMPLEMENT_OBJECT_CLASS(SpringJoint2D)

SpringJoint2D::SpringJoint2D(MemLabelId label, int mode) : AnchoredJoint2D(label, mode) {}

SpringJoint2D::~SpringJoint2D() {}

void SpringJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_Distance = 1.0f;
    m_DampingRatio = 0.0f;
    m_Frequency = 1.0f;
}

void SpringJoint2D::ClampSettings()
{
    AnchoredJoint2D::ClampSettings();
    m_Distance = ClampJoint2DValue(m_Distance, 0.005f, 1000000.0f, 1.0f);
    m_DampingRatio = ClampJoint2DValue(m_DampingRatio, 0.0f, 1.0f, 0.0f);
    m_Frequency = ClampJoint2DValue(m_Frequency, 0.0f, 1000000.0f, 1.0f);
}

void SpringJoint2D::Create()
{
    b2DistanceJointDef definition;
    if (!PrepareCreate(definition.localAnchorA, definition.localAnchorB))
        return;
    definition.length = m_Distance;
    // A sprung joint has no length bounds; frequency 0 is the rigid form.
    const bool rigid = m_Frequency == 0.0f;
    definition.minLength = rigid ? m_Distance : 0.0f;
    definition.maxLength = rigid ? m_Distance : FLT_MAX;
    FinishCreate(definition);
    UpdateStiffness();
}

void SpringJoint2D::UpdateStiffness()
{
    if (m_Joint == nullptr)
        return;
    b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(m_Joint);
    float stiffness = 0.0f, damping = 0.0f;
    // Stiffness is mass times (2 pi f) squared: 1 Hz with mass 1 against a static body gives about
    // 39.5. Frequency 0 gives 0 for both, leaving the equal length bounds to hold the joint.
    b2LinearStiffness(stiffness, damping, m_Frequency, m_DampingRatio, joint->GetBodyA(), joint->GetBodyB());
    joint->SetStiffness(stiffness);
    joint->SetDamping(damping);
}
