/*
 * Counts kills that follow each other within a shrinking time window and reports the chain when
 * the window runs out. Start loads the timing settings from a JSON text resource, and OnLevelBegun
 * picks the values for the current level. Each kill reported by EnemyManager restarts the timer
 * through OnEnemyKilled; when the timer ends, OnComboTimerEnded raises the events, tallies the
 * chain by its length and resets the count. The first chain may also open a one-time hint that
 * pauses the game, and closing it resumes play through a short coroutine.
 */
#include "Game/Board/ComboManager.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/Language.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/JsonNumbers.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/Menu/MenuManager.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Exception.h"

#include <string>
#include <utility>

namespace Game {

using managed::Ref;
using JsonNumbers::Field;
using JsonNumbers::Item;
namespace Keys = GameStrings;

namespace {

Ref<managed::String> Text(std::string_view text)
{
    return managed::String::FromUtf8(text);
}

} // namespace

// ---- Settings ----

Combo::Combo(float baseTime, float baseFactor)
{
    Construct(baseTime, baseFactor);
}

// The defaults are kept apart from the current time and factor, so RefreshForLevel can overwrite
// the current pair for one level and still fall back to the defaults on the next.
void Combo::Construct(float baseTime, float baseFactor)
{
    levels = managed::New<LevelList>();
    time = defaultTime = baseTime;
    factor = defaultFactor = baseFactor;
}

void Combo::AddLevel(int32_t level, float levelTime, float levelFactor)
{
    const Ref<ComboOnLevel> entry = managed::New<ComboOnLevel>();
    entry->level = level;
    entry->time = levelTime;
    entry->factor = levelFactor;
    levels->Add(entry);
}

void Combo::RefreshForLevel()
{
    // Without a levels manager the settings for level 0 are used.
    const Ref<LevelsManager> levelsManager = LevelsManager::get_Instance();
    const Ref<Settings> settings = GetForLevel(levelsManager ? levelsManager->get_LevelIndex() : 0);
    // The positions must match the order in which GetForLevel fills the array: time first, then
    // factor.
    time = (*settings)[0];
    factor = (*settings)[1];
}

Ref<Combo::Settings> Combo::GetForLevel(int32_t level) const
{
    // The first matching entry wins, so a second entry for the same level has no effect. A level
    // with no entry gets the defaults.
    for (const Ref<ComboOnLevel>& entry : *levels)
        if (entry && entry->level == level)
            return Settings::Create({entry->time, entry->factor});
    return Settings::Create({defaultTime, defaultFactor});
}

// ---- The wait before play resumes ----

bool ComboWaitRoutine::MoveNext()
{
    const int32_t was = state;
    // Marked finished before anything else, so only the first step has to set another state. Once
    // the action has been started, a further call returns false and does not run it again.
    state = kFinished;
    if (was == kStart)
    {
        // The first call only hands out the wait; the action runs on the second call, when the
        // wait is over.
        current = VelmoEngine::WaitForSeconds::Create(seconds);
        state = kWaited;
        return true;
    }
    if (was == kWaited && action)
        action->Invoke();
    return false;
}

void ComboWaitRoutine::Reset()
{
    // The routine cannot be rewound. Another wait needs a new one from WaitThenInvoke.
    managed::Throw(managed::New<managed::NotSupportedException>("Specified method is not supported."));
}

// ---- Manager ----

ComboManager::ComboManager()
{
    comboCounts = managed::New<CountMap>();
    // Gives the manager usable settings from construction on, so a level event or a kill handled
    // before Start has loaded the text does not meet a null combo.
    combo = managed::New<Combo>(kFallbackTime, kFallbackFactor);
}

const Ref<ComboManager::CountMap>& ComboManager::GetComboCounts()
{
    if (!comboCounts)
        comboCounts = managed::New<CountMap>();
    return comboCounts;
}

void ComboManager::Start()
{
    LoadComboData();
    comboTimer = get_gameObject()->GetComponent<CountdownTimer>();
    // With no template the spawner stays null and combos are counted without popups, which is why
    // the other methods test the spawner before using it.
    if (!VelmoEngine::IsSome(popupTemplate))
        return;
    const Ref<VelmoEngine::GameObject> source = popupTemplate->get_gameObject();
    popupSpawner = managed::New<ComboPopupSpawner>();
    // The template's own depth is passed on, so it has to be read from the template in the scene.
    popupSpawner->CreatePopups(source, popupPoolSize, false, popupTemplate->get_transform()->get_position().z);
    // The template is only a source for the pool and must not show on the board itself.
    source->SetActive(false);
}

void ComboManager::OnEnable()
{
    const Ref<ComboManager> self(this);
    if (const Ref<GameManager> game = GameManager::get_Instance())
    {
        game->add_LevelBegun(Handler::Bind<&ComboManager::OnLevelBegun>(self));
        // Completing and quitting a level share one handler: either way the timer is finished and
        // the popups are recycled.
        game->add_LevelCompleted(Handler::Bind<&ComboManager::OnLevelEnded>(self));
        game->add_LevelQuit(Handler::Bind<&ComboManager::OnLevelEnded>(self));
        game->add_Paused(Handler::Bind<&ComboManager::OnPaused>(self));
        game->add_Resumed(Handler::Bind<&ComboManager::OnResumed>(self));
    }
    if (const Ref<EnemyManager> enemies = EnemyManager::get_Instance())
        enemies->add_EnemyObjectKilled(EnemyManager::ObjectHandler::Bind<&ComboManager::OnEnemyKilled>(self));
}

void ComboManager::OnDisable()
{
    const Ref<ComboManager> self(this);
    // Disabling also happens at shutdown, when the game manager may already be gone, so its
    // existence is tested before the instance is asked for. Keep the removals in step with
    // OnEnable: a handler left behind would go on receiving events for a disabled manager.
    if (GameManager::get_Exists())
    {
        const Ref<GameManager> game = GameManager::get_Instance();
        game->remove_LevelBegun(Handler::Bind<&ComboManager::OnLevelBegun>(self));
        game->remove_LevelCompleted(Handler::Bind<&ComboManager::OnLevelEnded>(self));
        game->remove_LevelQuit(Handler::Bind<&ComboManager::OnLevelEnded>(self));
        game->remove_Paused(Handler::Bind<&ComboManager::OnPaused>(self));
        game->remove_Resumed(Handler::Bind<&ComboManager::OnResumed>(self));
    }
    if (EnemyManager::get_IsAvailable())
        if (const Ref<EnemyManager> enemies = EnemyManager::get_Instance())
            enemies->remove_EnemyObjectKilled(
                EnemyManager::ObjectHandler::Bind<&ComboManager::OnEnemyKilled>(self));
    // This method hides the base class's version, so that one has to be called explicitly.
    Singleton<ComboManager>::OnDisable();
}

void ComboManager::OnLevelBegun()
{
    combo->RefreshForLevel();
    GetComboCounts()->Clear();
    // With the count at zero, OnComboTimerEnded records nothing if a window left from the previous
    // level still ends.
    killCount = 0;
    hintPending = true;
    if (VelmoEngine::IsSome(comboTimer))
        comboTimer->Stop();
}

void ComboManager::OnLevelEnded()
{
    if (VelmoEngine::IsSome(comboTimer))
        comboTimer->Finish();
    if (popupSpawner)
        popupSpawner->RecycleAll();
}

void ComboManager::OnPaused()
{
    if (VelmoEngine::IsSome(comboTimer))
        comboTimer->Pause();
    if (popupSpawner)
        popupSpawner->PauseAll();
}

void ComboManager::OnResumed()
{
    if (VelmoEngine::IsSome(comboTimer))
        comboTimer->Resume();
    if (popupSpawner)
        popupSpawner->ResumeAll();
}

// Looks a level up without changing the current time and factor, so it can be asked about any
// level during play.
Ref<Combo::Settings> ComboManager::GetComboSettings(int32_t level) const
{
    return combo->GetForLevel(level);
}

void ComboManager::OnEnemyKilled(Ref<VelmoEngine::GameObject> enemy)
{
    ++killCount;
    // The first kill opens a full window and shows nothing, since one kill is not yet a combo.
    if (killCount == 1)
        window = combo->time;
    else
    {
        // Scales the previous window, not the base time, so the effect compounds. With a time of 2
        // and a factor of 0.5, the windows after kills one to four are 2, 1, 0.5 and 0.25 seconds.
        window *= combo->factor;
        // The spawner and the callback are plain objects: a null test, without the virtual liveness call.
        if (popupSpawner.Get())
            popupSpawner->Spawn(std::move(enemy), killCount);
        // Cleared at the first second kill whether or not the hint appears, so the stored
        // preference is read at most once per level.
        if (hintPending)
        {
            if (VelmoEngine::PlayerPrefs::GetInt(Text(Keys::kComboHintPref), 0) == 0)
                ShowHint();
            hintPending = false;
        }
    }
    // Bound once and kept, so the restarts after later kills reuse the same callback.
    if (!timerEnded.Get())
        timerEnded = Handler::Bind<&ComboManager::OnComboTimerEnded>(Ref<ComboManager>(this));
    if (VelmoEngine::IsSome(comboTimer))
    {
        // The hint has just paused the game, and this timer with it: the restart must not run the window on.
        const bool paused = comboTimer->get_IsPaused();
        // Every kill restarts the countdown from the full current window, so the chain lasts until
        // one window passes without a kill.
        comboTimer->StartCountdownForced(window, timerEnded, true);
        if (paused)
            comboTimer->Pause();
    }
}

void ComboManager::ShowHint()
{
    // Stored and saved before the notice opens, so the hint does not come back even if the game is
    // closed while it is showing.
    VelmoEngine::PlayerPrefs::SetInt(Text(Keys::kComboHintPref), 1);
    VelmoEngine::PlayerPrefs::Save();
    const Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance();
    if (tiles)
        tiles->RotateQueuedTiles();
    if (VelmoEngine::IsSome(adviceManager))
        adviceManager->ShowPictureNotice(Language::GetText(Text(Keys::kComboHintTitleKey), GameManager::GeneralSection),
                                         Language::GetText(Text(Keys::kComboHintBodyKey), GameManager::GeneralSection),
                                         Handler::Bind<&ComboManager::OnHintClosed>(Ref<ComboManager>(this)),
                                         hintPicture);
    if (const Ref<MenuManager> menu = MenuManager::get_Instance())
        menu->set_PopupShown(true);
    const Ref<GameManager> game = GameManager::get_Instance();
    if (!game)
        return;
    // The game cannot pause while frozen: a turning tile gives its own freeze up, once, so its snap's end pops
    // nothing more.
    if (tiles && tiles->IsAnyTileTurning())
        for (int32_t i = 0; i < tiles->GetTileCount(); ++i)
        {
            const Ref<RotatingTile> tile = tiles->GetTile(i);
            if (VelmoEngine::IsSome(tile) && tile->IsTurning())
                tile->GiveUpFreeze();
        }
    game->Pause();
}

void ComboManager::OnHintClosed()
{
    if (const Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance())
        tiles->UnblockInput();
    const Ref<GameManager> game = GameManager::get_Instance();
    if (!game)
        return;
    // When an overlay is open, closing the hint leads to OpenOverlay instead of resuming play.
    const Ref<Action> then = game->IsOverlayOpen() ? Action::Bind<&GameManager::OpenOverlay>(game)
                                                   : Action::Bind<&GameManager::Resume>(game);
    // Gives the notice time to finish hiding before play goes on. Without an advice manager the
    // wait is zero, but the action still goes through the coroutine.
    const float wait = VelmoEngine::IsSome(adviceManager) ? adviceManager->GetHideDuration() : 0.0f;
    StartCoroutine(WaitThenInvoke(wait, then));
}

// Only builds the routine; the wait begins when StartCoroutine steps it.
Ref<managed::IEnumerator> ComboManager::WaitThenInvoke(float seconds, Ref<Action> action)
{
    return managed::New<ComboWaitRoutine>(seconds, std::move(action));
}

void ComboManager::OnComboTimerEnded()
{
    // A lone kill whose window ran out raises no event and is not tallied; it only has its count
    // reset.
    if (killCount > 1)
    {
        ComboAchieved.Raise();
        ComboCompleted.Raise(killCount);
        // Chains are tallied by length with the number as text: a chain of three kills raises the
        // entry under "3" by one.
        const Ref<managed::String> key = Text(std::to_string(killCount));
        const Ref<CountMap>& counts = GetComboCounts();
        // Starts at zero for a length not seen yet in this level, so its first chain is stored as
        // 1.
        int32_t count = 0;
        counts->TryGetValue(key, count);
        counts->Set(key, count + 1);
    }
    // Reset after the events and the tally have used the count; the next kill then opens a full
    // window again.
    killCount = 0;
}

// ---- Settings text ----

void ComboManager::UseFallback()
{
    // Replaces the whole object, so no per-level entries from earlier settings remain.
    combo = managed::New<Combo>(kFallbackTime, kFallbackFactor);
}

void ComboManager::LoadComboData()
{
    const std::string assetName(Keys::kComboResource);
    comboData = managed::As<VelmoEngine::TextAsset>(VelmoEngine::Resources::Load(Text(Keys::kComboResource)));
    const Ref<managed::String> text = VelmoEngine::IsSome(comboData) ? comboData->get_text() : nullptr;
    if (!text)
    {
        VelmoEngine::Debug::LogError(assetName + std::string(Keys::kComboNoText));
        UseFallback();
        return;
    }
    ParseComboData(text->ToUtf8(), assetName);
}

// Takes the settings all or nothing: they are built in a separate object, and the current combo is
// replaced only once everything has been read. Returns false after falling back.
bool ComboManager::ParseComboData(const std::string& text, const std::string& assetName)
{
    std::string error;
    JsonNumbers::Reader reader(assetName, error);
    Ref<managed::Object> root;
    Ref<managed::Hashtable> rootTable;
    Ref<managed::Hashtable> section;
    Ref<managed::Hashtable> defaults;
    const std::string sectionPath(Keys::kComboKeyRoot);
    const std::string defaultsPath = Field(sectionPath, Keys::kComboKeyDefaults);
    float baseTime = 0.0f;
    float baseFactor = 0.0f;
    // The chain stops at the first failed read, so no later step looks into a table that was not
    // filled.
    bool read = reader.Parse(text, root) && reader.Table(root, {}, rootTable) &&
                reader.Table(rootTable, Keys::kComboKeyRoot, {}, section) &&
                reader.Table(section, Keys::kComboKeyDefaults, sectionPath, defaults) &&
                reader.Float(defaults, Keys::kComboKeyTime, defaultsPath, baseTime) &&
                reader.Float(defaults, Keys::kComboKeyMult, defaultsPath, baseFactor);
    // Created even after a failed read, with whatever values were reached; it is then dropped
    // without being used.
    const Ref<Combo> parsed = managed::New<Combo>(baseTime, baseFactor);
    Ref<managed::ArrayList> list;
    const std::string levelsPath = Field(sectionPath, Keys::kComboKeyLevels);
    // The per-level list is optional. If absent, the list stays null, the loop is skipped and the
    // defaults serve every level; if present but unreadable, the whole text is refused.
    if (read && JsonNumbers::Reader::Has(section, Keys::kComboKeyLevels))
        read = reader.List(section, Keys::kComboKeyLevels, sectionPath, list);
    // The loop also ends as soon as an entry fails, before that entry is added.
    for (int32_t i = 0; read && list && i < list->GetCount(); ++i)
    {
        const std::string entryPath = Item(levelsPath, i);
        Ref<managed::Hashtable> entry;
        int32_t level = 0;
        float levelTime = 0.0f;
        float levelFactor = 0.0f;
        read = reader.Table(list->GetItem(i), entryPath, entry) &&
               reader.Int(entry, Keys::kComboKeyLevel, entryPath, level) &&
               reader.Float(entry, Keys::kComboKeyTime, entryPath, levelTime) &&
               reader.Float(entry, Keys::kComboKeyMult, entryPath, levelFactor);
        if (read)
            parsed->AddLevel(level, levelTime, levelFactor);
    }
    // One bad level entry discards the defaults read before it as well, so the fallback is never
    // mixed with part of the text.
    if (!read)
    {
        VelmoEngine::Debug::LogError(error);
        UseFallback();
        return false;
    }
    combo = parsed;
    return true;
}

} // namespace Game
