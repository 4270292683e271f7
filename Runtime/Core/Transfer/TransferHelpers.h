#pragma once
// What the four backends need to know about a field's C++ type: the type
// name of plain values, how strings, arrays and pairs are recognised, the
// type name of a compound type, whether an array of it may move as one block
// of bytes, and the least stream bytes one value takes (for checking array
// counts read from a stream). Also the lazy-reference word helpers.
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Transfer/TransferFlags.h"

// Type names of the plain values; a type with a specialisation here is
// transferred as its bytes (little-endian).
template<class T> struct TransferPlainTypeName { static constexpr bool kDefined = false; };
#define VELMO_TRANSFER_PLAIN_TYPE(TYPE, NAME) \
    template<> struct TransferPlainTypeName<TYPE> { static constexpr bool kDefined = true; static const char* Get() { return NAME; } }
VELMO_TRANSFER_PLAIN_TYPE(bool, "bool");
VELMO_TRANSFER_PLAIN_TYPE(char, "char");
VELMO_TRANSFER_PLAIN_TYPE(SInt8, "SInt8");
VELMO_TRANSFER_PLAIN_TYPE(UInt8, "UInt8");
VELMO_TRANSFER_PLAIN_TYPE(SInt16, "SInt16");
VELMO_TRANSFER_PLAIN_TYPE(UInt16, "UInt16");
VELMO_TRANSFER_PLAIN_TYPE(int, "int");
VELMO_TRANSFER_PLAIN_TYPE(unsigned int, "unsigned int");
VELMO_TRANSFER_PLAIN_TYPE(long, "SInt64");
VELMO_TRANSFER_PLAIN_TYPE(unsigned long, "UInt64");
VELMO_TRANSFER_PLAIN_TYPE(long long, "SInt64");
VELMO_TRANSFER_PLAIN_TYPE(unsigned long long, "UInt64");
VELMO_TRANSFER_PLAIN_TYPE(float, "float");
VELMO_TRANSFER_PLAIN_TYPE(double, "double");
#undef VELMO_TRANSFER_PLAIN_TYPE

template<class T> struct IsTransferPlain : std::bool_constant<TransferPlainTypeName<T>::kDefined> {};

template<class T> struct IsTransferString : std::false_type {};
template<class Traits, class Alloc> struct IsTransferString<std::basic_string<char, Traits, Alloc>> : std::true_type {};

// dynamic_array and std::vector ("vector" of "Array"); std::vector<bool> is not supported.
template<class T> struct IsTransferArray : std::false_type {};
template<class T, size_t A> struct IsTransferArray<dynamic_array<T, A>> : std::true_type {};
template<class T, class Alloc> struct IsTransferArray<std::vector<T, Alloc>> : std::bool_constant<!std::is_same_v<T, bool>> {};

template<class T> struct IsTransferPair : std::false_type {};
template<class A, class B> struct IsTransferPair<std::pair<A, B>> : std::true_type {};

// Type name of a compound type: its static GetTypeString() (returning a
// const char* that stays valid), or a specialisation of this trait.
template<class T> struct TransferTypeString { static const char* Get() { return T::GetTypeString(); } };

// True when an array of T is stored as the elements' bytes one after another
// and T's memory holds exactly those bytes: plain values (bool excepted), or a
// type whose owner specialises this trait (e.g. a packed float vector). Such
// arrays are read and written as one block.
template<class T> struct TransferAsBlock : std::bool_constant<IsTransferPlain<T>::value && !std::is_same_v<T, bool>> {};

// Marks TYPE (a record of plain values whose memory is exactly its stream
// form) as moved in one block, with its size as the least stream bytes.
#define VELMO_TRANSFER_AS_BLOCK(TYPE) \
    template<> struct TransferAsBlock<TYPE> : std::true_type {}; \
    template<> struct TransferMinimumStreamSize<TYPE> { static constexpr size_t Get() { return sizeof(TYPE); } }

// True when a dynamic_array of T read from a resource image refers to the
// image's bytes instead of copying them out (the array then owns no storage,
// and its first change copies the elements out). For block types whose owner
// specialises it (a curve's keys).
template<class T> struct TransferRefersToResourceImage : std::false_type {};

// Resizes container to n elements so that its capacity is exactly n whenever
// the size changes (and when it held storage it does not own): new elements
// are default values, the first min(n, size) are kept. Readers size their
// arrays with it, so a read vector of n elements occupies exactly n. With
// forOverwrite (block reads, which then write every element) new elements of
// a trivially copyable type in a dynamic_array are left uninitialised.
template<class Container>
void ResizeTrimmed(Container& container, size_t n, bool forOverwrite = false)
{
    typedef typename Container::value_type Element;
    auto grow = [forOverwrite](Container& c, size_t count) {
        (void)forOverwrite; // unused where the element type rules the fast path out
        if constexpr (std::is_trivially_copyable_v<Element> && requires { c.resize_uninitialized(count); })
        {
            if (forOverwrite)
            {
                c.resize_uninitialized(count);
                return;
            }
        }
        c.resize(count);
    };
    bool owns = true;
    if constexpr (requires { container.owns_data(); })
        owns = container.owns_data();
    if (owns && n == container.size())
        return;
    if (owns && n > container.size() && container.capacity() == n)
    {
        grow(container, n);
        return;
    }
    Container fresh = [&] {
        if constexpr (requires { container.get_label(); })
            return Container(container.get_label());
        else
            return Container(container.get_allocator());
    }();
    fresh.reserve(n);
    const size_t keep = n < container.size() ? n : container.size();
    for (size_t i = 0; i < keep; ++i)
        fresh.push_back(container[i]);
    grow(fresh, n);
    container.swap(fresh);
}

// Least stream bytes one value of T takes; array counts read from a stream
// are checked against remaining bytes / this. Compound types default to 1;
// specialise for a tighter check.
template<class T> struct TransferMinimumStreamSize
{
    static constexpr size_t Get()
    {
        if constexpr (IsTransferPlain<T>::value)
            return sizeof(T);
        else if constexpr (IsTransferString<T>::value || IsTransferArray<T>::value)
            return 4;
        else if constexpr (IsTransferPair<T>::value)
            return TransferMinimumStreamSize<typename T::first_type>::Get() + TransferMinimumStreamSize<typename T::second_type>::Get();
        else
            return 1;
    }
};

// Lazy references: a uintptr_t word holding a pointer to a live object (bit 0
// clear; 0 is no object) or an unresolved instance ID stored as (ID | 1).
// The transfer layer cannot look into objects, so the caller passes a
// function that gives the instance ID of a pointer word.
typedef SInt32 (*LazyReferenceInstanceIDFunction)(uintptr_t objectPointerWord);

inline uintptr_t InstanceIDToLazyReferenceWord(SInt32 instanceID)
{
    return static_cast<uintptr_t>(static_cast<intptr_t>(instanceID)) | 1u;
}
// The instance ID of a word: the unresolved ID, the pointer's ID, or 0.
inline SInt32 LazyReferenceWordToInstanceID(uintptr_t word, LazyReferenceInstanceIDFunction instanceIDOfObject)
{
    if (word & 1u)
        return static_cast<SInt32>(static_cast<intptr_t>(word & ~static_cast<uintptr_t>(1)));
    if (word == 0 || instanceIDOfObject == nullptr)
        return 0;
    return instanceIDOfObject(word);
}
