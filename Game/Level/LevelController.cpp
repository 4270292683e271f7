/*
 * Runs a level's enemy waves frame by frame. OnLevelLeft copies the level's wave data into run
 * states and OnLevelBegun starts the clock, so the first must come before the second. From then on
 * Update looks ahead to warn the gates, counts down the next spawn of each spawning wave, and
 * starts the next wave when its wait is over or the player calls it early. Waves can overlap, as
 * each keeps its own countdown. Pause, freeze, overlay and hold all stop this through two shared
 * flags, and the level is completed by a timer once the last enemy is gone.
 */
#include "Game/Level/LevelController.h"

#include "Game/Combat/Effects/SFXManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/PowerUps/RewindPowerUp.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/Hud/HudReferences.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"

#include <string>

namespace Game {

namespace {

using managed::Ref;
using Tween::Tweener;

// Gate indices run from 0 to 9. The same constant sizes the gate array and bounds the loops over
// it, so the two have to change together.
constexpr int32_t kWaveGateCount = 10;
constexpr int32_t kWaveBannerEffect = 41;
constexpr int32_t kWaveRewindKind = 0;
constexpr int32_t kWaveCallWaveHint = 7;
// Calls with this little time left start nothing.
constexpr float kWaveLatestCall = 0.1f;
// From the last enemy gone to the level's completion.
constexpr float kWaveCompleteDelay = 1.0f;
// The enemy types whose spawns get no gate warning, in the order they are tested.
constexpr int32_t kWaveUnwarnedTypes[] = {12, 24, 15, 25, 22, 8};
constexpr int32_t kWaveBossType = 20;

// The scene's rewind power-up, or none.
Ref<RewindPowerUp> WaveRewindOf(const PowerUpManager& powerUps)
{
    const Ref<PowerUpManager::PowerUp> entry = powerUps.FindPowerUp(kWaveRewindKind);
    return entry ? managed::As<RewindPowerUp>(entry->powerUp) : nullptr;
}

// The string is allocated with new and never deleted, so the returned reference stays valid until
// the program ends and no static destructor releases it.
const Ref<managed::String>& WaveIndicatorProperty()
{
    // Made once and kept: the indicator is filled every frame.
    static const auto* name =
        new Ref<managed::String>(managed::String::FromUtf8(GameStrings::kIndicatorFillProperty));
    return *name;
}

Ref<LevelsManager> WaveLevels()
{
    return LevelsManager::get_IsAvailable() ? LevelsManager::get_Instance() : nullptr;
}

// Gives -1 without a levels manager. That fails the tests for level 1 and above, but it also
// differs from 0, so the last-wave banner is still shown.
int32_t WaveLevelIndex()
{
    const Ref<LevelsManager> levels = WaveLevels();
    return levels ? levels->get_LevelIndex() : -1;
}

// A run without data or without a spawn list counts as zero spawns, which BeginWave treats as an
// empty wave and the warning walks simply pass through.
int32_t WaveSpawnCount(const WaveRun& run)
{
    return run.data && run.data->spawns ? run.data->spawns->GetCount() : 0;
}

} // namespace

// The list exists from construction on, so OnLevelLeft and Tick use it without a null test.
LevelController::LevelController()
{
    waves = managed::New<WaveList>();
}

void LevelController::Start()
{
    const Ref<VelmoEngine::GameObject> self = get_gameObject();
    TakeTimers();
    audioSource = self->GetComponent<VelmoEngine::AudioSource>();
    if (banner)
    {
        const Ref<VelmoEngine::Transform> bannerTransform = banner->get_transform();
        // The glow is the banner's first child. A banner without children leaves it null, and the
        // glow methods then do nothing.
        if (bannerTransform->get_childCount() > 0)
            bannerGlow = bannerTransform->GetChild(0)->get_gameObject();
        banner->SetActive(false);
    }
}

// Returns at once when both timers are held, so it can be called again from any method that needs
// a timer before Start has run.
void LevelController::TakeTimers()
{
    if (levelTimer && bannerTimer)
        return;
    const Ref<VelmoEngine::GameObject> self = get_gameObject();
    // Two independent countdowns; a scene that gives fewer gets them made here.
    const Ref<VelmoEngine::ComponentList> timers = managed::New<VelmoEngine::ComponentList>();
    self->GetComponents<CountdownTimer>(timers);
    // The count is taken before anything is added. With one timer on the object, that one becomes
    // the level timer and a new one is made for the banner.
    const int32_t found = timers->GetCount();
    levelTimer = found > 0 ? managed::As<CountdownTimer>((*timers)[0]) : self->AddComponent<CountdownTimer>();
    bannerTimer = found > 1 ? managed::As<CountdownTimer>((*timers)[1]) : self->AddComponent<CountdownTimer>();
}

// The handlers form layers: a freeze only suspends the waves, an overlay also halts the banner and
// its sound, and a pause also pauses the gates. Completion and quitting share one cleanup.
void LevelController::OnEnable()
{
    const Ref<LevelController> self(this);
    if (PowerUpManager::get_IsAvailable())
    {
        const Ref<PowerUpManager> powerUps = PowerUpManager::get_Instance();
        if (const Ref<RewindPowerUp> rewind = powerUps ? WaveRewindOf(*powerUps) : nullptr)
            WaveStarted.Add(WaveHandler::Bind<&RewindPowerUp::SetCurrentWave>(rewind));
    }
    if (const Ref<GameManager> game = GameManager::get_Instance())
    {
        WaveStarted.Add(WaveHandler::Bind<&GameManager::OnWaveStarted>(game));
        game->add_LevelBegun(Handler::Bind<&LevelController::OnLevelBegun>(self));
        game->add_LevelCompleted(Handler::Bind<&LevelController::OnLevelEnded>(self));
        game->add_LevelQuit(Handler::Bind<&LevelController::OnLevelEnded>(self));
        game->add_FreezeStarted(Handler::Bind<&LevelController::Suspend>(self));
        game->add_FreezeEnded(Handler::Bind<&LevelController::Unsuspend>(self));
        game->add_OverlayOpened(Handler::Bind<&LevelController::OnOverlayOpened>(self));
        game->add_OverlayClosed(Handler::Bind<&LevelController::OnOverlayClosed>(self));
        game->add_Paused(Handler::Bind<&LevelController::OnGamePaused>(self));
        game->add_Resumed(Handler::Bind<&LevelController::OnGameResumed>(self));
    }
    if (const Ref<LevelsManager> levels = WaveLevels())
        levels->add_LevelLeft(Handler::Bind<&LevelController::OnLevelLeft>(self));
}

// Mirrors OnEnable. Each handler is bound again from the same method and object so that it matches
// the one added there; a handler added in one method needs its removal in the other.
void LevelController::OnDisable()
{
    const Ref<LevelController> self(this);
    if (PowerUpManager::get_IsAvailable())
    {
        const Ref<PowerUpManager> powerUps = PowerUpManager::get_Instance();
        if (const Ref<RewindPowerUp> rewind = powerUps ? WaveRewindOf(*powerUps) : nullptr)
            WaveStarted.Remove(WaveHandler::Bind<&RewindPowerUp::SetCurrentWave>(rewind));
    }
    if (GameManager::get_Exists())
    {
        const Ref<GameManager> game = GameManager::get_Instance();
        WaveStarted.Remove(WaveHandler::Bind<&GameManager::OnWaveStarted>(game));
        game->remove_LevelBegun(Handler::Bind<&LevelController::OnLevelBegun>(self));
        game->remove_LevelCompleted(Handler::Bind<&LevelController::OnLevelEnded>(self));
        game->remove_LevelQuit(Handler::Bind<&LevelController::OnLevelEnded>(self));
        game->remove_FreezeStarted(Handler::Bind<&LevelController::Suspend>(self));
        game->remove_FreezeEnded(Handler::Bind<&LevelController::Unsuspend>(self));
        game->remove_OverlayOpened(Handler::Bind<&LevelController::OnOverlayOpened>(self));
        game->remove_OverlayClosed(Handler::Bind<&LevelController::OnOverlayClosed>(self));
        game->remove_Paused(Handler::Bind<&LevelController::OnGamePaused>(self));
        game->remove_Resumed(Handler::Bind<&LevelController::OnGameResumed>(self));
    }
    if (LevelsManager::get_IsAvailable())
        if (const Ref<LevelsManager> levels = LevelsManager::get_Instance())
            levels->remove_LevelLeft(Handler::Bind<&LevelController::OnLevelLeft>(self));
    Singleton<LevelController>::OnDisable();
}

void LevelController::Update()
{
    if (!running || suspended || held)
        return;
    const float frameTime = VelmoEngine::Time::get_deltaTime();
    // Warnings come before Tick because they are judged by the times as they stand before this
    // frame is subtracted. The look-ahead window is exactly one frame wide and relies on that
    // order.
    WarnUpcoming(frameTime);
    Tick(frameTime);
}

// An index outside the range is logged and ignored. The array is made on the first valid call, and
// a later gate with the same index replaces the earlier one.
void LevelController::RegisterGate(managed::Ref<SpawnGate> gate, int32_t index)
{
    if (index < 0 || index >= kWaveGateCount)
    {
        VelmoEngine::Debug::LogError(std::string(GameStrings::kControllerGateIndex) + std::to_string(index));
        return;
    }
    if (!gates)
        gates = GateArray::Create(kWaveGateCount);
    (*gates)[index] = std::move(gate);
}

managed::Ref<SpawnGate> LevelController::GetGate(int32_t index) const
{
    return Ref<SpawnGate>(GateAt(index));
}

// Null stands for no gates yet, an index out of range or an empty slot alike, so callers need just
// one test.
SpawnGate* LevelController::GateAt(int32_t index) const
{
    if (!gates || index < 0 || index >= gates->GetLength())
        return nullptr;
    return (*gates)[index].Get();
}

int32_t LevelController::WaveCount() const
{
    return waves ? waves->GetCount() : 0;
}

// ---- Level flow ----

void LevelController::OnLevelLeft()
{
    SetIndicatorActive(true);
    waves->Clear();
    const Ref<LevelsManager> levels = WaveLevels();
    if (!levels)
        return;
    // The number of waves is not asked for: indices are tried from 0 until one gives no data, so a
    // gap would end the list there.
    for (int32_t i = 0;; ++i)
    {
        const Ref<WaveData> data = levels->GetWave(i);
        if (!data)
            break;
        const Ref<WaveRun> run = managed::New<WaveRun>();
        run->data = data;
        run->tag = managed::String::FromUtf8("");
        run->waveIndex = i;
        run->special = HasSpecialKind(data);
        waves->Add(run);
    }
}

bool LevelController::HasSpecialKind(const managed::Ref<WaveData>& data)
{
    if (!data || !data->spawns)
        return false;
    for (int32_t i = 0; i < data->spawns->GetCount(); ++i)
    {
        const Ref<SpawnEntry>& entry = (*data->spawns)[i];
        // Kinds 19, 20 and 21 count as special. One such entry marks the whole wave, which changes
        // its start sound and its gate warnings.
        if (entry && entry->enemyKind >= 19 && entry->enemyKind <= 21)
            return true;
    }
    return false;
}

// The warning flag is set before StartWaves because that method clears it again when there is no
// wave to run.
void LevelController::OnLevelBegun()
{
    lastWaveStarted = false;
    firstWarningsPending = true;
    StartWaves(0);
}

void LevelController::StartWaves(int32_t firstWave)
{
    if (firstWave < 0 || firstWave >= WaveCount())
    {
        // Nothing to run: the level's data has no such wave.
        VelmoEngine::Debug::LogError(std::string(GameStrings::kControllerNoSuchWave) + std::to_string(firstWave));
        firstWarningsPending = false;
        return;
    }
    running = true;
    suspended = false;
    // Kept one below the wave to start, since StartNextWave increments it first. For wave 0 this
    // is -1, which other methods read as "no wave started yet".
    currentWave = firstWave - 1;
    // Only wave 0 has its delay waited out. Any other first wave gets a wait of 0 and starts in
    // the next Tick.
    const float wait = firstWave == 0 ? (*waves)[0]->data->delay : 0.0f;
    // Both thresholds equal the whole wait, so the indicator runs from the first Tick. Later waves
    // use half of their wait instead.
    timeToNextWave = indicatorThreshold = callButtonThreshold = wait;
    SetIndicatorActive(false);
    if (gameScreen)
        gameScreen->HideCallWaveButtonNow();
}

void LevelController::Tick(float frameTime)
{
    // By index: a spawn's handlers may not change the list, but a count read each step keeps the walk safe.
    for (int32_t i = 0; i < waves->GetCount(); ++i)
    {
        WaveRun& run = *(*waves)[i];
        if (!run.spawning)
            continue;
        // A wave spawns at most one enemy per Tick, and SpawnNext overwrites the countdown, so
        // time past zero is not carried over. Entries with a delay of 0 therefore appear in
        // successive frames, not together.
        run.countdown -= frameTime;
        if (run.countdown <= 0.0f)
            SpawnNext(run);
    }

    if (currentWave < WaveCount() - 1)
    {
        timeToNextWave -= frameTime;
        if (timeToNextWave <= callButtonThreshold)
        {
            const int32_t level = WaveLevelIndex();
            const bool noHint = !panelController || panelController->get_HintMode() == 0;
            // Level 0 never offers the call button here, level 1 does only after a wave was called
            // during its hint, and later levels always do. An active hint mode holds it back on
            // all of them.
            if (gameScreen && !gameScreen->IsCallWaveButtonShown() && noHint &&
                ((level == 1 && earlyCallInHintMode) || level > 1))
                gameScreen->ShowCallWaveButton();
            // A wave started here has missed the loop above, so its first countdown step comes in
            // the next Tick.
            if (timeToNextWave <= 0.0f)
                StartNextWave();
        }
    }
    RefreshIndicator();
}

void LevelController::RefreshIndicator()
{
    if (indicatorThreshold >= timeToNextWave && currentWave + 1 < WaveCount())
    {
        SetIndicatorActive(true);
        // The fill runs from 1 down to 0.25, not to 0. With a threshold of 10 seconds, 10 left
        // gives 1, 4 left gives 0.4 * 0.75 + 0.25 = 0.55, and 0 left gives 0.25.
        if (indicatorMaterial)
            indicatorMaterial->SetFloat(WaveIndicatorProperty(),
                                        VelmoEngine::Mathf::InverseLerp(0.0f, indicatorThreshold, timeToNextWave) *
                                                0.75f +
                                            0.25f);
    }
    else
    {
        SetIndicatorActive(false);
    }
}

// The object and its material are looked up on first use and then kept. Without a renderer the
// material stays null and RefreshIndicator only shows or hides the object.
void LevelController::SetIndicatorActive(bool active)
{
    if (!indicatorObject && nextWaveIndicator)
    {
        indicatorObject = nextWaveIndicator->get_gameObject();
        if (const Ref<VelmoEngine::Renderer> renderer =
                managed::As<VelmoEngine::Renderer>(nextWaveIndicator->get_renderer()))
            indicatorMaterial = renderer->get_material();
    }
    // RefreshIndicator runs each Tick, so the state is compared first and SetActive is called only
    // on a change.
    if (indicatorObject && indicatorObject->get_activeSelf() != active)
        indicatorObject->SetActive(active);
}

void LevelController::SpawnNext(WaveRun& run)
{
    // Update tests this flag only before Tick. If a handler of an earlier spawn ends the level
    // during the same walk, the remaining waves stop here.
    if (!running)
        return;
    SpawnGate* gate = GateAt(run.gate);
    if (!gate)
    {
        // Counted as spawned, so the wave and the level still end.
        VelmoEngine::Debug::LogWarning(std::string(GameStrings::kControllerNoGatePrefix) + std::to_string(run.gate) +
                                       std::string(GameStrings::kControllerNoGateSuffix));
    }
    else if (const Ref<EnemyManager> enemies = EnemyManager::get_Instance())
    {
        enemies->set_Type12MarkerIndex(run.gate);
        enemies->SpawnEnemy(Ref<SpawnGate>(gate), run.enemyKind, run.tag, run.waveIndex);
        // A kind is announced once: it is marked as seen before the screen is told, so its next
        // spawn skips this block.
        if (!enemies->IsEnemySeen(run.enemyKind))
        {
            enemies->MarkEnemySeen(run.enemyKind);
            if (gameScreen)
                gameScreen->ShowNewEnemy(run.enemyKind);
        }
    }

    // The run always holds the fields of the entry at nextSpawn, so the next entry is copied in as
    // soon as this one is done. When nextSpawn reaches the spawn count, the wave has nothing left,
    // which OnEnemiesCleared and WarnUpcoming test for.
    run.nextSpawn += 1;
    if (run.nextSpawn < WaveSpawnCount(run))
    {
        const SpawnEntry& entry = *(*run.data->spawns)[run.nextSpawn];
        run.countdown = entry.delay;
        run.enemyKind = entry.enemyKind;
        run.gate = entry.gate;
        run.tag = entry.tag;
    }
    else
    {
        // Cleared before the event is raised, so handlers already see the wave as finished.
        run.spawning = false;
        WaveSpawned.Raise(run.waveIndex);
    }
}

void LevelController::StartNextWave()
{
    if (!running)
        return;
    currentWave += 1;
    if (currentWave >= WaveCount())
        return;
    BeginWave();
    if (currentWave + 1 < WaveCount())
    {
        // The wait is counted from this wave's start, not from its last spawn, so the next wave
        // can begin while this one is still spawning.
        timeToNextWave = (*waves)[currentWave + 1]->data->delay;
        // The indicator and the call button come in for the second half of the wait: with a delay
        // of 20 seconds, they are due from 10 seconds left.
        indicatorThreshold = callButtonThreshold = timeToNextWave / 2.0f;
        if (timeToNextWave <= 0.0f)
            RefreshIndicator();
        else
            SetIndicatorActive(false);
    }
    else
    {
        lastWaveStarted = true;
        SetIndicatorActive(false);
        if (const Ref<LevelsManager> levels = WaveLevels())
            levels->PlayFinalWaveSting();
        if (WaveLevelIndex() != 0)
            ShowLastWaveBanner();
    }
    if (gameScreen)
        gameScreen->HideCallWaveButton();
}

void LevelController::BeginWave()
{
    WaveRun& run = *(*waves)[currentWave];
    // The run is rewound here, so starting a wave does not depend on what an earlier run left in
    // it.
    run.nextSpawn = 0;
    if (WaveSpawnCount(run) == 0)
    {
        // Nothing to spawn: started and spawned at once.
        VelmoEngine::Debug::LogError(std::string(GameStrings::kControllerEmptyWave) + std::to_string(currentWave));
        run.spawning = false;
        // Both events are raised even for an empty wave, so listeners that count starts and
        // finished spawns stay in step.
        WaveStarted.Raise(currentWave);
        WaveSpawned.Raise(currentWave);
        return;
    }
    // The first entry is loaded before WaveStarted is raised, so a handler finds the wave already
    // spawning with its kind, gate and countdown set.
    const SpawnEntry& first = *(*run.data->spawns)[0];
    run.enemyKind = first.enemyKind;
    run.gate = first.gate;
    run.tag = first.tag;
    run.countdown = first.delay;
    run.spawning = true;
    WaveStarted.Raise(currentWave);
    PlayWaveSound(run.special);
}

void LevelController::PlayWaveSound(bool special)
{
    // Clip 0 is for ordinary waves and clip 1 for special ones. With a single clip in the array,
    // special waves start silently.
    const int32_t slot = special ? 1 : 0;
    if (!waveClips || slot >= waveClips->GetLength())
        return;
    if (const Ref<SoundManager> sound = SoundManager::get_Instance())
        sound->Play(audioSource, (*waveClips)[slot]);
}

// An empty field is not enough to complete the level, since enemies can be gone between two
// spawns. The last wave must have used up its entries and no other wave may still be spawning.
void LevelController::OnEnemiesCleared()
{
    if (!running || WaveCount() == 0)
        return;
    const WaveRun& last = *(*waves)[WaveCount() - 1];
    if (last.nextSpawn < WaveSpawnCount(last))
        return;
    // A wave called early may still be spawning after the last one has spawned everything.
    for (int32_t i = 0; i < WaveCount(); ++i)
        if ((*waves)[i]->spawning)
            return;
    // Cleared before the timer starts, so a second call during the wait returns at the top and
    // does not start the countdown again.
    running = false;
    // The waves may run before Start (a level begun in the frame the controller was made).
    TakeTimers();
    levelTimer->StartCountdownForced(kWaveCompleteDelay, Handler::Bind<&LevelController::CompleteLevelNow>(Ref<LevelController>(this)), true);
}

void LevelController::CompleteLevelNow()
{
    if (const Ref<GameManager> game = GameManager::get_Instance())
        game->CompleteLevel();
}

void LevelController::CallNextWave()
{
    // Also nothing once no wave is left to start.
    if (!running || timeToNextWave <= kWaveLatestCall || currentWave + 1 >= WaveCount())
        return;
    // Calling the first wave early stops the music played before it but pays no coins.
    if (currentWave == -1)
    {
        if (const Ref<LevelsManager> levels = WaveLevels())
            levels->StopPreWaveMusic();
    }
    else
    {
        const Ref<LevelsManager> levels = WaveLevels();
        // Whole seconds count: 7.9 seconds left at a bonus of 3 pay 7 * 3 = 21 coins. This must be
        // worked out before StartNextWave, which overwrites timeToNextWave.
        const int32_t bonus = static_cast<int32_t>(timeToNextWave) * (levels ? levels->GetEarlyCallBonus() : 0);
        if (HudReferences::get_IsAvailable())
            if (const Ref<HudReferences> hud = HudReferences::get_Instance())
                if (const Ref<CoinsCounter>& coins = hud->GetCoinsCounter())
                    coins->AddCoins(bonus);
        if (panelController && panelController->get_HintMode() == kWaveCallWaveHint)
        {
            // From now on level 1 also shows the call button in Tick, until the level ends.
            earlyCallInHintMode = true;
            panelController->OnWaveCalledInHint();
        }
    }
    // Raised before the wave starts, so handlers still see the previous currentWave and the time
    // that was left.
    NextWaveCalled.Raise();
    StartNextWave();
    // The early start brings the first spawns inside the look-ahead without their crossing its
    // edge, so WarnUpcoming would miss them. They are warned here at once.
    WarnCurrentWave();
}

// ---- Gate warnings ----

bool LevelController::IsWarnedKind(int32_t kind) const
{
    const Ref<EnemyManager> enemies = EnemyManager::get_Instance();
    if (!enemies)
        return true;
    // The table holds types while entries hold kinds, so each type is turned into its kind id
    // before comparing. Without an enemy manager, every kind gets a warning.
    for (int32_t type : kWaveUnwarnedTypes)
        if (kind == enemies->GetKindId(type))
            return false;
    return true;
}

void LevelController::WarnEntry(const SpawnEntry& entry, float duration, bool resetFirst, bool special)
{
    SpawnGate* gate = GateAt(entry.gate);
    if (!gate || !IsWarnedKind(entry.enemyKind))
        return;
    const Ref<EnemyManager> enemies = EnemyManager::get_Instance();
    const bool boss = enemies && entry.enemyKind == enemies->GetKindId(kWaveBossType);
    gate->Warn(duration, resetFirst, special, boss);
}

void LevelController::WarnFrom(const WaveRun& wave, int32_t index, float duration, bool resetFirst)
{
    const WaveData::SpawnList& spawns = *wave.data->spawns;
    WarnEntry(*spawns[index], duration, resetFirst, wave.special);
    // Entries with a delay of exactly 0 are due with the one before them, and WarnUpcoming stops
    // after one find, so they are warned as a group. For delays 3, 0, 0, 2 a call at index 0 warns
    // the first three.
    for (int32_t next = index + 1; next < spawns.GetCount() && spawns[next]->delay == 0.0f; ++next)
        WarnEntry(*spawns[next], duration, resetFirst, wave.special);
}

void LevelController::WarnUpcoming(float frameTime)
{
    // The first wave's early spawns are warned in one batch, using the full wait set by
    // StartWaves, as they may already lie inside the look-ahead. The normal walk begins in the
    // next frame.
    if (firstWarningsPending)
    {
        WarnFirstWave();
        firstWarningsPending = false;
        return;
    }
    int32_t wave = currentWave;
    float due = 0.0f;
    // With no wave started, or all of the current one spawned, the walk begins at the next wave
    // and its times are offset by the wait still left.
    if (wave < 0 || (wave < WaveCount() && (*waves)[wave]->nextSpawn >= WaveSpawnCount(*(*waves)[wave])))
    {
        wave += 1;
        due = timeToNextWave;
    }
    // Level 0 looks on into the following wave only while the panel's hint flag is unset. Without
    // a levels manager the walk stays in its first wave.
    const bool continues =
        WaveLevelIndex() > 0 || (WaveLevelIndex() == 0 && (!panelController || !panelController->get_HintFlag()));
    // The walk goes on into the next wave once at most.
    for (const int32_t last = wave + 1; wave >= 0 && wave <= last && wave < WaveCount() && due <= lookAhead;)
    {
        const WaveRun& run = *(*waves)[wave];
        const int32_t count = WaveSpawnCount(run);
        for (int32_t i = run.nextSpawn; i < count && due <= lookAhead; ++i)
        {
            // A spawning wave's next entry is timed by its countdown.
            due += i == run.nextSpawn && run.spawning ? run.countdown : (*run.data->spawns)[i]->delay;
            // An entry is caught in the one frame in which it is about to cross the look-ahead.
            // With a look-ahead of 5 and a frame of 0.02, a spawn due in 5.01 is warned now; in
            // the next frame it is due in 4.99 and fails the test, so it is not warned twice.
            if (due > lookAhead && due <= lookAhead + frameTime)
            {
                WarnFrom(run, i, warningTime, false);
                return;
            }
        }
        if (!continues || due > lookAhead)
            return;
        due += run.data->startTime;
        wave += 1;
    }
}

void LevelController::WarnFirstWave()
{
    if (WaveCount() == 0)
        return;
    const WaveRun& first = *(*waves)[0];
    const int32_t count = WaveSpawnCount(first);
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const SpawnEntry& entry = *(*first.data->spawns)[i];
        sum += entry.delay;
        if (sum > firstWaveLookAhead)
            break;
        // The duration covers the wait, the spawn's offset in the wave and the usual warning time.
        // With 10 seconds to wait, an offset of 2 and a warning time of 3, the gate gets 15.
        WarnEntry(entry, timeToNextWave + sum + warningTime, true, false);
    }
}

void LevelController::WarnCurrentWave()
{
    // Every gate is reset first, so warnings timed for the old schedule do not linger beside the
    // new ones.
    for (int32_t i = 0; i < kWaveGateCount; ++i)
        if (SpawnGate* gate = GateAt(i))
            gate->ResetGate();
    if (currentWave < 0 || currentWave >= WaveCount())
        return;
    const WaveRun& run = *(*waves)[currentWave];
    const int32_t count = WaveSpawnCount(run);
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        // The sum is the spawn's time from the wave's start. With a look-ahead of 5 and delays 2,
        // 2, 3 the sums are 2, 4 and 7: the first two are warned here, the third later by
        // WarnUpcoming.
        sum += (*run.data->spawns)[i]->delay;
        if (sum > lookAhead)
            break;
        // The entries after it with no delay share its sum: the walk warns them with it.
        WarnEntry(*(*run.data->spawns)[i], warningTime, true, run.special);
    }
}

// ---- The last-wave banner ----

void LevelController::ShowLastWaveBanner()
{
    if (!banner)
        return;
    banner->get_transform()->set_rotation(VelmoEngine::Quaternion::Euler(0.0f, 0.0f, 0.0f));
    banner->SetActive(true);
    bannerShowing = true;
    // The index identifies the playing instance for later pausing, resuming and stopping; -1 means
    // there is none.
    if (const Ref<SFXManager> effects = SFXManager::get_Instance())
        effectIndex = effects->PlayAtManager(kWaveBannerEffect);
    SetGlowAlpha(0.0f);
    // The turn is made of two tweens, 360 to 180 and then 180 to 0, each with its own easing. The
    // second is started by name when the first finishes, so renaming a callback means changing its
    // string as well.
    TweenBanner(360.0f, 180.0f, bannerTurnEaseIn, "TurnBannerBack");
    TweenGlow(0.0f, 1.0f, glowInTime, glowInDelay, glowInEase);
}

void LevelController::TurnBannerBack()
{
    if (!banner)
        return;
    // Sets the exact half-turn before the second tween, whatever angle the last step of the first
    // one left.
    banner->get_transform()->set_rotation(VelmoEngine::Quaternion::Euler(0.0f, 0.0f, 180.0f));
    TweenBanner(180.0f, 0.0f, bannerTurnEaseOut, "FinishBanner");
    TweenGlow(1.0f, 0.0f, glowOutTime, glowOutDelay, glowOutEase);
}

// The tween runs on the banner while its callbacks go to this object. That is why pausing,
// resuming and stopping elsewhere address the banner.
void LevelController::TweenBanner(float from, float to, int32_t ease, const char* onFinish)
{
    using namespace Tween::Params;
    const Ref<managed::Object> self(get_gameObject());
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kOrigin, from);
    Tween::Table::Write(table, kToward, to);
    Tween::Table::Write(table, kDuration, bannerTurnTime);
    Tween::Table::Write(table, kEasing, static_cast<Tweener::EaseType>(ease));
    Tween::Table::Set(table, kOnStep, Tween::Table::Key("SetBannerAngle"));
    Tween::Table::Set(table, kOnStepHost, self);
    Tween::Table::Set(table, kOnFinish, Tween::Table::Key(onFinish));
    Tween::Table::Set(table, kOnFinishHost, self);
    Tweener::ValueTo(banner, table);
}

// Has no finish callback: the end of the banner's turn decides what comes next, and the glow
// merely runs beside it.
void LevelController::TweenGlow(float from, float to, float time, float delay, int32_t ease)
{
    if (!bannerGlow)
        return;
    using namespace Tween::Params;
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kOrigin, from);
    Tween::Table::Write(table, kToward, to);
    Tween::Table::Write(table, kDuration, time);
    Tween::Table::Write(table, kStartDelay, delay);
    Tween::Table::Write(table, kEasing, static_cast<Tweener::EaseType>(ease));
    Tween::Table::Set(table, kOnStep, Tween::Table::Key("SetGlowAlpha"));
    Tween::Table::Set(table, kOnStepHost, Ref<managed::Object>(get_gameObject()));
    Tweener::ValueTo(bannerGlow, table);
}

void LevelController::FinishBanner()
{
    TakeTimers();
    // The banner is hidden from the timer's callback and not from within the tween's own.
    // OnLevelEnded stops this timer too, so a pending hide cannot reach a later level.
    bannerTimer->StartCountdownForced(0.0f, Handler::Bind<&LevelController::HideBanner>(Ref<LevelController>(this)), true);
}

void LevelController::HideBanner()
{
    bannerShowing = false;
    if (banner)
        banner->SetActive(false);
}

void LevelController::SetBannerAngle(float angle)
{
    if (banner)
        banner->get_transform()->set_rotation(VelmoEngine::Quaternion::Euler(0.0f, 0.0f, angle));
}

void LevelController::SetGlowAlpha(float alpha)
{
    if (!bannerGlow)
        return;
    const Ref<VelmoEngine::Renderer> renderer = managed::As<VelmoEngine::Renderer>(bannerGlow->get_renderer());
    if (!renderer)
        return;
    const Ref<VelmoEngine::Material> material = renderer->get_material();
    if (!material)
        return;
    // The color is a local copy, so the new alpha takes effect only once it is written back to the
    // material.
    VelmoEngine::Color color = material->get_color();
    color.a = alpha;
    material->set_color(color);
}

// ---- Pause, freeze, overlay and hold ----

void LevelController::OnGamePaused()
{
    // Pausing the gates comes on top of what an overlay halts; Suspend, reached through
    // OnOverlayOpened, then stops their timers.
    for (int32_t i = 0; i < kWaveGateCount; ++i)
        if (SpawnGate* gate = GateAt(i))
            gate->Pause();
    OnOverlayOpened();
}

void LevelController::OnOverlayOpened()
{
    if (banner)
        Tweener::Pause(banner);
    if (bannerGlow)
        Tweener::Pause(bannerGlow);
    if (effectIndex != -1)
        if (const Ref<SFXManager> effects = SFXManager::get_Instance())
            effects->PauseInstance(kWaveBannerEffect, effectIndex);
    Suspend();
}

void LevelController::Suspend()
{
    const Ref<GameManager> game = GameManager::get_Exists() ? GameManager::get_Instance() : nullptr;
    // Comes before the suspended test, so a pause during a freeze still hides the hint although
    // the waves already stand still.
    if (game && game->IsPaused() && panelController && panelController->get_HintMode() == kWaveCallWaveHint)
    {
        panelController->HideHint();
        hintHiddenByFreeze = true;
    }
    if (suspended)
        return;
    if (levelTimer)
        levelTimer->Pause();
    // This is a flag and not a count: repeated calls change nothing more, and a single Unsuspend
    // lifts it unless the controller is held.
    suspended = true;
    for (int32_t i = 0; i < kWaveGateCount; ++i)
        if (SpawnGate* gate = GateAt(i))
            gate->PauseTimer();
}

void LevelController::OnOverlayClosed()
{
    if (banner)
        Tweener::Resume(banner);
    if (bannerGlow)
        Tweener::Resume(bannerGlow);
    if (effectIndex != -1)
        if (const Ref<SFXManager> effects = SFXManager::get_Instance())
            effects->ResumeInstance(kWaveBannerEffect, effectIndex);
    Unsuspend();
}

void LevelController::OnGameResumed()
{
    for (int32_t i = 0; i < kWaveGateCount; ++i)
        if (SpawnGate* gate = GateAt(i))
            gate->Resume();
    OnOverlayClosed();
}

void LevelController::Unsuspend()
{
    // The hint returns even if the waves stay held below. The flag ensures that only a hint hidden
    // by Suspend is shown again.
    if (hintHiddenByFreeze)
    {
        if (panelController)
            panelController->ShowHintAgain();
        hintHiddenByFreeze = false;
    }
    // A hold outlasts the end of a pause, freeze or overlay: the waves stay suspended until
    // Release.
    if (!suspended || held)
        return;
    if (levelTimer)
        levelTimer->Resume();
    suspended = false;
    for (int32_t i = 0; i < kWaveGateCount; ++i)
        if (SpawnGate* gate = GateAt(i))
            gate->ResumeTimer();
}

void LevelController::Hold()
{
    held = true;
    // With an overlay open the Suspend is left out, but the held flag alone keeps Update from
    // running and blocks the Unsuspend when the overlay closes.
    const Ref<GameManager> game = GameManager::get_Exists() ? GameManager::get_Instance() : nullptr;
    if (!game || !game->IsOverlayOpen())
        Suspend();
}

void LevelController::Release()
{
    // Has to be cleared before Unsuspend, which returns early while held. With an overlay open,
    // the waves go on only when it closes.
    held = false;
    const Ref<GameManager> game = GameManager::get_Exists() ? GameManager::get_Instance() : nullptr;
    if (!game || !game->IsOverlayOpen())
        Unsuspend();
}

void LevelController::OnTutorialTowerSold()
{
    if (tutorialSoldEffect)
        tutorialSoldEffect->PlayRandom();
    if (tutorialSoldTweens)
        for (const Ref<Tween::TweenerEvent>& tween : *tutorialSoldTweens)
            if (tween)
                tween->Play();
}

// Serves completion and quitting alike, so it must cope with any state: a banner in mid-turn, a
// sound still playing, or waves still spawning.
void LevelController::OnLevelEnded()
{
    if (banner)
        Tweener::Stop(banner);
    if (bannerGlow)
        Tweener::Stop(bannerGlow);
    if (effectIndex != -1)
    {
        if (const Ref<SFXManager> effects = SFXManager::get_Instance())
            effects->Stop(kWaveBannerEffect, effectIndex, true);
        // Forgotten after the stop, so later pauses and resumes do not address an instance that
        // has ended.
        effectIndex = -1;
    }
    if (banner)
        banner->SetActive(false);
    // The banner's tweens were stopped: its hiding would never come.
    bannerShowing = false;
    if (bannerTimer)
        bannerTimer->Stop();
    running = false;
    for (int32_t i = 0; i < kWaveGateCount; ++i)
        if (SpawnGate* gate = GateAt(i))
            gate->ResetGate();
    // Also cancels a completion still waiting in this timer, so a level quit within that second is
    // not completed afterwards.
    if (levelTimer)
        levelTimer->Stop();
    earlyCallInHintMode = false;
    lastWaveStarted = false;
    if (gameScreen)
        gameScreen->ShowCallWaveButton();
}

managed::Ref<SpawnGate> LevelController::NearestGate(managed::Ref<VelmoEngine::GameObject> object) const
{
    if (!object)
        return nullptr;
    const VelmoEngine::Vector3 position = object->get_transform()->get_position();
    Ref<SpawnGate> nearest;
    float best = 0.0f;
    for (int32_t i = 0; i < kWaveGateCount; ++i)
    {
        SpawnGate* gate = GateAt(i);
        if (!gate)
            continue;
        const float distance = VelmoEngine::Vector3::Distance(gate->get_transform()->get_position(), position);
        // The first gate found is taken whatever its distance, so best needs no large starting
        // value. On equal distances the lower index wins, and without any gate the result is null.
        if (!nearest || distance < best)
        {
            nearest = Ref<SpawnGate>(gate);
            best = distance;
        }
    }
    return nearest;
}

} // namespace Game
