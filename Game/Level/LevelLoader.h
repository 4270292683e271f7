#pragma once
// Moves the game from one scene to another through the loading scene: the target's name travels in a preference;
// the loading scene's own loader loads it asynchronously and shows the progress on three indicator pieces.

#include "Game/Combat/Effects/EffectController.h"
#include "Game/Core/CountdownTimer.h"

#include "ScriptApi/Core/AsyncOperation.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

namespace Game {

class LevelLoader : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", LevelLoader, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, indicators)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, loadOperation, timer, LoadingStarted)
    VELMO_FIELDS(managed::kFieldPublic, isLoadingScene)
    VELMO_EVENTS(LoadingStarted)
    VELMO_METHODS(LoadLevel, UpdateProgress, ResetIndicators, PlayIndicators)

public:
    using Handler = managed::Func<void()>;
    using IndicatorArray = managed::Array<managed::Ref<EffectController>>;

    void Start();
    // Remembers the name, then after 0.1 s raises LoadingStarted and loads the loading scene.
    void LoadLevel(managed::Ref<managed::String> levelName);
    void UpdateProgress();
    void ResetIndicators();
    void PlayIndicators();

    void add_LoadingStarted(managed::Ref<Handler> handler) { LoadingStarted.Add(handler); }
    void remove_LoadingStarted(managed::Ref<Handler> handler) { LoadingStarted.Remove(handler); }

    managed::Ref<IndicatorArray> indicators;
    managed::Ref<VelmoEngine::AsyncOperation> loadOperation;
    managed::Ref<CountdownTimer> timer;
    managed::EventField<void()> LoadingStarted;
    bool isLoadingScene = false;
};

} // namespace Game
