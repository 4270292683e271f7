#include "Platform/Managed/Collections.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Runtime.h"
#include "Platform/Managed/String.h"

#include <cstdio>
#include <mutex>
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
    static std::once_flag once;
    std::call_once(once, [] {
        Image& corlib = detail::GetCollectionsImage();
        ClassBuilder<ArrayBase>(corlib, "System", "Array");
        ClassBuilder<ArgumentOutOfRangeException>(corlib, "System", "ArgumentOutOfRangeException")
            .Parent<ArgumentException>();
        ClassBuilder<KeyNotFoundException>(corlib, "System.Collections.Generic", "KeyNotFoundException")
            .Parent<SystemException>();
        ClassBuilder<ListDefinition>(corlib, "System.Collections.Generic", "List`1", kClassAbstract);
        ClassBuilder<DictionaryDefinition>(corlib, "System.Collections.Generic", "Dictionary`2", kClassAbstract);
        Class* arrayList = ClassBuilder<ArrayList>(corlib, "System.Collections", "ArrayList")
            .Method<&ArrayList::GetCount>("get_Count")
            .Method<&ArrayList::Add>("Add")
            .Method<&ArrayList::Remove>("Remove")
            .Method<&ArrayList::RemoveAt>("RemoveAt")
            .Method<&ArrayList::Clear>("Clear")
            .Method<&ArrayList::Contains>("Contains")
            .Method<&ArrayList::GetItem>("get_Item")
            .Method<&ArrayList::SetItem>("set_Item")
            .GetClass();
        Class* hashtable = ClassBuilder<Hashtable>(corlib, "System.Collections", "Hashtable")
            .Method<&Hashtable::GetCount>("get_Count")
            .Method<&Hashtable::Add>("Add")
            .Method<&Hashtable::Get>("get_Item")
            .Method<&Hashtable::Set>("set_Item")
            .Method<&Hashtable::ContainsKey>("ContainsKey")
            .Method<&Hashtable::Contains>("Contains")
            .Method<&Hashtable::Remove>("Remove")
            .Method<&Hashtable::Clear>("Clear")
            .GetClass();
        // Their elements are kept in plain members, traced by the classes.
        if (arrayList)
            arrayList->SetTrace(&TraceObject<ArrayList>);
        if (hashtable)
            hashtable->SetTrace(&TraceObject<Hashtable>);
    });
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
    if (a == b)
        return true;
    if (GetBoxedValue(a))
        return BoxesEqual(a, b);
    const String* x = dynamic_cast<const String*>(a);
    const String* y = dynamic_cast<const String*>(b);
    return x && y && x->GetChars() == y->GetChars();
}

size_t ObjectKeyHash(const Object* a)
{
    if (const String* s = dynamic_cast<const String*>(a))
        return std::hash<std::u16string_view>()(s->GetChars());
    if (GetBoxedValue(a))
        return BoxHash(a);
    return std::hash<const void*>()(a);
}

void ThrowArgumentOutOfRange(int32_t index, int32_t count)
{
    char message[128];
    snprintf(message, sizeof(message), "Index %ld is out of range (count %ld).", static_cast<long>(index),
             static_cast<long>(count));
    RegisterCollectionClasses();
    Raise(New<ArgumentOutOfRangeException>(message));
}

void ThrowNullKey()
{
    Raise(New<ArgumentNullException>("Key cannot be null."));
}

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
