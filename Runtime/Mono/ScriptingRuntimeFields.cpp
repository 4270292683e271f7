/*
 * Lets serialization treat an array field and a List`1 field alike, as an array plus a length. Two
 * helpers load and store a reference whether it sits in a managed object or in raw record memory,
 * and everything else builds on them. ScriptingArrayOrListField resolves in its constructor which
 * field really holds the array and who owns it; Get and Set then work on that pair. For lists, Set
 * also writes the list object back to its field.
 */
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"

// --- Array-or-list fields -----------------------------------------------------------------------------------

namespace
{
// A missing field or owner, or a value that is not an object reference, gives null, so callers
// have one case to test.
managed::Ref<managed::Object> LoadReferenceField(const managed::Field* field, const ScriptingFieldLocation& location)
{
    if (field == nullptr || location.owner == nullptr)
        return nullptr;
    if (location.ownerIsObject)
    {
        managed::Value value = field->GetValue(static_cast<managed::Object*>(location.owner));
        return value.kind == managed::ValueKind::Object ? value.object : nullptr;
    }
    // A reference member of a record is one Ref word.
    void* address = field->GetAddressInRecord(location.owner);
    return address != nullptr ? *static_cast<managed::Ref<managed::Object>*>(address) : nullptr;
}

void StoreReferenceField(const managed::Field* field, const ScriptingFieldLocation& location,
                         const managed::Ref<managed::Object>& value)
{
    if (field == nullptr || location.owner == nullptr)
        return;
    if (location.ownerIsObject)
    {
        field->SetValue(static_cast<managed::Object*>(location.owner), managed::Value::FromObject(value));
        return;
    }
    // The assignment goes through Ref, not a raw pointer copy, so the reference held before is
    // replaced properly.
    if (void* address = field->GetAddressInRecord(location.owner))
        *static_cast<managed::Ref<managed::Object>*>(address) = value;
}
} // namespace

managed::Ref<managed::Object> GetOrCreateScriptingFieldValue(const managed::Field* field,
                                                             const ScriptingFieldLocation& location, bool store)
{
    if (field == nullptr || location.owner == nullptr)
        return nullptr;
    managed::Ref<managed::Object> value = LoadReferenceField(field, location);
    if (value.Get() != nullptr)
        return value;
    value = ScriptingInstantiateObject(ToScriptingClass(field->GetTypeClass()));
    if (value.Get() == nullptr)
        return nullptr;
    // An exception from the constructor is logged there and does not stop this function; the
    // object is returned and, with store, stored all the same.
    ScriptingObjectInvokeDefaultConstructor(value.Get());
    if (store)
        StoreReferenceField(field, location, value);
    return value;
}

// With a null field every member keeps its default, and Get and Set then do nothing.
ScriptingArrayOrListField::ScriptingArrayOrListField(const ScriptingFieldLocation& location, const managed::Field* field)
{
    if (field == nullptr)
        return;
    managed::Class* type = field->GetTypeClass();
    if (type != nullptr && managed::IsArrayClass(type))
    {
        m_ArrayField = field;
        m_Owner = location;
        m_IsArray = true;
    }
    else
    {
        // The size index must exist in the class before Get and Set may use it. For any other type
        // m_ArrayField stays null, which turns both into no-ops.
        if (type != nullptr && managed::IsGenericListClass(type) &&
            static_cast<int>(type->GetFields().size()) > managed::kListSizeFieldIndex)
            m_ArrayField = &type->GetFields()[managed::kListItemsFieldIndex];
        // Not stored yet: constructing this accessor on a null list field leaves the field null,
        // and only Set attaches the new list.
        m_List = GetOrCreateScriptingFieldValue(field, location, false);
        // A raw pointer into m_List, valid because m_List holds the reference as long as this
        // accessor lives.
        m_Owner.owner = m_List.Get();
        m_Owner.ownerIsObject = true;
        m_IsArray = false;
        m_ListField = field;
        m_ListOwner = location;
    }
    // For lists this is the type of the inner items array, so int[] and List<int> both give int.
    if (m_ArrayField != nullptr)
        m_ElementClass = ToScriptingClass(managed::GetArrayElementClass(m_ArrayField->GetTypeClass()));
}

ScriptingArrayOrListField::Contents ScriptingArrayOrListField::Get() const
{
    Contents contents;
    if (m_ArrayField == nullptr || m_Owner.owner == nullptr)
        return contents;
    contents.array = LoadReferenceField(m_ArrayField, m_Owner);
    if (contents.array.Get() == nullptr)
        return contents;
    if (m_IsArray)
    {
        const managed::ArrayBase* array = dynamic_cast<const managed::ArrayBase*>(contents.array.Get());
        // An array counts all its slots.
        contents.length = array != nullptr ? array->GetLength() : 0;
    }
    else
    {
        // A list counts only its used slots: with an items array of 8 and a size field of 3, the
        // length is 3, not 8. Callers must not take the array's own length instead.
        const managed::Field& sizeField = m_ArrayField->GetDeclaringClass()->GetFields()[managed::kListSizeFieldIndex];
        managed::Value size = sizeField.GetValue(static_cast<managed::Object*>(m_Owner.owner));
        contents.length = size.kind == managed::ValueKind::Int32 ? size.int32 : 0;
    }
    return contents;
}

void ScriptingArrayOrListField::Set(const Contents& contents)
{
    if (m_ArrayField == nullptr || m_Owner.owner == nullptr)
        return;
    // For an array field this is the whole job and contents.length is ignored.
    StoreReferenceField(m_ArrayField, m_Owner, contents.array);
    if (!m_IsArray)
    {
        const managed::Field& sizeField = m_ArrayField->GetDeclaringClass()->GetFields()[managed::kListSizeFieldIndex];
        sizeField.SetValue(static_cast<managed::Object*>(m_Owner.owner), managed::Value::Int32(contents.length));
        // Needed when the constructor had to create the list, since the field is still null then.
        // For a list that was already there it stores the same reference again.
        StoreReferenceField(m_ListField, m_ListOwner, m_List);
    }
}
