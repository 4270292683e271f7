// The game bundle's combat player, on the level scene's object "CombatPlayer" (Content/Game/Data/level.json),
// played by Content/Scripts/combat-win.txt and combat-lose.txt. Until the game has its build menu it plays the
// menu's part: when a tile's slot controller raises SlotSelected for a free slot of its table, it builds that
// slot's kind there through the controller's BuildTower. It logs the level's start (its index, lives, coins and
// the enemies its waves spawn), every build with its cost, every death with the reward it paid, every escape (an
// enemy that left the live list without dying) and the level's end: won or lost, lives, coins, kills, escapes and
// towers, then each enemy kind's spawns, kills and escapes. For the kinds run (Content/Scripts/combat-kinds.txt) it
// grants one unit of each power-up at the level's start, uses each on its own schedule and logs the power-ups'
// activations and ends and the wave a rewind goes back to. Lines begin "Combat: " and carry no frames: the loading
// scene takes a frame more or less from run to run.
#include "Game/Demo/DemoScripts.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "Game/Combat/CombatStrings.h"
#include "Game/Combat/Enemies/BaseEnemy.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Level/BuildSlot.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/LevelController.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Level/TileSlotController.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Type.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Prelude.h"

namespace Game {
using namespace VelmoEngine::prelude;

namespace {
namespace CS = CombatStrings;
using CombatHandler = managed::Func<void()>;
using CombatWaveHandler = managed::Func<void(int32_t)>;
using CombatObjectHandler = managed::Func<void(Ref<GameObject>)>;

void CombatSay(const std::string& what)
{
    Debug::Log(std::string(CS::kPlayerPrefix) + what);
}

std::string CombatName(const Ref<GameObject>& object)
{
    const Ref<String> name = IsSome(object) ? object->get_name() : nullptr;
    return name ? name->ToUtf8() : std::string(CS::kPlayerNone);
}

// The in-level wallet, none without the HUD.
Ref<CoinsCounter> CombatWallet()
{
    if (!HudReferences::get_IsAvailable())
        return nullptr;
    const Ref<HudReferences> hud = HudReferences::get_Instance();
    return hud ? hud->GetCoinsCounter() : nullptr;
}

// The wallet's coins; -1 without one.
int32_t CombatCoins()
{
    const Ref<CoinsCounter> wallet = CombatWallet();
    return IsSome(wallet) ? wallet->GetCoins() : -1;
}

int32_t CombatLives()
{
    if (!LivesController::get_IsAvailable())
        return -1;
    const Ref<LivesController> lives = LivesController::get_Instance();
    return lives ? lives->get_Lives() : -1;
}

// The power-up kinds, 0 (the rewind) to 5 (the tower boost).
constexpr int32_t kCombatPowerUpKinds = 6;

Ref<PowerUpManager> CombatPowerUps()
{
    return PowerUpManager::get_IsAvailable() ? PowerUpManager::get_Instance() : nullptr;
}

// "slot1 of Tile1": slot names repeat from tile to tile.
std::string CombatSlotName(const Ref<BuildSlot>& slot)
{
    if (IsNone(slot))
        return std::string(CS::kPlayerNone);
    const Ref<VelmoEngine::Transform> parent = slot->get_transform()->get_parent();
    return CombatName(slot->get_gameObject()) +
           (IsSome(parent) ? " of " + CombatName(parent->get_gameObject()) : std::string());
}

class CombatPlayer : public MonoBehaviour
{
    VELMO_SCRIPT("Game", CombatPlayer, MonoBehaviour)
    // Stored: the scene gives the table, one kind per slot; the kinds run's level builds runKinds instead.
    VELMO_FIELDS(managed::kFieldPublic, slots, kinds, runLevel, runKinds, powerUpKinds, powerUpTimes)
    VELMO_METHODS(OnSlotSelected, OnLevelBegun, OnLevelCompleted, OnWaveStarted, OnEnemyKilled)

public:
    using SlotArray = managed::Array<Ref<BuildSlot>>;
    using KindArray = managed::Array<int32_t>;
    using TimeArray = managed::Array<float>;

    void Start()
    {
        const Ref<CombatPlayer> self = Self();
        if ((slots && kinds && slots->GetLength() != kinds->GetLength()) ||
            (slots && runKinds && slots->GetLength() != runKinds->GetLength()))
            Debug::LogError(std::string(CS::kPlayerBadTable));
        if ((powerUpKinds ? powerUpKinds->GetLength() : 0) != (powerUpTimes ? powerUpTimes->GetLength() : 0))
            Debug::LogError(std::string(CS::kPlayerBadSchedule));
        if (GameManager::get_Exists())
            if (const Ref<GameManager> game = GameManager::get_Instance())
            {
                game->add_LevelBegun(CombatHandler::Bind<&CombatPlayer::OnLevelBegun>(self));
                game->add_LevelCompleted(CombatHandler::Bind<&CombatPlayer::OnLevelCompleted>(self));
            }
        if (LevelController::get_IsAvailable() && (m_Controller = LevelController::get_Instance()))
            m_Controller->add_WaveStarted(CombatWaveHandler::Bind<&CombatPlayer::OnWaveStarted>(self));
        if (EnemyManager::get_IsAvailable() && (m_Enemies = EnemyManager::get_Instance()))
            m_Enemies->add_EnemyObjectKilled(CombatObjectHandler::Bind<&CombatPlayer::OnEnemyKilled>(self));
        if ((m_PowerUps = CombatPowerUps()))
            SubscribePowerUps(true);
        const Ref<VelmoEngine::ObjectArray> controllers =
            VelmoEngine::Object::FindObjectsOfType(managed::TypeOf<TileSlotController>());
        for (int32_t i = 0; controllers && i < controllers->GetLength(); ++i)
            if (const Ref<TileSlotController> controller = managed::As<TileSlotController>(controllers->GetObjectAt(i));
                IsSome(controller))
            {
                controller->add_SlotSelected(CombatHandler::Bind<&CombatPlayer::OnSlotSelected>(self));
                m_SlotControllers.push_back(controller);
            }
        m_Subscribed = true;
    }

    void OnDisable()
    {
        if (!m_Subscribed)
            return;
        m_Subscribed = false;
        const Ref<CombatPlayer> self = Self();
        if (GameManager::get_Exists())
            if (const Ref<GameManager> game = GameManager::get_Instance())
            {
                game->remove_LevelBegun(CombatHandler::Bind<&CombatPlayer::OnLevelBegun>(self));
                game->remove_LevelCompleted(CombatHandler::Bind<&CombatPlayer::OnLevelCompleted>(self));
            }
        if (IsSome(m_Controller))
            m_Controller->remove_WaveStarted(CombatWaveHandler::Bind<&CombatPlayer::OnWaveStarted>(self));
        if (IsSome(m_Enemies))
            m_Enemies->remove_EnemyObjectKilled(CombatObjectHandler::Bind<&CombatPlayer::OnEnemyKilled>(self));
        if (IsSome(m_PowerUps))
            SubscribePowerUps(false);
        m_PowerUps = nullptr;
        m_Tallies.clear();
        for (const Ref<TileSlotController>& controller : m_SlotControllers)
            if (IsSome(controller))
                controller->remove_SlotSelected(CombatHandler::Bind<&CombatPlayer::OnSlotSelected>(self));
        m_SlotControllers.clear();
        m_Live.clear();
        m_Killed.clear();
        m_Controller = nullptr;
        m_Enemies = nullptr;
    }

    // The schedule's clock runs in game time from the first wave's start: a pause or a freeze holds it.
    void Update()
    {
        if (!m_Started || m_Ended)
            return;
        m_PlayTime += VelmoEngine::Time::get_deltaTime();
        UseDuePowerUps();
    }

    // After every controller has handled the frame's release: the selection is settled by then.
    void LateUpdate()
    {
        WatchLiveList();
        if (m_BuildPending)
        {
            m_BuildPending = false;
            BuildOnSelectedSlot();
        }
    }

    // ---- Events ----
    void OnSlotSelected() { m_BuildPending = true; }

    void OnLevelBegun()
    {
        m_Begun = true;
        m_Ended = false;
        m_Kills = 0;
        m_Escapes = 0;
        m_Spawned = 0;
        m_Cleared = 0;
        m_LastWave = -1;
        m_Started = false;
        m_PlayTime = 0.0f;
        m_NextPowerUp = 0;
        m_Tallies.clear();
        GrantPowerUps();
    }

    // The first wave's start: the level's lives and coins are set by then.
    void OnWaveStarted(int32_t wave)
    {
        if (m_Ended)
            return;
        // The waves only run forward, but for a rewind's restart.
        if (wave <= m_LastWave)
            CombatSay(std::string(CS::kPlayerRewound) + std::to_string(wave));
        m_LastWave = wave;
        if (wave != 0 || m_Started)
            return;
        m_Started = true;
        const Ref<LevelsManager> levels = LevelsManager::get_IsAvailable() ? LevelsManager::get_Instance() : nullptr;
        int32_t spawns = 0;
        for (int32_t i = 0; levels && i < levels->GetWaveCount(); ++i)
            spawns += levels->GetSpawnCount(i);
        CombatSay(std::string(CS::kPlayerBegins) + std::to_string(levels ? levels->get_LevelIndex() : -1) +
                  std::string(CS::kPlayerLives) + std::to_string(CombatLives()) + std::string(CS::kPlayerCoins) +
                  std::to_string(CombatCoins()) + std::string(CS::kPlayerSpawns) + std::to_string(spawns));
    }

    void OnEnemyKilled(Ref<GameObject> enemy)
    {
        if (!m_Begun || m_Ended)
            return;
        ++m_Kills;
        m_Killed.push_back(enemy);
        const int32_t kind = KindOf(IsSome(enemy) ? enemy->GetComponent<BaseEnemy>() : nullptr);
        ++m_Tallies[kind].kills;
        CombatSay(std::string(CS::kPlayerDeath) + CombatName(enemy) + std::string(CS::kPlayerReward) +
                  std::to_string(KillReward(enemy)) + std::string(CS::kPlayerCoins) + std::to_string(CombatCoins()) +
                  std::string(CS::kPlayerKills) + std::to_string(m_Kills) + std::string(CS::kPlayerOfKind) +
                  std::to_string(kind));
    }

    // The enemy manager clears the board at the level's end (it heard the event first): the enemies the last
    // look saw that neither died nor reached the goal by then were left on it.
    void OnLevelCompleted()
    {
        if (m_Ended)
            return;
        int32_t left = 0;
        for (const Ref<BaseEnemy>& enemy : m_Live)
        {
            if (IsNone(enemy) || WasKilled(enemy))
                continue;
            if (enemy->reachedGoal)
                SayEscape(enemy);
            else
                ++left;
        }
        m_Ended = true;
        const int32_t lives = CombatLives();
        CombatSay(std::string(CS::kPlayerEnds) + std::string(lives > 0 ? CS::kPlayerWon : CS::kPlayerLost) +
                  std::string(CS::kPlayerLives) + std::to_string(lives) + std::string(CS::kPlayerCoins) +
                  std::to_string(CombatCoins()) + std::string(CS::kPlayerKills) + std::to_string(m_Kills) +
                  std::string(CS::kPlayerEscapes) + std::to_string(m_Escapes) + std::string(CS::kPlayerLeft) +
                  std::to_string(left) + std::string(CS::kPlayerSpawned) + std::to_string(m_Spawned) +
                  std::string(CS::kPlayerTowers) + std::to_string(CountTowers()) + std::string(CS::kPlayerCleared) +
                  std::to_string(m_Cleared));
        for (const auto& [kind, tally] : m_Tallies)
            CombatSay(std::string(CS::kPlayerKindTally) + std::to_string(kind) + std::string(CS::kPlayerTallySpawned) +
                      std::to_string(tally.spawned) + std::string(CS::kPlayerKills) + std::to_string(tally.kills) +
                      std::string(CS::kPlayerEscapes) + std::to_string(tally.escapes));
        m_Live.clear();
        m_Killed.clear();
        m_Started = false;
    }

    Ref<SlotArray> slots;
    Ref<KindArray> kinds;
    // The level index whose slots take runKinds (-1: none).
    int32_t runLevel = -1;
    Ref<KindArray> runKinds;
    // The power-ups used in the level, in order, each at its time (seconds of play after the first wave's start).
    Ref<KindArray> powerUpKinds;
    Ref<TimeArray> powerUpTimes;

private:
    Ref<CombatPlayer> Self() { return Ref<CombatPlayer>(this); }

    // The coins the enemy's death paid.
    static int32_t KillReward(const Ref<GameObject>& enemy)
    {
        const Ref<BaseEnemy> base = IsSome(enemy) ? enemy->GetComponent<BaseEnemy>() : nullptr;
        return IsSome(base) ? base->reward : 0;
    }

    // The enemy data's identifier of the enemy's kind; -1 without one.
    int32_t KindOf(const Ref<BaseEnemy>& enemy) const
    {
        return IsSome(enemy) && IsSome(m_Enemies) ? m_Enemies->GetKindId(enemy->enemyType) : -1;
    }

    void SayEscape(const Ref<BaseEnemy>& enemy)
    {
        ++m_Escapes;
        ++m_Tallies[KindOf(enemy)].escapes;
        CombatSay(std::string(CS::kPlayerEscape) + CombatName(enemy->get_gameObject()) + std::string(CS::kPlayerLives) +
                  std::to_string(CombatLives()) + std::string(CS::kPlayerEscapes) + std::to_string(m_Escapes));
    }

    bool WasKilled(const Ref<BaseEnemy>& enemy) const
    {
        const Ref<GameObject> object = enemy->get_gameObject();
        return std::find(m_Killed.begin(), m_Killed.end(), object) != m_Killed.end();
    }

    // An enemy gone from the live list since the last look escaped when it reached the goal (a killed one was
    // logged by its death report). A pooled enemy back on the list is a new one: its old death is forgotten.
    void WatchLiveList()
    {
        if (!m_Begun || m_Ended || IsNone(m_Enemies))
            return;
        const Ref<EnemyManager::EnemyList>& live = m_Enemies->get_LiveEnemies();
        std::vector<Ref<BaseEnemy>> now;
        for (int32_t i = 0; live && i < live->GetCount(); ++i)
            if (const Ref<BaseEnemy> enemy = (*live)[i]; IsSome(enemy))
                now.push_back(enemy);
        for (const Ref<BaseEnemy>& enemy : m_Live)
        {
            if (IsNone(enemy) || std::find(now.begin(), now.end(), enemy) != now.end())
                continue;
            if (WasKilled(enemy))
                continue;
            if (enemy->reachedGoal)
                SayEscape(enemy);
            else
                ++m_Cleared;
        }
        for (const Ref<BaseEnemy>& enemy : now)
            if (std::find(m_Live.begin(), m_Live.end(), enemy) == m_Live.end())
            {
                ++m_Spawned;
                ++m_Tallies[KindOf(enemy)].spawned;
                std::erase(m_Killed, enemy->get_gameObject());
            }
        m_Live = std::move(now);
    }

    // The table's kind for the slot; -1 when the table does not list it.
    int32_t KindFor(const Ref<BuildSlot>& slot) const
    {
        const Ref<LevelsManager> levels = LevelsManager::get_IsAvailable() ? LevelsManager::get_Instance() : nullptr;
        const Ref<KindArray>& table = levels && runKinds && levels->get_LevelIndex() == runLevel ? runKinds : kinds;
        for (int32_t i = 0; slots && table && i < slots->GetLength() && i < table->GetLength(); ++i)
            if ((*slots)[i] == slot)
                return (*table)[i];
        return -1;
    }

    void BuildOnSelectedSlot()
    {
        for (const Ref<TileSlotController>& controller : m_SlotControllers)
        {
            if (IsNone(controller))
                continue;
            const Ref<BuildSlot> slot = controller->get_SelectedSlot();
            if (IsNone(slot))
                continue;
            const int32_t kind = KindFor(slot);
            if (kind < 0 || !slot->IsFree())
            {
                CombatSay(std::string(CS::kPlayerNoBuild) + CombatSlotName(slot));
                continue;
            }
            // As the build menu does: the wallet pays the kind's price, then the controller builds.
            const Ref<CoinsCounter> wallet = CombatWallet();
            const int32_t before = CombatCoins();
            if (IsNone(wallet) || !wallet->TrySpendForTower(kind))
            {
                CombatSay(std::string(CS::kPlayerNoBuild) + CombatSlotName(slot));
                continue;
            }
            controller->BuildTower(kind);
            if (slot->IsFree())
            {
                CombatSay(std::string(CS::kPlayerNoBuild) + CombatSlotName(slot));
                continue;
            }
            const int32_t after = CombatCoins();
            CombatSay(std::string(CS::kPlayerBuild) + std::to_string(kind) + std::string(CS::kPlayerOnSlot) +
                      CombatSlotName(slot) + std::string(CS::kPlayerCost) + std::to_string(before - after) +
                      std::string(CS::kPlayerCoins) + std::to_string(after) + std::string(CS::kPlayerTowers) +
                      std::to_string(CountTowers()));
        }
    }

    // The slots holding a tower, on every tile.
    int32_t CountTowers() const
    {
        int32_t towers = 0;
        for (const Ref<TileSlotController>& controller : m_SlotControllers)
        {
            const Ref<SlotArray> own = IsSome(controller) ? controller->get_Slots() : nullptr;
            for (int32_t i = 0; own && i < own->GetLength(); ++i)
                if (IsSome((*own)[i]) && !(*own)[i]->IsFree())
                    ++towers;
        }
        return towers;
    }

    // ---- Power-ups ----

    // One unit of each kind, as a shop purchase would add it.
    // The kinds run's level: its own slot table, the grants and the power-up schedule.
    static bool IsRunLevelIndex(int32_t level, int32_t run) { return run >= 0 && level == run; }
    bool IsRunLevel() const
    {
        const Ref<LevelsManager> levels = LevelsManager::get_IsAvailable() ? LevelsManager::get_Instance() : nullptr;
        return levels && IsRunLevelIndex(levels->get_LevelIndex(), runLevel);
    }

    void GrantPowerUps()
    {
        if (IsNone(m_PowerUps) || !IsRunLevel())
            return;
        for (int32_t kind = 0; kind < kCombatPowerUpKinds; ++kind)
        {
            m_PowerUps->AddStock(kind, 1);
            CombatSay(std::string(CS::kPlayerPowerUp) + std::to_string(kind) + std::string(CS::kPlayerGranted) +
                      std::to_string(m_PowerUps->GetStock(kind)));
        }
    }

    // The next scheduled power-up once its time has come, as the bar's use button would use it; while another one
    // runs the manager refuses it and it waits for the next frame.
    void UseDuePowerUps()
    {
        if (IsNone(m_PowerUps) || !powerUpKinds || !powerUpTimes || !IsRunLevel())
            return;
        const int32_t count = std::min(powerUpKinds->GetLength(), powerUpTimes->GetLength());
        if (m_NextPowerUp >= count || m_PlayTime < (*powerUpTimes)[m_NextPowerUp] || m_PowerUps->get_IsAnyActive())
            return;
        const int32_t kind = (*powerUpKinds)[m_NextPowerUp++];
        const std::string name = std::string(CS::kPlayerPowerUp) + std::to_string(kind);
        if (!m_PowerUps->FindPowerUp(kind))
        {
            CombatSay(name + std::string(CS::kPlayerNoPowerUp));
            return;
        }
        const int32_t before = m_PowerUps->GetStock(kind);
        if (before < 1)
        {
            CombatSay(name + std::string(CS::kPlayerNoStock));
            return;
        }
        m_PowerUps->UsePowerUp(kind);
        CombatSay(name + std::string(CS::kPlayerUsed) + std::to_string(before) + std::string(CS::kPlayerStockTo) +
                  std::to_string(m_PowerUps->GetStock(kind)));
    }

    template <int32_t Kind>
    void OnPowerUpActivated()
    {
        CombatSay(std::string(CS::kPlayerPowerUp) + std::to_string(Kind) + std::string(CS::kPlayerActivated));
    }

    template <int32_t Kind>
    void OnPowerUpFinished()
    {
        CombatSay(std::string(CS::kPlayerPowerUp) + std::to_string(Kind) + std::string(CS::kPlayerFinished));
    }

    template <int32_t Kind>
    void SubscribePowerUp(bool on)
    {
        const Ref<CombatPlayer> self = Self();
        const Ref<CombatHandler> activated = CombatHandler::Bind<&CombatPlayer::OnPowerUpActivated<Kind>>(self);
        const Ref<CombatHandler> finished = CombatHandler::Bind<&CombatPlayer::OnPowerUpFinished<Kind>>(self);
        if (on)
        {
            m_PowerUps->AddActivatedHandler(Kind, activated);
            m_PowerUps->AddFinishedHandler(Kind, finished);
        }
        else
        {
            m_PowerUps->RemoveActivatedHandler(Kind, activated);
            m_PowerUps->RemoveFinishedHandler(Kind, finished);
        }
    }

    void SubscribePowerUps(bool on)
    {
        SubscribePowerUp<0>(on);
        SubscribePowerUp<1>(on);
        SubscribePowerUp<2>(on);
        SubscribePowerUp<3>(on);
        SubscribePowerUp<4>(on);
        SubscribePowerUp<5>(on);
    }

    struct KindTally
    {
        int32_t spawned = 0;
        int32_t kills = 0;
        int32_t escapes = 0;
    };

    std::vector<Ref<TileSlotController>> m_SlotControllers;
    // Per enemy kind, in identifier order.
    std::map<int32_t, KindTally> m_Tallies;
    Ref<PowerUpManager> m_PowerUps;
    // The live list at the last look, and the objects whose death was reported since they went on it.
    std::vector<Ref<BaseEnemy>> m_Live;
    std::vector<Ref<GameObject>> m_Killed;
    Ref<LevelController> m_Controller;
    Ref<EnemyManager> m_Enemies;
    int32_t m_Kills = 0;
    int32_t m_Escapes = 0;
    int32_t m_Spawned = 0;
    int32_t m_Cleared = 0;
    int32_t m_LastWave = -1;
    int32_t m_NextPowerUp = 0;
    float m_PlayTime = 0.0f;
    bool m_Started = false;
    bool m_Subscribed = false;
    bool m_BuildPending = false;
    bool m_Begun = false;
    bool m_Ended = false;
};
} // namespace

void DeclareCombatPlayer(managed::Image& image)
{
    managed::DeclareScriptClasses<CombatPlayer>(image);
}

} // namespace Game
