/*
 * Turns the catalogue JSON into ItemCatalogEntry objects and answers lookups of their texts,
 * prices, slots and unlock states by index. Awake loads the bundled text, ReadCatalogue walks the
 * parsed tree, and ReadItem fills one entry through a field reader that carries the first error up
 * to the log. ResolveUnlockState combines the player preferences with the unlock price, once while
 * an item is read and again after a level load. The remote download feeds the same ReadCatalogue
 * and shares catalogueText and downloadAbandoned with the local fallback, so that one of the two
 * answers is used and not both.
 */
#include "Game/Combat/Towers/ItemCatalog.h"

#include "Game/Combat/CombatStrings.h"
#include "Game/Core/GameStrings.h"
#include "Game/Core/Language.h"
#include "Game/Level/GameManager.h"
#include "Game/Level/JsonNumbers.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/Resources.h"
#include "ScriptApi/Device/PlayerPrefs.h"
#include "ScriptApi/Prelude.h"
#include "ScriptApi/Web/WWW.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Routine.h"
#include "Platform/Plugins/JsonReader.h"

#include <array>
#include <string>

namespace Game {

using managed::Ref;
namespace CS = CombatStrings;

namespace {

// Indexed by item id, so the order must follow ItemId: 3 gives "Link". PreferenceKey builds its
// keys from these names, and after a rename a state saved under the old name is no longer found.
constexpr std::array<std::string_view, kItemIdCount> kItemCatalogIdNames = {
    "Bolt", "Frost", "Cannon", "Link", "Beam", "Pulse", "Mortar", "Chain", "Spark"};

Ref<managed::String> ItemCatalogStr(std::string_view text) { return managed::String::FromUtf8(text); }

// One item's reader: numbers are JSON strings (a bare number counts as missing); the first refusal is kept.
class ItemCatalogFieldReader
{
public:
    ItemCatalogFieldReader(Ref<managed::Hashtable> table, std::string path) : m_Table(std::move(table)), m_Path(std::move(path)) {}

    // True for a value of any type, not just a string. An optional key that holds a bare number is
    // therefore present, goes on to Int or Float and is refused there instead of being skipped.
    bool Has(std::string_view key) const { return static_cast<bool>(Value(key)); }

    bool Int(std::string_view key, int32_t& out)
    {
        // The cast gives null both for an absent key and for a value that is not a string, so both
        // report "missing"; a string that ToInt refuses reports "not an integer".
        const Ref<managed::String> text = managed::As<managed::String>(Value(key));
        if (text && JsonNumbers::ToInt(Ref<managed::Object>(text), out))
            return true;
        return Fail(key, text ? "not an integer" : "missing");
    }
    bool Float(std::string_view key, float& out)
    {
        const Ref<managed::String> text = managed::As<managed::String>(Value(key));
        if (text && JsonNumbers::ToFloat(Ref<managed::Object>(text), out))
            return true;
        return Fail(key, text ? "not a number" : "missing");
    }
    // Optional values: absent leaves out as it is; present, it must read.
    bool OptionalInt(std::string_view key, int32_t& out) { return !Has(key) || Int(key, out); }
    bool OptionalFloat(std::string_view key, float& out) { return !Has(key) || Float(key, out); }
    Ref<managed::String> Text(std::string_view key) const { return managed::As<managed::String>(Value(key)); }
    Ref<managed::Hashtable> Table(std::string_view key) const { return managed::As<managed::Hashtable>(Value(key)); }
    Ref<managed::ArrayList> List(std::string_view key) const { return managed::As<managed::ArrayList>(Value(key)); }
    bool Fail(std::string_view key, std::string_view reason)
    {
        // Later refusals leave the stored text alone, so Error() names the field that failed
        // first. The false result lets callers return or chain the call directly.
        if (m_Error.empty())
            m_Error = JsonNumbers::Field(m_Path, key) + ": " + std::string(reason);
        return false;
    }
    const std::string& Error() const { return m_Error; }

private:
    Ref<managed::Object> Value(std::string_view key) const
    {
        // A null table reads as one without keys, so a reader may be built before its table has
        // been checked.
        return m_Table ? m_Table->Get(Ref<managed::Object>(ItemCatalogStr(key))) : nullptr;
    }

    Ref<managed::Hashtable> m_Table;
    std::string m_Path;
    std::string m_Error;
};

bool ItemCatalogReadLevel(const Ref<managed::Hashtable>& table, const std::string& path, Ref<ItemLevel>& level,
                          std::string& error)
{
    ItemCatalogFieldReader read(table, path);
    level = managed::New<ItemLevel>();
    // The chain stops at the first failing read. The table test comes first, so with a null table
    // no read runs and the reader's error stays empty; that is why the message below is then built
    // from the path.
    const bool ok = table && read.Int(CS::kItemPrice, level->price) && read.Float(CS::kItemRange, level->range) &&
                    read.Float(CS::kLevelDamageFactor, level->damageFactor) &&
                    read.OptionalFloat(CS::kItemStatusFactor, level->statusFactor) &&
                    read.OptionalFloat(CS::kItemStatusDuration, level->statusDuration) &&
                    read.OptionalFloat(CS::kLevelScaledValueFactor, level->scaledValueFactor) &&
                    read.OptionalFloat(CS::kItemSpareValue, level->spareValue) &&
                    read.OptionalFloat(CS::kItemWeaponValueA, level->weaponValueA) &&
                    read.OptionalFloat(CS::kItemWeaponValueB, level->weaponValueB) &&
                    read.OptionalInt(CS::kItemChainCount, level->chainCount) &&
                    read.OptionalFloat(CS::kItemChainRadius, level->chainRadius) &&
                    read.OptionalFloat(CS::kItemSpecialKindFactor, level->specialKindFactor);
    if (!ok)
        error = table ? read.Error() : path + ": not an object";
    return ok;
}

} // namespace

void ItemCatalog::Awake()
{
    // The object outlives scene changes, so the entries are read once here and OnLevelWasLoaded
    // has just the unlock states to renew.
    VelmoEngine::Object::DontDestroyOnLoad(Ref<VelmoEngine::Object>(get_gameObject()));
    downloadTimer = get_gameObject()->AddComponent<CountdownTimer>();
    LoadLocalCatalogue();
}

void ItemCatalog::OnLevelWasLoaded(int32_t level)
{
    Singleton<ItemCatalog>::OnLevelWasLoaded(level);
    // Brings the entries back in line with the player preferences, which may have changed since
    // the states were last resolved.
    RefreshUnlockStates();
}

void ItemCatalog::LoadLocalCatalogue()
{
    // Kept in a field because UseLocalCatalogue and a failed download read the same text again.
    catalogueText = managed::As<VelmoEngine::TextAsset>(VelmoEngine::Resources::Load(ItemCatalogStr(CS::kCatalogueResource)));
    loaded = false;
    if (!VelmoEngine::IsSome(catalogueText))
    {
        VelmoEngine::Debug::LogError(std::string(CS::kCatalogueNoResource) + std::string(CS::kCatalogueResource));
        return;
    }
    ReadCatalogue(catalogueText->get_text());
}

bool ItemCatalog::ReadCatalogue(Ref<managed::String> json)
{
    const std::string asset(CS::kCatalogueResource);
    std::string reason;
    // Null JSON, a parse failure or a node of the wrong type at one step makes the following steps
    // null as well, so the single test of items covers them all.
    const Ref<managed::Object> tree = json ? plugins::JsonReader::Parse(json->ToUtf8(), &reason) : nullptr;
    const Ref<managed::Hashtable> root = managed::As<managed::Hashtable>(tree);
    const Ref<managed::Hashtable> body =
        root ? managed::As<managed::Hashtable>(root->Get(Ref<managed::Object>(ItemCatalogStr(CS::kCatalogueRoot)))) : nullptr;
    const Ref<managed::ArrayList> items =
        body ? managed::As<managed::ArrayList>(body->Get(Ref<managed::Object>(ItemCatalogStr(CS::kCatalogueList)))) : nullptr;
    if (!items)
    {
        // The parser's reason is added when it gave one; text that parses but has the wrong shape
        // is logged without the brackets.
        VelmoEngine::Debug::LogError(asset + ": " + std::string(CS::kCatalogueBadJson) +
                                     (reason.empty() ? std::string() : " (" + reason + ")"));
        return false;
    }
    const std::string listPath = JsonNumbers::Field(CS::kCatalogueRoot, CS::kCatalogueList);
    // List order matters: on a first read, item i of the JSON becomes entries[i], and the getters
    // look entries up by that index.
    for (int32_t i = 0; i < items->GetCount(); ++i)
    {
        const std::string path = JsonNumbers::Item(listPath, i);
        const Ref<managed::Hashtable> item = managed::As<managed::Hashtable>(items->GetItem(i));
        std::string error;
        if (!ReadItem(item, path, error))
        {
            // The items before the bad one stay; the catalogue is not marked loaded.
            VelmoEngine::Debug::LogError(std::string(CS::kCatalogueBadItem) + std::to_string(i) + ": " + asset + ": " +
                                         error);
            return false;
        }
    }
    // Reached once the whole list has read without error; an empty list gets here too and counts
    // as loaded.
    loaded = true;
    return true;
}

// Fills a fresh entry and appends it as the last step, so a failure anywhere before that leaves
// entries as it was.
bool ItemCatalog::ReadItem(const Ref<managed::Hashtable>& item, const std::string& path, std::string& error)
{
    if (!item)
    {
        error = path + ": not an object";
        return false;
    }
    ItemCatalogFieldReader read(item, path);
    const Ref<ItemCatalogEntry> entry = managed::New<ItemCatalogEntry>();
    // These come first because the unlock state below needs both the id and the unlock price.
    if (!read.Int(CS::kItemId, entry->id) || !read.Int(CS::kItemPrice, entry->price) ||
        !read.Float(CS::kItemUnlockPrice, entry->unlockPrice) || !read.Int(CS::kItemCatalogueSlot, entry->catalogueSlot))
    {
        error = read.Error();
        return false;
    }
    // The entry is not in the list yet, so on a first read GetEntry could not supply its price; it
    // is passed in instead.
    entry->unlockState = ResolveUnlockState(entry->id, entry->unlockPrice);
    // The three text keys are not checked: an absent or non-string one stays null, and LocalText
    // turns that into an empty string.
    entry->nameKey = read.Text(CS::kItemNameKey);
    entry->descriptionKey = read.Text(CS::kItemDescriptionKey);
    entry->tipKey = read.Text(CS::kItemTipKey);
    bool ok = read.Float(CS::kItemRange, entry->range) && read.Float(CS::kItemFireRate, entry->fireRate) &&
              read.OptionalInt(CS::kItemChainCount, entry->chainCount) &&
              read.OptionalFloat(CS::kItemChainRadius, entry->chainRadius) &&
              read.OptionalFloat(CS::kItemSpareValue, entry->spareValue) &&
              read.OptionalFloat(CS::kItemScaledValue, entry->scaledValue) &&
              read.OptionalFloat(CS::kItemProjectileSpeed, entry->projectileSpeed);
    // With a factor of "0.5" and no duration the item is refused; with neither, it gets factor 1
    // and duration 0.
    if (ok && read.Has(CS::kItemStatusFactor))
        // The duration belongs to the factor: read only with it, and then required.
        ok = read.Float(CS::kItemStatusFactor, entry->statusFactor) &&
             read.Float(CS::kItemStatusDuration, entry->statusDuration);
    else if (ok)
    {
        // A duration given without a factor lands here too: it is ignored and does not cause an
        // error.
        entry->statusFactor = 1.0f;
        entry->statusDuration = 0.0f;
    }
    ok = ok && read.OptionalFloat(CS::kItemWeaponValueA, entry->weaponValueA) &&
         read.OptionalFloat(CS::kItemWeaponValueB, entry->weaponValueB) &&
         read.OptionalFloat(CS::kItemStatusStrength, entry->statusStrength) &&
         read.OptionalFloat(CS::kItemSpecialKindFactor, entry->specialKindFactor);
    if (!ok)
    {
        error = read.Error();
        return false;
    }
    const Ref<managed::Hashtable> damage = read.Table(CS::kItemDamage);
    const std::string damagePath = JsonNumbers::Field(path, CS::kItemDamage);
    ItemCatalogFieldReader damageRead(damage, damagePath);
    int32_t enemyKind = 0;
    float amount = 0.0f;
    // Tested before the first read so that the message names the damage table itself and not the
    // first field inside it.
    if (!damage)
    {
        error = damagePath + ": missing";
        return false;
    }
    if (!damageRead.Int(CS::kItemDamageKind, enemyKind) || !damageRead.Float(CS::kItemDamageAmount, amount))
    {
        error = damageRead.Error();
        return false;
    }
    entry->damage->Clear();
    // The map ends up with a single pair: kind "-1" and amount "12" give {-1: 12}.
    entry->damage->Set(enemyKind, amount);
    const Ref<managed::ArrayList> levels = read.List(CS::kItemLevels);
    const std::string levelsPath = JsonNumbers::Field(path, CS::kItemLevels);
    // The list must be present but may be empty, which makes an item without upgrades.
    if (!levels)
    {
        error = levelsPath + ": missing";
        return false;
    }
    for (int32_t l = 0; l < levels->GetCount(); ++l)
    {
        Ref<ItemLevel> level;
        // A level that is not an object arrives as a null table and is refused with the path of
        // its position l. One bad level rejects the whole item.
        if (!ItemCatalogReadLevel(managed::As<managed::Hashtable>(levels->GetItem(l)), JsonNumbers::Item(levelsPath, l),
                                  level, error))
            return false;
        entry->levels->Add(level);
    }
    entries->Add(entry);
    return true;
}

Ref<managed::IEnumerator> ItemCatalog::DownloadCatalogue(Ref<managed::String> name)
{
    const Ref<managed::String> address = RemoteAddress(name);
    // RemoteAddress has already logged the reason, so the coroutine ends quietly.
    if (!address)
        co_return;
    Ref<VelmoEngine::WWW> request = VelmoEngine::WWW::Create(address);
    co_yield request;
    // UseLocalCatalogue may have run while the request was pending. It has then read the bundled
    // text, and reading the answer as well would append a second set of entries.
    if (downloadAbandoned)
        co_return;
    const Ref<managed::String> failure = request->get_error();
    if (failure && !failure->GetChars().empty())
    {
        VelmoEngine::Debug::LogWarning(address->ToUtf8() + ": " + failure->ToUtf8());
        // A failed request falls back to the bundled text. Without that asset null is passed,
        // which ReadCatalogue logs and answers with false.
        ReadCatalogue(VelmoEngine::IsSome(catalogueText) ? catalogueText->get_text() : nullptr);
    }
    else
        ReadCatalogue(request->get_text());
    // Stopped once a catalogue has been read, because a time limit that still ran out would call
    // UseLocalCatalogue and append the items again.
    if (VelmoEngine::IsSome(downloadTimer))
        downloadTimer->Stop();
}

Ref<managed::String> ItemCatalog::RemoteAddress(const Ref<managed::String>& name) const
{
    const Ref<VelmoEngine::TextAsset> settings = managed::As<VelmoEngine::TextAsset>(
        VelmoEngine::Resources::Load(ItemCatalogStr(GameStrings::kServicesResource)));
    std::string error;
    JsonNumbers::Reader reader(std::string(GameStrings::kServicesResource), error);
    Ref<managed::Object> root;
    Ref<managed::Hashtable> table;
    Ref<managed::Hashtable> address;
    Ref<managed::String> prefix;
    Ref<managed::String> suffix;
    // Each step uses what the one before it filled in, so the order matters and the first failure
    // ends the chain. Prefix "a/", name "b" and suffix ".c" give "a/b.c"; a null name adds nothing
    // between prefix and suffix.
    if (VelmoEngine::IsSome(settings) && reader.Parse(settings->get_text()->ToUtf8(), root) &&
        reader.Table(root, {}, table) && reader.Table(table, CS::kCatalogueServiceKey, {}, address) &&
        reader.Text(address, GameStrings::kServicesKeyPrefix, CS::kCatalogueServiceKey, prefix) &&
        reader.Text(address, GameStrings::kServicesKeySuffix, CS::kCatalogueServiceKey, suffix))
        return managed::String::FromUtf8(prefix->ToUtf8() + (name ? name->ToUtf8() : std::string()) + suffix->ToUtf8());
    VelmoEngine::Debug::LogError(std::string(CS::kCatalogueNoAddress) + (error.empty() ? std::string() : ": " + error));
    return nullptr;
}

void ItemCatalog::UseLocalCatalogue()
{
    // Makes a DownloadCatalogue that is still waiting drop its answer when it resumes.
    downloadAbandoned = true;
    ReadCatalogue(VelmoEngine::IsSome(catalogueText) ? catalogueText->get_text() : nullptr);
}

Ref<ItemCatalogEntry> ItemCatalog::GetEntry(int32_t index) const
{
    // Negative indices and those past the end give null, so the getters below test the entry and
    // not the index.
    return entries && index >= 0 && index < entries->GetCount() ? (*entries)[index] : nullptr;
}

// The member pointer selects which text key to look up, which lets name, description and tip share
// one path. A missing entry, a null key and a failed lookup all give an empty string.
Ref<managed::String> ItemCatalog::LocalText(int32_t index, Ref<managed::String> ItemCatalogEntry::*key) const
{
    const Ref<ItemCatalogEntry> entry = GetEntry(index);
    if (!entry || !((*entry).*key))
        return managed::String::FromUtf8("");
    // The section set on GameManager takes precedence; the constant serves until there is one.
    const Ref<managed::String> section =
        GameManager::ItemsSection ? GameManager::ItemsSection : ItemCatalogStr(GameStrings::kGmItemsSection);
    const Ref<managed::String> text = Language::GetText((*entry).*key, section);
    return text ? text : managed::String::FromUtf8("");
}

Ref<managed::String> ItemCatalog::GetItemName(int32_t index) const { return LocalText(index, &ItemCatalogEntry::nameKey); }
Ref<managed::String> ItemCatalog::GetItemDescription(int32_t index) const
{
    return LocalText(index, &ItemCatalogEntry::descriptionKey);
}
Ref<managed::String> ItemCatalog::GetItemTip(int32_t index) const { return LocalText(index, &ItemCatalogEntry::tipKey); }

int32_t ItemCatalog::GetItemState(int32_t index) const
{
    const Ref<ItemCatalogEntry> entry = GetEntry(index);
    // The 0 for a missing entry equals kLocked, so callers see an unknown item as locked and not
    // as kNoState.
    return entry ? entry->unlockState : 0;
}

int32_t ItemCatalog::GetCatalogueSlot(int32_t index) const
{
    const Ref<ItemCatalogEntry> entry = GetEntry(index);
    return entry ? entry->catalogueSlot : 0;
}

float ItemCatalog::GetUnlockPrice(int32_t index) const
{
    const Ref<ItemCatalogEntry> entry = GetEntry(index);
    return entry ? entry->unlockPrice : 0.0f;
}

Ref<managed::String> ItemCatalog::PreferenceKey(int32_t id)
{
    const std::string_view name = ItemIdName(id);
    // Id 1 gives the prefix followed by "Frost"; id 9 has no name and gives null, which StoreState
    // and ResolveUnlockState take as nothing to store.
    return name.empty() ? nullptr : managed::String::FromUtf8(std::string(CS::kUnlockPrefix) + std::string(name));
}

void ItemCatalog::StoreState(int32_t id, int32_t state)
{
    if (const Ref<managed::String> key = PreferenceKey(id))
    {
        VelmoEngine::PlayerPrefs::SetInt(key, state);
        // Written out at once, so the state does not depend on a later save or an orderly exit.
        VelmoEngine::PlayerPrefs::Save();
    }
}

// A recorded state is returned as it is, whatever the price. With none recorded, id 0 becomes 1
// and is stored, id 4 at price 250 becomes 0 and is stored, and id 4 at price 0 stays 2 with
// nothing stored.
int32_t ItemCatalog::ResolveUnlockState(int32_t id, float unlockPrice)
{
    // An id that names no item has no preference: nothing recorded, nothing stored.
    const Ref<managed::String> key = PreferenceKey(id);
    if (!key)
        return kNoState;
    int32_t state = VelmoEngine::PlayerPrefs::GetInt(key, kNoState);
    // Tested before the price, so item 0 starts unlocked even if the catalogue gives it an unlock
    // price.
    if (id == 0 && state == kNoState)
    {
        state = kUnlocked;
        // Stored also while the first read has not yet added the entry.
        StoreState(id, state);
    }
    else if (state == kNoState)
    {
        // The second source of the price, needed by RefreshUnlockStates, which passes 0. It uses
        // the id as an index, so it relies on items being listed in id order.
        const Ref<ItemCatalogEntry> entry = GetEntry(id);
        if (unlockPrice > 0.0f || (entry && entry->unlockPrice > 0.0f))
        {
            state = kLocked;
            StoreState(id, state);
        }
    }
    return state;
}

void ItemCatalog::SetUnlockState(int32_t id, int32_t state)
{
    // Looked up before storing, so an id without an entry leaves the preferences untouched as
    // well.
    const Ref<ItemCatalogEntry> entry = GetEntry(id);
    if (!entry)
        return;
    StoreState(id, state);
    // The entry is updated along with the preference, so GetItemState reports the new state
    // without a refresh.
    entry->unlockState = state;
}

void ItemCatalog::RefreshUnlockStates()
{
    for (int32_t i = 0; entries && i < entries->GetCount(); ++i)
        (*entries)[i]->unlockState = ResolveUnlockState((*entries)[i]->id, 0.0f);
}

std::string_view ItemCatalog::ItemIdName(int32_t item)
{
    // Ids 0 to 8 have names. The view points into a constant array, so it stays valid after the
    // call.
    return item >= 0 && item < kItemIdCount ? kItemCatalogIdNames[static_cast<size_t>(item)] : std::string_view();
}

Ref<managed::String> ItemCatalog::GetItemIdName(int32_t item) { return managed::String::FromUtf8(ItemIdName(item)); }

} // namespace Game
