#pragma once
// Collider2D (class 53, abstract): gives its game object a shape in the 2D
// world. It never owns a body: its fixtures sit on the body of the nearest
// Rigidbody2D on its own game object or a parent, else on the shared static
// body in world coordinates. Fixtures exist exactly while the collider is
// enabled and its game object active; transform, hierarchy and load changes
// rebuild them. Every fixture's user data is its collider. Main thread.
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Scene/Behaviour.h"

class b2Body;
class b2Fixture;
class b2PolygonShape;
class b2Shape;
struct b2FixtureDef;
class PhysicsMaterial2D;
class Rigidbody2D;

constexpr int kCollider2DClassID = 53;
constexpr int kCircleCollider2DClassID = 58;
constexpr int kPolygonCollider2DClassID = 60;
constexpr int kBoxCollider2DClassID = 61;
constexpr int kEdgeCollider2DClassID = 68;
constexpr int kPolygonColliderBase2DClassID = 69;

// Polygon and chain shapes' skin radius.
constexpr float kCollider2DPolygonRadius = 0.01f;
// Friction and restitution without own or default material.
constexpr float kCollider2DDefaultFriction = 0.4f;
constexpr float kCollider2DDefaultRestitution = 0.0f;

class Collider2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(Collider2D, Behaviour, kCollider2DClassID)
public:
    Collider2D(MemLabelId label, int mode);
    // Destroys the fixtures.
    ~Collider2D() override;

    // Material null, not a trigger; subclasses then set their own values.
    void Reset() override;
    // Creates the fixtures through the behaviour; a load (0), creation (4) or
    // rebuild (16) of an active object then rebuilds them (16 keeps pairs).
    void PostLoad(int mode) override;
    // Fixtures destroyed, contact pairs and ignored pairs of this collider removed.
    void Deactivate(int deactivationMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Registers "OnTransformChanged" and "OnLayersChanged".
    static void InitializeClass();

    // Builds this class's fixtures on the attached body, skipping `ignored`
    // when looking for it (a rigid body being removed).
    virtual void Create(Rigidbody2D* ignored) = 0;

    // Inactive or missing game object: fixtures destroyed only. Else destroyed
    // (pairs kept when enabled and keepPairs) and, when enabled, created.
    void Recreate(bool keepPairs, Rigidbody2D* ignored);
    // Ends (keepPairs: marks as rebuilt) the pairs, destroys every fixture.
    void DestroyFixtures(bool keepPairs);
    // The body the shapes go on and the matrix from collider space into it:
    // own rigid body (lossy scale only), an ancestor's (relative transform
    // without the ancestor's scale), else the shared static body (world).
    // Null when the game object is missing or inactive or the world does not
    // exist: nothing is built then.
    b2Body* FindAttachedBody(Rigidbody2D* ignored, Matrix4x4f& matrix) const;
    // Nothing unless active and enabled. Material (own, default, else 0.4 /
    // 0), density 1, user data, sensor flag; one fixture per shape of
    // `shapes` in order, else one from def's shape. Replaces the fixture
    // array; the owning rigid body's mass rule is applied again.
    void CreateFixtures(b2FixtureDef& def, b2Body* body, const b2Shape* const* shapes = nullptr, int shapeCount = 0);
    // The rigid body of the first fixture's body; null without fixtures or
    // on the shared static body.
    Rigidbody2D* GetAttachedRigidbody() const;
    // Whether p lies inside any fixture's shape (false when inactive).
    bool OverlapPoint(const Vector2f& p) const;
    // "OnTransformChanged": rebuilds on a parent change that moves the
    // collider to another body, or on any position, rotation or scale change
    // not written by the module itself.
    void TransformChanged(int flags);
    // "OnLayersChanged": every fixture re-filtered.
    void LayersChanged();

    const dynamic_array<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    // Rebuilds the fixtures (sensor flag and mass change).
    void SetIsTrigger(bool value);
    PhysicsMaterial2D* GetMaterial() const;
    // Rebuilds the fixtures with the new friction and bounciness.
    void SetMaterial(PhysicsMaterial2D* material);

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    NamedPPtr<"PPtr<PhysicsMaterial2D>"> m_Material;
    bool m_IsTrigger = false;

private:
    dynamic_array<b2Fixture*> m_Fixtures;
};

template<class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Align();
}

// Whether Box2D accepts points[0..n) as one convex polygon: n in 3..8;
// points closer than 0.05 to a kept one dropped, at least 3 kept (a
// non-finite point fails); gift wrapping gives 3..8 hull points; then
// IsValidPolygonHull2D. When `hull` is given, it receives the hull
// (counter-clockwise) and *hullCount its size: the only points the module
// hands to b2PolygonShape::Set.
bool IsValidConvexPolygon2D(const Vector2f* points, int n, Vector2f* hull = nullptr, int* hullCount = nullptr);
// The last two conditions on a wrapped hull of 3..8 points: no edge with
// squared length at most FLT_EPSILON^2, area above FLT_EPSILON and finite.
// (After the 0.05 weld no hull edge can be that short; Box2D checks both.)
bool IsValidPolygonHull2D(const Vector2f* hull, int m);

// Sets `shape` from points that IsValidConvexPolygon2D accepts (their hull,
// skin radius 0.01); false (shape untouched) when it refuses them.
bool SetValidPolygonShape(b2PolygonShape& shape, const Vector2f* points, int n);

// Declares Collider2D and PolygonColliderBase2D with the four concrete
// colliders, for the module's class registration.
void DeclareCollider2DClasses();
