/*
 * Loads a level in two steps. PreloadLevelOperation::Perform reads the shared assets and the level
 * file and leaves the level's objects in an awake queue; IntegrateMainThread then registers and
 * wakes them, replacing the world, adding to it or starting the first level. LoadLevelAsync
 * resolves a name or index to file paths and queues such an operation. A single LevelState
 * remembers the current level, the objects to keep across loads, and a bundle level's name between
 * its request and its integration.
 */
#include "Runtime/Player/LevelLoading.h"
#include <atomic>
#include <set>
#include <utility>
#include "Platform/Managed/GC.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/AbsoluteTime.h"
#include "Runtime/Core/Misc/CallbackArray.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/RadixSort.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Player/ModuleSettingsPush.h"
#include "Runtime/Player/PlayerShell.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/LightmapHooks.h"
#include "Runtime/Scene/ManagerContextLoading.h"
#include "Runtime/Scene/MeshModuleHooks.h"
#include "Runtime/Scene/AudioInterface.h"
#include "Runtime/Scene/ParticleModuleHooks.h"
#include "Runtime/Scene/PhysicsPlayerHooks.h"
#include "Runtime/Scene/ShaderModuleHooks.h"
#include "Runtime/Scene/TextModuleHooks.h"
#include "Runtime/Scene/TextureModuleHooks.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
// DestroyWorld spares game objects with this hide flag; IntegrateLevelSingle sets it on kept
// objects for the length of that call.
constexpr int kDontSaveHideFlag = 4;
constexpr const char* kMainDataFile = "mainData";
constexpr const char* kBundleLevelPrefix = "BuildPlayer-";

struct LevelState
{
    // Stays -1 for a bundle level as well as before any level; loadedFromBundle tells the two
    // apart.
    int loadedLevelIndex = -1;
    // Instance IDs, not pointers, so an entry can outlive its object; IntegrateLevelSingle removes
    // such entries.
    dynamic_array<SInt32> keptObjects;
    bool loadedFromBundle = false;
    EngineString loadedLevelName;
    // Set when GetLevelPathName finds a bundle level and taken over by IntegrateLevelSingle,
    // because the operation itself carries only paths and an index.
    EngineString pendingLevelName;
};

LevelState& State()
{
    static LevelState state;
    return state;
}

// The loading thread's objects reach the main thread before the level's own
// are extracted. Without a preload thread (the default hooks run the
// operation on the main thread) they are integrated here at once.
void IntegrateWhatWasReadSoFar(PersistentManager& manager)
{
    if (CurrentThreadIsMainThread())
        manager.IntegrateAllThreadedObjects();
    else
        manager.RequestIntegrationAndWait();
}

// The level file's objects to read: no global managers; level managers only
// in a single or first-level load (an additive one takes only lightmaps).
void CollectLoadList(PersistentManager& manager, const EngineString& levelPath, int loadMode,
                     dynamic_array<SInt32>& localIdentifiers)
{
    manager.Lock();
    // The lock is held for the whole walk, since the table is read in place from the manager's
    // stream. Without a stream the list stays empty, and Perform then skips the level read.
    SerializedAssetFile* file = manager.GetStream(manager.PathToFileIndex(levelPath, true));
    if (file != nullptr)
        for (const ObjectTableEntry& entry : file->GetObjectTable())
        {
            if (entry.destroyed != 0 || IsDerivedFromClassID(entry.classID, kGlobalGameManagerClassID))
                continue;
            if (IsDerivedFromClassID(entry.classID, kLevelGameManagerClassID) && loadMode == kLoadLevelAdditive &&
                entry.classID != kLightmapSettingsClassID)
                continue;
            localIdentifiers.push_back(entry.localIdentifier);
        }
    manager.Unlock();
}

const char* LightmapsModeName(int mode)
{
    static const char* const kNames[] = {"Single Lightmaps", "Dual Lightmaps", "Directional Lightmaps", "RNM"};
    // A mode outside 0..3 gives an empty name instead of reading past the table.
    return mode >= 0 && mode < 4 ? kNames[mode] : "";
}

// Terrains are script components of the built-in "Terrain" script; they
// shift their own lightmap indices.
void ShiftTerrainLightmapIndices(ObjectAwakeQueue& awakeQueue, int offset)
{
    Object* terrain = GetBuiltinResourceManager().GetResource(kMonoScriptClassID, "Terrain");
    if (terrain == nullptr)
        return;
    MessageHandlerRegistry& messages = GetMessageHandlers();
    // Only behaviours in the awake queue are visited, so terrains that were in the scene before
    // this load keep their indices.
    const int bucket = ObjectAwakeQueue::BucketForClass(kMonoBehaviourClassID);
    for (size_t i = 0; i < awakeQueue.GetBucketSize(bucket); ++i)
    {
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(awakeQueue.GetItem(bucket, i).instanceID));
        if (behaviour == nullptr || behaviour->GetScript() != terrain ||
            !messages.CanHandle(*behaviour, kMonoBehaviourClassID, kShiftLightmapIndex.messageID))
            continue;
        MessageData data = MessageData::Int(offset);
        messages.HandleMessage(*behaviour, kMonoBehaviourClassID, kShiftLightmapIndex.messageID, data);
    }
}

// The difference is taken in raw time units and converted afterwards: 1500000000 nanoseconds give
// 1.5.
double SecondsSince(UInt64 start) { return AbsoluteTimeToNanoseconds(GetAbsoluteTime() - start) * 1e-9; }

void RunLoadedLevelCallbacks() { GetGlobalCallbacks().lists[kDidLoadSceneCallbacks].Invoke(); }

// The tail both a single load's clean-up and the first level share.
void FinishLoadedManagers()
{
    GetPhysicsPlayerHooks().PostLoadPhysicsManager(0);
    // Calls waiting for the end of loading run before the quality settings are applied.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->Update(DelayedCallManager::kAfterLoadingCompleted);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplySettings();
}
} // namespace

// --- PreloadLevelOperation --------------------------------------------------

PreloadLevelOperation::PreloadLevelOperation() : m_PreloadList(kMemSerialization), m_AwakeQueue(kMemSerialization) {}

PreloadLevelOperation::~PreloadLevelOperation() {}

void PreloadLevelOperation::Perform()
{
    UInt64 phaseStart = GetAbsoluteTime();
    PersistentManager& manager = GetPersistentManager();
    TextureModuleHooks& textures = GetTextureModuleHooks();
    textures.BeginProceduralTexturesLevelLoad();
    if (!m_SharedAssetsPath.empty())
    {
        // The object with local identifier 1 is taken as the file's PreloadData. If it is absent
        // or of another class the cast gives null and the preload list stays empty.
        const SInt32 id = manager.GetInstanceIDFromPathAndFileID(m_SharedAssetsPath, 1);
        // An object already in memory is used as it is; the file is read only when this look-up
        // fails.
        Object* object = Object::IDToPointerThreadSafe(id);
        if (object == nullptr)
            object = manager.ReadObjectThreaded(id);
        if (PreloadData* preload = dynamic_cast<PreloadData*>(object))
            for (const PPtr<Object>& asset : preload->m_Assets)
                m_PreloadList.push_back(asset.GetInstanceID());
    }

    dynamic_array<SInt32> loadList(kMemTempAlloc);
    CollectLoadList(manager, m_LevelPath, m_LoadMode, loadList);
    m_Times.read = SecondsSince(phaseStart);
    phaseStart = GetAbsoluteTime();

    float progress = 0.0f;
    LoadProgress record;
    // The record points at a local variable, so it must not be used after this function returns.
    // SetProgress is what publishes the value.
    record.output = &progress;
    // Reading is given the range up to 0.9; IntegrateMainThread sets the final 1.0.
    record.scale = 0.9f;
    // 50 preload assets and 150 level objects make a total of 200. The complete read of the shared
    // file below passes no record and so is not counted.
    record.AddToTotal(static_cast<SInt32>(m_PreloadList.size() + loadList.size()));
    manager.LoadObjectsThreaded(m_PreloadList.data(), static_cast<int>(m_PreloadList.size()), &record);
    SetProgress(progress);

    if (!m_SharedAssetsPath.empty())
    {
        dynamic_array<SInt32> sharedIDs(kMemTempAlloc);
        // The preload list may name only part of the shared file, so the file is then loaded as a
        // whole.
        manager.LoadFileCompletelyThreaded(m_SharedAssetsPath, nullptr, -1, sharedIDs, false, nullptr);
    }
    m_Times.createAndTransfer = SecondsSince(phaseStart);
    // This has to happen before the level is read. Otherwise the shared assets would still be
    // among the threaded objects that MoveThreadedObjectsToQueue collects, and would be woken
    // together with the level's own.
    IntegrateWhatWasReadSoFar(manager);

    phaseStart = GetAbsoluteTime();
    // Held from the level read to the hand-over, so both happen as one step for other threads that
    // use the manager.
    manager.Lock();
    if (!loadList.empty())
    {
        dynamic_array<SInt32> levelIDs(kMemTempAlloc);
        manager.LoadFileCompletelyThreaded(m_LevelPath, loadList.data(), static_cast<int>(loadList.size()), levelIDs,
                                           true, &record);
    }
    manager.MoveThreadedObjectsToQueue(m_AwakeQueue);
    manager.Unlock();
    // Added to the time of the shared assets; the integration between the two reads is left out,
    // because phaseStart was taken again after it.
    m_Times.createAndTransfer += SecondsSince(phaseStart);
    textures.GenerateProceduralTextures(record);
    SetProgress(0.9f);
}

bool PreloadLevelOperation::IntegrateMainThread()
{
    const UInt64 start = GetAbsoluteTime();
    GetTextureModuleHooks().UpdateThreadedTextureUploads();
    switch (m_LoadMode)
    {
    case kLoadLevelSingle: IntegrateLevelSingle(m_LevelIndex, m_LevelPath, m_AwakeQueue, &m_Times.awake); break;
    case kLoadLevelAdditive: IntegrateLevelAdditive(m_LevelPath, m_AwakeQueue, &m_Times.awake); break;
    case kLoadFirstLevel: IntegrateFirstLevel(m_AwakeQueue, &m_Times.awake); break;
    default: break;
    }
    // The awake time was measured inside the integration, so it is taken off here to keep the
    // figures apart: 0.5 s in all with 0.3 s of awake leaves 0.2 s.
    m_Times.integrate = SecondsSince(start) - m_Times.awake;
    m_PreloadList.clear();
    m_AwakeQueue.Clear();
    SetProgress(1.0f);
    // Keeps the results written above ahead of the done flag for a thread that polls it.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    SetDone();
    return true;
}

// --- Level state --------------------------------------------------------------

void ResetLevelState(int loadedLevelIndex)
{
    LevelState& state = State();
    state.keptObjects.clear();
    state.loadedLevelIndex = loadedLevelIndex;
    state.loadedFromBundle = false;
    state.loadedLevelName.clear();
    state.pendingLevelName.clear();
}

void ReleaseLevelState()
{
    // The old buffers go with the temporary.
    LevelState released;
    std::swap(State(), released);
}

bool IsStreamedLevelAvailable(const EngineString& name)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return false;
    // A bundle's level: in its stream's memory, or remapped to its cache entry.
    const EngineString path = kBundleLevelPrefix + name;
    return manager->IsMemoryFile(path) || manager->HasPathRemap(path);
}

bool GetLevelPathName(const EngineString& name, int index, EngineString& levelPath, EngineString& sharedAssetsPath,
                      int& outIndex)
{
    levelPath.clear();
    sharedAssetsPath.clear();
    outIndex = -1;
    BuildSettings* settings = GetBuildSettingsPtr();
    EngineString path;
    // An index of -1 asks for a look-up by name. Bundle levels are tried first, so one hides a
    // build level of the same name. With another index the name serves only the error text.
    if (index == -1)
    {
        if (IsStreamedLevelAvailable(name))
        {
            levelPath = kBundleLevelPrefix + name;
            sharedAssetsPath = levelPath + ".sharedAssets";
            // outIndex stays -1 on this path, which IntegrateLevelSingle later reads as a bundle
            // level.
            State().pendingLevelName = name;
            return true;
        }
        index = settings != nullptr ? settings->GetLevelIndexByName(name) : -1;
    }
    // The index may still be -1 for an unknown name. GetLevelFileName answers that with an empty
    // string, which leads to the error below.
    if (settings != nullptr)
        path = settings->GetLevelFileName(index);
    if (!path.empty() && IsFileCreated(PathToAbsolutePath(path)))
    {
        levelPath = path;
        outIndex = index;
        // The shared file uses the build index itself, while level files count from the second
        // level: index 3 pairs level2 with sharedassets3.assets.
        sharedAssetsPath = FormatString("sharedassets%d.assets", index);
        return true;
    }
    ErrorString(FormatString("Level '%s' (%d) couldn't be loaded because it has not been added to the build "
                             "settings.\nTo add a level to the build settings use the menu File->Build Settings...",
                             name.c_str(), index)
                    .c_str());
    return false;
}

// An object added twice is listed twice; the set in IntegrateLevelSingle merges the entries.
void DontDestroyOnLoad(Object& object) { State().keptObjects.push_back(object.GetInstanceID()); }

const dynamic_array<SInt32>& GetDontDestroyOnLoadObjects() { return State().keptObjects; }

int GetLoadedLevel() { return State().loadedLevelIndex; }

EngineString GetLoadedLevelName()
{
    const LevelState& state = State();
    if (state.loadedLevelIndex >= 0)
    {
        BuildSettings* settings = GetBuildSettingsPtr();
        return settings != nullptr ? settings->GetLevelName(state.loadedLevelIndex) : EngineString();
    }
    return state.loadedFromBundle ? state.loadedLevelName : EngineString();
}

int GetLevelCount()
{
    BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr ? settings->GetLevelCount() : 0;
}

bool IsLoadingLevel()
{
    PreloadManager* manager = GetPreloadManagerPtr();
    return manager != nullptr && manager->IsLoadingOrQueued();
}

// --- Creation -----------------------------------------------------------------

PreloadLevelOperation* CreatePreloadLevelOperation(const EngineString& levelPath, const EngineString& sharedAssetsPath,
                                                   int levelIndex, int loadMode, bool mustCompleteNextFrame)
{
    PreloadLevelOperation* operation = new PreloadLevelOperation();
    operation->m_LevelPath = levelPath;
    operation->m_SharedAssetsPath = sharedAssetsPath;
    operation->m_LevelIndex = levelIndex;
    operation->m_LoadMode = loadMode;
    operation->m_MustCompleteNextFrame = mustCompleteNextFrame;
    // Queued only when its members are set, since the operation may be started from here on.
    GetPreloadManagerHooks().AddToQueue(*operation);
    return operation;
}

PreloadLevelOperation* LoadLevelAsync(const EngineString& name, int index, bool additive, bool mustCompleteNextFrame)
{
    EngineString levelPath, sharedAssetsPath;
    int levelIndex = -1;
    // GetLevelPathName has already logged the reason, so callers need only handle the null.
    if (!GetLevelPathName(name, index, levelPath, sharedAssetsPath, levelIndex))
        return nullptr;
    return CreatePreloadLevelOperation(levelPath, sharedAssetsPath, levelIndex,
                                       additive ? kLoadLevelAdditive : kLoadLevelSingle, mustCompleteNextFrame);
}

// --- Integration --------------------------------------------------------------

void FinishLevelIntegration(const EngineString& levelPath, ObjectAwakeQueue& awakeQueue, double* awakeSeconds)
{
    PersistentManager& manager = GetPersistentManager();
    // A bundle's level file stays open: the bundle closes it at its unload.
    if (!manager.IsMemoryFile(levelPath) && !manager.HasPathRemap(levelPath))
        manager.CloseFile(levelPath);
    const UInt64 start = GetAbsoluteTime();
    awakeQueue.PostLoadAll(3);
    // Covers PostLoadAll alone, not the closing of the file; callers that do not want the time
    // pass null.
    if (awakeSeconds != nullptr)
        *awakeSeconds = SecondsSince(start);
}

void DestroyWorld()
{
    const UInt64 start = GetAbsoluteTime();
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    CollectDerivedObjectPointers(kGameObjectClassID, gameObjects);
    // IDs are kept instead of pointers, because destroying one game object can delete others in
    // the list.
    dynamic_array<SInt32> doomed(kMemTempAlloc);
    for (Object* object : gameObjects)
        if ((object->GetHideFlags() & kDontSaveHideFlag) == 0 && !object->IsPersistent())
            doomed.push_back(object->GetInstanceID());
    // In instance ID order, as the destruction callbacks see it.
    SortInt32(doomed.data(), doomed.size());
    // Roots first, so each hierarchy goes as a whole; then whatever is left.
    for (SInt32 id : doomed)
        if (GameObject* gameObject = static_cast<GameObject*>(Object::IDToPointer(id)))
        {
            // A game object without a transform counts as a root.
            Transform* transform = static_cast<Transform*>(gameObject->GetTransformComponent());
            if (transform == nullptr || transform->GetParent() == nullptr)
                DestroyObjectChecked(gameObject);
        }
    // Only doomed game objects still registered can be destroyed here: intersect
    // the two sorted lists instead of looking every doomed ID up.
    dynamic_array<SInt32> registered(kMemTempAlloc);
    FindAllDerivedObjects(kGameObjectClassID, &registered, true);
    dynamic_array<SInt32> left(kMemTempAlloc);
    // Both lists must ascend by ID. With doomed 2, 5, 9 and registered 1, 5, 7, 9 the index skips
    // 2, matches 5, passes 7 and matches 9, so 5 and 9 are left.
    size_t next = 0;
    for (SInt32 id : registered)
    {
        while (next < doomed.size() && doomed[next] < id)
            ++next;
        if (next < doomed.size() && doomed[next] == id)
            left.push_back(id);
    }
    // Each ID is looked up again, as destroying one entry may take a later one with it.
    for (SInt32 id : left)
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectChecked(object);
    // The level managers go last, so they still exist while the game objects are being destroyed.
    DestroyLevelManagers();
    GetGlobalCallbacks().lists[kDidUnloadSceneCallbacks].Invoke();
    const float elapsed = static_cast<float>(AbsoluteTimeToNanoseconds(GetAbsoluteTime() - start) * 1e-9);
    PrintConsole("UnloadTime: %f ms\n", elapsed * 1000.0f);
}

void AfterLevelLoadCleanup()
{
    GetShaderModuleHooks().ForgetGrabTextures();
    // Runs once the new level is awake, so assets it shares with the old one are in use again and
    // need not be reloaded.
    UnloadUnusedAssets(true);
    GetTextModuleHooks().FlushTextMeshCache();
    GetTextureModuleHooks().ReleaseUnusedTemporaryRenderTextures(0);
    // Comes after the unload and the render texture release, so that device state from before them
    // is not relied on.
    if (IsGfxDevicePresent())
        GetGfxDevice().InvalidateState();
    managed::CollectGarbage();
    // Effects of the new level start current.
    ParticleModuleHooks& particles = GetParticleModuleHooks();
    particles.BeginParticleSystemsUpdate();
    particles.EndParticleSystemsUpdate();
    particles.UpdateLegacyParticleEmitters();
    particles.SyncParticleJobs();
    FinishLoadedManagers();
}

void IntegrateLevelSingle(int levelIndex, const EngineString& levelPath, ObjectAwakeQueue& awakeQueue,
                          double* awakeSeconds)
{
    GetPlayerShell().HideKeyboard();
    LevelState& state = State();
    // Kept objects and everything they reach survive the load as don't-save.
    std::set<SInt32> kept;
    for (size_t i = 0; i < state.keptObjects.size();)
    {
        Object* object = Object::IDToPointer(state.keptObjects[i]);
        if (object == nullptr)
        {
            // The last entry moves into slot i, which is why i does not advance: with 7, 8, 9 and
            // object 7 gone, the list becomes 9, 8 and slot 0 is tested again.
            state.keptObjects[i] = state.keptObjects.back();
            state.keptObjects.pop_back();
            continue;
        }
        CollectReferencedObjects(*object, kept);
        ++i;
    }
    // Records only objects that did not have the flag, so the loop after DestroyWorld does not
    // strip it from those that had it before.
    dynamic_array<SInt32> flagged(kMemTempAlloc);
    for (SInt32 id : kept)
        if (Object* object = Object::IDToPointer(id))
            if ((object->GetHideFlags() & kDontSaveHideFlag) == 0)
            {
                object->SetHideFlags(object->GetHideFlags() | kDontSaveHideFlag);
                flagged.push_back(id);
            }

    if (IAudio* audio = GetIAudio())
        audio->PauseVideoTextures();
    DestroyWorld();

    // The flag was needed only to get through DestroyWorld. IDs are looked up again, since
    // destruction callbacks may have removed some of the objects.
    for (SInt32 id : flagged)
        if (Object* object = Object::IDToPointer(id))
            object->SetHideFlags(object->GetHideFlags() & ~kDontSaveHideFlag);

    // Changed between destruction and awake: code run by DestroyWorld still sees the old level,
    // while code woken below gets the new one from GetLoadedLevel.
    state.loadedLevelIndex = levelIndex;
    state.loadedFromBundle = false;
    if (levelIndex < 0)
    {
        state.loadedFromBundle = true;
        state.loadedLevelName = state.pendingLevelName;
        state.pendingLevelName.clear();
    }

    // The order matters: objects are registered before they are checked, and the level managers
    // are set up and the module settings pushed before FinishLevelIntegration wakes the objects.
    awakeQueue.RegisterAll();
    awakeQueue.CheckConsistencyAll();
    SetupLevelManagers(awakeQueue);
    PushModuleSettings();
    FinishLevelIntegration(levelPath, awakeQueue, awakeSeconds);
    AfterLevelLoadCleanup();

    // Goes out after the clean-up, when the old world is gone and the new one awake, so kept
    // objects hear it too. A bundle level is announced with -1.
    SendMessageToEveryone(kOnLevelWasLoaded, MessageData::Int(levelIndex));
    RunLoadedLevelCallbacks();
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidFinishLoadingLevel();
}

void IntegrateLevelAdditive(const EngineString& levelPath, ObjectAwakeQueue& awakeQueue, double* awakeSeconds)
{
    // The level index and name stay those of the last single load, and no level-loaded message is
    // sent.
    awakeQueue.RegisterAll();
    awakeQueue.CheckConsistencyAll();
    FinishLevelIntegration(levelPath, awakeQueue, awakeSeconds);
    // Needs the queue still filled, as it finds the new settings and renderers there;
    // IntegrateMainThread clears it afterwards.
    MergeLoadedLightmapSettings(awakeQueue);
}

void MergeLoadedLightmapSettings(ObjectAwakeQueue& awakeQueue)
{
    Object* loaded = nullptr;
    // Stops at the first settings object. It is the one kind of level manager that CollectLoadList
    // lets through for an additive load.
    for (size_t i = 0; i < awakeQueue.GetBucketSize(0) && loaded == nullptr; ++i)
        if (awakeQueue.GetItem(0, i).classID == kLightmapSettingsClassID)
            loaded = Object::IDToPointer(awakeQueue.GetItem(0, i).instanceID);
    if (loaded == nullptr)
        return;
    LightmapHooks& lightmaps = GetLightmapHooks();
    MeshModuleHooks& renderers = GetMeshModuleHooks();
    Object* current = GetManagerPtrFromContext(kLightmapSettingsSlot);
    if (current != nullptr && current != loaded && lightmaps.HasLightmaps(*loaded))
    {
        const int currentMode = lightmaps.GetLightmapsMode(*current);
        const int loadedMode = lightmaps.GetLightmapsMode(*loaded);
        if (currentMode != loadedMode)
            WarningString(FormatString("The loaded level has a different lightmaps mode than the current one. Current: "
                                       "%s. Loaded: %s. Will use: %s.",
                                       LightmapsModeName(currentMode), LightmapsModeName(loadedMode),
                                       LightmapsModeName(currentMode))
                              .c_str());
        // Read before AppendLightmaps makes the list longer. With 3 lightmaps present, the loaded
        // level's first one lands at index 3, so its renderers and terrains shift by 3.
        const int offset = lightmaps.GetLightmapCount(*current);
        const size_t components = awakeQueue.GetBucketSize(4);
        for (size_t i = 0; i < components; ++i)
            if (Object* renderer = Object::IDToPointer(awakeQueue.GetItem(4, i).instanceID))
                renderers.OffsetRendererLightmapIndex(*renderer, offset);
        ShiftTerrainLightmapIndices(awakeQueue, offset);
        lightmaps.AppendLightmaps(*current, *loaded);
    }
    // The loaded copy is destroyed even when it had no lightmaps to merge. The test spares it when
    // it is itself the manager in the slot.
    if (current != loaded)
        DestroyObjectChecked(loaded);
}

void IntegrateFirstLevel(ObjectAwakeQueue& awakeQueue, double* awakeSeconds)
{
    // Only level managers are replaced here: DestroyWorld is not run, kept objects are not looked
    // at, and the level index stays as ResetLevelState left it.
    DestroyLevelManagers();
    awakeQueue.RegisterAll();
    awakeQueue.CheckConsistencyAll();
    SetupLevelManagers(awakeQueue);
    PushModuleSettings();
    FinishLevelIntegration(kMainDataFile, awakeQueue, awakeSeconds);
    FinishLoadedManagers();
}
