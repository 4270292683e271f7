/*
 * Takes a level from its stored index to its menu or intro movie, and answers queries about its
 * data. Start, LoadStartLevel, LoadLevel and OnLevelContentLoaded follow one another through
 * countdowns on one shared timer; the last reads the level's text into levelData and the next
 * level's text into the unlock lists. A successful ReadLevelData prepares the board, towers and
 * enemies again, then opens the menu, or on level 0 outside the editor starts the movie. The
 * remote coroutines use the same readers and fall back to the built-in texts. Queries answer with
 * zero, null or empty results until levelData exists.
 */
#include "Game/Level/LevelsManager.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/Enemies/EnemyManager.h"
#include "Game/Combat/Lives/LivesController.h"
#include "Game/Combat/PowerUps/PowerUpManager.h"
#include "Game/Combat/Towers/TowerManager.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/Quality.h"
#include "Game/Core/SoundManager.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/JsonNumbers.h"
#include "Game/Screens/ScreenTexts.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Device/Device.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Renderer.h"
#include "ScriptApi/Web/WWW.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Routine.h"

namespace Game {

using namespace VelmoEngine::prelude;
using managed::Ref;
namespace LvStr = GameStrings;

namespace {

// The same delays the level's flow runs on.
constexpr float kLevelsStartDelay = 1.0f;
// The wait between bringing in the level's content and looking for its tile manager in
// OnLevelContentLoaded.
constexpr float kLevelsContentDelay = 0.33f;
constexpr float kLevelsMovieClipDelay = 0.5f;
constexpr int32_t kLevelsPowerUpKinds = 6;
// The device generation whose movie decoder cannot take the high-quality movie.
constexpr int32_t kLevelsNoHighMovieGeneration = 12;

// A missing asset reads as an empty text.
std::string LevelsTextOf(const Ref<VelmoEngine::TextAsset>& asset)
{
    return asset ? asset->get_text()->ToUtf8() : std::string();
}

// Always hands out a new array, so the caller can change it without touching the list; a null list
// gives an array of length 0.
template <class T>
void LevelsCopyInto(const Ref<LevelData::IntList>& list, Ref<managed::Array<T>>& out)
{
    const int32_t count = list ? list->GetCount() : 0;
    out = managed::Array<T>::Create(count);
    for (int32_t i = 0; i < count; ++i)
        (*out)[i] = (*list)[i];
}

Ref<VelmoEngine::Renderer> LevelsMovieRenderer(const Ref<VelmoEngine::GameObject>& screen)
{
    return screen ? VelmoEngine::As<VelmoEngine::Renderer>(screen->get_renderer()) : nullptr;
}

// Movie sound shares source 0 with the menu and level music. Unlike the music's own lookup, this
// one needs only one source and logs nothing when there is none.
Ref<VelmoEngine::AudioSource> LevelsMovieSource(const Ref<LevelsManager::SourceArray>& sources)
{
    return sources && sources->GetLength() > 0 ? (*sources)[0] : nullptr;
}

} // namespace

LevelsManager::LevelsManager()
{
    // Channels are written as 8-bit values over 255, so 93 becomes about 0.365.
    const VelmoEngine::Color colors[] = {
        {1.0f / 255.0f, 1.0f / 255.0f, 93.0f / 255.0f},   {71.0f / 255.0f, 45.0f / 255.0f, 24.0f / 255.0f},
        {4.0f / 255.0f, 42.0f / 255.0f, 0.0f},            {53.0f / 255.0f, 19.0f / 255.0f, 50.0f / 255.0f},
        {74.0f / 255.0f, 0.0f, 0.0f},                      {9.0f / 255.0f, 21.0f / 255.0f, 20.0f / 255.0f},
    };
    // The six entries are what GetWorldColor relies on when it clamps its index to 5; a change of
    // the count must be made in both places.
    worldColors = ColorArray::Create(6);
    for (int32_t i = 0; i < 6; ++i)
        (*worldColors)[i] = colors[i];
    // Both lists exist from construction on, so the readers can clear and fill them without a null
    // check.
    unlockedItems = managed::New<LevelData::IntList>();
    unlockedPowerUps = managed::New<LevelData::IntList>();
}

// Finds the timer on first use, adds one when the object has none, and keeps it. The level start,
// the content wait, the movie's start clip and the end of the final wave's sting all count down on
// this one component, so a Stop for one of them also reaches the others.
Ref<CountdownTimer> LevelsManager::GetTimer()
{
    if (!timer)
        timer = GetComponent<CountdownTimer>();
    if (!timer)
        timer = get_gameObject()->AddComponent<CountdownTimer>();
    return timer;
}

// ---- Level flow ----

void LevelsManager::Start()
{
    GetTimer()->StartCountdown(kLevelsStartDelay, Handler::Bind<&LevelsManager::LoadStartLevel>(Ref<LevelsManager>(this)));
    // Both filters run from the start but at zero, the same values the freeze effect begins its
    // ramp from, so they are not heard until a freeze raises them.
    if (echoFilter)
    {
        echoFilter->set_enabled(true);
        echoFilter->set_wetMix(0.0f);
    }
    if (highPassFilter)
    {
        highPassFilter->set_enabled(true);
        highPassFilter->set_cutoffFrequency(0.0f);
    }
    if (Ref<VelmoEngine::Renderer> screen = LevelsMovieRenderer(movieScreen))
        screen->set_enabled(false);
    // While this is false, a resume or a closing overlay takes up the pre-wave music;
    // StartLevelMusic sets it.
    levelRunning = false;
}

// In the editor a startLevelIndex other than -1 overrides the player's stored choice. Elsewhere
// the stored choice counts, and startLevelIndex is only the default when nothing is stored.
void LevelsManager::LoadStartLevel()
{
    if (adviceManager)
        adviceManager->DismissAdvice();
    if (startLevelIndex != -1 && VelmoEngine::Application::get_isEditor())
        LoadLevel(startLevelIndex);
    else
        LoadLevel(VelmoEngine::PlayerPrefs::GetInt(Str(ScreenTexts::kSelectedLevelKey), startLevelIndex));
}

// Sets levelIndex, brings in the content under the level's name and leaves the reading of its data
// to OnLevelContentLoaded after a delay. A negative index is refused before any state changes.
void LevelsManager::LoadLevel(int32_t index)
{
    if (index < 0)
    {
        Debug::LogError(std::string(LvStr::kLevelBadIndex) + std::to_string(index));
        return;
    }
    if (levelIndex != -1 && levelIndex == index)
    {
        // The same level again: reset it without loading its content a second time.
        if (RotatingTileManager::get_IsAvailable())
            if (const managed::Ref<RotatingTileManager> target = RotatingTileManager::get_Instance())
                target->RefreshFromLevel();
        // The menu comes first and LevelLeft last, so its listeners run after the board and
        // enemies have been reset. No countdown starts here, as the texts read before still apply.
        if (Ref<GameManager> game = GameManager::get_Instance())
            game->GoToMenu();
        if (const managed::Ref<EnemyManager> target = EnemyManager::get_Instance())
            target->PrepareLevel();
        LevelLeft.Raise();
        return;
    }
    // Set before the content loads, because everything after the delay, from the data lookup to
    // the unlock levels, goes by this index.
    levelIndex = index;
    Ref<managed::String> name = levelNames && index < levelNames->GetLength() ? (*levelNames)[index] : nullptr;
    if (!name || name->GetChars().empty())
        Debug::LogWarning(std::string(LvStr::kLevelNoContentName) + std::to_string(index));
    else
    {
        // A prefab under the resource prefix is preferred and its instance kept for OnDisable to
        // destroy. Without one, the name is taken as a scene to add to the current one, and
        // levelObject is not set.
        Ref<VelmoEngine::Object> prefab = VelmoEngine::Resources::Load(Str(LvStr::kLevelResourcePrefix) + name);
        if (VelmoEngine::As<VelmoEngine::GameObject>(prefab))
            levelObject = VelmoEngine::As<VelmoEngine::GameObject>(VelmoEngine::Object::Instantiate(prefab));
        else
            VelmoEngine::Application::LoadLevelAdditive(name);
    }
    // The countdown runs even when the level has no content name, since a tile manager may already
    // be present. Stop drops whatever was still pending on the shared timer.
    Ref<CountdownTimer> countdown = GetTimer();
    countdown->Stop();
    countdown->StartCountdown(kLevelsContentDelay,
                              Handler::Bind<&LevelsManager::OnLevelContentLoaded>(Ref<LevelsManager>(this)));
}

// Picks the texts of this level and the next from the tile manager and feeds them to the readers.
// The unlock lists are emptied first, so an early return leaves no unlocks of the previous level
// behind.
void LevelsManager::OnLevelContentLoaded()
{
    GetTimer()->Stop();
    unlockedItems->Clear();
    unlockedPowerUps->Clear();
    if (!RotatingTileManager::get_IsAvailable())
    {
        Debug::LogError(LvStr::kLevelNoTileManager);
        return;
    }
    Ref<RotatingTileManager> tiles = RotatingTileManager::get_Instance();
    levelText = tiles ? tiles->GetLevelData(levelIndex) : nullptr;
    // On the last level there is no next text: with 24 levels, index 23 gives null and the unlocks
    // stay empty.
    nextLevelText = tiles && levelIndex + 1 < tiles->GetLevelCount() ? tiles->GetLevelData(levelIndex + 1) : nullptr;
    if (!levelText)
    {
        Debug::LogError(LevelAssetName(levelIndex) + ": " + std::string(LvStr::kLevelNoText));
        return;
    }
    ReadLevelData(levelText->get_text());
    if (nextLevelText)
        ReadUnlocks(nextLevelText->get_text());
}

// Ends the running level without loading anything. LevelLeft is raised last, when the music and
// the enemies are already back at their starting state.
void LevelsManager::LeaveLevel()
{
    levelRunning = false;
    PlayMenuMusic();
    if (const managed::Ref<EnemyManager> target = EnemyManager::get_Instance())
        target->PrepareLevel();
    LevelLeft.Raise();
}

// The common way into the menu, for levels without an intro as well as after the movie. It starts
// the menu music on source 0, so a sound still wanted on that source would be cut off here.
void LevelsManager::EnterLevelMenu()
{
    if (Ref<GameManager> game = GameManager::get_Instance())
        game->GoToMenu();
    LevelLeft.Raise();
    PlayMenuMusic();
    if (const managed::Ref<LivesController> target = LivesController::get_Instance())
        target->StartIdle();
}

// The next level travels in the selected-level preference: a stored 4 becomes 5, and the game
// scene loaded afterwards reads it in LoadStartLevel. It must be written before the loader starts.
void LevelsManager::LoadNextLevel()
{
    const Ref<managed::String> key = Str(ScreenTexts::kSelectedLevelKey);
    VelmoEngine::PlayerPrefs::SetInt(key, VelmoEngine::PlayerPrefs::GetInt(key, startLevelIndex) + 1);
    SetTransitionCover(true);
    if (!levelLoader)
    {
        Debug::LogError(LvStr::kLevelNoLoader);
        return;
    }
    levelLoader->LoadLevel(Str(ScreenTexts::kGameSceneName));
}

void LevelsManager::LoadMenuScene()
{
    SetTransitionCover(true);
    if (!levelLoader)
    {
        Debug::LogError(LvStr::kLevelNoLoader);
        return;
    }
    levelLoader->LoadLevel(Str(ScreenTexts::kMenuSceneName));
}

// The cover goes up before a scene change and comes down in StartIntroOrMenu or, with a movie,
// only once the movie is ready.
void LevelsManager::SetTransitionCover(bool visible)
{
    if (transitionCover)
        transitionCover->SetActive(visible);
}

// Names a level for error messages; without an asset it falls back to a fixed text with the index,
// so the message still tells which level was meant.
std::string LevelsManager::LevelAssetName(int32_t index) const
{
    Ref<RotatingTileManager> tiles =
        RotatingTileManager::get_IsAvailable() ? RotatingTileManager::get_Instance() : nullptr;
    Ref<VelmoEngine::TextAsset> asset = tiles && index >= 0 ? tiles->GetLevelData(index) : nullptr;
    if (asset)
        return asset->get_name()->ToUtf8();
    return std::string(LvStr::kLevelUnnamed) + std::to_string(index);
}

// The name of the current level's text asset, from which the remote address is built; empty when
// there is no tile manager, level or asset.
Ref<managed::String> LevelsManager::GetLevelName() const
{
    Ref<RotatingTileManager> tiles =
        RotatingTileManager::get_IsAvailable() ? RotatingTileManager::get_Instance() : nullptr;
    Ref<VelmoEngine::TextAsset> asset = tiles && levelIndex >= 0 ? tiles->GetLevelData(levelIndex) : nullptr;
    return asset ? asset->get_name() : ""_s;
}

// True for levels 3, 7, 11, 15, 19 and 23, the last of each block of four: for 11, (11 - 3) % 4 is
// 0, for 12 it is 1.
bool LevelsManager::IsNoticeLevel() const
{
    return levelIndex >= 3 && levelIndex <= 23 && (levelIndex - 3) % 4 == 0;
}

// ---- Level data ----

bool LevelsManager::ReadLevelText(const Ref<managed::String>& json, const std::string& assetName)
{
    // The data object and its lists are made on the first read and used again by later ones;
    // ReadLevel fills it through a reference, so it has to exist before the call.
    if (!levelData)
    {
        levelData = managed::New<LevelData>();
        levelData->waves = managed::New<LevelData::WaveList>();
        levelData->availableItems = managed::New<LevelData::IntList>();
        levelData->slotSchedules = managed::New<LevelData::ScheduleList>();
    }
    std::string error;
    if (!json)
        error = assetName + ": " + std::string(LvStr::kLevelNoText);
    else if (LevelJson::ReadLevel(json->ToUtf8(), assetName, *levelData, error))
        return true;
    Debug::LogError(error);
    return false;
}

// Returns false before any manager is touched, which lets a caller try another text. On success
// the managers are prepared only after levelData is filled, and the intro or menu follows, so each
// successful read, a reload included, goes through the menu again.
bool LevelsManager::ReadLevelData(Ref<managed::String> json)
{
    if (!ReadLevelText(json, LevelAssetName(levelIndex)))
        return false;
    if (RotatingTileManager::get_IsAvailable())
        if (const managed::Ref<RotatingTileManager> target = RotatingTileManager::get_Instance())
            target->RefreshFromLevel();
    if (const managed::Ref<TowerManager> target = TowerManager::get_Instance())
        target->PrepareLevel();
    if (const managed::Ref<EnemyManager> target = EnemyManager::get_Instance())
        target->PrepareLevel();
    StartIntroOrMenu();
    return true;
}

bool LevelsManager::ReadUnlockText(const Ref<managed::String>& json, const std::string& assetName)
{
    if (!json)
    {
        Debug::LogError(assetName + ": " + std::string(LvStr::kLevelNoText));
        return false;
    }
    // The power-up kinds do not depend on the text: a bad item list loses only the items.
    unlockedPowerUps->Clear();
    // A kind counts as unlocked by this level when its unlock level is the next index: on level 4,
    // those with unlock level 5 that the player does not have yet.
    Ref<PowerUpManager> powerUps = PowerUpManager::get_Instance();
    for (int32_t kind = 0; powerUps && kind < kLevelsPowerUpKinds; ++kind)
        if (powerUps->GetUnlockLevel(kind) == levelIndex + 1 && !powerUps->IsUnlocked(kind))
            unlockedPowerUps->Add(kind);
    // Items are parsed into a list of their own, so a text that fails partway leaves unlockedItems
    // untouched.
    Ref<LevelData::IntList> items = managed::New<LevelData::IntList>();
    std::string error;
    if (!LevelJson::ReadItemIds(json->ToUtf8(), assetName, *items, error))
    {
        Debug::LogError(error);
        return false;
    }
    // A read again (the remote data, a reload) replaces the unlocks.
    unlockedItems->Clear();
    for (int32_t i = 0; i < items->GetCount(); ++i)
        unlockedItems->Add((*items)[i]);
    return true;
}

// The text belongs to the level after the current one, so errors are reported under that level's
// name.
bool LevelsManager::ReadUnlocks(Ref<managed::String> nextJson)
{
    return ReadUnlockText(nextJson, LevelAssetName(levelIndex + 1));
}

// Only level 0 outside the editor shows the movie. For it the cover stays up and the menu waits:
// OnMovieReady lifts the cover, and OnMovieFinished opens the menu.
void LevelsManager::StartIntroOrMenu()
{
    if (levelIndex != 0 || VelmoEngine::Application::get_isEditor())
    {
        SetTransitionCover(false);
        EnterLevelMenu();
        return;
    }
    Ref<VelmoEngine::Renderer> screen = LevelsMovieRenderer(movieScreen);
    if (!screen || !screen->get_material())
    {
        // Without a screen to show it on, the movie is skipped.
        Debug::LogError(LvStr::kMovieNoScreen);
        SetTransitionCover(false);
        EnterLevelMenu();
        return;
    }
    const bool high =
        Quality::IsHighEndDevice() && VelmoEngine::iPhone::get_generation() != kLevelsNoHighMovieGeneration;
    const int32_t width = high ? 1920 : 1280;
    const int32_t height = high ? 1080 : 720;
    // The level data can be read more than once, and moviePlayer holds a single handle, so an
    // earlier player is released before its handle is overwritten.
    ReleaseMovie();
    moviePlayer = plugins::VideoTexture::Create(std::string(high ? LvStr::kMovieHighPath : LvStr::kMovieStandardPath),
                                                width, height, 0.0f);
    plugins::VideoTexture* player = plugins::VideoTexture::Find(moviePlayer);
    movieSound = movieSoundPath ? VelmoEngine::As<VelmoEngine::AudioClip>(VelmoEngine::Resources::Load(movieSoundPath))
                                : nullptr;
    player->Start(true);
    movieTexture = VelmoEngine::Texture2D::Create(width, height);
    // The screen's renderer is still off at this point; OnMovieReady turns it on.
    screen->get_material()->set_mainTexture(movieTexture);
    // A released player drops its callbacks, and this manager releases it on disable: they may hold it plainly.
    player->SetReadyCallback([this] { OnMovieReady(); });
    player->SetFinishedCallback([this] { OnMovieFinished(); });
    player->SetFrameCallback([this] { OnMovieFrame(); });
    StartCoroutine(RunMovie());
}

// ---- Intro movie ----

Ref<managed::IEnumerator> LevelsManager::RunMovie()
{
    // One player frame per game frame, from the frame after the start.
    for (;;)
    {
        co_yield nullptr;
        // The player is looked up by its handle every frame rather than kept across the yield, as
        // it may be released or destroyed between two frames.
        plugins::VideoTexture* player = plugins::VideoTexture::Find(moviePlayer);
        if (!player || player->IsReleased() || !player->IsPlaying())
            break;
        player->Update();
    }
    // A player that merely stopped playing is left alone here; OnMovieFinished or OnDisable
    // releases it.
    if (const plugins::VideoTexture* player = plugins::VideoTexture::Find(moviePlayer); !player || player->IsReleased())
        ReleaseMovie();
}

// The renderer's enabled flag is the movie's only state: OnMovieReady sets it, and Start and
// OnMovieFinished clear it.
bool LevelsManager::IsMovieShowing()
{
    Ref<VelmoEngine::Renderer> screen = LevelsMovieRenderer(movieScreen);
    return screen && screen->get_enabled();
}

// Safe inside the player's own callbacks: the plug-in drops it once its frame is over.
void LevelsManager::ReleaseMovie()
{
    // Handle 0 means no player, so a repeated call does nothing.
    if (!moviePlayer)
        return;
    if (plugins::VideoTexture* player = plugins::VideoTexture::Find(moviePlayer); player && !player->IsReleased())
        player->Stop();
    plugins::VideoTexture::Destroy(moviePlayer);
    moviePlayer = 0;
}

void LevelsManager::OnMovieReady()
{
    SetTransitionCover(false);
    if (Ref<VelmoEngine::Renderer> screen = LevelsMovieRenderer(movieScreen))
        screen->set_enabled(true);
    if (Ref<VelmoEngine::AudioSource> source = LevelsMovieSource(musicSources); source && movieSound)
        if (const managed::Ref<SoundManager> target = SoundManager::get_Instance())
            target->Play(source, movieSound);
}

// Reached both from the player's end and from a touch. The check lets only the first one through,
// because the screen is switched off at the end.
void LevelsManager::OnMovieFinished()
{
    if (!IsMovieShowing())
        return;
    // The movie's sound must stop before EnterLevelMenu, which starts the menu music on the same
    // source; stopped afterwards, the menu would be silent.
    if (Ref<VelmoEngine::AudioSource> source = LevelsMovieSource(musicSources))
        if (const managed::Ref<SoundManager> target = SoundManager::get_Instance())
            target->StopSource(source);
    EnterLevelMenu();
    ReleaseMovie();
    LevelsMovieRenderer(movieScreen)->set_enabled(false);
}

// A touch skips the movie, but not before it is showing.
void LevelsManager::OnMovieFrame()
{
    if (VelmoEngine::Input::get_touchCount() > 0 && IsMovieShowing())
        OnMovieFinished();
}

// Plays the intro through the device's own full-screen player instead of the movie screen. On
// levels other than 0 it only starts the menu music and the idle lives.
void LevelsManager::PlayIntroFullScreenMovie()
{
    if (levelIndex != 0)
    {
        PlayMenuMusic();
        if (const managed::Ref<LivesController> target = LivesController::get_Instance())
            target->StartIdle();
        return;
    }
    const bool high =
        Quality::IsHighEndDevice() && VelmoEngine::iPhone::get_generation() != kLevelsNoHighMovieGeneration;
    VelmoEngine::Handheld::PlayFullScreenMovie(Str(high ? LvStr::kMovieHighPath : LvStr::kMovieStandardPath),
                                               VelmoEngine::Color::get_black(),
                                               VelmoEngine::FullScreenMovieControlMode::CancelOnInput,
                                               VelmoEngine::FullScreenMovieScalingMode::AspectFill);
    GetTimer()->StartCountdown(kLevelsMovieClipDelay,
                               Handler::Bind<&LevelsManager::PlayMovieStartClip>(Ref<LevelsManager>(this)));
    if (const managed::Ref<LivesController> target = LivesController::get_Instance())
        target->Setup();
}

void LevelsManager::PlayMovieStartClip()
{
    if (const managed::Ref<SoundManager> target = SoundManager::get_Instance())
        target->PlayOneShotDefault(movieStartClip);
}

// ---- Remote level data ----

Ref<managed::String> LevelsManager::RemoteAddress(const std::string& levelName) const
{
    Ref<VelmoEngine::TextAsset> settings =
        VelmoEngine::As<VelmoEngine::TextAsset>(VelmoEngine::Resources::Load(Str(LvStr::kServicesResource)));
    std::string error;
    // The reader is given the error text to fill, and the chain below stops at the first missing
    // or wrong entry, so the log names that one.
    JsonNumbers::Reader reader(std::string(LvStr::kServicesResource), error);
    Ref<managed::Object> root;
    Ref<managed::Hashtable> table;
    Ref<managed::Hashtable> address;
    Ref<managed::String> prefix;
    Ref<managed::String> suffix;
    if (!settings)
        reader.Fail({}, LvStr::kJsonMissing);
    else if (reader.Parse(LevelsTextOf(settings), root) && reader.Table(root, {}, table) &&
             reader.Table(table, LvStr::kServicesKeyLevelData, {}, address) &&
             reader.Text(address, LvStr::kServicesKeyPrefix, LvStr::kServicesKeyLevelData, prefix) &&
             reader.Text(address, LvStr::kServicesKeySuffix, LvStr::kServicesKeyLevelData, suffix))
        return prefix + Str(levelName) + suffix;
    Debug::LogError(error + std::string(LvStr::kLevelNoRemote));
    return nullptr;
}

// Asks for the current level's text under its remote address and reads it in place of the built-in
// one. Without an address it ends at once and the data stays as it is.
Ref<managed::IEnumerator> LevelsManager::LoadRemoteLevelData()
{
    const Ref<managed::String> address = RemoteAddress(GetLevelName()->ToUtf8());
    if (!address)
        co_return;
    Ref<VelmoEngine::WWW> request = VelmoEngine::WWW::Create(address);
    co_yield request;
    // ReloadLevelData or ReloadUnlocks may have run during the wait; a late answer must not
    // overwrite what they read.
    if (dataReloaded)
        co_return;
    if (adviceManager)
        adviceManager->DismissAdvice();
    const Ref<managed::String> failure = request->get_error();
    // A failed request, or an answer that does not read, falls back to the game's own data.
    if (failure && !failure->GetChars().empty())
        Debug::LogWarning(address->ToUtf8() + ": " + failure->ToUtf8());
    // ReadLevelData runs only when the request succeeded, and its own result decides too, so an
    // answer that arrives but does not parse also takes the fallback.
    if (!(failure && !failure->GetChars().empty()) && ReadLevelData(request->get_text()))
    {
        if (nextLevelText)
            ReadUnlocks(nextLevelText->get_text());
    }
    else
    {
        ReadLevelData(levelText ? levelText->get_text() : nullptr);
        if (nextLevelText)
            ReadUnlocks(nextLevelText->get_text());
    }
    // Drops a countdown still pending on the shared timer; a content countdown running out now
    // would read the built-in text over this result.
    GetTimer()->Stop();
}

Ref<managed::IEnumerator> LevelsManager::LoadRemoteUnlocks()
{
    if (!nextLevelText)
        co_return;
    const Ref<managed::String> address = RemoteAddress(nextLevelText->get_name()->ToUtf8());
    if (!address)
        co_return;
    Ref<VelmoEngine::WWW> request = VelmoEngine::WWW::Create(address);
    co_yield request;
    if (dataReloaded)
        co_return;
    const Ref<managed::String> failure = request->get_error();
    if (failure && !failure->GetChars().empty())
        Debug::LogWarning(address->ToUtf8() + ": " + failure->ToUtf8());
    // nextLevelText is checked again because it may have changed while the request was under way;
    // ReadUnlocks reports a null text as an error.
    if ((failure && !failure->GetChars().empty()) || !ReadUnlocks(request->get_text()))
        ReadUnlocks(nextLevelText ? nextLevelText->get_text() : nullptr);
}

void LevelsManager::ReloadLevelData()
{
    // Set before reading, so that a remote request still waiting gives up when it resumes.
    dataReloaded = true;
    if (adviceManager)
        adviceManager->DismissAdvice();
    ReadLevelData(levelText ? levelText->get_text() : nullptr);
    if (nextLevelText)
        ReadUnlocks(nextLevelText->get_text());
}

void LevelsManager::ReloadUnlocks()
{
    dataReloaded = true;
    if (nextLevelText)
        ReadUnlocks(nextLevelText->get_text());
}

// ---- Level data queries ----

Ref<WaveData> LevelsManager::GetWave(int32_t i) const
{
    // Gives null for any index outside the list and before data is read; the spawn queries build
    // on this and answer 0 or an empty array.
    if (!levelData || !levelData->waves || i < 0 || i >= levelData->waves->GetCount())
        return nullptr;
    return (*levelData->waves)[i];
}

int32_t LevelsManager::GetWaveCount() const
{
    return levelData && levelData->waves ? levelData->waves->GetCount() : 0;
}

int32_t LevelsManager::GetSpawnCount(int32_t wave) const
{
    Ref<WaveData> data = GetWave(wave);
    return data ? data->spawns->GetCount() : 0;
}

// Entry i is the delay of the wave's spawn i, in the order of the level data.
Ref<managed::Array<float>> LevelsManager::GetSpawnDelays(int32_t wave) const
{
    Ref<WaveData> data = GetWave(wave);
    const int32_t count = data ? data->spawns->GetCount() : 0;
    Ref<managed::Array<float>> delays = managed::Array<float>::Create(count);
    for (int32_t i = 0; i < count; ++i)
        (*delays)[i] = (*data->spawns)[i]->delay;
    return delays;
}

Ref<LevelData::IntList> LevelsManager::GetAvailableItems() const
{
    return levelData ? levelData->availableItems : nullptr;
}

int32_t LevelsManager::GetAvailableItemCount() const
{
    return levelData && levelData->availableItems ? levelData->availableItems->GetCount() : 0;
}

int32_t LevelsManager::GetAvailableItem(int32_t i) const
{
    // The count is 0 without data, so this check also covers the access below; -1 means no such
    // item.
    if (i < 0 || i >= GetAvailableItemCount())
        return -1;
    return (*levelData->availableItems)[i];
}

int32_t LevelsManager::GetStartingLives() const
{
    return levelData ? levelData->startingLives : 0;
}

int32_t LevelsManager::GetTileSetting() const
{
    return levelData ? levelData->tileSetting : 0;
}

int32_t LevelsManager::GetStartingCoins() const
{
    return levelData ? levelData->startingCoins : 0;
}

int32_t LevelsManager::GetEarlyCallBonus() const
{
    return levelData ? levelData->earlyCallBonus : 0;
}

int32_t LevelsManager::GetExtraItemSlots() const
{
    return levelData ? levelData->extraItemSlots : 0;
}

// Each kind appears once, in the order it first spawns: spawns of kinds 2, 1, 2, 3 give 2, 1, 3.
Ref<LevelData::IntList> LevelsManager::GetEnemyKindsUsed() const
{
    Ref<LevelData::IntList> kinds = managed::New<LevelData::IntList>();
    for (int32_t w = 0; w < GetWaveCount(); ++w)
    {
        const Ref<WaveData::SpawnList>& spawns = (*levelData->waves)[w]->spawns;
        for (int32_t s = 0; s < spawns->GetCount(); ++s)
            if (!kinds->Contains((*spawns)[s]->enemyKind))
                kinds->Add((*spawns)[s]->enemyKind);
    }
    return kinds;
}

// A slot opens at its scheduled wave and stays open: one scheduled for wave 3 is closed at 2 and
// open from 3 on. A slot or tile without a schedule is closed.
bool LevelsManager::IsSlotOpen(int32_t tile, Ref<managed::String> slotName, int32_t waveNumber) const
{
    if (!levelData || !levelData->slotSchedules || !slotName || tile < 0 ||
        tile >= levelData->slotSchedules->GetCount())
        return false;
    int32_t from = 0;
    if (!(*levelData->slotSchedules)[tile]->slots->TryGetValue(slotName, from))
        return false;
    return waveNumber >= from;
}

// Counts the slots of all tiles whatever their wave, including those not open yet.
int32_t LevelsManager::CountScheduledSlots() const
{
    int32_t count = 0;
    if (levelData && levelData->slotSchedules)
        for (int32_t t = 0; t < levelData->slotSchedules->GetCount(); ++t)
            count += (*levelData->slotSchedules)[t]->slots->GetCount();
    return count;
}

Ref<LevelsManager::IntArray> LevelsManager::GetUnlockedItems() const
{
    Ref<IntArray> out;
    LevelsCopyInto(unlockedItems, out);
    return out;
}

Ref<LevelsManager::IntArray> LevelsManager::GetUnlockedPowerUps() const
{
    Ref<IntArray> out;
    LevelsCopyInto(unlockedPowerUps, out);
    return out;
}

VelmoEngine::Color LevelsManager::GetWorldColor() const
{
    // One colour per block of four levels; the sixth from level 20 on.
    int32_t world = levelIndex <= 3 ? 0 : levelIndex / 4;
    // Level 7 gives 7 / 4 = 1 and level 27 gives 6, cut to 5, the last entry of worldColors.
    if (world > 5)
        world = 5;
    return (*worldColors)[world];
}

// ---- Engine messages ----

void LevelsManager::OnEnable()
{
    Ref<GameManager> game = GameManager::get_Instance();
    if (!game)
        return;
    Ref<LevelsManager> self(this);
    game->add_Paused(Handler::Bind<&LevelsManager::OnPaused>(self));
    game->add_Resumed(Handler::Bind<&LevelsManager::OnResumed>(self));
    game->add_FreezeStarted(Handler::Bind<&LevelsManager::OnFreezeStarted>(self));
    game->add_FreezeEnded(Handler::Bind<&LevelsManager::OnFreezeEnded>(self));
}

// Undoes OnEnable and gives up what the level holds. Content added as a scene has no levelObject
// and is not destroyed here.
void LevelsManager::OnDisable()
{
    if (levelObject)
        VelmoEngine::Object::Destroy(levelObject);
    levelObject = nullptr;
    ReleaseMovie();
    // Asked first so that get_Instance is called only while the game manager exists, which may no
    // longer hold when the scene is torn down.
    if (GameManager::get_Exists())
    {
        Ref<GameManager> game = GameManager::get_Instance();
        Ref<LevelsManager> self(this);
        // These handlers are new objects; they match the ones added in OnEnable by having the same
        // method and the same manager, so both lists must stay in step.
        game->remove_Paused(Handler::Bind<&LevelsManager::OnPaused>(self));
        game->remove_Resumed(Handler::Bind<&LevelsManager::OnResumed>(self));
        game->remove_FreezeStarted(Handler::Bind<&LevelsManager::OnFreezeStarted>(self));
        game->remove_FreezeEnded(Handler::Bind<&LevelsManager::OnFreezeEnded>(self));
    }
    Singleton<LevelsManager>::OnDisable();
}

} // namespace Game
