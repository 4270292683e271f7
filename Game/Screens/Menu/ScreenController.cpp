/*
 * Runs the catalogue screen: it opens and closes the panel, shows locked or unlocked icons for
 * three lists of entries, and turns a touch on an icon into an advice card. A Select method
 * records the touched entry and sets selectionPending; Update then calls ApplySelection when the
 * button comes up, unless a drag has cleared the selection in between. Open and Close cancel the
 * delayed calls still waiting before they schedule their own, so anything to be run after a close
 * has to be scheduled after Close returns. PrepareDialog stores the selection and RestoreDialog
 * puts it back.
 */
#include "Game/Screens/Menu/ScreenController.h"

#include "Game/Combat/Towers/ItemCatalog.h"
#include "Game/Core/GameStrings.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Level/GameManager.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Menu/MenuManager.h"
#include "Game/Screens/Menu/ScreenSupport.h"
#include "Game/Screens/Shop/ShopScreen.h"

#include "ScriptApi/Animation/LegacyAnimation.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Device/Input.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Routine.h"

#include <string>

namespace Game {

namespace GS = GameStrings;
using managed::Ref;
using managed::String;
using VelmoEngine::GameObject;

namespace {

constexpr float kCloseDelay = 0.6f;
constexpr float kOpenDelay = 0.6f;
// Towers 3 and 7 are sold in the shop: locked, a touch offers them there.
constexpr int32_t kShopTowerA = 3;
constexpr int32_t kShopTowerB = 7;
constexpr int32_t kStateLocked = 0;
constexpr int32_t kStateUnlocked = 1;
constexpr int32_t kStateHidden = 2;

Ref<String> Text(std::string_view text) { return String::FromUtf8(text); }

// Without a catalogue the result is 0, the same value as kStateLocked, so items then count as
// locked rather than hidden.
int32_t ItemState(int32_t id) { return ItemCatalog::get_Instance() ? ItemCatalog::get_Instance()->GetItemState(id) : 0; }

// The key is the prefix followed directly by the id, so id 4 reads the prefix plus "4". A key that
// was never saved reads as 0, which means not unlocked.
bool FlagSet(std::string_view prefix, int32_t id)
{
    return VelmoEngine::PlayerPrefs::GetInt(Text(std::string(prefix) + std::to_string(id)), 0) != 0;
}

// The touched object's icon identifier; false when it carries none.
bool TouchedId(const Ref<GameObject>& touched, int32_t& id)
{
    if (!IsSome(touched))
        return false;
    const Ref<CatalogueIcon> icon = touched->GetComponent<CatalogueIcon>();
    if (!IsSome(icon))
        return false;
    id = icon->get_EntityId();
    return true;
}

// Searches from the end, so of entries with the same id the last wins: for ids 5, 7, 5 a search
// for 5 gives 2. Null entries are skipped, and a missing list or no match gives -1.
int32_t LastIndexOf(const Ref<ScreenController::EntryList>& entries, int32_t id)
{
    if (!entries)
        return -1;
    for (int32_t i = entries->GetCount() - 1; i >= 0; --i)
        if ((*entries)[i] && (*entries)[i]->entityId == id)
            return i;
    return -1;
}

// Accepts the -1 that LastIndexOf and a cleared selection use for none and answers null, so
// callers can pass such an index without testing it.
Ref<CatalogueEntry> EntryAt(const Ref<ScreenController::EntryList>& entries, int32_t index)
{
    if (!entries || index < 0 || index >= entries->GetCount())
        return nullptr;
    return (*entries)[index];
}

void ShowFrame(const Ref<CatalogueEntry>& entry, bool unlocked)
{
    if (!entry || !IsSome(entry->sprite) || !entry->frames)
        return;
    entry->sprite->SetFrame(unlocked ? entry->frames->unlockedFrame : entry->frames->lockedFrame);
}

void SetActive(const Ref<GameObject>& object, bool active)
{
    if (IsSome(object))
        object->SetActive(active);
}

} // namespace

void ScreenController::Start()
{
    touchPicker = get_gameObject()->GetComponent<TouchPicker>();
    adviceManager = get_gameObject()->GetComponent<AdviceManager>();
    SetActive(panelObject, false);
    EnsureSupportObject();
}

void ScreenController::OnEnable()
{
    if (!IsSome(viewController))
        return;
    if (!dragStartedHandler)
        dragStartedHandler = Action::Bind<&ScreenController::OnDragStarted>(Ref<ScreenController>(this));
    if (!dragEndedHandler)
        dragEndedHandler = Action::Bind<&ScreenController::OnDragEnded>(Ref<ScreenController>(this));
    viewController->add_DragStarted(dragStartedHandler);
    viewController->add_Settled(dragEndedHandler);
}

void ScreenController::OnDisable()
{
    if (!IsSome(viewController))
        return;
    viewController->remove_DragStarted(dragStartedHandler);
    viewController->remove_Settled(dragEndedHandler);
}

void ScreenController::Update()
{
    if (isInteractive)
    {
        const Ref<String> button = Text(GS::kCsButton);
        // The release is tested first, and awaitingRelease is cleared by the next press, not by a
        // release. Until that press CloseForMode refuses to close.
        if (selectionPending && VelmoEngine::Input::GetButtonUp(button))
            ApplySelection();
        else if (awaitingRelease && VelmoEngine::Input::GetButtonDown(button))
            awaitingRelease = false;
    }
    // Not tied to isInteractive: Close cancels the delayed FinishOpen, and this check can still
    // end an open that was cut short. With no animation component it ends at the next update.
    if (!openFinished && isOpening)
    {
        // The open finishes on the delayed call or the clip's end, whichever comes first.
        Ref<VelmoEngine::Animation> animation =
            IsSome(animatedObject) ? animatedObject->GetComponent<VelmoEngine::Animation>() : nullptr;
        if (!IsSome(animation) || !animation->get_isPlaying())
            FinishOpen();
    }
}

void ScreenController::Open()
{
    // A call left from an earlier open or close must not finish this open or hide its panel.
    StopAllCoroutines();
    SetActive(panelObject, true);
    isOpening = true;
    if (IsSome(viewController))
        viewController->Activate();
    isDragging = false;
    PlayClip(get_gameObject(), GS::kCsOpenClip);
    ClearSelection();
    RefreshIcons();
    if (IsSome(animatedPanel))
        animatedPanel->Show();
    if (IsSome(tweenedWidget))
        tweenedWidget->Show();
    PlayClip(animatedObject, GS::kCsPanelOpenClip);
    Schedule(kOpenDelay, Action::Bind<&ScreenController::FinishOpen>(Ref<ScreenController>(this)));
    isInteractive = true;
    awaitingRelease = true;
    selectionPending = false;
    openFinished = false;
}

void ScreenController::Close()
{
    StopAllCoroutines();
    if (IsSome(tweenedWidget))
        tweenedWidget->Hide();
    if (IsSome(animatedPanel))
        animatedPanel->Hide();
    PlayClip(get_gameObject(), GS::kCsCloseClip);
    PlayClip(animatedObject, GS::kCsPanelCloseClip);
    if (IsSome(viewController))
        viewController->Deactivate();
    isDragging = false;
    isInteractive = false;
    ClearSelection();
    // The panel stays active for 0.6 seconds so that the closing clips can be seen; an Open within
    // that time cancels this call.
    Schedule(kCloseDelay, Action::Bind<&ScreenController::DeactivatePanel>(Ref<ScreenController>(this)));
}

void ScreenController::FinishOpen()
{
    // The later of the two finishes does nothing.
    if (openFinished)
        return;
    isOpening = false;
    openFinished = true;
}

void ScreenController::DeactivatePanel() { SetActive(panelObject, false); }

bool ScreenController::IsUnlockedA(int32_t id) const
{
    return GameManager::unlockAll || FlagSet(GS::kCsPowerUpPrefix, id);
}

bool ScreenController::IsUnlockedB(int32_t id) const
{
    return GameManager::unlockAll || FlagSet(GS::kCsEnemyPrefix, id);
}

bool ScreenController::IsCatalogueUnlocked(int32_t id) const
{
    return GameManager::unlockAll || ItemState(id) == kStateUnlocked;
}

void ScreenController::RefreshIcons()
{
    if (catalogueEntries)
        for (int32_t i = 0; i < catalogueEntries->GetCount(); ++i)
        {
            const Ref<CatalogueEntry> entry = (*catalogueEntries)[i];
            if (!entry)
                continue;
            ShowFrame(entry, IsCatalogueUnlocked(entry->entityId));
            // The shop's markers follow the item's own state, whatever the switch says.
            const bool locked = ItemState(entry->entityId) != kStateUnlocked;
            if (entry->entityId == kShopTowerA)
                SetActive(markerA, locked);
            else if (entry->entityId == kShopTowerB)
                SetActive(markerB, locked);
        }
    if (flagEntriesA)
        for (int32_t i = 0; i < flagEntriesA->GetCount(); ++i)
            if (const Ref<CatalogueEntry> entry = (*flagEntriesA)[i])
                ShowFrame(entry, IsUnlockedA(entry->entityId));
    if (flagEntriesB)
        for (int32_t i = 0; i < flagEntriesB->GetCount(); ++i)
            if (const Ref<CatalogueEntry> entry = (*flagEntriesB)[i])
                ShowFrame(entry, IsUnlockedB(entry->entityId));
}

void ScreenController::SelectA(Ref<GameObject> touched)
{
    int32_t id = 0;
    if (isDragging || !TouchedId(touched, id))
        return;
    if (!IsUnlockedA(id))
        return;
    if (SelectedAId() == id)
        return;
    ClearSelection();
    selectedA = LastIndexOf(flagEntriesA, id);
    // An icon without an entry selects nothing.
    selectionPending = selectedA >= 0;
}

void ScreenController::SelectB(Ref<GameObject> touched)
{
    int32_t id = 0;
    if (isDragging || !TouchedId(touched, id))
        return;
    if (!IsUnlockedB(id))
        return;
    const int32_t index = LastIndexOf(flagEntriesB, id);
    // The test for index >= 0 matters because selectedB is -1 with nothing selected; without it an
    // unknown id would match and return before the error is logged.
    if (index >= 0 && index == selectedB)
        return;
    ClearSelection();
    if (index < 0)
    {
        VelmoEngine::Debug::LogError(std::string(GS::kCsNoEnemyEntry) + std::to_string(id));
        return;
    }
    selectedB = index;
    selectionPending = true;
}

void ScreenController::SelectCatalogue(Ref<GameObject> touched)
{
    int32_t id = 0;
    if (isDragging || !TouchedId(touched, id))
        return;
    const int32_t state = ItemState(id);
    // Hidden items ignore the touch. A locked item other than the two shop towers goes on below,
    // so tower 5 in state 0 can still be selected.
    if (state == kStateHidden && !GameManager::unlockAll)
        return;
    if (selectedCatalogueId == id)
        return;
    if (!GameManager::unlockAll && (id == kShopTowerA || id == kShopTowerB) && state == kStateLocked)
    {
        // This branch comes before ClearSelection, so offering tower 3 or 7 in the shop leaves the
        // current selection as it was. Without a HUD or shop screen the touch does nothing.
        if (const Ref<HudReferences> hud = HudReferences::get_Instance(); IsSome(hud) && IsSome(hud->GetShopScreen()))
            hud->GetShopScreen()->OfferItem(id);
        return;
    }
    ClearSelection();
    const int32_t index = LastIndexOf(catalogueEntries, id);
    if (index < 0)
    {
        VelmoEngine::Debug::LogError(GS::kCsNoTowerEntry);
        return;
    }
    catalogueIndex = index;
    selectedCatalogueId = id;
    selectionPending = true;
}

void ScreenController::ApplySelection()
{
    if (IsSome(adviceManager))
    {
        // The Select methods clear all three selections before setting one, so normally a single
        // branch can match. B and A hold list positions that have to be turned into ids through
        // EntryAt.
        if (const Ref<CatalogueEntry> entry = EntryAt(flagEntriesB, selectedB))
            adviceManager->ShowEnemyCard(entry->entityId);
        else if (selectedCatalogueId >= 0)
            adviceManager->ShowTowerCard(selectedCatalogueId);
        else if (const Ref<CatalogueEntry> entryA = EntryAt(flagEntriesA, selectedA))
            adviceManager->ShowPowerUpCard(entryA->entityId);
    }
    selectionPending = false;
    awaitingRelease = true;
}

void ScreenController::ClearSelection()
{
    selectedB = -1;
    selectedCatalogueId = -1;
    selectedA = -1;
    catalogueIndex = -1;
}

// There is one saved set, so a second save before a restore overwrites the first. selectionPending
// is not part of it, so a restore does not request a card by itself.
void ScreenController::SaveSelection()
{
    savedB = selectedB;
    savedCatalogueId = selectedCatalogueId;
    savedA = selectedA;
    savedCatalogueIndex = catalogueIndex;
}

void ScreenController::RestoreSelection()
{
    selectedB = savedB;
    selectedCatalogueId = savedCatalogueId;
    selectedA = savedA;
    catalogueIndex = savedCatalogueIndex;
}

Ref<CatalogueEntry> ScreenController::FindEntryB(int32_t id) const
{
    return EntryAt(flagEntriesB, LastIndexOf(flagEntriesB, id));
}

Ref<CatalogueEntry> ScreenController::FindCatalogueEntry(int32_t id) const
{
    return EntryAt(catalogueEntries, LastIndexOf(catalogueEntries, id));
}

int32_t ScreenController::SelectedAId() const
{
    const Ref<CatalogueEntry> entry = EntryAt(flagEntriesA, selectedA);
    return entry ? entry->entityId : -1;
}

void ScreenController::EnsureSupportObject()
{
    const Ref<String> name = Text(GS::kCsSupportName);
    if (IsSome(GameObject::Find(name)))
        return;
    GameObject::Create(name)->AddComponent<ScreenSupport>();
}

// A close is refused, not postponed, during a drag, during the opening and until a press has
// cleared awaitingRelease; the caller has to ask again.
void ScreenController::CloseForMode()
{
    if (isDragging || awaitingRelease || isOpening)
        return;
    CloseAndFollowUp();
}

void ScreenController::CloseAndFollowUp()
{
    // Close has to come first because it stops all coroutines; a follow-up scheduled before it
    // would be cancelled.
    Close();
    const Ref<MenuManager> menu = MenuManager::get_Instance();
    if (IsSome(menu))
    {
        Ref<Action> followUp;
        // Mode 1, for example, leads to the pause menu 0.6 seconds later. The reset to -1 below
        // makes the next call fall to the default, the title, unless mode is set again.
        switch (mode)
        {
        case 0: followUp = Action::Bind<&MenuManager::GoToLevelSelect>(menu); break;
        case 1: followUp = Action::Bind<&MenuManager::GoToPauseMenu>(menu); break;
        case 2: followUp = Action::Bind<&MenuManager::GoToLevelMap>(menu); break;
        default: followUp = Action::Bind<&MenuManager::GoToTitle>(menu); break;
        }
        Schedule(kCloseDelay, followUp);
    }
    mode = -1;
}

void ScreenController::OnDragStarted()
{
    // Nothing left to open at the release that ends the drag.
    ClearSelection();
    selectionPending = false;
    isDragging = true;
    awaitingRelease = true;
}

// Bound to the view's Settled event, so the Select methods keep ignoring touches until the view
// comes to rest. awaitingRelease is left set and waits for the next press.
void ScreenController::OnDragEnded() { isDragging = false; }

// Runs as a coroutine on this component, so StopAllCoroutines drops the action if the wait has not
// ended. A null action is allowed and does nothing.
Ref<managed::IEnumerator> ScreenController::DelayedCall(float seconds, Ref<Action> action)
{
    co_yield VelmoEngine::WaitForSeconds::Create(seconds);
    if (action)
        action->Invoke();
}

// ---- The close button, the cards and the dialogs ----

void ScreenController::OnCloseButton()
{
    if (IsBusy())
        return;
    PlayClip(closeButton, ScreenTexts::kTutCloseButtonClip);
    // Calls Close directly, so no menu change is scheduled and mode keeps its value.
    Close();
}

namespace {

// Returns the first match, unlike LastIndexOf, and compares the value with what key reads from the
// record, not with its position in the list. Null records are skipped.
template <class Record, class Key>
Ref<Record> ScreenCardFind(const Ref<managed::List<Ref<Record>>>& list, Key key, int32_t value)
{
    if (list)
        for (int32_t i = 0; i < list->GetCount(); ++i)
            if (const Ref<Record> record = (*list)[i]; record && key(*record) == value)
                return record;
    return nullptr;
}

} // namespace

Ref<EnemyCatalogueRecord> ScreenController::FindEnemyRecord(int32_t enemyKind) const
{
    return ScreenCardFind(enemyCards, [](const EnemyCatalogueRecord& r) { return r.enemyKind; }, enemyKind);
}

Ref<EnemyCardRecord> ScreenController::FindEnemyCard(int32_t enemyKind) const
{
    const Ref<EnemyCatalogueRecord> record = FindEnemyRecord(enemyKind);
    return record ? record->card : nullptr;
}

// The parameter hides the field of the same name, so the search uses the caller's number and not
// the current selection.
Ref<TowerCardRecord> ScreenController::FindTowerCard(int32_t catalogueIndex) const
{
    return ScreenCardFind(towerCards, [](const TowerCardRecord& r) { return r.catalogueIndex; }, catalogueIndex);
}

Ref<PowerUpCardRecord> ScreenController::FindPowerUpCard(int32_t powerUpKind) const
{
    return ScreenCardFind(powerUpCards, [](const PowerUpCardRecord& r) { return r.powerUpKind; }, powerUpKind);
}

void ScreenController::ShowEnemyCard(int32_t enemyKind)
{
    if (IsSome(adviceManager))
        if (const Ref<EnemyCardRecord> card = FindEnemyCard(enemyKind))
            adviceManager->ShowEnemyCard(card, nullptr);
}

void ScreenController::ShowTowerCard(int32_t catalogueIndex)
{
    if (IsSome(adviceManager))
        if (const Ref<TowerCardRecord> card = FindTowerCard(catalogueIndex))
            adviceManager->ShowTowerCard(card, nullptr, true);
}

void ScreenController::ShowPowerUpCard(int32_t powerUpKind)
{
    if (IsSome(adviceManager))
        if (const Ref<PowerUpCardRecord> card = FindPowerUpCard(powerUpKind))
            adviceManager->ShowPowerUpCard(card, nullptr);
}

// Needs a RestoreDialog to follow: dialogOpen stays set until then, and the selection comes back
// from the saved copy even if it was cleared or changed meanwhile.
void ScreenController::PrepareDialog()
{
    SaveSelection();
    dialogOpen = true;
}

void ScreenController::RestoreDialog()
{
    RestoreSelection();
    dialogOpen = false;
}

// A missing object or animation component is passed over, so opening and closing do not depend on
// a clip being there; their delays run regardless.
void ScreenController::PlayClip(const Ref<GameObject>& target, std::string_view clip)
{
    if (!IsSome(target))
        return;
    if (const Ref<VelmoEngine::Animation> animation = target->GetComponent<VelmoEngine::Animation>();
        IsSome(animation))
        animation->Play(Text(clip));
}

void ScreenController::Schedule(float seconds, Ref<Action> action)
{
    StartCoroutine(DelayedCall(seconds, std::move(action)));
}

} // namespace Game
