// The generation worker: a thread over the kit that links the link-pending
// materials, renders the requests oldest first and hands back one completed
// item per request. It takes the input mutex before any queue lock, never
// the object registry's lock, and sleeps on the wake semaphore when idle.
#include <algorithm>
#include <cstring>
#include "Platform/Procedural/Procedural.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/Procedural/PackSubstances.h"
#include "Runtime/Shaders/Procedural/ProceduralGenerationQueue.h"

namespace
{
constexpr UInt32 kWorkerMissingInput = 0xFFFFFFFFu;

bool WorkerWantsGeneration(ProceduralMaterial& material)
{
    // Lazy behaviours link for a generation only when one was asked for.
    const SInt32 behavior = material.GetLoadingBehavior();
    const bool lazy = behavior == kProceduralLoadNothing || behavior == kProceduralLoadLazyTrackChanges;
    return !lazy || material.HasFlag(ProceduralLinkQueuedLazily);
}
} // namespace

void ProceduralGenerationQueue::StartWorker()
{
    if (m_Worker.IsRunning())
        return;
    m_StopWorker.store(false);
    m_WakeFlag.store(0);
    m_Worker.SetName("Procedural generation");
    m_Worker.StartThread(&ProceduralGenerationQueue::WorkerMain, this);
}

void ProceduralGenerationQueue::StopWorker()
{
    if (m_Worker.IsRunning())
    {
        m_StopWorker.store(true);
        m_WakeSemaphore.Signal();
        m_Worker.WaitForExit(false);
    }
    // Nobody waits now: the next update posts again.
    m_WakeFlag.store(0);
}

bool ProceduralGenerationQueue::HasWorkerWork()
{
    return m_LinkPendingCount.load() != 0 || m_RequestCount.load() != 0;
}

void ProceduralGenerationQueue::RunWorkerPass()
{
    while (true)
    {
        const bool linked = WorkerLinkPending();
        const bool rendered = WorkerRenderNextRequest();
        if (!linked && !rendered)
            break;
    }
}

SInt32 ProceduralGenerationQueue::WorkerMain(void* userData)
{
    ProceduralGenerationQueue& queue = *static_cast<ProceduralGenerationQueue*>(userData);
    while (!queue.m_StopWorker.load())
    {
        queue.m_WakeSemaphore.WaitForSignal();
        while (!queue.m_StopWorker.load())
        {
            const bool linked = queue.WorkerLinkPending();
            const bool rendered = queue.WorkerRenderNextRequest();
            if (linked || rendered)
                continue;
            // Back to waiting; work that came after the last look is taken
            // now when no post for it is on its way.
            queue.m_WakeFlag.store(0, std::memory_order_seq_cst);
            SInt32 expected = 0;
            if (queue.HasWorkerWork() && queue.m_WakeFlag.compare_exchange_strong(expected, 1))
                continue;
            break;
        }
    }
    return 0;
}

bool ProceduralGenerationQueue::WorkerLinkPending()
{
    if (m_LinkPendingCount.load() == 0)
        return false;
    MutexLock input(ProceduralMaterial::GetInputMutex());
    MutexLock worker(m_WorkerLock);
    std::vector<ProceduralMaterial*> materials;
    {
        MutexLock lock(m_LinkPendingLock);
        materials = m_LinkPending;
    }
    if (materials.empty())
        return false;
    PackSubstances(materials);
    // Requests first, then out of the pending list: a load test in between
    // finds the material in one of them.
    for (ProceduralMaterial* material : materials)
    {
        if (material->GetLinkedData() == nullptr || !WorkerWantsGeneration(*material))
            continue;
        material->ClearFlags(ProceduralLinkQueuedLazily);
        AddRequest(*material);
    }
    MutexLock lock(m_LinkPendingLock);
    for (ProceduralMaterial* material : materials)
        m_LinkPending.erase(std::remove(m_LinkPending.begin(), m_LinkPending.end(), material), m_LinkPending.end());
    m_LinkPendingCount.store(m_LinkPending.size());
    return true;
}

bool ProceduralGenerationQueue::WorkerRenderNextRequest()
{
    ProceduralGenerationItem* item = nullptr;
    {
        // Current before the request leaves the list: a removal in between
        // finds it in one place or the other.
        MutexLock requests(m_RequestLock);
        if (m_Requests.empty())
            return false;
        item = m_Requests.front();
        MutexLock current(m_CurrentLock);
        m_Current = item;
        m_HasCurrent.store(true);
        m_Requests.erase(m_Requests.begin());
        m_RequestCount.store(m_Requests.size());
    }
    {
        MutexLock lock(m_WorkerMaterialLock);
        m_WorkerMaterial = item->material;
    }
    WorkerRender(*item);
    {
        MutexLock lock(m_CompletedLock);
        m_Completed.push_back(item);
        m_CompletedCount.store(m_Completed.size());
    }
    {
        MutexLock lock(m_CurrentLock);
        m_Current = nullptr;
        m_HasCurrent.store(false);
    }
    MutexLock lock(m_WorkerMaterialLock);
    m_WorkerMaterial = nullptr;
    return true;
}

void ProceduralGenerationQueue::WorkerRender(ProceduralGenerationItem& item)
{
    MutexLock input(ProceduralMaterial::GetInputMutex());
    ProceduralMaterial& material = *item.material;
    // Values first: one of them may relink the material.
    for (const auto& value : item.inputValues)
        material.SetInputValue(value.first, value.second);
    procedural::RenderHandle* handle = material.GetLinkedHandle();
    if (handle == nullptr || material.HasFlag(ProceduralBroken))
        return;
    for (SubstanceInput& input : material.GetInputs())
    {
        // The kit refuses values outside its own limits; the input keeps its last value there.
        if (input.internalIndex != kWorkerMissingInput && SubstanceInputComponentCount(input.internalType) > 0)
            procedural::RenderHandleSetInput(handle, input.internalIndex, input.value.scalar);
        input.flags &= ~UInt32(kSubstanceInputChanged | kSubstanceInputNeedsPush);
    }
    if (procedural::RenderHandleCompute(handle) != 0)
        return;
    for (ProceduralTexture* texture : material.GetTextures())
    {
        if (texture == nullptr)
            continue;
        const TextureFormat format = texture->GetTextureFormat();
        if (format != kTexFormatRGBA32 && format != kTexFormatARGB32)
            continue; // the kit renders 4-byte pixels only
        procedural::RenderedOutput rendered{};
        if (procedural::RenderHandleGetOutput(handle, UInt32(texture->GetSubstanceTextureUID()), &rendered) != 0)
            continue;
        const int mipCount = material.GetGenerateMipmaps() ? rendered.mipCount : 1;
        const int size = CalculateMipMapOffset(rendered.width, rendered.height, format, mipCount);
        if (size <= 0 || size_t(size) > rendered.size)
            continue;
        const UInt32 options = kAllocateOptionReturnNullIfOutOfMemory;
        void* memory = MallocWithLabel(size_t(size), 16, kMemSubstance, options, __FILE__, __LINE__);
        UInt8* pixels = static_cast<UInt8*>(memory);
        if (pixels == nullptr)
            continue;
        std::memcpy(pixels, rendered.pixels, size_t(size));
        ProceduralOutputImage& image = item.outputs[texture];
        VELMO_FREE(kMemSubstance, image.pixels);
        image.pixels = pixels;
        image.width = rendered.width;
        image.height = rendered.height;
        image.mipCount = UInt8(mipCount);
    }
}
