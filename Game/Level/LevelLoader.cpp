/*
 * Takes the game to a named level by way of a loading scene. LoadLevel stores the name in the
 * player preferences and starts a countdown; at its end OnDelayDone loads the loading scene, where
 * a loader with isLoadingScene set reads the name back in a coroutine begun by Start and loads the
 * level in the background. The preferences key links the two halves, so the name must be written
 * before the scene changes. While the load runs, its progress is turned into effect steps on the
 * indicators.
 */
#include "Game/Level/LevelLoader.h"

#include "Game/Core/GameStrings.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/GC.h"

#include <algorithm>

namespace Game {

using namespace VelmoEngine::prelude;

namespace {

// Null and zero length count as the same, so callers can pass a raw handle's pointer unchecked.
bool IsEmpty(const managed::String* text)
{
    return text == nullptr || text->GetLength() == 0;
}

} // namespace

void LevelLoader::Start()
{
    VelmoEngine::Resources::UnloadUnusedAssets();
    managed::GC::Collect();
    EnsureTimer();
    if (isLoadingScene)
        StartCoroutine(LoadRoutine());
}

// Takes a timer already on the object before adding one, and keeps it, so that repeated requests
// meet the same countdown. LoadLevel comes through here too and so does not depend on Start having
// run.
const Ref<CountdownTimer>& LevelLoader::EnsureTimer()
{
    if (IsNone(timer))
        timer = GetComponent<CountdownTimer>();
    if (IsNone(timer))
        timer = get_gameObject()->AddComponent<CountdownTimer>();
    return timer;
}

void LevelLoader::LoadLevel(Ref<String> levelName)
{
    // Going on would leave the game in the loading scene with nothing to load.
    if (IsEmpty(levelName.Get()))
    {
        Debug::LogError(Str(GameStrings::kLoaderNoLevelName));
        return;
    }
    ResetIndicators();
    VelmoEngine::PlayerPrefs::SetString(Str(GameStrings::kLoaderTargetLevelKey), levelName);
    // A request within the delay finds the timer running: only its name stands, the countdown goes on.
    EnsureTimer()->StartCountdown(kDelaySeconds, CountdownTimer::Callback::Bind<&LevelLoader::OnDelayDone>(
                                                     Ref<LevelLoader>(this)));
}

void LevelLoader::OnDelayDone()
{
    // The handlers run before the scene change is requested.
    LoadingStarted.Raise();
    VelmoEngine::Application::LoadLevel(Str(GameStrings::kLoadingSceneName));
}

Ref<managed::IEnumerator> LevelLoader::LoadRoutine()
{
    const Ref<String> levelName =
        VelmoEngine::PlayerPrefs::GetString(Str(GameStrings::kLoaderTargetLevelKey), Str(""));
    if (IsEmpty(levelName.Get()))
    {
        Debug::LogError(Str(GameStrings::kLoaderNoLevelName));
        co_return;
    }
    ResetIndicators();
    LoadingStarted.Raise();
    // Kept in a field because UpdateProgress reads the progress from it on each pass of the loop.
    loadOperation = VelmoEngine::Application::LoadLevelAsync(levelName);
    // Nothing else runs behind the loading screen: the integration may take the larger share of each frame.
    VelmoEngine::Application::set_backgroundLoadingPriority(VelmoEngine::ThreadPriority::High);
    while (loadOperation && !loadOperation->get_isDone())
    {
        UpdateProgress();
        co_yield Box<int32_t>(0);
    }
    co_yield loadOperation;
}

// Spreads one running count h over three pieces that fill in turn; the first two stop at step 5.
// For h = 8 the steps are 5, 3 and 0, and for h = 13 they are 5, 5 and 2.
int32_t LevelLoader::PieceStep(int32_t piece, int32_t h)
{
    switch (piece)
    {
    case 0:
        return std::min(h, 5);
    case 1:
        return h <= 5 ? 0 : std::min(h - 5, 5);
    default:
        // Piece 2 starts at h = 11 from 0, one step behind the others' count.
        return h <= 10 ? 0 : h - 11;
    }
}

void LevelLoader::UpdateProgress()
{
    if (!loadOperation || !indicators)
        return;
    const int32_t count = indicators->GetLength();
    // The cast drops the fraction, so a step shows only once it is fully reached. Progress 0 gives
    // h = 0, and progress 1 gives count times kStepsPerIndicator.
    const int32_t h =
        static_cast<int32_t>(loadOperation->get_progress() * static_cast<float>(count) * kStepsPerIndicator);
    const Ref<String> effect = Str(GameStrings::kLoaderIndicatorEffect);
    // PieceStep tells three pieces apart, so further indicators are not moved here, although they
    // still count towards h.
    for (int32_t i = 0; i < std::min(count, 3); ++i)
        if (const Ref<EffectController>& piece = (*indicators)[i]; IsSome(piece))
            piece->PlayAtStep(effect, PieceStep(i, h));
}

// Reaches every indicator in the array, not just the first three; empty entries are skipped.
void LevelLoader::ResetIndicators()
{
    if (!indicators)
        return;
    const Ref<String> effect = Str(GameStrings::kLoaderIndicatorEffect);
    for (int32_t i = 0; i < indicators->GetLength(); ++i)
        if (const Ref<EffectController>& piece = (*indicators)[i]; IsSome(piece))
            piece->PlayAtStep(effect, 0);
}

// Plays the effect instead of placing it at a step, so it needs no load operation.
void LevelLoader::PlayIndicators()
{
    if (!indicators)
        return;
    const Ref<String> effect = Str(GameStrings::kLoaderIndicatorEffect);
    for (int32_t i = 0; i < indicators->GetLength(); ++i)
        if (const Ref<EffectController>& piece = (*indicators)[i]; IsSome(piece))
            piece->Play(effect);
}

} // namespace Game
