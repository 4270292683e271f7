/*
 * Holds the queue's side of the hand-over between materials and the worker: the calling threads
 * fill lists of items and materials, and finished images come back out through Update. A linked
 * material's input value waits in a staged item until a generation request adopts it; the worker
 * makes that request current, renders it and appends it to the completed list, from which Update
 * integrates it. An unlinked material goes through the link-pending list first. Each list has its
 * own mutex and an atomic count written under that mutex, so idle tests need no lock. Removal
 * walks the lists in the same direction as the items travel, so an item in transit is still met
 * further on.
 */
#include "Runtime/Shaders/Procedural/ProceduralGenerationQueue.h"
#include <algorithm>
#include <atomic>
#include "Platform/Procedural/Procedural.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Shaders/Procedural/PackSubstances.h"

namespace
{
// The release store and the acquire load pair up: a thread that sees the pointer also sees the
// queue fully constructed. The pointer does not own the queue.
std::atomic<ProceduralGenerationQueue*> s_ProceduralQueue{nullptr};

// Pause between two looks in the polling loops of WaitForLoadCompletion and RemoveMaterial.
constexpr double kQueuePause = 0.001;

// Linear search by address; callers hold the lock of the list they pass.
template<class T>
bool QueueContains(const std::vector<T*>& list, const T* value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}
} // namespace

ProceduralGenerationQueue* GetProceduralGenerationQueue() { return s_ProceduralQueue.load(std::memory_order_acquire); }

void SetProceduralGenerationQueue(ProceduralGenerationQueue* queue)
{
    s_ProceduralQueue.store(queue, std::memory_order_release);
}

// The map entries and their sizes stay; just the pixel buffers go, and the nulled pointers leave
// nothing dangling.
void ProceduralGenerationItem::FreeOutputPixels()
{
    for (auto& output : outputs)
    {
        VELMO_FREE(kMemSubstance, output.second.pixels);
        output.second.pixels = nullptr;
    }
}

ProceduralGenerationQueue::ProceduralGenerationQueue()
{
    if (procedural::RenderContextCreate(&m_KitContext) != 0)
        m_KitContext = nullptr;
}

ProceduralGenerationQueue::~ProceduralGenerationQueue()
{
    // The thread must be joined first, since it works on these lists and on handles opened in the
    // kit context released below.
    StopWorker();
    for (ItemList* list : {&m_Staged, &m_Requests, &m_Completed})
    {
        for (ProceduralGenerationItem* item : *list)
            DestroyItem(item);
        list->clear();
    }
    if (m_KitContext != nullptr)
        procedural::RenderContextRelease(m_KitContext);
}

// Takes no lock itself: the caller holds the list's lock for the search and for whatever it does
// with the result.
ProceduralGenerationItem* ProceduralGenerationQueue::FindItem(ItemList& list, ProceduralMaterial& material)
{
    for (ProceduralGenerationItem* item : list)
        if (item->material == &material)
            return item;
    return nullptr;
}

// Frees the pixels before the item because the item's map holds plain pointers. The material and
// textures it refers to are left alone.
void ProceduralGenerationQueue::DestroyItem(ProceduralGenerationItem* item)
{
    if (item == nullptr)
        return;
    item->FreeOutputPixels();
    delete item;
}

// A failed link marks a material broken, so this test also keeps it from being queued for linking
// again.
bool ProceduralGenerationQueue::IsQueueable(ProceduralMaterial& material)
{
    // A removed material is on its way out: queued again, it would be left
    // behind when its destructor finds it already removed.
    return !material.HasFlag(ProceduralBroken) && !material.HasFlag(ProceduralRemoved);
}

// ---- The level load ----

void ProceduralGenerationQueue::AdvanceLoadStamp()
{
    // Atomic addition wraps: a stamp only has to differ from the last one.
    m_LoadStamp.fetch_add(1, std::memory_order_acq_rel);
}

// The counts are read in the order work moves through the queue, and they are separate reads
// rather than one snapshot.
bool ProceduralGenerationQueue::IsIdle() const
{
    return m_LinkPendingCount.load() == 0 && m_StagedCount.load() == 0 && m_RequestCount.load() == 0 &&
           !m_HasCurrent.load() && m_CompletedCount.load() == 0;
}

// Tests the lists in the direction of travel. The worker adds a material to the next place before
// taking it from the last, so one that moves on during the test is met again later instead of
// slipping through. Materials carrying another stamp do not hold the load up.
bool ProceduralGenerationQueue::IsLoadDone()
{
    const SInt32 stamp = GetLoadStamp();
    auto ofLoad = [stamp](const ProceduralGenerationItem* item) { return item->material->GetLoadStamp() == stamp; };
    {
        MutexLock lock(m_LinkPendingLock);
        for (ProceduralMaterial* material : m_LinkPending)
            if (material->GetLoadStamp() == stamp)
                return false;
    }
    {
        MutexLock lock(m_StagedLock);
        if (std::any_of(m_Staged.begin(), m_Staged.end(), ofLoad))
            return false;
    }
    {
        MutexLock lock(m_RequestLock);
        if (std::any_of(m_Requests.begin(), m_Requests.end(), ofLoad))
            return false;
    }
    {
        MutexLock lock(m_CurrentLock);
        if (m_Current != nullptr && ofLoad(m_Current))
            return false;
    }
    MutexLock lock(m_CompletedLock);
    return std::none_of(m_Completed.begin(), m_Completed.end(), ofLoad);
}

void ProceduralGenerationQueue::WaitForLoadCompletion(LoadProgress* progress)
{
    // A count rather than a flag, so overlapping waits on two threads work. While it is above 0,
    // Update does not step animated materials.
    m_Waiting.fetch_add(1);
    // Counts every link-pending material, not just those of the current load.
    size_t pending = GetLinkPendingCount();
    // (AddToTotal writes the output: nothing to add, nothing written.)
    if (progress != nullptr && pending > 0)
        progress->AddToTotal(SInt32(std::min<size_t>(pending, 0x7fffffff)));
    const bool mainThread = CurrentThreadIsMainThread();
    while (!IsLoadDone())
    {
        // Completed items leave their list through the main thread's Update, so a main thread that
        // merely slept here would never see the load finish. On another thread, the wait relies on
        // the main thread's own updates.
        if (mainThread)
            Update(0);
        if (progress != nullptr)
        {
            // Materials queued meanwhile do not take progress back.
            const size_t now = GetLinkPendingCount();
            // With 5 pending, then 3, progress advances by 2; if the count rises to 4, nothing is
            // advanced, but 4 becomes the new base, so a later drop to 0 advances by 4.
            if (now < pending)
                progress->Advance(SInt32(std::min<size_t>(pending - now, 0x7fffffff)));
            pending = now;
        }
        Thread::Sleep(kQueuePause);
    }
    m_Waiting.fetch_sub(1);
}

// ---- Main thread ----

void ProceduralGenerationQueue::Update(int mode)
{
    // 1. Wake the worker: one post per idle period.
    SInt32 expected = 0;
    // The exchange from 0 to 1 succeeds only after the worker has put the flag back to 0, so
    // repeated updates do not pile up signals while it is busy.
    if (!IsIdle() && m_WakeFlag.compare_exchange_strong(expected, 1, std::memory_order_seq_cst))
        m_WakeSemaphore.Signal();

    // 2. Staged values no request took by now are dropped.
    {
        MutexLock lock(m_StagedLock);
        while (!m_Staged.empty())
        {
            DestroyItem(m_Staged.back());
            m_Staged.pop_back();
        }
        m_StagedCount.store(0);
    }

    // 3. Animated materials (stepped outside the lock: a step takes the input
    // mutex, which comes first).
    if (m_Waiting.load() == 0 && mode == 0)
    {
        // The steps run on a copy, so materials registered meanwhile do not disturb the loop.
        std::vector<ProceduralMaterial*> animated;
        {
            MutexLock lock(m_AnimatedLock);
            animated = m_Animated;
        }
        if (TimeManager* time = GetTimeManagerPtr())
            for (ProceduralMaterial* material : animated)
                material->UpdateTime(float(time->GetCurTime()));
    }

    // 4. Integrate: the budget and one more.
    int budget = kIntegrationBudget;
    for (;;)
    {
        ProceduralGenerationItem* item = nullptr;
        {
            MutexLock lock(m_CompletedLock);
            if (m_Completed.empty())
                break;
            // Taken from the front, so when two results for one texture wait, the newer is
            // integrated last and wins. The item is off the list before integration, which then
            // runs without the lock.
            item = m_Completed.front();
            m_Completed.erase(m_Completed.begin());
            m_CompletedCount.store(m_Completed.size());
        }
        for (auto& output : item->outputs)
            output.first->IntegrateOutput(output.second);
        DestroyItem(item);
        // Tested after the work: the budget goes from 40 to 0 over the first 40 items, and the
        // 41st ends the loop.
        if (budget == 0)
            break;
        --budget;
    }

    // 5. Stopping: the requests go.
    if (mode == 1)
    {
        // The request being rendered and the link-pending materials are not touched here.
        MutexLock lock(m_RequestLock);
        for (ProceduralGenerationItem* item : m_Requests)
            DestroyItem(item);
        m_Requests.clear();
        m_RequestCount.store(0);
    }
}

// ---- Materials ----

void ProceduralGenerationQueue::QueueInputValue(ProceduralMaterial& material, const EngineString& name,
                                                const SubstanceValue& value)
{
    if (!IsQueueable(material))
        return;
    // Without linked data there is nothing to render yet, so the value goes straight into the
    // material and the coming link starts from it.
    if (material.GetLinkedData() == nullptr)
    {
        material.SetInputValue(name, value);
        return;
    }
    {
        MutexLock lock(m_RequestLock);
        // A waiting request takes the value directly, so several changes before the worker gets to
        // it cost one render.
        if (ProceduralGenerationItem* item = FindItem(m_Requests, material))
        {
            item->inputValues[name] = value;
            return;
        }
    }
    {
        MutexLock lock(m_StagedLock);
        if (ProceduralGenerationItem* item = FindItem(m_Staged, material))
        {
            item->inputValues[name] = value;
            return;
        }
    }
    {
        MutexLock lock(m_LinkPendingLock);
        if (QueueContains(m_LinkPending, &material))
        {
            material.SetInputValue(name, value);
            return;
        }
    }
    // The staged item lives until the next Update unless QueueGeneration turns it into a request
    // or QueueForLinking applies its values first.
    ProceduralGenerationItem* item = new ProceduralGenerationItem();
    item->material = &material;
    item->inputValues[name] = value;
    MutexLock lock(m_StagedLock);
    m_Staged.push_back(item);
    m_StagedCount.store(m_Staged.size());
}

void ProceduralGenerationQueue::AddRequest(ProceduralMaterial& material)
{
    // Staged, then request: the one nesting of the two, so that the test and
    // the append are one step for every thread that asks.
    MutexLock staged(m_StagedLock);
    MutexLock requests(m_RequestLock);
    if (FindItem(m_Requests, material) != nullptr)
        return;
    // The staged item itself becomes the request, values included, so nothing is copied.
    ProceduralGenerationItem* item = FindItem(m_Staged, material);
    if (item != nullptr)
    {
        m_Staged.erase(std::find(m_Staged.begin(), m_Staged.end(), item));
        m_StagedCount.store(m_Staged.size());
    }
    else
    {
        item = new ProceduralGenerationItem();
        item->material = &material;
    }
    m_Requests.push_back(item);
    m_RequestCount.store(m_Requests.size());
}

void ProceduralGenerationQueue::QueueGeneration(ProceduralMaterial& material)
{
    if (!IsQueueable(material))
        return;
    if (material.GetLinkedData() == nullptr)
    {
        // The flag records that a generation was really asked for. After linking, the worker makes
        // a request for a material with one of these two behaviours only if it is set, then clears
        // it; other behaviours get their request without it.
        const SInt32 behavior = material.GetLoadingBehavior();
        if (behavior == kProceduralLoadNothing || behavior == kProceduralLoadLazyTrackChanges)
            material.AddFlags(ProceduralLinkQueuedLazily);
        QueueForLinking(material);
        return;
    }
    AddRequest(material);
}

void ProceduralGenerationQueue::QueueForLinking(ProceduralMaterial& material)
{
    if (!IsQueueable(material) || material.GetLinkedData() != nullptr)
        return;
    // The item is detached under the lock but applied after it is released, because SetInputValue
    // works under the input mutex, which must be taken before any queue lock.
    ProceduralGenerationItem* staged = nullptr;
    {
        MutexLock lock(m_StagedLock);
        staged = FindItem(m_Staged, material);
        if (staged != nullptr)
        {
            m_Staged.erase(std::find(m_Staged.begin(), m_Staged.end(), staged));
            m_StagedCount.store(m_Staged.size());
        }
    }
    if (staged != nullptr)
    {
        for (const auto& value : staged->inputValues)
            material.SetInputValue(value.first, value.second);
        DestroyItem(staged);
    }
    MutexLock lock(m_LinkPendingLock);
    if (!QueueContains(m_LinkPending, &material))
        m_LinkPending.push_back(&material);
    m_LinkPendingCount.store(m_LinkPending.size());
}

void ProceduralGenerationQueue::RegisterAnimated(ProceduralMaterial& material)
{
    if (!material.HasFlag(ProceduralAnimated) || material.HasFlag(ProceduralRemoved))
        return;
    MutexLock lock(m_AnimatedLock);
    if (!QueueContains(m_Animated, &material))
        m_Animated.push_back(&material);
}

void ProceduralGenerationQueue::RemoveMaterial(ProceduralMaterial& material)
{
    if (material.HasFlag(ProceduralRemoved))
        return;
    if (material.HasFlag(ProceduralAnimated))
    {
        MutexLock lock(m_AnimatedLock);
        m_Animated.erase(std::remove(m_Animated.begin(), m_Animated.end(), &material), m_Animated.end());
    }
    {
        // Waits for a linking pass of the worker, which holds the worker lock.
        MutexLock animated(m_AnimatedLock);
        MutexLock worker(m_WorkerLock);
        MutexLock pending(m_LinkPendingLock);
        m_LinkPending.erase(std::remove(m_LinkPending.begin(), m_LinkPending.end(), &material), m_LinkPending.end());
        m_LinkPendingCount.store(m_LinkPending.size());
    }
    // Destroys every item of the material in one list and updates the count under the same lock.
    // The iterator returned by erase is the next element, so it must not be advanced again.
    auto removeItems = [&material](ItemList& list, Mutex& mutex, std::atomic<size_t>& count) {
        MutexLock lock(mutex);
        for (auto it = list.begin(); it != list.end();)
        {
            if ((*it)->material == &material)
            {
                DestroyItem(*it);
                it = list.erase(it);
            }
            else
                ++it;
        }
        count.store(list.size());
    };
    // Comes after the link-pending step, since a linking pass may have just added a request. Once
    // this is done, an item of the material the worker already took is the current one or
    // completed.
    removeItems(m_Requests, m_RequestLock, m_RequestCount);
    {
        MutexLock lock(m_CurrentLock);
        // Compares linked data, not materials: materials linked together share one render handle,
        // so rendering a sibling also has to finish first. The lock is dropped while sleeping
        // because the worker needs it to clear the current item.
        while (m_Current != nullptr && m_Current->material->GetLinkedData() == material.GetLinkedData())
        {
            m_CurrentLock.Unlock();
            Thread::Sleep(kQueuePause);
            m_CurrentLock.Lock();
        }
    }
    // Every completed item of the material: each keeps its textures by pointer.
    removeItems(m_Completed, m_CompletedLock, m_CompletedCount);
    // Staged items too: the load test reads their material.
    removeItems(m_Staged, m_StagedLock, m_StagedCount);
    {
        MutexLock lock(m_WorkerMaterialLock);
        if (m_WorkerMaterial == &material)
            m_WorkerMaterial = nullptr;
    }
    // From here on IsQueueable refuses the material, and a second removal returns at once.
    material.AddFlags(ProceduralRemoved);
}

// Takes out the whole material, because its items refer to all of its textures together.
void ProceduralGenerationQueue::RemoveTexture(ProceduralTexture& texture)
{
    if (ProceduralMaterial* material = texture.GetMaterialPointer())
        RemoveMaterial(*material);
}

// ---- Looking in ----

size_t ProceduralGenerationQueue::GetAnimatedCount()
{
    MutexLock lock(m_AnimatedLock);
    return m_Animated.size();
}

bool ProceduralGenerationQueue::IsLinkPending(ProceduralMaterial& material)
{
    MutexLock lock(m_LinkPendingLock);
    return QueueContains(m_LinkPending, &material);
}

ProceduralGenerationItem* ProceduralGenerationQueue::FindRequest(ProceduralMaterial& material)
{
    MutexLock lock(m_RequestLock);
    return FindItem(m_Requests, material);
}

// Appended at the back, so Update integrates it after the items already waiting.
void ProceduralGenerationQueue::AppendCompleted(ProceduralGenerationItem* item)
{
    MutexLock lock(m_CompletedLock);
    m_Completed.push_back(item);
    m_CompletedCount.store(m_Completed.size());
}
