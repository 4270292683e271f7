#pragma once
// Contact, trigger and joint-break reports. The kit calls the three report
// objects while a scene steps; they only record. ProcessReports then turns
// one step's records into the script messages "OnTriggerEnter",
// "OnTriggerExit", "OnTriggerStay", "OnCollisionEnter", "OnCollisionExit",
// "OnCollisionStay" and "OnJointBreak" (destroying broken joints), with
// immediate destruction blocked, so no script runs inside the kit.
// The records live here, not in the manager: PhysicsManager's InstallReports,
// ReleaseReports and ProcessReports reach the three functions at the end
// through the manager's report hooks, which UsePhysicsReportHooks sets
// (CreatePhysicsModule calls it; the hooks stay set after the module goes).
// Main thread only.
#include <vector>
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Platform/Physics3D/Physics3D.h"

class Collider;
class Rigidbody;
namespace Velmo
{
class Joint;
}

struct ContactPoint
{
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
};

// One contacting pair as the collision messages deliver it. flipped is set by
// the sender: false while the message goes to side 0, true for side 1.
struct Collision
{
    int events = 0;  // 2 touch started, 4 ended, 8 persists
    bool flipped = false;
    Rigidbody* rigidbodies[2] = {nullptr, nullptr};
    Collider* colliders[2] = {nullptr, nullptr};
    // Linear velocity of actor 0 minus that of actor 1 (static actors: zero).
    Vector3f relativeVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    std::vector<ContactPoint> contacts;
};

struct TriggerRecord
{
    UInt32 status = 0;  // the kit's: enter, leave, else still inside
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

struct BrokenJointRecord
{
    float breakForce = 0.0f;
    SInt32 joint = 0;  // instance identifier of the joint component, 0 without one
};

// One step's records, in the order the kit reported them.
struct PhysicsReportRecords
{
    std::vector<TriggerRecord> triggers;
    std::vector<Collision> collisions;
    std::vector<BrokenJointRecord> brokenJoints;
    void Clear();
};

class TriggerMessage final : public physics3d::UserTriggerReport
{
public:
    explicit TriggerMessage(std::vector<TriggerRecord>& records) : m_Records(&records) {}
    void onTrigger(physics3d::Shape& triggerShape, physics3d::Shape& otherShape, uint32_t status) override;

private:
    std::vector<TriggerRecord>* m_Records;
};

class ContactMessage final : public physics3d::UserContactReport
{
public:
    explicit ContactMessage(std::vector<Collision>& records) : m_Records(&records) {}
    void onContactNotify(const physics3d::ContactPair& pair, uint32_t events) override;

private:
    std::vector<Collision>* m_Records;
};

class BrokenJointMessage final : public physics3d::UserNotify
{
public:
    explicit BrokenJointMessage(std::vector<BrokenJointRecord>& records) : m_Records(&records) {}
    // Clears the component's (the kit joint's user data) link to its kit
    // joint, records the break and answers true: the kit releases the joint.
    bool onJointBreak(float breakingImpulse, physics3d::Joint& joint) override;

private:
    std::vector<BrokenJointRecord>* m_Records;
};

// The records of the physics scene's reports (tests read them).
PhysicsReportRecords& GetPhysicsReportRecords();

// Releases any installed reports, then installs the three on scene.
void InstallPhysicsReports(physics3d::Scene& scene);
// Takes each installed report off scene (trigger, contact, notify; scene may
// be null once gone), installs none and destroys it; the records are freed.
void ReleasePhysicsReports(physics3d::Scene* scene);
// Delivers and clears the three lists (fixed step and zero-time step).
void ProcessPhysicsReports();
// Sets the manager's report hooks to the physics scene's reports.
void UsePhysicsReportHooks();
