#include "Runtime/Physics2D/DistanceJoint2D.h"
#include <box2d/box2d.h>
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics2D/Joint2DRecords.h"

IMPLEMENT_OBJECT_CLASS(DistanceJoint2D)

DistanceJoint2D::DistanceJoint2D(MemLabelId label, int mode) : AnchoredJoint2D(label, mode) {}

DistanceJoint2D::~DistanceJoint2D() {}

void DistanceJoint2D::Reset()
{
    AnchoredJoint2D::Reset();
    m_Distance = 1.0f;
    m_MaxDistanceOnly = false;
}

void DistanceJoint2D::ClampSettings()
{
    AnchoredJoint2D::ClampSettings();
    m_Distance = ClampJoint2DValue(m_Distance, 0.005f, 1000000.0f, 1.0f);
}

void DistanceJoint2D::Create()
{
    b2DistanceJointDef definition;
    if (!PrepareCreate(definition.localAnchorA, definition.localAnchorB))
        return;
    // Without stiffness the joint is rigid at length; with a lower bound of
    // 0 it only stops the anchors going farther apart than the distance.
    definition.length = m_Distance;
    definition.minLength = m_MaxDistanceOnly ? 0.0f : m_Distance;
    definition.maxLength = m_Distance;
    definition.stiffness = 0.0f;
    definition.damping = 0.0f;
    FinishCreate(definition);
}
