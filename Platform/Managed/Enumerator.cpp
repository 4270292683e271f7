#include "Platform/Managed/Enumerator.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Routine.h"

namespace managed {

void RegisterEnumeratorClasses()
{
    // First, and outside the guard below: the core library's own declaration may call this function.
    Image& corlib = *GetCoreClasses().object->GetImage();
    static const bool registered = [&corlib] {
        ClassBuilder<IEnumerator>(corlib, "System.Collections", "IEnumerator", kClassInterface)
            .Method<&IEnumerator::MoveNext>("MoveNext")
            .Property<&IEnumerator::Current>("Current")
            .Method<&IEnumerator::Reset>("Reset");
        ClassBuilder<IEnumerable>(corlib, "System.Collections", "IEnumerable", kClassInterface)
            .Method<&IEnumerable::GetEnumerator>("GetEnumerator");
        ClassBuilder<IDisposable>(corlib, "System", "IDisposable", kClassInterface)
            .Method<&IDisposable::Dispose>("Dispose");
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
