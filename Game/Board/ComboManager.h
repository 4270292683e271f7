#pragma once
// Chains of kills in quick succession: each kill must follow the previous one within a window that starts at the
// level's base time and is multiplied by the level's factor at every further kill. A chain of two or more shows a
// popup at the enemy and, when its window runs out, is counted by length for the level's combo reward. The first
// chain a player ever makes pauses the game with a one-time hint.

#include "Game/Core/CountdownTimer.h"
#include "Game/Core/Singleton.h"
#include "Game/Screens/Advice/AdviceManager.h"
#include "Game/Screens/Hud/ComboPopupSpawner.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/TextAsset.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Game {

// One level's window settings.
class ComboOnLevel final : public managed::Object
{
    VELMO_MEMBERS(ComboOnLevel)
    VELMO_FIELDS(managed::kFieldPublic, level, time, factor)

public:
    int32_t level = 0;
    float time = 0.0f;    // seconds
    float factor = 0.0f;
};

// The window settings: per level, with defaults for levels without an entry; time and factor are the current
// level's.
class Combo final : public managed::Object
{
    VELMO_MEMBERS(Combo)
    VELMO_FIELDS(managed::kFieldPublic, levels, time, factor, defaultTime, defaultFactor)
    VELMO_METHOD_AS(Construct, ".ctor")
    VELMO_METHODS(AddLevel, RefreshForLevel, GetForLevel)

public:
    using LevelList = managed::List<managed::Ref<ComboOnLevel>>;
    using Settings = managed::Array<float>;

    Combo() : Combo(0.0f, 0.0f) {}
    Combo(float baseTime, float baseFactor);
    void Construct(float baseTime, float baseFactor);

    void AddLevel(int32_t level, float levelTime, float levelFactor);
    // The first entry of the levels manager's current level, else the defaults.
    void RefreshForLevel();
    // {time, factor} of the level's first entry, else of the defaults.
    managed::Ref<Settings> GetForLevel(int32_t level) const;

    managed::Ref<LevelList> levels;
    float time = 0.0f;
    float factor = 0.0f;
    float defaultTime = 0.0f;
    float defaultFactor = 0.0f;
};

class ComboManager;

// "ComboManager+WaitThenInvoke": one wait of the given seconds (scaled game time), then the action once.
class ComboWaitRoutine final : public managed::Object, public managed::IEnumerator, public managed::IDisposable
{
    VELMO_MEMBERS(ComboWaitRoutine)
    VELMO_INTERFACES(managed::IEnumerator, managed::IDisposable)
    VELMO_FIELDS(0, state, current, seconds, action)
    VELMO_METHODS(MoveNext)
    VELMO_PROPERTY_AS("Current", &VelmoListsOwner::Current, nullptr)
    VELMO_METHODS(Reset, Dispose)

public:
    using Action = managed::Func<void()>;

    ComboWaitRoutine() = default;
    ComboWaitRoutine(float wait, managed::Ref<Action> then) : seconds(wait), action(std::move(then)) {}

    bool MoveNext() override;
    managed::Ref<managed::Object> Current() const override { return current; }
    void Dispose() override { state = kFinished; }
    // Raises NotSupportedException.
    void Reset() override;

    static constexpr int32_t kStart = 0;
    static constexpr int32_t kWaited = 1;
    static constexpr int32_t kFinished = -1;

    int32_t state = kStart;
    managed::Ref<managed::Object> current;
    float seconds = 0.0f;
    managed::Ref<Action> action;
};

class ComboManager : public Singleton<ComboManager>
{
    VELMO_SCRIPT("Game", ComboManager, Singleton<ComboManager>)
    VELMO_FIELDS(managed::kFieldPublic, popupTemplate, adviceManager, hintPicture)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, comboTimer, comboData, combo, comboCounts,
                 popupSpawner, ComboAchieved, ComboCompleted)
    VELMO_FIELDS(managed::kFieldPublic, popupPoolSize)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, window, killCount, hintPending)
    VELMO_FIELDS(managed::kFieldNotSerialized, timerEnded)
    VELMO_EVENTS(ComboAchieved, ComboCompleted)
    VELMO_METHODS(Start, OnEnable, OnDisable, OnLevelBegun, OnLevelEnded, OnPaused, OnResumed, GetComboSettings,
                  OnEnemyKilled, OnComboTimerEnded, OnHintClosed, WaitThenInvoke, LoadComboData, ParseComboData)
    VELMO_GETTERS(ComboCounts)
    VELMO_SETTERS(ComboCounts)

public:
    using CountMap = managed::Dictionary<managed::Ref<managed::String>, int32_t>;
    using Action = managed::Func<void()>;

    ComboManager();

    // Messages.
    // Settings loaded, the window timer found, the popups pooled from the template (whose object is then off).
    void Start();
    void OnEnable();
    void OnDisable();

    // Chain length (decimal text) to the number of chains of that length in the current level.
    const managed::Ref<CountMap>& GetComboCounts();
    void SetComboCounts(managed::Ref<CountMap> counts) { comboCounts = std::move(counts); }
    managed::Ref<CountMap> get_ComboCounts() { return GetComboCounts(); }
    void set_ComboCounts(managed::Ref<CountMap> counts) { SetComboCounts(std::move(counts)); }

    using Handler = managed::Func<void()>;
    using SizeHandler = managed::Func<void(int32_t)>;
    // A chain of two or more ended; then its length.
    void add_ComboAchieved(managed::Ref<Handler> handler) { ComboAchieved.Add(handler); }
    void remove_ComboAchieved(managed::Ref<Handler> handler) { ComboAchieved.Remove(handler); }
    void add_ComboCompleted(managed::Ref<SizeHandler> handler) { ComboCompleted.Add(handler); }
    void remove_ComboCompleted(managed::Ref<SizeHandler> handler) { ComboCompleted.Remove(handler); }

    void OnLevelBegun();
    // A chain in progress is counted, the popups hidden.
    void OnLevelEnded();
    void OnPaused();
    void OnResumed();
    managed::Ref<Combo::Settings> GetComboSettings(int32_t level) const;
    void OnEnemyKilled(managed::Ref<VelmoEngine::GameObject> enemy);
    void OnComboTimerEnded();
    // Tile input unblocked now; play resumes (or the overlay reopens) once the hint window has hidden.
    void OnHintClosed();
    managed::Ref<managed::IEnumerator> WaitThenInvoke(float seconds, managed::Ref<Action> action);

    // The settings resource; a missing or unreadable one logs an error and leaves time 2.0, factor 1.0.
    void LoadComboData();
    // False (one error naming assetName) when the text is not the settings; the defaults then stay.
    bool ParseComboData(const std::string& text, const std::string& assetName);

    managed::Ref<VelmoEngine::Component> popupTemplate;
    managed::Ref<AdviceManager> adviceManager;
    managed::Ref<VelmoEngine::Texture> hintPicture;
    managed::Ref<CountdownTimer> comboTimer;
    managed::Ref<VelmoEngine::TextAsset> comboData;
    managed::Ref<Combo> combo;
    managed::Ref<CountMap> comboCounts;
    managed::Ref<ComboPopupSpawner> popupSpawner;
    managed::EventField<void()> ComboAchieved;
    managed::EventField<void(int32_t)> ComboCompleted;
    int32_t popupPoolSize = 0;
    float window = 0.0f;
    int32_t killCount = 0;
    bool hintPending = true;

    static constexpr float kFallbackTime = 2.0f;
    static constexpr float kFallbackFactor = 1.0f;

private:
    // Made once: every kill restarts the window with it.
    managed::Ref<Handler> timerEnded;

    void ShowHint();
    void UseFallback();
};

} // namespace Game
