#pragma once
// The scene's modal advice windows: messages, pictures, questions, the quantity picker and the enemy, tower and
// power-up cards. One window at a time: a request while a window animates waits a frame at a time and is made
// again unchanged; a request while a window is on screen replaces its content. The window appears on the third
// frame after it was filled, and the OK and cancel buttons call the requester back.
//
// A manager without its window root (the game core's headless runs) keeps a request as a record only: `shown`
// and the texts, and Close then runs the request's callback at once.

#include "Game/Core/CountdownTimer.h"
#include "Game/Screens/Advice/AdviceEntry.h"
#include "Game/Screens/Advice/AdviceKind.h"
#include "Game/Screens/Advice/AdviceRequest.h"
#include "Game/Screens/Advice/EnemyCardRecord.h"
#include "Game/Screens/Advice/PowerUpCardRecord.h"
#include "Game/Screens/Advice/TowerCardRecord.h"
#include "Game/Sprites/Atlas/TPSprite.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"

#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Audio/AudioClip.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/String.h"

#include <cstdint>
#include <string_view>

namespace Game {

class AdviceManager : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", AdviceManager, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, windowRoot, entries, enemyIcons, openSound, plusButton, minusButton,
                 quantityText, numberText, confirmationExtra, pressButtons, enemyLabels, enemyNoValueMark,
                 enemySubtitle, enemyValueText1, enemyValueText2, enemyBar1, enemyBar2, towerLabels, towerPriceText,
                 towerBar1, towerBar2, towerDamageText, towerLevelIcons, towerLevelMarker, powerUpLabel,
                 powerUpCountText, confirmationLabels)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, towerRecord, recordedPlacements,
                 defaultWindow, confirmationWindow, cardWindow, powerUpWindow, passiveCardWindow, windowTimer,
                 iconTimer, defaultAnimation, confirmationAnimation, cardAnimation, powerUpAnimation,
                 passiveCardAnimation, okCallback, cancelCallback, quantityCallback, Opening, Closed, pendingOk,
                 pendingCancel, currentEntry, quantity, minQuantity, maxQuantity, unitPrice, selectedLevel,
                 showDelayFrames, showDuration, busy, showStarted)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, shown, title, secondLine, body, icon,
                 onClosed, adviceShown, picture, towerCardItem)
    VELMO_EVENTS(Opening, Closed)
    VELMO_METHODS(Awake, Update, ShowQuestion, ShowNotice, ShowInfo, ShowCaptionedPicture, ShowConfirmation,
                  ShowNumberedPicture, ShowPictureNotice, ShowQuantityChoice, SelectTowerLevel,
                  IncreaseQuantity, DecreaseQuantity, Close, OnOkPressed, OnCancelPressed, IsShowing, IsShowingKind,
                  GetCurrentKind, GetHideDuration, OnShowFinished, OnHideFinished, OnLevelIconPhase1Done,
                  OnLevelIconPhase2Done, DismissAdvice, ShowDialog, ShowAnnouncement)
    VELMO_PRIVATE_METHODS(WaitAndShow)
    VELMO_OVERLOADS(ShowEnemyCard, void(int32_t), void(managed::Ref<EnemyCardRecord>, managed::Ref<managed::Func<void()>>))
    VELMO_OVERLOADS(ShowTowerCard, void(int32_t), void(int32_t, managed::Ref<managed::Func<void()>>, bool),
                    void(managed::Ref<TowerCardRecord>, managed::Ref<managed::Func<void()>>),
                    void(managed::Ref<TowerCardRecord>, managed::Ref<managed::Func<void()>>, bool))
    VELMO_OVERLOADS(ShowPowerUpCard, void(int32_t), void(managed::Ref<PowerUpCardRecord>, managed::Ref<managed::Func<void()>>))

public:
    using Callback = managed::Func<void()>;
    using QuantityCallback = managed::Func<void(int32_t)>;
    using EntryArray = managed::Array<managed::Ref<AdviceEntry>>;
    using SpriteArray = managed::Array<managed::Ref<TPSprite>>;
    using TextArray = managed::Array<managed::Ref<MeshTextSprite>>;
    using ObjectArray = managed::Array<managed::Ref<VelmoEngine::GameObject>>;
    using PlacementMap = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<AdviceObjTransform>>;

    // The game core's request record (a manager without its window root).
    enum Shown : int32_t
    {
        kNothing = 0,
        kDialog = 1,
        kAnnouncement = 2,
        kTowerCard = 3,
    };

    // The sizes of the forms without sizes, and the quantity picker's.
    static constexpr float kTitleSize = 0.75f;
    static constexpr float kBodySize = 0.5f;
    static constexpr float kQuantityTextSize = 0.55f;
    // The rating bars' reference values.
    static constexpr float kEnemyFirstRatingReference = 10.0f;
    static constexpr float kEnemySecondRatingReference = 0.42f;
    static constexpr float kTowerFirstRatingReference = 2.5f;
    static constexpr float kTowerSecondRatingReference = 1.8f;
    // The tower card's levels: the base and three upgrades.
    static constexpr int32_t kTowerLevels = 4;

    AdviceManager();

    // ---- Engine messages ----
    void Awake();
    // Starts the show animation on the third frame after a window was prepared.
    void Update();

    // ---- Show requests ----
    void ShowQuestion(managed::Ref<managed::String> titleText, managed::Ref<managed::String> bodyText,
                      managed::Ref<Callback> ok, managed::Ref<Callback> cancel);
    void ShowNotice(managed::Ref<managed::String> titleText, managed::Ref<managed::String> bodyText,
                    managed::Ref<Callback> ok);
    void ShowInfo(managed::Ref<managed::String> titleText, managed::Ref<managed::String> bodyText);
    void ShowCaptionedPicture(managed::Ref<managed::String> titleText, managed::Ref<managed::String> captionText,
                              managed::Ref<managed::String> bodyText, managed::Ref<Callback> ok,
                              managed::Ref<VelmoEngine::Texture> texture, float titleSize, float bodySize);
    void ShowConfirmation(managed::Ref<managed::String> text, managed::Ref<Callback> yes, managed::Ref<Callback> no);
    void ShowNumberedPicture(managed::Ref<managed::String> titleText, int32_t number,
                             managed::Ref<managed::String> bodyText, managed::Ref<Callback> ok,
                             managed::Ref<Callback> cancel, managed::Ref<VelmoEngine::Texture> texture,
                             float titleSize, float bodySize);
    void ShowPictureNotice(managed::Ref<managed::String> titleText, managed::Ref<managed::String> bodyText,
                           managed::Ref<Callback> ok, managed::Ref<VelmoEngine::Texture> texture);
    void ShowQuantityChoice(managed::Ref<managed::String> titleText, managed::Ref<managed::String> bodyText,
                            managed::Ref<QuantityCallback> chosen, managed::Ref<Callback> cancel, int32_t start,
                            int32_t minimum, int32_t maximum, managed::Ref<VelmoEngine::Texture> texture,
                            int32_t price);
    // A callback makes the card modal (EnemyCard, TowerCard); none a passive one.
    void ShowEnemyCard(managed::Ref<EnemyCardRecord> record, managed::Ref<Callback> ok);
    void ShowTowerCard(managed::Ref<TowerCardRecord> record, managed::Ref<Callback> ok) { ShowTowerCard(record, ok, false); }
    void ShowTowerCard(managed::Ref<TowerCardRecord> record, managed::Ref<Callback> ok, bool alternative);
    void ShowPowerUpCard(managed::Ref<PowerUpCardRecord> record, managed::Ref<Callback> ok);

    // ---- Card and picker operations ----
    // 0 the base level, 1 to 3 the upgrades: that level's price, range bar and damage, its icon highlighted.
    void SelectTowerLevel(int32_t level);
    void IncreaseQuantity();
    void DecreaseQuantity();

    // ---- The window ----
    // Starts hiding the current window; nothing when none is current.
    void Close();
    void OnOkPressed();
    void OnCancelPressed();
    bool IsShowing() const { return currentEntry >= 0 || shown != kNothing; }
    bool IsShowingKind(AdviceKind kind) const { return currentEntry >= 0 && GetCurrentKind() == kind; }
    AdviceKind GetCurrentKind() const;
    // The default window's hide clip length, read at each call; 0 without the clip.
    float GetHideDuration() const;
    void add_Opening(managed::Ref<Callback> handler) { Opening.Add(handler); }
    void remove_Opening(managed::Ref<Callback> handler) { Opening.Remove(handler); }
    void add_Closed(managed::Ref<Callback> handler) { Closed.Add(handler); }
    void remove_Closed(managed::Ref<Callback> handler) { Closed.Remove(handler); }

    // The common filler: sizes in thousandths of a unit; a line width of 0 restores the body's start-up width.
    void SetTexts(managed::Ref<managed::String> titleText, managed::Ref<managed::String> bodyText,
                  managed::Ref<Callback> ok, managed::Ref<Callback> cancel);
    void SetTexts(managed::Ref<managed::String> titleText, managed::Ref<managed::String> bodyText,
                  managed::Ref<Callback> ok, managed::Ref<Callback> cancel, float titleSize, float bodySize);
    void SetTexts(managed::Ref<managed::String> titleText, managed::Ref<managed::String> bodyText,
                  managed::Ref<Callback> ok, managed::Ref<Callback> cancel, float titleSize, float bodySize,
                  int32_t lineWidth);

    // Countdown ends.
    void OnShowFinished();
    void OnHideFinished();
    void OnLevelIconPhase1Done();
    void OnLevelIconPhase2Done();

    // ---- The game core's requests ----
    void DismissAdvice() { adviceShown = false; }
    // A notice (OK only).
    void ShowDialog(managed::Ref<managed::String> dialogTitle, managed::Ref<managed::String> text,
                    managed::Ref<Callback> closed);
    // A captioned picture: the first line as title, the second as caption; the icon's sprite texture as picture.
    void ShowAnnouncement(managed::Ref<managed::String> firstLine, managed::Ref<managed::String> line2,
                          managed::Ref<managed::String> text, managed::Ref<Callback> closed,
                          managed::Ref<VelmoEngine::GameObject> iconObject, float firstSize, float secondSize);
    // The catalogue's cards by entity: a plain record of the kind or item.
    void ShowEnemyCard(int32_t kind);
    void ShowTowerCard(int32_t item) { ShowTowerCard(item, nullptr, false); }
    void ShowTowerCard(int32_t item, managed::Ref<Callback> closed, bool alternative);
    void ShowPowerUpCard(int32_t kind);

    // ---- Scene references ----
    managed::Ref<VelmoEngine::GameObject> windowRoot;
    managed::Ref<EntryArray> entries;
    managed::Ref<SpriteArray> enemyIcons;
    managed::Ref<VelmoEngine::AudioClip> openSound;
    managed::Ref<VelmoEngine::GameObject> plusButton;
    managed::Ref<VelmoEngine::GameObject> minusButton;
    managed::Ref<MeshTextSprite> quantityText;
    managed::Ref<MeshTextSprite> numberText;
    managed::Ref<VelmoEngine::GameObject> confirmationExtra;
    managed::Ref<ObjectArray> pressButtons;
    // The enemy card.
    managed::Ref<TextArray> enemyLabels;
    managed::Ref<VelmoEngine::Component> enemyNoValueMark;
    managed::Ref<MeshTextSprite> enemySubtitle;
    managed::Ref<MeshTextSprite> enemyValueText1;
    managed::Ref<MeshTextSprite> enemyValueText2;
    managed::Ref<VelmoEngine::GameObject> enemyBar1;
    managed::Ref<VelmoEngine::GameObject> enemyBar2;
    // The tower card.
    managed::Ref<TextArray> towerLabels;
    managed::Ref<MeshTextSprite> towerPriceText;
    managed::Ref<VelmoEngine::GameObject> towerBar1;
    managed::Ref<VelmoEngine::GameObject> towerBar2;
    managed::Ref<MeshTextSprite> towerDamageText;
    managed::Ref<SpriteArray> towerLevelIcons;
    managed::Ref<VelmoEngine::GameObject> towerLevelMarker;
    // The power-up card.
    managed::Ref<MeshTextSprite> powerUpLabel;
    managed::Ref<MeshTextSprite> powerUpCountText;
    managed::Ref<TextArray> confirmationLabels;

    // ---- State ----
    managed::Ref<TowerCardRecord> towerRecord;
    managed::Ref<PlacementMap> recordedPlacements;
    managed::Ref<VelmoEngine::GameObject> defaultWindow;
    managed::Ref<VelmoEngine::GameObject> confirmationWindow;
    managed::Ref<VelmoEngine::GameObject> cardWindow;
    managed::Ref<VelmoEngine::GameObject> powerUpWindow;
    managed::Ref<VelmoEngine::GameObject> passiveCardWindow;
    managed::Ref<CountdownTimer> windowTimer;
    managed::Ref<CountdownTimer> iconTimer;
    managed::Ref<VelmoEngine::Animation> defaultAnimation;
    managed::Ref<VelmoEngine::Animation> confirmationAnimation;
    managed::Ref<VelmoEngine::Animation> cardAnimation;
    managed::Ref<VelmoEngine::Animation> powerUpAnimation;
    managed::Ref<VelmoEngine::Animation> passiveCardAnimation;
    managed::Ref<Callback> okCallback;
    managed::Ref<Callback> cancelCallback;
    managed::Ref<QuantityCallback> quantityCallback;
    managed::EventField<void()> Opening;
    managed::EventField<void()> Closed;
    managed::Ref<Callback> pendingOk;
    managed::Ref<Callback> pendingCancel;
    int32_t currentEntry = -1;
    int32_t quantity = 0;
    int32_t minQuantity = 0;
    int32_t maxQuantity = 0;
    int32_t unitPrice = 0;
    int32_t selectedLevel = 0;
    int32_t showDelayFrames = 0;
    float showDuration = 0.0f;
    bool busy = false;
    bool showStarted = false;

    // ---- The game core's request record ----
    int32_t shown = kNothing;
    managed::Ref<managed::String> title;       // the dialog's title, the announcement's first line
    managed::Ref<managed::String> secondLine;  // the announcement's second line
    managed::Ref<managed::String> body;
    managed::Ref<VelmoEngine::GameObject> icon;
    managed::Ref<Callback> onClosed;
    bool adviceShown = false;
    managed::Ref<VelmoEngine::Texture> picture;
    // The catalogue item of the tower card showing; -1 for none.
    int32_t towerCardItem = -1;

private:
    // Each request's first step; false (one error, nothing opened) for a kind without an entry.
    bool PrepareWindow(AdviceKind kind);
    // Waits while busy, then makes the request again.
    managed::Ref<AdviceRequest> Deferred(int32_t form);
    managed::Ref<managed::IEnumerator> WaitAndShow(managed::Ref<AdviceRequest> request);
    bool HasEntryFor(AdviceKind kind) const;
    // False, with one error, for a kind no entry serves (or without the window root).
    bool CanServe(AdviceKind kind) const;
    managed::Ref<AdviceEntry> CurrentEntry() const;
    managed::Ref<VelmoEngine::GameObject> VariantOf(AdviceKind kind) const;
    // The variant's animation, else the default window's; the clip names with it.
    managed::Ref<VelmoEngine::Animation> AnimationOf(AdviceKind kind, bool& fellBack) const;
    std::string_view ShowClipOf(AdviceKind kind, bool fellBack) const;
    std::string_view HideClipOf(AdviceKind kind, bool fellBack) const;
    void SetCollidersEnabled(const managed::Ref<VelmoEngine::GameObject>& root, bool enabled);
    void ResetPressButtons();
    void ReleaseTouches();
    void ShowQuantity();
    void FillEnemyCard(const managed::Ref<EnemyCardRecord>& record);
    void FillTowerCard(const managed::Ref<TowerCardRecord>& record);
    void FillPowerUpCard(const managed::Ref<PowerUpCardRecord>& record);
    void HighlightLevelIcon(int32_t level);
    void PlayOnSelectedIcon(std::string_view clip, void (AdviceManager::*next)());
    void MoveMarkerUnder(int32_t level);
    void KeepRecord(int32_t kind, managed::Ref<managed::String> firstLine, managed::Ref<managed::String> line2,
                    managed::Ref<managed::String> text, managed::Ref<Callback> closed);
};

} // namespace Game
