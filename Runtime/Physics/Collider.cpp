/*
 * Builds, places and tears down the physics shape behind a collider component. Subclasses fill a
 * shape descriptor in Create and hand it to FinalizeCreate, which puts the shape on a Rigidbody's
 * actor or on a new static one. m_Shape is the shared state: it is null while nothing exists in
 * the scene, and the setters then store their value for the next creation. Messages for layer,
 * transform and forced re-creation enter through the small handlers in the collider namespace.
 * Cleanup undoes a creation and has to run before a new shape replaces the old one.
 */
#include "Runtime/Physics/Collider.h"
#include <cfloat>
#include <cmath>
#include "Platform/Physics3D/Physics3D.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/Matrix3x3f.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/ColliderSupport.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(Collider)

static_assert(sizeof(Vector3f) == 12, "skeleton points are 12-byte strides");

namespace collider
{
const char* const kIllegalParameters =
    "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.";
const char* const kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
const char* const kNotFinite = "Invalid parameter because it was infinity or nan.";

// The unchecked downcast in these handlers holds because InitializeClass registers them under the
// Collider class ID.
void OnLayersChangedMessage(Object& receiver, int, MessageData&) { static_cast<Collider&>(receiver).SetLayerGroup(); }
void OnForceRecreateMessage(Object& receiver, int, MessageData&) { static_cast<Collider&>(receiver).OnForceRecreate(); }
void OnTransformChangedMessage(Object& receiver, int, MessageData& data)
{
    static_cast<Collider&>(receiver).TransformChanged(data.GetInt());
}

// Without a physics manager the answer is true, so triggers stay visible to ray casts.
bool RaycastsHitTriggers()
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager == nullptr || manager->m_RaycastsHitTriggers;
}

// A body is turned down when it is `ignored` or its game object is inactive. Null therefore means
// "keep looking" to FindNewAttachedRigidbody, not that the object has no body.
Rigidbody* AcceptedBody(const GameObject& gameObject, Rigidbody* ignored)
{
    Rigidbody* body = static_cast<Rigidbody*>(gameObject.QueryComponent(kRigidbodyClassID));
    if (body == nullptr || body == ignored || !gameObject.IsActive())
        return nullptr;
    return body;
}

// Tests the twelve rotation and translation entries plus the (3,3) element. The first three
// entries of the bottom row are not looked at.
bool IsFiniteMatrix(const Matrix4x4f& m)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            if (!std::isfinite(m.Get(row, column)))
                return false;
    return std::isfinite(m.Get(3, 3));
}
} // namespace collider

void RegisterColliderClass() { DeclareClass<Collider>(); }

Collider::Collider(MemLabelId label, int mode) : Component(label, mode) {}

// Derived parts are already destroyed at this point, so a virtual call could not reach an
// override; the qualified name makes that explicit.
Collider::~Collider() { Collider::Cleanup(); }

void Collider::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnLayersChanged, &collider::OnLayersChangedMessage, kMessageParameterNone);
    RegisterMessageHandler(kClassID, kForceRecreateCollider, &collider::OnForceRecreateMessage, kMessageParameterNone);
    // The parameter kind has to match the handler: OnTransformChangedMessage reads the change
    // flags with GetInt, while the other two ignore their data.
    RegisterMessageHandler(kClassID, kOnTransformChanged, &collider::OnTransformChangedMessage, kMessageParameterInt);
}

bool Collider::IsActiveAndEnabled() const
{
    GameObject* gameObject = GetGameObjectOrNull();
    return gameObject != nullptr && gameObject->IsActive() && m_Enabled;
}

// Can run on a collider that already has a shape. Such a shape is kept and only receives the
// material index and trigger flags here; CreateIfNeeded then does nothing, as m_Shape is set.
void Collider::PostLoad(int mode)
{
    Component::PostLoad(mode);
    if (!IsActiveAndEnabled())
    {
        Cleanup();
        return;
    }
    if (m_Shape != nullptr)
    {
        // The loaded values into the shape (the reference itself stays as read).
        if (SupportsMaterial())
            m_Shape->setMaterial(UInt16(GetMaterialIndex()));
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfNeeded();
}

void Collider::Deactivate(int) { Cleanup(); }

void Collider::SupportedMessagesDidChange(UInt32 mask) { SetActorGroupFromMessages(mask); }

// Toggling goes through a full teardown. When value is false, CreateIfNeeded sees m_Enabled
// already cleared and stops, so the collider is left without a shape; this is why the field is
// stored before both calls.
void Collider::SetEnabled(bool value)
{
    if (m_Enabled == value)
        return;
    m_Enabled = value;
    Cleanup();
    CreateIfNeeded();
}

// Stores the value even without a shape, since FinalizeCreate reads m_IsTrigger later. With a
// shape both flags are rewritten: a trigger leaves ray casts only if the manager's setting is off,
// and passing false clears both flags. The body's mass is refreshed afterwards because triggers
// are treated differently from solid shapes when mass is worked out in FinalizeCreate.
void Collider::SetIsTrigger(bool value)
{
    m_IsTrigger = value;
    if (m_Shape == nullptr)
        return;
    m_Shape->setFlag(physics3d::kShapeTrigger, value);
    m_Shape->setFlag(physics3d::kShapeDisableRaycast, value && !collider::RaycastsHitTriggers());
    UpdateBodyMass();
}

void Collider::GetBounds(Vector3f& center, Vector3f& extents) const
{
    if (m_Shape == nullptr)
    {
        Transform* transform = physicsbody::TransformOf(*this);
        center = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        extents = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    physics3d::Bounds box = m_Shape->getWorldBounds();
    Vector3f min(box.min.x, box.min.y, box.min.z), max(box.max.x, box.max.y, box.max.z);
    // Extents are half sizes: a box from (1,0,0) to (3,4,2) gives center (2,2,1) and extents
    // (1,2,1).
    center = (min + max) * 0.5f;
    extents = (max - min) * 0.5f;
}

void Collider::Cleanup()
{
    if (m_Shape == nullptr)
        return;
    // The member is cleared first, so each exit below leaves the collider without a dangling
    // pointer, and a second Cleanup returns at once.
    physics3d::Shape* shape = m_Shape;
    m_Shape = nullptr;
    // Once the kit is down its scenes and shapes are gone with it.
    if (GetPhysicsSDK() == nullptr)
        return;
    // Skeleton and actor are read out now because the shape must not be touched once it is
    // released.
    physics3d::CCDSkeleton* skeleton = shape->getCCDSkeleton();
    physics3d::Actor& actor = shape->getActor();
    // A dynamic actor belongs to a Rigidbody and may carry shapes of other colliders, so just this
    // shape leaves it. A static actor was made by FinalizeCreate for this collider alone and goes
    // as a whole.
    if (actor.isDynamic())
        actor.releaseShape(shape);
    else
        actor.getScene().releaseActor(&actor);
    // The skeleton is released separately, and last, so that no live shape still refers to it.
    if (skeleton != nullptr)
        GetPhysicsSDK()->releaseCCDSkeleton(skeleton);
}

// Replaces an existing shape only; a collider without one stays that way. Create gets no body to
// ignore, so the search for the attached body starts afresh.
void Collider::ReCreate()
{
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

bool Collider::GetRelativePose(const Transform& colliderTransform, const Transform& bodyTransform,
                               Matrix4x4f& out) const
{
    // The shortcut spares the usual case, body and collider on one object, the rounding of
    // multiplying a matrix by its own inverse.
    if (&colliderTransform == &bodyTransform)
    {
        out.SetIdentity();
        return true;
    }
    Matrix4x4f colliderWorld;
    colliderWorld.SetTR(colliderTransform.GetPosition(), colliderTransform.GetRotation());
    return RelativePoseOf(colliderWorld, bodyTransform, out);
}

// Maps collider space to world and then into the body's frame. With an unrotated body at (10,0,0)
// and a collider at (12,1,0), the result has translation (2,1,0). `out` is written even when the
// function returns false, so callers must test the result before using it.
bool Collider::RelativePoseOf(const Matrix4x4f& colliderWorld, const Transform& bodyTransform, Matrix4x4f& out) const
{
    Matrix4x4f bodyInverse;
    bodyInverse.SetTRInverse(bodyTransform.GetPosition(), bodyTransform.GetRotation());
    out = bodyInverse * colliderWorld;
    if (collider::IsFiniteMatrix(out))
        return true;
    ErrorStringObject(collider::kNotFinite, this);
    return false;
}

// The center goes through the full transform, whereas the matrix itself gets just the rotation,
// which keeps it usable as a rigid pose.
Matrix4x4f Collider::WorldMatrixAtCenter(const Transform& transform, const Vector3f& center)
{
    Matrix4x4f m;
    m.SetTR(transform.TransformPoint(center), transform.GetRotation());
    return m;
}

bool Collider::ComputePoseInBody(const Transform& colliderTransform, const Transform& bodyTransform,
                                 const Vector3f& center, Matrix4x4f& out) const
{
    return RelativePoseOf(WorldMatrixAtCenter(colliderTransform, center), bodyTransform, out);
}

// Compares the body the shape sits on now with the one a fresh search finds. Moving a static
// collider under an active body gives null against that body, so the shape is rebuilt there;
// moving it between two parents of the same body changes nothing here.
void Collider::TransformChanged(int flags)
{
    if (m_Shape == nullptr || (flags & kColliderParentChanged) == 0)
        return;
    if (GetAttachedRigidbody() != FindNewAttachedRigidbody(nullptr))
        ReCreate();
}

void Collider::RePoseShape(int flags)
{
    // The qualified call runs the base part alone; a virtual call would land in a subclass
    // override, which may be the caller of this method.
    Collider::TransformChanged(flags);
    Rigidbody* body = PlaceShape();
    // Checked after the base part because ReCreate may have failed and left no shape.
    if (m_Shape == nullptr)
        return;
    // Mass depends on where the shape sits relative to the body. Flags 3 (position and rotation)
    // on the body's own object move both together and need no update; the same flags on a child
    // object do, as does flag 8 anywhere on a body.
    if (body != nullptr && (body->GetGameObjectOrNull() != GetGameObjectOrNull() ||
                            (flags & (kColliderScaleChanged | kColliderOwnSettingChanged)) != 0))
        UpdateBodyMass();
    if (flags & kColliderScaleChanged)
        ScaleChanged();
}

Rigidbody* Collider::PlaceShape()
{
    Transform* transform = physicsbody::TransformOf(*this);
    if (m_Shape == nullptr || transform == nullptr)
        return nullptr;
    Rigidbody* body = GetAttachedRigidbody();
    if (body == nullptr)
    {
        SetStaticPose();
        return nullptr;
    }
    Transform* bodyTransform = physicsbody::TransformOf(*body);
    Matrix4x4f m;
    // If the pose is not finite, the shape keeps its previous local pose, and the body is still
    // returned to the caller.
    if (bodyTransform != nullptr && GetRelativePose(*transform, *bodyTransform, m))
        m_Shape->setLocalPose(physicsbody::PoseOf(m));
    return body;
}

void Collider::SetStaticPose()
{
    if (m_Shape == nullptr)
        return;
    if (Transform* transform = physicsbody::TransformOf(*this))
        m_Shape->setGlobalPose(physicsbody::WorldPoseOf(*transform));
}

void Collider::SetStaticPoseFromTransform(const Vector3f& center)
{
    if (m_Shape == nullptr)
        return;
    if (Transform* transform = physicsbody::TransformOf(*this))
        m_Shape->setGlobalPose(
            {physicsbody::ToKit(transform->TransformPoint(center)), physicsbody::ToKit(transform->GetRotation())});
}

physics3d::CCDSkeleton* Collider::CreateCCDSkeleton(float) { return nullptr; }

// Both strides are 12 bytes: three 4-byte floats per point, three 4-byte indices per triangle. The
// static_assert at the top guards the point side, so padding Vector3f would stop the build rather
// than garble the mesh.
physics3d::CCDSkeleton* Collider::CreateSkeletonFromMesh(const Vector3f* points, int pointCount,
                                                         const UInt32* triangles, int triangleCount)
{
    physics3d::SDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    physics3d::SimpleTriangleMesh mesh;
    mesh.numVertices = UInt32(pointCount);
    mesh.numTriangles = UInt32(triangleCount);
    mesh.pointStrideBytes = 12;
    mesh.triangleStrideBytes = 12;
    mesh.points = points;
    mesh.triangles = triangles;
    return sdk->createCCDSkeleton(mesh);
}

void Collider::CreateIfNeeded()
{
    if (m_Shape == nullptr && IsActiveAndEnabled())
        Create(nullptr);
}

// Unlike CreateIfNeeded this does not require m_Shape to be null, so it can move an existing shape
// off `body`; the subclass's Create has to release the old one.
void Collider::CreateIgnoring(Rigidbody* body)
{
    if (IsActiveAndEnabled())
        Create(body);
}

void Collider::OnForceRecreate()
{
    if (IsActiveAndEnabled())
        Create(nullptr);
}

// The error does not end the call: the reference is stored and an existing shape still gets the
// index. Null is stored as instance ID 0.
void Collider::SetMaterial(PhysicMaterial* material)
{
    if (!SupportsMaterial())
        ErrorStringObject((std::string("Setting the Material property is not supported for Colliders of type ") +
                           GetClassName() + ".")
                              .c_str(),
                          this);
    m_Material.SetInstanceID(material != nullptr ? material->GetInstanceID() : 0);
    if (m_Shape != nullptr)
        m_Shape->setMaterial(UInt16(GetMaterialIndex()));
}

// The class ID is checked before the cast because the reference could resolve to an object of
// another type.
PhysicMaterial* Collider::GetMaterial() const
{
    Object* object = m_Material.Dereference();
    if (object == nullptr || !IsDerivedFromClassID(object->GetCachedClassID(), kPhysicMaterialClassID))
        return nullptr;
    return static_cast<PhysicMaterial*>(object);
}

// Negative indices fall back to 0. Callers narrow the result to UInt16, where -1 would turn into
// 65535.
int Collider::GetMaterialIndex() const
{
    PhysicMaterial* material = GetMaterial();
    if (material == nullptr || material->GetMaterialIndex() < 0)
        return 0;
    return material->GetMaterialIndex();
}

Rigidbody* Collider::GetAttachedRigidbody() const
{
    return m_Shape != nullptr ? static_cast<Rigidbody*>(m_Shape->getActor().userData) : nullptr;
}

// `hit` is written only when the cast succeeds; on a miss it keeps its old contents.
bool Collider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const
{
    if (m_Shape == nullptr)
        return false;
    physics3d::RaycastHit kitHit;
    if (!m_Shape->raycast(physicsbody::ToKit(ray.GetOrigin()), physicsbody::ToKit(ray.GetDirection()),
                          FiniteRayDistance(maxDistance), kitHit))
        return false;
    ConvertRaycastHit(kitHit, hit);
    return true;
}

void Collider::UpdateBodyMass()
{
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassDistribution();
}

// A non-null body implies a shape, since GetAttachedRigidbody returns null without one; that is
// why m_Shape is used unchecked below. The new skeleton is set before the old one is released, so
// the shape never points at a freed skeleton.
void Collider::UpdateCCDSkeleton()
{
    Rigidbody* body = GetAttachedRigidbody();
    if (body == nullptr || body->GetCollisionDetectionMode() == 0)
        return;
    physics3d::CCDSkeleton* old = m_Shape->getCCDSkeleton();
    m_Shape->setCCDSkeleton(CreateCCDSkeleton(kColliderCCDSkeletonSize));
    if (old != nullptr)
        if (physics3d::SDK* sdk = GetPhysicsSDK())
            sdk->releaseCCDSkeleton(old);
}

// User data marks a body's actor, whose group is not this collider's to change.
void Collider::SetActorGroupFromMessages(UInt32 mask)
{
    if (m_Shape == nullptr || m_Shape->getActor().userData != nullptr)
        return;
    m_Shape->getActor().setGroup(ActorGroupForMessages(mask));
}

// Stay wins over enter/exit: a mask with both bits gives 2.
UInt16 Collider::ActorGroupForMessages(UInt32 mask)
{
    if (mask & kHasCollisionStay)
        return 2;
    return (mask & kHasCollisionEnterExit) ? 1 : 0;
}

void Collider::SetLayerGroup()
{
    if (m_Shape == nullptr)
        return;
    if (GameObject* gameObject = GetGameObjectOrNull())
        m_Shape->setGroup(UInt16(gameObject->GetLayer()));
}

// The own object is tried first, then each ancestor up to the root. A rejected body does not end
// the walk: if the parent's body is `ignored` and the grandparent has an active one, the
// grandparent's is returned.
Rigidbody* Collider::FindNewAttachedRigidbody(Rigidbody* ignored) const
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject == nullptr)
        return nullptr;
    if (Rigidbody* body = collider::AcceptedBody(*gameObject, ignored))
        return body;
    Transform* transform = physicsbody::TransformOf(*this);
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
        if (GameObject* parentObject = parent->GetGameObjectOrNull())
            if (Rigidbody* body = collider::AcceptedBody(*parentObject, ignored))
                return body;
    return nullptr;
}

// Expects m_Shape to be null on entry, as the failure paths leave it untouched. The descriptor is
// completed and tested before anything is allocated, so an invalid one returns with nothing to
// undo.
void Collider::FinalizeCreate(physics3d::ShapeDesc& desc, bool setMaterial, Rigidbody* ignored)
{
    GameObject* gameObject = GetGameObjectOrNull();
    Transform* transform = physicsbody::TransformOf(*this);
    physics3d::Scene* scene = GetPhysicsScene();
    if (gameObject == nullptr || transform == nullptr || scene == nullptr)
        return;
    if (m_IsTrigger)
    {
        desc.flags |= physics3d::kShapeTrigger;
        if (!collider::RaycastsHitTriggers())
            desc.flags |= physics3d::kShapeDisableRaycast;
    }
    Rigidbody* body = FindNewAttachedRigidbody(ignored);
    desc.userData = this;
    if (setMaterial)
        desc.materialIndex = UInt16(GetMaterialIndex());
    desc.group = UInt16(gameObject->GetLayer());
    if (!desc.isValid())
    {
        ErrorStringObject(collider::kIllegalParameters, this);
        return;
    }
    if (body == nullptr)
    {
        physics3d::ActorDesc actorDesc;
        actorDesc.density = 0.0f;
        actorDesc.shapes.push_back(desc);
        physics3d::Actor* actor = scene->createActor(actorDesc);
        if (actor == nullptr || actor->getShapes().empty())
        {
            ErrorStringObject(collider::kCouldNotCreateActor, this);
            return;
        }
        m_Shape = actor->getShapes()[0].get();
        // The actor is created without a pose, so the virtual SetStaticPose moves it into place,
        // letting subclasses apply their own center. Both calls need m_Shape, assigned just above.
        SetStaticPose();
        SetActorGroupFromMessages(gameObject->GetSupportedMessages());
        return;
    }

    // Mode 0 builds no skeleton. The other modes ask the subclass for one, and continuous dynamic
    // also sets the dynamic flag; the base CreateCCDSkeleton returns null.
    int mode = body->GetCollisionDetectionMode();
    if (mode != 0)
    {
        if (mode == Rigidbody::kContinuousDynamic)
            desc.flags |= physics3d::kShapeDynamicCCD;
        desc.ccdSkeleton = CreateCCDSkeleton(kColliderCCDSkeletonSize);
    }
    // The actor is fetched after this call, not before, because it may not exist until the body
    // has been created.
    body->Create(true);
    physics3d::Actor* actor = body->GetActor();
    Transform* bodyTransform = physicsbody::TransformOf(*body);
    Matrix4x4f m;
    if (actor == nullptr)
        ErrorStringObject(collider::kCouldNotCreateActor, this);
    else if (bodyTransform != nullptr && GetRelativePose(*transform, *bodyTransform, m))
    {
        desc.localPose = physicsbody::PoseOf(m);
        m_Shape = actor->createShape(desc);
    }
    // A skeleton no shape took is ours to release.
    if (m_Shape == nullptr && desc.ccdSkeleton != nullptr)
        if (physics3d::SDK* sdk = GetPhysicsSDK())
            sdk->releaseCCDSkeleton(desc.ccdSkeleton);
    if (actor == nullptr)
        return;
    // Triggers and ray-cast colliders do not count towards the mass distribution. For the rest,
    // the actor's present mass is passed back in, with density 0.
    if (!m_IsTrigger && GetClassID() != kRaycastColliderClassID)
        actor->updateMassFromShapes(0.0f, actor->getMass());
}
