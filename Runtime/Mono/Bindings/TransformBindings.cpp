// The "VelmoEngine.Transform::..." bindings: poses in both spaces, matrices,
// hierarchy, rotations about axes, look-at, space conversions and the changed
// flag. Vectors, quaternions and matrices are read and written in place: the
// managed records share the engine's layouts.
#include <cstddef>

#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Quaternionf.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/Bindings/ScriptBindings.h"
#include "Runtime/Mono/FindObjectsOfType.h"
#include "Runtime/Scene/Transform.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/ComponentCalls.h"
#include "ScriptApi/Math/MathTypes.h"

using managed::Ref;
using VelmoEngine::Matrix4x4;
using VelmoEngine::Quaternion;
using VelmoEngine::Vector3;

// In and Out below reinterpret pointers between these types instead of copying fields. A change of
// size or field order on either side therefore has to stop the build; otherwise scripts would
// read, say, y where x is meant.
static_assert(sizeof(Vector3) == sizeof(Vector3f) && offsetof(Vector3, x) == offsetof(Vector3f, x) &&
              offsetof(Vector3, y) == offsetof(Vector3f, y) && offsetof(Vector3, z) == offsetof(Vector3f, z));
static_assert(sizeof(Quaternion) == sizeof(Quaternionf) && offsetof(Quaternion, x) == offsetof(Quaternionf, x) &&
              offsetof(Quaternion, y) == offsetof(Quaternionf, y) &&
              offsetof(Quaternion, z) == offsetof(Quaternionf, z) &&
              offsetof(Quaternion, w) == offsetof(Quaternionf, w));
// For matrices only the size is compared, 16 floats. The order of the elements is not covered by
// this check and must be kept equal on both sides by hand.
static_assert(sizeof(Matrix4x4) == sizeof(Matrix4x4f) && sizeof(Matrix4x4) == 16 * sizeof(float));

namespace
{
// Each binding below converts its self argument here. A null or destroyed object raises, so the
// bodies use the reference without a test of their own. In the getters the raise comes before the
// assignment, which leaves the caller's value untouched.
Transform& Self(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<Transform>(self);
}

// The overloads are chosen by the managed pointer type: In gives a read-only view, Out a writable
// one, both onto the caller's own storage. Neither tests for null, so the pointer must refer to a
// live record. Matrices have no In because no binding here takes one as input.
const Vector3f& In(const Vector3* value) { return *reinterpret_cast<const Vector3f*>(value); }
Vector3f& Out(Vector3* value) { return *reinterpret_cast<Vector3f*>(value); }
const Quaternionf& In(const Quaternion* value) { return *reinterpret_cast<const Quaternionf*>(value); }
Quaternionf& Out(Quaternion* value) { return *reinterpret_cast<Quaternionf*>(value); }
Matrix4x4f& Out(Matrix4x4* value) { return *reinterpret_cast<Matrix4x4f*>(value); }
// Copies field by field into a managed vector returned by value. The four space conversions at the
// end use it, since they have no caller's record to write into.
Vector3 Result(const Vector3f& value) { return Vector3{value.x, value.y, value.z}; }

// The pose accessors share one pattern: the script passes the address of its own value, a getter
// writes through Out and a setter reads through In. No managed object is created for the value.
void Transform_get_position(managed::Object* self, Vector3* value) { Out(value) = Self(self).GetPosition(); }
void Transform_set_position(managed::Object* self, const Vector3* value) { Self(self).SetPosition(In(value)); }
void Transform_get_localPosition(managed::Object* self, Vector3* value)
{
    Out(value) = Self(self).GetLocalPosition();
}
void Transform_set_localPosition(managed::Object* self, const Vector3* value)
{
    Self(self).SetLocalPosition(In(value));
}
void Transform_get_localEulerAngles(managed::Object* self, Vector3* value)
{
    Out(value) = Self(self).GetLocalEulerAngles();
}
void Transform_set_localEulerAngles(managed::Object* self, const Vector3* value)
{
    Self(self).SetLocalEulerAngles(In(value));
}
void Transform_get_rotation(managed::Object* self, Quaternion* value) { Out(value) = Self(self).GetRotation(); }
void Transform_set_rotation(managed::Object* self, const Quaternion* value) { Self(self).SetRotation(In(value)); }
void Transform_get_localRotation(managed::Object* self, Quaternion* value)
{
    Out(value) = Self(self).GetLocalRotation();
}
void Transform_set_localRotation(managed::Object* self, const Quaternion* value)
{
    Self(self).SetLocalRotation(In(value));
}
void Transform_get_localScale(managed::Object* self, Vector3* value) { Out(value) = Self(self).GetLocalScale(); }
void Transform_set_localScale(managed::Object* self, const Vector3* value) { Self(self).SetLocalScale(In(value)); }
// World scale is bound for reading only; scripts change scale through localScale.
void Transform_get_lossyScale(managed::Object* self, Vector3* value) { Out(value) = Self(self).GetLossyScale(); }
void Transform_get_worldToLocalMatrix(managed::Object* self, Matrix4x4* value)
{
    Out(value) = Self(self).GetWorldToLocalMatrix();
}
void Transform_get_localToWorldMatrix(managed::Object* self, Matrix4x4* value)
{
    // Straight into the caller's matrix: no identity set first, no copy.
    Self(self).CalculateTransformMatrix(Out(value));
}

// Two classes named Transform meet here: the template argument is the managed type the script
// receives, and the pointer is the engine's own object.
Ref<managed::Object> Transform_get_parent(managed::Object* self)
{
    return TwinResult<VelmoEngine::Transform>(Self(self).GetParent());
}

// Null (or a dead parent) makes the transform a root; the world pose stays.
void Transform_set_parent(managed::Object* self, managed::Object* parent)
{
    // Self is converted before the parent, so a dead transform raises whatever the parent is. The
    // parent takes the non-raising conversion because null is a valid request here. The result of
    // SetParent is not passed to the script; DetachChildren reads it because its loop depends on
    // it.
    Transform& transform = Self(self);
    transform.SetParent(ScriptingObjectToObject<Transform>(parent), Transform::kWorldPositionStays);
}

Ref<managed::Object> Transform_get_root(managed::Object* self)
{
    // GetRoot returns a reference, so there is always an object to wrap, and its address is taken
    // only because TwinResult expects a pointer.
    return TwinResult<VelmoEngine::Transform>(&Self(self).GetRoot());
}

// Registered under two script names, get_childCount and GetChildCount, so a change here affects
// both.
int32_t Transform_get_childCount(managed::Object* self)
{
    return Self(self).GetChildrenCount();
}

Ref<managed::Object> Transform_GetChild(managed::Object* self, int32_t index)
{
    Transform& transform = Self(self);
    // Valid indices run from 0 to the count minus one: with three children 0, 1 and 2 pass, while
    // -1 and 3 raise; with no children every index raises. The raise must not return, because
    // GetChild follows with the same index.
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseEngineException("Transform child out of bounds");
    return TwinResult<VelmoEngine::Transform>(transform.GetChild(index));
}

// Of each child whose game object's own flag is set, the first component of type, into resultList (a
// List<Component>): what a root asks of its children every frame, in one call.
void Transform_INTERNAL_GetActiveChildrenComponents(managed::Object* self, ScriptingObjectPtr type,
                                                    managed::Object* resultList)
{
    // Only self is checked here; type and resultList go to the helper as the script gave them.
    ScriptingGetActiveChildrenComponentsIntoList(Self(self), type, resultList);
}

// Detaches the first child until none is left. When the scene refuses a
// re-parenting (this game object under activation) the loop stops rather than
// skipping: the refused child would stay first and be tried forever, and the
// refusal comes from this game object, so every later child would be refused
// (and logged) as well.
void Transform_DetachChildren(managed::Object* self)
{
    Transform& transform = Self(self);
    // The count is read again on each turn because a successful detach shortens the list and moves
    // the next child to position 0. With three children the test sees 3, 2, 1 and then 0. A rising
    // index would skip children: after the first detach, index 1 is already the former third
    // child.
    while (transform.GetChildrenCount() > 0)
    {
        Transform* child = transform.GetChild(0);
        // A null child also ends the loop: with nothing to detach the count could not fall.
        // Children detached before a stop stay detached.
        if (child == nullptr || !child->SetParent(nullptr, Transform::kWorldPositionStays))
            return;
    }
}

void Transform_SetAsFirstSibling(managed::Object* self) { Self(self).SetAsFirstSibling(); }
void Transform_SetAsLastSibling(managed::Object* self) { Self(self).SetAsLastSibling(); }
// The index is passed on without the range check that GetChild makes.
void Transform_SetSiblingIndex(managed::Object* self, int32_t index) { Self(self).SetSiblingIndex(index); }
int32_t Transform_GetSiblingIndex(managed::Object* self) { return Self(self).GetSiblingIndex(); }

Ref<managed::Object> Transform_Find(managed::Object* self, const managed::String* name)
{
    Transform& transform = Self(self);
    // The converted name needs a local variable: Find receives only a raw pointer into it, which
    // stays valid because the string lives until the function returns.
    EngineString path = BindingStringArgument(name);
    return TwinResult<VelmoEngine::Transform>(transform.Find(path.c_str()));
}

// The parent goes through the raising conversion: null or dead raises.
bool Transform_IsChildOf(managed::Object* self, managed::Object* parent)
{
    // Self is converted in its own statement so that it is checked before the parent; with both
    // null, the raise concerns self.
    Transform& transform = Self(self);
    return transform.IsChildOf(ScriptingObjectToObjectChecked<Transform>(parent));
}

bool Transform_get_hasChanged(managed::Object* self) { return Self(self).GetHasChanged(); }
void Transform_set_hasChanged(managed::Object* self, bool value) { Self(self).SetHasChanged(value); }

// Bound under two script names further down. Axis and angle are handed on unchanged, with neither
// normalising nor unit conversion at this level.
void Transform_RotateAround(managed::Object* self, const Vector3* axis, float angle)
{
    Self(self).RotateAround(In(axis), angle);
}
void Transform_RotateAroundLocal(managed::Object* self, const Vector3* axis, float angle)
{
    Self(self).RotateAroundLocal(In(axis), angle);
}

// Forward onto the target, up as near worldUp as possible; with a parallel up
// the z axis is turned onto the direction; at the own position nothing changes.
void Transform_LookAt(managed::Object* self, const Vector3* worldPosition, const Vector3* worldUp)
{
    Transform& transform = Self(self);
    // The difference runs from the own position to the target in world space and is not
    // normalised; its length is needed below.
    Vector3f forward = In(worldPosition) - transform.GetPosition();
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    // A false result means that no rotation could be built from this forward and up pair, and the
    // fallback has to replace the value before it is used.
    if (!LookRotation(forward, In(worldUp), &rotation))
    {
        float length = Magnitude(forward);
        // Written as a negated "greater than" so that a NaN length also returns; "length <= 1e-5f"
        // would be false for NaN and let it reach the division. Returning here keeps the old
        // rotation and avoids dividing by a length near zero.
        if (!(length > 1e-5f))
            return;
        // Example: from the origin to (0, 5, 0) with up (0, 1, 0), the length is 5 and the
        // direction (0, 1, 0), so the rotation carries (0, 0, 1) onto (0, 1, 0). The roll about
        // that direction is whatever FromToRotation yields, as up plays no part.
        rotation = FromToRotation(Vector3f(0.0f, 0.0f, 1.0f), forward / length);
    }
    // The world rotation is set, not the local one, to match the world-space direction computed
    // above.
    transform.SetRotation(rotation);
}

// Unlike the pose getters, this and the three conversions after it return the vector by value
// instead of writing through a pointer.
Vector3 Transform_TransformDirection(managed::Object* self, const Vector3* value)
{
    return Result(Self(self).TransformDirection(In(value)));
}
Vector3 Transform_InverseTransformDirection(managed::Object* self, const Vector3* value)
{
    return Result(Self(self).InverseTransformDirection(In(value)));
}
Vector3 Transform_TransformPoint(managed::Object* self, const Vector3* value)
{
    return Result(Self(self).TransformPoint(In(value)));
}
Vector3 Transform_InverseTransformPoint(managed::Object* self, const Vector3* value)
{
    return Result(Self(self).InverseTransformPoint(In(value)));
}
} // namespace

void RegisterTransformBindings()
{
    // The second argument is the name on the script side and may differ from the C++ function's:
    // INTERNAL_get_position leads to Transform_get_position. The function's signature has to fit
    // what that script call passes, pointers for vectors included.
    VELMO_BIND(Transform, INTERNAL_get_position, &Transform_get_position);
    VELMO_BIND(Transform, INTERNAL_set_position, &Transform_set_position);
    VELMO_BIND(Transform, INTERNAL_get_localPosition, &Transform_get_localPosition);
    VELMO_BIND(Transform, INTERNAL_set_localPosition, &Transform_set_localPosition);
    VELMO_BIND(Transform, INTERNAL_get_localEulerAngles, &Transform_get_localEulerAngles);
    VELMO_BIND(Transform, INTERNAL_set_localEulerAngles, &Transform_set_localEulerAngles);
    VELMO_BIND(Transform, INTERNAL_get_rotation, &Transform_get_rotation);
    VELMO_BIND(Transform, INTERNAL_set_rotation, &Transform_set_rotation);
    VELMO_BIND(Transform, INTERNAL_get_localRotation, &Transform_get_localRotation);
    VELMO_BIND(Transform, INTERNAL_set_localRotation, &Transform_set_localRotation);
    VELMO_BIND(Transform, INTERNAL_get_localScale, &Transform_get_localScale);
    VELMO_BIND(Transform, INTERNAL_set_localScale, &Transform_set_localScale);
    VELMO_BIND(Transform, INTERNAL_get_lossyScale, &Transform_get_lossyScale);
    VELMO_BIND(Transform, INTERNAL_get_worldToLocalMatrix, &Transform_get_worldToLocalMatrix);
    VELMO_BIND(Transform, INTERNAL_get_localToWorldMatrix, &Transform_get_localToWorldMatrix);
    VELMO_BIND(Transform, get_parent, &Transform_get_parent);
    VELMO_BIND(Transform, set_parent, &Transform_set_parent);
    VELMO_BIND(Transform, get_root, &Transform_get_root);
    VELMO_BIND(Transform, get_childCount, &Transform_get_childCount);
    VELMO_BIND(Transform, GetChildCount, &Transform_get_childCount);
    VELMO_BIND(Transform, GetChild, &Transform_GetChild);
    VELMO_BIND(Transform, INTERNAL_GetActiveChildrenComponents, &Transform_INTERNAL_GetActiveChildrenComponents);
    VELMO_BIND(Transform, DetachChildren, &Transform_DetachChildren);
    VELMO_BIND(Transform, SetAsFirstSibling, &Transform_SetAsFirstSibling);
    VELMO_BIND(Transform, SetAsLastSibling, &Transform_SetAsLastSibling);
    VELMO_BIND(Transform, SetSiblingIndex, &Transform_SetSiblingIndex);
    VELMO_BIND(Transform, GetSiblingIndex, &Transform_GetSiblingIndex);
    VELMO_BIND(Transform, Find, &Transform_Find);
    VELMO_BIND(Transform, IsChildOf, &Transform_IsChildOf);
    VELMO_BIND(Transform, get_hasChanged, &Transform_get_hasChanged);
    VELMO_BIND(Transform, set_hasChanged, &Transform_set_hasChanged);
    // Both names lead to the same function, so the two calls cannot differ in behaviour.
    VELMO_BIND(Transform, INTERNAL_CALL_RotateAroundInternal, &Transform_RotateAround);
    VELMO_BIND(Transform, INTERNAL_CALL_RotateAround, &Transform_RotateAround);
    VELMO_BIND(Transform, INTERNAL_CALL_RotateAroundLocal, &Transform_RotateAroundLocal);
    VELMO_BIND(Transform, INTERNAL_CALL_LookAt, &Transform_LookAt);
    VELMO_BIND(Transform, INTERNAL_CALL_TransformDirection, &Transform_TransformDirection);
    VELMO_BIND(Transform, INTERNAL_CALL_InverseTransformDirection, &Transform_InverseTransformDirection);
    VELMO_BIND(Transform, INTERNAL_CALL_TransformPoint, &Transform_TransformPoint);
    VELMO_BIND(Transform, INTERNAL_CALL_InverseTransformPoint, &Transform_InverseTransformPoint);
}
