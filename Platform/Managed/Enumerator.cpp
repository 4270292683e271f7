#include "Platform/Managed/Enumerator.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Routine.h"

namespace managed {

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
            .Property<&IList::GetItem, &IList::SetItem>("Item")
            .Method<&IList::Add>("Add")
            .Method<&IList::Contains>("Contains")
            .Method<&IList::IndexOf>("IndexOf")
            .Method<&IList::RemoveAt>("RemoveAt")
            .Method<&IList::Clear>("Clear");
        ClassBuilder<IComparable>(corlib, "System", "IComparable").Method<&IComparable::CompareTo>("CompareTo");
        ClassBuilder<IComparer>(corlib, "System.Collections", "IComparer").Method<&IComparer::Compare>("Compare");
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
