#pragma once
// The 2D physics module's one world and the manager that steps it: one world
// step per fixed step, the simulated poses written back to the transforms
// (parents before children), interpolation or extrapolation between steps,
// and the contact reports handed to the contacts code after each step.
// The module state lives between InitializePhysics2DManager and
// CleanupPhysics2DManager (the class callbacks of Physics2DSettings).
// Main thread only.
#include <unordered_set>
#include <utility>
#include <box2d/box2d.h>
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Scene/Physics2DInterface.h"

class Rigidbody2D;
class Collider2D;
// The queries' types (their owner's): a 3D ray (origin, direction) and the
// native hit record.
class Ray;
struct RaycastHit2D;
// The default alignment of dynamic_array, spelled out for the incomplete hit type.
typedef dynamic_array<RaycastHit2D, 16> RaycastHit2DList;

// The contacts code's part of the step, installed by it (see
// SetPhysics2DContactHooks). Every member may be null.
struct Physics2DContactHooks
{
    // The world's contact listener and contact filter (static objects).
    b2ContactListener* listener = nullptr;
    b2ContactFilter* filter = nullptr;
    // Right after each b2World::Step: the module's own sensor-pair update.
    void (*afterWorldStep)() = nullptr;
    // After the transforms are written, with immediate destruction refused:
    // the collected reports become messages.
    void (*reportCollisions)() = nullptr;
};

// Stores the hooks; when the world exists its listener and filter are set
// at once, else at its creation.
void SetPhysics2DContactHooks(const Physics2DContactHooks& hooks);
const Physics2DContactHooks& GetPhysics2DContactHooks();

class Physics2DManager : public IPhysics2D
{
public:
    static constexpr int kDepthBucketCount = 64;

    Physics2DManager();
    ~Physics2DManager() override;

    // One fixed step (the 2D step entry of the module hook table).
    void Step() override;
    // Once per frame after the fixed-step loop.
    void Interpolate() override;

    // Into the bucket of its transform's depth (63 for deeper ones), through
    // its depth node; marks the rigid-body set changed. On body creation and
    // parent changes. The step uses Rigidbody2D's SavePose,
    // WriteBodyPoseToTransform and InterpolatePose for the per-body work.
    void AddRigidbody(Rigidbody2D* body);
    // Out of both lists; marks the set changed. On body destruction.
    void RemoveRigidbody(Rigidbody2D* body);

    // Switches the "OnTransformChanged" handler of every concrete collider
    // class on or off and stores the state.
    void SetColliderTransformMessages(bool on);
    bool GetColliderTransformMessages() const { return m_ColliderTransformMessages != 0; }

    // False when either is null or both are the same.
    bool IsIgnoringCollision(const Collider2D* a, const Collider2D* b) const;
    // Every pair containing the collider; on collider deactivation.
    void RemoveIgnoredCollisions(const Collider2D* collider);
    // Nothing in the engine inserts pairs; tests do, through this.
    void InsertIgnoredCollisionForTests(const Collider2D* a, const Collider2D* b);

    // The queries (Physics2DQueries.cpp).
    int GetRayIntersection(const Ray& ray, float distance, int layerMask, RaycastHit2D* results, int capacity);
    int GetRayIntersectionAll(const Ray& ray, float distance, int layerMask, RaycastHit2DList& out);
    int Raycast(const Vector2f& start, const Vector2f& end, int layerMask, float minDepth, float maxDepth,
                RaycastHit2DList& out);
    int OverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                     dynamic_array<Collider2D*>& out);

    // Read by tests and the bench.
    const IntrusiveList<Rigidbody2D>& GetDepthBucket(int depth) const { return m_DepthBuckets[depth]; }
    const IntrusiveList<Rigidbody2D>& GetInterpolationList() const { return m_InterpolationList; }
    const dynamic_array<SInt32>& GetColliderClasses() const { return m_ColliderClasses; }
    bool GetRigidbodySetChanged() const { return m_RigidbodySetChanged != 0; }

private:
    typedef std::pair<const Collider2D*, const Collider2D*> ColliderPair;
    struct ColliderPairHash
    {
        size_t operator()(const ColliderPair& pair) const;
    };
    static ColliderPair MakePairKey(const Collider2D* a, const Collider2D* b);

    std::unordered_set<ColliderPair, ColliderPairHash> m_IgnoredPairs;
    IntrusiveList<Rigidbody2D> m_DepthBuckets[kDepthBucketCount];
    IntrusiveList<Rigidbody2D> m_InterpolationList;
    dynamic_array<SInt32> m_ColliderClasses;
    UInt8 m_ColliderTransformMessages = 1;
    UInt8 m_RigidbodySetChanged = 1;
};

// Creates the manager (published as IPhysics2D), the world with gravity
// (0, -9.81), the listener and filter, the shared static body, and installs
// the two hooks. A second call does nothing.
void InitializePhysics2DManager();
// Puts the manager's Step and Interpolate into the module hook table's 2D
// step and 2D interpolation entries (part of the creation).
void InstallPhysics2DHooks();
// Deletes the world (every body, fixture and joint), then the manager;
// clears IPhysics2D and the hooks.
void CleanupPhysics2DManager();

// Null outside the module's lifetime.
b2World* GetPhysics2DWorld();
// The static body every collider without a rigid body puts its fixtures on.
b2Body* GetPhysics2DStaticBody();
Physics2DManager* GetPhysics2DManager();
