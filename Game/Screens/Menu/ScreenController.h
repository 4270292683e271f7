#pragma once
// The catalogue screen: three lists of icons (towers by the item catalogue's unlock state, power-ups and enemies
// by preference flags) in a locked or unlocked look. A touch on an icon followed by the button's release opens
// the entry's card; touches during a drag of the view are ignored. The menu sets the mode it returns to.

#include "Game/Screens/Advice/AdviceManager.h"
#include "Game/Screens/Advice/EnemyCardRecord.h"
#include "Game/Screens/Advice/PowerUpCardRecord.h"
#include "Game/Screens/Advice/TowerCardRecord.h"
#include "Game/Screens/Widgets/AnimatedPanel.h"
#include "Game/Screens/Menu/TouchDragController.h"
#include "Game/Screens/Widgets/TweenedWidget.h"
#include "Game/Sprites/Atlas/TPSprite.h"
#include "Game/Sprites/MeshSprites/TouchPicker.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

#include <cstdint>

namespace Game {

// An icon's two frames.
class CatalogueFrames final : public managed::Object
{
    VELMO_MEMBERS(CatalogueFrames)
    VELMO_FIELDS(managed::kFieldPublic, unlockedFrame, lockedFrame)

public:
    CatalogueFrames() = default;
    int32_t unlockedFrame = 0;
    int32_t lockedFrame = 0;
};

// One icon of a list: its sprite, frames and the entity it stands for.
class CatalogueEntry final : public managed::Object
{
    VELMO_MEMBERS(CatalogueEntry)
    VELMO_FIELDS(managed::kFieldPublic, sprite, frames, entityId)

public:
    CatalogueEntry() = default;
    managed::Ref<TPSprite> sprite;
    managed::Ref<CatalogueFrames> frames;
    int32_t entityId = 0;
};

// On a touchable icon: the entity it stands for.
class CatalogueIcon : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", CatalogueIcon, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, entityId)
    VELMO_GETTERS(EntityId)

public:
    int32_t get_EntityId() const { return entityId; }
    int32_t entityId = 0;
};

// An enemy kind's card with the frame of its icon on the new-enemy popup.
class EnemyCatalogueRecord final : public managed::Object
{
    VELMO_MEMBERS(EnemyCatalogueRecord)
    VELMO_FIELDS(managed::kFieldPublic, enemyKind, iconFrame, card)

public:
    EnemyCatalogueRecord() = default;
    int32_t enemyKind = 0;
    int32_t iconFrame = 0;
    managed::Ref<EnemyCardRecord> card;
};

class ScreenController : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", ScreenController, VelmoEngine::MonoBehaviour)
    VELMO_STATIC_FIELDS(managed::kFieldPublic, enemyRatingMax, enemyRatingScale, towerRatingMax, towerRatingScale)
    VELMO_FIELDS(managed::kFieldPublic, catalogueEntries, flagEntriesA, flagEntriesB, markerA, markerB, panelObject,
                 animatedObject, viewController, animatedPanel, tweenedWidget)
    VELMO_FIELDS(managed::kFieldPublic, enemyCards, towerCards, powerUpCards, closeButton)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, pendingPowerUpKind, dialogOpen)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, touchPicker, adviceManager, selectedB,
                 selectedCatalogueId, selectedA, catalogueIndex, savedB, savedCatalogueId, savedA, savedCatalogueIndex,
                 mode, isDragging, isOpening, selectionPending, awaitingRelease, isInteractive, openFinished,
                 dragStartedHandler, dragEndedHandler)
    VELMO_METHODS(Start, OnEnable, OnDisable, Update, Open, Close, FinishOpen, RefreshIcons, SelectA, SelectB,
                  SelectCatalogue, ApplySelection, ClearSelection, SaveSelection, RestoreSelection, FindEntryB,
                  FindCatalogueEntry, SelectedAId, EnsureSupportObject, SetMode0, SetMode1, SetMode2, CloseForMode,
                  CloseAndFollowUp, OnDragStarted, OnDragEnded, DeactivatePanel, IsUnlockedA, IsUnlockedB,
                  IsCatalogueUnlocked, DelayedCall)
    VELMO_METHODS(OnCloseButton, IsBusy, FindEnemyRecord, FindEnemyCard, FindTowerCard, FindPowerUpCard,
                  ShowEnemyCard, ShowTowerCard, ShowPowerUpCard, PrepareDialog, RestoreDialog, IsDialogOpen,
                  GetPendingPowerUpKind, SetPendingPowerUpKind)

public:
    using EntryList = managed::List<managed::Ref<CatalogueEntry>>;
    using EnemyCardList = managed::List<managed::Ref<EnemyCatalogueRecord>>;
    using TowerCardList = managed::List<managed::Ref<TowerCardRecord>>;
    using PowerUpCardList = managed::List<managed::Ref<PowerUpCardRecord>>;
    using Action = managed::Func<void()>;

    void Start();
    void OnEnable();
    void OnDisable();
    void Update();

    void Open();
    void Close();
    void FinishOpen();
    void RefreshIcons();

    // The touched icon's entry becomes the pending selection; its release opens the card.
    void SelectA(managed::Ref<VelmoEngine::GameObject> touched);
    void SelectB(managed::Ref<VelmoEngine::GameObject> touched);
    void SelectCatalogue(managed::Ref<VelmoEngine::GameObject> touched);
    void ApplySelection();
    void ClearSelection();
    void SaveSelection();
    void RestoreSelection();
    // The last entry with the identifier, or none.
    managed::Ref<CatalogueEntry> FindEntryB(int32_t id) const;
    managed::Ref<CatalogueEntry> FindCatalogueEntry(int32_t id) const;
    int32_t SelectedAId() const;
    void EnsureSupportObject();

    // The screen the catalogue returns to: 0 the level selection, 1 the pause menu, 2 the level map.
    void SetMode0() { mode = 0; }
    void SetMode1() { mode = 1; }
    void SetMode2() { mode = 2; }
    // Refused while a drag, a pending release or the opening is in progress.
    void CloseForMode();
    void CloseAndFollowUp();

    void OnDragStarted();
    void OnDragEnded();
    void DeactivatePanel();

    bool IsUnlockedA(int32_t id) const;
    bool IsUnlockedB(int32_t id) const;
    bool IsCatalogueUnlocked(int32_t id) const;
    // Unless busy: the close button's press clip, then Close.
    void OnCloseButton();
    // The opening is still running.
    bool IsBusy() const { return isOpening; }

    // ---- The cards ----
    // The first record of the enemy kind (with its icon frame), the tower's catalogue index or the power-up kind;
    // none when absent.
    managed::Ref<EnemyCatalogueRecord> FindEnemyRecord(int32_t enemyKind) const;
    managed::Ref<EnemyCardRecord> FindEnemyCard(int32_t enemyKind) const;
    managed::Ref<TowerCardRecord> FindTowerCard(int32_t catalogueIndex) const;
    managed::Ref<PowerUpCardRecord> FindPowerUpCard(int32_t powerUpKind) const;
    // The passive cards, without a callback (the tower's with its alternative description).
    void ShowEnemyCard(int32_t enemyKind);
    void ShowTowerCard(int32_t catalogueIndex);
    void ShowPowerUpCard(int32_t powerUpKind);

    // ---- Dialogs ----
    // Before a dialog over the catalogue: the selection is kept and the flag set; restored and cleared after.
    void PrepareDialog();
    void RestoreDialog();
    bool IsDialogOpen() const { return dialogOpen; }
    // The power-up kind the shop is to offer next; -1 none.
    int32_t GetPendingPowerUpKind() const { return pendingPowerUpKind; }
    void SetPendingPowerUpKind(int32_t kind) { pendingPowerUpKind = kind; }

    // Waits the seconds, then runs the action.
    managed::Ref<managed::IEnumerator> DelayedCall(float seconds, managed::Ref<Action> action);

    // Read by the cards' rating bars.
    static inline float enemyRatingMax = 10.0f;
    static inline float enemyRatingScale = 0.42f;
    static inline float towerRatingMax = 2.5f;
    static inline float towerRatingScale = 1.8f;

    managed::Ref<EntryList> catalogueEntries;
    managed::Ref<EntryList> flagEntriesA;
    managed::Ref<EntryList> flagEntriesB;
    managed::Ref<VelmoEngine::GameObject> markerA;  // over the locked tower 3
    managed::Ref<VelmoEngine::GameObject> markerB;  // over the locked tower 7
    managed::Ref<VelmoEngine::GameObject> panelObject;
    managed::Ref<VelmoEngine::GameObject> animatedObject;
    managed::Ref<TouchDragController> viewController;
    managed::Ref<AnimatedPanel> animatedPanel;
    managed::Ref<TweenedWidget> tweenedWidget;
    managed::Ref<EnemyCardList> enemyCards;
    managed::Ref<TowerCardList> towerCards;
    managed::Ref<PowerUpCardList> powerUpCards;
    managed::Ref<VelmoEngine::GameObject> closeButton;
    int32_t pendingPowerUpKind = -1;
    bool dialogOpen = false;

    managed::Ref<TouchPicker> touchPicker;
    managed::Ref<AdviceManager> adviceManager;
    int32_t selectedB = -1;
    int32_t selectedCatalogueId = -1;
    int32_t selectedA = -1;
    int32_t catalogueIndex = -1;
    int32_t savedB = -1;
    int32_t savedCatalogueId = -1;
    int32_t savedA = -1;
    int32_t savedCatalogueIndex = -1;
    int32_t mode = -1;
    bool isDragging = false;
    bool isOpening = false;
    bool selectionPending = false;
    bool awaitingRelease = false;
    bool isInteractive = false;
    bool openFinished = false;
    managed::Ref<Action> dragStartedHandler;
    managed::Ref<Action> dragEndedHandler;

private:
    void PlayClip(const managed::Ref<VelmoEngine::GameObject>& target, std::string_view clip);
    void Schedule(float seconds, managed::Ref<Action> action);
};

} // namespace Game
