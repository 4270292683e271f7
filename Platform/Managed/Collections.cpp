/*
 * Declares the collection classes once in the core image and holds the parts of the collections
 * that need no template. The templates in the header call down into it: a dictionary's index uses
 * the key hash here, and bounds, key and type checks end in the Throw functions, which raise
 * managed exceptions. ArrayList and Stack enumerate as coroutines that read the live list at each
 * step rather than a snapshot.
 */
#include "Platform/Managed/Collections.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Routine.h"
#include "Platform/Managed/Runtime.h"
#include "Platform/Managed/String.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace managed {

namespace {
// Stand for the generic definitions in corlib, found by name; only their instances are made.
struct ListDefinition : Object
{
};
struct DictionaryDefinition : Object
{
};
} // namespace

void RegisterCollectionClasses()
{
    // Nothing run inside the lambda may ask for the class of a List<T> or Dictionary<K,V> not yet
    // declared: that declaration calls this function again, and re-entering call_once on the same
    // flag deadlocks.
    static std::once_flag once;
    std::call_once(once, [] {
        Image& corlib = detail::GetCollectionsImage();
        RegisterEnumeratorClasses();
        ClassBuilder<ArrayBase>(corlib, "System", "Array").Members();
        ClassBuilder<ArgumentOutOfRangeException>(corlib, "System", "ArgumentOutOfRangeException")
            .Parent<ArgumentException>();
        ClassBuilder<KeyNotFoundException>(corlib, "System.Collections.Generic", "KeyNotFoundException")
            .Parent<SystemException>();
        // The abstract flag leaves these two without a factory.
        ClassBuilder<ListDefinition>(corlib, "System.Collections.Generic", "List`1", kClassAbstract);
        ClassBuilder<DictionaryDefinition>(corlib, "System.Collections.Generic", "Dictionary`2", kClassAbstract);
        // GetClass gives null after a failed declaration, hence the checks before SetTrace.
        Class* arrayList = ClassBuilder<ArrayList>(corlib, "System.Collections", "ArrayList").Members()
            .GetClass();
        Class* stack = ClassBuilder<Stack>(corlib, "System.Collections", "Stack").Members()
            .GetClass();
        Class* hashtable = ClassBuilder<Hashtable>(corlib, "System.Collections", "Hashtable").Members()
            .GetClass();
        // Their elements are kept in plain members, traced by the classes.
        if (arrayList)
            arrayList->SetTrace(&TraceObject<ArrayList>);
        if (stack)
            stack->SetTrace(&TraceObject<Stack>);
        if (hashtable)
            hashtable->SetTrace(&TraceObject<Hashtable>);
    });
}

Ref<Hashtable> Hashtable::Clone() const
{
    Ref<Hashtable> copy = New<Hashtable>();
    for (const Entry& entry : m_Table)
        copy->Add(entry.key, entry.value);
    return copy;
}

Ref<IEnumerator> ArrayList::GetEnumerator()
{
    // If element 0 is removed after being yielded, the next step reads index 1, which was element
    // 2, so one element is skipped.
    for (int32_t i = 0; i < GetCount(); ++i)
        co_yield m_List[i];
}

static void ThrowStackEmpty()
{
    Raise(New<InvalidOperationException>("Stack empty."));
}

Ref<Object> Stack::Pop()
{
    if (GetCount() == 0)
        ThrowStackEmpty();
    // Takes its own reference first, because RemoveAt resets the vacated slot.
    Ref<Object> top = m_List[GetCount() - 1];
    m_List.RemoveAt(GetCount() - 1);
    return top;
}

Ref<Object> Stack::Peek() const
{
    if (GetCount() == 0)
        ThrowStackEmpty();
    return m_List[GetCount() - 1];
}

Ref<IEnumerator> Stack::GetEnumerator()
{
    // The start is fixed, so later pushes are not visited. If five elements shrink to two after
    // index 4 was yielded, indices 3 and 2 are skipped and the walk resumes at 1.
    for (int32_t i = GetCount() - 1; i >= 0; --i)
        if (i < GetCount())
            co_yield m_List[i];
}

bool IsGenericListClass(const Class* klass)
{
    return klass && klass->GetName() == "List`1" && klass->GetNamespace() == "System.Collections.Generic" &&
           klass->GetImage() == GetCorlibImage();
}

namespace detail {

Image& GetCollectionsImage()
{
    return *GetCoreClasses().object->GetImage();
}

bool ObjectKeysEqual(const Object* a, const Object* b)
{
    return ObjectsEqual(a, b);
}

// Must agree with ObjectKeysEqual: equal keys with different hashes would be missed by the index.
// Hence strings hash by characters, boxes by content and other objects by address.
size_t ObjectKeyHash(const Object* a)
{
    if (const String* s = dynamic_cast<const String*>(a))
        return std::hash<std::u16string_view>()(s->GetChars());
    if (GetBoxedValue(a) || GetBoxedRecordAddress(a))
        return BoxHash(a);
    return std::hash<const void*>()(a);
}

void ThrowArgumentOutOfRange(int32_t index, int32_t count)
{
    char message[128];
    // The longest result is 54 characters, with two 11-character numbers.
    snprintf(message, sizeof(message), "Index %ld is out of range (count %ld).", static_cast<long>(index),
             static_cast<long>(count));
    // The exception's class must be declared before the object is raised.
    RegisterCollectionClasses();
    Raise(New<ArgumentOutOfRangeException>(message));
}

void ThrowWrongValueType(const Object* value, const Class* klass)
{
    if (!value)
        Raise(New<ArgumentNullException>("Value cannot be null.\nParameter name: value"));
    const Class* from = value->GetClass();
    std::string message = "The value \"";
    message += from ? from->GetFullName() : std::string("(undeclared class)");
    message += "\" is not of type \"";
    message += klass ? klass->GetFullName() : std::string("(undeclared class)");
    message += "\" and cannot be used in this generic collection.\nParameter name: value";
    Raise(New<ArgumentException>(message));
}

void ThrowNullKey()
{
    Raise(New<ArgumentNullException>("Key cannot be null."));
}

// Dictionary::Add gets here before touching its index or entries, so they stay unchanged.
void ThrowDuplicateKey()
{
    Raise(New<ArgumentException>("An element with the same key already exists."));
}

void ThrowKeyNotFound()
{
    RegisterCollectionClasses();
    Raise(New<KeyNotFoundException>("The given key was not present in the dictionary."));
}

} // namespace detail

} // namespace managed
