#include "Runtime/Physics/PhysicsReports.h"

void PhysicsReportRecords::Clear()
{
    // Swapped out so the lists let their memory go.
    std::vector<TriggerRecord>().swap(triggers);
    std::vector<Collision>().swap(collisions);
    std::vector<BrokenJointRecord>().swap(brokenJoints);
}

namespace
{
PhysicsReportRecords s_Records;
}

PhysicsReportRecords& GetPhysicsReportRecords() { return s_Records; }

void TriggerMessage::onTrigger(physics3d::Shape& triggerShape, physics3d::Shape& otherShape, uint32_t status)
{
    TriggerRecord record;
    record.status = status;
    record.trigger = static_cast<Collider*>(triggerShape.userData);
    record.other = static_cast<Collider*>(otherShape.userData);
    m_Records->push_back(record);
}

void ContactMessage::onContactNotify(const physics3d::ContactPair&, uint32_t) {}

bool BrokenJointMessage::OnJointBreak(float, Joint*) { return true; }

void InstallPhysicsReports(physics3d::Scene&) {}
void ReleasePhysicsReports(physics3d::Scene*) {}
void ProcessPhysicsReports() { s_Records.Clear(); }
