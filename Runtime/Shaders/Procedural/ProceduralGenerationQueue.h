#pragma once
// ProceduralGenerationQueue: the one hand-over point between procedural
// materials and the worker that renders their textures with the kit.
// Materials queue linking, staged input values and generation requests from
// the main and the loading thread; the worker links, renders and hands back
// one completed item per request; the main thread integrates completed items
// into their textures once per frame (Update) and steps animated materials.
//
// The queue exists only once EnableProceduralMaterials made it
// (GetProceduralGenerationQueue is null otherwise). It owns its items, the
// kit's render context and the worker thread; materials and textures are
// referenced and leave it through RemoveMaterial before they go.
//
// Locks: one recursive mutex per container, taken one at a time except
// staged -> request (QueueGeneration) and animated -> worker -> link-pending
// (RemoveMaterial, and the worker's linking pass under worker -> link-pending).
// The materials' input mutex comes before all of them.
#include <atomic>
#include <map>
#include <vector>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"

struct LoadProgress;
namespace procedural
{
struct RenderContext;
}

// One request of one material: the input values to apply first (a later value
// for a name replaces the earlier) and, once rendered, one image per texture.
struct ProceduralGenerationItem
{
    ProceduralMaterial* material = nullptr;
    std::map<EngineString, SubstanceValue> inputValues;
    std::map<ProceduralTexture*, ProceduralOutputImage> outputs;

    // Frees the output images' pixels (kMemSubstance).
    void FreeOutputPixels();
};

class ProceduralGenerationQueue
{
public:
    // Completed items one Update integrates beyond the first.
    static constexpr int kIntegrationBudget = 40;

    // Creates the kit's render context; the worker is not started.
    ProceduralGenerationQueue();
    // Stops the worker, destroys every item and releases the render context.
    ~ProceduralGenerationQueue();
    ProceduralGenerationQueue(const ProceduralGenerationQueue&) = delete;
    ProceduralGenerationQueue& operator=(const ProceduralGenerationQueue&) = delete;

    // The kit context linked data is opened in (null when the kit refused one).
    procedural::RenderContext* GetKitContext() const { return m_KitContext; }

    // ---- The level load ----
    SInt32 GetLoadStamp() const { return m_LoadStamp.load(std::memory_order_acquire); }
    // The loading thread, at the start of a level preload.
    void AdvanceLoadStamp();
    // Nothing queued anywhere (no lock; main thread, for the wake-up).
    bool IsIdle() const;
    // False while a material of the current load stamp is still queued.
    bool IsLoadDone();
    // Returns once IsLoadDone; on the main thread it integrates meanwhile. The
    // record (may be null) is advanced as link-pending materials are linked.
    void WaitForLoadCompletion(LoadProgress* progress);

    // ---- Main thread ----
    // Wakes the worker when work waits, drops staged values no request took,
    // steps animated materials (mode 0, not while waiting), integrates up to
    // 41 completed items; mode 1 also drops every request.
    void Update(int mode);

    // ---- Materials (main and loading thread) ----
    // Stages or applies one input value.
    void QueueInputValue(ProceduralMaterial& material, const EngineString& name, const SubstanceValue& value);
    // One request per material; an unlinked material is queued for linking instead.
    void QueueGeneration(ProceduralMaterial& material);
    // Adds the material to the link-pending materials (staged values applied first).
    void QueueForLinking(ProceduralMaterial& material);
    // Adds an animated material to the $time updates.
    void RegisterAnimated(ProceduralMaterial& material);
    // Removes every trace of the material (waits while the worker renders its
    // linked data); once removed, a material is never queued again.
    void RemoveMaterial(ProceduralMaterial& material);
    // RemoveMaterial of the texture's material, when it has one.
    void RemoveTexture(ProceduralTexture& texture);

    // ---- The worker ----
    // Starts the thread (nothing when running).
    void StartWorker();
    // Joins the thread after its current step (nothing when stopped).
    void StopWorker();
    bool IsWorkerRunning() const { return m_Worker.IsRunning(); }
    // One pass of the worker's work on the calling thread, with the thread
    // stopped (tests): links the link-pending materials, renders every request.
    void RunWorkerPass();

    // ---- Looking in (tests) ----
    size_t GetLinkPendingCount() const { return m_LinkPendingCount.load(); }
    size_t GetStagedCount() const { return m_StagedCount.load(); }
    size_t GetRequestCount() const { return m_RequestCount.load(); }
    size_t GetCompletedCount() const { return m_CompletedCount.load(); }
    size_t GetAnimatedCount();
    bool IsLinkPending(ProceduralMaterial& material);
    // The request item of the material (null when none); the queue keeps it.
    ProceduralGenerationItem* FindRequest(ProceduralMaterial& material);
    // Appends a completed item (the queue takes it).
    void AppendCompleted(ProceduralGenerationItem* item);

private:
    typedef std::vector<ProceduralGenerationItem*> ItemList;

    static ProceduralGenerationItem* FindItem(ItemList& list, ProceduralMaterial& material);
    static void DestroyItem(ProceduralGenerationItem* item);
    // A request for the material unless it has one (staged values join it).
    void AddRequest(ProceduralMaterial& material);
    static bool IsQueueable(ProceduralMaterial& material);

    // The worker (ProceduralGenerationWorker.cpp).
    static SInt32 WorkerMain(void* queue);
    // Links every link-pending material; true when there were any.
    bool WorkerLinkPending();
    // Renders the oldest request; false when there was none.
    bool WorkerRenderNextRequest();
    void WorkerRender(ProceduralGenerationItem& item);
    bool HasWorkerWork();

    procedural::RenderContext* m_KitContext = nullptr;
    std::atomic<SInt32> m_LoadStamp{0};

    ItemList m_Staged;
    ItemList m_Requests;
    ItemList m_Completed;
    std::vector<ProceduralMaterial*> m_LinkPending;
    std::vector<ProceduralMaterial*> m_Animated;
    ProceduralGenerationItem* m_Current = nullptr;
    ProceduralMaterial* m_WorkerMaterial = nullptr;
    // What IsIdle reads without a lock, written under each container's lock.
    std::atomic<size_t> m_StagedCount{0};
    std::atomic<size_t> m_RequestCount{0};
    std::atomic<size_t> m_CompletedCount{0};
    std::atomic<size_t> m_LinkPendingCount{0};
    std::atomic<bool> m_HasCurrent{false};

    Mutex m_RequestLock;
    Mutex m_CompletedLock;
    Mutex m_CurrentLock;
    Mutex m_LinkPendingLock;
    Mutex m_StagedLock;
    Mutex m_WorkerMaterialLock;
    Mutex m_WorkerLock;
    Mutex m_AnimatedLock;

    // Callers inside WaitForLoadCompletion (the waiting flag is this above 0).
    std::atomic<SInt32> m_Waiting{0};
    Semaphore m_WakeSemaphore;
    // 1 from the post until the worker goes back to waiting; compare-and-swap only.
    std::atomic<SInt32> m_WakeFlag{0};
    Thread m_Worker;
    std::atomic<bool> m_StopWorker{false};
};

// The queue, or null while procedural materials are not enabled.
ProceduralGenerationQueue* GetProceduralGenerationQueue();
// Installs the instance (null: none); the caller keeps it (EnableProceduralMaterials).
void SetProceduralGenerationQueue(ProceduralGenerationQueue* queue);
