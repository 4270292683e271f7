#pragma once

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Object.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>

namespace managed {

namespace detail {
// Raises the managed exception class nameSpace.name (a System.Exception subclass) with message in the caller.
[[noreturn]] void ThrowManagedException(std::string_view nameSpace, std::string_view name, const char* message);
[[noreturn]] void ThrowIndexOutOfRange(int32_t index, int32_t length);
void ReportBadArrayLength(long long length);
bool ReportArrayTypeMismatch(const Object* value, const Class* elementClass);
} // namespace detail

// The array class of an element class, "Single[]" for System.Single: same namespace and image as the element,
// parent System.Array, made once and kept until the process ends. Not listed in its image. Null for null.
Class* GetArrayClass(Class* elementClass);
// The element class of an array class; null for null or a class that is not an array class.
Class* GetArrayElementClass(const Class* arrayClass);
bool IsArrayClass(const Class* klass);

// System.Array: a one-dimensional managed array with a fixed length. The elements lie contiguously (element i at
// GetData() + i * GetElementSize()); reference elements are Ref slots, one pointer each, so a slot is read and
// written through GetObjectAt / SetObjectAt (or Array<Ref<T>>) so that counts stay right.
class ArrayBase : public Object
{
public:
    int32_t GetLength() const { return m_Length; }
    Class* GetElementClass() const { return m_ElementClass; }
    size_t GetElementSize() const { return m_ElementSize; }
    // True when the elements are Ref slots.
    bool HoldsReferences() const { return m_HoldsReferences; }

    void* GetData() const { return m_Data; }
    // Address of element index; null, with an error, when index is out of range. Does not throw (engine callers).
    void* GetElementAddress(int32_t index) const;

    // Reference arrays only. Get: the element, null when out of range (reported). Set: false, reported, when
    // index is out of range, the array holds no references, or value is not of the element class.
    virtual Ref<Object> GetObjectAt(int32_t index) const = 0;
    virtual bool SetObjectAt(int32_t index, Ref<Object> value) = 0;

    // The class trace of arrays of references: the elements. An array type that does not override it holds its
    // elements opaquely (they are kept as if held from outside).
    virtual void TraceReferences(Tracer& tracer) { (void)tracer; }

protected:
    ArrayBase(void* data, int32_t length, size_t elementSize, bool holdsReferences, Class* elementClass)
        : m_Data(data), m_Length(length), m_ElementSize(elementSize), m_HoldsReferences(holdsReferences),
          m_ElementClass(elementClass)
    {
    }
    bool CheckObjectSlot(int32_t index, const Object* value) const;

private:
    void* m_Data;
    int32_t m_Length;
    size_t m_ElementSize;
    bool m_HoldsReferences;
    Class* m_ElementClass;
};

// A managed array of T: a scalar (bool, integers, float, double, enums), a Ref<U>, or a value-type record (a
// declared struct; one holding Refs has its elements traced through its class, so declare it before its arrays). Indexing is bounds-checked and raises System.IndexOutOfRangeException.
template <class T>
class Array final : public ArrayBase
{
    static constexpr bool kRef = detail::IsRef<T>;
    // A record with a Ref member is not trivially copyable: its elements are traced through the record class.
    static constexpr bool kTracedRecord = std::is_class_v<T> && !kRef && !std::is_trivially_copyable_v<T>;
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T> || kRef ||
                      (std::is_class_v<T> && !std::is_base_of_v<Object, T>),
                  "array elements are scalars, Refs or value-type records");

public:
    // A new array of length default elements (zeros, null references); null, with an error, for a negative
    // length. Its class is GetArrayClass(ClassOf<T>()).
    static Ref<Array> Create(int32_t length);
    static Ref<Array> Create(std::initializer_list<T> items);
    static Ref<Array> Create(std::span<const T> items);

    T& operator[](int32_t index)
    {
        if (index < 0 || index >= GetLength())
            detail::ThrowIndexOutOfRange(index, GetLength());
        return m_Items[index];
    }
    const T& operator[](int32_t index) const { return const_cast<Array&>(*this)[index]; }

    T* begin() { return m_Items; }
    T* end() { return m_Items + GetLength(); }
    const T* begin() const { return m_Items; }
    const T* end() const { return m_Items + GetLength(); }
    std::span<T> AsSpan() { return std::span<T>(m_Items, static_cast<size_t>(GetLength())); }
    std::span<const T> AsSpan() const { return std::span<const T>(m_Items, static_cast<size_t>(GetLength())); }

    Ref<Object> GetObjectAt(int32_t index) const override
    {
        if (!CheckObjectSlot(index, nullptr))
            return Ref<Object>();
        if constexpr (kRef)
            return Ref<Object>(m_Items[index]);
        else
            return Ref<Object>();
    }
    bool SetObjectAt(int32_t index, Ref<Object> value) override
    {
        if (!CheckObjectSlot(index, value.Get()))
            return false;
        if constexpr (kRef)
        {
            using U = typename detail::RefElement<T>::type;
            U* typed = dynamic_cast<U*>(value.Get());
            if (value.Get() && !typed)
                return detail::ReportArrayTypeMismatch(value.Get(), GetElementClass());
            m_Items[index] = T(typed);
            return true;
        }
        else
            return false;
    }

    void TraceReferences(Tracer& tracer) override
    {
        if constexpr (kRef)
            for (T& item : AsSpan())
                tracer(item);
        else if constexpr (kTracedRecord)
        {
            if (const Class* record = GetElementClass())
                for (T& item : AsSpan())
                    record->TraceRecord(&item, tracer);
        }
    }

    ~Array() override { delete[] m_Items; }

private:
    Array(T* items, int32_t length)
        : ArrayBase(items, length, sizeof(T), kRef, ClassOf<T>()), m_Items(items)
    {
    }
    T* m_Items;
};

template <class T>
Ref<Array<T>> Array<T>::Create(int32_t length)
{
    if (length < 0)
    {
        detail::ReportBadArrayLength(length);
        return Ref<Array>();
    }
    Array* array = new Array(new T[static_cast<size_t>(length)](), length);
    array->SetClass(GetArrayClass(ClassOf<T>()));
    return Ref<Array>(array);
}

template <class T>
Ref<Array<T>> Array<T>::Create(std::span<const T> items)
{
    if (items.size() > static_cast<size_t>(INT32_MAX))
    {
        detail::ReportBadArrayLength(static_cast<long long>(items.size()));
        return Ref<Array>();
    }
    Ref<Array> array = Create(static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        array->m_Items[i] = items[i];
    return array;
}

template <class T>
Ref<Array<T>> Array<T>::Create(std::initializer_list<T> items)
{
    return Create(std::span<const T>(items.begin(), items.size()));
}

// A new array of length default elements of an element class whose C++ array type has been named (ClassOf of an
// Array<T>, as resolving a field of that type does): for engine code that knows the element class only at run
// time. Null, with an error, for an element class without one or a negative length.
Ref<ArrayBase> CreateArrayOfClass(Class* elementClass, int32_t length);

namespace detail {
using ArrayFactory = Ref<ArrayBase> (*)(int32_t length);
// GetArrayClass, remembering the factory of the element class's C++ array type.
Class* GetArrayClassWithFactory(Class* elementClass, ArrayFactory factory);
template <class T>
Ref<ArrayBase> CreateArrayOfLength(int32_t length)
{
    return Array<T>::Create(length);
}
// ClassOf<Array<T>>() is the array class of T's class, resolved when asked.
template <class T>
struct ArrayClassResolver
{
    operator Class*() const { return GetArrayClassWithFactory(ClassOf<T>(), &CreateArrayOfLength<T>); }
};
template <class T>
struct ClassSlot<Array<T>>
{
    static constexpr ArrayClassResolver<T> value{};
};
} // namespace detail

} // namespace managed
