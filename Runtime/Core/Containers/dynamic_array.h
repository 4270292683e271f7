/*
 * Keeps elements side by side in one block and changes that block's size through reallocate, which
 * updates pointer, size and capacity together. The top bit of m_Capacity marks wrapped memory that
 * belongs to someone else. Methods that add elements see that bit through owns_data and copy out
 * first, while release and clear let go of wrapped memory without destroying or freeing it. A call
 * that reallocates invalidates iterators, pointers and references into the array.
 */
#pragma once
// Growable array that allocates under a memory label. Grows by doubling
// (minimum 1). It can wrap memory it does not own (assign_external); the
// first growth then copies out into memory of its own.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>
#include "Runtime/Core/Memory/MemoryManager.h"

template<class T, size_t Align = (alignof(T) > 16 ? alignof(T) : 16)>
class dynamic_array
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef size_t size_type;

    explicit dynamic_array(MemLabelId label = kMemDynamicArray) : m_Label(label) {}
    dynamic_array(size_t count, const T& value, MemLabelId label = kMemDynamicArray) : m_Label(label) { resize_initialized(count, value); }
    dynamic_array(std::initializer_list<T> items, MemLabelId label = kMemDynamicArray) : m_Label(label)
    {
        reserve(items.size());
        for (const T& item : items)
            push_back(item);
    }
    // The copy gets memory of its own under the same label, even when the source wraps external
    // memory.
    dynamic_array(const dynamic_array& other) : m_Label(other.m_Label) { assign(other.begin(), other.end()); }
    // The members start from their default initialisers, so after the swap the source is an empty
    // array with the default label.
    dynamic_array(dynamic_array&& other) noexcept { swap(other); }
    ~dynamic_array() { release(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        // assign clears the target before it reads the source, so assigning an array to itself
        // would lose its elements. The target keeps its own label.
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            release();
            swap(other);
        }
        return *this;
    }

    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
        // The label has to travel with the block, because the block is later freed under m_Label.
        std::swap(m_Label, other.m_Label);
    }

    // Wraps memory the array does not own; it is never freed by the array.
    void assign_external(T* begin, T* end)
    {
        release();
        m_Data = begin;
        m_Size = end - begin;
        // Wrapping 5 elements gives capacity() 5 with the top bit set, so the array counts as full
        // and the next push_back moves to owned memory.
        m_Capacity = m_Size | kExternalBit;
    }

    // The range must not lie inside this array, since clear runs before anything is read. It is
    // walked twice, once to count and once to copy, so single-pass input iterators do not fit.
    template<class It>
    void assign(It first, It last)
    {
        clear();
        size_t count = static_cast<size_t>(std::distance(first, last));
        reserve(count);
        for (; first != last; ++first)
            new (m_Data + m_Size++) T(*first);
    }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    // Strips the ownership bit; comparing m_Capacity directly would make wrapped memory look
    // enormous.
    size_t capacity() const { return m_Capacity & ~kExternalBit; }
    bool owns_data() const { return (m_Capacity & kExternalBit) == 0; }
    MemLabelId get_label() const { return m_Label; }
    void set_label(MemLabelId label) { m_Label = label; }

    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& front() const { return m_Data[0]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    // On wrapped memory this copies out even for a small count, and the larger of count and size
    // is used so that nothing is cut off: reserve(2) on 5 wrapped elements allocates 5.
    void reserve(size_t count)
    {
        if (count > capacity() || !owns_data())
            reallocate(count > m_Size ? count : m_Size);
    }

    void push_back(const T& value)
    {
        if (m_Size == capacity() || !owns_data())
        {
            T copy(value); // value may live inside the array
            grow();
            new (m_Data + m_Size) T(std::move(copy));
        }
        else
            new (m_Data + m_Size) T(value);
        ++m_Size;
    }
    template<class... Args>
    T& emplace_back(Args&&... args)
    {
        if (m_Size == capacity() || !owns_data())
            grow();
        T* slot = new (m_Data + m_Size) T(std::forward<Args>(args)...);
        ++m_Size;
        return *slot;
    }
    // The array must not be empty: at size 0 the decrement would wrap round.
    void pop_back() { m_Data[--m_Size].~T(); }

    // Resizes; new elements of a trivial type are left uninitialised.
    void resize_uninitialized(size_t count)
    {
        static_assert(std::is_trivially_copyable_v<T>, "resize_uninitialized needs a trivial type");
        // Allocates exactly count rather than doubling, so growing in small steps this way
        // reallocates at each step beyond the capacity.
        if (count > capacity() || !owns_data())
            reallocate(count);
        m_Size = count;
    }
    void resize_initialized(size_t count, const T& value = T())
    {
        // Shrinking destroys the tail but keeps the block; growing copies value into the new
        // slots.
        if (count < m_Size)
            destroy_range(count, m_Size);
        else
        {
            if (count > capacity() || !owns_data())
                reallocate(count);
            for (size_t i = m_Size; i < count; ++i)
                new (m_Data + i) T(value);
        }
        m_Size = count;
    }
    void resize(size_t count) { resize_initialized(count); }

    iterator erase(iterator position) { return erase(position, position + 1); }
    iterator erase(iterator first, iterator last)
    {
        size_t at = first - m_Data, count = last - first;
        if (count == 0)
            return first;
        // Copies wrapped memory out first, so that closing the gap does not shift the owner's
        // elements.
        if (!owns_data())
            reallocate(capacity());
        // The block may have moved, so both iterators are rebuilt from the saved index. Erasing 2
        // elements at index 1 of a, b, c, d, e moves d and e to slots 1 and 2, destroys slots 3
        // and 4, and returns index 1.
        first = m_Data + at;
        last = first + count;
        std::move(last, end(), first);
        destroy_range(m_Size - count, m_Size);
        m_Size -= count;
        return m_Data + at;
    }
    iterator insert(iterator position, const T& value)
    {
        size_t at = position - m_Data;
        // Copied before growing or shifting, because value may refer to an element of this array.
        T copy(value);
        if (m_Size == capacity() || !owns_data())
            grow();
        if (at == m_Size)
            new (m_Data + m_Size) T(std::move(copy));
        else
        {
            // The slot past the end is raw memory, so the last element is constructed there and
            // the others are assigned. Inserting x at index 1 of a, b, c constructs c in slot 3,
            // assigns b to slot 2 and then x to slot 1.
            new (m_Data + m_Size) T(std::move(m_Data[m_Size - 1]));
            std::move_backward(m_Data + at, m_Data + m_Size - 1, m_Data + m_Size);
            m_Data[at] = std::move(copy);
        }
        ++m_Size;
        return m_Data + at;
    }

    void clear()
    {
        if (!owns_data())
        {
            // Forgets the wrapped memory instead of destroying its elements; the array is then
            // empty with capacity 0. Owned memory, handled below, is kept for reuse.
            m_Data = nullptr;
            m_Capacity = 0;
            m_Size = 0;
            return;
        }
        destroy_range(0, m_Size);
        m_Size = 0;
    }
    void shrink_to_fit()
    {
        // At size 0 this ends in reallocate(0), which frees the block and leaves a null pointer.
        if (owns_data() && capacity() != m_Size)
            reallocate(m_Size);
    }

private:
    static constexpr size_t kExternalBit = size_t(1) << (sizeof(size_t) * 8 - 1);

    // Capacity runs 0, 1, 2, 4, 8. Wrapped memory of 5 elements grows to an owned block of 10.
    void grow()
    {
        size_t cap = capacity();
        reallocate(cap == 0 ? 1 : cap * 2);
    }

    void destroy_range(size_t from, size_t to)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (size_t i = from; i < to; ++i)
                m_Data[i].~T();
    }

    // Sets the capacity to exactly count and drops elements beyond it. Trivially copyable types
    // are resized or copied as bytes; other types are moved one by one. A count of 0 skips both
    // allocations and reaches the common end with a null block.
    void reallocate(size_t count)
    {
        T* fresh = nullptr;
        if (count > 0)
        {
            if constexpr (std::is_trivially_copyable_v<T>)
            {
                // Only a block from the memory manager may be handed to the realloc call; wrapped
                // memory or no memory takes the malloc path.
                if (owns_data() && m_Data != nullptr)
                    fresh = static_cast<T*>(ReallocWithLabel(m_Data, count * sizeof(T), Align, m_Label, 0, __FILE__, __LINE__));
                else
                {
                    fresh = static_cast<T*>(MallocWithLabel(count * sizeof(T), Align, m_Label, 0, __FILE__, __LINE__));
                    if (fresh != nullptr && m_Size > 0)
                        std::memcpy(fresh, m_Data, (m_Size < count ? m_Size : count) * sizeof(T));
                }
                if (fresh == nullptr)
                    std::abort(); // the memory manager has reported; nothing sensible remains
                m_Data = fresh;
                m_Capacity = count;
                if (m_Size > count)
                    m_Size = count;
                return;
            }
            fresh = static_cast<T*>(MallocWithLabel(count * sizeof(T), Align, m_Label, 0, __FILE__, __LINE__));
            if (fresh == nullptr)
                std::abort();
        }
        size_t keep = m_Size < count ? m_Size : count;
        for (size_t i = 0; i < keep; ++i)
            new (fresh + i) T(std::move(m_Data[i]));
        // Wrapped elements have been moved from, but destroying and freeing them stays the owner's
        // business.
        if (owns_data())
        {
            destroy_range(0, m_Size);
            FreeWithLabel(m_Data, m_Label);
        }
        m_Data = fresh;
        m_Size = keep;
        // A plain count has the top bit clear, which marks the block as owned.
        m_Capacity = count;
    }

    // Leaves a valid empty array, so it can be called repeatedly and the object reused; the label
    // stays.
    void release()
    {
        if (owns_data() && m_Data != nullptr)
        {
            destroy_range(0, m_Size);
            FreeWithLabel(m_Data, m_Label);
        }
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    T* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
    MemLabelId m_Label = kMemDynamicArray;
};
