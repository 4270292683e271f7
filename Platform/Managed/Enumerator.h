#pragma once

#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace managed {

// The core library's interfaces are C++ interfaces (pure virtual members, no managed base): a managed class
// implements several by deriving from them after its managed base, and Ref<IEnumerator> reaches its object.

// System.Collections.IEnumerator: what the engine steps as a coroutine. Declared in corlib with the methods
// "MoveNext", "get_Current" and "Reset", whose invokers call these virtuals, so invoking the interface's declared
// method works on every implementation.
class IEnumerator
{
    VELMO_MEMBERS(IEnumerator)
    VELMO_METHODS(MoveNext)
    VELMO_PROPERTY_AS("Current", &VelmoListsOwner::Current, nullptr)
    VELMO_METHODS(Reset)

public:
    virtual ~IEnumerator() = default;
    // Advances to the next element; false once the sequence is done. Exceptions of the sequence propagate.
    virtual bool MoveNext() = 0;
    // The element MoveNext moved to; null before the first MoveNext and for null elements.
    virtual Ref<Object> Current() const = 0;
    // Back to the start; sequences that cannot restart throw a managed NotSupportedException.
    virtual void Reset() = 0;
};

// System.Collections.IEnumerable ("GetEnumerator"): a sequence that hands out a fresh enumerator per walk.
class IEnumerable
{
    VELMO_MEMBERS(IEnumerable)
    VELMO_METHODS(GetEnumerator)

public:
    virtual ~IEnumerable() = default;
    virtual Ref<IEnumerator> GetEnumerator() = 0;
};

// System.IDisposable ("Dispose"): releases what the object holds before its last reference goes.
class IDisposable
{
    VELMO_MEMBERS(IDisposable)
    VELMO_METHODS(Dispose)

public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

// System.Collections.ICollection ("get_Count"): an enumerable with a count. Interfaces extending interfaces derive
// from them virtually, so a class implementing several that share one has it once.
class ICollection : public virtual IEnumerable
{
    VELMO_MEMBERS(ICollection)
    VELMO_INTERFACES(IEnumerable)
    VELMO_PROPERTY_AS("Count", &VelmoListsOwner::GetCount, nullptr)

public:
    virtual int32_t GetCount() const = 0;
};

// System.Collections.IList: a collection of objects by index ("get_Item", "set_Item", "Add" answering the new
// index, "Contains", "IndexOf", "RemoveAt", "Clear"). A bad index raises the implementation's exception. The C++
// names of the object members end in "Object" (Clear: ClearObjects) so that a class implementing IList<T> too
// keeps its typed members under the plain names; RemoveAt and GetCount are shared with IList<T>.
class IList : public virtual ICollection
{
    VELMO_MEMBERS(IList)
    VELMO_INTERFACES(ICollection, IEnumerable)
    VELMO_PROPERTY_AS("Item", &VelmoListsOwner::GetItemObject, &VelmoListsOwner::SetItemObject)
    VELMO_METHOD_AS(AddObject, "Add")
    VELMO_METHOD_AS(ContainsObject, "Contains")
    VELMO_METHOD_AS(IndexOfObject, "IndexOf")
    VELMO_METHODS(RemoveAt)
    VELMO_METHOD_AS(ClearObjects, "Clear")

public:
    virtual Ref<Object> GetItemObject(int32_t index) const = 0;
    virtual void SetItemObject(int32_t index, Ref<Object> value) = 0;
    virtual int32_t AddObject(Ref<Object> value) = 0;
    virtual bool ContainsObject(const Ref<Object>& value) const = 0;
    virtual int32_t IndexOfObject(const Ref<Object>& value) const = 0;
    virtual void RemoveAt(int32_t index) = 0;
    virtual void ClearObjects() = 0;
};

// System.IComparable ("CompareTo"): negative, zero or positive as this object sorts before, with or after other.
class IComparable
{
    VELMO_MEMBERS(IComparable)
    VELMO_METHODS(CompareTo)

public:
    virtual ~IComparable() = default;
    virtual int32_t CompareTo(Ref<Object> other) = 0;
};

// System.Collections.IComparer ("Compare"): the order of two objects, as IComparable answers it.
class IComparer
{
    VELMO_MEMBERS(IComparer)
    VELMO_METHODS(Compare)

public:
    virtual ~IComparer() = default;
    virtual int32_t Compare(Ref<Object> x, Ref<Object> y) = 0;
};

template <class T>
class Array;

// System.Collections.Generic: the typed forms. Each IList<float>, IList<Ref<Unit>>... is an interface class of
// its own in corlib ("IList`1", a generic instance like List`1's), found through ClassOf as List<T>'s is. Members
// whose object form has the same C++ signature get another name here (GetCurrent, GetTypedEnumerator).
namespace generic {

// "IEnumerator`1": the typed current element ("get_Current"); T() before the first MoveNext.
template <class T>
class IEnumerator : public virtual managed::IEnumerator, public virtual IDisposable
{
    VELMO_MEMBERS(IEnumerator)
    VELMO_INTERFACES(managed::IEnumerator, managed::IDisposable)
    VELMO_PROPERTY_AS("Current", &VelmoListsOwner::GetCurrent, nullptr)

public:
    virtual T GetCurrent() const = 0;
};

// "IEnumerable`1": "GetEnumerator" answering a fresh typed enumerator.
template <class T>
class IEnumerable : public virtual managed::IEnumerable
{
    VELMO_MEMBERS(IEnumerable)
    VELMO_INTERFACES(managed::IEnumerable)
    VELMO_METHOD_AS(GetTypedEnumerator, "GetEnumerator")

public:
    virtual Ref<IEnumerator<T>> GetTypedEnumerator() = 0;
};

// "ICollection`1": "get_Count", "Add", "Clear", "Contains", "Remove" (false when absent), "CopyTo" (the class
// library's argument exceptions for a null array, a negative index or too little room).
template <class T>
class ICollection : public virtual IEnumerable<T>
{
    VELMO_MEMBERS(ICollection)
    VELMO_INTERFACES(generic::IEnumerable<T>)
    VELMO_PROPERTY_AS("Count", &VelmoListsOwner::GetCount, nullptr)
    VELMO_METHODS(Add, Clear, Contains, Remove, CopyTo)

public:
    virtual int32_t GetCount() const = 0;
    virtual void Add(T value) = 0;
    virtual void Clear() = 0;
    virtual bool Contains(const T& value) const = 0;
    virtual bool Remove(const T& value) = 0;
    virtual void CopyTo(Ref<Array<T>> array, int32_t index) const = 0;
};

// "IList`1": "get_Item", "set_Item", "IndexOf" (-1 when absent), "Insert", "RemoveAt".
template <class T>
class IList : public virtual ICollection<T>
{
    VELMO_MEMBERS(IList)
    VELMO_INTERFACES(generic::ICollection<T>)
    VELMO_PROPERTY_AS("Item", &VelmoListsOwner::GetItem, &VelmoListsOwner::SetItem)
    VELMO_METHODS(IndexOf, Insert, RemoveAt)

public:
    virtual T GetItem(int32_t index) const = 0;
    virtual void SetItem(int32_t index, T value) = 0;
    virtual int32_t IndexOf(const T& value) const = 0;
    virtual void Insert(int32_t index, T value) = 0;
    virtual void RemoveAt(int32_t index) = 0;
};

// "System.IComparable`1": "CompareTo", as IComparable answers it.
template <class T>
class IComparable
{
    VELMO_MEMBERS(IComparable)
    VELMO_METHODS(CompareTo)

public:
    virtual ~IComparable() = default;
    virtual int32_t CompareTo(const T& other) = 0;
};

// "IComparer`1": "Compare", as IComparer answers it.
template <class T>
class IComparer
{
    VELMO_MEMBERS(IComparer)
    VELMO_METHODS(Compare)

public:
    virtual ~IComparer() = default;
    virtual int32_t Compare(const T& x, const T& y) = 0;
};

} // namespace generic

namespace detail {
template <class T>
struct ClassSlot;
// The classes of the generic interfaces are declared by Collections.h: a type test or a declaration naming one
// includes it (these stay incomplete without it, so no translation unit sees another class slot).
template <class T>
struct ClassSlot<generic::IEnumerator<T>>;
template <class T>
struct ClassSlot<generic::IEnumerable<T>>;
template <class T>
struct ClassSlot<generic::ICollection<T>>;
template <class T>
struct ClassSlot<generic::IList<T>>;
template <class T>
struct ClassSlot<generic::IComparable<T>>;
template <class T>
struct ClassSlot<generic::IComparer<T>>;
} // namespace detail

// Declares IEnumerator (property "Current", so method "get_Current"), IEnumerable, IDisposable, ICollection, IList,
// IComparable, IComparer, the definitions of the generic interfaces ("IList`1"...) and the coroutine class
// "System.<Routine>" in corlib. Idempotent and thread-safe; start-up calls it, and making a coroutine calls it
// too, so the classes exist whenever one does.
void RegisterEnumeratorClasses();

} // namespace managed
