// The game bundle's driver (Content/Game/Data). In the menu scene it selects the level (the home's saved selection,
// else defaultLevel) and has the scene's LevelLoader load the level scene; in the loading scene it sits beside the
// loader and logs its LoadingStarted. In the level scene it sits on the object
// "GameManager" and plays the level the way a player would: it starts the level once the game is in the menu (not
// before the run's startFrame), ends the camera's intro move if the mover has not and calls the second wave early (the enemy
// manager reports the live list empty). It logs every state change and
// event with its frame ("Game: " lines), each wave's statistics, the early bonus, the rewards and the player's coins
// before and after their grant. After the application pause it resumes the game, and it logs the system's memory
// warnings and whether the game manager cleaned up on them.
#include "Game/Demo/DemoScripts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Core/GameStrings.h"
#include "Game/Demo/ServiceSettingsLoader.h"
#include "Game/Level/BonusFlyer.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelContentLoader.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelLoader.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Progress/AchievementManager.h"
#include "Game/Screens/Hud/CameraPathMover.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Hud/GameScreen.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/PanelController.h"
#include "Game/Screens/Shop/ShopScreen.h"
#include "Game/Screens/ScreenTexts.h"
#include "Platform/Managed/Image.h"
#include "Platform/Plugins/Leaderboards.h"
#include "Platform/Plugins/RecordingSdk.h"
#include "Platform/Plugins/ShortMessages.h"
#include "Platform/Plugins/SocialSdk.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"

namespace Game {
using namespace VelmoEngine::prelude;

namespace {
using DriverHandler = managed::Func<void()>;
using DriverWaveHandler = managed::Func<void(int32_t)>;

std::string DriverUtf8(const Ref<String>& text)
{
    return text ? text->ToUtf8() : std::string("(none)");
}

Ref<String> DriverText(std::string_view text)
{
    return String::FromUtf8(std::string(text));
}

// Frames are the run's, except in the loading scene and in the level scene before the level starts: the loading
// scene's asynchronous load takes a frame more or less from run to run, so those lines count from their scene's
// first frame (and the level starts at a fixed frame of the run).
const char* s_SceneLabel = nullptr;
int32_t s_SceneStart = 0;

void CountFromThisScene(const char* label)
{
    s_SceneLabel = label;
    s_SceneStart = VelmoEngine::Time::get_frameCount();
}

void DriverSay(const std::string& what)
{
    const int32_t frame = VelmoEngine::Time::get_frameCount();
    const std::string at = s_SceneLabel ? std::string(s_SceneLabel) + " frame " + std::to_string(frame - s_SceneStart)
                                        : "frame " + std::to_string(frame);
    Debug::Log("Game: " + at + ": " + what);
}

// The player's coins as the shop keeps them; -1 without a shop screen.
int32_t DriverPlayerCoins()
{
    if (!HudReferences::get_IsAvailable())
        return -1;
    const Ref<HudReferences> hud = HudReferences::get_Instance();
    return hud && hud->GetShopScreen() ? hud->GetShopScreen()->GetCoins() : -1;
}

int32_t DriverCoins()
{
    if (!HudReferences::get_IsAvailable())
        return -1;
    const Ref<HudReferences> hud = HudReferences::get_Instance();
    return hud && hud->GetCoinsCounter() ? hud->GetCoinsCounter()->GetCoins() : -1;
}

int32_t DriverLives()
{
    if (!LivesController::get_IsAvailable())
        return -1;
    const Ref<LivesController> lives = LivesController::get_Instance();
    return lives ? lives->get_Lives() : -1;
}

// The fakes of the outside packages whose calls the driver shows at the level's end.
struct DriverJournal
{
    const char* label;
    plugins::CallJournal& (*journal)();
};
const DriverJournal kDriverJournals[] = {
    {"leaderboards", &plugins::Leaderboards::Journal},
    {"social network", &plugins::SocialSdk::Journal},
    {"attribution", &plugins::AttributionTracker::Journal},
    {"short messages", &plugins::ShortMessages::Journal},
    {"recording", &plugins::RecordingSdk::Journal},
};
constexpr size_t kDriverJournalCount = sizeof kDriverJournals / sizeof kDriverJournals[0];
constexpr size_t kDriverAttributionJournal = 2;

std::string DriverStepName(int32_t step)
{
    constexpr int32_t count = sizeof ScreenTexts::kDriverStepNames / sizeof ScreenTexts::kDriverStepNames[0];
    return step >= 0 && step < count ? std::string(ScreenTexts::kDriverStepNames[step]) : std::to_string(step);
}

// A call as the log shows it; tokens and the service's secret never reach the log.
std::string DriverCallText(const plugins::PluginCall& call)
{
    std::string text = call.name + "(";
    for (size_t i = 0; i < call.args.size(); ++i)
    {
        const std::string& arg = call.args[i];
        const bool secret = (call.name == "initialise" && i > 0) || arg.find("token") != std::string::npos;
        text += (i ? ", " : "") + (secret ? std::string("(hidden)") : arg);
    }
    return text + ")";
}

class LevelDriver : public MonoBehaviour
{
    VELMO_SCRIPT("Game", LevelDriver, MonoBehaviour)
    // Stored: the scene gives them.
    VELMO_FIELDS(managed::kFieldPublic, levelScene, loadingScene, defaultLevel, startFrame, earlyCallWave, cameraMoveFrames,
                 journalFrames, seed, tutorialLevel)
    VELMO_METHODS(OnLevelBegun, OnLevelCompleted, OnPlayStarted, OnPlayStopped, OnLevelQuit, OnFreezeStarted,
                  OnFreezeEnded, OnPaused, OnResumed, OnOverlayOpened, OnOverlayClosed, OnWaveStarted, OnWaveSpawned,
                  OnNextWaveCalled, OnFlyerCollected, OnLevelLeft, OnLoadingStarted, OnMoveFinished, OnApplicationPause,
                  iOSMemoryWarningReceiver)

public:
    void OnEnable()
    {
        // Before any Start: the loader raises LoadingStarted from its own.
        if (!loadingScene)
            return;
        CountFromThisScene("loading scene");
        m_Loader = GetComponent<LevelLoader>();
        if (m_Loader)
            m_Loader->add_LoadingStarted(DriverHandler::Bind<&LevelDriver::OnLoadingStarted>(Self()));
        else
            Debug::LogError("Game: the loading scene's driver has no LevelLoader beside it"_s);
    }

    void Start()
    {
        if (!levelScene)
            return;
        CountFromThisScene("level scene");
        DriverSay(ApplyServiceSettings() ? "the outside services take their settings"
                                         : "the outside services have no settings");
        // The leaderboard service signs the player in; its answer arrives as a message a frame later.
        AchievementManager::Initialize();
    }

    void Update()
    {
        if (loadingScene)
            return;
        if (!levelScene)
        {
            // A frame after the start: the loader has taken its timer by then.
            if (!m_Loading)
                LoadTheLevel();
            return;
        }
        if (!m_Attached && !Attach())
            return;
        const Ref<GameManager> manager = GameManager::get_Instance();
        if (m_ResumeAfterPause)
        {
            m_ResumeAfterPause = false;
            if (manager->IsPaused())
            {
                DriverSay("the driver resumes the game");
                manager->Resume();
            }
        }
        const std::string state = StateName(manager);
        if (state == GameStrings::kGmStateMenu && !m_Started && VelmoEngine::Time::get_frameCount() >= startFrame)
        {
            m_Started = true;
            s_SceneLabel = nullptr;
            DriverSay("the driver starts the level");
            for (size_t i = 0; i < kDriverJournalCount; ++i)
                m_JournalStart[i] = kDriverJournals[i].journal().Calls().size();
            // The fight draws from Random (lanes, drops, sounds): seeded, the level plays the same every run.
            VelmoEngine::Random::set_seed(seed);
            // Where the level map leaves the camera until the menu flow has one: at the first tile, so the
            // level's start flies it home.
            if (m_Mover)
            {
                m_Mover->Prepare();
                m_Mover->JumpToTarget();
                if (OnTutorialLevel())
                    DriverSay(std::string(ScreenTexts::kDriverCameraAtTarget));
            }
            manager->StartLevel();
            m_StartFrame = VelmoEngine::Time::get_frameCount();
        }
        else if (state == GameStrings::kGmStateLevelStart && !m_MoveEnded &&
                 VelmoEngine::Time::get_frameCount() - m_StartFrame >= cameraMoveFrames)
        {
            // The mover's path ends here if the mover did not end it itself.
            m_MoveEnded = true;
            DriverSay("the camera's intro move ends");
            manager->OnCameraPathFinished();
        }
    }

    void LateUpdate()
    {
        if (m_MemoryWarned)
            ReportCleanup(true);
        ReportTutorial();
        ReportFlyers();
        if (m_JournalFrame >= 0 && VelmoEngine::Time::get_frameCount() >= m_JournalFrame)
        {
            m_JournalFrame = -1;
            ReportJournals();
        }
        // Each wave's record is made by the manager's own wave-start handler, which may run after ours.
        if (m_PendingStatistics < 0 || !GameManager::get_Exists())
            return;
        const Ref<PlayWaveStatistics> statistics = GameManager::get_Instance()->GetWaveStatistics(m_PendingStatistics);
        if (statistics)
            DriverSay("wave " + std::to_string(m_PendingStatistics) + " statistics: lives " +
                std::to_string(statistics->lives) + ", coins " + std::to_string(statistics->coins));
        else
            DriverSay("wave " + std::to_string(m_PendingStatistics) + " has no statistics");
        m_PendingStatistics = -1;
    }

    void OnDisable()
    {
        if (m_Loader)
            m_Loader->remove_LoadingStarted(DriverHandler::Bind<&LevelDriver::OnLoadingStarted>(Self()));
        m_Loader = nullptr;
        if (loadingScene && s_SceneLabel)
            s_SceneLabel = nullptr;
        if (!m_Attached)
            return;
        m_Attached = false;
        for (const Ref<FSMTransition>& transition : m_Transitions)
            transition->remove_OnTransition(TransitionHandler(transition));
        m_Transitions.clear();
        if (GameManager::get_Exists())
        {
            const Ref<GameManager> manager = GameManager::get_Instance();
            manager->remove_LevelBegun(DriverHandler::Bind<&LevelDriver::OnLevelBegun>(Self()));
            manager->remove_LevelCompleted(DriverHandler::Bind<&LevelDriver::OnLevelCompleted>(Self()));
            manager->remove_PlayStarted(DriverHandler::Bind<&LevelDriver::OnPlayStarted>(Self()));
            manager->remove_PlayStopped(DriverHandler::Bind<&LevelDriver::OnPlayStopped>(Self()));
            manager->remove_LevelQuit(DriverHandler::Bind<&LevelDriver::OnLevelQuit>(Self()));
            manager->remove_FreezeStarted(DriverHandler::Bind<&LevelDriver::OnFreezeStarted>(Self()));
            manager->remove_FreezeEnded(DriverHandler::Bind<&LevelDriver::OnFreezeEnded>(Self()));
            manager->remove_Paused(DriverHandler::Bind<&LevelDriver::OnPaused>(Self()));
            manager->remove_Resumed(DriverHandler::Bind<&LevelDriver::OnResumed>(Self()));
            manager->remove_OverlayOpened(DriverHandler::Bind<&LevelDriver::OnOverlayOpened>(Self()));
            manager->remove_OverlayClosed(DriverHandler::Bind<&LevelDriver::OnOverlayClosed>(Self()));
        }
        if (m_Controller)
        {
            m_Controller->remove_WaveStarted(DriverWaveHandler::Bind<&LevelDriver::OnWaveStarted>(Self()));
            m_Controller->remove_WaveSpawned(DriverWaveHandler::Bind<&LevelDriver::OnWaveSpawned>(Self()));
            m_Controller->remove_NextWaveCalled(DriverHandler::Bind<&LevelDriver::OnNextWaveCalled>(Self()));
        }
        if (m_Levels)
            m_Levels->remove_LevelLeft(DriverHandler::Bind<&LevelDriver::OnLevelLeft>(Self()));
        if (m_Flyers)
            m_Flyers->remove_FlyerCollected(DriverHandler::Bind<&LevelDriver::OnFlyerCollected>(Self()));
        m_Flyers = nullptr;
        m_Caught.clear();
        if (m_Mover)
            m_Mover->remove_MoveFinished(DriverHandler::Bind<&LevelDriver::OnMoveFinished>(Self()));
        m_Controller = nullptr;
        m_Levels = nullptr;
        m_Mover = nullptr;
        m_Screen = nullptr;
    }

    // ---- The game's events ----
    void OnLevelBegun() { DriverSay("event LevelBegun (lives " + std::to_string(DriverLives()) + ")"); }
    void OnLevelCompleted()
    {
        DriverSay("event LevelCompleted (lives " + std::to_string(DriverLives()) + ", coins " + std::to_string(DriverCoins()) + ")");
        const Ref<GameManager> manager = GameManager::get_Instance();
        if (const Ref<RewardGiver>& rewards = manager->GetRewardGiver())
            DriverSay("rewards: level " + std::to_string(rewards->LevelReward()) + ", savings " +
                std::to_string(rewards->CoinsRewardAmount()) + ", combos " +
                std::to_string(rewards->ComboRewardAmount()) + ", total " + std::to_string(rewards->TotalReward()));
        else
            DriverSay("no reward giver");
        DriverSay("the player's coins: " + std::to_string(m_PlayerCoinsBefore) + " before the grant, " +
            std::to_string(DriverPlayerCoins()) + " after");
        // The glue's answers travel as messages: the fakes' journals are read once they have arrived.
        m_JournalFrame = VelmoEngine::Time::get_frameCount() + journalFrames;
    }
    void OnPlayStarted()
    {
        DriverSay("event PlayStarted");
        // The menu flow's InGame state shows the HUD; until the game has its menu flow the driver does.
        if (m_Screen && !m_HudShown)
        {
            m_HudShown = true;
            m_Screen->ShowHud();
            if (OnTutorialLevel())
                DriverSay(std::string(ScreenTexts::kDriverHudShown));
        }
    }
    void OnPlayStopped()
    {
        // The last stop comes before the level's end grants the rewards.
        m_PlayerCoinsBefore = DriverPlayerCoins();
        DriverSay("event PlayStopped");
    }
    void OnLevelQuit() { DriverSay("event LevelQuit"); }
    void OnFreezeStarted() { DriverSay("event FreezeStarted"); }
    void OnFreezeEnded() { DriverSay("event FreezeEnded"); }
    void OnPaused() { DriverSay("event Paused"); }
    void OnResumed() { DriverSay("event Resumed"); }
    void OnOverlayOpened() { DriverSay("event OverlayOpened"); }
    void OnOverlayClosed() { DriverSay("event OverlayClosed"); }
    void OnLevelLeft() { DriverSay("event LevelLeft"); }
    void OnLoadingStarted() { DriverSay("event LoadingStarted"); }
    void OnMoveFinished()
    {
        m_MoveEnded = true;
        DriverSay("event MoveFinished");
    }

    void OnWaveStarted(int32_t wave)
    {
        DriverSay("event WaveStarted " + std::to_string(wave) + " (coins " + std::to_string(DriverCoins()) + ")");
        m_PendingStatistics = wave;
    }
    void OnWaveSpawned(int32_t wave)
    {
        DriverSay("event WaveSpawned " + std::to_string(wave));
        if (!m_Controller)
            return;
        if (wave + 1 == earlyCallWave && !m_CalledEarly && !OnTutorialLevel())
        {
            // The next wave, called while its countdown still runs: the bonus pays the seconds left.
            m_CalledEarly = true;
            const int32_t before = DriverCoins();
            const float left = m_Controller->TimeToNextWave();
            m_Controller->CallNextWave();
            const int32_t after = DriverCoins();
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.2f", left);
            DriverSay("the driver calls the next wave " + std::string(seconds) + " s early: bonus " +
                std::to_string(after - before) + " coins (" + std::to_string(before) + " -> " +
                std::to_string(after) + ")");
        }
    }
    void OnNextWaveCalled() { DriverSay("event NextWaveCalled"); }
    void OnFlyerCollected()
    {
        // The loader pays the flyer's coins right after the event: the frame's end shows them.
        m_CoinsBeforeFlyer = DriverCoins();
        DriverSay("event FlyerCollected (coins " + std::to_string(m_CoinsBeforeFlyer) + ")");
    }

    // ---- The system's messages ----
    void OnApplicationPause(bool pausing)
    {
        if (!levelScene)
            return;
        const std::string state = GameManager::get_Exists() ? StateName(GameManager::get_Instance()) : "(none)";
        DriverSay(std::string("application ") + (pausing ? "paused" : "resumed") + " in " + state);
        if (!pausing)
            m_ResumeAfterPause = true;
    }
    void iOSMemoryWarningReceiver()
    {
        DriverSay("memory warning");
        m_MemoryWarned = levelScene;
        if (m_MemoryWarned)
            ReportCleanup(false);
    }

    bool levelScene = false;
    bool loadingScene = false;
    int32_t defaultLevel = 2;
    // The run's frame from which the level is started, once the game is in its menu state.
    int32_t startFrame = 0;
    // The wave called early (its index: 1 is the second wave), once the wave before it has spawned.
    int32_t earlyCallWave = 1;
    // Frames after the level start before the driver ends the camera's move.
    int32_t cameraMoveFrames = 30;
    // Frames after the level's end before the driver shows the calls the outside packages' fakes recorded.
    int32_t journalFrames = 10;
    // Random's seed at the level's start.
    int32_t seed = 71;
    // The level index whose tutorial sets the pace: the driver calls no wave early there and logs the tutorial's
    // steps and milestones as they come.
    int32_t tutorialLevel = 0;

private:
    Ref<LevelDriver> Self() { return Ref<LevelDriver>(this); }

    // Keyed by the transition, so that a handler made again removes the one added.
    Ref<DriverHandler> TransitionHandler(const Ref<FSMTransition>& transition, std::string text = {})
    {
        return DriverHandler::FromCallable([text] { DriverSay(text); }, Self(), transition.Get());
    }

    static std::string StateName(const Ref<GameManager>& manager)
    {
        const Ref<FSMState>& state = manager->GetCurrentState();
        return state ? DriverUtf8(state->name) : std::string("(none)");
    }

    bool OnTutorialLevel() const
    {
        return m_Started && LevelsManager::get_IsAvailable() &&
               LevelsManager::get_Instance()->get_LevelIndex() == tutorialLevel;
    }

    // On the tutorial level: each change of the tutorial's step, and each milestone the attribution service is told.
    void ReportTutorial()
    {
        if (!OnTutorialLevel())
            return;
        if (PanelController::get_IsAvailable())
            if (const Ref<PanelController> panel = PanelController::get_Instance())
            {
                const int32_t step = static_cast<int32_t>(panel->get_Step());
                if (step != m_TutorialStep)
                {
                    m_TutorialStep = step;
                    DriverSay(std::string(ScreenTexts::kDriverTutorialStep) + DriverStepName(step));
                }
            }
        const std::vector<plugins::PluginCall>& calls = plugins::AttributionTracker::Journal().Calls();
        if (m_MilestoneCalls < m_JournalStart[kDriverAttributionJournal])
            m_MilestoneCalls = m_JournalStart[kDriverAttributionJournal];
        for (; m_MilestoneCalls < calls.size(); ++m_MilestoneCalls)
            DriverSay(std::string(ScreenTexts::kDriverAttributionTold) + DriverCallText(calls[m_MilestoneCalls]));
    }

    // The manager gets the warning before or after the driver: a skipped cleanup shows only by the frame's end.
    void ReportCleanup(bool frameEnd)
    {
        if (!GameManager::get_Exists())
            return;
        const float cleanup = GameManager::get_Instance()->LastMemoryCleanup();
        if (cleanup == m_LastCleanup && !frameEnd)
            return;
        m_MemoryWarned = false;
        DriverSay(cleanup != m_LastCleanup ? "the game manager collects garbage and unloads unused assets"
                                           : "the game manager skips the cleanup: one ran a moment ago");
        m_LastCleanup = cleanup;
    }

    // A flyer newly caught by a press (it stands still until the release), and the coins a collected one paid.
    void ReportFlyers()
    {
        if (m_CoinsBeforeFlyer >= 0)
        {
            const int32_t after = DriverCoins();
            DriverSay("the flyer pays " + std::to_string(after - m_CoinsBeforeFlyer) + " coins (" +
                std::to_string(m_CoinsBeforeFlyer) + " -> " + std::to_string(after) + ")");
            m_CoinsBeforeFlyer = -1;
        }
        const Ref<LevelContentLoader::FlyerList> active = m_Flyers ? m_Flyers->GetActiveFlyers() : nullptr;
        for (int32_t i = 0; active && i < active->GetCount(); ++i)
        {
            const Ref<BonusFlyer> flyer = (*active)[i];
            if (!flyer || !flyer->get_IsCaught() ||
                std::find(m_Caught.begin(), m_Caught.end(), flyer) != m_Caught.end())
                continue;
            m_Caught.push_back(flyer);
            // The side a flyer enters from is random: the log shows how far from the middle it was caught.
            const VelmoEngine::Vector3 at = flyer->get_transform()->get_position();
            char where[64];
            std::snprintf(where, sizeof where, "%.2f from the middle, at y %.2f", std::fabs(at.x), at.y);
            DriverSay(std::string("a flyer is caught ") + where);
        }
        // A flyer back in its pool may be caught again on its next flight.
        std::erase_if(m_Caught, [&](const Ref<BonusFlyer>& flyer) { return !flyer->get_IsFlying(); });
    }

    // The stars the progress tracker stored for the level and in all, then every call each fake recorded since
    // the driver started the level.
    void ReportJournals()
    {
        const int32_t level = LevelsManager::get_IsAvailable() ? LevelsManager::get_Instance()->get_LevelIndex() : -1;
        const std::string stars(GameStrings::kProgressStarPrefix);
        DriverSay("progress: stars " + std::to_string(VelmoEngine::PlayerPrefs::GetInt(DriverText(stars + std::to_string(level)), 0)) +
            " for level " + std::to_string(level) + ", " +
            std::to_string(VelmoEngine::PlayerPrefs::GetInt(DriverText(stars), 0)) + " in all");
        for (size_t i = 0; i < kDriverJournalCount; ++i)
        {
            const std::vector<plugins::PluginCall>& calls = kDriverJournals[i].journal().Calls();
            const std::string label = kDriverJournals[i].label;
            if (calls.size() <= m_JournalStart[i])
                DriverSay(label + ": no calls");
            for (size_t k = m_JournalStart[i]; k < calls.size(); ++k)
                DriverSay(label + ": " + DriverCallText(calls[k]));
        }
    }

    void LoadTheLevel()
    {
        m_Loading = true;
        const Ref<String> key = DriverText(ScreenTexts::kSelectedLevelKey);
        const int32_t level = VelmoEngine::PlayerPrefs::GetInt(key, defaultLevel);
        VelmoEngine::PlayerPrefs::SetInt(key, level);
        VelmoEngine::PlayerPrefs::Save();
        DriverSay("the menu selects level " + std::to_string(level));
        const Ref<LevelLoader> loader = VelmoEngine::Object::FindObjectOfType<LevelLoader>();
        if (!loader)
        {
            Debug::LogError("Game: the menu scene has no LevelLoader"_s);
            return;
        }
        m_Loader = loader;
        loader->add_LoadingStarted(DriverHandler::Bind<&LevelDriver::OnLoadingStarted>(Self()));
        loader->LoadLevel(DriverText(ScreenTexts::kGameSceneName));
    }

    // Once the manager has built its states: every declared transition logs itself before the target's entry.
    bool Attach()
    {
        const Ref<GameManager> manager = GameManager::get_Instance();
        if (!manager || !manager->GetStates() || manager->GetStates()->GetCount() == 0)
            return false;
        m_Attached = true;
        m_LastCleanup = manager->LastMemoryCleanup();
        DriverSay("state " + StateName(manager));
        for (const auto& entry : *manager->GetStates())
        {
            const Ref<FSMState>& from = entry.value;
            if (!from || !from->transitions)
                continue;
            for (const auto& transition : *from->transitions)
            {
                if (!transition.value)
                    continue;
                const std::string text =
                    "state " + DriverUtf8(from->name) + " -> " + DriverUtf8(transition.value->target ? transition.value->target->name : nullptr);
                transition.value->add_OnTransition(TransitionHandler(transition.value, text));
                m_Transitions.push_back(transition.value);
            }
        }
        manager->add_LevelBegun(DriverHandler::Bind<&LevelDriver::OnLevelBegun>(Self()));
        manager->add_LevelCompleted(DriverHandler::Bind<&LevelDriver::OnLevelCompleted>(Self()));
        manager->add_PlayStarted(DriverHandler::Bind<&LevelDriver::OnPlayStarted>(Self()));
        manager->add_PlayStopped(DriverHandler::Bind<&LevelDriver::OnPlayStopped>(Self()));
        manager->add_LevelQuit(DriverHandler::Bind<&LevelDriver::OnLevelQuit>(Self()));
        manager->add_FreezeStarted(DriverHandler::Bind<&LevelDriver::OnFreezeStarted>(Self()));
        manager->add_FreezeEnded(DriverHandler::Bind<&LevelDriver::OnFreezeEnded>(Self()));
        manager->add_Paused(DriverHandler::Bind<&LevelDriver::OnPaused>(Self()));
        manager->add_Resumed(DriverHandler::Bind<&LevelDriver::OnResumed>(Self()));
        manager->add_OverlayOpened(DriverHandler::Bind<&LevelDriver::OnOverlayOpened>(Self()));
        manager->add_OverlayClosed(DriverHandler::Bind<&LevelDriver::OnOverlayClosed>(Self()));
        if (LevelController::get_IsAvailable() && (m_Controller = LevelController::get_Instance()))
        {
            m_Controller->add_WaveStarted(DriverWaveHandler::Bind<&LevelDriver::OnWaveStarted>(Self()));
            m_Controller->add_WaveSpawned(DriverWaveHandler::Bind<&LevelDriver::OnWaveSpawned>(Self()));
            m_Controller->add_NextWaveCalled(DriverHandler::Bind<&LevelDriver::OnNextWaveCalled>(Self()));
        }
        else
            DriverSay("no level controller");
        if (LevelsManager::get_IsAvailable() && (m_Levels = LevelsManager::get_Instance()))
            m_Levels->add_LevelLeft(DriverHandler::Bind<&LevelDriver::OnLevelLeft>(Self()));
        if (LevelContentLoader::get_IsAvailable() && (m_Flyers = LevelContentLoader::get_Instance()))
            m_Flyers->add_FlyerCollected(DriverHandler::Bind<&LevelDriver::OnFlyerCollected>(Self()));
        else
            DriverSay("no flyers' loader");
        m_Screen = VelmoEngine::Object::FindObjectOfType<GameScreen>();
        if ((m_Mover = VelmoEngine::Object::FindObjectOfType<CameraPathMover>()))
            m_Mover->add_MoveFinished(DriverHandler::Bind<&LevelDriver::OnMoveFinished>(Self()));
        return true;
    }

    Ref<LevelController> m_Controller;
    Ref<LevelsManager> m_Levels;
    Ref<CameraPathMover> m_Mover;
    Ref<GameScreen> m_Screen;
    Ref<LevelContentLoader> m_Flyers;
    std::vector<Ref<BonusFlyer>> m_Caught;
    int32_t m_CoinsBeforeFlyer = -1;
    Ref<LevelLoader> m_Loader;
    std::vector<Ref<FSMTransition>> m_Transitions;
    float m_LastCleanup = 0.0f;
    int32_t m_PlayerCoinsBefore = -1;
    int32_t m_PendingStatistics = -1;
    int32_t m_StartFrame = 0;
    int32_t m_JournalFrame = -1;
    size_t m_JournalStart[kDriverJournalCount] = {};
    bool m_Loading = false;
    bool m_Attached = false;
    bool m_Started = false;
    bool m_MoveEnded = false;
    bool m_CalledEarly = false;
    bool m_ResumeAfterPause = false;
    bool m_MemoryWarned = false;
    bool m_HudShown = false;
    int32_t m_TutorialStep = 0;
    size_t m_MilestoneCalls = 0;
};
} // namespace

void DeclareLevelDriver(managed::Image& image)
{
    managed::DeclareScriptClasses<LevelDriver>(image);
}

} // namespace Game
