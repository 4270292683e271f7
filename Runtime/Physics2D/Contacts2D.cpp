/*
 * Decides which fixtures may touch and turns their touching into enter, stay and exit messages per
 * pair of colliders. Solid contacts arrive through Box2D's BeginContact and EndContact, sensor
 * pairs through UpdateSensorPairs after the step; both end in BeginPair and EndPair, which count
 * touching fixtures in one report per collider pair. ReportCollisions then moves each report's
 * state on, copies what has to be sent into m_Pending and only afterwards calls the receivers.
 * Colliders being rebuilt or removed must be announced through InvalidateCollider or
 * RemoveCollider, since reports and sensor pairs hold raw pointers to them.
 */
#include "Runtime/Physics2D/Contacts2D.h"
#include <algorithm>
#include <functional>
#include <tuple>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
Collider2D* ColliderOf(b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

// EndPair uses this to tell a real parting from a collider that was switched off or is going away;
// the second kind gets no exit message.
bool IsLiveCollider(const Collider2D* collider)
{
    const GameObject* go = collider->GetGameObjectOrNull();
    return go != nullptr && go->IsActive() && collider->GetEnabled();
}

// World velocity of the body at p.
b2Vec2 VelocityAt(const b2Body* body, const b2Vec2& p)
{
    const b2Vec2 v = body->GetLinearVelocity();
    const b2Vec2 c = body->GetWorldCenter();
    const float w = body->GetAngularVelocity();
    // Linear velocity plus the turn about the centre of mass: with v = (0, 0), w = 2 and centre
    // (0, 0), the point (3, 0) moves at (0, 6).
    return b2Vec2(v.x - w * (p.y - c.y), v.y + w * (p.x - c.x));
}

// Sensor pairs are unordered: compare by the lower (fixture, child) side first.
typedef std::tuple<const b2Fixture*, int32, const b2Fixture*, int32> SensorPairTuple;
SensorPairTuple SensorPairKey(const SensorPair2D& pair)
{
    // Both orders of a pair give one key, so sorting puts them side by side and std::unique drops
    // the second. Two children of one fixture are ordered by child index.
    const bool aFirst = std::less<const b2Fixture*>()(pair.fixtureA, pair.fixtureB) ||
                        (pair.fixtureA == pair.fixtureB && pair.childA <= pair.childB);
    return aFirst ? SensorPairTuple(pair.fixtureA, pair.childA, pair.fixtureB, pair.childB)
                  : SensorPairTuple(pair.fixtureB, pair.childB, pair.fixtureA, pair.childA);
}

bool SensorPairLess(const SensorPair2D& a, const SensorPair2D& b) { return SensorPairKey(a) < SensorPairKey(b); }
bool SensorPairSame(const SensorPair2D& a, const SensorPair2D& b) { return SensorPairKey(a) == SensorPairKey(b); }

SensorPair2D MakeSensorPair(b2Fixture* a, int32 childA, b2Fixture* b, int32 childB)
{
    return SensorPair2D{a, childA, b, childB, ColliderOf(a), ColliderOf(b)};
}

// Gathers the non-dynamic pairs around one kinematic fixture child that Box2D never pairs itself.
class KinematicPairQuery
{
public:
    KinematicPairQuery(const b2BroadPhase& broadPhase, b2Fixture* fixture, int32 child, dynamic_array<SensorPair2D>& out)
        : m_BroadPhase(broadPhase), m_Fixture(fixture), m_Child(child), m_Out(out) {}

    bool QueryCallback(int32 proxyId)
    {
        const b2FixtureProxy* proxy = static_cast<const b2FixtureProxy*>(m_BroadPhase.GetUserData(proxyId));
        b2Fixture* other = proxy->fixture;
        const b2Body* body = m_Fixture->GetBody();
        const b2Body* otherBody = other->GetBody();
        if (otherBody == body || otherBody->GetType() == b2_dynamicBody)
            return true;  // one body, or a pair the world's contacts carry
        // Two kinematic bodies find each other: keep one of the two.
        if (otherBody->GetType() == b2_kinematicBody && std::less<const b2Body*>()(otherBody, body))
            return true;
        if (GetContactFilter2D().ShouldCollide(m_Fixture, other))
            m_Out.push_back(MakeSensorPair(m_Fixture, m_Child, other, proxy->childIndex));
        return true;
    }

private:
    const b2BroadPhase& m_BroadPhase;
    b2Fixture* m_Fixture;
    int32 m_Child;
    dynamic_array<SensorPair2D>& m_Out;
};
} // namespace

// --- Filter --------------------------------------------------------------

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    // Solid fixtures need a dynamic body on at least one side. A sensor is let through without
    // one, which is what lets KinematicPairQuery pair kinematic sensors with static or kinematic
    // bodies.
    if (fixtureA->GetBody()->GetType() != b2_dynamicBody && fixtureB->GetBody()->GetType() != b2_dynamicBody &&
        !fixtureA->IsSensor() && !fixtureB->IsSensor())
        return false;
    Collider2D* colliderA = ColliderOf(fixtureA);
    Collider2D* colliderB = ColliderOf(fixtureB);
    if (colliderA == nullptr || colliderB == nullptr || !colliderA->GetEnabled() || !colliderB->GetEnabled())
        return false;
    GameObject* goA = colliderA->GetGameObjectOrNull();
    GameObject* goB = colliderB->GetGameObjectOrNull();
    if (goA == nullptr || goB == nullptr)
        return false;
    if (Physics2DSettings* settings = GetPhysics2DSettingsPtr())
        if (settings->GetIgnoreLayerCollision(goA->GetLayer(), goB->GetLayer()))
            return false;
    if (Physics2DManager* manager = GetPhysics2DManager())
        if (manager->IsIgnoringCollision(colliderA, colliderB))
            return false;
    return true;
}

// --- Listener ------------------------------------------------------------

CollisionListener2D::CollisionListener2D()
    : m_Pairs(kMemPhysics), m_Slots(kMemPhysics), m_Pending(kMemPhysics), m_SensorPairs(kMemPhysics), m_Touching(kMemPhysics) {}
CollisionListener2D::~CollisionListener2D() {}

UInt32 CollisionListener2D::HashKey(const PairKey& key)
{
    const UInt64 a = reinterpret_cast<uintptr_t>(key.first);
    const UInt64 b = reinterpret_cast<uintptr_t>(key.second);
    const UInt64 h = (a ^ (b * 0x9e3779b97f4a7c15ull)) * 0xff51afd7ed558ccdull;
    // The upper half is returned because aligned addresses have zero low bits and multiplication
    // keeps them zero. With 16-byte alignment the low 4 bits of h are 0, so a mask on them would
    // reach only one slot in 16.
    return static_cast<UInt32>(h >> 32);
}

size_t CollisionListener2D::FindSlot(const PairKey& key) const
{
    // The table size means not found, and an empty table has size 0, so callers can test slot <
    // m_Slots.size() in both cases.
    if (m_Slots.empty())
        return 0;
    const size_t mask = m_Slots.size() - 1;
    const UInt32 hash = HashKey(key);
    // Linear probing; the mask needs a power-of-two size. An erased slot does not stop the search,
    // as the wanted key may have been pushed past it, and only an empty slot proves the key
    // absent.
    for (size_t i = hash & mask;; i = (i + 1) & mask)
    {
        const PairSlot& slot = m_Slots[i];
        if (slot.index == kSlotEmpty)
            return m_Slots.size();
        if (slot.index >= 0 && slot.hash == hash && m_Pairs[slot.index].key == key)
            return i;
    }
}

Collision2DReport& CollisionListener2D::FindOrInsert(const PairKey& key)
{
    const size_t found = FindSlot(key);
    if (found < m_Slots.size())
        return m_Pairs[m_Slots[found].index].report;
    // At most half the slots live or erased, so probes stay short and always end.
    if ((m_Pairs.size() + m_ErasedSlots + 1) * 2 > m_Slots.size())
        Rehash(std::max<size_t>(64, m_Pairs.size() * 4 > m_Slots.size() ? m_Slots.size() * 2 : m_Slots.size()));
    const size_t mask = m_Slots.size() - 1;
    const UInt32 hash = HashKey(key);
    size_t i = hash & mask;
    // The key is known to be absent, so the first slot without a live index will do. Reusing an
    // erased one lowers the count that brings on a rehash.
    while (m_Slots[i].index >= 0)
        i = (i + 1) & mask;
    if (m_Slots[i].index == kSlotErased)
        --m_ErasedSlots;
    m_Slots[i] = PairSlot{hash, static_cast<int>(m_Pairs.size())};
    m_Pairs.push_back(PairEntry{key, Collision2DReport()});
    return m_Pairs.back().report;
}

void CollisionListener2D::EraseEntry(size_t index)
{
    // Must come before the copy below, because FindSlot compares against the key stored in
    // m_Pairs.
    m_Slots[FindSlot(m_Pairs[index].key)].index = kSlotErased;
    ++m_ErasedSlots;
    const size_t last = m_Pairs.size() - 1;
    if (index != last)
    {
        m_Pairs[index] = m_Pairs[last];
        // The last entry fills the gap. Its slot still says last, whose key is intact until
        // pop_back, so FindSlot can find it and point it at index.
        m_Slots[FindSlot(m_Pairs[index].key)].index = static_cast<int>(index);
    }
    m_Pairs.pop_back();
}

// Called with 64 slots or more, in powers of two. With 64 slots, adding to 32 live pairs leads to
// 128 (32 * 4 > 64), while 10 live and 22 erased keep 64 and only clear the erased marks.
void CollisionListener2D::Rehash(size_t slotCount)
{
    m_Slots.clear();
    m_Slots.resize_initialized(slotCount, PairSlot{0, kSlotEmpty});
    m_ErasedSlots = 0;
    const size_t mask = slotCount - 1;
    for (size_t index = 0; index < m_Pairs.size(); ++index)
    {
        const UInt32 hash = HashKey(m_Pairs[index].key);
        size_t i = hash & mask;
        while (m_Slots[i].index != kSlotEmpty)
            i = (i + 1) & mask;
        m_Slots[i] = PairSlot{hash, static_cast<int>(index)};
    }
}

CollisionListener2D::PairKey CollisionListener2D::MakeKey(const Collider2D* a, const Collider2D* b)
{
    // By address: the callbacks then need not read the colliders.
    return std::less<const Collider2D*>()(b, a) ? PairKey{b, a} : PairKey{a, b};
}

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    if (fixtureA->IsSensor() || fixtureB->IsSensor())
        return;  // sensor pairs come from UpdateSensorPairs
    BeginPair(ColliderOf(fixtureA), ColliderOf(fixtureB), false);
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    if (fixtureA->IsSensor() || fixtureB->IsSensor())
        return;
    EndPair(ColliderOf(fixtureA), ColliderOf(fixtureB));
}

void CollisionListener2D::BeginPair(Collider2D* colliderA, Collider2D* colliderB, bool trigger)
{
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    Collision2DReport& report = FindOrInsert(MakeKey(colliderA, colliderB));
    if (report.state == kCollision2DEntered || report.state == kCollision2DStaying)
    {
        // Further fixture pairs of the same two colliders only add to the count. Three touching
        // fixture pairs give a count of 3, and only the third EndPair ends the collider pair.
        ++report.touchingCount;
        return;
    }
    // A rebuilt collider touching again continues the pair; anything else
    // starts it (so does a rebuilt pair whose enter was never sent).
    const bool continues = report.state == kCollision2DRebuilt && report.reported;
    // Read at begin and kept, so later dispatches need not ask the fixtures, which may be gone by
    // the exit.
    report.rigidbodyA = colliderA->GetAttachedRigidbody();
    report.rigidbodyB = colliderB->GetAttachedRigidbody();
    report.colliderA = colliderA;
    report.colliderB = colliderB;
    report.touchingCount = 1;
    report.side = 0;
    report.trigger = trigger;
    report.pointCount = 0;
    report.relativeVelocity = Vector2f();
    report.state = continues ? kCollision2DStaying : kCollision2DEntered;
    if (!continues)
        report.reported = 0;
}

void CollisionListener2D::EndPair(Collider2D* colliderA, Collider2D* colliderB)
{
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    const size_t slot = FindSlot(MakeKey(colliderA, colliderB));
    if (slot >= m_Slots.size())
        return;
    const size_t index = m_Slots[slot].index;
    Collision2DReport& report = m_Pairs[index].report;
    if (--report.touchingCount > 0)
        return;
    report.touchingCount = 0;
    if (IsLiveCollider(colliderA) && IsLiveCollider(colliderB))
    {
        // InvalidateCollider marked the pair on purpose: a rebuilt one waits for BeginPair or the
        // next dispatch, and one set to none is dropped silently.
        if (report.state == kCollision2DNone || report.state == kCollision2DRebuilt)
            return;
        if (!report.reported)
            EraseEntry(index);  // began and ended between two dispatches: no message at all
        else
            report.state = kCollision2DExited;
    }
    else
        report.state = kCollision2DNone;
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    Collider2D* colliderA = ColliderOf(fixtureA);
    // Box2D calls this after BeginContact for a touching solid contact, so the report normally
    // exists by now and is refreshed on each call. When several fixture pairs touch, the last one
    // handled leaves its points and normal.
    Collision2DReport* found = Lookup(colliderA, ColliderOf(fixtureB));
    if (found == nullptr)
        return;
    Collision2DReport& report = *found;
    if (report.state != kCollision2DEntered && report.state != kCollision2DStaying && report.state != kCollision2DRebuilt)
        return;
    const b2Manifold* manifold = contact->GetManifold();
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    report.pointCount = manifold->pointCount;
    // Another fixture pair of the same colliders may have them the other way round.
    const bool same = colliderA == report.colliderA;
    const float flip = same ? 1.0f : -1.0f;
    // Box2D's normal points from fixture A to fixture B; the flip makes it run from the report's
    // colliderA to its colliderB, whichever order this contact has.
    report.normal = Vector2f(world.normal.x * flip, world.normal.y * flip);
    for (int i = 0; i < 2; ++i)
        report.points[i] = i < manifold->pointCount ? Vector2f(world.points[i].x, world.points[i].y) : Vector2f();
    if (manifold->pointCount > 0)
    {
        // A touching fixture sits on its side's rigid body's body, or on the
        // shared static body when the side has none.
        const b2Body* bodyA = (same ? fixtureA : fixtureB)->GetBody();
        const b2Body* bodyB = (same ? fixtureB : fixtureA)->GetBody();
        // Velocity of side B as seen from side A at the first point. With A at rest and B falling
        // at 5 without spin, this is (0, -5).
        const b2Vec2 relative = VelocityAt(bodyB, world.points[0]) - VelocityAt(bodyA, world.points[0]);
        report.relativeVelocity = Vector2f(relative.x, relative.y);
    }
}

void CollisionListener2D::UpdateSensorPairs(b2World& world)
{
    m_Touching.clear();
    // The contact list holds pairs whose boxes overlap, touching or not, so its entries are only
    // candidates until b2TestOverlap below. Without sensor fixtures the walk is skipped.
    for (b2Contact* contact = m_SensorFixtures > 0 ? world.GetContactList() : nullptr; contact != nullptr; contact = contact->GetNext())
    {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        if (a->IsSensor() || b->IsSensor())
            m_Touching.push_back(MakeSensorPair(a, contact->GetChildIndexA(), b, contact->GetChildIndexB()));
    }
    const b2BroadPhase& broadPhase = world.GetContactManager().m_broadPhase;
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() != b2_kinematicBody || !body->IsEnabled())
            continue;
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            for (int32 child = 0; child < fixture->GetShape()->GetChildCount(); ++child)
            {
                // The query goes by the broad phase's enlarged boxes, so it too gives candidates
                // only. A chain shape has one child per segment, each with its own box.
                KinematicPairQuery query(broadPhase, fixture, child, m_Touching);
                broadPhase.Query(&query, fixture->GetAABB(child));
            }
    }
    // Keep the candidates that overlap at the end-of-step transforms.
    size_t kept = 0;
    for (const SensorPair2D& pair : m_Touching)
        if (b2TestOverlap(pair.fixtureA->GetShape(), pair.childA, pair.fixtureB->GetShape(), pair.childB,
                          pair.fixtureA->GetBody()->GetTransform(), pair.fixtureB->GetBody()->GetTransform()))
            m_Touching[kept++] = pair;
    m_Touching.resize_uninitialized(kept);
    // std::unique needs equal pairs side by side, and the two binary searches below need both
    // lists sorted by the same key.
    std::sort(m_Touching.begin(), m_Touching.end(), SensorPairLess);
    m_Touching.resize_uninitialized(std::unique(m_Touching.begin(), m_Touching.end(), SensorPairSame) - m_Touching.begin());

    // Begins before ends, so a collider pair whose touching moves from one
    // fixture to another stays without an exit.
    for (const SensorPair2D& pair : m_Touching)
        if (!std::binary_search(m_SensorPairs.begin(), m_SensorPairs.end(), pair, SensorPairLess))
            BeginPair(pair.colliderA, pair.colliderB, true);
    // If a collider leaves one fixture and reaches another of the same collider in one step, the
    // count goes 1, 2, 1 and does not touch 0.
    for (const SensorPair2D& pair : m_SensorPairs)
        if (!std::binary_search(m_Touching.begin(), m_Touching.end(), pair, SensorPairLess))
            EndPair(pair.colliderA, pair.colliderB);
    m_SensorPairs.swap(m_Touching);
    m_Touching.clear();
}

void CollisionListener2D::ReportCollisions()
{
    // Erasing moves the last entry into place i, which is then visited.
    for (size_t i = 0; i < m_Pairs.size();)
    {
        // Messages are only collected in this loop; receivers run afterwards, as a message can
        // rebuild or destroy a collider and so change or erase entries of m_Pairs.
        Collision2DReport& report = m_Pairs[i].report;
        switch (report.state)
        {
        case kCollision2DRebuilt:
            if (!report.reported)
            {
                EraseEntry(i);  // no exit for a pair whose enter was never sent
                continue;
            }
            report.state = kCollision2DExited;  // the rebuilt collider no longer touches
            [[fallthrough]];
        case kCollision2DExited:
            m_Pending.push_back(report);
            [[fallthrough]];
        // Left by InvalidateCollider, or by EndPair on a collider that is no longer live: the
        // entry goes without a message.
        case kCollision2DNone:
            EraseEntry(i);
            continue;
        default:
        {
            // Marks that the enter has been handed out, which is what later entitles the pair to
            // an exit and lets a rebuilt one continue.
            report.reported = 1;
            // Stay messages pause only when both sides have a rigid body and both rest. A body
            // lying on a collider without a rigid body has no second one to ask, so its stays go
            // on.
            const bool resting = report.state == kCollision2DStaying && report.rigidbodyA != nullptr &&
                                 report.rigidbodyB != nullptr && report.rigidbodyA->IsResting() &&
                                 report.rigidbodyB->IsResting();
            if (!resting)
                m_Pending.push_back(report);
            // Done after the push, so the pending copy still says entered the first time while the
            // stored report moves on to staying.
            report.state = kCollision2DStaying;
            ++i;
        }
        }
    }

    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const bool deleteStopsCallbacks = settings == nullptr || settings->m_DeleteStopsCallbacks;
    // Receivers cannot add reports (no step runs during dispatch), so indices stay valid.
    for (size_t i = 0; i < m_Pending.size(); ++i)
        SendReport(i, deleteStopsCallbacks);
    m_Pending.clear();
}

void CollisionListener2D::SendReport(size_t index, bool deleteStopsCallbacks)
{
    Collision2DReport& report = m_Pending[index];
    const MessageIdentifier* message;
    if (report.trigger)
        message = report.state == kCollision2DEntered ? &kOnTriggerEnter2D
                  : report.state == kCollision2DExited ? &kOnTriggerExit2D
                                                       : &kOnTriggerStay2D;
    else
        message = report.state == kCollision2DEntered ? &kOnCollisionEnter2D
                  : report.state == kCollision2DExited ? &kOnCollisionExit2D
                                                       : &kOnCollisionStay2D;

    // A collider on its rigid body's game object hears the message through the body.
    struct Receiver
    {
        Component* component;
        bool sideA;
    };
    // Two sides with at most a body and a collider each, hence 4. A collider on a child of its
    // body's object adds both, one on the same object adds the body alone, and one without a body
    // adds itself.
    Receiver receivers[4];
    int count = 0;
    auto add = [&](Rigidbody2D* body, Collider2D* collider, bool sideA) {
        if (body != nullptr)
            receivers[count++] = Receiver{body, sideA};
        if (collider != nullptr && (body == nullptr || collider->GetGameObjectOrNull() != body->GetGameObjectOrNull()))
            receivers[count++] = Receiver{collider, sideA};
    };
    add(report.rigidbodyA, report.colliderA, true);
    add(report.rigidbodyB, report.colliderB, false);

    for (int r = 0; r < count; ++r)
    {
        // A receiver (of this report or an earlier one) removed one of the pair's objects.
        if (deleteStopsCallbacks && m_Pending[index].state == kCollision2DNone)
            break;
        Collision2DReport& current = m_Pending[index];
        MessageData data;
        // A trigger receiver gets just the other side's collider; a collision receiver gets the
        // whole report, with side telling which half is its own.
        if (current.trigger)
            data = MessageData::Pointer(receivers[r].sideA ? current.colliderB : current.colliderA, kCollider2DClassID);
        else
        {
            current.side = receivers[r].sideA ? 1 : 0;
            data = MessageData::Pointer(&current, kMessageParameterCollision2D);
        }
        receivers[r].component->SendMessageAny(*message, data);
    }
}

template<class Match>
void CollisionListener2D::BlankPending(Match match)
{
    // Entries are marked rather than removed, because SendReport may be working by index in this
    // array when a receiver causes the call.
    for (Collision2DReport& report : m_Pending)
        if (match(report))
            report.state = kCollision2DNone;
}

template<class Match>
void CollisionListener2D::EraseReports(Match match)
{
    for (size_t i = 0; i < m_Pairs.size();)
        if (match(m_Pairs[i].report))
            EraseEntry(i);
        else
            ++i;
    BlankPending(match);
}

void CollisionListener2D::InvalidateCollider(Collider2D* collider, int state)
{
    auto contains = [collider](const Collision2DReport& report) {
        return report.colliderA == collider || report.colliderB == collider;
    };
    for (PairEntry& entry : m_Pairs)
        if (Collision2DReport& report = entry.report; contains(report) && report.state != kCollision2DNone)
            report.state = state;
    BlankPending(contains);
    // Its fixtures are about to go: end their sensor pairs while they exist.
    size_t kept = 0;
    // A new fixture can get a freed one's address, and pairs are compared by address, so a stale
    // entry could hide a new begin. The compaction keeps the order that the binary searches rely
    // on.
    for (size_t i = 0; i < m_SensorPairs.size(); ++i)
    {
        const SensorPair2D pair = m_SensorPairs[i];
        if (pair.colliderA == collider || pair.colliderB == collider)
            EndPair(pair.colliderA, pair.colliderB);
        else
            m_SensorPairs[kept++] = pair;
    }
    m_SensorPairs.resize_uninitialized(kept);
}

void CollisionListener2D::RemoveCollider(Collider2D* collider)
{
    EraseReports([collider](const Collision2DReport& report) {
        return report.colliderA == collider || report.colliderB == collider;
    });
    // Normally gone already (InvalidateCollider); never left pointing at lost fixtures.
    m_SensorPairs.erase(std::remove_if(m_SensorPairs.begin(), m_SensorPairs.end(),
                                       [collider](const SensorPair2D& pair) {
                                           return pair.colliderA == collider || pair.colliderB == collider;
                                       }),
                        m_SensorPairs.end());
}

void CollisionListener2D::RemoveRigidbody(Rigidbody2D* body)
{
    // Reports keep the rigid bodies seen at BeginPair, and ReportCollisions calls IsResting on
    // them, so a removed body must not stay behind.
    EraseReports([body](const Collision2DReport& report) { return report.rigidbodyA == body || report.rigidbodyB == body; });
}

void CollisionListener2D::Clear()
{
    // The listener outlives the world: its storage goes too, so nothing
    // labelled stays allocated after the module's clean-up.
    dynamic_array<PairEntry>(m_Pairs.get_label()).swap(m_Pairs);
    dynamic_array<PairSlot>(m_Slots.get_label()).swap(m_Slots);
    m_ErasedSlots = 0;
    m_SensorFixtures = 0;  // the world's fixtures go with it
    dynamic_array<Collision2DReport>(m_Pending.get_label()).swap(m_Pending);
    dynamic_array<SensorPair2D>(m_SensorPairs.get_label()).swap(m_SensorPairs);
    dynamic_array<SensorPair2D>(m_Touching.get_label()).swap(m_Touching);
}

Collision2DReport* CollisionListener2D::Lookup(const Collider2D* a, const Collider2D* b)
{
    if (a == nullptr || b == nullptr)
        return nullptr;
    // The pointer leads into m_Pairs and holds only until the next insert or erase.
    const size_t slot = FindSlot(MakeKey(a, b));
    return slot < m_Slots.size() ? &m_Pairs[m_Slots[slot].index].report : nullptr;
}

const Collision2DReport* CollisionListener2D::FindReport(const Collider2D* a, const Collider2D* b) const
{
    return const_cast<CollisionListener2D*>(this)->Lookup(a, b);
}

CollisionListener2D& GetCollisionListener2D()
{
    // Built on the first call, which may come from s_ContactsInstalled during static
    // initialisation, so it does not depend on the order in which source files initialise.
    static CollisionListener2D listener;
    return listener;
}

ContactFilter2D& GetContactFilter2D()
{
    static ContactFilter2D filter;
    return filter;
}

namespace
{
void UpdateSensorPairsHook()
{
    if (b2World* world = GetPhysics2DWorld())
        GetCollisionListener2D().UpdateSensorPairs(*world);
}
void ReportCollisionsHook() { GetCollisionListener2D().ReportCollisions(); }
} // namespace

void InstallPhysics2DContacts()
{
    Physics2DContactHooks hooks;
    hooks.listener = &GetCollisionListener2D();
    hooks.filter = &GetContactFilter2D();
    // This hook gathers the sensor pairs and has to run before reportCollisions, or their enters
    // and exits would wait for the next dispatch.
    hooks.afterWorldStep = &UpdateSensorPairsHook;
    hooks.reportCollisions = &ReportCollisionsHook;
    SetPhysics2DContactHooks(hooks);
}

namespace
{
// The hooks are plain data in the manager (constant-initialised), so the
// contacts can join it during static initialisation, before any world exists.
const bool s_ContactsInstalled = (InstallPhysics2DContacts(), true);
} // namespace
