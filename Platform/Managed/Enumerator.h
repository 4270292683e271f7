#pragma once

#include "Platform/Managed/Object.h"

#include <cstdint>

namespace managed {

// The core library's interfaces are C++ interfaces (pure virtual members, no managed base): a managed class
// implements several by deriving from them after its managed base, and Ref<IEnumerator> reaches its object.

// System.Collections.IEnumerator: what the engine steps as a coroutine. Declared in corlib with the methods
// "MoveNext", "get_Current" and "Reset", whose invokers call these virtuals, so invoking the interface's declared
// method works on every implementation.
class IEnumerator
{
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
public:
    virtual ~IEnumerable() = default;
    virtual Ref<IEnumerator> GetEnumerator() = 0;
};

// System.IDisposable ("Dispose"): releases what the object holds before its last reference goes.
class IDisposable
{
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

// System.Collections.ICollection ("get_Count"): an enumerable with a count. Interfaces extending interfaces derive
// from them virtually, so a class implementing several that share one has it once.
class ICollection : public virtual IEnumerable
{
public:
    virtual int32_t GetCount() const = 0;
};

// System.Collections.IList: a collection of objects by index ("get_Item", "set_Item", "Add" answering the new
// index, "Contains", "IndexOf", "RemoveAt", "Clear"). A bad index raises the implementation's exception.
class IList : public virtual ICollection
{
public:
    virtual Ref<Object> GetItem(int32_t index) const = 0;
    virtual void SetItem(int32_t index, Ref<Object> value) = 0;
    virtual int32_t Add(Ref<Object> value) = 0;
    virtual bool Contains(const Ref<Object>& value) const = 0;
    virtual int32_t IndexOf(const Ref<Object>& value) const = 0;
    virtual void RemoveAt(int32_t index) = 0;
    virtual void Clear() = 0;
};

// System.IComparable ("CompareTo"): negative, zero or positive as this object sorts before, with or after other.
class IComparable
{
public:
    virtual ~IComparable() = default;
    virtual int32_t CompareTo(Ref<Object> other) = 0;
};

// System.Collections.IComparer ("Compare"): the order of two objects, as IComparable answers it.
class IComparer
{
public:
    virtual ~IComparer() = default;
    virtual int32_t Compare(Ref<Object> x, Ref<Object> y) = 0;
};

// Declares IEnumerator (property "Current", so method "get_Current"), IEnumerable, IDisposable, ICollection, IList,
// IComparable, IComparer and the coroutine class
// "System.<Routine>" in corlib. Idempotent and thread-safe; start-up calls it, and making a coroutine calls it
// too, so the classes exist whenever one does.
void RegisterEnumeratorClasses();

} // namespace managed
