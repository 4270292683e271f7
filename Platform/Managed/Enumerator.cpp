#include "Platform/Managed/Enumerator.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Routine.h"

namespace managed {

namespace {
// Stand for the generic interface definitions; only their instances have members.
struct IEnumeratorDefinition { virtual ~IEnumeratorDefinition() = default; };
struct IEnumerableDefinition { virtual ~IEnumerableDefinition() = default; };
struct ICollectionDefinition { virtual ~ICollectionDefinition() = default; };
struct IListDefinition { virtual ~IListDefinition() = default; };
struct IComparableDefinition { virtual ~IComparableDefinition() = default; };
struct IComparerDefinition { virtual ~IComparerDefinition() = default; };
} // namespace

void RegisterEnumeratorClasses()
{
    // First, and outside the guard below: the core library's own declaration may call this function.
    Image& corlib = *GetCoreClasses().object->GetImage();
    static const bool registered = [&corlib] {
        ClassBuilder<IEnumerator>(corlib, "System.Collections", "IEnumerator")
            .Method<&IEnumerator::MoveNext>("MoveNext")
            .Property<&IEnumerator::Current>("Current")
            .Method<&IEnumerator::Reset>("Reset");
        ClassBuilder<IEnumerable>(corlib, "System.Collections", "IEnumerable")
            .Method<&IEnumerable::GetEnumerator>("GetEnumerator");
        ClassBuilder<IDisposable>(corlib, "System", "IDisposable").Method<&IDisposable::Dispose>("Dispose");
        ClassBuilder<ICollection>(corlib, "System.Collections", "ICollection")
            .Interface<IEnumerable>()
            .Property<&ICollection::GetCount>("Count");
        ClassBuilder<IList>(corlib, "System.Collections", "IList")
            .Interface<ICollection>()
            .Interface<IEnumerable>()
            .Property<&IList::GetItemObject, &IList::SetItemObject>("Item")
            .Method<&IList::AddObject>("Add")
            .Method<&IList::ContainsObject>("Contains")
            .Method<&IList::IndexOfObject>("IndexOf")
            .Method<&IList::RemoveAt>("RemoveAt")
            .Method<&IList::ClearObjects>("Clear");
        ClassBuilder<IComparable>(corlib, "System", "IComparable").Method<&IComparable::CompareTo>("CompareTo");
        ClassBuilder<IComparer>(corlib, "System.Collections", "IComparer").Method<&IComparer::Compare>("Compare");
        // The generic definitions, found by name; their instances are declared per argument (Collections.h).
        ClassBuilder<IEnumeratorDefinition>(corlib, "System.Collections.Generic", "IEnumerator`1");
        ClassBuilder<IEnumerableDefinition>(corlib, "System.Collections.Generic", "IEnumerable`1");
        ClassBuilder<ICollectionDefinition>(corlib, "System.Collections.Generic", "ICollection`1");
        ClassBuilder<IListDefinition>(corlib, "System.Collections.Generic", "IList`1");
        ClassBuilder<IComparableDefinition>(corlib, "System", "IComparable`1");
        ClassBuilder<IComparerDefinition>(corlib, "System.Collections.Generic", "IComparer`1");
        // Method lookups on an object's class search the class and its parents, not its interfaces, so the
        // coroutine class declares the enumerator methods itself.
        ClassBuilder<Routine>(corlib, "System", "<Routine>", kClassSealed)
            .Interface<IEnumerator>()
            .Interface<IDisposable>()
            .Method<&Routine::MoveNext>("MoveNext")
            .Property<&Routine::Current>("Current")
            .Method<&Routine::Reset>("Reset")
            .Method<&Routine::Dispose>("Dispose");
        if (Class* routine = ClassOf<Routine>())
            routine->SetTrace(&TraceObject<Routine>);
        return true;
    }();
    (void)registered;
}

} // namespace managed
