/*
 * Answers look-ups of atlas items by name and keeps the name index behind them. Reads of material,
 * texture, items and count go first to the active replacement and recurse from there, so the atlas
 * at the end of the chain answers; adding, removing and rebuilding act on this atlas alone. A
 * look-up builds the index when it finds it empty, and AddItem, AddItems and Remove rebuild it at
 * once. Code that changes the item list or an item's name directly must call RebuildIndexes
 * itself, because the index holds copies of the names.
 */
#include "GuiKit/Render/dfAtlas.h"

#include <cstring>
#include <functional>

#include "GuiKit/KitTexts.h"
#include "Platform/Managed/Cast.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Prelude.h"

namespace GuiKit {

using namespace VelmoEngine::prelude;

namespace atlasfile {
// One shared empty string, so that AtlasNameChars can return a reference even for a null name.
// Null and empty names therefore compare and hash alike throughout.
const std::u16string kAtlasNoName;
const std::u16string& AtlasNameChars(const managed::Ref<managed::String>& text) { return text ? text->GetChars() : kAtlasNoName; }
} // namespace atlasfile

using namespace atlasfile;

// ---- items -----------------------------------------------------------------------------------------------------

dfAtlas::ItemInfo::ItemInfo() : Border(VelmoEngine::RectOffset::Create()), SourceName(""_s) {}

// Fields not given here keep what the constructor and the member initialisers set.
managed::Ref<dfAtlas::ItemInfo> dfAtlas::ItemInfo::Create(std::string_view name, VelmoEngine::Rect region,
                                                          VelmoEngine::Vector2 sizeInPixels)
{
    managed::Ref<ItemInfo> item = managed::New<ItemInfo>();
    item->Name = Str(name);
    item->Region = region;
    item->SizeInPixels = sizeInPixels;
    return item;
}

const std::u16string& dfAtlas::ItemInfo::GetNameChars() const { return AtlasNameChars(Name); }

// Orders by UTF-16 code unit, not by language rules, and a present item sorts after none.
int32_t dfAtlas::ItemInfo::CompareTo(const managed::Ref<ItemInfo>& other) const
{
    if (!other)
        return 1;
    const int result = GetNameChars().compare(other->GetNameChars());
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

// Built from the same characters that Equals compares, so equal items have equal hashes.
int32_t dfAtlas::ItemInfo::GetHashCode() const
{
    return static_cast<int32_t>(std::hash<std::u16string>()(GetNameChars()));
}

bool dfAtlas::ItemInfo::Equals(const managed::Ref<managed::Object>& other) const
{
    return Equals(managed::As<ItemInfo>(other));
}

// Tests the raw pointer, then the name alone: two items with different regions but one name are
// equal.
bool dfAtlas::ItemInfo::Equals(const managed::Ref<ItemInfo>& other) const
{
    return other.Get() != nullptr && GetNameChars() == other->GetNameChars();
}

bool dfAtlas::ItemInfo::op_Equality(const managed::Ref<ItemInfo>& a, const managed::Ref<ItemInfo>& b)
{
    // Two nulls meet here and count as equal, so the next test only has to catch a single null.
    if (a.Get() == b.Get())
        return true;
    if (!a.Get() || !b.Get())
        return false;
    return a->GetNameChars() == b->GetNameChars();
}

// ---- atlas -----------------------------------------------------------------------------------------------------

dfAtlas::dfAtlas() : items(managed::New<ItemList>()) {}

dfAtlas* dfAtlas::GetActiveReplacement() const
{
    return replacement ? replacement.Get() : nullptr;
}

managed::Ref<VelmoEngine::Material> dfAtlas::get_Material()
{
    if (dfAtlas* next = GetActiveReplacement())
        return next->get_Material();
    return material;
}

// Writes through to the replacement, so while one is active this atlas's own material stays as it
// was.
void dfAtlas::set_Material(managed::Ref<VelmoEngine::Material> value)
{
    if (dfAtlas* next = GetActiveReplacement())
        next->set_Material(std::move(value));
    else
        material = std::move(value);
}

managed::Ref<VelmoEngine::Texture2D> dfAtlas::get_Texture()
{
    if (dfAtlas* next = GetActiveReplacement())
        return next->get_Texture();
    if (!material)
    {
        // The name is asked for only while this object is alive; otherwise the message goes out
        // without it.
        VelmoEngine::Debug::LogError(std::string(KitTexts::kAtlasWithoutMaterialMessage) +
                                     (IsAlive() ? get_name()->ToUtf8() : std::string()));
        return nullptr;
    }
    return managed::As<VelmoEngine::Texture2D>(material->get_mainTexture());
}

int32_t dfAtlas::get_Count()
{
    if (dfAtlas* next = GetActiveReplacement())
        return next->get_Count();
    return items ? items->GetCount() : 0;
}

const managed::Ref<dfAtlas::ItemList>& dfAtlas::get_Items()
{
    if (dfAtlas* next = GetActiveReplacement())
        return next->get_Items();
    return items;
}

// The index stamp is not forwarded to a replacement, so a caller that keeps an answer must take
// the stamp from the atlas returned here.
dfAtlas* dfAtlas::GetItemSource()
{
    if (dfAtlas* next = GetActiveReplacement())
        return next->GetItemSource();
    return this;
}

managed::Ref<dfAtlas::ItemInfo> dfAtlas::get_Item(managed::Ref<managed::String> name)
{
    return GetItem(std::u16string_view(AtlasNameChars(name)));
}

managed::Ref<dfAtlas::ItemInfo> dfAtlas::GetItem(std::string_view name)
{
    // Held in a local because the view passed on points into this string's characters.
    const managed::Ref<managed::String> text = Str(name);
    return GetItem(std::u16string_view(text->GetChars()));
}

managed::Ref<dfAtlas::ItemInfo> dfAtlas::GetItem(std::u16string_view name)
{
    if (dfAtlas* next = GetActiveReplacement())
        return next->GetItem(name);
    if (name.empty())
        return nullptr;
    // Empty means not built yet or nothing to index; an atlas without items comes through here on
    // each look-up.
    if (m_Index.empty())
        RebuildIndexes();
    // A small index is scanned: hashing the name costs more than a few compares (the library's own find does the
    // same for a string key, not for a view).
    constexpr size_t kScannedIndexSize = 20;
    if (m_Index.size() <= kScannedIndexSize)
    {
        // Compared as bytes (the character-wise compare of UTF-16 is a loop of two tests per character).
        for (const auto& [key, item] : m_Index)
            if (key.size() == name.size() && std::memcmp(key.data(), name.data(), name.size() * sizeof(char16_t)) == 0)
                return item;
        return nullptr;
    }
    // Finds by view without making a key string, which works because NameHash and equal_to are
    // both transparent.
    const auto found = m_Index.find(name);
    return found == m_Index.end() ? nullptr : found->second;
}

void dfAtlas::AddItem(managed::Ref<ItemInfo> item)
{
    if (!items)
        items = managed::New<ItemList>();
    items->Add(std::move(item));
    RebuildIndexes();
}

void dfAtlas::AddItems(managed::Ref<ItemList> added)
{
    if (!items)
        items = managed::New<ItemList>();
    if (added)
        for (const managed::Ref<ItemInfo>& item : *added)
            items->Add(item);
    RebuildIndexes();
}

void dfAtlas::Remove(managed::Ref<managed::String> name)
{
    const std::u16string& chars = AtlasNameChars(name);
    // Runs backwards so that RemoveAt shifts only entries already visited. Every item of that name
    // goes, not just the first, and a null name matches items whose name is null or empty.
    if (items)
        for (int32_t i = items->GetCount() - 1; i >= 0; --i)
        {
            const managed::Ref<ItemInfo>& item = (*items)[i];
            if (item && item->GetNameChars() == chars)
                items->RemoveAt(i);
        }
    RebuildIndexes();
}

void dfAtlas::RebuildIndexes()
{
    m_Index.clear();
    // Cleared before the early return, so an atlas without a list, or with only null entries,
    // keeps the mark 0 that stands for no index.
    m_IndexStamp = 0;
    if (!items)
        return;
    // The first of two items of one name keeps the name.
    for (const managed::Ref<ItemInfo>& item : *items)
        if (item)
            m_Index.emplace(item->GetNameChars(), item);
    // Counted over all atlases, so a new atlas at a freed one's address never shows a mark kept for that one.
    static uint64_t lastStamp = 0;
    if (!m_Index.empty())
        m_IndexStamp = ++lastStamp;
}

// Materials are compared after following replacements, so two atlases that lead to the same one
// are equal, and so are two that both have no material.
bool dfAtlas::Equals(const managed::Ref<dfAtlas>& a, const managed::Ref<dfAtlas>& b)
{
    if (a.Get() == b.Get())
        return true;
    if (!a || !b)
        return false;
    return a->get_Material().Get() == b->get_Material().Get();
}

} // namespace GuiKit
