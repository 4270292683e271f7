#pragma once

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Object.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <unordered_map>
#include <vector>

// The class-library collections that managed code uses: List<T> ("System.Collections.Generic.List`1"),
// Dictionary<K,V> ("System.Collections.Generic.Dictionary`2"), ArrayList, Stack and Hashtable ("System.Collections").
// Iteration is C++ (begin/end); changing a collection while iterating it is not allowed. Keys compare like the
// class library's default comparer does for the types used here: scalars by value, strings by their characters,
// other objects by identity. Misuse raises the class library's exceptions.
namespace managed {

// Raised by list indexers ("System.ArgumentOutOfRangeException") and by a dictionary read of a missing key
// ("System.Collections.Generic.KeyNotFoundException").
class ArgumentOutOfRangeException : public ArgumentException { public: using ArgumentException::ArgumentException; };
class KeyNotFoundException : public SystemException { public: using SystemException::SystemException; };

// Declares System.Array and the collection classes in corlib (the generic definitions "List`1", "Dictionary`2"
// and the non-generic classes). Idempotent; CreateRootDomain calls it, and first use does too.
void RegisterCollectionClasses();

// The managed class "List`1" of a List<T> keeps its backing array in its second field and its size in the third.
inline constexpr int kListItemsFieldIndex = 1;
inline constexpr int kListSizeFieldIndex = 2;
inline constexpr const char* kListItemsFieldName = "_items";
inline constexpr const char* kListSizeFieldName = "_size";
// True for List`1 (its definition or an instance) of corlib.
bool IsGenericListClass(const Class* klass);

namespace detail {
size_t ObjectKeyHash(const Object* a);
template <class K>
struct KeyHash
{
    size_t operator()(const K& key) const
    {
        if constexpr (IsRef<K>)
            return ObjectKeyHash(key.Get());
        else if constexpr (std::is_class_v<K>)
        {
            if constexpr (requires { { key.GetHashCode() } -> std::convertible_to<int32_t>; })
                return static_cast<uint32_t>(static_cast<int32_t>(key.GetHashCode()));
            else
                return static_cast<uint32_t>(RecordHashCode(ClassOf<K>(), &key));
        }
        else
            return std::hash<K>()(key);
    }
};
// Keys and values the dictionary's class trace follows: references, and records that may hold them.
template <class T>
constexpr bool kTracedEntryPart = IsRef<T> || kIsTracedRecord<T>;
template <class K>
struct KeyEqual
{
    bool operator()(const K& a, const K& b) const { return ElementsEqual(a, b); }
};
template <class K>
bool IsNullKey(const K& key)
{
    if constexpr (IsRef<K>)
        return key.Get() == nullptr;
    else
        return false;
}
[[noreturn]] void ThrowArgumentOutOfRange(int32_t index, int32_t count);
[[noreturn]] void ThrowNullKey();
[[noreturn]] void ThrowDuplicateKey();
[[noreturn]] void ThrowKeyNotFound();
// Raises ArgumentNullException for null, else ArgumentException: value is no element of a collection of klass.
[[noreturn]] void ThrowWrongValueType(const Object* value, const Class* klass);
template <class T>
Class* DeclareListClass();
template <class K, class V>
Class* DeclareDictionaryClass();
} // namespace detail

// The class library's EqualityComparer<T>.Default, as the collections compare and hash with it: objects by
// ObjectsEqual, records by their Equals and GetHashCode (else field by field), scalars by value.
template <class T>
struct EqualityComparer
{
    static bool Equals(const T& a, const T& b) { return detail::ElementsEqual(a, b); }
    static int32_t GetHashCode(const T& value) { return static_cast<int32_t>(detail::KeyHash<T>()(value)); }
};

// A growable list over a managed array. The backing array (Capacity elements) and the count are the managed
// fields "_items" and "_size", so the engine can read and replace them; a count that does not fit the array is
// clamped to it. As IList, values go in and out as boxes; a value of another class raises ArgumentException.
template <class T>
class List final : public Object, public IList, public generic::IList<T>
{
public:
    List() = default;

    int32_t GetCount() const override
    {
        const int32_t capacity = GetCapacity();
        return m_Size < 0 ? 0 : m_Size > capacity ? capacity : m_Size;
    }
    int32_t GetCapacity() const { return m_Items.Get() ? m_Items->GetLength() : 0; }

    void Add(T value) override
    {
        const int32_t count = GetCount();
        if (count == GetCapacity())
            Grow(count + 1);
        m_Items->begin()[count] = std::move(value);
        m_Size = count + 1;
        ++m_Version;
    }
    // Raises ArgumentOutOfRangeException for an index outside [0, Count].
    void Insert(int32_t index, T value) override
    {
        const int32_t count = GetCount();
        if (index < 0 || index > count)
            detail::ThrowArgumentOutOfRange(index, count);
        if (count == GetCapacity())
            Grow(count + 1);
        T* items = m_Items->begin();
        for (int32_t i = count; i > index; --i)
            items[i] = std::move(items[i - 1]);
        items[index] = std::move(value);
        m_Size = count + 1;
        ++m_Version;
    }
    // Removes the first element equal to value; false when there is none.
    bool Remove(const T& value) override
    {
        const int32_t index = IndexOf(value);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }
    // Raises ArgumentOutOfRangeException for a bad index.
    void RemoveAt(int32_t index) override
    {
        const int32_t count = GetCount();
        if (index < 0 || index >= count)
            detail::ThrowArgumentOutOfRange(index, count);
        T* items = m_Items->begin();
        for (int32_t i = index; i + 1 < count; ++i)
            items[i] = std::move(items[i + 1]);
        items[count - 1] = T();
        m_Size = count - 1;
        ++m_Version;
    }
    void Clear() override
    {
        T* items = begin();
        for (int32_t i = 0; i < GetCount(); ++i)
            items[i] = T();
        m_Size = 0;
        ++m_Version;
    }
    int32_t IndexOf(const T& value) const override
    {
        const T* items = begin();
        for (int32_t i = 0; i < GetCount(); ++i)
            if (detail::ElementsEqual(items[i], value))
                return i;
        return -1;
    }
    bool Contains(const T& value) const override { return IndexOf(value) >= 0; }

    // The indexer; raises ArgumentOutOfRangeException for an index outside [0, Count).
    T& operator[](int32_t index)
    {
        if (index < 0 || index >= GetCount())
            detail::ThrowArgumentOutOfRange(index, GetCount());
        return m_Items->begin()[index];
    }
    const T& operator[](int32_t index) const { return const_cast<List&>(*this)[index]; }
    T GetItem(int32_t index) const override { return (*this)[index]; }
    void SetItem(int32_t index, T value) override { (*this)[index] = std::move(value); ++m_Version; }

    // Raises the argument exceptions of the class library: a null array, a negative index, too little room.
    void CopyTo(Ref<Array<T>> array, int32_t index) const override
    {
        detail::CheckCopyTo(array.Get(), array.Get() ? array->GetLength() : 0, index, GetCount());
        for (int32_t i = 0; i < GetCount(); ++i)
            array->begin()[index + i] = begin()[i];
    }
    // A fresh enumerator walking by index (IEnumerable and IEnumerable<T>).
    Ref<generic::IEnumerator<T>> GetTypedEnumerator() override
    {
        return New<IndexEnumerator<T>>(Ref<generic::IList<T>>(this));
    }
    Ref<IEnumerator> GetEnumerator() override { return GetTypedEnumerator(); }

    // IList: objects that are no T raise ArgumentException where they would be stored, and are absent otherwise.
    Ref<Object> GetItemObject(int32_t index) const override { return detail::ElementToObject((*this)[index]); }
    void SetItemObject(int32_t index, Ref<Object> value) override { SetItem(index, ElementOf(value)); }
    int32_t AddObject(Ref<Object> value) override
    {
        Add(ElementOf(value));
        return GetCount() - 1;
    }
    bool ContainsObject(const Ref<Object>& value) const override { return IndexOfObject(value) >= 0; }
    int32_t IndexOfObject(const Ref<Object>& value) const override
    {
        T item{};
        return detail::ElementFromObject(value, item) ? IndexOf(item) : -1;
    }
    void ClearObjects() override { Clear(); }

    T* begin() { return m_Items.Get() ? m_Items->begin() : nullptr; }
    T* end() { return begin() + GetCount(); }
    const T* begin() const { return m_Items.Get() ? m_Items->begin() : nullptr; }
    const T* end() const { return begin() + GetCount(); }

    // A new array holding the elements.
    Ref<Array<T>> ToArray() const { return Array<T>::Create(std::span<const T>(begin(), static_cast<size_t>(GetCount()))); }
    // The backing array itself (may be longer than Count, or null while empty).
    const Ref<Array<T>>& GetItems() const { return m_Items; }
    // Traces the backing array (its class traces the elements); the list's declared "_items" field does the same
    // for a managed list, this is for a list kept as a plain member.
    void TraceItems(Tracer& tracer) { tracer(m_Items); }

private:
    template <class U>
    friend Class* detail::DeclareListClass();

    static T ElementOf(const Ref<Object>& value)
    {
        T item{};
        if (!detail::ElementFromObject(value, item))
            detail::ThrowWrongValueType(value.Get(), ClassOf<T>());
        return item;
    }

    void Grow(int32_t needed)
    {
        int32_t capacity = GetCapacity() < 4 ? 4 : GetCapacity() * 2;
        if (capacity < needed)
            capacity = needed;
        Ref<Array<T>> items = Array<T>::Create(capacity);
        const int32_t count = GetCount();
        T* from = begin();
        for (int32_t i = 0; i < count; ++i)
            items->begin()[i] = std::move(from[i]);
        m_Items = std::move(items);
    }

    // Declared as fields 0, 1, 2 (_version, _items, _size); the counts sit together to save padding.
    Ref<Array<T>> m_Items;    // field 1: the backing array
    int32_t m_Version = 0;    // field 0: changes with every modification
    int32_t m_Size = 0;       // field 2: elements in use
};

// System.Collections.ArrayList: a list of objects. Its enumerator walks by index and reads the count at each
// step, so a list changed during a walk ends the walk early or late, never out of bounds.
class ArrayList final : public Object, public IList
{
    VELMO_MEMBERS(ArrayList)
    VELMO_INTERFACES(IList)
    VELMO_METHODS(GetEnumerator)
    VELMO_METHOD_AS(GetCount, "get_Count")
    VELMO_METHODS(Add, Remove, RemoveAt, Clear, Contains, IndexOf)
    VELMO_METHOD_AS(GetItem, "get_Item")
    VELMO_METHOD_AS(SetItem, "set_Item")

public:
    Ref<IEnumerator> GetEnumerator() override;
    int32_t GetCount() const override { return m_List.GetCount(); }
    // Answers the index of the new element.
    int32_t Add(Ref<Object> value)
    {
        m_List.Add(std::move(value));
        return m_List.GetCount() - 1;
    }
    bool Remove(const Ref<Object>& value) { return m_List.Remove(value); }
    void RemoveAt(int32_t index) override { m_List.RemoveAt(index); }
    void Clear() { m_List.Clear(); }
    bool Contains(const Ref<Object>& value) const { return m_List.Contains(value); }
    int32_t IndexOf(const Ref<Object>& value) const { return m_List.IndexOf(value); }
    Ref<Object>& operator[](int32_t index) { return m_List[index]; }
    const Ref<Object>& operator[](int32_t index) const { return m_List[index]; }
    Ref<Object> GetItem(int32_t index) const { return m_List[index]; }
    void SetItem(int32_t index, Ref<Object> value) { m_List.SetItem(index, std::move(value)); }

    Ref<Object> GetItemObject(int32_t index) const override { return GetItem(index); }
    void SetItemObject(int32_t index, Ref<Object> value) override { SetItem(index, std::move(value)); }
    int32_t AddObject(Ref<Object> value) override { return Add(std::move(value)); }
    bool ContainsObject(const Ref<Object>& value) const override { return Contains(value); }
    int32_t IndexOfObject(const Ref<Object>& value) const override { return IndexOf(value); }
    void ClearObjects() override { Clear(); }
    Ref<Object>* begin() { return m_List.begin(); }
    Ref<Object>* end() { return m_List.end(); }
    const Ref<Object>* begin() const { return m_List.begin(); }
    const Ref<Object>* end() const { return m_List.end(); }

    void TraceReferences(Tracer& tracer) { m_List.TraceItems(tracer); }

private:
    List<Ref<Object>> m_List;  // a plain member, not a managed reference
};

// System.Collections.Stack: last in, first out. Pop and Peek of an empty stack raise InvalidOperationException
// "Stack empty."; the enumerator walks from the top down. Not final: the engine API derives its own stack.
class Stack : public Object, public IEnumerable
{
    VELMO_MEMBERS(Stack)
    VELMO_INTERFACES(IEnumerable)
    VELMO_METHOD_AS(GetCount, "get_Count")
    VELMO_METHODS(Push, Pop, Peek, Clear, GetEnumerator)

public:
    int32_t GetCount() const { return m_List.GetCount(); }
    void Push(Ref<Object> value) { m_List.Add(std::move(value)); }
    Ref<Object> Pop();
    Ref<Object> Peek() const;
    void Clear() { m_List.Clear(); }
    Ref<IEnumerator> GetEnumerator() override;

    void TraceReferences(Tracer& tracer) { m_List.TraceItems(tracer); }

private:
    List<Ref<Object>> m_List;  // bottom first; a plain member, not a managed reference
};

// A key and its value, as iteration of a dictionary or hashtable yields them.
template <class K, class V>
struct KeyValuePair
{
    K key;
    V value;
};

// Dictionary<K,V>: keys are scalars or non-null Refs. Iteration follows insertion order (a removal closes the
// gap).
template <class K, class V>
class Dictionary final : public Object
{
public:
    using Entry = KeyValuePair<K, V>;

    Dictionary() = default;

    int32_t GetCount() const { return static_cast<int32_t>(m_Entries.size()); }
    // Raises ArgumentNullException for a null key, ArgumentException when the key is present.
    void Add(K key, V value)
    {
        CheckKey(key);
        if (m_Index.count(key))
            detail::ThrowDuplicateKey();
        m_Index.emplace(key, static_cast<int32_t>(m_Entries.size()));
        m_Entries.push_back(Entry{std::move(key), std::move(value)});
    }
    // The indexer's setter: adds or replaces.
    void Set(K key, V value)
    {
        CheckKey(key);
        auto it = m_Index.find(key);
        if (it != m_Index.end())
            m_Entries[static_cast<size_t>(it->second)].value = std::move(value);
        else
            Add(std::move(key), std::move(value));
    }
    // The indexer's getter: raises KeyNotFoundException for a missing key.
    const V& Get(const K& key) const
    {
        CheckKey(key);
        auto it = m_Index.find(key);
        if (it == m_Index.end())
            detail::ThrowKeyNotFound();
        return m_Entries[static_cast<size_t>(it->second)].value;
    }
    bool TryGetValue(const K& key, V& value) const
    {
        CheckKey(key);
        auto it = m_Index.find(key);
        if (it == m_Index.end())
        {
            value = V();
            return false;
        }
        value = m_Entries[static_cast<size_t>(it->second)].value;
        return true;
    }
    bool ContainsKey(const K& key) const
    {
        CheckKey(key);
        return m_Index.count(key) != 0;
    }
    bool ContainsValue(const V& value) const
    {
        for (const Entry& entry : m_Entries)
            if (detail::ElementsEqual(entry.value, value))
                return true;
        return false;
    }
    bool Remove(const K& key)
    {
        CheckKey(key);
        auto it = m_Index.find(key);
        if (it == m_Index.end())
            return false;
        const int32_t removed = it->second;
        m_Index.erase(it);
        m_Entries.erase(m_Entries.begin() + removed);
        for (auto& slot : m_Index)
            if (slot.second > removed)
                --slot.second;
        return true;
    }
    void Clear()
    {
        m_Index.clear();
        m_Entries.clear();
    }

    typename std::vector<Entry>::const_iterator begin() const { return m_Entries.begin(); }
    typename std::vector<Entry>::const_iterator end() const { return m_Entries.end(); }

    // The class trace when K or V is a Ref or a record holding Refs: each key is held twice (entry and index),
    // each value once.
    void TraceReferences(Tracer& tracer)
    {
        if (tracer.IsBreaking())
        {
            tracer.TakeOver(m_Entries);
            tracer.TakeOver(m_Index);
            return;
        }
        for (Entry& entry : m_Entries)
        {
            if constexpr (detail::kTracedEntryPart<K>)
                detail::TraceValue(entry.key, tracer);
            if constexpr (detail::kTracedEntryPart<V>)
                detail::TraceValue(entry.value, tracer);
        }
        if constexpr (detail::IsRef<K>)
            for (const auto& slot : m_Index)
                tracer(slot.first);
        else if constexpr (detail::kTracedEntryPart<K>)
            for (const auto& slot : m_Index)
                detail::TraceValue(const_cast<K&>(slot.first), tracer);
    }

private:
    static void CheckKey(const K& key)
    {
        if (detail::IsNullKey(key))
            detail::ThrowNullKey();
    }

    std::vector<Entry> m_Entries;
    std::unordered_map<K, int32_t, detail::KeyHash<K>, detail::KeyEqual<K>> m_Index;
};

// System.Collections.Hashtable: object keys (non-null) to object values. Unlike Dictionary, reading a missing
// key gives null. Iteration follows insertion order.
class Hashtable final : public Object
{
    VELMO_MEMBERS(Hashtable)
    VELMO_METHOD_AS(GetCount, "get_Count")
    VELMO_METHODS(Add)
    VELMO_METHOD_AS(Get, "get_Item")
    VELMO_METHOD_AS(Set, "set_Item")
    VELMO_METHODS(ContainsKey, Contains, Remove, Clear, Clone)

public:
    using Entry = KeyValuePair<Ref<Object>, Ref<Object>>;

    int32_t GetCount() const { return m_Table.GetCount(); }
    // Raises ArgumentNullException for a null key, ArgumentException when the key is present.
    void Add(Ref<Object> key, Ref<Object> value)
    {
        m_Stamp = NextStamp();
        m_Table.Add(std::move(key), std::move(value));
    }
    // The indexer: Get gives null for a missing key; Set adds or replaces.
    Ref<Object> Get(const Ref<Object>& key) const
    {
        Ref<Object> value;
        m_Table.TryGetValue(key, value);
        return value;
    }
    void Set(Ref<Object> key, Ref<Object> value)
    {
        m_Stamp = NextStamp();
        m_Table.Set(std::move(key), std::move(value));
    }
    bool ContainsKey(const Ref<Object>& key) const { return m_Table.ContainsKey(key); }
    bool Contains(const Ref<Object>& key) const { return m_Table.ContainsKey(key); }
    bool ContainsValue(const Ref<Object>& value) const { return m_Table.ContainsValue(value); }
    // Removing a missing key does nothing.
    void Remove(const Ref<Object>& key)
    {
        m_Stamp = NextStamp();
        m_Table.Remove(key);
    }
    void Clear()
    {
        m_Stamp = NextStamp();
        m_Table.Clear();
    }
    // A shallow copy: the same keys and values, in the same order.
    Ref<Hashtable> Clone() const;
    auto begin() const { return m_Table.begin(); }
    auto end() const { return m_Table.end(); }

    // Renewed by every change (and set when the table is made), unique over all tables of the process: a reader
    // that kept what it found together with the table's address and stamp may reuse it while both still match.
    uint64_t GetStamp() const { return m_Stamp; }
    // The newest stamp of any table: while it is unchanged, no table was made or changed.
    static uint64_t LastStamp() { return s_LastStamp.load(std::memory_order_relaxed); }

    void TraceReferences(Tracer& tracer)
    {
        if (tracer.IsBreaking())
            m_Stamp = NextStamp();
        m_Table.TraceReferences(tracer);
    }

private:
    // Tables are made and changed on any thread.
    static uint64_t NextStamp() { return s_LastStamp.fetch_add(1, std::memory_order_relaxed) + 1; }
    static inline std::atomic<uint64_t> s_LastStamp{0};

    Dictionary<Ref<Object>, Ref<Object>> m_Table;  // a plain member, not a managed reference
    uint64_t m_Stamp = NextStamp();
};

namespace detail {

// The generic interfaces of one argument, and the enumerator class of List<T> and Array<T>: declared together on
// the first request for any of them, so an array of T finds its IList<T> whichever was named first.
struct GenericInterfaceClasses
{
    Class* enumerator;
    Class* enumerable;
    Class* collection;
    Class* list;
    Class* comparable;
    Class* comparer;
};
template <class T>
const GenericInterfaceClasses& DeclareGenericInterfaceClasses()
{
    static const GenericInterfaceClasses classes = GenericInterfaceDeclaration<T>::Declare();
    return classes;
}

template <class T>
struct ClassSlot<generic::IEnumerator<T>>
{
    static inline Class* value = DeclareGenericInterfaceClasses<T>().enumerator;
};
template <class T>
struct ClassSlot<generic::IEnumerable<T>>
{
    static inline Class* value = DeclareGenericInterfaceClasses<T>().enumerable;
};
template <class T>
struct ClassSlot<generic::ICollection<T>>
{
    static inline Class* value = DeclareGenericInterfaceClasses<T>().collection;
};
template <class T>
struct ClassSlot<generic::IList<T>>
{
    static inline Class* value = DeclareGenericInterfaceClasses<T>().list;
};
template <class T>
struct ClassSlot<generic::IComparable<T>>
{
    static inline Class* value = DeclareGenericInterfaceClasses<T>().comparable;
};
template <class T>
struct ClassSlot<generic::IComparer<T>>
{
    static inline Class* value = DeclareGenericInterfaceClasses<T>().comparer;
};

Image& GetCollectionsImage();

template <class T>
struct GenericInterfaceDeclaration
{
    static constexpr const char* kGeneric = "System.Collections.Generic";

    // Each builder sets its class slot, so the next one's Interface<> finds it.
    static GenericInterfaceClasses Declare()
    {
        RegisterCollectionClasses();
        Image& corlib = GetCollectionsImage();
        GenericInterfaceClasses classes{};
        {
            Image::GenericInstanceScope scope(kGeneric, "IEnumerator`1");
            classes.enumerator =
                ClassBuilder<generic::IEnumerator<T>>(corlib, kGeneric, "IEnumerator`1").Members().GetClass();
        }
        {
            Image::GenericInstanceScope scope(kGeneric, "IEnumerable`1");
            classes.enumerable =
                ClassBuilder<generic::IEnumerable<T>>(corlib, kGeneric, "IEnumerable`1").Members().GetClass();
        }
        {
            using C = generic::ICollection<T>;
            Image::GenericInstanceScope scope(kGeneric, "ICollection`1");
            classes.collection = ClassBuilder<C>(corlib, kGeneric, "ICollection`1").Members().GetClass();
        }
        {
            using L = generic::IList<T>;
            Image::GenericInstanceScope scope(kGeneric, "IList`1");
            classes.list = ClassBuilder<L>(corlib, kGeneric, "IList`1").Members().GetClass();
        }
        {
            Image::GenericInstanceScope scope("System", "IComparable`1");
            classes.comparable =
                ClassBuilder<generic::IComparable<T>>(corlib, "System", "IComparable`1").Members().GetClass();
        }
        {
            Image::GenericInstanceScope scope(kGeneric, "IComparer`1");
            classes.comparer =
                ClassBuilder<generic::IComparer<T>>(corlib, kGeneric, "IComparer`1").Members().GetClass();
        }
        {
            // Method lookups on an object's class do not search its interfaces: the enumerator declares its own.
            using E = IndexEnumerator<T>;
            Image::GenericInstanceScope scope(kGeneric, "<IndexEnumerator>`1");
            ClassBuilder<E>(corlib, kGeneric, "<IndexEnumerator>`1", kClassSealed).Members();
        }
        RegisterArrayListInterface(&ClassOf<T>, classes.list);
        return classes;
    }
};

// Each List<T> and Dictionary<K,V> has its own class, an instance of the generic class in corlib, declared when
// its class is first asked for (or at start-up for the instantiations that code names).
template <class T>
struct ClassSlot<List<T>>
{
    static inline Class* value = DeclareListClass<T>();
};
template <class K, class V>
struct ClassSlot<Dictionary<K, V>>
{
    static inline Class* value = DeclareDictionaryClass<K, V>();
};

template <class T>
Class* DeclareListClass()
{
    if (ClassSlot<List<T>>::value)
        return ClassSlot<List<T>>::value;
    RegisterCollectionClasses();
    DeclareGenericInterfaceClasses<T>();
    Image::GenericInstanceScope scope("System.Collections.Generic", "List`1");
    ClassBuilder<List<T>> builder(GetCollectionsImage(), "System.Collections.Generic", "List`1");
    builder.template Interface<IList>()
        .template Interface<generic::IList<T>>()
        .template Field<&List<T>::m_Version>("_version")
        .template Field<&List<T>::m_Items>(kListItemsFieldName)
        .template Field<&List<T>::m_Size>(kListSizeFieldName)
        .template Method<&List<T>::GetCount>("get_Count")
        .template Method<&List<T>::Clear>("Clear")
        .template Method<&List<T>::RemoveAt>("RemoveAt");
    if constexpr (!std::is_class_v<T> || IsRef<T>)
        builder.template Method<&List<T>::Add>("Add")
            .template Method<&List<T>::Remove>("Remove")
            .template Method<&List<T>::Contains>("Contains")
            .template Method<&List<T>::GetItem>("get_Item")
            .template Method<&List<T>::SetItem>("set_Item");
    return builder.GetClass();
}

template <class K, class V>
Class* DeclareDictionaryClass()
{
    if (ClassSlot<Dictionary<K, V>>::value)
        return ClassSlot<Dictionary<K, V>>::value;
    RegisterCollectionClasses();
    Image::GenericInstanceScope scope("System.Collections.Generic", "Dictionary`2");
    ClassBuilder<Dictionary<K, V>> builder(GetCollectionsImage(), "System.Collections.Generic", "Dictionary`2");
    builder.template Method<&Dictionary<K, V>::GetCount>("get_Count")
        .template Method<&Dictionary<K, V>::Clear>("Clear")
        .template Method<&Dictionary<K, V>::ContainsKey>("ContainsKey")
        .template Method<&Dictionary<K, V>::Remove>("Remove");
    if constexpr (kTracedEntryPart<K> || kTracedEntryPart<V>)
        if (Class* klass = builder.GetClass())
            klass->SetTrace(&TraceObject<Dictionary<K, V>>);
    return builder.GetClass();
}

} // namespace detail

} // namespace managed
