/*
 * Feeds the stored spring, damper and distance limits to the kit's distance joint. Create fills a
 * descriptor and hands it to LoadOrCreate, which serves both a first build and a rebuild. The
 * value setters store their field and go through CreateIfActive, while frame and collision changes
 * take their own shorter paths with a fresh descriptor.
 */
#include "Runtime/Physics/SpringJoint.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/JointKit.h"
#include "Runtime/Physics/Rigidbody.h"

namespace Velmo
{
IMPLEMENT_OBJECT_CLASS(SpringJoint)

SpringJoint::SpringJoint(MemLabelId label, int mode) : Joint(label, mode) {}

SpringJoint::~SpringJoint() {}

void SpringJoint::Reset()
{
    // These defaults come only from Reset; the member initializers leave all four values at zero.
    Joint::Reset();
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.5f;
    m_Spring = 2.0f;
    m_Damper = 0.2f;
}

void SpringJoint::SetEnableCollision(bool value)
{
    physics3d::DistanceJointDesc desc;
    ReloadCollisionFlag(desc, value);
    Joint::SetEnableCollision(value);
}

void SpringJoint::Create()
{
    physics3d::DistanceJointDesc desc;
    // Must come first: it can fill the descriptor from a live joint, and the assignments below
    // then override the spring settings.
    SaveSimulatingState(desc);
    desc.spring.spring = m_Spring;
    desc.spring.damper = m_Damper;
    // Against the minimum the descriptor holds (the kit joint's on a
    // rebuild), as it always has been.
    if (m_MaxDistance > desc.minDistance)
    {
        desc.minDistance = m_MinDistance;
        desc.maxDistance = m_MaxDistance;
    }
    else
    {
        desc.minDistance = m_MaxDistance;
        desc.maxDistance = m_MinDistance;
    }
    // Or-ed in, so flags already in the descriptor survive.
    desc.flags |= physics3d::kDistanceMaxEnabled | physics3d::kDistanceMinEnabled | physics3d::kDistanceSpringEnabled;
    SetupJointDesc(desc, 0);
    LoadOrCreate(desc);
}

void SpringJoint::ApplyChanges(int flags)
{
    physics3d::DistanceJointDesc desc;
    ApplyFrames(desc, flags);
}

void SpringJoint::SetSpring(float spring)
{
    m_Spring = spring;
    CreateIfActive();
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = damper;
    CreateIfActive();
}

void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    CreateIfActive();
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    CreateIfActive();
}
} // namespace Velmo

void RegisterSpringJointClass() { DeclareClass<Velmo::SpringJoint>(); }
