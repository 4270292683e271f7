#pragma once
// 2D contacts: which fixture pairs may collide (ContactFilter2D), the fold of
// Box2D's contact events into one report per collider pair
// (CollisionListener2D), and the six 2D messages sent after each step.
//
// Sensors are not left to Box2D: it updates them before the solver and never
// pairs two non-dynamic bodies. The listener keeps its own record of touching
// sensor pairs (fixture and child per side); after each world step
// UpdateSensorPairs tests the world's sensor contacts and the pairs found
// around kinematic fixtures with b2TestOverlap at the new transforms and
// raises begin and end from the difference. Box2D's own sensor begin and end
// are ignored. Main thread; the callbacks run inside the world step.
#include <cstddef>
#include <box2d/box2d.h>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Collider2D;
class Rigidbody2D;

enum Collision2DState : int
{
    kCollision2DNone = 0,
    kCollision2DEntered = 1,
    kCollision2DExited = 2,
    kCollision2DStaying = 3,
    kCollision2DRebuilt = 4,  // the collider's fixtures were rebuilt
};

// One per collider pair; A and B in the fixture order of the contact that
// began the pair. The argument of the three collision messages.
struct Collision2DReport
{
    Rigidbody2D* rigidbodyA = nullptr;  // null on the shared static body
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    int pointCount = 0;     // of the last pre-solve; 0 for triggers
    int touchingCount = 0;  // touching Box2D contacts (or sensor pairs) between the two
    Vector2f normal;        // from A to B
    Vector2f points[2];
    Vector2f relativeVelocity;  // B minus A at the first point
    int state = kCollision2DNone;
    UInt8 side = 0;  // 1 while delivered to the A side
    UInt8 trigger = 0;
    UInt8 reported = 0;  // an enter was dispatched
};

// Filtering is entirely the module's: Box2D's groups and categories are not used.
class ContactFilter2D : public b2ContactFilter
{
public:
    // A dynamic body or a sensor; both colliders enabled; layers collide;
    // the pair is not ignored.
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

// A touching sensor pair as the listener records it. The fixtures identify
// it; the colliders are what begin and end report on.
struct SensorPair2D
{
    b2Fixture* fixtureA;
    int32 childA;
    b2Fixture* fixtureB;
    int32 childB;
    Collider2D* colliderA;
    Collider2D* colliderB;
};

class CollisionListener2D : public b2ContactListener
{
public:
    CollisionListener2D();
    ~CollisionListener2D() override;

    // Box2D's callbacks; sensor contacts are ignored here (UpdateSensorPairs).
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override {}

    // After each world step (after the time-of-impact phase): begins and ends
    // of sensor pairs at the new transforms.
    void UpdateSensorPairs(b2World& world);
    // Once after each step while immediate destruction is refused: sends the
    // collected reports and empties the pending list.
    void ReportCollisions();

    // The collider's fixtures go away: its map entries with a non-zero state
    // get `state` (4 rebuilt, 0 removed), its pending reports state 0, and
    // its sensor pairs end.
    void InvalidateCollider(Collider2D* collider, int state);
    // Collider deactivated: its entries erased, its pending reports state 0.
    void RemoveCollider(Collider2D* collider);
    // Body removed: entries referring to it erased, pending reports state 0.
    void RemoveRigidbody(Rigidbody2D* body);
    // The world is going away: every record, report and sensor pair dropped.
    void Clear();
    // Colliders count the sensor fixtures they put into the world: without
    // any, the sensor update skips the walk over the world's contacts.
    void AddSensorFixtures(int delta) { m_SensorFixtures += delta; }

    // The pair's entry, in either order; null when there is none.
    const Collision2DReport* FindReport(const Collider2D* a, const Collider2D* b) const;
    size_t GetReportCount() const { return m_Pairs.size(); }
    size_t GetSensorPairCount() const { return m_SensorPairs.size(); }

private:
    struct PairKey
    {
        const Collider2D* first;  // the lower address
        const Collider2D* second;
        bool operator==(const PairKey& other) const { return first == other.first && second == other.second; }
    };
    struct PairEntry
    {
        PairKey key;
        Collision2DReport report;
    };
    // Open addressing over the dense entries: Box2D asks for a pair in every
    // begin, end and pre-solve, so the slots are small (the key is checked in
    // the entry, which the caller reads next anyway).
    struct PairSlot
    {
        UInt32 hash;
        int index;  // into m_Pairs; kSlotEmpty or kSlotErased
    };
    enum { kSlotEmpty = -1, kSlotErased = -2 };
    static PairKey MakeKey(const Collider2D* a, const Collider2D* b);
    static UInt32 HashKey(const PairKey& key);
    size_t FindSlot(const PairKey& key) const;  // m_Slots.size() when absent
    Collision2DReport& FindOrInsert(const PairKey& key);  // a new entry is zeroed
    void EraseEntry(size_t index);  // the last entry moves into its place
    void Rehash(size_t slotCount);
    Collision2DReport* Lookup(const Collider2D* a, const Collider2D* b);  // null also for a null collider

    // By colliders, so that sensor records never read fixtures that may be gone.
    void BeginPair(Collider2D* colliderA, Collider2D* colliderB, bool trigger);
    void EndPair(Collider2D* colliderA, Collider2D* colliderB);
    void SendReport(size_t index, bool deleteStopsCallbacks);
    // Pending reports that match get state 0; EraseReports also erases the matching entries.
    template<class Match> void BlankPending(Match match);
    template<class Match> void EraseReports(Match match);

    dynamic_array<PairEntry> m_Pairs;  // no order between pairs
    dynamic_array<PairSlot> m_Slots;   // a power of two in size, or empty
    size_t m_ErasedSlots = 0;
    int m_SensorFixtures = 0;
    dynamic_array<Collision2DReport> m_Pending;
    dynamic_array<SensorPair2D> m_SensorPairs;  // sorted (SensorPairLess)
    dynamic_array<SensorPair2D> m_Touching;     // scratch of UpdateSensorPairs
};

// The module's one listener and one filter, alive for the whole process.
CollisionListener2D& GetCollisionListener2D();
ContactFilter2D& GetContactFilter2D();

// Gives the manager the listener, the filter, the sensor-pair update after
// each world step and the dispatch (SetPhysics2DContactHooks). Done at
// program start; again after the hooks were cleared. Idempotent.
void InstallPhysics2DContacts();
