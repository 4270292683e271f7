#pragma once

// VelmoEngine.Component: the handle of a component attached to a game object. Members forward to the engine's
// "VelmoEngine.Component::..." internal calls; the generic forms cast the engine's answer to T.

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Enumerator.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Core/Object.h"
#include "Platform/Managed/MemberLists.h"

namespace managed {
template <class T>
class List;
}

namespace VelmoEngine {

class Component;
class GameObject;
class ParticleEmitter;
class ParticleSystem;
class Transform;

// System.Collections.Generic.List<Component> (Platform/Managed/Collections.h): what the list form of
// GameObject.GetComponents fills.
using ComponentList = managed::List<managed::Ref<Component>>;

// Passed with messages; the engine does not act on it.
enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

class Component : public Object
{
    VELMO_MEMBERS(Component)
    VELMO_GETTERS(transform, gameObject)
    VELMO_OVERLOADS(GetComponent, managed::Ref<Component>(managed::Ref<managed::Type>), managed::Ref<Component>(managed::Ref<managed::String>))
    VELMO_OVERLOADS(GetComponents, managed::Ref<ObjectArray>(managed::Ref<managed::Type>))
    VELMO_OVERLOADS(SendMessage, void(managed::Ref<managed::String>, managed::Ref<managed::Object>, SendMessageOptions),
        void(managed::Ref<managed::String>, managed::Ref<managed::Object>), void(managed::Ref<managed::String>), void(managed::Ref<managed::String>, SendMessageOptions))
    VELMO_GETTERS(rigidbody, camera, light, animation, renderer, audio, guiText, guiTexture, collider, particleSystem)

public:
    Component() = default;

    managed::Ref<Transform> get_transform();
    // Null when the component is not attached.
    managed::Ref<GameObject> get_gameObject();

    // The game object's first component of the type, or null.
    managed::Ref<Component> GetComponent(managed::Ref<managed::Type> type);
    // By engine class name or script class name.
    managed::Ref<Component> GetComponent(managed::Ref<managed::String> type);
    template <class T>
    managed::Ref<T> GetComponent()
    {
        return As<T>(GetComponent(TypeOf<T>()));
    }
    managed::Ref<ObjectArray> GetComponents(managed::Ref<managed::Type> type);
    // Array of T (throws InvalidCastException when the engine's array is not one).
    template <class T>
    managed::Ref<ObjectArray> GetComponents()
    {
        return CastArray(GetComponentsWithCorrectReturnType(TypeOf<T>()), managed::ClassOf<T>());
    }
    template <class T>
    managed::Ref<ObjectArray> GetComponentsInChildren(bool includeInactive = false);

    // Calls methodName on every script component of the game object.
    void SendMessage(managed::Ref<managed::String> methodName, managed::Ref<managed::Object> value,
                     SendMessageOptions options);
    void SendMessage(managed::Ref<managed::String> methodName, managed::Ref<managed::Object> value);
    void SendMessage(managed::Ref<managed::String> methodName);
    void SendMessage(managed::Ref<managed::String> methodName, SendMessageOptions options);

    // Shortcuts to the game object's first component of a fixed class; null when absent.
    managed::Ref<Component> get_rigidbody();
    managed::Ref<Component> get_camera();
    managed::Ref<Component> get_light();
    managed::Ref<Component> get_animation();
    managed::Ref<Component> get_renderer();
    managed::Ref<Component> get_audio();
    managed::Ref<Component> get_guiText();
    managed::Ref<Component> get_guiTexture();
    managed::Ref<Component> get_collider();
    managed::Ref<ParticleSystem> get_particleSystem();

    // A number sent with a message goes boxed: SendMessage("TakeDamage"_s, 10).
    template <class T>
        requires(std::is_arithmetic_v<T> || (std::is_enum_v<T> && !std::is_same_v<T, SendMessageOptions>))
    void SendMessage(managed::Ref<managed::String> methodName, T value)
    {
        SendMessage(std::move(methodName), managed::Box(value));
    }

private:
    managed::Ref<ObjectArray> GetComponentsWithCorrectReturnType(managed::Ref<managed::Type> type);
};

// Axes of Translate and Rotate: world, or the object's own (local) axes.
enum class Space : int32_t
{
    World = 0,
    Self = 1,
};

// VelmoEngine.Transform: a game object's pose and place in the hierarchy. Values live in the engine transform;
// the moves are composed from its reads and writes. An IEnumerable: enumerating it yields the direct children.
class Transform : public Component, public managed::IEnumerable
{
    VELMO_MEMBERS(Transform)
    VELMO_INTERFACES(managed::IEnumerable)
    VELMO_PROPERTIES(position, localPosition, eulerAngles, localEulerAngles, right, up, forward, rotation,
        localRotation, localScale)
    VELMO_GETTERS(lossyScale, worldToLocalMatrix, localToWorldMatrix)
    VELMO_OVERLOADS(TransformDirection, Vector3(Vector3), Vector3(float, float, float))
    VELMO_OVERLOADS(InverseTransformDirection, Vector3(Vector3), Vector3(float, float, float))
    VELMO_OVERLOADS(TransformPoint, Vector3(Vector3), Vector3(float, float, float))
    VELMO_OVERLOADS(InverseTransformPoint, Vector3(Vector3), Vector3(float, float, float))
    VELMO_PROPERTIES(parent)
    VELMO_GETTERS(root, childCount)
    VELMO_PROPERTIES(hasChanged)
    VELMO_METHODS(GetChildCount, GetChild, DetachChildren, SetAsFirstSibling, SetAsLastSibling, SetSiblingIndex,
        GetSiblingIndex, Find, FindChild, IsChildOf)
    VELMO_OVERLOADS(Translate, void(Vector3, Space), void(Vector3), void(float, float, float, Space),
        void(float, float, float), void(Vector3, managed::Ref<Transform>), void(float, float, float, managed::Ref<Transform>))
    VELMO_OVERLOADS(Rotate, void(Vector3, Space), void(Vector3), void(float, float, float, Space),
        void(float, float, float), void(Vector3, float, Space), void(Vector3, float))
    VELMO_OVERLOADS(RotateAround, void(Vector3, Vector3, float), void(Vector3, float))
    VELMO_METHODS(RotateAroundLocal)
    VELMO_OVERLOADS(LookAt, void(managed::Ref<Transform>, Vector3), void(managed::Ref<Transform>), void(Vector3, Vector3),
        void(Vector3))
    VELMO_METHODS(GetEnumerator)

public:
    Transform() = default;

    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    // Degrees.
    Vector3 get_localEulerAngles();
    void set_localEulerAngles(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Vector3 get_lossyScale();
    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();

    // From and to `rotation`. Degrees; the read answers the quaternion's own triple, which may differ from the
    // one set by full turns or an equivalent triple.
    Vector3 get_eulerAngles();
    void set_eulerAngles(Vector3 value);
    // The rotated unit axes; setting one turns the matching axis onto the value (forward: up kept near y).
    Vector3 get_right();
    void set_right(Vector3 value);
    Vector3 get_up();
    void set_up(Vector3 value);
    Vector3 get_forward();
    void set_forward(Vector3 value);

    // Null for a root.
    managed::Ref<Transform> get_parent();
    // Null makes this a root; the world pose stays.
    void set_parent(managed::Ref<Transform> parent);
    managed::Ref<Transform> get_root();
    int32_t get_childCount();
    int32_t GetChildCount();
    // Throws VelmoException "Transform child out of bounds" for a bad index.
    managed::Ref<Transform> GetChild(int32_t index);
    void DetachChildren();
    void SetAsFirstSibling();
    void SetAsLastSibling();
    void SetSiblingIndex(int32_t index);
    int32_t GetSiblingIndex();
    // By path below this transform; null when nothing matches.
    managed::Ref<Transform> Find(managed::Ref<managed::String> name);
    managed::Ref<Transform> FindChild(managed::Ref<managed::String> name);
    // Throws NullReferenceException for a null or dead parent.
    bool IsChildOf(managed::Ref<Transform> parent);
    bool get_hasChanged();
    void set_hasChanged(bool value);

    // Space 0 moves along the world axes, any other value along the object's own.
    void Translate(Vector3 translation, Space relativeTo);
    void Translate(Vector3 translation);
    void Translate(float x, float y, float z, Space relativeTo);
    void Translate(float x, float y, float z);
    // Along relativeTo's axes; along the world axes when it is null or dead.
    void Translate(Vector3 translation, managed::Ref<Transform> relativeTo);
    void Translate(float x, float y, float z, managed::Ref<Transform> relativeTo);

    // Euler angles in degrees: Self turns about the own axes, any other value about the world axes.
    void Rotate(Vector3 eulerAngles, Space relativeTo);
    void Rotate(Vector3 eulerAngles);
    void Rotate(float x, float y, float z, Space relativeTo);
    void Rotate(float x, float y, float z);
    // Degrees about a world axis; Self converts the axis from local to world first (other values: world).
    void Rotate(Vector3 axis, float angle, Space relativeTo);
    void Rotate(Vector3 axis, float angle);
    // Degrees: moves the position on a circle about point and turns by the same angle about the world axis.
    void RotateAround(Vector3 point, Vector3 axis, float angle);
    // Radians.
    void RotateAround(Vector3 axis, float angle);
    void RotateAroundLocal(Vector3 axis, float angle);

    // Nothing for a null or dead target.
    void LookAt(managed::Ref<Transform> target, Vector3 worldUp);
    void LookAt(managed::Ref<Transform> target);
    void LookAt(Vector3 worldPosition, Vector3 worldUp);
    void LookAt(Vector3 worldPosition);

    Vector3 TransformDirection(Vector3 direction);
    Vector3 TransformDirection(float x, float y, float z);
    Vector3 InverseTransformDirection(Vector3 direction);
    Vector3 InverseTransformDirection(float x, float y, float z);
    Vector3 TransformPoint(Vector3 position);
    Vector3 TransformPoint(float x, float y, float z);
    Vector3 InverseTransformPoint(Vector3 position);
    Vector3 InverseTransformPoint(float x, float y, float z);

    // A new Transform.Enumerator over the children.
    managed::Ref<managed::IEnumerator> GetEnumerator() override;

    // "Transform+Enumerator": an index into the children. MoveNext rereads the child count at every step, so
    // adding or removing children while walking ends the walk late or early; Current reads the child at each
    // access.
    class Enumerator final : public managed::Object, public managed::IEnumerator
    {
        VELMO_MEMBERS(Enumerator)
        VELMO_INTERFACES(managed::IEnumerator)
        VELMO_FIELD_AS(0, m_Outer, "outer")
        VELMO_FIELD_AS(0, m_CurrentIndex, "currentIndex")
        VELMO_METHODS(MoveNext)
        VELMO_PROPERTY_AS("Current", &VelmoListsOwner::Current, nullptr)
        VELMO_METHODS(Reset)

    public:
        explicit Enumerator(managed::Ref<Transform> outer) : m_Outer(std::move(outer)) {}
        bool MoveNext() override;
        managed::Ref<managed::Object> Current() const override;
        void Reset() override { m_CurrentIndex = -1; }

        managed::Ref<Transform> m_Outer;
        int32_t m_CurrentIndex = -1;
    };

private:
    void RotateAroundInternal(Vector3 axis, float angle);
};

} // namespace VelmoEngine
