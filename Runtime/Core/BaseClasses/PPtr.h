#pragma once
// PPtr<T>: a persistent reference to an engine object. In memory it is the
// object's instance ID (0 is null); in a stream it is 8 bytes, translated to
// (file ID, path ID) when the backend converts references. Resolving it
// loads the object from its serialized file when needed (main thread).
#include <string>
#include <type_traits>
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"

// Main thread: the object of instanceID or null. 0 gives null without a
// lookup; a map entry is the result (no lock); else LoadPersistentObject
// (only positive IDs reach the persistent manager).
Object* DereferenceObject(SInt32 instanceID);

template<class T>
class PPtr
{
public:
    PPtr() = default;
    explicit PPtr(SInt32 instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}
    template<class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    PPtr(const PPtr<U>& other) : m_InstanceID(other.GetInstanceID()) {}

    SInt32 GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(SInt32 instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    // The object (loaded on demand) or null; also null when the object found
    // is not a T (a reference from a file may name an object of another class).
    T* Dereference() const { return Dereference(m_InstanceID); }
    static T* Dereference(SInt32 instanceID)
    {
        Object* object = DereferenceObject(instanceID);
        if constexpr (std::is_same_v<T, Object>)
            return object;
        else
        {
            if (object == nullptr || !IsDerivedFromClassID(object->GetCachedClassID(), T::kClassID))
                return nullptr;
            return static_cast<T*>(object);
        }
    }

    operator T*() const { return Dereference(); }
    T* operator->() const { return Dereference(); }
    T& operator*() const { return *Dereference(); }
    PPtr& operator=(const T* object)
    {
        m_InstanceID = object != nullptr ? object->GetInstanceID() : 0;
        return *this;
    }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }
    bool operator<(const PPtr& other) const { return m_InstanceID < other.m_InstanceID; }

    // "PPtr<" + the class name + ">", the type name in type trees.
    static const char* GetTypeString()
    {
        static const std::string name = std::string("PPtr<") + T::GetClassStringStatic() + ">";
        return name.c_str();
    }

    // The reference through the backend: translated (file ID, path ID) with
    // references converted, else the instance ID and a zero word; the
    // remapper maps the ID; the type tree gets "m_FileID" and "m_PathID".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.TransferPPtrData(m_InstanceID); }

private:
    SInt32 m_InstanceID = 0;
};

// A reference takes 8 bytes in a stream (array counts are checked against it).
template<class T> struct TransferMinimumStreamSize<PPtr<T>>
{
    static constexpr size_t Get() { return 8; }
};

// The type-tree name of a reference type, as a template argument.
template<size_t N>
struct PPtrTypeName
{
    char text[N];
    constexpr PPtrTypeName(const char (&name)[N])
    {
        for (size_t i = 0; i < N; ++i)
            text[i] = name[i];
    }
};

// A reference to an object of a class whose module is not built yet: an
// object reference under the type-tree name that class's files use
// (NamedPPtr<"PPtr<Shader>">).
template<PPtrTypeName TypeName>
struct NamedPPtr : PPtr<Object>
{
    using PPtr<Object>::PPtr;
    static const char* GetTypeString() { return TypeName.text; }
};
template<PPtrTypeName TypeName> struct TransferMinimumStreamSize<NamedPPtr<TypeName>>
{
    static constexpr size_t Get() { return 8; }
};
