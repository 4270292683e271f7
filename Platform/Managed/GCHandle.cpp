/*
 * Hands out 32-bit handles that each keep one managed object alive. All handles live in one
 * process-wide table of slots behind a mutex, and a handle value is the slot's index plus one in
 * the low 24 bits with the slot's generation in the top 8. Freeing a handle bumps the generation
 * and puts the slot up for reuse, which is how a stale value is told from the new one. The
 * reference count on the object itself is dropped only after the table's lock is released.
 */
#include "Platform/Managed/GCHandle.h"

#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Object.h"

#include <mutex>
#include <vector>

namespace managed {

namespace {
constexpr uint32_t kIndexBits = 24;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

struct Slot
{
    Ref<Object> target;
    // Compared with the handle's top 8 bits; it changes at each free, not at each allocation.
    uint8_t generation = 0;
    bool used = false;
    bool pinned = false;
};

struct HandleTable
{
    std::mutex mutex;
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    uint32_t live = 0;

    // The slot of a live handle, or null.
    Slot* Find(GCHandle handle)
    {
        // For a zero index field the subtraction wraps to 0xFFFFFFFF; the test below rejects it
        // before the slot is read.
        const uint32_t index = (handle & kIndexMask) - 1;
        if (handle == 0 || (handle & kIndexMask) == 0 || index >= slots.size())
            return nullptr;
        Slot& slot = slots[index];
        if (!slot.used || slot.generation != static_cast<uint8_t>(handle >> kIndexBits))
            return nullptr;
        return &slot;
    }
};

HandleTable& GetTable()
{
    // Never destroyed: handles may be freed during static destruction.
    static HandleTable* table = new HandleTable;
    return *table;
}
} // namespace

// Every handle holds a strong reference: the per-object count changes with the slot, under the table's lock.
struct HandleAccess
{
    // The cast turns -1 into 0xFFFFFFFF, and unsigned wraparound makes adding that a decrement.
    static void Count(Object* object, int32_t change)
    {
        if (object)
            object->m_HandleCount.fetch_add(static_cast<uint32_t>(change), std::memory_order_relaxed);
    }
    static uint32_t Get(const Object* object) { return object->m_HandleCount.load(std::memory_order_relaxed); }
};

GCHandle NewGCHandle(Object* target, bool pinned)
{
    HandleTable& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    uint32_t index;
    if (!table.freeSlots.empty())
    {
        index = table.freeSlots.back();
        table.freeSlots.pop_back();
    }
    else
    {
        // The stored value is index + 1, so the last usable index is 0xFFFFFE; one more would
        // spill into the generation bits.
        if (table.slots.size() >= kIndexMask)
        {
            ReportError("NewGCHandle: out of handles");
            return 0;
        }
        index = static_cast<uint32_t>(table.slots.size());
        table.slots.emplace_back();
    }
    Slot& slot = table.slots[index];
    slot.target = Ref<Object>(target);
    HandleAccess::Count(target, 1);
    slot.used = true;
    slot.pinned = pinned;
    ++table.live;
    // The first slot gives handle 0x00000001; freed and taken again, it gives 0x01000001. Adding
    // one keeps 0 free to mean no handle.
    return (static_cast<uint32_t>(slot.generation) << kIndexBits) | (index + 1);
}

void FreeGCHandle(GCHandle handle)
{
    if (handle == 0)
        return;
    HandleTable& table = GetTable();
    Ref<Object> released;
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        Slot* slot = table.Find(handle);
        if (!slot)
        {
            ReportError("FreeGCHandle: handle 0x%08x is not a live handle", handle);
            return;
        }
        released = std::move(slot->target);
        HandleAccess::Count(released.Get(), -1);
        slot->used = false;
        slot->pinned = false;
        // From here Find refuses every copy of the old handle, even once the slot is in use again.
        ++slot->generation;
        table.freeSlots.push_back((handle & kIndexMask) - 1);
        --table.live;
    }
    // Released outside the lock: the object's destruction may free handles of its own.
}

// Null also comes back for a live handle made without a target; IsGCHandleValid tells the two
// apart.
Object* GetGCHandleTarget(GCHandle handle)
{
    if (handle == 0)
        return nullptr;
    HandleTable& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    Slot* slot = table.Find(handle);
    if (!slot)
    {
        ReportError("GetGCHandleTarget: handle 0x%08x is not a live handle", handle);
        return nullptr;
    }
    return slot->target.Get();
}

bool IsGCHandleValid(GCHandle handle)
{
    HandleTable& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.Find(handle) != nullptr;
}

// Reads the atomic counter without the table's lock, so the caller must keep the object alive
// during the call.
uint32_t GetObjectGCHandleCount(const Object* object)
{
    return object ? HandleAccess::Get(object) : 0;
}

uint32_t GetGCHandleCount()
{
    HandleTable& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.live;
}

} // namespace managed
