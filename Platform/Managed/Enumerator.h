#pragma once

#include "Platform/Managed/Object.h"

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

// Declares IEnumerator (property "Current", so method "get_Current"), IEnumerable, IDisposable and the coroutine class
// "System.<Routine>" in corlib. Idempotent and thread-safe; start-up calls it, and making a coroutine calls it
// too, so the classes exist whenever one does.
void RegisterEnumeratorClasses();

} // namespace managed
