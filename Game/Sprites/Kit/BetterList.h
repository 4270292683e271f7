#pragma once
// The kit's pooled list for mesh data rebuilt again and again: the storage and the count are public fields that hot
// loops read directly, Clear keeps the storage (a rebuild of the same size allocates nothing) and ToArray hands out
// the storage itself, cut to length.
//
// Every slot access is checked (the storage against null, the index against the capacity), so a count that a
// caller wrote out of range raises the runtime's exception instead of reaching past the array.

#include "Game/Sprites/SpritesImage.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Box.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Object.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace Game {

template <class T>
class BetterListEnumerator;

namespace detail {
// Equality of Contains: the element's own Object.Equals with the item (a record boxed once per call, as the class
// library boxes it for the call); references and scalars compare as the default comparer does, so an absent
// element equals an absent item and never raises.
template <class T>
bool BetterListContainsEqual(const T& element, const T& item, const managed::Ref<managed::Object>& boxedItem)
{
    if constexpr (std::is_class_v<T> && !managed::detail::IsRef<T> &&
                  requires { static_cast<bool>(element.Equals(boxedItem)); })
        return static_cast<bool>(element.Equals(boxedItem));
    else
        return managed::EqualityComparer<T>::Equals(element, item);
}

// The listed generic definitions ("BetterList`1" and its companions), once.
void DeclareBetterListDefinitions(managed::Image& image);
} // namespace detail

template <class T>
class BetterList final : public managed::Object
{
    VELMO_MEMBERS(BetterList)
    VELMO_FIELDS(managed::kFieldPublic, items, count)
    VELMO_METHODS(GetEnumerator)
    VELMO_PROPERTIES(Item)
    VELMO_METHODS(Grow, Trim, Clear, Release, Add, Insert, Contains, Remove, RemoveAt, Pop, ToArray, Sort)

public:
    using ItemArray = managed::Array<T>;
    // "BetterList`1+CompareFunc": above 0 when left belongs after right.
    using CompareFunc = managed::Func<int32_t(T, T)>;
    static constexpr int32_t kMinimumCapacity = 32;

    // The storage; its length is the capacity. Absent when new, after Release and after Trim of an empty list.
    managed::Ref<ItemArray> items;
    // Elements in use, in slots 0 to count - 1.
    int32_t count = 0;

    int32_t GetCapacity() const { return items ? items->GetLength() : 0; }

    managed::Ref<BetterListEnumerator<T>> GetEnumerator()
    {
        return managed::New<BetterListEnumerator<T>>(managed::Ref<BetterList>(this));
    }

    // The indexer checks against the capacity, not the count: a slot past count reads what it holds.
    T& operator[](int32_t index) { return Slot(index); }
    T get_Item(int32_t index) { return Slot(index); }
    void set_Item(int32_t index, T value) { Slot(index) = std::move(value); }

    // Doubles the storage, at least to 32 slots; the whole old array is copied.
    void Grow()
    {
        const int64_t wanted = items ? std::max<int64_t>(2 * static_cast<int64_t>(GetCapacity()), kMinimumCapacity)
                                     : kMinimumCapacity;
        managed::Ref<ItemArray> grown =
            ItemArray::Create(static_cast<int32_t>(std::min<int64_t>(wanted, std::numeric_limits<int32_t>::max())));
        if (items && count > 0)
            std::copy(items->begin(), items->end(), grown->begin());
        items = std::move(grown);
    }

    // Cuts the storage to exactly count elements; drops it when the list is empty.
    void Trim()
    {
        if (count > 0)
        {
            if (count < GetCapacity())
            {
                managed::Ref<ItemArray> cut = ItemArray::Create(count);
                std::copy(items->begin(), items->begin() + count, cut->begin());
                items = std::move(cut);
            }
        }
        else
            items = nullptr;
    }

    // Keeps the storage and its contents.
    void Clear() { count = 0; }
    void Release()
    {
        count = 0;
        items = nullptr;
    }

    void Add(T item)
    {
        if (!items || count == items->GetLength())
            Grow();
        Slot(count) = std::move(item);
        ++count;
    }

    // Before the element at index, or appended when index is at or past count. A negative index raises
    // ArgumentOutOfRangeException before the list changes.
    void Insert(int32_t index, T item)
    {
        if (index < 0)
            managed::detail::ThrowArgumentOutOfRange(index, count);
        if (!items || count == items->GetLength())
            Grow();
        if (index < count)
        {
            for (int32_t i = count; i > index; --i)
                Slot(i) = Slot(i - 1);
            Slot(index) = std::move(item);
            ++count;
        }
        else
            Add(std::move(item));
    }

    bool Contains(const T& item)
    {
        if (!items)
            return false;
        managed::Ref<managed::Object> boxed;
        if constexpr (std::is_class_v<T> && !managed::detail::IsRef<T>)
            boxed = managed::Box(item);
        for (int32_t i = 0; i < count; ++i)
            if (detail::BetterListContainsEqual(Slot(i), item, boxed))
                return true;
        return false;
    }

    // Removes the first element the default equality comparer finds equal to item.
    bool Remove(const T& item)
    {
        if (!items)
            return false;
        for (int32_t i = 0; i < count; ++i)
            if (managed::EqualityComparer<T>::Equals(Slot(i), item))
            {
                CloseGap(i);
                return true;
            }
        return false;
    }

    // An index at or past count does nothing; a negative one raises ArgumentOutOfRangeException before the list
    // changes.
    void RemoveAt(int32_t index)
    {
        if (index < 0)
            managed::detail::ThrowArgumentOutOfRange(index, count);
        if (items && index < count)
            CloseGap(index);
    }

    // The last element, its slot reset; the default value for an empty list.
    T Pop()
    {
        if (!items || count == 0)
            return T();
        T& last = Slot(count > 0 ? count - 1 : -1);
        T taken = std::move(last);
        last = T();
        --count;
        return taken;
    }

    // Trim, then the storage itself (absent for an empty list).
    managed::Ref<ItemArray> ToArray()
    {
        Trim();
        return items;
    }

    // An exchange sort that restarts each pass just before the first disorder; equal elements keep their order.
    // The comparison may change the list: every slot is read afresh around each call.
    void Sort(managed::Ref<CompareFunc> compare)
    {
        if (count < 2)
            return;
        if (!compare)
            managed::RaiseNullReference();
        const int32_t last = count - 1;
        int32_t start = 0;
        bool changed = true;
        while (changed)
        {
            changed = false;
            for (int32_t i = start; i < last; ++i)
            {
                T left = Slot(i);
                T right = Slot(i + 1);
                if (compare->Invoke(left, right) > 0)
                {
                    Slot(i) = std::move(right);
                    Slot(i + 1) = std::move(left);
                    changed = true;
                }
                else if (!changed)
                    start = i == 0 ? 0 : i - 1;
            }
        }
    }

private:
    T& Slot(int32_t index)
    {
        if (!items)
            managed::RaiseNullReference();
        return (*items)[index];
    }

    // Takes out the element at index (below count): the elements above move down, the freed slots are reset.
    void CloseGap(int32_t index)
    {
        --count;
        Slot(index) = T();
        for (int32_t j = index; j < count; ++j)
            Slot(j) = Slot(j + 1);
        Slot(count) = T();
    }

    template <class U>
    friend class BetterListEnumerator;
};

// "BetterListEnumerator`1": the list's walk, resumable, reading the list's fields live at every step (elements
// added during a walk are visited; removals shift the rest under the position). Reset is not supported.
template <class T>
class BetterListEnumerator final : public managed::Object, public managed::generic::IEnumerator<T>
{
    VELMO_MEMBERS(BetterListEnumerator)
    VELMO_INTERFACES(managed::generic::IEnumerator<T>)
    VELMO_FIELDS(0, list, position, current, state)
    VELMO_METHODS(MoveNext)
    VELMO_PROPERTY_AS("Current", &VelmoListsOwner::GetCurrent, nullptr)
    VELMO_METHODS(Dispose, Reset)

public:
    BetterListEnumerator() = default;
    explicit BetterListEnumerator(managed::Ref<BetterList<T>> walked) : list(std::move(walked)) {}

    bool MoveNext() override
    {
        const int32_t was = state;
        state = kFinished;
        if (was == kNotStarted)
        {
            if (!list || !list->items)
                return false;
            position = 0;
        }
        else if (was == kSuspended)
            ++position;
        else
            return false;
        if (position < list->count)
        {
            current = list->Slot(position);
            state = kSuspended;
            return true;
        }
        return false;
    }
    T GetCurrent() const override { return current; }
    // A value element comes boxed (a copy).
    managed::Ref<managed::Object> Current() const override { return managed::detail::ElementToObject(current); }
    void Dispose() override { state = kFinished; }
    void Reset() override
    {
        managed::Throw(managed::New<managed::NotSupportedException>("Specified method is not supported."));
    }

    int32_t GetState() const { return state; }
    int32_t GetPosition() const { return position; }

private:
    template <class U>
    friend managed::Class* DeclareBetterList(managed::Image& image);

    static constexpr int32_t kNotStarted = 0;
    static constexpr int32_t kSuspended = 1;
    static constexpr int32_t kFinished = -1;

    managed::Ref<BetterList<T>> list;
    int32_t position = 0;
    int32_t state = kNotStarted;
    T current{};
};

// Declares BetterList<T>, its comparison type and its enumerator (generic instances of the listed definitions) into
// image; idempotent. The kit's image declares the four value types it builds; a list of another element type is
// declared by the image that uses it.
template <class T>
managed::Class* DeclareBetterList(managed::Image& image)
{
    using L = BetterList<T>;
    using E = BetterListEnumerator<T>;
    using C = typename L::CompareFunc;
    if (managed::Class* declared = managed::ClassOf<L>())
        return declared;
    detail::DeclareBetterListDefinitions(image);
    if (!managed::ClassOf<C>())
    {
        managed::Image::GenericInstanceScope scope(kSpritesNamespace, "BetterList`1+CompareFunc");
        managed::ClassBuilder<C>(image, kSpritesNamespace, "BetterList`1+CompareFunc", managed::kClassSealed)
            .template Parent<managed::MulticastDelegate>();
    }
    {
        managed::Image::GenericInstanceScope scope(kSpritesNamespace, "BetterListEnumerator`1");
        managed::ClassBuilder<E>(image, kSpritesNamespace, "BetterListEnumerator`1", managed::kClassSealed).Members();
    }
    managed::Image::GenericInstanceScope scope(kSpritesNamespace, "BetterList`1");
    return managed::ClassBuilder<L>(image, kSpritesNamespace, "BetterList`1").Members().GetClass();
}

} // namespace Game
