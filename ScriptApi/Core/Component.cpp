/*
 * Carries calls on component and transform handles over to the engine: a method passes this and
 * raw pointers to an EngineCall function, and an object that comes back is cast to its handle
 * class with As. The handles hold no pose, so the composed moves (Translate, Rotate, RotateAround)
 * read the current pose from the engine, compute with Vector3 and Quaternion, and write the result
 * back. Shorter overloads fill in defaults and end in one full form of their family. Angles arrive
 * in degrees unless a method says radians, and are converted just before the engine's axis
 * rotation. The Declare functions at the end register the types with the managed image.
 */
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/ChildComponentQuery.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Core/ComponentCalls.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Particles/ParticleSystem.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Routine.h"

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Type;
using managed::Ref;
using managed::String;
namespace ec = EngineCall;

Ref<Transform> Component::get_transform()
{
    return As<Transform>(ec::Component_InternalGetTransform(this));
}

Ref<GameObject> Component::get_gameObject()
{
    return As<GameObject>(ec::Component_InternalGetGameObject(this));
}

Ref<Component> Component::GetComponent(Ref<managed::Type> type)
{
    return As<Component>(ec::Component_GetComponent(this, type.Get()));
}

Ref<Component> Component::GetComponent(Ref<String> type)
{
    // The lookup by name is left to the game object, unlike the lookup by type, which has an
    // engine call on the component. An unattached component has no game object, so the check
    // raises a null reference before the call through go.
    Ref<GameObject> go = get_gameObject();
    if (!go.Get())
        ThrowNullReference();
    return go->GetComponent(std::move(type));
}

Ref<ObjectArray> Component::GetComponents(Ref<managed::Type> type)
{
    return As<ObjectArray>(ec::Component_GetComponents(this, type.Get()));
}

// Serves the generic GetComponents<T>, which then casts the array to an array of T. The public
// form by type uses a different engine call, so the two are not interchangeable.
Ref<ObjectArray> Component::GetComponentsWithCorrectReturnType(Ref<managed::Type> type)
{
    return As<ObjectArray>(ec::Component_GetComponentsWithCorrectReturnType(this, type.Get()));
}

// The full form, which the other overloads reach with a null value or RequireReceiver filled in:
// SendMessage(name) arrives here as (name, null, 0). The option crosses to the engine as a plain
// int32.
void Component::SendMessage(Ref<String> methodName, Ref<managed::Object> value, SendMessageOptions options)
{
    ec::Component_SendMessage(this, methodName.Get(), value.Get(), static_cast<int32_t>(options));
}

void Component::SendMessage(Ref<String> methodName, Ref<managed::Object> value)
{
    SendMessage(std::move(methodName), std::move(value), SendMessageOptions::RequireReceiver);
}

void Component::SendMessage(Ref<String> methodName)
{
    SendMessage(std::move(methodName), nullptr, SendMessageOptions::RequireReceiver);
}

void Component::SendMessage(Ref<String> methodName, SendMessageOptions options)
{
    SendMessage(std::move(methodName), nullptr, options);
}

// The property name is pasted into both the getter and the engine call, so rigidbody yields
// get_rigidbody calling Component_get_rigidbody. A name added to the list below therefore needs an
// engine call spelled the same way and a getter declared in the class.
#define VELMO_COMPONENT_SHORTCUT(property)                                                                        \
    Ref<Component> Component::get_##property()                                                                   \
    {                                                                                                             \
        return As<Component>(ec::Component_get_##property(this));                                                 \
    }

VELMO_COMPONENT_SHORTCUT(rigidbody)
VELMO_COMPONENT_SHORTCUT(camera)
VELMO_COMPONENT_SHORTCUT(light)
VELMO_COMPONENT_SHORTCUT(animation)
VELMO_COMPONENT_SHORTCUT(renderer)
VELMO_COMPONENT_SHORTCUT(audio)
VELMO_COMPONENT_SHORTCUT(guiText)
VELMO_COMPONENT_SHORTCUT(guiTexture)
VELMO_COMPONENT_SHORTCUT(collider)

#undef VELMO_COMPONENT_SHORTCUT

Ref<ParticleSystem> Component::get_particleSystem()
{
    // Written out because the macro fixes the return type to Component, while this getter answers
    // a ParticleSystem.
    return As<ParticleSystem>(ec::Component_get_particleSystem(this));
}

// Makes a getter and setter pair over two engine calls. The getter lets the engine fill a local
// through a pointer; the setter passes the address of its own by-value parameter, which is valid
// only until the call returns.
#define VELMO_TRANSFORM_VALUE(Type, property)                                                                    \
    Type Transform::get_##property()                                                                              \
    {                                                                                                             \
        Type value;                                                                                               \
        ec::Transform_INTERNAL_get_##property(this, &value);                                                      \
        return value;                                                                                             \
    }                                                                                                             \
    void Transform::set_##property(Type value)                                                                    \
    {                                                                                                             \
        ec::Transform_INTERNAL_set_##property(this, &value);                                                      \
    }

VELMO_TRANSFORM_VALUE(Vector3, position)
VELMO_TRANSFORM_VALUE(Vector3, localPosition)
VELMO_TRANSFORM_VALUE(Vector3, localEulerAngles)
VELMO_TRANSFORM_VALUE(Quaternion, rotation)
VELMO_TRANSFORM_VALUE(Quaternion, localRotation)
VELMO_TRANSFORM_VALUE(Vector3, localScale)

#undef VELMO_TRANSFORM_VALUE

Vector3 Transform::get_lossyScale()
{
    // Spelled out rather than made by the macro above, which would also define a setter; the same
    // holds for the two matrices below.
    Vector3 value;
    ec::Transform_INTERNAL_get_lossyScale(this, &value);
    return value;
}

Matrix4x4 Transform::get_worldToLocalMatrix()
{
    Matrix4x4 value;
    ec::Transform_INTERNAL_get_worldToLocalMatrix(this, &value);
    return value;
}

Matrix4x4 Transform::get_localToWorldMatrix()
{
    Matrix4x4 value;
    ec::Transform_INTERNAL_get_localToWorldMatrix(this, &value);
    return value;
}

Vector3 Transform::get_eulerAngles()
{
    // Derived from the world quaternion on each read, whereas localEulerAngles has engine calls of
    // its own.
    return get_rotation().get_eulerAngles();
}

void Transform::set_eulerAngles(Vector3 value)
{
    set_rotation(Quaternion::Euler(value));
}

Vector3 Transform::get_right()
{
    return Quaternion::op_Multiply(get_rotation(), Vector3::get_right());
}

void Transform::set_right(Vector3 value)
{
    // The turn starts from the fixed unit axis, not from where right points now, so the old
    // rotation is replaced as a whole and any roll about the axis is lost. set_up works the same
    // way.
    set_rotation(Quaternion::FromToRotation(Vector3::get_right(), value));
}

Vector3 Transform::get_up()
{
    return Quaternion::op_Multiply(get_rotation(), Vector3::get_up());
}

void Transform::set_up(Vector3 value)
{
    set_rotation(Quaternion::FromToRotation(Vector3::get_up(), value));
}

Vector3 Transform::get_forward()
{
    return Quaternion::op_Multiply(get_rotation(), Vector3::get_forward());
}

void Transform::set_forward(Vector3 value)
{
    // Also replaces the whole rotation. LookRotation is used here instead of FromToRotation
    // because it settles the roll about the forward axis as well.
    set_rotation(Quaternion::LookRotation(value));
}

Ref<Transform> Transform::get_parent()
{
    return As<Transform>(ec::Transform_get_parent(this));
}

void Transform::set_parent(Ref<Transform> parent)
{
    ec::Transform_set_parent(this, parent.Get());
}

Ref<Transform> Transform::get_root()
{
    return As<Transform>(ec::Transform_get_root(this));
}

int32_t Transform::get_childCount()
{
    return ec::Transform_get_childCount(this);
}

int32_t Transform::GetChildCount()
{
    return ec::Transform_GetChildCount(this);
}

Ref<Transform> Transform::GetChild(int32_t index)
{
    return As<Transform>(ec::Transform_GetChild(this, index));
}

void GetActiveChildrenComponents(Transform& parent, const Ref<managed::Type>& type, const Ref<ComponentList>& results)
{
    // Checked before the engine call so that a null list never reaches the engine and the
    // exception names the parameter. The type is handed on without a check.
    if (!results.Get())
        detail::ThrowNew<managed::ArgumentNullException>("results");
    ec::Transform_INTERNAL_GetActiveChildrenComponents(&parent, type.Get(), results.Get());
}

void Transform::DetachChildren()
{
    ec::Transform_DetachChildren(this);
}

void Transform::SetAsFirstSibling()
{
    ec::Transform_SetAsFirstSibling(this);
}

void Transform::SetAsLastSibling()
{
    ec::Transform_SetAsLastSibling(this);
}

void Transform::SetSiblingIndex(int32_t index)
{
    ec::Transform_SetSiblingIndex(this, index);
}

int32_t Transform::GetSiblingIndex()
{
    return ec::Transform_GetSiblingIndex(this);
}

Ref<Transform> Transform::Find(Ref<String> name)
{
    return As<Transform>(ec::Transform_Find(this, name.Get()));
}

Ref<Transform> Transform::FindChild(Ref<String> name)
{
    return Find(std::move(name));
}

bool Transform::IsChildOf(Ref<Transform> parent)
{
    return ec::Transform_IsChildOf(this, parent.Get());
}

bool Transform::get_hasChanged()
{
    return ec::Transform_get_hasChanged(this);
}

void Transform::set_hasChanged(bool value)
{
    ec::Transform_set_hasChanged(this, value);
}

void Transform::Translate(Vector3 translation, Space relativeTo)
{
    // Position is in world space, so a world translation is simply added: (1,0,0) moved by (0,0,2)
    // gives (1,0,2). In the other branch the translation is first turned from the object's own
    // axes into world axes, as the sum would otherwise mix two spaces.
    if (relativeTo == Space::World)
        set_position(Vector3::op_Addition(get_position(), translation));
    else
        set_position(Vector3::op_Addition(get_position(), TransformDirection(translation)));
}

void Transform::Translate(Vector3 translation)
{
    Translate(translation, Space::Self);
}

void Transform::Translate(float x, float y, float z, Space relativeTo)
{
    Translate(Vector3{x, y, z}, relativeTo);
}

void Transform::Translate(float x, float y, float z)
{
    // Passes through the four-argument form, which packs the floats into a vector, so the
    // arithmetic stays in the Vector3 overload.
    Translate(x, y, z, Space::Self);
}

void Transform::Translate(Vector3 translation, Ref<Transform> relativeTo)
{
    // relativeTo supplies only the direction of the axes. The position that is read and moved is
    // this transform's own, wherever relativeTo stands.
    if (relativeTo)
        set_position(Vector3::op_Addition(get_position(), relativeTo->TransformDirection(translation)));
    else
        set_position(Vector3::op_Addition(get_position(), translation));
}

void Transform::Translate(float x, float y, float z, Ref<Transform> relativeTo)
{
    Translate(Vector3{x, y, z}, std::move(relativeTo));
}

// The single-precision degrees-to-radians factor.
static constexpr float kDegreesToRadians = 0.017453292f;

static float Radians(float degrees)
{
    // The product of two floats fits a double exactly, so the value is rounded once, in the final
    // cast. 180 degrees gives about 3.1415927.
    return static_cast<float>(double(degrees) * double(kDegreesToRadians));
}

// Self multiplies the local rotation on the right. Any other space premultiplies the world rotation, written
// r1 * ((r2^-1 * q) * r3) over three reads of it.
void Transform::Rotate(Vector3 eulerAngles, Space relativeTo)
{
    const Quaternion q = Quaternion::Euler(eulerAngles.x, eulerAngles.y, eulerAngles.z);
    if (relativeTo == Space::Self)
    {
        // With q on the right, the new turn is applied in the object's own frame, before the
        // rotation it already had.
        set_localRotation(Quaternion::op_Multiply(get_localRotation(), q));
        return;
    }
    // While the three reads agree, r1 and the inverse of r2 cancel and the product comes down to q
    // * r3, a turn about the world axes after the existing rotation. Regrouping or shortening the
    // product can change the rounding of the result.
    const Quaternion r1 = get_rotation();
    const Quaternion r2 = get_rotation();
    const Quaternion r3 = get_rotation();
    set_rotation(Quaternion::op_Multiply(
        r1, Quaternion::op_Multiply(Quaternion::op_Multiply(Quaternion::Inverse(r2), q), r3)));
}

void Transform::Rotate(Vector3 eulerAngles)
{
    Rotate(eulerAngles, Space::Self);
}

void Transform::Rotate(float x, float y, float z, Space relativeTo)
{
    Rotate(Vector3{x, y, z}, relativeTo);
}

void Transform::Rotate(float x, float y, float z)
{
    Rotate(x, y, z, Space::Self);
}

void Transform::Rotate(Vector3 axis, float angle, Space relativeTo)
{
    const float radians = Radians(angle);
    // RotateAroundInternal expects a world axis and radians. For Self the axis is therefore
    // converted from local to world first; for other values it is taken as a world axis already.
    if (relativeTo == Space::Self)
        RotateAroundInternal(get_transform()->TransformDirection(axis), radians);
    else
        RotateAroundInternal(axis, radians);
}

void Transform::Rotate(Vector3 axis, float angle)
{
    Rotate(axis, angle, Space::Self);
}

// Takes radians, unlike the public Rotate overloads, so a caller holding degrees converts with
// Radians first.
void Transform::RotateAroundInternal(Vector3 axis, float angle)
{
    ec::Transform_INTERNAL_CALL_RotateAroundInternal(this, &axis, angle);
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angle)
{
    // The offset from point is rotated and added back to point. With position (3,0,0), point
    // (1,0,0) and 180 degrees about y, the offset (2,0,0) becomes (-2,0,0) and the new position is
    // (-1,0,0), up to rounding.
    const Vector3 position = get_position();
    // AngleAxis is given the angle in degrees, while the engine turn at the end needs the same
    // angle in radians.
    const Quaternion q = Quaternion::AngleAxis(angle, axis);
    const Vector3 offset = Quaternion::op_Multiply(q, Vector3::op_Subtraction(position, point));
    set_position(Vector3::op_Addition(point, offset));
    // Moving the position leaves the orientation as it was, so the object is turned separately by
    // the same angle.
    RotateAroundInternal(axis, Radians(angle));
}

void Transform::RotateAround(Vector3 axis, float angle)
{
    // The angle goes on unconverted. This overload differs from the one with a point in its unit
    // as well as in its arguments.
    ec::Transform_INTERNAL_CALL_RotateAround(this, &axis, angle);
}

void Transform::RotateAroundLocal(Vector3 axis, float angle)
{
    ec::Transform_INTERNAL_CALL_RotateAroundLocal(this, &axis, angle);
}

void Transform::LookAt(Ref<Transform> target, Vector3 worldUp)
{
    // The target's position is read once, at the time of the call; the transform does not follow
    // the target afterwards.
    if (target)
        LookAt(target->get_position(), worldUp);
}

void Transform::LookAt(Ref<Transform> target)
{
    // Without an up vector the world's y axis is used, here and in the position overload below.
    LookAt(std::move(target), Vector3{0.0f, 1.0f, 0.0f});
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp)
{
    ec::Transform_INTERNAL_CALL_LookAt(this, &worldPosition, &worldUp);
}

void Transform::LookAt(Vector3 worldPosition)
{
    LookAt(worldPosition, Vector3{0.0f, 1.0f, 0.0f});
}

// Each name gives two overloads: the vector form calls the engine, which returns the converted
// vector by value, and the float form packs its arguments and calls the vector form.
#define VELMO_TRANSFORM_CONVERSION(name)                                                                          \
    Vector3 Transform::name(Vector3 value)                                                                        \
    {                                                                                                             \
        return ec::Transform_INTERNAL_CALL_##name(this, &value);                                                  \
    }                                                                                                             \
    Vector3 Transform::name(float x, float y, float z)                                                            \
    {                                                                                                             \
        return name(Vector3{x, y, z});                                                                            \
    }

VELMO_TRANSFORM_CONVERSION(TransformDirection)
VELMO_TRANSFORM_CONVERSION(InverseTransformDirection)
VELMO_TRANSFORM_CONVERSION(TransformPoint)
VELMO_TRANSFORM_CONVERSION(InverseTransformPoint)

#undef VELMO_TRANSFORM_CONVERSION

Ref<managed::IEnumerator> Transform::GetEnumerator()
{
    // The enumerator holds a reference to this handle and an index of its own, so two walks over
    // the same children do not disturb each other.
    return managed::New<Enumerator>(Ref<Transform>(this));
}

bool Transform::Enumerator::MoveNext()
{
    // The index starts at -1 and is raised before the comparison. With two children the calls
    // answer true at 0, true at 1 and false at 2; with none, the first call answers false.
    const int32_t count = m_Outer->get_childCount();
    return ++m_CurrentIndex < count;
}

Ref<managed::Object> Transform::Enumerator::Current() const
{
    // The index is not checked here. Before the first MoveNext it is -1, and after the end it is
    // past the last child, so GetChild raises its out-of-bounds exception in both cases.
    return m_Outer->GetChild(m_CurrentIndex);
}

void DeclareSendMessageOptions(managed::Image& image)
{
    // The names are given as strings beside their values, so a new enum value must be added here
    // as well to be known by name.
    ClassBuilder<SendMessageOptions>(image, kNs, "SendMessageOptions")
        .EnumValue("RequireReceiver", SendMessageOptions::RequireReceiver)
        .EnumValue("DontRequireReceiver", SendMessageOptions::DontRequireReceiver);
}

void DeclareComponent(managed::Image& image)
{
    using O = VelmoEngine::Object;
    using C = Component;
    // The parents repeat the C++ bases: Component under Object, and Transform under Component,
    // which is declared ahead of it.
    ClassBuilder<C>(image, kNs, "Component")
        .Parent<O>().Members();
    ClassBuilder<Space>(image, kNs, "Space").EnumValue("World", Space::World).EnumValue("Self", Space::Self);
    using T = Transform;
    ClassBuilder<T>(image, kNs, "Transform")
        .Parent<C>().Members();
    using E = Transform::Enumerator;
    // The plus sign is the managed runtime's notation for a nested class, and the sealed flag
    // matches final in the C++ declaration.
    ClassBuilder<E>(image, kNs, "Transform+Enumerator", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
