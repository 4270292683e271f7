#pragma once
// Level loading. Level 0 is the main data file "mainData", level i >= 1 the
// file "level" + (i - 1); level i's shared assets are "sharedassets<i>.assets",
// whose first object is the PreloadData of the assets the level needs. Levels
// of asset bundles are the memory files "BuildPlayer-<name>" and
// "BuildPlayer-<name>.sharedAssets". Every load is a PreloadLevelOperation:
// the preload thread reads the objects, the main thread integrates them
// (single: destroys the scene but the kept objects first; additive: adds;
// first level: also takes the level's managers). Main thread unless noted.
#include "Runtime/Core/BaseClasses/ObjectAwakeQueue.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Scene/PreloadManagerHooks.h"
// UnloadUnusedAssetsOperation and CreateUnloadUnusedAssetsOperation live with the collection.
#include "Runtime/Scene/UnloadUnusedAssets.h"

class Object;

enum LevelLoadMode
{
    kLoadLevelSingle = 0,
    kLoadLevelAdditive = 1,
    kLoadFirstLevel = 2
};

// Where a level load's time went, in seconds; the operation fills it in.
struct LevelLoadTimes
{
    double read = 0.0;              // loading thread: opening the files, the preload and load lists
    double createAndTransfer = 0.0; // loading thread: making and reading the objects into the awake queue
    double integrate = 0.0;         // main thread: the level's integration but its awake calls
    double awake = 0.0;             // main thread: the awake queue's PostLoad calls
};

class PreloadLevelOperation : public PreloadManagerOperation
{
public:
    PreloadLevelOperation();
    ~PreloadLevelOperation() override;

    // While false the main-thread integration is held back.
    bool GetAllowSceneActivation() override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }

    // Preload thread: the preload list, then the shared assets, then the
    // level's objects into the awake queue (progress up to 0.9).
    void Perform() override;
    // Integrates by the load mode; progress 1, done.
    bool IntegrateMainThread() override;
    bool HasIntegrateMainThread() override { return !m_LevelPath.empty(); }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    bool m_AllowSceneActivation = true;
    dynamic_array<SInt32> m_PreloadList;
    int m_LevelIndex = -1;
    EngineString m_LevelPath;
    EngineString m_SharedAssetsPath;
    int m_LoadMode = kLoadLevelSingle;
    bool m_MustCompleteNextFrame = false;
    ObjectAwakeQueue m_AwakeQueue;
    LevelLoadTimes m_Times; // complete once the operation is done
};

// Empties the kept objects, sets the loaded level index, clears the bundle
// flag and both names.
void ResetLevelState(int loadedLevelIndex);
// Frees the level state's memory (the kept-object list, the names) at the
// engine clean-up: it is process-wide, and the memory manager goes before
// process exit.
void ReleaseLevelState();

// Resolves a level by name (index -1) or by index: a bundle level first, then
// the build settings. False with a logged error when the level is neither in
// the build settings (with a file in the data folder) nor in a bundle.
bool GetLevelPathName(const EngineString& name, int index, EngineString& levelPath, EngineString& sharedAssetsPath,
                      int& outIndex);
// A bundle provides the memory file "BuildPlayer-<name>".
bool IsStreamedLevelAvailable(const EngineString& name);

// The object survives single loads with everything it references (no
// duplicate test; dead entries leave at the next single load).
void DontDestroyOnLoad(Object& object);
const dynamic_array<SInt32>& GetDontDestroyOnLoadObjects();

// -1 for a bundle level (and before the first level).
int GetLoadedLevel();
// The build-settings name of the loaded level, the bundle level's name, or empty.
EngineString GetLoadedLevelName();
int GetLevelCount();
bool IsLoadingLevel();

// Queued; the creator holds the returned reference.
PreloadLevelOperation* CreatePreloadLevelOperation(const EngineString& levelPath, const EngineString& sharedAssetsPath,
                                                   int levelIndex, int loadMode, bool mustCompleteNextFrame);
// GetLevelPathName, then a queued single (or additive) load; null when the
// level cannot be resolved (nothing queued).
PreloadLevelOperation* LoadLevelAsync(const EngineString& name, int index, bool additive, bool mustCompleteNextFrame);

// Integration steps (main thread), shared with the asset bundles.
void IntegrateLevelSingle(int levelIndex, const EngineString& levelPath, ObjectAwakeQueue& awakeQueue,
                          double* awakeSeconds = nullptr);
void IntegrateLevelAdditive(const EngineString& levelPath, ObjectAwakeQueue& awakeQueue, double* awakeSeconds = nullptr);
void IntegrateFirstLevel(ObjectAwakeQueue& awakeQueue, double* awakeSeconds = nullptr);
// Destroys every game object without the don't-save flag or persistence,
// and the level managers.
void DestroyWorld();
void AfterLevelLoadCleanup();
// Lightmaps of an additive load; the loaded settings object is destroyed.
void MergeLoadedLightmapSettings(ObjectAwakeQueue& awakeQueue);
// Closes the level file unless a bundle provides it, then wakes the queue.
// The awake calls' seconds go to awakeSeconds when given.
void FinishLevelIntegration(const EngineString& levelPath, ObjectAwakeQueue& awakeQueue,
                            double* awakeSeconds = nullptr);
