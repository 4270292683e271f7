// The game bundle's board show, on the level scene's object "BoardShow" (Content/Game/Data/level.json), played by
// Content/Scripts/game-board.txt. At the level's begin it turns the tile input on, as the tower manager does, and it
// logs the turnable tile's press, turn, snap and rest and the game's freeze count as they change. Once the player's
// turn has changed the tile it seeds Random and kills its three victims at killTimes seconds of play (the game
// manager's play time from the first kill): each through the enemy manager's death report, then the coin manager's
// drop at the victim. It logs the coins dropped and collected, the combo hint (closed hintFrames frames later, the
// way the hint window's close runs the combo manager's OnHintClosed), each counted chain and the achievement it
// unlocks on ComboAchieved. Lines begin "Board show: " and carry the seconds of play since the first kill, not frames:
// the loading scene takes a frame more or less from run to run, and so may the level's start.
#include "Game/Demo/DemoScripts.h"

#include <cstdio>
#include <string>
#include "Game/Board/ComboManager.h"
#include "Game/Board/RotatingTile.h"
#include "Game/Board/RotatingTileManager.h"
#include "Game/Board/SceneObjectManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Core/GameStrings.h"
#include "Game/Level/GameManager.h"
#include "Game/Progress/AchievementId.h"
#include "Game/Progress/AchievementManager.h"
#include "Game/Screens/Hud/CoinsCounter.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Math/Random.h"
#include "ScriptApi/Prelude.h"

namespace Game {
using namespace VelmoEngine::prelude;

namespace {
namespace GS = GameStrings;
using BoardHandler = managed::Func<void()>;
using BoardSizeHandler = managed::Func<void(int32_t)>;

// The victims die as enemies of this type.
constexpr int32_t kBoardVictimType = 1;
// A kill is due once the play time is this close to its time (the clock adds frame times).
constexpr float kBoardDueSlack = 1e-3f;

void BoardSay(const std::string& what)
{
    Debug::Log(std::string(GS::kBoardPrefix) + what);
}

std::string BoardNumber(float value, const char* format)
{
    char text[32];
    std::snprintf(text, sizeof text, format, double(value));
    return text;
}

std::string BoardName(const Ref<GameObject>& object)
{
    const Ref<String> name = IsSome(object) ? object->get_name() : nullptr;
    return name ? name->ToUtf8() : std::string(GS::kBoardNone);
}

Ref<GameManager> BoardGame()
{
    return GameManager::get_Exists() ? GameManager::get_Instance() : nullptr;
}

Ref<ComboManager> BoardCombos()
{
    return ComboManager::get_IsAvailable() ? ComboManager::get_Instance() : nullptr;
}

Ref<SceneObjectManager> BoardCoins()
{
    return SceneObjectManager::get_IsAvailable() ? SceneObjectManager::get_Instance() : nullptr;
}

// The in-level wallet; -1 without one.
int32_t BoardWallet()
{
    if (!HudReferences::get_IsAvailable())
        return -1;
    const Ref<HudReferences> hud = HudReferences::get_Instance();
    return hud && hud->GetCoinsCounter() ? hud->GetCoinsCounter()->GetCoins() : -1;
}

int32_t BoardCoinsOut()
{
    const Ref<SceneObjectManager> coins = BoardCoins();
    return coins && coins->GetActivePickups() ? coins->GetActivePickups()->GetCount() : 0;
}

class BoardShow : public MonoBehaviour
{
    VELMO_SCRIPT("Game", BoardShow, MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, tile, victims, killTimes, seed, achievement, hintFrames)
    VELMO_METHODS(OnLevelBegun, OnLevelCompleted, OnResumed, OnCoinCollected, OnComboAchieved, OnComboCompleted)

public:
    void Start()
    {
        const Ref<BoardShow> self = Self();
        if (const Ref<GameManager> game = BoardGame())
        {
            game->add_LevelBegun(BoardHandler::Bind<&BoardShow::OnLevelBegun>(self));
            game->add_LevelCompleted(BoardHandler::Bind<&BoardShow::OnLevelCompleted>(self));
            game->add_Resumed(BoardHandler::Bind<&BoardShow::OnResumed>(self));
        }
        if (const Ref<SceneObjectManager> coins = BoardCoins())
            coins->add_Collected(BoardHandler::Bind<&BoardShow::OnCoinCollected>(self));
        if (const Ref<ComboManager> combos = BoardCombos())
        {
            combos->add_ComboAchieved(BoardHandler::Bind<&BoardShow::OnComboAchieved>(self));
            combos->add_ComboCompleted(BoardSizeHandler::Bind<&BoardShow::OnComboCompleted>(self));
        }
        m_Subscribed = true;
    }

    void OnDisable()
    {
        if (!m_Subscribed)
            return;
        m_Subscribed = false;
        const Ref<BoardShow> self = Self();
        if (const Ref<GameManager> game = BoardGame())
        {
            game->remove_LevelBegun(BoardHandler::Bind<&BoardShow::OnLevelBegun>(self));
            game->remove_LevelCompleted(BoardHandler::Bind<&BoardShow::OnLevelCompleted>(self));
            game->remove_Resumed(BoardHandler::Bind<&BoardShow::OnResumed>(self));
        }
        if (const Ref<SceneObjectManager> coins = BoardCoins())
            coins->remove_Collected(BoardHandler::Bind<&BoardShow::OnCoinCollected>(self));
        if (const Ref<ComboManager> combos = BoardCombos())
        {
            combos->remove_ComboAchieved(BoardHandler::Bind<&BoardShow::OnComboAchieved>(self));
            combos->remove_ComboCompleted(BoardSizeHandler::Bind<&BoardShow::OnComboCompleted>(self));
        }
    }

    void LateUpdate()
    {
        const Ref<GameManager> game = BoardGame();
        if (!game)
            return;
        WatchTurn(game);
        if (m_Start < 0.0f && m_TileChanged)
            BeginKills(game);
        if (m_Start >= 0.0f)
            KillWhenDue(game);
        if (m_CloseFrame >= 0 && VelmoEngine::Time::get_frameCount() >= m_CloseFrame)
            CloseHint();
        if (m_CountsPending)
            SayCounts(true);
        m_Wallet = BoardWallet();
    }

    // ---- Events ----
    // The tower manager turns the tile input on at the level's start; the scene has none, so the show does.
    void OnLevelBegun()
    {
        m_Begun = true;
        if (const Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance())
            tiles->ResetInput();
    }

    // The coin manager has hidden the coins still out by now (it subscribed first), without paying them. No clock:
    // the level's end keeps the level's own time, which may start a frame apart from the script's.
    void OnLevelCompleted()
    {
        if (m_Start < 0.0f)
            return;
        BoardSay(std::string(GS::kBoardWon) + std::to_string(BoardCoinsOut()) + std::string(GS::kBoardWallet) +
                 std::to_string(BoardWallet()) + ")");
        SayCounts(false);
    }

    void OnResumed()
    {
        if (!m_HintShown || m_Resumed)
            return;
        m_Resumed = true;
        BoardSay(Clock() + std::string(GS::kBoardResumed));
    }

    void OnCoinCollected()
    {
        const int32_t now = BoardWallet();
        BoardSay(Clock() + std::string(GS::kBoardCollected) + std::to_string(m_Wallet) + " -> " + std::to_string(now) +
                 " (+" + std::to_string(now - m_Wallet) + ")");
        m_Wallet = now;
    }

    void OnComboAchieved()
    {
        const bool unlocked = AchievementManager::Unlock(achievement);
        BoardSay(Clock() + std::string(GS::kBoardChainEnds) + std::string(AchievementName(achievement)) +
                 std::string(unlocked ? GS::kBoardUnlocked : GS::kBoardUnlockedBefore));
    }

    void OnComboCompleted(int32_t chain)
    {
        const Ref<ComboManager> combos = BoardCombos();
        BoardSay(Clock() + std::string(GS::kBoardChainOf) + std::to_string(chain) + std::string(GS::kBoardChainWindow) +
                 BoardNumber(combos ? combos->window : 0.0f, "%.2f") + std::string(GS::kBoardSeconds));
        // The manager counts the chain after its events.
        m_CountsPending = true;
    }

    Ref<RotatingTile> tile;
    Ref<managed::Array<Ref<GameObject>>> victims;
    Ref<managed::Array<float>> killTimes;
    int32_t seed = 0;
    int32_t achievement = static_cast<int32_t>(AchievementId::ComboSpree);
    int32_t hintFrames = 30;

private:
    Ref<BoardShow> Self() { return Ref<BoardShow>(this); }

    // "1.50 s: ", seconds of play since the first kill; nothing before it.
    std::string Clock() const
    {
        const Ref<GameManager> game = BoardGame();
        if (m_Start < 0.0f || !game)
            return {};
        return BoardNumber(game->PlayTime() - m_Start, "%.2f") + std::string(GS::kBoardSeconds) + ": ";
    }

    // The tile's state and the freeze count as they change: a freeze taken is told after the turn that took it,
    // one given up before the rest that gave it up.
    void WatchTurn(const Ref<GameManager>& game)
    {
        if (!m_Begun || IsNone(tile))
            return;
        const int32_t state = tile->state;
        const bool resting = state == static_cast<int32_t>(RotatingTileState::Idle);
        if (resting)
            SayFreeze(game);
        if (state != m_TileState)
        {
            SayTile(state);
            m_TileState = state;
        }
        if (!resting)
            SayFreeze(game);
    }

    void SayTile(int32_t state)
    {
        const std::string name = std::string(GS::kBoardTile) + std::to_string(tile->tileNumber);
        switch (static_cast<RotatingTileState>(state))
        {
        case RotatingTileState::Pressed:
            BoardSay(Clock() + name + std::string(GS::kBoardPressed));
            break;
        case RotatingTileState::Turning:
            BoardSay(Clock() + name + std::string(GS::kBoardTurns));
            break;
        case RotatingTileState::Snapping:
            BoardSay(Clock() + name + std::string(GS::kBoardReleased) + BoardNumber(tile->dragAngle, "%.0f") +
                     std::string(GS::kBoardSnaps) + BoardNumber(tile->targetAngle, "%.0f"));
            break;
        case RotatingTileState::Idle:
            BoardSay(Clock() + name + std::string(GS::kBoardRests) + BoardNumber(tile->angle, "%.0f") +
                     std::string(GS::kBoardChanged) + (tile->get_Changed() ? "true" : "false"));
            m_TileChanged = m_TileChanged || tile->get_Changed();
            break;
        }
    }

    void SayFreeze(const Ref<GameManager>& game)
    {
        const int32_t count = game->FreezeCount();
        if (count == m_FreezeCount)
            return;
        m_FreezeCount = count;
        const Ref<Game::FSMState>& state = game->GetCurrentState();
        BoardSay(Clock() + std::string(GS::kBoardFreeze) + std::to_string(count) + " (" +
                 (state && state->name ? state->name->ToUtf8() : std::string(GS::kBoardNone)) + ")");
    }

    void BeginKills(const Ref<GameManager>& game)
    {
        m_Start = game->PlayTime();
        VelmoEngine::Random::set_seed(seed);
        std::string times;
        const int32_t count = killTimes ? killTimes->GetLength() : 0;
        for (int32_t i = 0; i < count; ++i)
            times += std::string(i == 0 ? "" : i + 1 == count ? " and " : ", ") + BoardNumber((*killTimes)[i], "%.2f");
        BoardSay(std::string(GS::kBoardBegins) + times + std::string(GS::kBoardOfPlay));
    }

    void KillWhenDue(const Ref<GameManager>& game)
    {
        const int32_t count = killTimes ? killTimes->GetLength() : 0;
        while (m_Killed < count && game->PlayTime() - m_Start + kBoardDueSlack >= (*killTimes)[m_Killed])
            Kill(m_Killed++);
    }

    void Kill(int32_t index)
    {
        const Ref<GameObject> victim =
            victims && index < victims->GetLength() ? (*victims)[index] : Ref<GameObject>();
        if (IsNone(victim))
        {
            BoardSay(Clock() + std::string(GS::kBoardNoVictim) + std::to_string(index + 1));
            return;
        }
        BoardSay(Clock() + std::string(GS::kBoardKill) + std::to_string(index + 1) + " (" + BoardName(victim) + ")");
        const bool hintBefore = HintShowing();
        if (const Ref<EnemyManager> enemies = EnemyManager::get_Instance())
            enemies->NotifyEnemyKilled(kBoardVictimType, victim);
        const int32_t out = BoardCoinsOut();
        if (const Ref<SceneObjectManager> coins = BoardCoins())
            coins->TrySpawn(victim->get_transform());
        if (BoardCoinsOut() > out)
        {
            const Ref<CoinPickup> coin = (*BoardCoins()->GetActivePickups())[BoardCoinsOut() - 1];
            BoardSay(Clock() + std::string(GS::kBoardCoinDrops) + BoardName(victim) + std::string(GS::kBoardCoinLands) +
                     BoardNumber(coin->endPosition.x, "%.2f") + ", " + BoardNumber(coin->endPosition.y, "%.2f") +
                     std::string(GS::kBoardCoinsOut) + std::to_string(BoardCoinsOut()) + ")");
        }
        if (!hintBefore && HintShowing())
        {
            m_HintShown = true;
            const Ref<GameManager> game = BoardGame();
            const Ref<String>& title = Advice()->title;
            BoardSay(Clock() + std::string(GS::kBoardHint) + (title ? title->ToUtf8() : std::string(GS::kBoardNone)) +
                     std::string(GS::kBoardHintAt) + std::to_string(index + 1) + std::string(GS::kBoardPaused) +
                     ((game && game->IsPaused()) ? "true" : "false"));
            m_CloseFrame = VelmoEngine::Time::get_frameCount() + hintFrames;
        }
    }

    Ref<AdviceManager> Advice() const
    {
        const Ref<ComboManager> combos = BoardCombos();
        return combos && IsSome(combos->adviceManager) ? combos->adviceManager : Ref<AdviceManager>();
    }

    bool HintShowing() const
    {
        const Ref<AdviceManager> advice = Advice();
        return advice && advice->IsShowing();
    }

    // The player's tap on the hint: the window hides and runs its closed callback, the combo manager's OnHintClosed.
    void CloseHint()
    {
        m_CloseFrame = -1;
        const Ref<AdviceManager> advice = Advice();
        if (!advice || !advice->IsShowing())
            return;
        BoardSay(Clock() + std::string(GS::kBoardCloses));
        advice->Close();
    }

    void SayCounts(bool clock)
    {
        m_CountsPending = false;
        const Ref<ComboManager> combos = BoardCombos();
        if (!combos)
            return;
        std::string counts;
        for (const auto& entry : *combos->GetComboCounts())
            counts += (counts.empty() ? "" : ", ") + (entry.key ? entry.key->ToUtf8() : std::string()) + " x " +
                      std::to_string(entry.value);
        BoardSay((clock ? Clock() : std::string()) + std::string(GS::kBoardCounts) + counts);
    }

    float m_Start = -1.0f;
    int32_t m_Killed = 0;
    int32_t m_TileState = static_cast<int32_t>(RotatingTileState::Idle);
    int32_t m_FreezeCount = 0;
    int32_t m_CloseFrame = -1;
    int32_t m_Wallet = -1;
    bool m_Subscribed = false;
    bool m_Begun = false;
    bool m_TileChanged = false;
    bool m_HintShown = false;
    bool m_Resumed = false;
    bool m_CountsPending = false;
};
} // namespace

void DeclareBoardShow(managed::Image& image)
{
    managed::DeclareScriptClasses<BoardShow>(image);
}

} // namespace Game
