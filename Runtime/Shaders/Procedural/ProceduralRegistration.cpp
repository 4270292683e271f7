/*
 * Switches procedural material support on and off and bridges the texture module to the generation
 * queue. While enabled, s_OwnedQueue holds the queue and doubles as the enabled flag; the hooks
 * reach the same queue through GetProceduralGenerationQueue and do nothing when that returns null.
 * Enabling publishes the queue before its worker starts and installs the hooks last; disabling
 * undoes the outside links first and deletes the queue at the end.
 */
#include "Runtime/Shaders/Procedural/ProceduralRegistration.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Shaders/Procedural/ProceduralGenerationQueue.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/ProceduralMaterialHooks.h"

namespace
{
// The texture module's procedural steps, over the queue while it exists.
class ProceduralQueueHooks final : public ProceduralMaterialHooks
{
public:
    void UpdateQueue(bool force) override
    {
        if (ProceduralGenerationQueue* queue = GetProceduralGenerationQueue())
            queue->Update(force ? 1 : 0);
    }
    bool IsQueueBusy() override
    {
        ProceduralGenerationQueue* queue = GetProceduralGenerationQueue();
        // Without a queue the answer is false, so a caller polling for completion sees finished
        // work rather than waiting for a worker that does not exist.
        return queue != nullptr && !queue->IsLoadDone();
    }
    void BeginLevelLoad() override
    {
        if (ProceduralGenerationQueue* queue = GetProceduralGenerationQueue())
            queue->AdvanceLoadStamp();
    }
    void WaitForLevelLoad(LoadProgress& progress) override
    {
        if (ProceduralGenerationQueue* queue = GetProceduralGenerationQueue())
            queue->WaitForLoadCompletion(&progress);
    }
    void ReloadAll(bool unload, bool reload) override { ProceduralMaterial::ReloadAll(unload, reload); }
};

ProceduralQueueHooks s_ProceduralQueueHooks;
ProceduralGenerationQueue* s_OwnedQueue = nullptr;
} // namespace

void EnableProceduralMaterials()
{
    if (s_OwnedQueue != nullptr)
        return;
    s_OwnedQueue = new ProceduralGenerationQueue();
    SetProceduralGenerationQueue(s_OwnedQueue);
    // Outlives a disable, so enabling, disabling and enabling again makes a second queue but does
    // not declare the classes twice.
    static bool declared = false;
    if (!declared)
    {
        declared = true;
        // Each after its base (the texture base and the material come from their modules).
        DeclareClass<SubstanceArchive>();
        DeclareClass<ProceduralMaterial>();
        DeclareClass<ProceduralTexture>();
    }
    s_OwnedQueue->StartWorker();
    SetProceduralMaterialHooks(&s_ProceduralQueueHooks);
}

void DisableProceduralMaterials()
{
    if (s_OwnedQueue == nullptr)
        return;
    SetProceduralMaterialHooks(nullptr);
    // The global pointer is cleared before the delete, so code that asks for the queue from here
    // on gets null instead of a dying object.
    SetProceduralGenerationQueue(nullptr);
    delete s_OwnedQueue;
    s_OwnedQueue = nullptr;
}

bool AreProceduralMaterialsEnabled() { return s_OwnedQueue != nullptr; }
