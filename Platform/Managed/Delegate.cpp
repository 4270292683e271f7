/*
 * Handles delegates without knowing their signature: compares entries, joins and cuts invocation
 * lists, calls managed methods with Value arguments and declares the two base classes. Combine and
 * Remove build a fresh vector and pass it to the virtual MakeLike, so the operands keep their own
 * lists. InvokeValues sends each entry through InvokeMethodEntry, which turns an exception object
 * handed back by the method into a C++ throw.
 */
#include "Platform/Managed/Delegate.h"

#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Exception.h"

#include <algorithm>
#include <typeinfo>

namespace managed {

// The first identity set on either side decides alone, so a method entry never equals a keyed one.
// The thunk and self are not compared: a bound function is told apart by its key.
bool DelegateEntry::operator==(const DelegateEntry& other) const
{
    if (target.Get() != other.target.Get())
        return false;
    if (method || other.method)
        return method == other.method;
    if (key || other.key)
        return key == other.key;
    // Compares the shared pointers, so copies of one entry match but two separately wrapped
    // functions do not, even with the same code inside.
    return callable == other.callable;
}

Object* Delegate::GetTarget() const
{
    return m_Entries.empty() ? nullptr : m_Entries.back().target.Get();
}

const Method* Delegate::GetMethod() const
{
    return m_Entries.empty() ? nullptr : m_Entries.back().method;
}

bool Delegate::Equals(const Delegate& other) const
{
    return m_Entries == other.m_Entries;
}

void Delegate::TraceReferences(Tracer& tracer)
{
    // In the breaking pass the tracer gets the whole list instead of visiting each target, which
    // leaves this delegate without entries. Code that reads the last entry must therefore allow
    // for an empty list.
    if (tracer.IsBreaking())
    {
        tracer.TakeOver(m_Entries);
        return;
    }
    for (DelegateEntry& entry : m_Entries)
        tracer(entry.target);
}

std::vector<DelegateEntry> Delegate::CombineEntries(const Delegate* a, const Delegate* b)
{
    std::vector<DelegateEntry> entries;
    entries.reserve((a ? a->m_Entries.size() : 0) + (b ? b->m_Entries.size() : 0));
    if (a)
        entries.insert(entries.end(), a->m_Entries.begin(), a->m_Entries.end());
    if (b)
        entries.insert(entries.end(), b->m_Entries.begin(), b->m_Entries.end());
    return entries;
}

bool Delegate::RemoveEntries(const Delegate& source, const Delegate& value, std::vector<DelegateEntry>& out)
{
    const std::vector<DelegateEntry>& s = source.m_Entries;
    const std::vector<DelegateEntry>& v = value.m_Entries;
    // An empty list would match anywhere, so it counts as not found. The size check also keeps the
    // unsigned subtraction below from wrapping.
    if (v.empty() || v.size() > s.size())
        return false;
    // Searches from the back. With s = A B A B and v = A B, start is first tested at 2 and
    // matches, leaving the front A B. Decrementing inside the condition lets the unsigned index
    // reach 0 and still stop.
    for (size_t start = s.size() - v.size() + 1; start-- > 0;)
    {
        if (!std::equal(v.begin(), v.end(), s.begin() + static_cast<std::ptrdiff_t>(start)))
            continue;
        out.clear();
        out.reserve(s.size() - v.size());
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(start));
        out.insert(out.end(), s.begin() + static_cast<std::ptrdiff_t>(start + v.size()), s.end());
        return true;
    }
    return false;
}

Ref<Delegate> Delegate::MakeLike(std::vector<DelegateEntry> entries) const
{
    Ref<Delegate> made(new Delegate());
    made->SetClass(GetClass());
    made->m_Entries = std::move(entries);
    return made;
}

// The untyped operations build on the typed ones' entry rules; both operands must be of one delegate type, in
// C++ too (the result keeps the typed Invoke of the first).
static void CheckSameDelegateType(const Delegate& a, const Delegate& b)
{
    // The class alone is not enough: undeclared Func types all get System.MulticastDelegate, and
    // typeid tells their signatures apart.
    if (a.GetClass() != b.GetClass() || typeid(a) != typeid(b))
        Raise(New<ArgumentException>("Delegates must be of the same type."));
}

Ref<Delegate> Delegate::Combine(const Ref<Delegate>& a, const Ref<Delegate>& b)
{
    // The null tests must come before the type check, which dereferences both operands. Two nulls
    // give null.
    if (!a.Get())
        return b;
    if (!b.Get())
        return a;
    CheckSameDelegateType(*a, *b);
    return a->MakeLike(CombineEntries(a.Get(), b.Get()));
}

Ref<Delegate> Delegate::Remove(const Ref<Delegate>& source, const Ref<Delegate>& value)
{
    if (!source.Get() || !value.Get())
        return source;
    CheckSameDelegateType(*source, *value);
    std::vector<DelegateEntry> entries;
    if (!RemoveEntries(*source, *value, entries))
        return source;
    return entries.empty() ? Ref<Delegate>() : source->MakeLike(std::move(entries));
}

Value Delegate::DynamicInvoke(std::span<const Value> args) const
{
    // Hold the list: an entry may drop the last outside reference to this delegate.
    Ref<const Delegate> keep(this);
    return InvokeValues(args);
}

Value Delegate::InvokeValues(std::span<const Value> args) const
{
    // Goes through the whole list first, so a C++ callable at the end is refused before an earlier
    // method has run.
    for (const DelegateEntry& entry : m_Entries)
        if (!entry.method)
            Raise(New<NotSupportedException>("A C++ callable of an untyped delegate takes no argument values"));
    Value result;
    for (const DelegateEntry& entry : m_Entries)
    {
        // Cleared for each entry, so a method that writes no result does not pass on the one
        // before it.
        result = Value();
        if (!InvokeMethodEntry(entry, args, &result))
            RaiseArgumentMismatch(static_cast<size_t>(entry.method->GetParameterCount()), args.size());
    }
    return result;
}

void Delegate::RaiseArgumentMismatch(size_t expected, size_t given)
{
    if (expected != given)
    {
        ReportError("Delegate: takes %d arguments, given %d", static_cast<int>(expected), static_cast<int>(given));
        Raise(New<ArgumentException>("Parameter count mismatch."));
    }
    Raise(New<ArgumentException>("An argument does not fit the delegate's parameter."));
}

bool Delegate::InvokeMethodEntry(const DelegateEntry& entry, std::span<const Value> args, Value* result)
{
    Ref<Exception> exception;
    const bool called = entry.method->Invoke(entry.target.Get(), args, result, &exception);
    // Thrown on as it is, so the handler's own stack text stays in the exception.
    if (exception.Get())
        throw ThrownException(std::move(exception));
    return called;
}

bool Delegate::CheckMethod(const Object* target, const Method* method, int parameterCount)
{
    if (!method)
    {
        ReportError("Delegate: no method given");
        return false;
    }
    char name[256];
    detail::MethodName(*method, name, sizeof(name));
    if (method->GetParameterCount() != parameterCount)
    {
        ReportError("Delegate: %s takes %d arguments, the delegate passes %d", name, method->GetParameterCount(),
                    parameterCount);
        return false;
    }
    if (method->IsStatic())
        return true;
    if (!target)
    {
        ReportError("Delegate: instance method %s needs a target", name);
        return false;
    }
    const Class* klass = target->GetClass();
    // A target without a class skips this test.
    if (klass && !klass->IsSubclassOf(method->GetDeclaringClass(), true))
    {
        ReportError("Delegate: target of class %s has no method %s", klass->GetFullName().c_str(), name);
        return false;
    }
    return true;
}

Class* Delegate::DelegateClass(Class* declared)
{
    if (declared)
        return declared;
    // Registration comes first so that the lookup below finds a declared class.
    RegisterDelegateClasses();
    return ClassOf<MulticastDelegate>();
}

void RegisterDelegateClasses()
{
    // First, and outside the guard below: the core library's own declaration may call this function.
    Image& corlib = *GetCoreClasses().object->GetImage();
    // The static's initialiser runs once, and other threads wait for it. Delegate is built before
    // MulticastDelegate, which names it as parent.
    static const bool registered = [&corlib] {
        Class* delegate = ClassBuilder<Delegate>(corlib, "System", "Delegate", kClassAbstract).GetClass();
        if (delegate)
            delegate->SetTrace(&TraceObject<Delegate>);
        ClassBuilder<MulticastDelegate>(corlib, "System", "MulticastDelegate", kClassAbstract).Parent<Delegate>();
        return true;
    }();
    (void)registered;
}

} // namespace managed
