#pragma once

// VelmoEngine.Object: the managed handle (twin) of a native engine object, and TrackedReference, the handle of a
// native record that is not an engine object. Both only hold what the engine wrote into them; every operation
// reaches the engine through internal calls bound by name.

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Type.h"
#include "Platform/Managed/MemberLists.h"

#include <concepts>
#include <cstdint>

namespace VelmoEngine {

struct Vector3;
struct Quaternion;
class Object;

// Arrays that engine calls answer (Object[], Component[], T[]): read them with GetLength and GetObjectAt.
using ObjectArray = managed::ArrayBase;

enum class HideFlags : int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSave = 4,
    NotEditable = 8,
    HideAndDontSave = 13,
};

// The class mark of VelmoEngine.Object and every class derived from it (managed::Class::GetMarks).
inline constexpr uint32_t kEngineHandleMark = 1u << 0;

class Object : public managed::Object
{
    VELMO_MEMBERS(Object)
    VELMO_FIELDS(0, m_InstanceID)
    VELMO_METHODS(Equals, GetHashCode, GetInstanceID, ToString)
    VELMO_PROPERTIES(name, hideFlags)
    VELMO_OVERLOADS(Instantiate, managed::Ref<Object>(managed::Ref<Object>),
        managed::Ref<Object>(managed::Ref<Object>, const Vector3&, const Quaternion&))
    VELMO_OVERLOADS(Destroy, void(managed::Ref<Object>), void(managed::Ref<Object>, float))
    VELMO_OVERLOADS(DestroyImmediate, void(managed::Ref<Object>), void(managed::Ref<Object>, bool))
    VELMO_METHODS(DontDestroyOnLoad, FindObjectsOfType)
    VELMO_OVERLOADS(FindObjectOfType, managed::Ref<Object>(managed::Ref<managed::Type>))

public:
    Object() = default;

    // The native object's instance identifier (0 for a handle never bound) and its address (null until the engine
    // resolved it). The engine writes both when it binds the twin and clears the pointer when the native object is
    // destroyed; managed code only reads the identifier. They must stay the first members.
    int32_t m_InstanceID = 0;
    void* m_CachedPtr = nullptr;

    // The null rule: a handle whose native object is gone tests false and equals null, for Ref too.
    bool IsAlive() const override;
    // IsAlive without swallowing the engine's errors: the engine clears the cached pointer when it destroys the
    // native object, so a set pointer is alive and a handle never bound is dead without asking; only an identifier
    // without a pointer needs the engine.
    bool IsAliveOrRaise() const
    {
        if (m_CachedPtr)
            return true;
        if (m_InstanceID == 0)
            return false;
        return !CompareBaseObjects(const_cast<Object*>(this), nullptr);
    }

    // Engine comparison "VelmoEngine.Object::CompareBaseObjectsInternal": null and dead handles equal each other,
    // two live handles are equal when their instance identifiers are.
    static bool CompareBaseObjects(Object* lhs, Object* rhs);
    static bool op_Equality(Object* x, Object* y) { return CompareBaseObjects(x, y); }
    static bool op_Inequality(Object* x, Object* y) { return !CompareBaseObjects(x, y); }
    // True only for a live object.
    static bool op_Implicit(Object* exists) { return !CompareBaseObjects(exists, nullptr); }

    // Compares with an argument of any class; an argument that is no VelmoEngine.Object counts as null.
    bool Equals(const managed::Ref<managed::Object>& other);
    // The instance identifier, read from the handle (no engine call; stays readable after destruction).
    int32_t GetHashCode() const { return m_InstanceID; }
    int32_t GetInstanceID() const { return m_InstanceID; }
    managed::Ref<managed::String> ToString();

    managed::Ref<managed::String> get_name();
    void set_name(managed::Ref<managed::String> value);
    HideFlags get_hideFlags();
    void set_hideFlags(HideFlags value);

    // Clones original (throws ArgumentException before any engine call when it is a null reference).
    static managed::Ref<Object> Instantiate(managed::Ref<Object> original);
    static managed::Ref<Object> Instantiate(managed::Ref<Object> original, const Vector3& position,
                                            const Quaternion& rotation);
    // Destroys obj after t seconds (0: at the end of the frame).
    static void Destroy(managed::Ref<Object> obj);
    static void Destroy(managed::Ref<Object> obj, float t);
    static void DestroyImmediate(managed::Ref<Object> obj);
    static void DestroyImmediate(managed::Ref<Object> obj, bool allowDestroyingAssets);
    static void DontDestroyOnLoad(managed::Ref<Object> target);
    // Every loaded object of the type; an empty array when there is none.
    static managed::Ref<ObjectArray> FindObjectsOfType(managed::Ref<managed::Type> type);
    // The first of them, or null.
    static managed::Ref<Object> FindObjectOfType(managed::Ref<managed::Type> type);
    // Typed form; throws InvalidCastException when the found object is not a T.
    template <std::derived_from<Object> T>
    static managed::Ref<T> FindObjectOfType();

private:
    static managed::Ref<Object> Internal_InstantiateSingle(managed::Ref<Object> data, Vector3 pos, Quaternion rot);
    static void CheckNullArgument(managed::Object* arg, const char* message);
};

using managed::TypeOf;

// Type-tested cast of a managed object to T: null when it is not a T. A dead handle is still a
// reference and casts like a live one.
template <class T>
managed::Ref<T> As(const managed::Ref<managed::Object>& object)
{
    return managed::Ref<T>(dynamic_cast<T*>(object.Get()));
}

// Throws the runtime's NullReferenceException (a member used on a null reference).
[[noreturn]] void ThrowNullReference();

// Throws the runtime's InvalidCastException for object (not a target).
[[noreturn]] void ThrowInvalidCast(managed::Object* object, managed::Class* target);

// Checked cast: a null reference passes, an object of another class throws InvalidCastException.
template <class T>
managed::Ref<T> Cast(const managed::Ref<managed::Object>& object)
{
    if (!object.Get())
        return nullptr;
    T* typed = dynamic_cast<T*>(object.Get());
    if (!typed)
        ThrowInvalidCast(object.Get(), managed::ClassOf<T>());
    return managed::Ref<T>(typed);
}

// Checked array cast: a null array passes; an array whose element class is not elementClass (or derived from it)
// throws InvalidCastException.
managed::Ref<ObjectArray> CastArray(managed::Ref<ObjectArray> array, managed::Class* elementClass);

template <std::derived_from<Object> T>
managed::Ref<T> Object::FindObjectOfType()
{
    return Cast<T>(FindObjectOfType(TypeOf<T>()));
}

// Handle of a native record that is not an engine object. Equality by pointer identity; a zero pointer equals
// null.
class TrackedReference : public managed::Object
{
    VELMO_MEMBERS(TrackedReference)
    VELMO_METHODS(Equals, GetHashCode)

public:
    void* m_Ptr = nullptr;  // written by the engine; the first member

    static bool op_Equality(TrackedReference* x, TrackedReference* y);
    static bool op_Inequality(TrackedReference* x, TrackedReference* y) { return !op_Equality(x, y); }
    static bool op_Implicit(TrackedReference* exists) { return op_Inequality(exists, nullptr); }
    bool Equals(const managed::Ref<managed::Object>& other);
    // The pointer's low 32 bits.
    int32_t GetHashCode() const;

protected:
    TrackedReference() = default;
};

} // namespace VelmoEngine
