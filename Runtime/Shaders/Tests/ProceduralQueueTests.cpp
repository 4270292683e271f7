/*
 * Checks the queue that links, renders and integrates procedural materials, and the hooks through
 * which the player drives it. A material enters as link pending or as a request, a worker pass
 * turns it into a completed item, and an update on the main thread integrates that item into its
 * textures. Most tests run both halves on their own thread through GenerateNow, so the counts
 * between the steps are exact; a few start the real worker and wait for it. The tests share one
 * global queue, which the fixture's TearDown empties, so a test that swaps the queue or the hooks
 * must put them back before it ends.
 */
#include <chrono>
#include "Platform/Apple/MachSemaphore.h"
#include "Runtime/Scene/TextureModuleHooks.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Shaders/Tests/ProceduralTestSupport.h"
#include "Runtime/Textures/ProceduralMaterialHooks.h"

using namespace proceduraltest;

namespace
{
// Adds to the shared fixture a material that is already past linking, since a linked material
// takes new input values by another path than an unlinked one.
class ProceduralQueueTest : public ProceduralTest
{
protected:
    // A linked Bricks material showing the solid tint output, its first generation integrated.
    ProceduralMaterial& MakeLinkedMaterial(ProceduralTexture*& texture, UInt32 flags = ProceduralKeepPixels)
    {
        // One package serves the whole test, however many linked materials it makes.
        if (m_Package == nullptr)
            m_Package = &MakePackage();
        texture = &MakeTexture(kSolidOutput);
        ProceduralMaterial& material = MakeMaterial(m_Package, "Bricks", {texture}, BricksInputs(), flags);
        // Runs the worker's pass and the update on this thread, so the material comes back linked
        // and with no completed item left; tests can count their own items from zero.
        GenerateNow();
        EXPECT_NE(material.GetLinkedData(), nullptr);
        EXPECT_EQ(Queue().GetCompletedCount(), 0u);
        return material;
    }
    // Where the value lands depends on the material's state: on the input itself while it is
    // unlinked or link pending, in a waiting request, or else among the staged values. Alpha stays
    // 1.
    static void SetTint(ProceduralMaterial& material, float r, float g, float b)
    {
        const float tint[4] = {r, g, b, 1};
        material.SetInputValueQueued("tint", tint);
    }
    // The first pixel of the texture's kept copy (RGBA).
    static std::vector<int> FirstPixel(const ProceduralTexture& texture)
    {
        // The copy is there for materials made with ProceduralKeepPixels. Without four bytes to
        // read the result is empty, so a comparison fails instead of reading past the end.
        const std::vector<UInt8>& pixels = texture.GetBakedData();
        if (pixels.size() < 4)
            return {};
        return {pixels[0], pixels[1], pixels[2], pixels[3]};
    }
    // Plays the player's frame step until the texture is generated, at most 10 s.
    bool UpdateUntilGenerated(ProceduralTexture& texture)
    {
        // A steady clock keeps the limit at ten seconds even if the system time is changed
        // meanwhile.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (texture.GetUploadState() != ProceduralTexture::kUploadGenerated)
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // Integration happens in this call, on the calling thread; the worker alone would
            // never bring the texture to the generated state.
            GetTextureModuleHooks().UpdateProceduralTextureQueue(false);
            Thread::Sleep(0.001);
        }
        return true;
    }

    // Made through Make, so the fixture's DestroyAll destroys it; not to be deleted here.
    SubstanceArchive* m_Package = nullptr;
};

TEST_F(ProceduralQueueTest, WithoutTheQueueThePlayersStepsTouchNothing)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& texture = MakeTexture(kSolidOutput);
    MakeMaterial(&package, "Bricks", {&texture}, BricksInputs());
    ASSERT_EQ(Queue().GetLinkPendingCount(), 1u);
    // Taken before the hooks run: a level load that reached the queue would raise the stamp by
    // one.
    const SInt32 stamp = Queue().GetLoadStamp();

    // Queue() dereferences the global pointer, so the queue has to be remembered here and must not
    // be asked for through Queue() while the global is null.
    ProceduralGenerationQueue* queue = &Queue();
    ProceduralMaterialHooks& installed = GetProceduralMaterialHooks();
    TextureModuleHooks& player = GetTextureModuleHooks();
    // The first round keeps the hooks and takes away the queue, the second takes away both.
    for (bool hooksInstalled : {true, false})
    {
        // The dormant player: no queue (and, as shipped, not even the hooks).
        if (!hooksInstalled)
            SetProceduralMaterialHooks(nullptr);
        SetProceduralGenerationQueue(nullptr);
        // No progress step gives -1, so an untouched output can be told from one written as 0.
        float output = -1.0f;
        LoadProgress progress;
        progress.output = &output;
        player.BeginProceduralTexturesLevelLoad();
        // These checks must stay EXPECT: an ASSERT would return with the global queue still null,
        // and TearDown dereferences it.
        EXPECT_FALSE(player.IsProceduralTextureQueueBusy());
        player.UpdateProceduralTextureQueue(false);
        player.GenerateProceduralTextures(progress);
        EXPECT_EQ(output, -1.0f);
        EXPECT_EQ(progress.total, 0);
        SetProceduralGenerationQueue(queue);
        SetProceduralMaterialHooks(&installed);
        EXPECT_EQ(Queue().GetLoadStamp(), stamp);
        EXPECT_EQ(Queue().GetLinkPendingCount(), 1u);
    }
}

TEST_F(ProceduralQueueTest, ThePlayersStepsReachTheQueue)
{
    TextureModuleHooks& player = GetTextureModuleHooks();
    const SInt32 stamp = Queue().GetLoadStamp();
    player.BeginProceduralTexturesLevelLoad();
    EXPECT_EQ(Queue().GetLoadStamp(), stamp + 1);

    SubstanceArchive& package = MakePackage();
    ProceduralTexture& texture = MakeTexture(kSolidOutput);
    ProceduralMaterial& material = MakeMaterial(&package, "Bricks", {&texture}, BricksInputs());
    // A material takes the queue's stamp when it loads, which is why the level load has to begin
    // before the material is made.
    EXPECT_EQ(material.GetLoadStamp(), stamp + 1);
    EXPECT_TRUE(player.IsProceduralTextureQueueBusy());
    // Links and renders on this thread but leaves the result in the completed list, which still
    // counts as busy until an update integrates it.
    Queue().RunWorkerPass();
    EXPECT_TRUE(player.IsProceduralTextureQueueBusy()); // completed, not yet integrated
    player.UpdateProceduralTextureQueue(false);
    EXPECT_FALSE(player.IsProceduralTextureQueueBusy());
    EXPECT_EQ(texture.GetUploadState(), ProceduralTexture::kUploadGenerated);

    // Materials of an earlier load do not hold the next one up.
    player.BeginProceduralTexturesLevelLoad();
    // The material carries stamp + 1 while the queue is now at stamp + 2, so its request is queued
    // yet not counted as part of the current load.
    material.RebuildTextures();
    EXPECT_EQ(Queue().GetRequestCount(), 1u);
    EXPECT_FALSE(player.IsProceduralTextureQueueBusy());
}

TEST_F(ProceduralQueueTest, OneUpdateIntegratesTheBudgetAndOneMore)
{
    ProceduralTexture* texture = nullptr;
    ProceduralMaterial& material = MakeLinkedMaterial(texture);
    for (int i = 0; i < 50; ++i)
    {
        // The items have no outputs, so this counts items taken per update and nothing else. They
        // are handed over by pointer and not deleted here.
        ProceduralGenerationItem* item = new ProceduralGenerationItem();
        item->material = &material;
        Queue().AppendCompleted(item);
    }
    Queue().Update(0);
    // 50 items less the 9 left makes 41 integrated in one update: a budget of 40 and one more. The
    // next update takes the remaining 9.
    EXPECT_EQ(Queue().GetCompletedCount(), 9u);
    Queue().Update(0);
    EXPECT_EQ(Queue().GetCompletedCount(), 0u);
}

TEST_F(ProceduralQueueTest, StagedValuesReachTheWorkerOnlyWithARequestOfTheSameFrame)
{
    ProceduralTexture* texture = nullptr;
    ProceduralMaterial& material = MakeLinkedMaterial(texture);
    EXPECT_EQ(FirstPixel(*texture), (std::vector<int>{255, 0, 0, 255}));

    // Staged and not asked for before the frame's update: lost.
    SetTint(material, 0, 1, 0);
    EXPECT_EQ(Queue().GetStagedCount(), 1u);
    // An update throws away staged values that no request has picked up, so the rebuild after it
    // renders the old red tint.
    Queue().Update(0);
    EXPECT_EQ(Queue().GetStagedCount(), 0u);
    material.RebuildTextures();
    GenerateNow();
    EXPECT_EQ(FirstPixel(*texture), (std::vector<int>{255, 0, 0, 255}));

    // Staged, then asked for: it goes with the request.
    SetTint(material, 0, 1, 0);
    // Moves the staged tint into the new request, out of reach of the next update's clearing. The
    // tint 0, 1, 0, 1 then comes out as the pixel 0, 255, 0, 255.
    material.RebuildTextures();
    EXPECT_EQ(Queue().GetStagedCount(), 0u);
    EXPECT_EQ(Queue().GetRequestCount(), 1u);
    GenerateNow();
    EXPECT_EQ(FirstPixel(*texture), (std::vector<int>{0, 255, 0, 255}));
}

TEST_F(ProceduralQueueTest, ARequestKeepsTheLastValueOfAnInputAndIsOnePerMaterial)
{
    ProceduralTexture* texture = nullptr;
    ProceduralMaterial& material = MakeLinkedMaterial(texture);
    material.RebuildTextures();
    material.RebuildTextures();
    EXPECT_EQ(Queue().GetRequestCount(), 1u);
    // With a request already waiting, both values end up in it under the same input name. The
    // second replaces the first, so one entry is left, with blue at 1.
    SetTint(material, 0, 1, 0);
    SetTint(material, 0, 0, 1);
    ProceduralGenerationItem* request = Queue().FindRequest(material);
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->inputValues.size(), 1u);
    EXPECT_EQ(request->inputValues["tint"].scalar[2], 1.0f);
    GenerateNow();
    EXPECT_EQ(FirstPixel(*texture), (std::vector<int>{0, 0, 255, 255}));
}

TEST_F(ProceduralQueueTest, ValuesOfAnUnlinkedOrLinkPendingMaterialApplyAtOnce)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& texture = MakeTexture(kSolidOutput);
    ProceduralMaterial& material = MakeMaterial(&package, "Bricks", {&texture}, BricksInputs());
    ASSERT_TRUE(Queue().IsLinkPending(material));
    // No worker pass has run, so there is no linked data to stage against; the value goes straight
    // into the material's input and will be there when it is linked.
    SetTint(material, 0, 0, 1);
    EXPECT_EQ(material.FindInput("tint")->value.scalar[2], 1.0f);
    EXPECT_EQ(Queue().GetStagedCount(), 0u);
}

TEST_F(ProceduralQueueTest, StagedValuesOfAMaterialQueuedForLinkingApplyFirst)
{
    ProceduralTexture* texture = nullptr;
    ProceduralMaterial& material = MakeLinkedMaterial(texture);
    // Must come before the linked data is released: on an unlinked material the value would apply
    // at once and nothing would be staged.
    SetTint(material, 0, 1, 0);
    material.ReleaseLinkedData();
    // Queueing writes the staged tint into the material's input first. Left staged, it would be
    // lost at the next update.
    Queue().QueueForLinking(material);
    EXPECT_EQ(Queue().GetStagedCount(), 0u);
    EXPECT_EQ(material.FindInput("tint")->value.scalar[1], 1.0f);
    EXPECT_TRUE(Queue().IsLinkPending(material));
}

TEST_F(ProceduralQueueTest, LazyMaterialsLinkForAGenerationOnly)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& texture = MakeTexture(kSolidOutput);
    ProceduralMaterial& material =
        MakeMaterial(&package, "Bricks", {&texture}, BricksInputs(), 0, kProceduralLoadLazyTrackChanges);
    EXPECT_FALSE(Queue().IsLinkPending(material));
    // Loading with the lazy behaviour queued nothing; asking for a generation is what queues the
    // link, and the flag marks that it came about this way.
    material.RebuildTextures();
    EXPECT_TRUE(material.HasFlag(ProceduralLinkQueuedLazily));
    EXPECT_TRUE(Queue().IsLinkPending(material));
    // One pass is enough for both the link and the render.
    GenerateNow();
    EXPECT_FALSE(material.HasFlag(ProceduralLinkQueuedLazily));
    EXPECT_EQ(texture.GetUploadState(), ProceduralTexture::kUploadGenerated);
}

TEST_F(ProceduralQueueTest, WaitingWithNothingQueuedReturnsAndWritesNothing)
{
    float output = -1.0f;
    LoadProgress progress;
    progress.output = &output;
    // The worker is stopped here, so a wait that did not return early for an empty queue would
    // have nobody to finish it.
    Queue().WaitForLoadCompletion(&progress);
    EXPECT_EQ(output, -1.0f);
    EXPECT_EQ(progress.total, 0);
}

TEST_F(ProceduralQueueTest, WaitingOnTheMainThreadIntegratesAndAdvancesTheProgress)
{
    // Starts a new load, so that the two materials made below carry its stamp and the wait counts
    // them.
    Queue().AdvanceLoadStamp();
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& first = MakeTexture(kSolidOutput);
    ProceduralTexture& second = MakeTexture(kCheckerOutput);
    MakeMaterial(&package, "Bricks", {&first}, BricksInputs());
    MakeMaterial(&package, "Bricks", {&second}, BricksInputs());
    // Started after both materials are queued. No update runs before the wait, so a material the
    // worker finishes early is still waiting for integration and the total is 2 either way.
    Queue().StartWorker();
    float output = -1.0f;
    LoadProgress progress;
    progress.output = &output;
    progress.scale = 0.5f;
    Queue().WaitForLoadCompletion(&progress);
    EXPECT_EQ(progress.total, 2);
    EXPECT_EQ(progress.current, 2);
    // Two of two done, times the scale of 0.5.
    EXPECT_EQ(output, 0.5f);
    EXPECT_EQ(first.GetUploadState(), ProceduralTexture::kUploadGenerated);
    EXPECT_EQ(second.GetUploadState(), ProceduralTexture::kUploadGenerated);
}

TEST_F(ProceduralQueueTest, ProgressNeverPassesItsTotal)
{
    struct Case
    {
        SInt32 total, advance, current;
        float output;
    };
    // One of 4 gives 0.25. Advancing by 9 stops at the total of 4 and gives 1. With a total of 0
    // the current stays 0 and the output is 1, with no division by zero.
    const Case cases[] = {{4, 1, 1, 0.25f}, {4, 9, 4, 1.0f}, {0, 3, 0, 1.0f}};
    for (const Case& c : cases)
    {
        float output = -1.0f;
        LoadProgress progress;
        progress.output = &output;
        progress.total = c.total;
        progress.Advance(c.advance);
        EXPECT_EQ(progress.current, c.current) << c.total << " + " << c.advance;
        EXPECT_EQ(output, c.output) << c.total << " + " << c.advance;
    }
}

TEST_F(ProceduralQueueTest, RemovingTwiceDoesNothingTheSecondTime)
{
    ProceduralTexture* texture = nullptr;
    ProceduralMaterial& material = MakeLinkedMaterial(texture);
    material.AddFlags(ProceduralAnimated);
    Queue().RegisterAnimated(material);
    material.RebuildTextures();
    ASSERT_EQ(Queue().GetAnimatedCount(), 1u);
    // One call takes the material out of the animated list and drops its request, and sets the
    // flag that makes a later removal return early.
    Queue().RemoveMaterial(material);
    EXPECT_TRUE(material.HasFlag(ProceduralRemoved));
    EXPECT_EQ(Queue().GetAnimatedCount(), 0u);
    EXPECT_EQ(Queue().GetRequestCount(), 0u);
    // Put back by hand: the second removal leaves it, the material being removed already.
    Queue().AppendCompleted(new ProceduralGenerationItem{&material, {}, {}});
    Queue().RemoveMaterial(material);
    EXPECT_EQ(Queue().GetCompletedCount(), 1u);
    // The item put back still points at the material and removal no longer takes it, so this
    // update must clear it before TearDown destroys the material.
    Queue().Update(0);
}

TEST_F(ProceduralQueueTest, ARemovedMaterialIsNotQueuedAgain)
{
    // Its texture went first and took the material out of the queue; queued
    // again, it would stay behind after its own destruction.
    ProceduralTexture* texture = nullptr;
    ProceduralMaterial& material = MakeLinkedMaterial(texture);
    ProceduralTexture& other = MakeTexture(kCheckerOutput);
    // The link back to the material is what lets the destruction of this texture remove it from
    // the queue.
    other.SetMaterial(&material);
    DestroyObjectChecked(&other);
    ASSERT_TRUE(material.HasFlag(ProceduralRemoved));
    // From here each way into the queue is tried in turn: a request, a staged value, linking and
    // animation. The removed flag has to stop them all.
    material.RebuildTextures();
    SetTint(material, 0, 1, 0);
    material.ReleaseLinkedData();
    Queue().QueueForLinking(material);
    material.AddFlags(ProceduralAnimated);
    Queue().RegisterAnimated(material);
    EXPECT_EQ(Queue().GetRequestCount(), 0u);
    EXPECT_EQ(Queue().GetStagedCount(), 0u);
    EXPECT_EQ(Queue().GetLinkPendingCount(), 0u);
    EXPECT_EQ(Queue().GetAnimatedCount(), 0u);
}

TEST_F(ProceduralQueueTest, RemovalTakesTheStagedAndEveryCompletedItemOfTheMaterial)
{
    ProceduralTexture* texture = nullptr;
    ProceduralMaterial& material = MakeLinkedMaterial(texture);
    SetTint(material, 0, 1, 0);
    ASSERT_EQ(Queue().GetStagedCount(), 1u);
    // Two items, so a removal that stopped at the first match would leave one pointing at the
    // destroyed texture.
    for (int i = 0; i < 2; ++i)
    {
        ProceduralGenerationItem* item = new ProceduralGenerationItem();
        item->material = &material;
        ProceduralOutputImage& image = item->outputs[texture];
        // Two by two pixels of four bytes make the 16 bytes, with a single level. The buffer goes
        // along with the item and is not freed here.
        image.pixels = static_cast<UInt8*>(VELMO_MALLOC(kMemSubstance, 16));
        image.width = image.height = 2;
        image.mipCount = 1;
        Queue().AppendCompleted(item);
    }
    // The texture goes: none of its images may be integrated afterwards.
    DestroyObjectChecked(texture);
    EXPECT_EQ(Queue().GetCompletedCount(), 0u);
    EXPECT_EQ(Queue().GetStagedCount(), 0u);
    EXPECT_TRUE(Queue().IsLoadDone());
    // Would touch the destroyed texture if an item had survived the removal.
    Queue().Update(0);
}

TEST_F(ProceduralQueueTest, AnimatedMaterialsFollowTheFrameTime)
{
    ProceduralTexture* texture = nullptr;
    // Replaces the default flags, so this material keeps no pixels and FirstPixel has nothing to
    // read.
    ProceduralMaterial& material = MakeLinkedMaterial(texture, ProceduralAnimated);
    Queue().RegisterAnimated(material);
    EXPECT_EQ(Queue().GetAnimatedCount(), 1u);
    const float now = float(GetTimeManager().GetCurTime());
    // Puts the last step a second back, so that the material is due at this update.
    material.SetLastAnimationTime(now - 1.0f);
    Queue().Update(0);
    ProceduralGenerationItem* request = Queue().FindRequest(material);
    ASSERT_NE(request, nullptr);
    // The input receives the frame time itself, not the second that has passed. The exact
    // comparison holds because the time is read from the same time manager within one frame.
    EXPECT_EQ(request->inputValues["$time"].scalar[0], now);
    // Stopping the preload drops the requests.
    Queue().Update(1);
    EXPECT_EQ(Queue().GetRequestCount(), 0u);
}

TEST_F(ProceduralQueueTest, TheWorkerThreadGeneratesWhatThePlayerQueues)
{
    Queue().StartWorker();
    ASSERT_TRUE(Queue().IsWorkerRunning());
    ProceduralTexture* texture = nullptr;
    if (m_Package == nullptr)
        m_Package = &MakePackage();
    ProceduralTexture& solid = MakeTexture(kSolidOutput);
    texture = &solid;
    // MakeLinkedMaterial is not used here because it would link and render on the test's own
    // thread instead of leaving that to the worker.
    ProceduralMaterial& material = MakeMaterial(m_Package, "Bricks", {texture}, BricksInputs(), ProceduralKeepPixels);
    ASSERT_TRUE(UpdateUntilGenerated(*texture));
    EXPECT_EQ(FirstPixel(*texture), (std::vector<int>{255, 0, 0, 255}));

    // Again after the worker went back to waiting: it is woken once more.
    for (int round = 0; round < 3; ++round)
    {
        // Takes the texture out of the generated state; otherwise the wait below would return at
        // once with the previous round's result.
        texture->UnloadFromGfxDevice(false);
        // Blue, green, blue over the three rounds. No update may come between this and the
        // rebuild, or the staged tint would be dropped.
        SetTint(material, 0, round == 1 ? 1.0f : 0.0f, round == 1 ? 0.0f : 1.0f);
        material.RebuildTextures();
        ASSERT_TRUE(UpdateUntilGenerated(*texture)) << round;
    }
    EXPECT_EQ(FirstPixel(*texture), (std::vector<int>{0, 0, 255, 255}));
}

TEST_F(ProceduralQueueTest, AMaterialDestroyedWhileTheWorkerRendersWaitsForIt)
{
    SubstanceArchive& package = MakePackage();
    std::vector<ProceduralMaterial*> materials;
    for (int i = 0; i < 8; ++i)
    {
        ProceduralTexture& texture = MakeTexture(kNoiseOutput);
        materials.push_back(&MakeMaterial(&package, "Bricks", {&texture}, BricksInputs()));
    }
    Queue().StartWorker();
    // Wakes the worker, so that the destruction below can meet it at any stage of its work.
    Queue().Update(0);
    // Destroyed one by one while the worker links and renders them.
    for (ProceduralMaterial* material : materials)
    {
        // Has to hold until the worker is done with this material, and must leave no entry that
        // the following update would integrate.
        DestroyObjectChecked(material);
        Queue().Update(0);
    }
    // With the worker stopped the counts can no longer change while they are compared.
    Queue().StopWorker();
    EXPECT_EQ(Queue().GetLinkPendingCount(), 0u);
    EXPECT_EQ(Queue().GetRequestCount(), 0u);
    EXPECT_EQ(Queue().GetCompletedCount(), 0u);
}
TEST_F(ProceduralQueueTest, AFailedWakeIsReportedAndChangesNothing)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& texture = MakeTexture(kSolidOutput);
    ProceduralMaterial& material = MakeMaterial(&package, "Bricks", {&texture}, BricksInputs());
    Queue().StopWorker();
    LogCapture log;
    // Set just before the update, whose wake of the worker is the signal that fails; the
    // link-pending material gives it a reason to wake.
    apple::InjectSemaphoreFailure(apple::SemaphoreCall::Signal, apple::kKernResourceShortage);
    Queue().Update(0);
    EXPECT_TRUE(texturetest::HasLoggedError(log, "Failed to post to a semaphore (errno:6)"));
    // The failed wake does not lose the work: the material stays queued.
    EXPECT_TRUE(Queue().IsLinkPending(material));
}
} // namespace
