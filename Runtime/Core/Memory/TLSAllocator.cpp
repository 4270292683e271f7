/*
 * Calls are forwarded to the StackType stored under m_Key for the calling thread, while m_Stacks
 * lists the same stacks so that the statistics can reach those of other threads. A thread calls
 * ThreadInitialize before its first allocation and ThreadCleanup when done; in between, the lookup
 * touches no shared table. Instances are counted in one process-wide counter.
 */
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"

static std::atomic<int> s_InstanceCount{0};

template<class StackType>
TLSAllocator<StackType>::TLSAllocator(const char* name, MemoryManager* manager)
    : BaseAllocator(name), m_Manager(manager)
{
    if (s_InstanceCount.load() > 0)
        ReportMessage("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, __FILE__, __LINE__, kLogModeError, nullptr, 0);
    ++s_InstanceCount;
    // Each instance has its own key, so a second (reported) one never sees the
    // first one's stacks.
    m_HasKey = pthread_key_create(&m_Key, nullptr) == 0;
    // Stored explicitly, as a default-constructed atomic holds no defined value before C++20.
    for (auto& entry : m_Stacks)
        entry.store(nullptr);
}

template<class StackType>
TLSAllocator<StackType>::~TLSAllocator()
{
    --s_InstanceCount;
    // Deleting the key does not touch the stacks stored under it, so threads clean up before the
    // allocator is destroyed.
    if (m_HasKey)
        pthread_key_delete(m_Key);
}

template<class StackType>
int TLSAllocator<StackType>::GetInstanceCount() { return s_InstanceCount.load(); }

template<class StackType>
StackType* TLSAllocator<StackType>::GetCurrentThreadStack() const
{
    return m_HasKey ? static_cast<StackType*>(pthread_getspecific(m_Key)) : nullptr;
}

template<class StackType>
bool TLSAllocator<StackType>::Owns(StackType* stack, const void* pointer) const
{
    // Comparing with the top first spares the walk over overflow allocations in the usual last-in,
    // first-out release.
    return stack != nullptr && (pointer == stack->GetTop() || stack->Contains(pointer));
}

template<class StackType>
void* TLSAllocator<StackType>::Allocate(UInt32 size, UInt32 alignment)
{
    StackType* stack = GetCurrentThreadStack();
    return stack != nullptr ? stack->Allocate(size, alignment) : nullptr;
}

template<class StackType>
void* TLSAllocator<StackType>::Reallocate(void* pointer, UInt32 size, UInt32 alignment)
{
    StackType* stack = GetCurrentThreadStack();
    return Owns(stack, pointer) ? stack->Reallocate(pointer, size, alignment) : nullptr;
}

template<class StackType>
void TLSAllocator<StackType>::Deallocate(void* pointer)
{
    // No ownership test is needed here, because the stack itself ignores pointers that are not its
    // own.
    if (StackType* stack = GetCurrentThreadStack())
        stack->Deallocate(pointer);
}

// Unlike Deallocate, this tells the caller whether the pointer was taken, so that it can turn to
// another allocator.
template<class StackType>
bool TLSAllocator<StackType>::TryDeallocate(void* pointer)
{
    StackType* stack = GetCurrentThreadStack();
    if (!Owns(stack, pointer))
        return false;
    stack->Deallocate(pointer);
    return true;
}

template<class StackType>
bool TLSAllocator<StackType>::Contains(const void* pointer) { return Owns(GetCurrentThreadStack(), pointer); }

template<class StackType>
bool TLSAllocator<StackType>::IsAssigned() const { return GetCurrentThreadStack() != nullptr; }

template<class StackType>
UInt32 TLSAllocator<StackType>::GetUsedBytes() const
{
    // The stacks are read one after another while their threads may go on allocating, so the sum
    // is not a snapshot of one moment.
    UInt32 sum = 0;
    for (const auto& entry : m_Stacks)
        if (StackType* stack = entry.load())
            sum += stack->GetUsedBytes();
    return sum;
}

template<class StackType>
UInt32 TLSAllocator<StackType>::GetUsedBytesWithOverhead() const
{
    UInt32 sum = 0;
    for (const auto& entry : m_Stacks)
        if (StackType* stack = entry.load())
            sum += stack->GetUsedBytesWithOverhead();
    return sum;
}

template<class StackType>
UInt32 TLSAllocator<StackType>::GetReservedBytes() const
{
    UInt32 sum = 0;
    for (const auto& entry : m_Stacks)
        if (StackType* stack = entry.load())
            sum += stack->GetReservedBytes();
    return sum;
}

template<class StackType>
void TLSAllocator<StackType>::ThreadInitialize(BaseAllocator* allocator)
{
    // The cast is unchecked: the argument must really be a StackType.
    StackType* stack = static_cast<StackType*>(allocator);
    if (!m_HasKey || stack == nullptr)
        return;
    pthread_setspecific(m_Key, stack);
    // A thread beyond the table works but is not in the statistics.
    for (auto& entry : m_Stacks)
    {
        // Reset for each entry, because a failed exchange overwrites it with the value it found.
        StackType* empty = nullptr;
        if (entry.compare_exchange_strong(empty, stack))
            break;
    }
}

template<class StackType>
void TLSAllocator<StackType>::ThreadCleanup()
{
    StackType* stack = GetCurrentThreadStack();
    if (stack == nullptr)
        return;
    // The stack is taken out of the thread value and the table before it is destroyed, so later
    // lookups do not find it.
    pthread_setspecific(m_Key, nullptr);
    for (auto& entry : m_Stacks)
    {
        StackType* mine = stack;
        if (entry.compare_exchange_strong(mine, nullptr))
            break;
    }
    // The destructor is called by hand because the memory came from m_Manager, not from new; the
    // destructor still reads the object, so the memory goes last.
    stack->~StackType();
    m_Manager->Deallocate(stack, kMemManager);
}

// The member definitions live in this source file, so a further StackType needs its own
// instantiation here.
template class TLSAllocator<StackAllocator>;
