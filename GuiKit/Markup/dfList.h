#pragma once
// dfList<T>: the kit's growable list over a managed array that grows in blocks of 128 slots, with a pool of
// released lists per element type, so the buffers rebuilt every frame (render data, children, clip planes) are
// reused instead of reallocated. Iteration is by index (0..get_Count()-1) or over the backing array (get_Items()).
// The pool takes a lock; everything else belongs to one holder on one thread at a time.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <type_traits>
#include <utility>

#include "GuiKit/KitTexts.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Convert.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Object.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

namespace detail {
[[noreturn]] void RaiseListIndexOutOfRange(std::string_view message = {});
[[noreturn]] void RaiseListArgumentOutOfRange(std::string_view parameter = {});
[[noreturn]] void RaiseListArgumentNull(std::string_view parameter);
[[noreturn]] void RaiseListEnumeration();
[[noreturn]] void RaiseListNullReference();
[[noreturn]] void RaiseSpentEnumerator();
[[noreturn]] void RaiseEnumeratorReset();
[[noreturn]] void RaiseNoNaturalOrder();

// Elements compared for Sort(): a control by its own CompareTo, a scalar by its order.
template <class T>
concept HasCompareTo = requires(const T& a, const T& b) { a->CompareTo(b); };
template <class T>
concept NaturallyOrdered = HasCompareTo<T> || std::is_arithmetic_v<T> || std::is_enum_v<T>;

// A heap sort by less(a, b) that moves elements by swaps only: every step stays inside the range whatever less
// answers, so a comparison that is no order never reads past either end, and one that raises leaves the same
// elements in some order (none lost or doubled).
template <class T, class Less>
void BoundedSort(T* items, int32_t count, Less&& less)
{
    auto siftDown = [&](int64_t root, int64_t end) {
        for (int64_t child = 2 * root + 1; child < end; child = 2 * root + 1)
        {
            if (child + 1 < end && less(items[child], items[child + 1]))
                ++child;
            if (!less(items[root], items[child]))
                return;
            std::swap(items[root], items[child]);
            root = child;
        }
    };
    for (int64_t i = count / 2 - 1; i >= 0; --i)
        siftDown(i, count);
    for (int64_t end = count - 1; end > 0; --end)
    {
        std::swap(items[0], items[end]);
        siftDown(0, end);
    }
}

// The pooled comparer's and enumerator's pools: the longest-waiting object, else a new one; how often one waits.
template <class P>
managed::Ref<P> TakeFromPool(std::deque<managed::Ref<P>>& pool)
{
    if (pool.empty())
        return managed::New<P>();
    managed::Ref<P> taken = std::move(pool.front());
    pool.pop_front();
    return taken;
}
template <class P>
int32_t CountInPool(const std::deque<managed::Ref<P>>& pool, const P* object)
{
    return static_cast<int32_t>(std::count_if(pool.begin(), pool.end(), [object](const managed::Ref<P>& p) {
        return p.Get() == object;
    }));
}

// A callable that can be empty: a null function pointer, an empty function, a null delegate reference.
template <class C>
struct IsStdFunction : std::false_type {};
template <class R, class... A>
struct IsStdFunction<std::function<R(A...)>> : std::true_type {};
template <class C>
bool IsNullCallable(const C& callable)
{
    if constexpr (std::is_pointer_v<C>)
        return callable == nullptr;
    else if constexpr (IsStdFunction<C>::value)
        return !callable;
    else if constexpr (requires { callable.Get(); })
        return callable.Get() == nullptr;
    else
        return false;
}

// An element as the general conversion takes it (a box, or the object itself), and its answer as a TResult.
template <class T>
managed::Ref<managed::Object> AsObject(const T& value)
{
    if constexpr (managed::detail::IsRef<T>)
        return managed::Ref<managed::Object>(value);
    else
        return managed::Box(value);
}
template <class T>
T FromConverted(const managed::Ref<managed::Object>& value)
{
    if constexpr (managed::detail::IsRef<T>)
        return managed::Cast<typename managed::detail::RefElement<T>::type>(value);
    else
        return managed::UnboxChecked<T>(value);
}
} // namespace detail

template <class T>
class dfList : public managed::Object, public managed::IDisposable
{
    VELMO_SCRIPT("", dfList, managed::Object)
    VELMO_INTERFACES(managed::IDisposable)
    VELMO_FIELD_AS(managed::kFieldNotSerialized, m_Items, "items")
    VELMO_FIELD_AS(managed::kFieldNotSerialized, m_Count, "count")
    VELMO_FIELD_AS(managed::kFieldNotSerialized, m_IsValueType, "isValueType")
    VELMO_OVERLOADS(Obtain, managed::Ref<dfList>(), managed::Ref<dfList>(int32_t))
    VELMO_METHODS(Release, Dispose)
    VELMO_GETTERS(Count, Capacity, Items)
    VELMO_PROPERTIES(Item)
    VELMO_METHODS(EnsureCapacity, TrimExcess, Add)
    VELMO_OVERLOADS(AddRange, void(managed::Ref<dfList>), void(managed::Ref<managed::Array<T>>))
    VELMO_METHODS(Insert, RemoveAt, RemoveRange, Remove, Clear, IndexOf, Contains, Reverse, Clone)
    VELMO_OVERLOADS(ToArray, managed::Ref<managed::Array<T>>() const)

public:
    using Element = T;
    static constexpr int32_t kBlock = 128;

    dfList() : m_Items(managed::Array<T>::Create(kBlock)) {}
    explicit dfList(int32_t capacity) : dfList() { EnsureCapacity(capacity); }
    explicit dfList(managed::Ref<managed::generic::IList<T>> source) : dfList() { AddRange(std::move(source)); }

    class PooledComparer;
    class PooledEnumerator;

    // ---- pooling ----------------------------------------------------------------------------------------------
    // The longest-waiting released list (count 0, its old capacity), else a new one.
    static managed::Ref<dfList> Obtain()
    {
        Pool& pool = GetPool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.lists.empty())
            return managed::New<dfList>();
        managed::Ref<dfList> list = std::move(pool.lists.front());
        pool.lists.pop_front();
        return list;
    }
    static managed::Ref<dfList> Obtain(int32_t capacity)
    {
        managed::Ref<dfList> list = Obtain();
        list->EnsureCapacity(capacity);
        return list;
    }
    // Clears the list and queues it for the next Obtain; the holder stops using it.
    void Release()
    {
        Clear();
        Pool& pool = GetPool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.lists.emplace_back(this);
    }
    void Dispose() override { Release(); }
    // Lists waiting in this element type's pool (tests).
    static int32_t GetPooledCount()
    {
        Pool& pool = GetPool();
        std::lock_guard<std::mutex> lock(pool.mutex);
        return static_cast<int32_t>(pool.lists.size());
    }

    // ---- size and elements ------------------------------------------------------------------------------------
    int32_t get_Count() const { return m_Count; }
    int32_t get_Capacity() const { return m_Items ? m_Items->GetLength() : 0; }
    bool get_IsReadOnly() const { return false; }
    // The backing array itself; its length is the capacity.
    const managed::Ref<managed::Array<T>>& get_Items() const { return m_Items; }
    T* data() { return m_Items->begin(); }
    const T* data() const { return m_Items->begin(); }
    T* begin() { return data(); }
    T* end() { return data() + m_Count; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_Count; }

    // IndexOutOfRangeException outside 0..Count-1, even where the backing array is longer.
    T& operator[](int32_t index)
    {
        if (index < 0 || index >= m_Count)
            detail::RaiseListIndexOutOfRange();
        return data()[index];
    }
    const T& operator[](int32_t index) const { return const_cast<dfList&>(*this)[index]; }
    T get_Item(int32_t index) const { return (*this)[index]; }
    void set_Item(int32_t index, T value) { (*this)[index] = std::move(value); }

    // Grows to (min / 128) * 128 + 128 slots when shorter than min; never shrinks.
    void EnsureCapacity(int32_t min)
    {
        if (get_Capacity() >= min)
            return;
        const int64_t length = (static_cast<int64_t>(min) / kBlock) * kBlock + kBlock;
        Reallocate(static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX)));
    }
    // The backing array cut to exactly Count slots.
    void TrimExcess() { Reallocate(m_Count); }

    // ---- adding -----------------------------------------------------------------------------------------------
    void Add(T item)
    {
        EnsureCapacity(m_Count + 1);
        data()[m_Count] = std::move(item);
        ++m_Count;
    }
    // n slots appended for the caller to fill at once (one capacity check for a whole quad): the count grows by
    // n and the first new slot is answered. Plain values only; the slots hold whatever the backing array held.
    T* AppendSlots(int32_t n)
        requires std::is_trivially_copyable_v<T>
    {
        EnsureCapacity(m_Count + n);
        T* first = data() + m_Count;
        m_Count += n;
        return first;
    }
    // Another list's elements in order; a list may append itself.
    void AddRange(managed::Ref<dfList> other)
    {
        if (!other)
            detail::RaiseListNullReference();
        const int32_t n = other->m_Count;
        EnsureCapacity(m_Count + n);
        std::copy_n(other->data(), n, data() + m_Count);
        m_Count += n;
    }
    void AddRange(managed::Ref<managed::Array<T>> array)
    {
        if (!array)
            detail::RaiseListNullReference();
        AddRange(std::span<const T>(array->begin(), static_cast<size_t>(array->GetLength())));
    }
    // Element by element through the interface's indexer; what was appended before an error stays.
    void AddRange(managed::Ref<managed::generic::IList<T>> source)
    {
        if (!source)
            detail::RaiseListNullReference();
        const int32_t n = source->GetCount();
        EnsureCapacity(m_Count + n);
        for (int32_t i = 0; i < n; ++i)
        {
            data()[m_Count] = source->GetItem(i);
            ++m_Count;
        }
    }
    void AddRange(std::span<const T> items)
    {
        const int32_t n = static_cast<int32_t>(items.size());
        EnsureCapacity(m_Count + n);
        std::copy(items.begin(), items.end(), data() + m_Count);
        m_Count += n;
    }
    // An index outside 0..Count raises ArgumentOutOfRangeException before anything changes.
    void Insert(int32_t index, T item)
    {
        if (index < 0 || index > m_Count)
            detail::RaiseListArgumentOutOfRange();
        EnsureCapacity(m_Count + 1);
        T* items = data();
        std::move_backward(items + index, items + m_Count, items + m_Count + 1);
        items[index] = std::move(item);
        ++m_Count;
    }
    void InsertRange(int32_t index, managed::Ref<dfList> other)
    {
        if (!other)
            detail::RaiseListArgumentNull(KitTexts::kListItemsParameter);
        if (index < 0 || index > m_Count)
            detail::RaiseListArgumentOutOfRange(KitTexts::kListIndexParameter);
        const int32_t n = other->m_Count;
        EnsureCapacity(m_Count + n);
        T* items = data();
        std::move_backward(items + index, items + m_Count, items + m_Count + n);
        // A list inserted into itself: its elements moved up by n past the index.
        const T* source = other->data();
        if (other.Get() == this)
            for (int32_t i = 0; i < n; ++i)
                items[index + i] = source[i < index ? i : i + n];
        else
            std::copy_n(source, n, items + index);
        m_Count += n;
    }
    // A bare null names neither source kind.
    void InsertRange(int32_t, std::nullptr_t) { detail::RaiseListArgumentNull(KitTexts::kListItemsParameter); }
    void InsertRange(int32_t index, managed::Ref<managed::Array<T>> array)
    {
        if (!array)
            detail::RaiseListArgumentNull(KitTexts::kListItemsParameter);
        if (index < 0 || index > m_Count)
            detail::RaiseListArgumentOutOfRange(KitTexts::kListIndexParameter);
        const int32_t n = array->GetLength();
        EnsureCapacity(m_Count + n);
        T* items = data();
        std::move_backward(items + index, items + m_Count, items + m_Count + n);
        std::copy_n(array->begin(), n, items + index);
        m_Count += n;
    }

    // ---- removing ---------------------------------------------------------------------------------------------
    // ArgumentOutOfRangeException outside 0..Count-1, the list unchanged; the vacated slot goes to default.
    void RemoveAt(int32_t index)
    {
        if (index < 0 || index >= m_Count)
            detail::RaiseListArgumentOutOfRange();
        T* items = data();
        std::move(items + index + 1, items + m_Count, items + index);
        --m_Count;
        items[m_Count] = T();
    }
    void RemoveRange(int32_t index, int32_t length)
    {
        if (index < 0 || length < 0 || m_Count - index < length)
            detail::RaiseListArgumentOutOfRange();
        T* items = data();
        std::move(items + index + length, items + m_Count, items + index);
        const int32_t oldCount = m_Count;
        m_Count -= length;
        std::fill(items + m_Count, items + oldCount, T());
    }
    bool Remove(const T& item)
    {
        const int32_t index = IndexOf(item);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }
    // Keeps the order of the kept elements; the predicate runs once per element present at the start.
    template <class Predicate>
    void RemoveAll(Predicate&& predicate)
    {
        int32_t i = 0;
        while (i < m_Count)
        {
            if (predicate(data()[i]))
                RemoveAt(i);
            else
                ++i;
        }
    }
    // Count 0; the capacity stays. A list of references nulls its whole backing array so the pool keeps nothing
    // alive; a list of values keeps its stale slots.
    void Clear()
    {
        if constexpr (!kIsValueType)
            std::fill(m_Items->begin(), m_Items->begin() + get_Capacity(), T());
        m_Count = 0;
    }

    // ---- queries ----------------------------------------------------------------------------------------------
    int32_t IndexOf(const T& item) const
    {
        for (int32_t i = 0; i < m_Count; ++i)
            if (managed::detail::ElementsEqual(data()[i], item))
                return i;
        return -1;
    }
    bool Contains(const T& item) const { return IndexOf(item) >= 0; }
    template <class Predicate>
    bool Any(Predicate&& predicate) const
    {
        for (int32_t i = 0; i < m_Count; ++i)
            if (predicate(data()[i]))
                return true;
        return false;
    }
    T First() const
    {
        if (m_Count == 0)
            detail::RaiseListIndexOutOfRange();
        return data()[0];
    }
    T Last() const
    {
        if (m_Count == 0)
            detail::RaiseListIndexOutOfRange();
        return data()[m_Count - 1];
    }
    T FirstOrDefault() const { return m_Count > 0 ? data()[0] : T(); }
    T LastOrDefault() const { return m_Count > 0 ? data()[m_Count - 1] : T(); }
    // The first accepted element, else the default value.
    template <class Predicate>
    T FirstOrDefault(Predicate&& predicate) const
    {
        for (int32_t i = 0; i < m_Count; ++i)
            if (predicate(data()[i]))
                return data()[i];
        return T();
    }
    // Asks the predicate of every element, the last accepted one wins.
    template <class Predicate>
    T LastOrDefault(Predicate&& predicate) const
    {
        T found{};
        for (int32_t i = 0; i < m_Count; ++i)
            if (predicate(data()[i]))
                found = data()[i];
        return found;
    }
    template <class Predicate>
    int32_t CountMatching(Predicate&& predicate) const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < m_Count; ++i)
            n += predicate(data()[i]) ? 1 : 0;
        return n;
    }
    // Re-reads Count before each step, so an action that changes the list ends the walk early or late. Each
    // element is passed as a copy: an action that grows the list moves the elements to a new array.
    template <class Action>
    void ForEach(Action&& action)
    {
        for (int32_t i = 0; i < m_Count; ++i)
        {
            const T item = data()[i];
            action(item);
        }
    }

    // ---- copies (pooled lists the caller owns and releases) ---------------------------------------------------
    managed::Ref<dfList> Clone() const
    {
        managed::Ref<dfList> copy = Obtain(m_Count);
        std::copy_n(data(), m_Count, copy->data());
        copy->m_Count = m_Count;
        return copy;
    }
    // The accepted elements in order.
    template <class Predicate>
    managed::Ref<dfList> Where(Predicate&& predicate) const
    {
        managed::Ref<dfList> result = Obtain(m_Count);
        for (int32_t i = 0; i < m_Count; ++i)
            if (predicate(data()[i]))
                result->Add(data()[i]);
        return result;
    }
    managed::Ref<managed::Array<T>> ToArray() const
    {
        return managed::Array<T>::Create(std::span<const T>(data(), static_cast<size_t>(m_Count)));
    }
    // count elements from index into a new array of Count entries (the rest default), through CopyTo's checks.
    managed::Ref<managed::Array<T>> ToArray(int32_t index, int32_t length) const
    {
        managed::Ref<managed::Array<T>> array = managed::Array<T>::Create(m_Count);
        if (m_Count > 0)
            CopyTo(index, array, 0, length);
        return array;
    }
    // length elements from index, in a pooled list.
    managed::Ref<dfList> GetRange(int32_t index, int32_t length) const
    {
        managed::Ref<dfList> range = Obtain(length);
        CopyTo(index, range->m_Items, 0, length);
        range->m_Count = length;
        return range;
    }
    // This list's elements, then other's, in a pooled list.
    managed::Ref<dfList> Concat(managed::Ref<dfList> other) const
    {
        if (!other)
            detail::RaiseListNullReference();
        managed::Ref<dfList> joined = Obtain(m_Count + other->m_Count);
        joined->AddRange(std::span<const T>(data(), static_cast<size_t>(m_Count)));
        joined->AddRange(std::span<const T>(other->data(), static_cast<size_t>(other->m_Count)));
        return joined;
    }
    // Every element to the array from arrayIndex, with the class library's argument exceptions of a block copy
    // (a null array, a negative index, too little room).
    void CopyTo(const managed::Ref<managed::Array<T>>& array) const { CopyTo(array, 0); }
    void CopyTo(const managed::Ref<managed::Array<T>>& array, int32_t arrayIndex) const
    {
        managed::detail::CheckCopyTo(array.Get(), array ? array->GetLength() : 0, arrayIndex, m_Count);
        std::copy_n(data(), m_Count, array->begin() + arrayIndex);
    }
    // selector(element) of every element in order, in a pooled list of the result type.
    template <class Selector>
    auto Select(Selector&& selector) const
    {
        using Result = std::decay_t<std::invoke_result_t<Selector&, const T&>>;
        managed::Ref<dfList<Result>> result = dfList<Result>::Obtain(m_Count);
        for (int32_t i = 0; i < m_Count; ++i)
            result->Add(selector(data()[i]));
        return result;
    }
    // Every element converted to TResult by the general conversion (a number to text, text to a number...), in a
    // pooled list of TResult; a conversion that does not exist raises there (the list goes back to its pool).
    template <class TResult>
    managed::Ref<dfList<TResult>> Convert() const
    {
        managed::Ref<dfList<TResult>> result = dfList<TResult>::Obtain(m_Count);
        managed::Class* resultClass = managed::ClassOf<TResult>();
        try
        {
            for (int32_t i = 0; i < m_Count; ++i)
                result->Add(detail::FromConverted<TResult>(
                    managed::Convert::ChangeType(detail::AsObject(data()[i]), resultClass)));
        }
        catch (...)
        {
            result->Release();
            throw;
        }
        return result;
    }
    // Checks before anything is copied: the source range, the destination, its room.
    void CopyTo(int32_t sourceIndex, const managed::Ref<managed::Array<T>>& dest, int32_t destIndex, int32_t length) const
    {
        if (static_cast<int64_t>(sourceIndex) + length > m_Count)
            detail::RaiseListIndexOutOfRange(KitTexts::kListSourceRangeMessage);
        if (!dest)
            detail::RaiseListArgumentNull(KitTexts::kListDestParameter);
        if (static_cast<int64_t>(destIndex) + length > dest->GetLength())
            detail::RaiseListIndexOutOfRange(KitTexts::kListDestRangeMessage);
        if (sourceIndex < 0 || destIndex < 0 || length < 0)
            detail::RaiseListArgumentOutOfRange();
        std::copy_n(data() + sourceIndex, length, dest->begin() + destIndex);
    }

    // ---- queue access (serialised on the list's own lock) -----------------------------------------------------
    void Enqueue(T item)
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        Add(std::move(item));
    }
    // IndexOutOfRangeException when empty.
    T Dequeue()
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        if (m_Count == 0)
            detail::RaiseListIndexOutOfRange();
        T first = data()[0];
        RemoveAt(0);
        return first;
    }

    // ---- ordering ---------------------------------------------------------------------------------------------
    void Reverse() { std::reverse(begin(), end()); }
    // By the elements' own order: a control's CompareTo, a number's value.
    void Sort()
        requires detail::NaturallyOrdered<T>
    {
        if constexpr (detail::HasCompareTo<T>)
            std::sort(begin(), end(), [](const T& a, const T& b) { return a->CompareTo(b) < 0; });
        else
            std::sort(begin(), end());
    }
    // By the comparer; a null one sorts by the elements' own order (InvalidOperationException for elements that
    // have none).
    void Sort(const managed::Ref<managed::generic::IComparer<T>>& comparer)
    {
        if (!comparer)
        {
            if constexpr (detail::NaturallyOrdered<T>)
                return Sort();
            else if (m_Count > 1)
                detail::RaiseNoNaturalOrder();
            return;
        }
        managed::generic::IComparer<T>* order = comparer.Get();
        detail::BoundedSort(data(), m_Count, [order](const T& a, const T& b) { return order->Compare(a, b) < 0; });
    }
    // comparison(a, b) negative, zero or positive; a null comparison raises ArgumentNullException, also on an
    // empty list. The pooled comparer goes back to its pool also when the comparison raises.
    template <class Comparison>
        requires std::is_invocable_r_v<int32_t, Comparison&, const T&, const T&>
    void Sort(Comparison&& comparison)
    {
        if (detail::IsNullCallable<std::decay_t<Comparison>>(comparison))
            detail::RaiseListArgumentNull(KitTexts::kListComparisonParameter);
        if (m_Count == 0)
            return;
        managed::Ref<PooledComparer> comparer = PooledComparer::Obtain(std::ref(comparison));
        struct Returned
        {
            PooledComparer* comparer;
            ~Returned() { comparer->Dispose(); }
        } returned{comparer.Get()};
        PooledComparer* order = comparer.Get();
        detail::BoundedSort(data(), m_Count, [order](const T& a, const T& b) { return order->Compare(a, b) < 0; });
    }

    // The list offers no enumerator: callers loop over the indices.
    [[noreturn]] void GetEnumerator() const { detail::RaiseListEnumeration(); }

private:
    static constexpr bool kIsValueType = !managed::detail::IsRef<T> && !std::is_pointer_v<T>;

    struct Pool
    {
        std::mutex mutex;
        std::deque<managed::Ref<dfList>> lists;
    };
    // Never destroyed: pooled lists live for the whole run.
    static Pool& GetPool()
    {
        static Pool* pool = new Pool;
        return *pool;
    }

    void Reallocate(int32_t length)
    {
        managed::Ref<managed::Array<T>> items = managed::Array<T>::Create(length);
        std::move(data(), data() + std::min(m_Count, length), items->begin());
        m_Items = std::move(items);
    }

    managed::Ref<managed::Array<T>> m_Items;  // backing array; its length is the capacity
    int32_t m_Count = 0;                      // elements in use
    bool m_IsValueType = kIsValueType;        // decides whether Clear resets the backing array
    std::mutex m_QueueMutex;                  // Enqueue and Dequeue only
};

// The comparer a comparison sort runs through, taken from a pool so a sort allocates nothing. Releasing it twice
// queues it once. Used on the UI thread only: its pool takes no lock.
template <class T>
class dfList<T>::PooledComparer final : public managed::Object,
                                         public managed::generic::IComparer<T>,
                                         public managed::IDisposable
{
public:
    using Comparison = std::function<int32_t(const T&, const T&)>;

    // The longest-waiting released comparer, else a new one, set to the comparison.
    static managed::Ref<PooledComparer> Obtain(Comparison comparison)
    {
        managed::Ref<PooledComparer> comparer = detail::TakeFromPool(GetPool());
        comparer->comparison = std::move(comparison);
        return comparer;
    }
    // A released comparer has no comparison: NullReferenceException.
    int32_t Compare(const T& x, const T& y) override
    {
        if (!comparison)
            detail::RaiseListNullReference();
        return comparison(x, y);
    }
    void Release()
    {
        comparison = nullptr;
        if (detail::CountInPool(GetPool(), this) == 0)
            GetPool().emplace_back(this);
    }
    void Dispose() override { Release(); }
    // Times this comparer waits in its pool (tests).
    static int32_t CountPooled(const PooledComparer* comparer)
    {
        return detail::CountInPool(GetPool(), comparer);
    }

    Comparison comparison;  // empty while pooled

private:
    static std::deque<managed::Ref<PooledComparer>>& GetPool()
    {
        static auto* pool = new std::deque<managed::Ref<PooledComparer>>;
        return *pool;
    }
};

// An enumerator over a list with an optional filter, taken from a pool. It is its own enumerable. Reaching the
// end returns it to its pool; after that MoveNext and Current raise InvalidOperationException until Obtain hands
// it out again. Used on the UI thread only: its pool takes no lock.
template <class T>
class dfList<T>::PooledEnumerator final : public managed::Object,
                                           public managed::generic::IEnumerator<T>,
                                           public managed::generic::IEnumerable<T>
{
public:
    using Predicate = std::function<bool(const T&)>;

    static managed::Ref<PooledEnumerator> Obtain(managed::Ref<dfList> list, Predicate predicate = nullptr)
    {
        managed::Ref<PooledEnumerator> enumerator = detail::TakeFromPool(GetPool());
        enumerator->isValid = true;
        enumerator->list = std::move(list);
        enumerator->predicate = std::move(predicate);
        enumerator->index = 0;
        enumerator->current = T();
        return enumerator;
    }

    bool MoveNext() override
    {
        if (!isValid)
            detail::RaiseSpentEnumerator();
        while (list && index < list->get_Count())
        {
            const T& element = list->data()[index];
            ++index;
            if (!predicate || predicate(element))
            {
                current = element;
                return true;
            }
        }
        Release();
        current = T();
        return false;
    }
    T GetCurrent() const override
    {
        if (!isValid)
            detail::RaiseSpentEnumerator();
        return current;
    }
    managed::Ref<managed::Object> Current() const override { return managed::detail::ElementToObject(GetCurrent()); }
    [[noreturn]] void Reset() override { detail::RaiseEnumeratorReset(); }
    // Once only: a second release does nothing.
    void Release()
    {
        if (!isValid)
            return;
        isValid = false;
        GetPool().emplace_back(this);
    }
    void Dispose() override { Release(); }
    managed::Ref<managed::generic::IEnumerator<T>> GetTypedEnumerator() override
    {
        return managed::Ref<managed::generic::IEnumerator<T>>(this);
    }
    managed::Ref<managed::IEnumerator> GetEnumerator() override { return managed::Ref<managed::IEnumerator>(this); }
    // Times this enumerator waits in its pool (tests).
    static int32_t CountPooled(const PooledEnumerator* enumerator)
    {
        return detail::CountInPool(GetPool(), enumerator);
    }

    managed::Ref<dfList> list;
    Predicate predicate;  // empty: every element
    T current{};
    int32_t index = 0;    // next position to read
    bool isValid = false;

private:
    static std::deque<managed::Ref<PooledEnumerator>>& GetPool()
    {
        static auto* pool = new std::deque<managed::Ref<PooledEnumerator>>;
        return *pool;
    }
};

} // namespace GuiKit
