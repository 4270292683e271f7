/*
 * Builds and tears down the Box2D fixtures behind a 2D collider, and checks polygon points before
 * Box2D sees them. Changes to the trigger flag, material, transform or load state lead to
 * Recreate, which destroys the fixtures and calls the subclass's Create. Create gets a body and a
 * matrix from FindAttachedBody and hands its shapes to CreateFixtures, which fills m_Fixtures. The
 * contact listener must hear of a rebuild before the fixtures go, so that it can tell a rebuilt
 * pair from an ended one. Fixtures cannot be changed while the world is locked in a step.
 */
#include "Runtime/Physics2D/Collider2D.h"
#include <cfloat>
#include <cmath>
#include <box2d/box2d.h>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Contacts2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scene/Transform.h"

namespace collider2d
{
// Post-load modes that rebuild: loaded, made from code, rebuilt in place.
constexpr int kPostLoadLoaded = 0;
constexpr int kPostLoadCreated = 4;
constexpr int kPostLoadRebuilt = 16;

// 2.3's polygon weld (squared): shapes come out as they were authored.
constexpr float kWeldSquared = 0.0025f;
constexpr float kMinEdgeSquared = FLT_EPSILON * FLT_EPSILON;

// Box2D asserts on fixture changes inside its step: refused with an error.
bool RefuseWhileStepping(const Collider2D* collider)
{
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr || !world->IsLocked())
        return false;
    ErrorStringObject("Cannot change 2D collider fixtures while the 2D world is stepping.", collider);
    return true;
}

inline float Cross(const Vector2f& a, const Vector2f& b) { return a.x * b.y - a.y * b.x; }

void OnTransformChangedMessage(Object& receiver, int, MessageData& data)
{
    static_cast<Collider2D&>(receiver).TransformChanged(data.GetInt());
}

void OnLayersChangedMessage(Object& receiver, int, MessageData&)
{
    static_cast<Collider2D&>(receiver).LayersChanged();
}

// The rigid body of gameObject when its body exists, it is not `ignored` and
// its game object is active.
Rigidbody2D* BodyOwner(GameObject& gameObject, Rigidbody2D* ignored)
{
    Rigidbody2D* body = gameObject.QueryComponent<Rigidbody2D>();
    // A body left out here lets FindAttachedBody go on to the next ancestor, so a collider whose
    // nearest rigid body is inactive or being removed lands on one further up.
    if (body == nullptr || body == ignored || body->GetBody() == nullptr || !gameObject.IsActive())
        return nullptr;
    return body;
}
} // namespace collider2d

using namespace collider2d;

Collider2D::Collider2D(MemLabelId label, int mode) : Super(label, mode), m_Fixtures(kMemPhysics) {}

Collider2D::~Collider2D()
{
    DestroyFixtures(false);
}

void Collider2D::Reset()
{
    Super::Reset();
    m_Material = NamedPPtr<"PPtr<PhysicsMaterial2D>">();
    m_IsTrigger = false;
}

void Collider2D::PostLoad(int mode)
{
    Super::PostLoad(mode);
    GameObject* gameObject = GetGameObjectOrNull();
    // Only a rebuild in place keeps the pairs, so colliders that still touch afterwards go on with
    // their stay messages rather than get a new enter.
    if (gameObject != nullptr && gameObject->IsActive() &&
        (mode == kPostLoadLoaded || mode == kPostLoadCreated || mode == kPostLoadRebuilt))
        Recreate(mode == kPostLoadRebuilt, nullptr);
}

void Collider2D::Deactivate(int deactivationMode)
{
    Super::Deactivate(deactivationMode);
    // The pairs are erased outright here, so no exit message follows for a collider that is
    // deactivated.
    GetCollisionListener2D().RemoveCollider(this);
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveIgnoredCollisions(this);
}

void Collider2D::AddToManager()
{
    // CreateFixtures forgets the old array without destroying anything, so building on top of
    // existing fixtures would leave those on the body with no owner.
    if (m_Fixtures.empty())
        Create(nullptr);
}

void Collider2D::RemoveFromManager()
{
    DestroyFixtures(false);
}

void Collider2D::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChangedMessage, kMessageParameterInt);
    RegisterMessageHandler(kClassID, kOnLayersChanged, &OnLayersChangedMessage, kMessageParameterNone);
}

void Collider2D::Recreate(bool keepPairs, Rigidbody2D* ignored)
{
    // Checked before anything is touched, so a refusal leaves the old fixtures whole rather than
    // half rebuilt.
    if (RefuseWhileStepping(this))
        return;
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject == nullptr || !gameObject->IsActive())
    {
        DestroyFixtures(false);
        return;
    }
    DestroyFixtures(GetEnabled() && keepPairs);
    if (GetEnabled())
        Create(ignored);
}

void Collider2D::DestroyFixtures(bool keepPairs)
{
    if (m_Fixtures.empty())
        return;
    if (RefuseWhileStepping(this))
        return;
    // DestroyFixture makes Box2D call EndContact for each touching contact. With the pairs already
    // marked as rebuilt or none, EndPair does not turn them into exits.
    GetCollisionListener2D().InvalidateCollider(this, keepPairs ? kCollision2DRebuilt : kCollision2DNone);
    // The world owns the fixtures: once it is gone they are too.
    if (GetPhysics2DWorld() != nullptr)
    {
        b2Body* body = m_Fixtures[0]->GetBody();
        for (b2Fixture* fixture : m_Fixtures)
        {
            // The fixture's own flag counts, not m_IsTrigger: SetIsTrigger has already stored the
            // new value when the old fixtures are destroyed here.
            if (fixture->IsSensor())
                GetCollisionListener2D().AddSensorFixtures(-1);
            body->DestroyFixture(fixture);
        }
        // Box2D reset the mass data; the rigid body's rule goes back on.
        if (Rigidbody2D* owner = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer))
            owner->UpdateMassData();
    }
    m_Fixtures.clear();
}

b2Body* Collider2D::FindAttachedBody(Rigidbody2D* ignored, Matrix4x4f& matrix) const
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject == nullptr || !gameObject->IsActive() || GetPhysics2DWorld() == nullptr)
        return nullptr;
    Transform* transform = gameObject->QueryComponent<Transform>();
    if (Rigidbody2D* own = BodyOwner(*gameObject, ignored))
    {
        // The body carries the position and rotation of this game object, so only the scale is
        // left to apply to the shape.
        matrix.SetScale(transform->GetLossyScale());
        return own->GetBody();
    }
    for (Transform* parent = transform->GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        GameObject* ancestor = parent->GetGameObjectOrNull();
        Rigidbody2D* owner = ancestor != nullptr ? BodyOwner(*ancestor, ignored) : nullptr;
        if (owner == nullptr)
            continue;
        // The ancestor's scale stays in the result, because it is part of this collider's world
        // matrix and is not divided out. For an unrotated ancestor at (10, 0) with scale 2 and a
        // child at local (1, 0), the child's world x is 12 and its place on the body is (2, 0).
        MultiplyMatrices4x4(parent->GetWorldToLocalMatrixNoScale(), transform->GetLocalToWorldMatrix(), matrix);
        return owner->GetBody();
    }
    matrix = transform->GetLocalToWorldMatrix();
    return GetPhysics2DStaticBody();
}

PhysicsMaterial2D* Collider2D::GetMaterial() const
{
    return PPtr<PhysicsMaterial2D>(m_Material.GetInstanceID()).Dereference();
}

void Collider2D::SetMaterial(PhysicsMaterial2D* material)
{
    m_Material = NamedPPtr<"PPtr<PhysicsMaterial2D>">(material != nullptr ? material->GetInstanceID() : 0);
    Recreate(true, nullptr);
}

void Collider2D::SetIsTrigger(bool value)
{
    m_IsTrigger = value;
    Recreate(true, nullptr);
}

void Collider2D::CreateFixtures(b2FixtureDef& def, b2Body* body, const b2Shape* const* shapes, int shapeCount)
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject == nullptr || !gameObject->IsActive() || !GetEnabled() || body == nullptr)
        return;
    if (RefuseWhileStepping(this))
        return;
    PhysicsMaterial2D* material = GetMaterial();
    Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    if (material == nullptr && settings != nullptr)
        material = PPtr<PhysicsMaterial2D>(settings->m_DefaultMaterial.GetInstanceID()).Dereference();
    def.friction = material != nullptr ? material->GetFriction() : kCollider2DDefaultFriction;
    def.restitution = material != nullptr ? material->GetBounciness() : kCollider2DDefaultRestitution;
    def.restitutionThreshold = GetPhysics2DTunables().velocityThreshold;
    def.density = 1.0f;
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    def.isSensor = m_IsTrigger;

    m_Fixtures.clear();
    if (shapes != nullptr)
    {
        m_Fixtures.reserve(shapeCount);
        for (int i = 0; i < shapeCount; ++i)
        {
            // CreateFixture clones the shape, so the caller's shapes and def may be locals that
            // die after this call.
            def.shape = shapes[i];
            m_Fixtures.push_back(body->CreateFixture(&def));
        }
    }
    else if (def.shape != nullptr)
        m_Fixtures.push_back(body->CreateFixture(&def));
    // Kept level with the decrements in DestroyFixtures. At zero the listener skips its walk over
    // the world's contacts.
    if (m_IsTrigger)
        GetCollisionListener2D().AddSensorFixtures(static_cast<int>(m_Fixtures.size()));
    if (Rigidbody2D* owner = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer))
        owner->UpdateMassData();
}

Rigidbody2D* Collider2D::GetAttachedRigidbody() const
{
    if (m_Fixtures.empty())
        return nullptr;
    b2Body* body = m_Fixtures[0]->GetBody();
    if (body->GetType() == b2_staticBody)
        return nullptr;
    return reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer);
}

bool Collider2D::OverlapPoint(const Vector2f& p) const
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject == nullptr || !gameObject->IsActive() || !std::isfinite(p.x) || !std::isfinite(p.y))
        return false;
    for (b2Fixture* fixture : m_Fixtures)
        if (fixture->TestPoint(b2Vec2(p.x, p.y)))
            return true;
    return false;
}

void Collider2D::TransformChanged(int flags)
{
    Physics2DManager* manager = GetPhysics2DManager();
    if (manager != nullptr && !manager->GetColliderTransformMessages())
        return;
    if ((flags & kParentChanged) != 0)
    {
        // The fixtures' present body is compared with the one a new search finds. A new parent
        // under the same rigid body is not enough to rebuild; the flags below decide then.
        if (GetAttachedRigidbody() != Rigidbody2D::FindAttachedRigidbody(GetGameObjectOrNull(), nullptr))
        {
            Recreate(true, nullptr);
            return;
        }
    }
    if ((flags & (kPositionChanged | kRotationChanged | kScaleChanged)) != 0)
        Recreate(true, nullptr);
}

void Collider2D::LayersChanged()
{
    // Refilter has Box2D ask ShouldCollide again about the existing contacts, so a layer change
    // takes effect without a rebuild and the fixtures stay the same.
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
}

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Collider2D)

bool IsValidConvexPolygon2D(const Vector2f* points, int n, Vector2f* hull, int* hullCount)
{
    if (points == nullptr || n < 3 || n > b2_maxPolygonVertices)
        return false;

    // Weld: a point counts once it is far enough from every point kept so far.
    Vector2f kept[b2_maxPolygonVertices];
    int keptCount = 0;
    for (int i = 0; i < n; ++i)
    {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return false;
        bool unique = true;
        // Distance is measured to kept points only, so a dropped point shields nothing. On a line
        // at x = 0, 0.03 and 0.06, the second is dropped (0.0009 < 0.0025) but the third stays
        // (0.0036).
        for (int j = 0; j < keptCount && unique; ++j)
            unique = SqrMagnitude(points[i] - kept[j]) >= kWeldSquared;
        if (unique)
            kept[keptCount++] = points[i];
    }
    if (keptCount < 3)
        return false;

    // Gift wrapping from the rightmost point (lowest on ties), as Box2D does.
    int start = 0;
    for (int i = 1; i < keptCount; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    int order[b2_maxPolygonVertices + 1];
    int m = 0;
    int current = start;
    for (;;)
    {
        // Rounding could keep the walk from closing. The bound stops it after 9 entries, which is
        // just what order holds for 8 points.
        if (m > b2_maxPolygonVertices)
            return false;
        order[m++] = current;
        int next = current == 0 ? 1 : 0;
        for (int j = 0; j < keptCount; ++j)
        {
            if (j == current)
                continue;
            Vector2f r = kept[next] - kept[current];
            Vector2f v = kept[j] - kept[current];
            float c = Cross(r, v);
            // A negative cross product puts j to the right of the present edge, so the walk leaves
            // the other points on its left and runs counter-clockwise. On a tie the farther point
            // wins, which drops points in the middle of an edge. For the unit square it starts at
            // (1, 0) and goes to (1, 1), (0, 1), (0, 0).
            if (c < 0.0f || (c == 0.0f && SqrMagnitude(v) > SqrMagnitude(r)))
                next = j;
        }
        current = next;
        if (current == start)
            break;
    }
    // Points on one line wrap there and back and give m = 2, as (0, 0), (1, 0), (2, 0) do.
    if (m < 3 || m > b2_maxPolygonVertices)
        return false;

    Vector2f wrapped[b2_maxPolygonVertices];
    for (int i = 0; i < m; ++i)
        wrapped[i] = kept[order[i]];
    if (!IsValidPolygonHull2D(wrapped, m))
        return false;

    if (hull != nullptr)
        for (int i = 0; i < m; ++i)
            hull[i] = wrapped[i];
    if (hullCount != nullptr)
        *hullCount = m;
    return true;
}

bool IsValidPolygonHull2D(const Vector2f* hull, int m)
{
    if (hull == nullptr || m < 3 || m > b2_maxPolygonVertices)
        return false;
    for (int i = 0; i < m; ++i)
        if (SqrMagnitude(hull[(i + 1) % m] - hull[i]) <= kMinEdgeSquared)
            return false;
    // The area both as the shoelace sum and as Box2D's fan about the first
    // vertex: its centroid step asserts on the latter.
    float area = 0.0f;
    float fanArea = 0.0f;
    for (int i = 0; i < m; ++i)
    {
        const Vector2f& a = hull[i];
        const Vector2f& b = hull[(i + 1) % m];
        // Counter-clockwise corners give a positive sum: the unit square adds up to 2 and halves
        // to 1, while the same corners clockwise give -1 and fail. Far from the origin these
        // products are large and round off, which the fan about hull[0] suffers from less.
        area += Cross(a, b);
        fanArea += Cross(a - hull[0], b - hull[0]);
    }
    area *= 0.5f;
    fanArea *= 0.5f;
    return area > FLT_EPSILON && std::isfinite(area) && fanArea > FLT_EPSILON;
}

// Uses the hull, not the caller's points: after welding and wrapping it can have fewer points and
// another order.
bool SetValidPolygonShape(b2PolygonShape& shape, const Vector2f* points, int n)
{
    Vector2f hull[b2_maxPolygonVertices];
    int count = 0;
    if (!IsValidConvexPolygon2D(points, n, hull, &count))
        return false;
    b2Vec2 vertices[b2_maxPolygonVertices];
    for (int i = 0; i < count; ++i)
        vertices[i].Set(hull[i].x, hull[i].y);
    shape.Set(vertices, count);
    shape.m_radius = kCollider2DPolygonRadius;
    return true;
}

void DeclareCollider2DClasses()
{
    DeclareClass<Collider2D>();
    DeclareClass<BoxCollider2D>();
    DeclareClass<CircleCollider2D>();
    DeclareClass<EdgeCollider2D>();
    DeclareClass<PolygonColliderBase2D>();
    DeclareClass<PolygonCollider2D>();
}
