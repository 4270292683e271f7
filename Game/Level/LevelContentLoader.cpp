/*
 * Runs the bonus flyers of a level, from JSON data to the coins paid for a tap. Start reads the
 * kinds and fills their pools, and LevelLeft reads the schedule for the current level name. When a
 * level begins, one countdown timer drives the schedule: each tick launches a pooled flyer, sets
 * the next gap or moves on to the next entry. Update turns a press and release on a flyer into
 * coins, a popup and sound. The flags running, paused, held and overlayOpen are shared by the
 * event handlers and decide whether the timer, the flyers and the taps go on.
 */
#include "Game/Level/LevelContentLoader.h"

#include <algorithm>
#include <cstdint>

#include "Game/Board/RotatingTileManager.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/MathUtil.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/JsonNumbers.h"
#include "Game/Level/LevelsManager.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/PanelController.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Core/Time.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Physics/RaycastHit.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Renderer.h"

#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"

#include "Platform/Managed/Cast.h"

#include <string_view>
#include <vector>

namespace Game {

using managed::Ref;
using Tween::Tweener;
using VelmoEngine::GameObject;
using VelmoEngine::Vector3;

namespace {

namespace FlKeys = GameStrings;

// The game-state manager only when it is there: a scene tearing down must not make one.
Ref<GameManager> FlyerGame()
{
    return GameManager::get_Exists() ? GameManager::get_Instance() : nullptr;
}

// The same rule for the panel: null when it is not available, so each caller tests the result.
Ref<PanelController> FlyerPanel()
{
    return PanelController::get_IsAvailable() ? PanelController::get_Instance() : nullptr;
}

// False as well when there is no game manager.
bool FlyerOverlayOpen()
{
    const Ref<GameManager> game = FlyerGame();
    return game && game->IsOverlayOpen();
}

const Ref<managed::String>& PointerKey()
{
    // Made on the first call and never freed, so the returned reference stays valid until the
    // program ends, whatever the order of static destruction.
    static const auto* name = new Ref<managed::String>(managed::String::FromUtf8(GameStrings::kFlyerPointerKey));
    return *name;
}

// "dir/name.ext" -> "name".
std::string FlyerBaseName(std::string name)
{
    // The folder goes first, so a dot in a folder name cannot cut the result: "a.b/level02" gives
    // "level02". Only the last dot counts, so "x.y.json" gives "x.y", and ".json" gives an empty
    // name.
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

void LogFlyerRefusal(const std::string& error)
{
    VelmoEngine::Debug::LogError(error + std::string(FlKeys::kFlyerNoFlyers));
}

// A missing asset gives a null text, so callers need only one test for both.
Ref<managed::String> FlyerTextOf(const Ref<VelmoEngine::TextAsset>& asset)
{
    return asset ? asset->get_text() : nullptr;
}

void SetRendererAlpha(const Ref<VelmoEngine::Component>& component, float alpha)
{
    // A component without a renderer, or a renderer without a material, is passed over silently.
    const Ref<VelmoEngine::Renderer> renderer =
        component ? managed::As<VelmoEngine::Renderer>(component->get_renderer()) : nullptr;
    const Ref<VelmoEngine::Material> material = renderer ? renderer->get_material() : nullptr;
    if (!material)
        return;
    // The colour is a local copy: only its alpha changes, and it must be written back to take
    // effect.
    VelmoEngine::Color color = material->get_color();
    color.a = alpha;
    material->set_color(color);
}

} // namespace

// ---- FlyerKind ----

void FlyerKind::CreatePool(Ref<VelmoEngine::Transform> parent)
{
    // The pool is made before anything can fail, so each early return below leaves an empty pool,
    // which Take answers with null.
    pool = managed::New<FlyerList>();
    nextIndex = 0;
    if (!prefabName || prefabName->GetChars().empty())
    {
        VelmoEngine::Debug::LogError(GameStrings::kFlyerNoPrefabName);
        return;
    }
    const std::string path = std::string(GameStrings::kFlyerPrefabFolder) + prefabName->ToUtf8();
    const Ref<GameObject> prefab =
        managed::As<GameObject>(VelmoEngine::Resources::Load(managed::String::FromUtf8(path)));
    if (!prefab)
    {
        VelmoEngine::Debug::LogError(path + ": " + std::string(GameStrings::kFlyerNoPrefab));
        return;
    }
    // Checked once on the prefab, because the loop below uses the component of each instance
    // without a null test.
    if (!prefab->GetComponent<BonusFlyer>())
    {
        VelmoEngine::Debug::LogError(path + ": " + std::string(GameStrings::kFlyerPrefabNoFlyer));
        return;
    }
    for (int32_t i = 0; i < kPoolSize; ++i)
    {
        const Ref<GameObject> instance = managed::As<GameObject>(VelmoEngine::Object::Instantiate(prefab));
        // Instances made so far stay in the pool; Take works with any count above zero.
        if (!instance)
            return;
        instance->get_transform()->set_parent(parent);
        const Ref<BonusFlyer> flyer = instance->GetComponent<BonusFlyer>();
        flyer->Init();
        pool->Add(flyer);
        // Instances wait inactive until Take wakes them; Init has already run by then.
        instance->SetActive(false);
    }
}

// Hands out the instances in turn, so a pool of three gives 0, 1, 2, 0. The caller gets an active
// flyer and still has to launch it.
Ref<BonusFlyer> FlyerKind::Take()
{
    // A kind without instances launches nothing.
    if (!pool || pool->GetCount() == 0)
        return nullptr;
    // Brings a stale index back into range before it is used; nextIndex can outlive the pool it
    // was counted for.
    if (nextIndex < 0 || nextIndex >= pool->GetCount())
        nextIndex = 0;
    const Ref<BonusFlyer> flyer = (*pool)[nextIndex];
    flyer->get_gameObject()->SetActive(true);
    nextIndex = (nextIndex + 1) % pool->GetCount();
    return flyer;
}

// Despawns only the instances that are active, as the others are already waiting in the pool. The
// turn starts again at the first instance.
void FlyerKind::ReturnAll()
{
    if (pool)
        for (int32_t i = 0; i < pool->GetCount(); ++i)
        {
            const Ref<BonusFlyer>& flyer = (*pool)[i];
            if (flyer && flyer->get_gameObject()->get_activeInHierarchy())
                flyer->Despawn();
        }
    nextIndex = 0;
}

// ---- LevelContentLoader ----

LevelContentLoader::LevelContentLoader()
{
    schedule = managed::New<WaveList>();
    activeFlyers = managed::New<FlyerList>();
}

// LoadKinds must come first: it sets kindsRead, which decides below between a full and an empty
// pool.
void LevelContentLoader::Start()
{
    LoadKinds();
    if (HudReferences::get_IsAvailable())
        if (const Ref<HudReferences> hud = HudReferences::get_Instance())
            coinCounter = hud->GetCoinsCounter();
    TakeTimer();
    if (kinds)
        for (const Ref<FlyerKind>& kind : *kinds)
            if (kind)
            {
                // Without the kinds' speeds and coins no flyer is made.
                if (kindsRead)
                    kind->CreatePool(get_transform());
                else
                    kind->pool = managed::New<FlyerList>();
            }
    audioSource = get_gameObject()->GetComponent<VelmoEngine::AudioSource>();
    if (popup)
        popup->SetActive(false);
    // The plane faces along the HUD camera and passes through planePoint; PlacePopup uses it to
    // carry a world point over to the HUD.
    if (hudCamera && planePoint)
        hudPlane = VelmoEngine::Plane(hudCamera->get_transform()->get_forward(), planePoint->get_transform()->get_position());
}

// Called from both Start and OnLevelBegun, so the timer is there whichever runs first. The null
// test keeps it to one component.
void LevelContentLoader::TakeTimer()
{
    if (!timer)
        timer = get_gameObject()->AddComponent<CountdownTimer>();
}

// Each handler added here has its matching removal in OnDisable, so a new event needs a line in
// both. Completing and quitting a level share OnLevelEnded. Unlike OnDisable, this asks for the
// game manager without first checking that it exists.
void LevelContentLoader::OnEnable()
{
    const Ref<LevelContentLoader> self(this);
    if (const Ref<GameManager> game = GameManager::get_Instance())
    {
        game->add_LevelBegun(Handler::Bind<&LevelContentLoader::OnLevelBegun>(self));
        game->add_LevelCompleted(Handler::Bind<&LevelContentLoader::OnLevelEnded>(self));
        game->add_Paused(Handler::Bind<&LevelContentLoader::OnGamePaused>(self));
        game->add_Resumed(Handler::Bind<&LevelContentLoader::OnGameResumed>(self));
        game->add_OverlayOpened(Handler::Bind<&LevelContentLoader::OnOverlayOpened>(self));
        game->add_OverlayClosed(Handler::Bind<&LevelContentLoader::OnOverlayClosed>(self));
        game->add_LevelQuit(Handler::Bind<&LevelContentLoader::OnLevelEnded>(self));
    }
    if (LevelsManager::get_IsAvailable())
        if (const Ref<LevelsManager> levels = LevelsManager::get_Instance())
            levels->add_LevelLeft(Handler::Bind<&LevelContentLoader::OnLevelLeft>(self));
}

void LevelContentLoader::OnDisable()
{
    const Ref<LevelContentLoader> self(this);
    if (const Ref<GameManager> game = FlyerGame())
    {
        game->remove_LevelBegun(Handler::Bind<&LevelContentLoader::OnLevelBegun>(self));
        game->remove_LevelCompleted(Handler::Bind<&LevelContentLoader::OnLevelEnded>(self));
        game->remove_Paused(Handler::Bind<&LevelContentLoader::OnGamePaused>(self));
        game->remove_Resumed(Handler::Bind<&LevelContentLoader::OnGameResumed>(self));
        game->remove_OverlayOpened(Handler::Bind<&LevelContentLoader::OnOverlayOpened>(self));
        game->remove_OverlayClosed(Handler::Bind<&LevelContentLoader::OnOverlayClosed>(self));
        game->remove_LevelQuit(Handler::Bind<&LevelContentLoader::OnLevelEnded>(self));
    }
    if (LevelsManager::get_IsAvailable())
        if (const Ref<LevelsManager> levels = LevelsManager::get_Instance())
            levels->remove_LevelLeft(Handler::Bind<&LevelContentLoader::OnLevelLeft>(self));
    Singleton<LevelContentLoader>::OnDisable();
}

// ---- Content ----

void LevelContentLoader::LoadKinds()
{
    // When the text is missing, kindsRead stays false and Start makes only empty pools, so the
    // level runs without flyers.
    const std::string assetName(GameStrings::kFlyerKindsResource);
    const Ref<managed::String> text = FlyerTextOf(managed::As<VelmoEngine::TextAsset>(
        VelmoEngine::Resources::Load(managed::String::FromUtf8(assetName))));
    if (!text)
    {
        LogFlyerRefusal(assetName + ": " + std::string(GameStrings::kFlyerNoAsset));
        return;
    }
    // The result can be dropped: a refusal is already logged, and kindsRead carries the outcome.
    ParseKinds(text->ToUtf8(), assetName);
}

// All or nothing: values are gathered first and copied into the kinds only after the whole text
// has passed. On false the kinds keep what they had.
bool LevelContentLoader::ParseKinds(const std::string& text, const std::string& assetName)
{
    std::string error;
    // The reader keeps a reference to error, so error must be declared before it and outlive it.
    JsonNumbers::Reader reader(assetName, error);
    Ref<managed::Object> root;
    Ref<managed::Hashtable> rootTable;
    Ref<managed::Hashtable> kindsTable;
    Ref<managed::ArrayList> list;
    const std::string kindsPath(FlKeys::kFlyerKeyKinds);
    // The chain stops at the first refusal, so each step can rely on the table the step before it
    // filled, and the error names the first bad value.
    bool read = reader.Parse(text, root) && reader.Table(root, {}, rootTable) &&
                reader.Table(rootTable, FlKeys::kFlyerKeyKinds, {}, kindsTable) &&
                reader.List(kindsTable, FlKeys::kFlyerKeyKindList, kindsPath, list);
    struct Read
    {
        float speed = 0.0f;
        int32_t coinValue = 0;
    };
    std::vector<Read> values;
    const std::string listPath = JsonNumbers::Field(kindsPath, FlKeys::kFlyerKeyKindList);
    // Every element is checked, also those past the scene's kinds: a bad text is refused whole.
    for (int32_t i = 0; read && i < list->GetCount(); ++i)
    {
        // Builds the path for messages, for example the third element as "a.b[2]" when the keys
        // are "a" and "b".
        const std::string path = JsonNumbers::Item(listPath, i);
        Ref<managed::Hashtable> element;
        Read value;
        read = reader.Table(list->GetItem(i), path, element) &&
               reader.Float(element, FlKeys::kFlyerKeySpeed, path, value.speed) &&
               reader.Int(element, FlKeys::kFlyerKeyCoinValue, path, value.coinValue);
        // A flyer that does not move never leaves the screen; one that pays less than nothing takes coins.
        if (read && !(value.speed > 0.0f))
            read = reader.Fail(JsonNumbers::Field(path, FlKeys::kFlyerKeySpeed), FlKeys::kFlyerNotAboveZero);
        else if (read && value.coinValue < 0)
            read = reader.Fail(JsonNumbers::Field(path, FlKeys::kFlyerKeyCoinValue), FlKeys::kJsonNegative);
        // Also runs for a refused element, which does no harm: read is false by then and nothing
        // in values is applied.
        values.push_back(value);
    }
    if (!read)
    {
        LogFlyerRefusal(error);
        return false;
    }
    // The shorter side wins. With five values and three scene kinds the last two values are
    // ignored; with two values the third kind keeps its own numbers.
    const int32_t known = kinds ? kinds->GetLength() : 0;
    for (int32_t i = 0; i < static_cast<int32_t>(values.size()) && i < known; ++i)
        if (FlyerKind* kind = KindAt(i))
        {
            kind->speed = values[static_cast<size_t>(i)].speed;
            kind->coinValue = values[static_cast<size_t>(i)].coinValue;
        }
    // Set only here, after every check has passed; Start relies on it to build real pools.
    kindsRead = true;
    return true;
}

// Derives the schedule's resource from the level's name: "dir/level02.json" gives the schedule
// folder followed by "level02". Without a levels manager or a name the result is empty, which
// LoadSchedule treats as a missing asset.
std::string LevelContentLoader::ScheduleResourceName()
{
    const Ref<LevelsManager> levels = LevelsManager::get_IsAvailable() ? LevelsManager::get_Instance() : nullptr;
    const Ref<managed::String> name = levels ? levels->GetLevelName() : nullptr;
    const std::string base = name ? FlyerBaseName(name->ToUtf8()) : std::string();
    return base.empty() ? std::string() : std::string(GameStrings::kFlyerScheduleFolder) + base;
}

void LevelContentLoader::OnLevelLeft()
{
    LoadSchedule();
}

void LevelContentLoader::LoadSchedule()
{
    // A level's schedule is read once for the loader's lifetime.
    if (schedule->GetCount() > 0)
        return;
    // The name is taken at the moment of the event, so it is whatever level the manager names
    // then.
    const std::string assetName = ScheduleResourceName();
    scheduleAsset = assetName.empty() ? nullptr
                                      : managed::As<VelmoEngine::TextAsset>(
                                            VelmoEngine::Resources::Load(managed::String::FromUtf8(assetName)));
    const Ref<managed::String> text = FlyerTextOf(scheduleAsset);
    if (!text)
    {
        // With no level name the message shows the folder instead, so the log line still says
        // where the search was made.
        const std::string shown = assetName.empty() ? std::string(GameStrings::kFlyerScheduleFolder) : assetName;
        LogFlyerRefusal(shown + ": " + std::string(GameStrings::kFlyerNoAsset));
        return;
    }
    ParseSchedule(text->ToUtf8(), assetName);
}

// True means the schedule now holds the text's entries, or none if the level has no flyers. False
// means the text was refused and the schedule is empty; entries are never kept in part.
bool LevelContentLoader::ParseSchedule(const std::string& text, const std::string& assetName)
{
    std::string error;
    JsonNumbers::Reader reader(assetName, error);
    Ref<managed::Object> root;
    Ref<managed::Hashtable> rootTable;
    Ref<managed::Hashtable> level;
    Ref<managed::Hashtable> body;
    const std::string levelPath(FlKeys::kLevelKeyLevel);
    const std::string bodyPath = JsonNumbers::Field(levelPath, FlKeys::kLevelKeyBody);
    bool read = reader.Parse(text, root) && reader.Table(root, {}, rootTable) &&
                reader.Table(rootTable, FlKeys::kLevelKeyLevel, {}, level) &&
                reader.Table(level, FlKeys::kLevelKeyBody, levelPath, body);
    // Only a missing key means "no flyers". A key that is there but holds something other than a
    // list goes on to List below and is refused.
    if (read && !JsonNumbers::Reader::Has(body, FlKeys::kFlyerKeyEntries))
    {
        // A level without flyers: nothing to run, and the next LevelLeft looks again.
        schedule->Clear();
        return true;
    }
    Ref<managed::ArrayList> entries;
    read = read && reader.List(body, FlKeys::kFlyerKeyEntries, bodyPath, entries);
    const std::string entriesPath = JsonNumbers::Field(bodyPath, FlKeys::kFlyerKeyEntries);
    // Without kinds this is 0, so the range check below refuses any entry.
    const int32_t known = kinds ? kinds->GetLength() : 0;
    std::vector<Ref<FlyerWave>> waves;
    for (int32_t i = 0; read && i < entries->GetCount(); ++i)
    {
        const std::string path = JsonNumbers::Item(entriesPath, i);
        Ref<managed::Hashtable> entry;
        const Ref<FlyerWave> wave = managed::New<FlyerWave>();
        read = reader.Table(entries->GetItem(i), path, entry) &&
               reader.Float(entry, FlKeys::kLevelKeyWaveDelay, path, wave->delay) &&
               reader.Float(entry, FlKeys::kFlyerKeyWindow, path, wave->window) &&
               reader.Int(entry, FlKeys::kFlyerKeyKind, path, wave->kindIndex) &&
               reader.Int(entry, FlKeys::kFlyerKeyCount, path, wave->count);
        // The checks below read the wave's fields, which are complete only when all the getters
        // succeeded.
        if (!read)
            break;
        // Launching from a kind the loader lacks, or waiting a negative time, would go wrong later: refused now.
        if (wave->kindIndex < 0 || wave->kindIndex >= known)
            read = reader.Fail(JsonNumbers::Field(path, FlKeys::kFlyerKeyKind), FlKeys::kFlyerKindOutside);
        else if (wave->delay < 0.0f)
            read = reader.Fail(JsonNumbers::Field(path, FlKeys::kLevelKeyWaveDelay), FlKeys::kJsonNegative);
        else if (wave->window < 0.0f)
            read = reader.Fail(JsonNumbers::Field(path, FlKeys::kFlyerKeyWindow), FlKeys::kJsonNegative);
        else if (wave->count < 0)
            read = reader.Fail(JsonNumbers::Field(path, FlKeys::kFlyerKeyCount), FlKeys::kJsonNegative);
        // Only the presence of the key counts; its value is not read.
        wave->special = JsonNumbers::Reader::Has(entry, FlKeys::kFlyerKeySpecial);
        waves.push_back(wave);
    }
    // Cleared on both outcomes, so a refused text leaves no older entries behind, and the empty
    // schedule lets LoadSchedule try again at the next LevelLeft.
    schedule->Clear();
    if (!read)
    {
        LogFlyerRefusal(error);
        return false;
    }
    for (const Ref<FlyerWave>& wave : waves)
        schedule->Add(wave);
    return true;
}

// The one place where a kind index is checked. It answers null for an index outside the array and
// for an empty slot, so callers must test. The pointer is borrowed from the array, which keeps the
// kind alive.
FlyerKind* LevelContentLoader::KindAt(int32_t index) const
{
    if (!kinds || index < 0 || index >= kinds->GetLength())
        return nullptr;
    return (*kinds)[index].Get();
}

int32_t LevelContentLoader::TotalValue() const
{
    // Summed wide: a long schedule of rich kinds must not wrap.
    int64_t total = 0;
    for (const Ref<FlyerWave>& wave : *schedule)
        if (const FlyerKind* kind = KindAt(wave->kindIndex))
            total += kind->coinValue;
    // Clamped before narrowing: a sum of 4000000000 comes out as 2147483647 and not as a negative
    // number.
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

// ---- The schedule ----

void LevelContentLoader::OnLevelBegun()
{
    // Puts the whole run state back to its start, so a level played again begins at its first
    // entry whatever state the last one ended in.
    running = true;
    paused = false;
    held = false;
    entryIndex = 0;
    tutorialPending = false;
    hintShown = false;
    TakeTimer();
    // A countdown left from an earlier run must not fire into this one, so it is stopped before
    // StartEntry sets a new one.
    timer->Stop();
    activeFlyers->Clear();
    StartEntry();
}

void LevelContentLoader::StartEntry()
{
    // Past the last entry no countdown is started, which is how the schedule ends.
    if (entryIndex >= schedule->GetCount())
        return;
    FlyerWave& entry = *(*schedule)[entryIndex];
    spawnedInEntry = 0;
    // The window is used up on a copy, because the same entry serves again when the level is
    // replayed.
    entry.remainingWindow = entry.window;
    timer->StartCountdown(entry.delay, Handler::Bind<&LevelContentLoader::SpawnTick>(Ref<LevelContentLoader>(this)));
}

// Runs count + 1 times per entry. The first tick, after the delay, launches nothing and only sets
// the first gap; each later tick launches one flyer. With window 10 and count 4 the gaps are 2.5,
// 1.875, about 1.41 and about 1.05 seconds, since each takes a quarter of what remains. With count
// 0 the first tick goes straight to the next entry.
void LevelContentLoader::SpawnTick()
{
    if (entryIndex < 0 || entryIndex >= schedule->GetCount())
        return;
    FlyerWave& entry = *(*schedule)[entryIndex];
    if (spawnedInEntry > 0)
        Launch(entry);
    if (spawnedInEntry < entry.count)
    {
        // The test above guarantees a count of at least 1, so the division is never by zero.
        const float interval = entry.remainingWindow / static_cast<float>(entry.count);
        entry.remainingWindow -= interval;
        spawnedInEntry += 1;
        timer->StartCountdown(interval, Handler::Bind<&LevelContentLoader::SpawnTick>(Ref<LevelContentLoader>(this)));
        return;
    }
    // Reached after the entry's last launch; the next entry's delay is counted from here.
    entryIndex += 1;
    StartEntry();
}

void LevelContentLoader::Launch(const FlyerWave& entry)
{
    FlyerKind* kind = KindAt(entry.kindIndex);
    const Ref<BonusFlyer> flyer = kind ? kind->Take() : nullptr;
    // An unknown kind or an empty pool skips this launch only; SpawnTick keeps counting and the
    // schedule goes on.
    if (!flyer)
        return;
    flyer->Launch(kind->speed, bandStart, bandEnd);
    activeFlyers->Add(flyer);
    tutorialPending = entry.special;
    // A clip the scene left out plays nothing (and leaves the source's clip alone).
    if (spawnClip)
        if (const Ref<SoundManager> sound = SoundManager::get_Instance())
            sound->Play(audioSource, spawnClip);
    // Starts the wait before the hint. While it runs, Update only counts it down and takes no
    // taps.
    if (entry.special)
        tutorialCountdown = kTutorialDelay;
}

// Takes a flyer back: it becomes a child of the loader again, leaves the active list, and the
// shared sound source falls silent.
void LevelContentLoader::ReturnFlyer(Ref<BonusFlyer> flyer)
{
    if (!flyer)
        return;
    flyer->get_transform()->set_parent(get_transform());
    activeFlyers->Remove(flyer);
    if (audioSource)
        audioSource->Stop();
}

// Serves both completion and quitting. The pools are emptied from the screen first, then the flags
// stop Update and the timer; activeFlyers itself is cleared by OnLevelBegun.
void LevelContentLoader::OnLevelEnded()
{
    if (kinds)
        for (const Ref<FlyerKind>& kind : *kinds)
            if (kind)
                kind->ReturnAll();
    running = false;
    tutorialPending = false;
    hintShown = false;
    // A finger still down on a flyer of this level presses nothing in the next.
    pressedFlyer = nullptr;
    if (timer)
        timer->Stop();
}

// ---- Taps ----

void LevelContentLoader::Update()
{
    if (!running)
        return;
    // Only a plain pause stops the taps. Hold sets paused too, but with held true the flyers keep
    // flying and can still be tapped; an open overlay does not stop this method either.
    if (paused && !held && !overlayOpen)
        return;
    if (tutorialPending && !hintShown)
    {
        TickTutorial();
        return;
    }
    // The pressed flyer is remembered until the release, so a second press cannot replace it.
    if (VelmoEngine::Input::GetKeyDown(PointerKey()) && !pressedFlyer)
    {
        pressedFlyer = PickFlyer(VelmoEngine::Input::get_mousePosition());
        // A flyer already caught is not caught again, though it stays the pressed one for the
        // release below.
        if (pressedFlyer && !pressedFlyer->get_IsCaught())
        {
            if (RotatingTileManager::get_IsAvailable())
                if (const Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance())
                    tiles->RotateQueuedTiles();
            pressedFlyer->Catch();
        }
    }
    else if (VelmoEngine::Input::GetKeyUp(PointerKey()) && pressedFlyer)
    {
        // Normally the release must be over the same flyer, so sliding off it cancels the tap.
        // While the hint is shown, a release anywhere collects.
        if (hintShown || PickFlyer(VelmoEngine::Input::get_mousePosition()) == pressedFlyer)
        {
            Collect();
            if (hintShown)
            {
                hintShown = false;
                if (const Ref<PanelController> panel = FlyerPanel())
                    panel->CloseHint();
            }
        }
        if (RotatingTileManager::get_IsAvailable())
            if (const Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance())
                tiles->UnblockInput();
        // Runs whether or not the flyer was collected: a caught flyer is let go in both cases, and
        // clearing the reference allows the next press.
        pressedFlyer->Flee();
        pressedFlyer = nullptr;
    }
}

// Casts a ray through the screen point from the main camera's near plane towards its far plane,
// limited by kPickDistance and layerMask. Null means no camera, no hit, or a hit on something that
// is not a flyer.
Ref<BonusFlyer> LevelContentLoader::PickFlyer(Vector3 screenPoint) const
{
    const Ref<VelmoEngine::Camera> camera = VelmoEngine::Camera::get_main();
    if (!camera)
        return nullptr;
    // The z of the incoming point is not used; the clip plane distances take its place, giving two
    // points on the same line of sight.
    const Vector3 nearPoint =
        camera->ScreenToWorldPoint(Vector3(screenPoint.x, screenPoint.y, camera->get_nearClipPlane()));
    const Vector3 farPoint = camera->ScreenToWorldPoint(Vector3(screenPoint.x, screenPoint.y, camera->get_farClipPlane()));
    const Ref<managed::Array<VelmoEngine::RaycastHit>> hits = VelmoEngine::Physics::RaycastAll(
        nearPoint, Vector3::op_Subtraction(farPoint, nearPoint), kPickDistance, layerMask);
    // The first hit as the engine gives it, not the nearest.
    if (!hits || hits->GetLength() == 0)
        return nullptr;
    const Ref<VelmoEngine::Collider>& collider = (*hits)[0].m_Collider;
    return collider ? collider->get_gameObject()->GetComponent<BonusFlyer>() : nullptr;
}

// Counts down to the hint, then shows it at a flyer and stops that flyer in place. From then on
// hintShown sends Update past this method to the taps.
void LevelContentLoader::TickTutorial()
{
    tutorialCountdown -= VelmoEngine::Time::get_deltaTime();
    if (tutorialCountdown > 0.0f)
        return;
    // The special flyer may have left already: no hint then, and none pending.
    if (activeFlyers->GetCount() == 0)
    {
        tutorialPending = false;
        return;
    }
    // The list is in launch order, so this is the earliest launched flyer still active.
    const Ref<BonusFlyer> first = (*activeFlyers)[0];
    if (const Ref<PanelController> panel = FlyerPanel())
        panel->ShowFlyerHint(first->get_transform()->get_position());
    first->Pause();
    hintShown = true;
}

// Pays out for pressedFlyer, which must not be null; Update checks this before the call. The flyer
// leaves the active list before listeners hear of it.
void LevelContentLoader::Collect()
{
    const Ref<BonusFlyer> flyer = pressedFlyer;
    activeFlyers->Remove(flyer);
    FlyerCollected.Raise();
    const FlyerKind* kind = KindAt(flyer->kindIndex);
    // A flyer whose kind is unknown pays 0, and the popup then shows 0 too.
    const int32_t value = kind ? kind->coinValue : 0;
    if (coinCounter)
        coinCounter->AddCoins(value);
    if (popup)
    {
        popup->SetActive(true);
        if (popupText)
            popupText->set_Text(managed::String::FromUtf8(std::string(GameStrings::kFlyerPopupPrefix) + std::to_string(value)));
        PlacePopup(flyer->get_transform()->get_position());
        // Starts out fully transparent, so the popup does not flash before the tween takes its
        // first step.
        SetPopupAlpha(0.0f);
        using namespace Tween::Params;
        const Ref<managed::Object> self(get_gameObject());
        const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
        Tween::Table::Write(table, kOrigin, 0.0f);
        Tween::Table::Write(table, kToward, 1.0f);
        Tween::Table::Write(table, kDuration, 0.5f);
        // The tween finds its methods by these texts, so renaming SetPopupAlpha, FadePopup or
        // HidePopup means changing the texts as well.
        Tween::Table::Set(table, kOnStep, Tween::Table::Key("SetPopupAlpha"));
        Tween::Table::Set(table, kOnStepHost, self);
        Tween::Table::Set(table, kOnFinish, Tween::Table::Key("FadePopup"));
        Tween::Table::Set(table, kOnFinishHost, self);
        Tweener::ValueTo(get_gameObject(), table);
        // Read after PlacePopup, so the rise of 0.25 starts from the new place and not from that
        // of the previous popup.
        const Vector3 rise = Vector3::op_Addition(popup->get_transform()->get_position(), Vector3(0.0f, 0.25f, 0.0f));
        // Lasts as long as the whole popup: 0.5 s fading in, then 1.0 s of waiting and 0.6 s of
        // fading out in FadePopup make 2.1 s. Change these times together.
        Tweener::MoveTo(popup, rise, 2.1f);
    }
    if (const Ref<SoundManager> sound = SoundManager::get_Instance())
    {
        if (collectClip)
            sound->PlayOneShotDefault(collectClip);
        // Played on audioSource, the same source that ReturnFlyer stops and a pause halts; the
        // one-shot above does not use it.
        if (collectLoopClip)
            sound->PlayClip(audioSource, collectLoopClip, true);
    }
    // Once a flyer has been collected, a hint still waiting is no longer needed.
    tutorialPending = false;
}

// Moves the popup from a point in the main camera's world to the matching place for the HUD
// camera. The popup must not be null; Collect tests it first.
void LevelContentLoader::PlacePopup(Vector3 point)
{
    // Without the HUD camera the popup stays at the flyer's point: the scene left that step out.
    Vector3 placed = hudCamera
                         ? MathUtil::ProjectBetweenCameras(VelmoEngine::Camera::get_main(), hudCamera, hudPlane, point)
                         : point;
    // Extents are half the size, so a collider 0.5 high lifts the popup by 0.25, and a centred
    // popup then stands on the point instead of covering it.
    const Ref<VelmoEngine::Collider> collider = managed::As<VelmoEngine::Collider>(popup->get_collider());
    if (collider)
        placed.y += collider->get_bounds().extents.y;
    popup->get_transform()->set_position(placed);
}

// Called on each step of both popup tweens. The popup and its text have separate renderers, so
// each gets the same alpha.
void LevelContentLoader::SetPopupAlpha(float alpha)
{
    if (popup)
        SetRendererAlpha(popup->get_transform(), alpha);
    if (popupText)
        SetRendererAlpha(popupText, alpha);
}

// Follows the fade in: waits 1.0 s at full alpha, fades to 0 in 0.6 s, then has HidePopup switch
// the object off.
void LevelContentLoader::FadePopup()
{
    using namespace Tween::Params;
    const Ref<managed::Object> self(get_gameObject());
    const Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Write(table, kOrigin, 1.0f);
    Tween::Table::Write(table, kToward, 0.0f);
    Tween::Table::Write(table, kDuration, 0.6f);
    Tween::Table::Write(table, kStartDelay, 1.0f);
    Tween::Table::Set(table, kOnStep, Tween::Table::Key("SetPopupAlpha"));
    Tween::Table::Set(table, kOnStepHost, self);
    Tween::Table::Set(table, kOnFinish, Tween::Table::Key("HidePopup"));
    Tween::Table::Set(table, kOnFinishHost, self);
    Tweener::ValueTo(get_gameObject(), table);
}

void LevelContentLoader::HidePopup()
{
    if (popup)
        popup->SetActive(false);
}

// ---- Pause, overlay and hold ----

void LevelContentLoader::PauseSchedule()
{
    // The hint is hidden but hintShown stays true; that is how ResumeHint knows to bring it back.
    if (hintShown)
        if (const Ref<PanelController> panel = FlyerPanel())
            panel->HideHint();
    if (timer)
        timer->Pause();
}

void LevelContentLoader::ResumeHint()
{
    if (hintShown)
        if (const Ref<PanelController> panel = FlyerPanel())
            panel->ShowHintAgain();
}

// Stops the timer and hides the hint, but leaves the flyers themselves moving. The flag is kept
// even when no level runs.
void LevelContentLoader::OnOverlayOpened()
{
    overlayOpen = true;
    if (running)
        PauseSchedule();
}

void LevelContentLoader::OnOverlayClosed()
{
    ResumeHint();
    if (overlayOpen && !held)
    {
        overlayOpen = false;
        if (running && timer)
            timer->Resume();
    }
}

void LevelContentLoader::OnGamePaused()
{
    // Noted before the running test, so the flag follows the game's state between levels too.
    paused = true;
    if (!running)
        return;
    PauseSchedule();
    if (audioSource)
        audioSource->Pause();
    // Under a hold the flyers keep moving; only the schedule, the hint and the sound stop. This is
    // why Hold sets held before calling this method.
    if (!held)
        for (const Ref<BonusFlyer>& flyer : *activeFlyers)
            flyer->Pause();
}

// The position is read before Play and written back after it, so the clip goes on from where it
// stood even if Play starts it over.
void LevelContentLoader::PlayAgainFromWhereItWas()
{
    if (!audioSource)
        return;
    const float time = audioSource->get_time();
    audioSource->Play();
    audioSource->set_time(time);
}

void LevelContentLoader::OnGameResumed()
{
    ResumeHint();
    VelmoEngine::Debug::Log(std::string(GameStrings::kFlyerResumedLog) + (held ? "True" : "False"));
    // While held, a resume only restarts the sound: paused stays set and the timer stays stopped
    // until Release.
    if (paused && !held)
    {
        // Cleared before the running test, so a level that ended during a pause does not leave the
        // flag set.
        paused = false;
        if (!running)
            return;
        if (timer)
            timer->Resume();
        // The sound returns only if some flyer is in flight. Each flyer is resumed before it is
        // asked, so the answer reflects its state after the pause.
        bool anyFlying = false;
        for (const Ref<BonusFlyer>& flyer : *activeFlyers)
        {
            flyer->Resume();
            anyFlying = anyFlying || flyer->get_IsFlying();
        }
        if (anyFlying)
            PlayAgainFromWhereItWas();
    }
    else if (held)
        PlayAgainFromWhereItWas();
}

// Stops the schedule while the flyers fly on. A second call does nothing, so holds do not nest and
// one Release ends them.
void LevelContentLoader::Hold()
{
    if (held)
        return;
    held = true;
    // With an overlay open only the flag is set; nothing is paused from here.
    if (FlyerOverlayOpen())
        return;
    OnGamePaused();
    // OnGamePaused has just paused the source, but the flyers are still in the air, so their sound
    // starts again.
    if (audioSource)
        audioSource->Play();
}

void LevelContentLoader::Release()
{
    if (!held)
        return;
    // Must come before OnGameResumed, which restarts the timer and the flyers only when held is
    // false.
    held = false;
    // With an overlay still open, nothing is resumed from here.
    if (!FlyerOverlayOpen())
        OnGameResumed();
}

} // namespace Game
