/*
 * Manages the stock, unlock flags and use of the power-ups, with the preferences as the lasting
 * store. UsePowerUp checks three blocking flags, spends one unit through UseOne and SetStock, then
 * activates the power-up, whose Activated event comes back to OnAnyActivated and blocks further
 * use until Finished. SetStock reports to the manager when a kind's stock crosses between 0 and 1,
 * and that moves availableKindCount. The counts get their first values in Start, and the blocking
 * flags depend on Listen having subscribed.
 */
#include "Game/Combat/PowerUps/PowerUpManager.h"

#include "Game/Board/RotatingTileManager.h"
#include "Game/Combat/CombatStrings.h"
#include "Game/Core/Language.h"
#include "Game/Core/Quality.h"
#include "Game/Level/GameManager.h"
#include "Game/Screens/Hud/HudReferences.h"
#include "Game/Screens/Hud/PowerUpButton.h"
#include "Game/Screens/Menu/MenuManager.h"
#include "Game/Screens/ScreenTexts.h"
#include "Game/Screens/Shop/ShopController.h"
#include "Game/Screens/Shop/ShopScreen.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Device/PlayerPrefs.h"

#include <string>

namespace Game {

using managed::Ref;
namespace PuStr = CombatStrings;

namespace {

Ref<managed::String> PumText(std::string_view text) { return managed::String::FromUtf8(text); }

// Kind 1 gives the prefix followed by "FreezeAll". Renaming a kind in PowerUpKindName would
// therefore leave its saved stock behind under the old key.
Ref<managed::String> PumStockKey(int32_t kind)
{
    return PumText(std::string(PuStr::kPowerUpStockPrefix) + std::string(PowerUpKindName(kind)));
}

// Keyed by number, unlike the stock: kind 1 gives the prefix followed by "1". Renumbering the
// kinds would hand a saved unlock to another kind.
Ref<managed::String> PumUnlockKey(int32_t kind)
{
    return PumText(std::string(PuStr::kPowerUpUnlockPrefix) + std::to_string(kind));
}

// The quality's variant of the picture first, then the plain one.
Ref<VelmoEngine::Object> PumLoadIcon(const Ref<managed::String>& path)
{
    if (!path || path->ToUtf8().empty())
        return nullptr;
    // With path "icons/a" and suffix "_hd" this tries "icons/a_hd" first; a missing variant falls
    // through to "icons/a".
    const Ref<managed::String> suffix = Quality::GetAssetSuffix();
    if (suffix && !suffix->ToUtf8().empty())
        if (Ref<VelmoEngine::Object> icon = VelmoEngine::Resources::Load(PumText(path->ToUtf8() + suffix->ToUtf8())))
            return icon;
    return VelmoEngine::Resources::Load(path);
}

bool PumInGameScene()
{
    const Ref<managed::String> scene = VelmoEngine::Application::get_loadedLevelName();
    return scene && scene->ToUtf8() == ScreenTexts::kGameSceneName;
}

// Searches the scene by object name on each call, and gives null where there is no such object;
// OfferInShop then takes its path without tiles.
Ref<RotatingTileManager> PumTiles()
{
    const Ref<VelmoEngine::GameObject> holder =
        VelmoEngine::GameObject::Find(PumText(ScreenTexts::kTileManagerObjectName));
    return holder ? holder->GetComponent<RotatingTileManager>() : nullptr;
}

} // namespace

// ---- Entries ----

void PowerUpEntry::Load()
{
    icon = PumLoadIcon(iconPath);
    altIcon = PumLoadIcon(altIconPath);
    // The flag's key needs the kind, so an entry without a power-up keeps unlocked as it is. A
    // flag that was never written reads as 0, which is locked.
    if (powerUp)
        unlocked = VelmoEngine::PlayerPrefs::GetInt(PumUnlockKey(powerUp->Kind()), 0) == 1;
}

int32_t PowerUpEntry::GetStock()
{
    // -1 marks a stock not read yet, so the preferences are asked once and the cached number
    // serves until SetStock(-1) drops it.
    if (stock == -1)
        stock = powerUp ? VelmoEngine::PlayerPrefs::GetInt(PumStockKey(powerUp->Kind()), 0) : 0;
    return stock;
}

void PowerUpEntry::SetStock(int32_t value)
{
    // An unchanged value ends here, with no notice to the manager and no write.
    if (value == stock)
        return;
    const int32_t kind = powerUp ? powerUp->Kind() : -1;
    if (PowerUpManager::get_IsAvailable())
        if (const Ref<PowerUpManager> manager = PowerUpManager::get_Instance())
        {
            // Only a crossing of the line between 0 and 1 is reported: 0 to 3 is available, 3 to 0
            // is unavailable, 3 to 2 is neither. This runs before stock is assigned, so a handler
            // that calls GetStock during the notice doesn't get the new number yet.
            if (stock < 1 && value > 0)
                manager->NotifyAvailable(kind);
            else if (stock > 0 && value < 1)
                manager->NotifyUnavailable(kind);
        }
    stock = value;
    if (value == -1 || !powerUp)
        return;
    VelmoEngine::PlayerPrefs::SetInt(PumStockKey(kind), value);
    VelmoEngine::PlayerPrefs::Save();
}

// ---- Manager ----

PowerUpManager::PowerUpManager()
{
    // Both are created here because OnLevelBegun, Unlock and UsePowerUp use them without a null
    // check.
    usedThisLevel = managed::New<NameSet>();
    newKinds = managed::New<KindList>();
}

void PowerUpManager::OnEnable()
{
    Listen(true);
    // Without a bar in the scene there is no selection, so UsePowerUp() does nothing, while
    // UsePowerUp(kind) still works.
    if (const Ref<VelmoEngine::GameObject> bar = VelmoEngine::GameObject::Find(PumText(PuStr::kPowerUpBarName)))
        powerUpBar = bar->GetComponent<TouchPicker>();
}

void PowerUpManager::OnDisable()
{
    Listen(false);
    Singleton<PowerUpManager>::OnDisable();
}

void PowerUpManager::Listen(bool on)
{
    // A repeated call in the same direction stops here, so no handler is added twice.
    if (on == listening)
        return;
    listening = on;
    const Ref<PowerUpManager> self(this);
    // When unsubscribing, get_Exists is asked first, so that get_Instance isn't called for a game
    // manager that is already gone.
    if (PumInGameScene() && (on || GameManager::get_Exists()))
        if (const Ref<GameManager> game = GameManager::get_Instance())
        {
            using H = Handler;
            if (on)
            {
                game->add_FreezeStarted(H::Bind<&PowerUpManager::OnFreezeStarted>(self));
                game->add_FreezeEnded(H::Bind<&PowerUpManager::OnFreezeEnded>(self));
                game->add_OverlayOpened(H::Bind<&PowerUpManager::OnOverlayOpened>(self));
                game->add_OverlayClosed(H::Bind<&PowerUpManager::OnOverlayClosed>(self));
                game->add_LevelBegun(H::Bind<&PowerUpManager::OnLevelBegun>(self));
            }
            else
            {
                // Removal binds fresh handlers to the same object and methods as above, so the two
                // lists must stay matched: an event added there needs its removal here.
                game->remove_FreezeStarted(H::Bind<&PowerUpManager::OnFreezeStarted>(self));
                game->remove_FreezeEnded(H::Bind<&PowerUpManager::OnFreezeEnded>(self));
                game->remove_OverlayOpened(H::Bind<&PowerUpManager::OnOverlayOpened>(self));
                game->remove_OverlayClosed(H::Bind<&PowerUpManager::OnOverlayClosed>(self));
                game->remove_LevelBegun(H::Bind<&PowerUpManager::OnLevelBegun>(self));
            }
        }
    for (int32_t kind = 0; kind < kPowerUpKindCount; ++kind)
    {
        // FindEntry is used because a scene may lack some kinds, and that deserves no warning
        // here. It yields the first entry of a kind, so a second entry of the same kind isn't
        // followed.
        const Ref<PowerUpEntry> entry = FindEntry(kind);
        if (!entry)
            continue;
        if (on)
        {
            entry->powerUp->add_Activated(Handler::Bind<&PowerUpManager::OnAnyActivated>(self));
            entry->powerUp->add_Finished(Handler::Bind<&PowerUpManager::OnAnyFinished>(self));
        }
        else
        {
            entry->powerUp->remove_Activated(Handler::Bind<&PowerUpManager::OnAnyActivated>(self));
            entry->powerUp->remove_Finished(Handler::Bind<&PowerUpManager::OnAnyFinished>(self));
        }
    }
}

void PowerUpManager::Start()
{
    if (!entries)
        return;
    for (int32_t i = 0; i < entries->GetLength(); ++i)
        if (const Ref<PowerUpEntry>& entry = (*entries)[i])
        {
            entry->Load();
            // GetStock also fills the entry's cache without notifying. The count starts from these
            // values, and later changes arrive one step at a time through NotifyAvailable and
            // NotifyUnavailable.
            if (entry->GetStock() > 0)
                ++availableKindCount;
            if (entry->unlocked)
                ++unlockedKindCount;
        }
}

void PowerUpManager::OnDestroy()
{
    // Drops the references to the icons and entries but keeps the array. Its slots are then null,
    // which the look-ups skip, so a late call finds no entry instead of a stale one.
    if (entries)
        for (int32_t i = 0; i < entries->GetLength(); ++i)
        {
            if (const Ref<PowerUpEntry>& entry = (*entries)[i])
            {
                entry->icon = nullptr;
                entry->altIcon = nullptr;
            }
            (*entries)[i] = nullptr;
        }
    Singleton<PowerUpManager>::OnDestroy();
}

Ref<PowerUpEntry> PowerUpManager::FindEntry(int32_t kind) const
{
    if (entries)
        for (int32_t i = 0; i < entries->GetLength(); ++i)
            if (const Ref<PowerUpEntry>& entry = (*entries)[i]; entry && entry->powerUp && entry->powerUp->Kind() == kind)
                return entry;
    return nullptr;
}

Ref<PowerUpEntry> PowerUpManager::FindPowerUp(int32_t kind) const
{
    Ref<PowerUpEntry> entry = FindEntry(kind);
    // A returned entry has a power-up, as FindEntry checks it, so callers use entry->powerUp
    // without testing it again.
    if (!entry)
        VelmoEngine::Debug::LogWarning(std::string(PuStr::kPowerUpNotFound) + std::to_string(kind));
    return entry;
}

void PowerUpManager::UsePowerUp()
{
    if (frozen || overlayOpen || anyActive)
        return;
    const int32_t kind = SelectedKind();
    if (kind >= 0)
        UsePowerUp(kind);
}

void PowerUpManager::UsePowerUp(int32_t kind)
{
    // Checked here as well as in the overload above, because this one is also called directly.
    if (frozen || overlayOpen || anyActive)
        return;
    const Ref<PowerUpEntry> entry = FindPowerUp(kind);
    if (!entry)
        return;
    // An empty stock leads to the shop and ends the call: nothing is spent, recorded or activated.
    if (entry->GetStock() < 1)
    {
        OfferInShop(kind);
        return;
    }
    // The unit is spent before Activate, so whoever reacts to the activation already sees the
    // lowered stock.
    UseOne(kind);
    // The name is recorded once per level, however often the power-up is used; OnLevelBegun
    // empties the record.
    if (entry->nameKey && !usedThisLevel->ContainsKey(entry->nameKey))
        usedThisLevel->Add(entry->nameKey, true);
    entry->powerUp->Activate();
}

// Gives -1 without a bar, without a picked object, or when that object carries no PowerUpButton.
// UsePowerUp() takes any negative kind as nothing to use.
int32_t PowerUpManager::SelectedKind() const
{
    if (!powerUpBar || !powerUpBar->pickedObject)
        return -1;
    const Ref<PowerUpButton> button = powerUpBar->pickedObject->GetComponent<PowerUpButton>();
    return button ? button->GetKind() : -1;
}

void PowerUpManager::OfferInShop(int32_t kind)
{
    if (const Ref<RotatingTileManager> tiles = PumTiles())
    {
        // Queued turns are started off before the question whether a tile is turning; asked
        // earlier, the answer could miss them.
        tiles->RotateQueuedTiles();
        if (const Ref<MenuManager> menu = MenuManager::get_Instance())
            menu->set_PopupShown(true);
        if (tiles->IsAnyTileTurning())
            if (const Ref<GameManager> game = GameManager::get_Instance())
                game->PopFreeze(false);
    }
    else if (const Ref<MenuManager> menu = MenuManager::get_Instance())
        menu->set_PopupShown(true);
    // The game is paused on both paths, with or without tiles, and also when there is no HUD to
    // show the shop.
    if (const Ref<GameManager> game = GameManager::get_Instance())
        game->Pause();
    if (!HudReferences::get_IsAvailable())
        return;
    if (const Ref<HudReferences> hud = HudReferences::get_Instance())
    {
        if (hud->shopScreen)
            hud->shopScreen->Show();
        // Used without the bar (the demo player), the kind itself is offered.
        if (hud->shopController && SelectedKind() == kind)
            hud->shopController->OfferSelected();
        else if (hud->shopController)
            hud->shopController->Offer(kind);
    }
}

int32_t PowerUpManager::GetStock(int32_t kind) const
{
    const Ref<PowerUpEntry> entry = FindPowerUp(kind);
    return entry ? entry->GetStock() : 0;
}

void PowerUpManager::AddStock(int32_t kind, int32_t amount)
{
    // GetStock comes first so that the marker -1 never enters the sum: a saved 2 plus 3 gives 5,
    // where adding to the marker would give 2.
    if (const Ref<PowerUpEntry> entry = FindPowerUp(kind))
    {
        entry->SetStock(entry->GetStock() + amount);
        entry->StockChanged.Raise();
    }
}

// Needs a stock of at least 1, which UsePowerUp checks beforehand. From 1 it goes to 0 and the
// kind becomes unavailable; from 0 it would reach -1, the marker for an unread stock.
void PowerUpManager::UseOne(int32_t kind)
{
    if (const Ref<PowerUpEntry> entry = FindPowerUp(kind))
    {
        entry->SetStock(entry->GetStock() - 1);
        entry->StockChanged.Raise();
    }
}

Ref<VelmoEngine::Object> PowerUpManager::GetPowerUpIcon(int32_t kind) const
{
    const Ref<PowerUpEntry> entry = FindPowerUp(kind);
    return entry ? entry->icon : nullptr;
}

Ref<VelmoEngine::Object> PowerUpManager::GetPowerUpAltIcon(int32_t kind) const
{
    const Ref<PowerUpEntry> entry = FindPowerUp(kind);
    return entry ? entry->altIcon : nullptr;
}

Ref<managed::String> PowerUpManager::GetPowerUpName(int32_t kind) const
{
    const Ref<PowerUpEntry> entry = FindPowerUp(kind);
    // Callers get an empty string instead of null, also when the entry has no name key.
    if (!entry || !entry->nameKey)
        return PumText("");
    return Language::GetText(entry->nameKey, GameManager::PowerUpsSection);
}

Ref<managed::String> PowerUpManager::GetPowerUpDescription(int32_t kind) const
{
    const Ref<PowerUpEntry> entry = FindPowerUp(kind);
    if (!entry || !entry->descriptionKey)
        return PumText("");
    return Language::GetText(entry->descriptionKey, GameManager::PowerUpsSection);
}

int32_t PowerUpManager::GetPrice(int32_t kind) const
{
    const Ref<PowerUpEntry> entry = FindPowerUp(kind);
    return entry ? entry->price : 0;
}

int32_t PowerUpManager::GetUnlockLevel(int32_t kind) const
{
    const Ref<PowerUpEntry> entry = FindPowerUp(kind);
    return entry ? entry->unlockLevel : -1;
}

bool PowerUpManager::IsActive(int32_t kind) const
{
    const Ref<PowerUpEntry> entry = FindPowerUp(kind);
    return entry && entry->powerUp->IsActive();
}

bool PowerUpManager::IsUnlocked(int32_t kind) const
{
    const Ref<PowerUpEntry> entry = FindPowerUp(kind);
    return entry && entry->unlocked;
}

void PowerUpManager::Unlock(int32_t kind)
{
    const Ref<PowerUpEntry> entry = FindPowerUp(kind);
    if (!entry)
        return;
    // A kind waits in the queue at most once, even if Unlock is called again before it is
    // announced.
    if (!newKinds->Contains(kind))
        newKinds->Add(kind);
    VelmoEngine::PlayerPrefs::SetInt(PumUnlockKey(kind), 1);
    entry->SetUnlocked(true);
    ++unlockedKindCount;
}

// The number of matches isn't known in advance, so they are gathered in a list and then copied to
// an array of that exact length. Entries of kinds 1, 3, 0 with stocks 2, 0, 5 give 1, 0.
Ref<PowerUpManager::KindArray> PowerUpManager::GetAvailableKinds() const
{
    const Ref<KindList> kinds = managed::New<KindList>();
    if (entries)
        for (int32_t i = 0; i < entries->GetLength(); ++i)
            if (const Ref<PowerUpEntry>& entry = (*entries)[i]; entry && entry->powerUp && entry->GetStock() > 0)
                kinds->Add(entry->powerUp->Kind());
    const Ref<KindArray> result = KindArray::Create(kinds->GetCount());
    for (int32_t i = 0; i < kinds->GetCount(); ++i)
        (*result)[i] = (*kinds)[i];
    return result;
}

Ref<PowerUpManager::KindList> PowerUpManager::GetUnlockedKinds() const
{
    const Ref<KindList> kinds = managed::New<KindList>();
    // Goes by kind number, not entry order. IsUnlocked looks up through FindPowerUp, so each kind
    // the scene lacks logs a warning.
    for (int32_t kind = 0; kind < kPowerUpKindCount; ++kind)
        if (IsUnlocked(kind))
            kinds->Add(kind);
    return kinds;
}

void PowerUpManager::RemoveNewKind(int32_t kind)
{
    newKinds->Remove(kind);
}

int32_t PowerUpManager::TakeFirstNewKind()
{
    if (!HasNewKinds())
        return -1;
    // The kind is read before its slot is removed: a queue of 1, 4 returns 1 and keeps 4.
    const int32_t kind = (*newKinds)[0];
    newKinds->RemoveAt(0);
    return kind;
}

Ref<managed::String> PowerUpManager::UsedPowerUpsText() const
{
    std::string text;
    // The separator precedes each key, the first included: with "," the keys a and b give ",a,b".
    // With nothing used the text is empty.
    for (const auto& used : *usedThisLevel)
        text += std::string(PuStr::kPowerUpUsedSeparator) + (used.key ? used.key->ToUtf8() : std::string());
    return PumText(text);
}

// The handler is attached to the power-up found at this moment, so it has to be called after the
// kind's entry exists.
void PowerUpManager::AddActivatedHandler(int32_t kind, Ref<Handler> handler)
{
    if (const Ref<PowerUpEntry> entry = FindPowerUp(kind))
        entry->powerUp->add_Activated(handler);
}

void PowerUpManager::RemoveActivatedHandler(int32_t kind, Ref<Handler> handler)
{
    if (const Ref<PowerUpEntry> entry = FindPowerUp(kind))
        entry->powerUp->remove_Activated(handler);
}

void PowerUpManager::AddFinishedHandler(int32_t kind, Ref<Handler> handler)
{
    if (const Ref<PowerUpEntry> entry = FindPowerUp(kind))
        entry->powerUp->add_Finished(handler);
}

void PowerUpManager::RemoveFinishedHandler(int32_t kind, Ref<Handler> handler)
{
    if (const Ref<PowerUpEntry> entry = FindPowerUp(kind))
        entry->powerUp->remove_Finished(handler);
}

// Stock events belong to the entry, not to its power-up, so these two subscribe there.
void PowerUpManager::AddStockChangedHandler(int32_t kind, Ref<Handler> handler)
{
    if (const Ref<PowerUpEntry> entry = FindPowerUp(kind))
        entry->add_StockChanged(handler);
}

void PowerUpManager::RemoveStockChangedHandler(int32_t kind, Ref<Handler> handler)
{
    if (const Ref<PowerUpEntry> entry = FindPowerUp(kind))
        entry->remove_StockChanged(handler);
}

// Only the caches are dropped: the saved numbers stay, and no StockChanged is raised.
void PowerUpManager::ResetStock()
{
    if (entries)
        for (int32_t i = 0; i < entries->GetLength(); ++i)
            if (const Ref<PowerUpEntry>& entry = (*entries)[i])
                entry->SetStock(-1);
}

Ref<PowerUpEntry> PowerUpManager::AddEntry(Ref<BasePowerUp> powerUp)
{
    const Ref<PowerUpEntry> entry = managed::New<PowerUpEntry>();
    entry->powerUp = powerUp;
    // The array has a fixed length, so the entries move to one that is longer by one slot, with
    // the new entry last. References to the old array don't see it.
    const int32_t count = entries ? entries->GetLength() : 0;
    const Ref<EntryArray> grown = EntryArray::Create(count + 1);
    for (int32_t i = 0; i < count; ++i)
        (*grown)[i] = (*entries)[i];
    (*grown)[count] = entry;
    entries = grown;
    // This must follow the assignment of entries, or FindEntry couldn't find the new one. Before
    // listening starts nothing is bound here, as Listen(true) will do it, and a second entry of a
    // known kind is left out just as it is there.
    if (listening && powerUp && FindEntry(powerUp->Kind()) == entry)
    {
        const Ref<PowerUpManager> self(this);
        powerUp->add_Activated(Handler::Bind<&PowerUpManager::OnAnyActivated>(self));
        powerUp->add_Finished(Handler::Bind<&PowerUpManager::OnAnyFinished>(self));
    }
    return entry;
}

// Clearing anyActive lets power-ups be used again even if one from before never raised Finished.
// Stocks, counts and the frozen and overlay flags carry over.
void PowerUpManager::OnLevelBegun()
{
    usedThisLevel->Clear();
    newKinds->Clear();
    anyActive = false;
}

void PowerUpManager::NotifyAvailable(int32_t kind)
{
    // The count changes before the event, so handlers already read the new number: with 2 kinds
    // available they see 3.
    ++availableKindCount;
    PowerUpAvailable.Raise(kind);
}

void PowerUpManager::NotifyUnavailable(int32_t kind)
{
    // Same order as above: the count is lowered first, then the handlers run.
    --availableKindCount;
    PowerUpUnavailable.Raise(kind);
}

} // namespace Game
