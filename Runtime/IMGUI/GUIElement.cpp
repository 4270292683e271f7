#include "Runtime/IMGUI/GUIElement.h"
#include <cstddef>
#include <new>
#include <set>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/Transform.h"

IMPLEMENT_ABSTRACT_OBJECT_CLASS(GUIElement)

namespace
{
// The tree nodes of the element set come from one pool of small blocks, made
// on first use and kept in the static pool list (freed at runtime clean-up).
MemoryPool* s_NodePool = nullptr;

template<class T>
struct NodePoolAllocator
{
    typedef T value_type;
    NodePoolAllocator() = default;
    template<class U> NodePoolAllocator(const NodePoolAllocator<U>&) {}

    T* allocate(size_t count)
    {
        if (s_NodePool == nullptr)
        {
            // A node of a set of 4-byte keys: the key after the colour and three links.
            constexpr int kBlockSize = static_cast<int>(4 * sizeof(void*) + sizeof(SInt32) + sizeof(void*) - 1) /
                                       static_cast<int>(sizeof(void*)) * static_cast<int>(sizeof(void*));
            s_NodePool = VELMO_NEW(MemoryPool, kMemPoolAlloc)(false, "mempoolalloc", kBlockSize, 0x8000, kMemPoolAlloc);
            MemoryPool::RegisterStaticPool(s_NodePool);
        }
        const size_t size = count * sizeof(T);
        void* block = size <= static_cast<size_t>(s_NodePool->GetBlockSize()) ? s_NodePool->Allocate(size) : nullptr;
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* p, size_t)
    {
        if (s_NodePool != nullptr)
            s_NodePool->Deallocate(p);
    }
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

ElementRegistry* s_Registry = nullptr;

void Queue(bool add, SInt32 instanceID)
{
    if (s_Registry != nullptr)
        s_Registry->pending.push_back(PendingElement{add, instanceID});
}
} // namespace

GUIElement::GUIElement(MemLabelId label, int mode) : Behaviour(label, mode) {}
GUIElement::~GUIElement() = default;

void GUIElement::AddToManager() { Queue(true, GetInstanceID()); }
void GUIElement::RemoveFromManager() { Queue(false, GetInstanceID()); }

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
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
    if (s_Registry == nullptr)
        s_Registry = new ElementRegistry();
}

void Destroy()
{
    delete s_Registry;
    s_Registry = nullptr;
}

bool Exists() { return s_Registry != nullptr; }

void ApplyPending()
{
    if (s_Registry == nullptr)
        return;
    for (const PendingElement& entry : s_Registry->pending)
    {
        if (entry.add)
            s_Registry->elements.insert(entry.instanceID);
        else
            s_Registry->elements.erase(entry.instanceID);
    }
    s_Registry->pending.clear();
}

void GetElements(dynamic_array<SInt32>& instanceIDs)
{
    if (s_Registry == nullptr)
        return;
    for (SInt32 id : s_Registry->elements)
        instanceIDs.push_back(id);
}

int GetElementCount() { return s_Registry != nullptr ? static_cast<int>(s_Registry->elements.size()) : 0; }
int GetPendingCount() { return s_Registry != nullptr ? static_cast<int>(s_Registry->pending.size()) : 0; }
} // namespace GUIElementRegistry
