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
#include "Platform/Managed/Enumerator.h"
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
    VELMO_METHODS(LoadLevel, UpdateProgress, ResetIndicators, PlayIndicators, OnDelayDone, LoadRoutine)

public:
    using Handler = managed::Func<void()>;
    using IndicatorArray = managed::Array<managed::Ref<EffectController>>;

    // Frees unused assets and memory; the loading scene's loader starts LoadRoutine.
    void Start();
    // Remembers the name, then after 0.1 s raises LoadingStarted and loads the loading scene. A second call within
    // the delay only replaces the name. An empty name is refused with an error.
    void LoadLevel(managed::Ref<managed::String> levelName);
    // The load's progress on the first three pieces, filling one after the other.
    void UpdateProgress();
    // Every piece at step 0 of the effect.
    void ResetIndicators();
    // Every piece plays the effect from its start (for the scene's own use).
    void PlayIndicators();
    // The delay's end: LoadingStarted, then the loading scene.
    void OnDelayDone();
    // The loading scene's routine: the remembered level, loaded asynchronously with its progress shown.
    managed::Ref<managed::IEnumerator> LoadRoutine();

    // The step each of the three pieces shows for h, the progress in sixths of a piece.
    static int32_t PieceStep(int32_t piece, int32_t h);

    static constexpr float kDelaySeconds = 0.1f;
    static constexpr float kStepsPerIndicator = 6.0f;

    void add_LoadingStarted(managed::Ref<Handler> handler) { LoadingStarted.Add(handler); }
    void remove_LoadingStarted(managed::Ref<Handler> handler) { LoadingStarted.Remove(handler); }

    managed::Ref<IndicatorArray> indicators;
    managed::Ref<VelmoEngine::AsyncOperation> loadOperation;
    managed::Ref<CountdownTimer> timer;
    managed::EventField<void()> LoadingStarted;
    bool isLoadingScene = false;

private:
    // The timer of this object, added when the scene gave it none.
    const managed::Ref<CountdownTimer>& EnsureTimer();
};

} // namespace Game
