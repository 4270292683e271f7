/*
 * Connects 2D physics to scripts: a ray pick that fills a script's array, the lookup of a
 * collider's body, and the conversion of a native collision report into a managed collision
 * object. Native colliders and bodies cross as their managed twins, made by TwinResult, so scripts
 * get no native pointer. The registration at the end binds the first two as internal calls and
 * installs the third as the converter for collision message arguments, so it has to run before
 * scripts rely on any of them.
 */
#include "Runtime/Physics2D/Bindings/Physics2DScriptBindings.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/MessageArgumentConverters.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Contacts2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "ScriptApi/Physics/Collision2D.h"
#include "ScriptApi/Physics/Physics2DCalls.h"
#include "ScriptApi/Physics/PhysicsCalls.h"
#include "ScriptApi/Physics/RaycastHit.h"

namespace
{
using managed::Ref;
using ScriptHit2D = VelmoEngine::RaycastHit2D;

VelmoEngine::Vector2 ToScript(const Vector2f& v)
{
    return VelmoEngine::Vector2(v.x, v.y);
}

// The native records are filled by the query, then each is converted into the
// caller's element: the collider pointer never reaches the managed array.
int32_t Physics2D_INTERNAL_CALL_GetRayIntersectionNonAlloc(const VelmoEngine::Ray* ray, managed::Object* results,
                                                            float distance, int32_t layerMask)
{
    // A null array raises a managed exception here. Left to the cast below, null would also fail
    // and be logged as an array of the wrong type.
    CheckNotNull(results);
    auto* array = dynamic_cast<managed::Array<ScriptHit2D>*>(results);
    if (array == nullptr)
    {
        ErrorString("Physics2D.GetRayIntersectionNonAlloc: the results must be a RaycastHit2D array");
        return 0;
    }
    // The array's length is the query's limit: a length of 2 asks for at most two hits.
    const int capacity = array->GetLength();
    if (capacity == 0 || ray == nullptr)
        return 0;
    dynamic_array<RaycastHit2D> hits(static_cast<size_t>(capacity), RaycastHit2D(), kMemTempAlloc);
    Physics2DManager* manager = GetPhysics2DManager();
    if (manager == nullptr)
        return 0;
    const Ray nativeRay(Vector3f(ray->origin.x, ray->origin.y, ray->origin.z),
                        Vector3f(ray->direction.x, ray->direction.y, ray->direction.z));
    const int count = manager->GetRayIntersection(nativeRay, distance, layerMask, hits.data(), capacity);
    // Elements from count onward keep whatever the caller had in them, so a script must go by the
    // returned count.
    for (int i = 0; i < count; ++i)
    {
        const RaycastHit2D& hit = hits[i];
        ScriptHit2D& out = (*array)[i];
        out.m_Centroid = ToScript(hit.centroid);
        out.m_Point = ToScript(hit.point);
        out.m_Normal = ToScript(hit.normal);
        out.m_Distance = hit.distance;
        out.m_Fraction = hit.fraction;
        out.m_Collider = TwinResult<VelmoEngine::Collider2D>(hit.collider);
    }
    return count;
}

Ref<managed::Object> Collider2D_get_attachedRigidbody(managed::Object* self)
{
    // Raises a managed exception when the receiver's native collider has been destroyed.
    Collider2D& collider = ScriptingObjectToObjectChecked<Collider2D>(self);
    return TwinResult(collider.GetAttachedRigidbody());
}

Ref<managed::Object> ConvertCollision2DArgument(const MessageData& data)
{
    // The report is dereferenced at once, so the message must carry a non-null pointer.
    return ConvertCollision2DToScript(*data.GetPointer<const Collision2DReport>());
}
} // namespace

Ref<VelmoEngine::Collision2D> ConvertCollision2DToScript(const Collision2DReport& report)
{
    const bool sideA = report.side != 0;
    Rigidbody2D* otherBody = sideA ? report.rigidbodyB : report.rigidbodyA;
    Collider2D* otherCollider = sideA ? report.colliderB : report.colliderA;
    Collider2D* ownCollider = sideA ? report.colliderA : report.colliderB;
    // A stored normal of (0, 1) stays (0, 1) for side 0 and becomes (0, -1) for side 1; the
    // relative velocity flips the same way.
    const float sign = sideA ? -1.0f : 1.0f;

    Ref<VelmoEngine::Collision2D> collision(
        dynamic_cast<VelmoEngine::Collision2D*>(managed::ClassOf<VelmoEngine::Collision2D>()->CreateInstance().Get()));
    if (!collision)
        return nullptr;
    collision->m_Rigidbody = TwinResult<VelmoEngine::Rigidbody2D>(otherBody);
    collision->m_Collider = TwinResult<VelmoEngine::Collider2D>(otherCollider);
    collision->m_RelativeVelocity =
        VelmoEngine::Vector2(sign * report.relativeVelocity.x, sign * report.relativeVelocity.y);
    // Clamped to 0..2, as a Box2D manifold has at most two points: a count of -1 gives an empty
    // array and 3 gives two points.
    const int pointCount = report.pointCount < 0 ? 0 : (report.pointCount > 2 ? 2 : report.pointCount);
    Ref<managed::Array<VelmoEngine::ContactPoint2D>> contacts =
        managed::Array<VelmoEngine::ContactPoint2D>::Create(pointCount);
    const VelmoEngine::Vector2 normal(sign * report.normal.x, sign * report.normal.y);
    for (int i = 0; i < pointCount; ++i)
    {
        VelmoEngine::ContactPoint2D& point = (*contacts)[i];
        point.m_Point = ToScript(report.points[i]);
        point.m_Normal = normal;
        // Seen from the receiver, m_Collider is the other side's collider and m_OtherCollider the
        // receiver's own.
        point.m_Collider = collision->m_Collider;
        point.m_OtherCollider = TwinResult<VelmoEngine::Collider2D>(ownCollider);
    }
    collision->m_Contacts = contacts;
    return collision;
}

void RegisterPhysics2DScriptBindings()
{
    VELMO_BIND(Physics2D, INTERNAL_CALL_GetRayIntersectionNonAlloc, &Physics2D_INTERNAL_CALL_GetRayIntersectionNonAlloc);
    VELMO_BIND(Collider2D, get_attachedRigidbody, &Collider2D_get_attachedRigidbody);
    SetMessageArgumentConverter(kMessageParameterCollision2D, &ConvertCollision2DArgument);
}
