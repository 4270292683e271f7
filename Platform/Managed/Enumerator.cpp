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
        ClassBuilder<IEnumerator>(corlib, "System.Collections", "IEnumerator").Members();
        ClassBuilder<IEnumerable>(corlib, "System.Collections", "IEnumerable").Members();
        ClassBuilder<IDisposable>(corlib, "System", "IDisposable").Members();
        ClassBuilder<ICollection>(corlib, "System.Collections", "ICollection").Members();
        ClassBuilder<IList>(corlib, "System.Collections", "IList").Members();
        ClassBuilder<IComparable>(corlib, "System", "IComparable").Members();
        ClassBuilder<IComparer>(corlib, "System.Collections", "IComparer").Members();
        // The generic definitions, found by name; their instances are declared per argument (Collections.h).
        ClassBuilder<IEnumeratorDefinition>(corlib, "System.Collections.Generic", "IEnumerator`1");
        ClassBuilder<IEnumerableDefinition>(corlib, "System.Collections.Generic", "IEnumerable`1");
        ClassBuilder<ICollectionDefinition>(corlib, "System.Collections.Generic", "ICollection`1");
        ClassBuilder<IListDefinition>(corlib, "System.Collections.Generic", "IList`1");
        ClassBuilder<IComparableDefinition>(corlib, "System", "IComparable`1");
        ClassBuilder<IComparerDefinition>(corlib, "System.Collections.Generic", "IComparer`1");
        // Method lookups on an object's class search the class and its parents, not its interfaces, so the
        // coroutine class declares the enumerator methods itself.
        ClassBuilder<Routine>(corlib, "System", "<Routine>", kClassSealed).Members();
        if (Class* routine = ClassOf<Routine>())
            routine->SetTrace(&TraceObject<Routine>);
        return true;
    }();
    (void)registered;
}

} // namespace managed
