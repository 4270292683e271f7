#pragma once
// Destroying objects: components (after a dependency check), game objects
// with their whole hierarchy, and any other object. Refusals are reported
// as errors and leave the object untouched. Main thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;
class Component;
class GameObject;

// Destroys object now, or refuses with a logged error (destruction from
// inside its own destruction callbacks, immediate destruction disabled, a
// game object being activated, an asset bundle, a component others depend
// on unless skipDependencyCheck). A game object takes its descendants and
// all their components with it. Null does nothing.
void DestroyObjectChecked(Object* object, bool skipDependencyCheck = false);

// Schedules DestroyObjectChecked (with the dependency check) for after
// delay seconds through the delayed-call manager; nothing happens then when
// the object is gone by that time.
void DestroyObjectDelayed(Object* object, float delay);

// True when component may be removed from its game object. False with the
// reason in error (left untouched when the component is not on a game
// object that lists it); error is emptied on success.
bool CanRemoveComponent(Component& component, EngineString* error);

// Deactivates, prepares (WillDestroy) and deletes gameObject, its
// descendants and all their components: children before parents, a game
// object's components before the game object.
void DestroyGameObjectHierarchy(GameObject& gameObject);

// Objects to delete in one batch. Entries may be null (skipped). Up to eight
// are kept inline; a longer list is allocated under "GarbageCollector";
// DeleteObjectList frees it.
class ObjectDeletionList
{
public:
    explicit ObjectDeletionList(UInt32 capacity = 0) : m_Heap(kMemGarbageCollector)
    {
        if (capacity > kInlineCapacity)
            Spill(capacity);
    }
    ObjectDeletionList(const ObjectDeletionList&) = delete;
    ObjectDeletionList& operator=(const ObjectDeletionList&) = delete;

    // Appends; the array grows when it is full, so no entry is ever lost.
    void Add(Object* object)
    {
        if (!m_OnHeap && m_Size < kInlineCapacity)
            m_Inline[m_Size] = object;
        else
        {
            if (!m_OnHeap)
                Spill(2 * kInlineCapacity);
            m_Heap.push_back(object);
        }
        ++m_Size;
    }
    UInt32 GetSize() const { return m_Size; }
    UInt32 GetCapacity() const { return m_OnHeap ? static_cast<UInt32>(m_Heap.capacity()) : kInlineCapacity; }
    Object* operator[](UInt32 index) const { return m_OnHeap ? m_Heap[index] : m_Inline[index]; }
    // Empties the list and frees the array.
    void Release()
    {
        m_Heap.clear();
        m_Heap.shrink_to_fit();
        m_OnHeap = false;
        m_Size = 0;
    }

private:
    // A game object with a few components fits without a heap block.
    static constexpr UInt32 kInlineCapacity = 8;
    void Spill(UInt32 capacity)
    {
        m_Heap.reserve(capacity);
        m_Heap.assign(m_Inline, m_Inline + m_Size);
        m_OnHeap = true;
    }

    Object* m_Inline[kInlineCapacity];
    dynamic_array<Object*> m_Heap; // 16-byte aligned; used once the inline entries are full
    UInt32 m_Size = 0;
    bool m_OnHeap = false;
};

// Under the registry lock: unregisters and frees every listed object in list
// order (no WillDestroy, no deactivation, no persistent-manager step), then
// empties the list and frees its array.
void DeleteObjectList(ObjectDeletionList& list);

// Deletes the already loaded objects of the IDs (nothing is loaded; IDs
// without a loaded object are skipped) with DeleteObjectList.
void DeleteObjectsByInstanceID(const SInt32* instanceIDs, int count);

// The class name; for a script component the script's class name followed
// by " (Script)".
EngineString GetComponentDisplayName(Component& component);
