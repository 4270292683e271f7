#pragma once
// Transfers of the animation constants. While a constant is transferred the
// backend's user data points at a BlobTransferContext: the allocator every
// record and array read (or made for writing) comes from, and a failure mark
// for what the allocator or the stream could not hold. Owners set it with a
// BlobTransferScope and refuse the object when BlobTransferFailed says so.
//
// Arrays go through a temporary dynamic_array, so the backends' own count
// checks (counts bounded by the bytes left) hold before anything is taken
// from the constant's allocator.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <new>
#include <type_traits>
#include <utility>
#include "Runtime/Animation/Constant/OffsetPtr.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Transfer/TransferHelpers.h"

namespace tavrin
{

struct BlobTransferContext
{
    memory::Allocator* allocator = nullptr;
    // Set when a record or array could not be allocated or a record was
    // refused; reason says why (the owner logs it, naming the object).
    bool failed = false;
    const char* reason = nullptr;

    void Fail(const char* why)
    {
        if (!failed)
            reason = why;
        failed = true;
    }
};

template<class TransferFunction>
class BlobTransferScope
{
public:
    BlobTransferScope(TransferFunction& transfer, BlobTransferContext& context)
        : m_Transfer(transfer), m_Previous(transfer.GetUserData())
    {
        transfer.SetUserData(&context);
    }
    ~BlobTransferScope() { m_Transfer.SetUserData(m_Previous); }
    BlobTransferScope(const BlobTransferScope&) = delete;
    BlobTransferScope& operator=(const BlobTransferScope&) = delete;

private:
    TransferFunction& m_Transfer;
    void* m_Previous;
};

template<class TransferFunction>
inline BlobTransferContext* GetBlobTransferContext(TransferFunction& transfer)
{
    return static_cast<BlobTransferContext*>(transfer.GetUserData());
}

// Bytes the backend's stream still holds; SIZE_MAX when it cannot say.
template<class TransferFunction>
inline size_t BlobStreamBytesLeft(TransferFunction& transfer)
{
    if constexpr (requires { transfer.GetCachedReader().GetRemainingBytes(); })
        return transfer.GetCachedReader().GetRemainingBytes();
    else
        return std::numeric_limits<size_t>::max();
}

// True when the stream ran past its end (a count it could not hold) or the
// context's allocator failed.
template<class TransferFunction>
inline bool BlobTransferFailed(TransferFunction& transfer)
{
    if (BlobTransferContext* context = GetBlobTransferContext(transfer); context != nullptr && context->failed)
        return true;
    if constexpr (requires { transfer.GetCachedReader().IsPastEnd(); })
        return transfer.GetCachedReader().IsPastEnd();
    else
        return false;
}

// Marks the transfer failed (the owner refuses the object and logs reason).
template<class TransferFunction>
inline void RefuseBlob(TransferFunction& transfer, const char* reason)
{
    if (BlobTransferContext* context = GetBlobTransferContext(transfer))
        context->Fail(reason);
    else
        ErrorString(reason);
}

// A stored byte size (a reservation hint) bounded by what the stream holds:
// the in-memory form of a record is at most about twice its stream form
// (pointers in place of counts, 16-byte alignment).
template<class TransferFunction>
inline size_t BoundStoredBlobSize(TransferFunction& transfer, UInt32 storedSize)
{
    const size_t left = BlobStreamBytesLeft(transfer);
    const size_t kUnknownStreamLimit = size_t(1) << 24;
    const size_t bound = left == std::numeric_limits<size_t>::max() ? kUnknownStreamLimit : left * 2 + 64;
    return std::min<size_t>(storedSize, bound);
}

// count records of T from the context's allocator, default constructed;
// null (and the context marked failed) without an allocator or memory.
template<class T>
inline T* BlobNewArray(BlobTransferContext* context, size_t count)
{
    static_assert(std::is_trivially_destructible_v<T>, "blob records are never destroyed singly");
    if (context == nullptr || context->allocator == nullptr)
    {
        if (context != nullptr)
            context->Fail("it was transferred without its allocator");
        else
            ErrorString("An animation constant was transferred without its allocator");
        return nullptr;
    }
    if (count == 0)
        return nullptr;
    void* memory = count <= std::numeric_limits<size_t>::max() / sizeof(T)
                       ? context->allocator->Allocate(count * sizeof(T), alignof(T)) : nullptr;
    if (memory == nullptr)
    {
        context->Fail("its memory could not be had");
        return nullptr;
    }
    T* first = static_cast<T*>(memory);
    for (size_t i = 0; i < count; ++i)
        new (first + i) T();
    return first;
}

// A "vector" of T held as (count, OffsetPtr). Reading allocates fresh
// storage of the stored count (none for 0); the old storage stays in the
// allocator until it is reset.
template<class T, class TransferFunction>
void TransferBlobArray(TransferFunction& transfer, UInt32& count, OffsetPtr<T>& data, const char* name, UInt32 fieldFlags = 0)
{
    static_assert(std::is_trivially_copyable_v<T>, "blob elements are plain records");
    if constexpr (TransferFunction::IsRemapping())
        return; // constants hold no object references
    else
    {
        dynamic_array<T> elements(kMemTempAlloc);
        if constexpr (TransferFunction::IsReading())
        {
            transfer.Transfer(elements, name, fieldFlags);
            count = 0;
            data.Reset();
            if (elements.empty())
                return;
            T* storage = BlobNewArray<T>(GetBlobTransferContext(transfer), elements.size());
            if (storage == nullptr)
                return;
            std::memcpy(static_cast<void*>(storage), elements.data(), elements.size() * sizeof(T));
            count = (UInt32)elements.size();
            data = storage;
        }
        else
        {
            if constexpr (TransferFunction::IsWriting())
            {
                if (data.Get() != nullptr && count > 0)
                    elements.assign(data.Get(), data.Get() + count);
            }
            transfer.Transfer(elements, name, fieldFlags);
        }
    }
}

// Two arrays sharing one count in memory: each carries its own size in the
// stream, and sizes that differ refuse the blob (reason). Written with the one count.
template<class A, class B, class TransferFunction>
void TransferBlobArrayPair(TransferFunction& transfer, UInt32& count, OffsetPtr<A>& first, const char* firstName,
                           OffsetPtr<B>& second, const char* secondName, const char* reason)
{
    if constexpr (TransferFunction::IsReading())
    {
        UInt32 secondCount = 0;
        TransferBlobArray(transfer, count, first, firstName);
        TransferBlobArray(transfer, secondCount, second, secondName);
        if (secondCount != count)
            RefuseBlob(transfer, reason);
    }
    else
    {
        TransferBlobArray(transfer, count, first, firstName);
        TransferBlobArray(transfer, count, second, secondName);
    }
}

// A "staticvector": a fixed array of N stored with its count. Reading keeps
// the fixed size: entries past N are read and skipped, entries the stream
// lacks keep their values. Writing stores all N.
template<class T, size_t N, class TransferFunction>
void TransferStaticArray(TransferFunction& transfer, T (&values)[N], const char* name, UInt32 fieldFlags = 0)
{
    if constexpr (TransferFunction::IsRemapping())
        return;
    else
    {
        dynamic_array<T> elements(kMemTempAlloc);
        if constexpr (TransferFunction::IsReading())
        {
            transfer.Transfer(elements, name, fieldFlags);
            const size_t kept = std::min(elements.size(), N);
            std::copy(elements.begin(), elements.begin() + kept, values);
        }
        else if constexpr (TransferFunction::IsTypeTree())
        {
            transfer.BeginTransfer(name, "staticvector", values, fieldFlags);
            transfer.TransferSTLStyleArray(elements, 0);
            transfer.EndTransfer();
        }
        else
        {
            elements.assign(values, values + N);
            transfer.Transfer(elements, name, fieldFlags);
        }
    }
}

// The name table of an asset's constant (ID -> text, "m_TOS"): a "map" of
// pairs. Of equal stored IDs the first stays.
template<class TransferFunction>
void TransferNameTable(TransferFunction& transfer, std::map<UInt32, EngineString>& table, const char* name)
{
    typedef std::pair<UInt32, EngineString> Entry;
    dynamic_array<Entry> entries(kMemTempAlloc);
    if constexpr (TransferFunction::IsRemapping())
        return;
    else if constexpr (TransferFunction::IsTypeTree())
    {
        transfer.BeginTransfer(name, "map", &table, 0);
        transfer.TransferSTLStyleArray(entries, 0);
        transfer.EndTransfer();
    }
    else if constexpr (TransferFunction::IsReading())
    {
        transfer.Transfer(entries, name);
        table.clear();
        for (Entry& entry : entries)
            table.emplace(entry.first, std::move(entry.second));
    }
    else
    {
        entries.reserve(table.size());
        for (const auto& entry : table)
            entries.push_back(Entry(entry.first, entry.second));
        transfer.Transfer(entries, name);
    }
}

template<class T>
template<class TransferFunction>
void OffsetPtr<T>::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapping())
        return;
    else if constexpr (TransferFunction::IsTypeTree())
    {
        // Described from a default record; nothing is allocated.
        T scratch{};
        transfer.Transfer(m_Target != nullptr ? *m_Target : scratch, "data");
    }
    else
    {
        BlobTransferContext* context = GetBlobTransferContext(transfer);
        // A writer without an allocator writes a default record.
        if (m_Target == nullptr && (TransferFunction::IsReading() || (context != nullptr && context->allocator != nullptr)))
            m_Target = BlobNewArray<T>(context, 1);
        if (m_Target != nullptr)
            transfer.Transfer(*m_Target, "data");
        else
        {
            // Keeps the stream in step; the owner refuses the object.
            T scratch{};
            transfer.Transfer(scratch, "data");
        }
    }
}

} // namespace tavrin
