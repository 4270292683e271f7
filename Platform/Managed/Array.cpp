#include "Platform/Managed/Array.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace managed {

namespace {
struct ArrayClasses
{
    std::mutex mutex;
    std::map<const Class*, Class*> byElement;
    std::map<const Class*, Class*> elementOf;
    std::map<const Class*, detail::ArrayFactory> factories;
};
ArrayClasses& GetArrayClasses()
{
    static ArrayClasses* classes = new ArrayClasses;
    return *classes;
}
} // namespace

Class* GetArrayClass(Class* elementClass)
{
    if (!elementClass)
        return nullptr;
    RegisterCollectionClasses();
    ArrayClasses& classes = GetArrayClasses();
    std::lock_guard<std::mutex> lock(classes.mutex);
    auto it = classes.byElement.find(elementClass);
    if (it != classes.byElement.end())
        return it->second;
    Class* arrayClass = elementClass->GetImage()->CreateUnlistedClass(
        elementClass->GetNamespace(), elementClass->GetName() + "[]", ClassOf<ArrayBase>(), kClassSealed);
    // Records holding references are traced element by element (declared before their first array).
    if (!elementClass->IsValueType() || elementClass->HoldsTracedReferences())
        arrayClass->SetTrace(&TraceObject<ArrayBase>);
    classes.byElement.emplace(elementClass, arrayClass);
    classes.elementOf.emplace(arrayClass, elementClass);
    return arrayClass;
}

namespace detail {
Class* GetArrayClassWithFactory(Class* elementClass, ArrayFactory factory)
{
    Class* arrayClass = GetArrayClass(elementClass);
    if (arrayClass)
    {
        ArrayClasses& classes = GetArrayClasses();
        std::lock_guard<std::mutex> lock(classes.mutex);
        classes.factories.emplace(elementClass, factory);
    }
    return arrayClass;
}
} // namespace detail

Ref<ArrayBase> CreateArrayOfClass(Class* elementClass, int32_t length)
{
    detail::ArrayFactory factory = nullptr;
    {
        ArrayClasses& classes = GetArrayClasses();
        std::lock_guard<std::mutex> lock(classes.mutex);
        auto it = classes.factories.find(elementClass);
        if (it != classes.factories.end())
            factory = it->second;
    }
    if (!factory)
    {
        ReportError("No array type of %s is known", elementClass ? elementClass->GetFullName().c_str() : "(null)");
        return Ref<ArrayBase>();
    }
    return factory(length);
}

Class* GetArrayElementClass(const Class* arrayClass)
{
    if (!arrayClass)
        return nullptr;
    ArrayClasses& classes = GetArrayClasses();
    std::lock_guard<std::mutex> lock(classes.mutex);
    auto it = classes.elementOf.find(arrayClass);
    return it == classes.elementOf.end() ? nullptr : it->second;
}

bool IsArrayClass(const Class* klass)
{
    return GetArrayElementClass(klass) != nullptr;
}

void* ArrayBase::GetElementAddress(int32_t index) const
{
    if (index < 0 || index >= m_Length)
    {
        ReportError("Array element %ld is out of range (length %ld)", static_cast<long>(index),
                    static_cast<long>(m_Length));
        return nullptr;
    }
    return static_cast<char*>(m_Data) + static_cast<size_t>(index) * m_ElementSize;
}

bool ArrayBase::CheckObjectSlot(int32_t index, const Object* value) const
{
    (void)value;
    if (!m_HoldsReferences)
    {
        ReportError("Array of %s holds no object references",
                    m_ElementClass ? m_ElementClass->GetFullName().c_str() : "(undeclared)");
        return false;
    }
    return GetElementAddress(index) != nullptr;
}

namespace detail {

void ThrowManagedException(std::string_view nameSpace, std::string_view name, const char* message)
{
    Class* klass = FindExceptionClass(nameSpace, name);
    if (!klass)
        klass = FindExceptionClass("System", "Exception");
    Raise(CreateException(klass, message ? message : ""));
}

void ThrowIndexOutOfRange(int32_t index, int32_t length)
{
    char message[128];
    snprintf(message, sizeof(message), "Index %ld was outside the bounds of the array (length %ld).",
             static_cast<long>(index), static_cast<long>(length));
    Raise(New<IndexOutOfRangeException>(message));
}

void ReportBadArrayLength(long long length)
{
    ReportError("Array length %lld is out of range", length);
}

bool ReportArrayTypeMismatch(const Object* value, const Class* elementClass)
{
    const Class* valueClass = value ? value->GetClass() : nullptr;
    ReportError("Array of %s cannot hold an object of class %s",
                elementClass ? elementClass->GetFullName().c_str() : "(undeclared)",
                valueClass ? valueClass->GetFullName().c_str() : "(undeclared)");
    return false;
}

} // namespace detail

} // namespace managed
