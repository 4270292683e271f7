/*
 * Keeps the process-wide set of registered elements and answers an element's geometry questions.
 * AddToManager and RemoveFromManager only queue an instance ID; ApplyPending later moves the queue
 * into an ordered set, and GetElements copies that set out for drawing and hit tests. The set and
 * the queue live in one registry object between Create and Destroy, and calls outside that span
 * change nothing. IDs rather than pointers are stored, so a reader must resolve each one and
 * expect null.
 */
#include "Runtime/IMGUI/GUIElement.h"
#include <cstddef>
#include <new>
#include <set>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(GUIElement)

namespace
{
// The tree nodes of the element set come from one pool of small blocks, made
// on first use and kept in the static pool list (freed at runtime clean-up).
MemoryPool* s_ElementNodePool = nullptr;

// The runtime clean-up frees the pool: a set destroyed later returns nothing to it.
void ForgetElementNodePool() { s_ElementNodePool = nullptr; }
RegisterRuntimeInitializeAndCleanup s_ElementNodePoolRegistration(nullptr, ForgetElementNodePool, 0);

template<class T>
struct NodePoolAllocator
{
    typedef T value_type;
    NodePoolAllocator() = default;
    // std::set allocates its tree nodes, not bare keys, so it converts this allocator to the node
    // type; there is no state to carry over.
    template<class U> NodePoolAllocator(const NodePoolAllocator<U>&) {}

    T* allocate(size_t count)
    {
        if (s_ElementNodePool == nullptr)
        {
            // A node of a set of 4-byte keys: the key after the colour and three links, pointer-aligned.
            constexpr size_t kWord = sizeof(void*);
            // Rounds up to whole words: with 8-byte pointers (32 + 4 + 7) / 8 * 8 = 40 bytes, with
            // 4-byte pointers (16 + 4 + 3) / 4 * 4 = 20.
            constexpr int kBlockSize = static_cast<int>((4 * kWord + sizeof(SInt32) + kWord - 1) / kWord * kWord);
            s_ElementNodePool =
                VELMO_NEW(MemoryPool, kMemPoolAlloc)(false, "mempoolalloc", kBlockSize, 0x8000, kMemPoolAlloc);
            MemoryPool::RegisterStaticPool(s_ElementNodePool);
        }
        const size_t size = count * sizeof(T);
        // The pool hands out blocks of one size, so a larger request ends in bad_alloc, as a
        // failed pool allocation does.
        const bool fits = size <= static_cast<size_t>(s_ElementNodePool->GetBlockSize());
        void* block = fits ? s_ElementNodePool->Allocate(size) : nullptr;
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, size_t)
    {
        if (s_ElementNodePool != nullptr)
            s_ElementNodePool->Deallocate(p);
    }
    // Every instance draws on the same pool, so nodes may pass between containers.
    template<class U> bool operator==(const NodePoolAllocator<U>&) const { return true; }
};

typedef std::set<SInt32, std::less<SInt32>, NodePoolAllocator<SInt32>> ElementSet;

struct PendingElement
{
    bool add;
    SInt32 instanceID;
};

struct ElementRegistry
{
    ElementSet elements;
    dynamic_array<PendingElement> pending = dynamic_array<PendingElement>(kMemDefault);
};

ElementRegistry* s_ElementRegistry = nullptr;

void Queue(bool add, SInt32 instanceID)
{
    if (s_ElementRegistry != nullptr)
        s_ElementRegistry->pending.push_back(PendingElement{add, instanceID});
}
} // namespace

GUIElement::GUIElement(MemLabelId label, int mode) : Behaviour(label, mode) {}
GUIElement::~GUIElement() = default;

void GUIElement::AddToManager() { Queue(true, GetInstanceID()); }
void GUIElement::RemoveFromManager() { Queue(false, GetInstanceID()); }

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
    // With x = 10 and width = 20, 10 is inside and 30 is not, so adjoining rectangles do not both
    // claim an edge.
    return r.x <= point.x && point.x < r.x + r.width && r.y <= point.y && point.y < r.y + r.height;
}

float GUIElement::GetDepth() const
{
    GameObject* go = GetGameObjectOrNull();
    const Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

int GUIElement::GetLayer() const
{
    GameObject* go = GetGameObjectOrNull();
    return go != nullptr ? static_cast<int>(go->GetLayer()) : 0;
}

namespace GUIElementRegistry
{
void Create()
{
    if (s_ElementRegistry == nullptr)
        s_ElementRegistry = VELMO_NEW(ElementRegistry, kMemDefault)();
}

void Destroy()
{
    VELMO_DELETE(s_ElementRegistry, kMemDefault);
    s_ElementRegistry = nullptr;
}

bool Exists() { return s_ElementRegistry != nullptr; }

void ApplyPending()
{
    if (s_ElementRegistry == nullptr)
        return;
    // Arrival order decides the result: add then remove of ID 7 leaves it out, remove then add
    // leaves it in. A repeated add or an unknown remove changes nothing.
    for (const PendingElement& entry : s_ElementRegistry->pending)
    {
        if (entry.add)
            s_ElementRegistry->elements.insert(entry.instanceID);
        else
            s_ElementRegistry->elements.erase(entry.instanceID);
    }
    s_ElementRegistry->pending.clear();
}

void GetElements(dynamic_array<SInt32>& instanceIDs)
{
    if (s_ElementRegistry == nullptr)
        return;
    // Appends without clearing, so what the caller's array already holds stays in front.
    for (SInt32 id : s_ElementRegistry->elements)
        instanceIDs.push_back(id);
}

int GetElementCount()
{
    return s_ElementRegistry != nullptr ? static_cast<int>(s_ElementRegistry->elements.size()) : 0;
}

int GetPendingCount()
{
    return s_ElementRegistry != nullptr ? static_cast<int>(s_ElementRegistry->pending.size()) : 0;
}
} // namespace GUIElementRegistry
