/*
 * Connects the script API's physics calls to the native physics objects, and builds the managed
 * objects that casts and collision messages hand to scripts. A bound function that has a receiver
 * first resolves it to its native object; vectors are then converted between the script and native
 * types, and struct results go back through out pointers. Casts and message converters meet in the
 * Make functions near the end, which turn native records into managed objects. Registration
 * installs the calls, the two message converters and the object that makes hit arrays for the
 * physics module; unregistration takes the converters and that object out again.
 */
#include "Runtime/Physics/Bindings/PhysicsScriptBindings.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/MessageArgumentConverters.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModuleScripting.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/PhysicsReports.h"
#include "Runtime/Physics/Rigidbody.h"
#include "ScriptApi/Core/EngineRecords.h"
#include "ScriptApi/Physics/Collision.h"
#include "ScriptApi/Physics/PhysicsCalls.h"
#include "ScriptApi/Physics/RaycastHit.h"

namespace
{
using managed::Ref;
using ScriptHit = VelmoEngine::RaycastHit;

// Directions not longer than this cast nothing (the float 0x3727C5AC).
constexpr float kMinDirectionLength = 1e-5f;

// Both conversions copy component by component, with no change of axes or units, so values written
// by scripts read back in the same frame.
Vector3f ToNative(const VelmoEngine::Vector3& v) { return Vector3f(v.x, v.y, v.z); }
VelmoEngine::Vector3 ToScript(const Vector3f& v) { return VelmoEngine::Vector3(v.x, v.y, v.z); }

// The unit ray of origin and direction; false for a direction too short to cast.
bool MakeUnitRay(const VelmoEngine::Vector3* origin, const VelmoEngine::Vector3* direction, Ray& out)
{
    // A null origin or direction counts as a miss instead of an error; both are tested before
    // either is dereferenced.
    if (origin == nullptr || direction == nullptr)
        return false;
    const Vector3f d = ToNative(*direction);
    const float length = Magnitude(d);
    // Written as a negated "greater than" so that a NaN length is refused too: every comparison
    // with NaN is false. A plain "length <= minimum" test would let it through to the division.
    if (!(length > kMinDirectionLength))
        return false;
    // Dividing by the length already computed makes the direction a unit vector, so a distance
    // along the ray does not depend on how long the script's vector was: (0, 0, 4) has length 4
    // and becomes (0, 0, 1).
    out = Ray(ToNative(*origin), d / length);
    return true;
}

// Fills every field taken from the native hit except the collider. Each caller sets m_Collider
// itself, because the casts through the scene look up a twin while a cast against one collider
// already holds the managed object.
void FillScriptHit(const RaycastHit& hit, ScriptHit& out)
{
    out.m_Point = ToScript(hit.point);
    out.m_Normal = ToScript(hit.normal);
    out.m_FaceID = static_cast<int32_t>(hit.faceID);
    out.m_Distance = hit.distance;
    out.m_UV = VelmoEngine::Vector2(hit.uv.x, hit.uv.y);
}

// --- Physics -------------------------------------------------------------------------------

void Physics_INTERNAL_get_gravity(VelmoEngine::Vector3* value)
{
    CheckNotNull(value);
    // With no physics manager the script reads a default-constructed vector instead of failing.
    PhysicsManager* manager = GetPhysicsManagerPtr();
    *value = manager != nullptr ? ToScript(manager->GetGravity()) : VelmoEngine::Vector3();
}

bool Physics_INTERNAL_CALL_Internal_Raycast(const VelmoEngine::Vector3* origin, const VelmoEngine::Vector3* direction,
                                            ScriptHit* hitInfo, float distance, int32_t layerMask)
{
    CheckNotNull(hitInfo);
    // Cleared before anything can return, so a short direction, an absent manager and a plain miss
    // all leave a null collider. The other fields of hitInfo are written on a hit only and
    // otherwise keep what the caller had in them.
    hitInfo->m_Collider = nullptr;
    Ray ray;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!MakeUnitRay(origin, direction, ray) || manager == nullptr)
        return false;
    RaycastHit hit;
    // The distance and the layer mask go to the manager as the script gave them; only the
    // direction has been normalised.
    if (!manager->Raycast(ray, distance, layerMask, &hit))
        return false;
    FillScriptHit(hit, *hitInfo);
    hitInfo->m_Collider = TwinResult<VelmoEngine::Collider>(hit.collider);
    return true;
}

Ref<managed::Object> Physics_INTERNAL_CALL_RaycastAll(const VelmoEngine::Vector3* origin,
                                                     const VelmoEngine::Vector3* direction, float distance,
                                                     int32_t layerMask)
{
    Ray ray;
    // A ray that cannot be cast gives an array of length zero, not null, so a script can loop over
    // the result without a test.
    if (!MakeUnitRay(origin, direction, ray))
        return MakeScriptRaycastHits({});
    return MakeScriptRaycastHits(RaycastAll(ray, distance, layerMask));
}

// --- Rigidbody -----------------------------------------------------------------------------

void Rigidbody_set_isKinematic(managed::Object* self, bool value)
{
    // The checked conversion returns a reference, so neither this function nor the other receiver
    // calls test the native object for null afterwards.
    ScriptingObjectToObjectChecked<Rigidbody>(self).SetIsKinematic(value);
}

void Rigidbody_set_detectCollisions(managed::Object* self, bool value)
{
    ScriptingObjectToObjectChecked<Rigidbody>(self).SetDetectCollisions(value);
}

void Rigidbody_INTERNAL_CALL_MovePosition(managed::Object* self, const VelmoEngine::Vector3* position)
{
    // The receiver is resolved before the argument is checked, so when both are bad it is the
    // receiver's failure that shows. The other calls with a receiver and pointer arguments keep
    // the same order.
    Rigidbody& body = ScriptingObjectToObjectChecked<Rigidbody>(self);
    CheckNotNull(position);
    body.MovePosition(ToNative(*position));
}

void Rigidbody_INTERNAL_CALL_MoveRotation(managed::Object* self, const VelmoEngine::Quaternion* rotation)
{
    Rigidbody& body = ScriptingObjectToObjectChecked<Rigidbody>(self);
    CheckNotNull(rotation);
    // The four components are passed in x, y, z, w order and are not normalised here.
    body.MoveRotation(Quaternionf(rotation->x, rotation->y, rotation->z, rotation->w));
}

// --- Collider ------------------------------------------------------------------------------

Ref<managed::Object> Collider_get_attachedRigidbody(managed::Object* self)
{
    return TwinResult(ScriptingObjectToObjectChecked<Collider>(self).GetAttachedRigidbody());
}

bool Collider_get_enabled(managed::Object* self) { return ScriptingObjectToObjectChecked<Collider>(self).GetEnabled(); }

void Collider_set_enabled(managed::Object* self, bool value)
{
    ScriptingObjectToObjectChecked<Collider>(self).SetEnabled(value);
}

bool Collider_get_isTrigger(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<Collider>(self).GetIsTrigger();
}

void Collider_set_isTrigger(managed::Object* self, bool value)
{
    ScriptingObjectToObjectChecked<Collider>(self).SetIsTrigger(value);
}

void Collider_INTERNAL_get_bounds(managed::Object* self, VelmoEngine::Bounds* value)
{
    const Collider& collider = ScriptingObjectToObjectChecked<Collider>(self);
    CheckNotNull(value);
    // GetBounds fills both locals, and the script's Bounds is stored in the same centre and
    // extents form, so no conversion to corners is needed.
    Vector3f center, extents;
    collider.GetBounds(center, extents);
    value->center = ToScript(center);
    value->extents = ToScript(extents);
}

// The receiver itself goes into the hit, not a twin looked up again.
bool Collider_INTERNAL_CALL_Internal_Raycast(managed::Object* self, const VelmoEngine::Ray* ray, ScriptHit* hitInfo,
                                             float distance)
{
    const Collider& collider = ScriptingObjectToObjectChecked<Collider>(self);
    CheckNotNull(hitInfo);
    // Cleared ahead of the null ray test, so a null ray and a miss both leave a null collider
    // behind.
    hitInfo->m_Collider = nullptr;
    if (ray == nullptr)
        return false;
    RaycastHit hit;
    // The script's ray is converted directly and not through MakeUnitRay, so the minimum direction
    // length does not apply on this path.
    if (!collider.Raycast(Ray(ToNative(ray->origin), ToNative(ray->direction)), distance, hit))
        return false;
    FillScriptHit(hit, *hitInfo);
    // The receiver arrives as a plain managed object, and the hit needs it as a script Collider;
    // dynamic_cast gives null if it is not one, where a static cast would give a wrong pointer.
    hitInfo->m_Collider = Ref<VelmoEngine::Collider>(dynamic_cast<VelmoEngine::Collider*>(self));
    return true;
}

// --- BoxCollider ---------------------------------------------------------------------------

void BoxCollider_INTERNAL_get_center(managed::Object* self, VelmoEngine::Vector3* value)
{
    const BoxCollider& box = ScriptingObjectToObjectChecked<BoxCollider>(self);
    CheckNotNull(value);
    *value = ToScript(box.GetCenter());
}

void BoxCollider_INTERNAL_set_center(managed::Object* self, const VelmoEngine::Vector3* value)
{
    BoxCollider& box = ScriptingObjectToObjectChecked<BoxCollider>(self);
    CheckNotNull(value);
    box.SetCenter(ToNative(*value));
}

void BoxCollider_INTERNAL_get_size(managed::Object* self, VelmoEngine::Vector3* value)
{
    const BoxCollider& box = ScriptingObjectToObjectChecked<BoxCollider>(self);
    CheckNotNull(value);
    *value = ToScript(box.GetSize());
}

void BoxCollider_INTERNAL_set_size(managed::Object* self, const VelmoEngine::Vector3* value)
{
    BoxCollider& box = ScriptingObjectToObjectChecked<BoxCollider>(self);
    CheckNotNull(value);
    box.SetSize(ToNative(*value));
}

// get_isTrigger, get_enabled, size and center one after the other (a control's collider check asks all four).
void BoxCollider_INTERNAL_GetFlagsAndShape(managed::Object* self, bool* isTrigger, bool* enabled,
                                           VelmoEngine::Vector3* size, VelmoEngine::Vector3* center)
{
    BoxCollider& box = ScriptingObjectToObjectChecked<BoxCollider>(self);
    // All four pointers are checked before the first write, so a failed check cannot leave some
    // outputs filled and others not.
    CheckNotNull(isTrigger);
    CheckNotNull(enabled);
    CheckNotNull(size);
    CheckNotNull(center);
    *isTrigger = box.GetIsTrigger();
    *enabled = box.GetEnabled();
    *size = ToScript(box.GetSize());
    *center = ToScript(box.GetCenter());
}

// The message carries a pointer to the native Collision, which is dereferenced untested: whoever
// sends this message type must supply a live record for the length of the conversion.
Ref<managed::Object> ConvertCollisionArgument(const MessageData& data)
{
    return MakeScriptCollision(*data.GetPointer<const Collision>());
}

Ref<managed::Object> ConvertControllerHitArgument(const MessageData& data)
{
    const ControllerColliderHitRecord& hit = *data.GetPointer<const ControllerColliderHitRecord>();
    // MakeScriptControllerColliderHit takes the controller by reference, so a record without one
    // has to be turned into a null argument here.
    if (hit.controller == nullptr)
        return nullptr;
    return MakeScriptControllerColliderHit(*hit.controller, hit);
}

// The module's borrowers get a raw pointer, so the newest hit array is kept
// here until the next replaces it.
class ScriptObjects final : public PhysicsScriptObjects
{
public:
    // The returned pointer is good until the next call or Drop, whichever comes first; a borrower
    // must be done with one array before asking for another.
    void* RaycastHitsToScriptArray(const std::vector<RaycastHit>& hits) override
    {
        m_Hits = MakeScriptRaycastHits(hits);
        return m_Hits.Get();
    }
    // Lets go of the managed array only; the object itself stays and can be registered again.
    void Drop() { m_Hits = nullptr; }

private:
    Ref<managed::Array<ScriptHit>> m_Hits;
};

// Made on first registration and never destroyed: a static object would drop
// its managed objects after the runtime is gone.
ScriptObjects* s_ScriptObjects = nullptr;
} // namespace

// Presents one native collision from the receiver's side. The record holds a pair, and flipped
// tells which of the two the receiver is, so the same data can serve both objects with the sides
// exchanged.
Ref<VelmoEngine::Collision> MakeScriptCollision(const Collision& collision)
{
    // Unflipped, the other party is entry 1 and the relative velocity is negated: a stored (0, -3,
    // 0) reaches the script as (0, 3, 0). Flipped, the other party is entry 0 and the velocity is
    // passed as stored.
    const int other = collision.flipped ? 0 : 1;
    const float sign = collision.flipped ? 1.0f : -1.0f;
    Ref<VelmoEngine::Collision> result = managed::New<VelmoEngine::Collision>();
    result->m_Rigidbody = TwinResult<VelmoEngine::Rigidbody>(collision.rigidbodies[other]);
    result->m_Collider = TwinResult<VelmoEngine::Collider>(collision.colliders[other]);
    result->m_RelativeVelocity = ToScript(collision.relativeVelocity * sign);
    Ref<managed::Array<VelmoEngine::ContactPoint>> contacts =
        managed::Array<VelmoEngine::ContactPoint>::Create(static_cast<int32_t>(collision.contacts.size()));
    for (size_t i = 0; i < collision.contacts.size(); ++i)
    {
        const ContactPoint& point = collision.contacts[i];
        // A reference into the managed array, so the assignments below fill the element itself and
        // not a copy.
        VelmoEngine::ContactPoint& out = (*contacts)[static_cast<int32_t>(i)];
        out.m_Point = ToScript(point.point);
        // Normals change sign in the opposite case from the velocity: they are kept when unflipped
        // and negated when flipped. The two colliders of the point are exchanged in that same
        // flipped case, so normal and colliders stay consistent with each other.
        out.m_Normal = ToScript(collision.flipped ? -point.normal : point.normal);
        out.m_ThisCollider =
            TwinResult<VelmoEngine::Collider>(collision.flipped ? point.otherCollider : point.thisCollider);
        out.m_OtherCollider =
            TwinResult<VelmoEngine::Collider>(collision.flipped ? point.thisCollider : point.otherCollider);
    }
    result->m_Contacts = contacts;
    return result;
}

// Element i is made from hit i, so the order of the input is kept, and an empty input gives an
// empty array. RaycastAll depends on that for rays it cannot cast.
Ref<managed::Array<ScriptHit>> MakeScriptRaycastHits(const std::vector<RaycastHit>& hits)
{
    Ref<managed::Array<ScriptHit>> array = managed::Array<ScriptHit>::Create(static_cast<int32_t>(hits.size()));
    for (size_t i = 0; i < hits.size(); ++i)
    {
        ScriptHit& out = (*array)[static_cast<int32_t>(i)];
        FillScriptHit(hits[i], out);
        out.m_Collider = TwinResult<VelmoEngine::Collider>(hits[i].collider);
    }
    return array;
}

// The caller settles the question of a null controller; the remaining fields are copied from the
// record, so the result does not refer back to it.
Ref<VelmoEngine::ControllerColliderHit> MakeScriptControllerColliderHit(CharacterController& controller,
                                                                       const ControllerColliderHitRecord& hit)
{
    Ref<VelmoEngine::ControllerColliderHit> result = managed::New<VelmoEngine::ControllerColliderHit>();
    result->m_Controller = TwinResult<VelmoEngine::Collider>(&controller);
    result->m_Collider = TwinResult<VelmoEngine::Collider>(hit.collider);
    result->m_Point = ToScript(hit.point);
    result->m_Normal = ToScript(hit.normal);
    result->m_MoveDirection = ToScript(hit.moveDirection);
    result->m_MoveLength = hit.moveLength;
    return result;
}

// Can run again after an unregistration: the calls and converters are set anew, while the hit
// array holder from the first run is reused.
void RegisterPhysicsScriptBindings()
{
    VELMO_BIND(Physics, INTERNAL_get_gravity, &Physics_INTERNAL_get_gravity);
    VELMO_BIND(Physics, INTERNAL_CALL_Internal_Raycast, &Physics_INTERNAL_CALL_Internal_Raycast);
    VELMO_BIND(Physics, INTERNAL_CALL_RaycastAll, &Physics_INTERNAL_CALL_RaycastAll);
    VELMO_BIND(Rigidbody, set_isKinematic, &Rigidbody_set_isKinematic);
    VELMO_BIND(Rigidbody, set_detectCollisions, &Rigidbody_set_detectCollisions);
    VELMO_BIND(Rigidbody, INTERNAL_CALL_MovePosition, &Rigidbody_INTERNAL_CALL_MovePosition);
    VELMO_BIND(Rigidbody, INTERNAL_CALL_MoveRotation, &Rigidbody_INTERNAL_CALL_MoveRotation);
    VELMO_BIND(Collider, get_attachedRigidbody, &Collider_get_attachedRigidbody);
    VELMO_BIND(Collider, get_enabled, &Collider_get_enabled);
    VELMO_BIND(Collider, set_enabled, &Collider_set_enabled);
    VELMO_BIND(Collider, get_isTrigger, &Collider_get_isTrigger);
    VELMO_BIND(Collider, set_isTrigger, &Collider_set_isTrigger);
    VELMO_BIND(Collider, INTERNAL_get_bounds, &Collider_INTERNAL_get_bounds);
    VELMO_BIND(Collider, INTERNAL_CALL_Internal_Raycast, &Collider_INTERNAL_CALL_Internal_Raycast);
    VELMO_BIND(BoxCollider, INTERNAL_get_center, &BoxCollider_INTERNAL_get_center);
    VELMO_BIND(BoxCollider, INTERNAL_set_center, &BoxCollider_INTERNAL_set_center);
    VELMO_BIND(BoxCollider, INTERNAL_get_size, &BoxCollider_INTERNAL_get_size);
    VELMO_BIND(BoxCollider, INTERNAL_set_size, &BoxCollider_INTERNAL_set_size);
    VELMO_BIND(BoxCollider, INTERNAL_GetFlagsAndShape, &BoxCollider_INTERNAL_GetFlagsAndShape);
    // Creating the holder only once keeps a repeated registration from leaking the earlier one.
    if (s_ScriptObjects == nullptr)
        s_ScriptObjects = new ScriptObjects;
    SetPhysicsScriptObjects(s_ScriptObjects);
    SetMessageArgumentConverter(kMessageParameterCollision, &ConvertCollisionArgument);
    SetMessageArgumentConverter(kMessageParameterControllerHit, &ConvertControllerHitArgument);
}

void UnregisterPhysicsScriptBindings()
{
    // Each slot is emptied only if it still holds what was registered here, so a replacement
    // installed by someone else in the meantime survives. If registration never ran, the holder is
    // null and this at most sets null over null.
    if (GetPhysicsScriptObjects() == s_ScriptObjects)
        SetPhysicsScriptObjects(nullptr);
    if (GetMessageArgumentConverter(kMessageParameterCollision) == &ConvertCollisionArgument)
        SetMessageArgumentConverter(kMessageParameterCollision, nullptr);
    if (GetMessageArgumentConverter(kMessageParameterControllerHit) == &ConvertControllerHitArgument)
        SetMessageArgumentConverter(kMessageParameterControllerHit, nullptr);
    // The holder outlives this call, so the managed array it keeps must be released explicitly;
    // this comes after the holder has been taken out of the module's slot.
    if (s_ScriptObjects != nullptr)
        s_ScriptObjects->Drop();
}
