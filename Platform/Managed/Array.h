#pragma once

#include "Platform/Managed/Class.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>

namespace managed {

namespace detail {
template <class T>
struct GenericInterfaceDeclaration;
// Raises the managed exception class nameSpace.name (a System.Exception subclass) with message in the caller.
[[noreturn]] void ThrowManagedException(std::string_view nameSpace, std::string_view name, const char* message);
[[noreturn]] void ThrowIndexOutOfRange(int32_t index, int32_t length);
void ReportBadArrayLength(long long length);
bool ReportArrayTypeMismatch(const Object* value, const Class* elementClass);
// Raise the class library's exceptions in the caller: NotSupportedException "Collection was of a fixed size." (a
// change of length) and "Collection is read-only." (ICollection<T>.Clear of an array), InvalidCastException for
// a value an array cannot hold, the argument exceptions of CopyTo.
[[noreturn]] void ThrowFixedSize();
[[noreturn]] void ThrowReadOnly();
[[noreturn]] void ThrowArrayCannotStore(const Object* value, const Class* elementClass);
void CheckCopyTo(const Object* array, int32_t arrayLength, int32_t index, int32_t count);

// A scalar or record element at address, of its element class, as an object: a box of the class (every integer
// width, enumerations, records); null with an error for an undeclared class.
Ref<Object> BoxElement(const Class* elementClass, const void* address);
// Writes the value a box of exactly elementClass holds (an enumeration and its underlying type match each other)
// over the element at address; false for anything else.
bool UnboxElement(const Class* elementClass, const Object* box, void* address);
bool ObjectKeysEqual(const Object* a, const Object* b);
// A record without Equals: through its class, bytes when it has none.
bool RecordKeysEqual(const Class* klass, const void* a, const void* b, size_t size);

// Equality of two elements or keys as the default comparer sees them: a record by its Equals(const T&) when it
// declares one, else field by field through its class.
template <class T>
bool ElementsEqual(const T& a, const T& b)
{
    if constexpr (IsRef<T>)
        return ObjectKeysEqual(ObjectOf(a.Get()), ObjectOf(b.Get()));
    else if constexpr (std::is_class_v<T>)
    {
        if constexpr (requires { static_cast<bool>(a.Equals(b)); })
            return static_cast<bool>(a.Equals(b));
        else
            return RecordKeysEqual(ClassOf<T>(), &a, &b, sizeof(T));
    }
    else
        return a == b;
}

// An element as an object (a reference as it is, a value boxed), and back: false when the object is no T (null
// is a null reference, and no value).
template <class T>
Ref<Object> ElementToObject(const T& value)
{
    if constexpr (IsRef<T>)
        return Ref<Object>(const_cast<Object*>(ObjectOf(value.Get())));
    else
        return BoxElement(ClassOf<T>(), &value);
}
template <class T>
bool ElementFromObject(const Ref<Object>& value, T& out)
{
    if constexpr (IsRef<T>)
    {
        using U = typename RefElement<T>::type;
        if (!value.Get())
        {
            out = T();
            return true;
        }
        U* typed = dynamic_cast<U*>(value.Get());
        if (!typed)
            return false;
        out = T(typed);
        return true;
    }
    else
        return value.Get() && UnboxElement(ClassOf<T>(), value.Get(), &out);
}

// Records an IList`1 instance class: the array class of its argument's class lists it (see GetArrayClass).
void RegisterArrayListInterface(ClassResolver argument, Class* listInterface);
} // namespace detail

// The array class of an element class, "Single[]" for System.Single: same namespace and image as the element,
// parent System.Array (which implements IList), made once and kept until the process ends. Not listed in its
// image. Null for null. It implements IList<T> ("IList`1") of the first C++ element type whose IList<T> class
// names that element class (one per element class).
Class* GetArrayClass(Class* elementClass);
// The element class of an array class; null for null or a class that is not an array class.
Class* GetArrayElementClass(const Class* arrayClass);
bool IsArrayClass(const Class* klass);

// System.Array: a one-dimensional managed array with a fixed length. The elements lie contiguously (element i at
// GetData() + i * GetElementSize()); reference elements are Ref slots, one pointer each, so a slot is read and
// written through GetObjectAt / SetObjectAt (or Array<Ref<T>>) so that counts stay right. As IList, values go
// in and out as boxes; changes of length raise NotSupportedException, Clear sets the elements to their default.
class ArrayBase : public Object, public IList
{
    VELMO_MEMBERS(ArrayBase)
    VELMO_INTERFACES(IList)

public:
    int32_t GetLength() const { return m_Length.load(std::memory_order_relaxed); }
    Class* GetElementClass() const { return m_ElementClass; }
    size_t GetElementSize() const { return m_ElementSize; }

    // Owner-sized arrays (Array<T>::CreateWithCapacity): the engine code holding one (pinned by a GC handle) sets
    // the length managed code sees, anywhere from 0 to the capacity, without allocating, from any thread (the
    // length is an atomic word; the elements are the holder's to hand over). Other arrays have a fixed length,
    // their capacity.
    int32_t GetCapacity() const { return m_Capacity; }
    bool IsOwnerSized() const { return m_OwnerSized; }
    // False, reported, for an array of fixed length or a length outside [0, capacity]; the length then stays.
    // Elements past a shortened length keep their values.
    bool SetVisibleLength(int32_t length);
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

    // IList over the element class, for every array type (Array<T> stores through T): a bad index raises
    // IndexOutOfRangeException, a value the array cannot hold InvalidCastException, a change of length
    // NotSupportedException; null stores a value element's default (zero bytes). The enumerator walks by index.
    Ref<IEnumerator> GetEnumerator() override;
    int32_t GetCount() const override { return m_Length; }
    Ref<Object> GetItemObject(int32_t index) const override;
    void SetItemObject(int32_t index, Ref<Object> value) override;
    int32_t AddObject(Ref<Object> value) override;
    bool ContainsObject(const Ref<Object>& value) const override { return IndexOfObject(value) >= 0; }
    int32_t IndexOfObject(const Ref<Object>& value) const override;
    void RemoveAt(int32_t index) override;
    void ClearObjects() override;

protected:
    ArrayBase(void* data, int32_t length, size_t elementSize, bool holdsReferences, Class* elementClass)
        : m_Data(data), m_ElementClass(elementClass), m_ElementSize(static_cast<uint32_t>(elementSize)),
          m_Length(length), m_Capacity(length), m_HoldsReferences(holdsReferences)
    {
    }
    // Makes the array owner-sized (its owner's constructor, before the array is shared).
    void MarkOwnerSized() { m_OwnerSized = true; }
    bool CheckObjectSlot(int32_t index, const Object* value) const;

private:
    void ResetValueElement(void* address);

    void* m_Data;
    Class* m_ElementClass;
    uint32_t m_ElementSize;  // 32 bits: with the capacity beside it an array stays as large as before
    std::atomic<int32_t> m_Length;
    int32_t m_Capacity;
    bool m_HoldsReferences;
    bool m_OwnerSized = false;
};

// Walks an IList<T> by index, reading the count at each step, so a list changed during a walk ends the walk early
// or late, never out of bounds. Its class ("<IndexEnumerator>`1") is declared with the generic interfaces of T.
template <class T>
class IndexEnumerator final : public Object, public generic::IEnumerator<T>
{
    VELMO_MEMBERS(IndexEnumerator)
    VELMO_INTERFACES(generic::IEnumerator<T>)
    VELMO_FIELD_AS(0, m_List, "_list")
    VELMO_METHODS(MoveNext)
    VELMO_PROPERTY_AS("Current", &VelmoListsOwner::GetCurrent, nullptr)
    VELMO_METHODS(Reset, Dispose)

public:
    explicit IndexEnumerator(Ref<generic::IList<T>> list) : m_List(std::move(list)) {}

    bool MoveNext() override
    {
        const int32_t count = m_List.Get() ? m_List->GetCount() : 0;
        if (m_Index + 1 < count)
        {
            ++m_Index;
            return true;
        }
        m_Index = count;
        return false;
    }
    T GetCurrent() const override { return InRange() ? m_List->GetItem(m_Index) : T(); }
    // Null outside the walk, as every enumerator's object form.
    Ref<Object> Current() const override
    {
        return InRange() ? detail::ElementToObject(m_List->GetItem(m_Index)) : Ref<Object>();
    }
    void Reset() override { m_Index = -1; }
    void Dispose() override {}

private:
    bool InRange() const { return m_List.Get() && m_Index >= 0 && m_Index < m_List->GetCount(); }
    Ref<generic::IList<T>> m_List;  // declared field "_list": traced
    int32_t m_Index = -1;
};

// A managed array of T: a scalar (bool, integers, float, double, enums), a Ref<U>, or a value-type record (a
// declared struct; one holding Refs has its elements traced through its class, so declare it before its arrays). Indexing is bounds-checked and raises System.IndexOutOfRangeException.
// As IList<T> it has a fixed size: Add, Insert, Remove, RemoveAt and Clear raise NotSupportedException.
template <class T>
class Array final : public ArrayBase, public generic::IList<T>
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
    // An owner-sized array (see ArrayBase::SetVisibleLength) of capacity zeroed scalars, its length the capacity;
    // null, with an error, for a negative capacity.
    static Ref<Array> CreateWithCapacity(int32_t capacity);
    static Ref<Array> Create(std::initializer_list<T> items);
    static Ref<Array> Create(std::span<const T> items);

    T& operator[](int32_t index)
    {
        if (index < 0 || index >= GetLength())
            detail::ThrowIndexOutOfRange(index, GetLength());
        return begin()[index];
    }
    const T& operator[](int32_t index) const { return const_cast<Array&>(*this)[index]; }

    T* begin() { return static_cast<T*>(GetData()); }
    T* end() { return begin() + GetLength(); }
    const T* begin() const { return static_cast<const T*>(GetData()); }
    const T* end() const { return begin() + GetLength(); }
    std::span<T> AsSpan() { return std::span<T>(begin(), static_cast<size_t>(GetLength())); }
    std::span<const T> AsSpan() const { return std::span<const T>(begin(), static_cast<size_t>(GetLength())); }

    Ref<Object> GetObjectAt(int32_t index) const override
    {
        if (!CheckObjectSlot(index, nullptr))
            return Ref<Object>();
        if constexpr (kRef)
            return detail::ElementToObject(begin()[index]);
        else
            return Ref<Object>();
    }
    bool SetObjectAt(int32_t index, Ref<Object> value) override
    {
        if (!CheckObjectSlot(index, value.Get()))
            return false;
        if constexpr (kRef)
        {
            if (!detail::ElementFromObject(value, begin()[index]))
                return detail::ReportArrayTypeMismatch(value.Get(), GetElementClass());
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

    // IList and IList<T>. A null value stored through IList sets a value element to its default.
    int32_t GetCount() const override { return GetLength(); }
    void SetItemObject(int32_t index, Ref<Object> value) override
    {
        T& slot = (*this)[index];
        if (!value.Get() && !kRef)
            slot = T();
        else if (!detail::ElementFromObject(value, slot))
            detail::ThrowArrayCannotStore(value.Get(), GetElementClass());
    }
    void ClearObjects() override
    {
        for (T& item : AsSpan())
            item = T();
    }
    T GetItem(int32_t index) const override { return (*this)[index]; }
    void SetItem(int32_t index, T value) override { (*this)[index] = std::move(value); }
    int32_t IndexOf(const T& value) const override
    {
        for (int32_t i = 0; i < GetLength(); ++i)
            if (detail::ElementsEqual(begin()[i], value))
                return i;
        return -1;
    }
    bool Contains(const T& value) const override { return IndexOf(value) >= 0; }
    void CopyTo(Ref<Array<T>> array, int32_t index) const override
    {
        detail::CheckCopyTo(array.Get(), array.Get() ? array->GetLength() : 0, index, GetLength());
        for (int32_t i = 0; i < GetLength(); ++i)
            array->begin()[index + i] = begin()[i];
    }
    Ref<generic::IEnumerator<T>> GetTypedEnumerator() override
    {
        return New<IndexEnumerator<T>>(Ref<generic::IList<T>>(this));
    }
    void Add(T) override { detail::ThrowFixedSize(); }
    void Insert(int32_t, T) override { detail::ThrowFixedSize(); }
    bool Remove(const T&) override { detail::ThrowFixedSize(); }
    void RemoveAt(int32_t) override { detail::ThrowFixedSize(); }
    void Clear() override { detail::ThrowReadOnly(); }

    ~Array() override { delete[] begin(); }

private:
    Array(T* items, int32_t length) : ArrayBase(items, length, sizeof(T), kRef, ClassOf<T>()) {}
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
Ref<Array<T>> Array<T>::CreateWithCapacity(int32_t capacity)
{
    // Scalars only: a reference past the visible length would be held but never traced.
    static_assert(std::is_arithmetic_v<T>, "owner-sized arrays hold scalars");
    Ref<Array> array = Create(capacity);
    if (array.Get())
        array->MarkOwnerSized();
    return array;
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
        array->begin()[i] = items[i];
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
