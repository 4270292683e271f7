#pragma once
// dfAtlas: one texture, its material and the named rectangles (items) on it. Every read answers from the
// replacement atlas when one is set, so controls keep their atlas and follow a swap. The name index is built
// lazily: loading fills the item list only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Math/Rect.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfAtlas : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", dfAtlas, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldSerializeField, material, items, sourceData, sourceImage, replacement, textureSource)
    VELMO_PROPERTIES(Material)
    VELMO_GETTERS(Texture, Count, Items)
    VELMO_PROPERTIES(Replacement)
    VELMO_OVERLOADS(get_Item, managed::Ref<ItemInfo>(managed::Ref<managed::String>))
    VELMO_METHODS(AddItem, AddItems, Remove, RebuildIndexes, Equals)

public:
    // "dfAtlas+TextureSource": where the atlas's image came from (stored, not read at run time).
    enum class TextureSource : int32_t
    {
        Packed = 0,
        Imported = 1,
    };

    // "dfAtlas+ItemInfo": one named rectangle. Identity, order and hash are the name's.
    class ItemInfo : public managed::Object
    {
        VELMO_SCRIPT_AS("", "dfAtlas+ItemInfo", ItemInfo, managed::Object)
        VELMO_FIELDS(managed::kFieldPublic, Name, Border, SourceName, SourceIndex, Region, Rotated, SizeInPixels,
            Padding)
        VELMO_METHODS(CompareTo, GetHashCode)
        VELMO_OVERLOADS(Equals, bool(const managed::Ref<managed::Object>&) const,
            bool(const managed::Ref<ItemInfo>&) const)
        VELMO_METHODS(op_Equality, op_Inequality)

    public:
        ItemInfo();
        // New item (tests, builders): name, region in texture coordinates, size in pixels, border all zero.
        static managed::Ref<ItemInfo> Create(std::string_view name, VelmoEngine::Rect region,
                                             VelmoEngine::Vector2 sizeInPixels);

        int32_t CompareTo(const managed::Ref<ItemInfo>& other) const;
        int32_t GetHashCode() const;
        bool Equals(const managed::Ref<managed::Object>& other) const;
        bool Equals(const managed::Ref<ItemInfo>& other) const;
        // Same object (both none included), or both present with equal names.
        static bool op_Equality(const managed::Ref<ItemInfo>& a, const managed::Ref<ItemInfo>& b);
        static bool op_Inequality(const managed::Ref<ItemInfo>& a, const managed::Ref<ItemInfo>& b)
        {
            return !op_Equality(a, b);
        }
        // The name as UTF-16 (empty for none).
        const std::u16string& GetNameChars() const;

        // Stored, in order.
        managed::Ref<managed::String> Name;
        managed::Ref<VelmoEngine::RectOffset> Border;  // slice borders, pixels
        managed::Ref<managed::String> SourceName;      // stored, created empty
        int32_t SourceIndex = 0;                       // stored
        VelmoEngine::Rect Region;                      // texture coordinates, v upwards
        int32_t Rotated = 0;                           // stored
        VelmoEngine::Vector2 SizeInPixels;
        int32_t Padding = 0;                           // stored
    };

    using ItemList = managed::List<managed::Ref<ItemInfo>>;

    dfAtlas();

    // The replacement when one is present (not none, not destroyed), else null.
    dfAtlas* GetActiveReplacement() const;

    managed::Ref<VelmoEngine::Material> get_Material();
    void set_Material(managed::Ref<VelmoEngine::Material> value);
    // The material's main texture when it is a 2-D texture, else none; an error without a material.
    managed::Ref<VelmoEngine::Texture2D> get_Texture();
    int32_t get_Count();
    const managed::Ref<ItemList>& get_Items();
    managed::Ref<dfAtlas> get_Replacement() const { return replacement; }
    void set_Replacement(managed::Ref<dfAtlas> value) { replacement = std::move(value); }

    // None for a null or empty name or a name not in the atlas.
    managed::Ref<ItemInfo> get_Item(managed::Ref<managed::String> name);
    managed::Ref<ItemInfo> GetItem(std::u16string_view name);
    managed::Ref<ItemInfo> GetItem(std::string_view name);

    // The atlas whose items a look-up reads: the end of the replacement chain.
    dfAtlas* GetItemSource();
    // A mark of the name index's content, unique over all atlases, renewed by every rebuild; 0 while the index is
    // empty (the next look-up rebuilds it). While an atlas's mark stays the same (and not 0), a look-up of the same
    // characters in it answers the same item: a caller may keep the answer with the mark.
    uint64_t GetIndexStamp() const { return m_IndexStamp; }

    // These change this atlas's own list, never the replacement's.
    void AddItem(managed::Ref<ItemInfo> item);
    void AddItems(managed::Ref<ItemList> items);
    void Remove(managed::Ref<managed::String> name);
    void RebuildIndexes();

    // Same object; else both present with the same material.
    static bool Equals(const managed::Ref<dfAtlas>& a, const managed::Ref<dfAtlas>& b);

    // Stored, in order.
    managed::Ref<VelmoEngine::Material> material;
    managed::Ref<ItemList> items;
    managed::Ref<VelmoEngine::Object> sourceData;   // stored, not read here
    managed::Ref<VelmoEngine::Object> sourceImage;  // stored, not read here
    managed::Ref<dfAtlas> replacement;
    TextureSource textureSource = TextureSource::Packed;

private:
    // Looked up by a name's characters as they are: no key string per look-up.
    struct NameHash
    {
        using is_transparent = void;
        size_t operator()(std::u16string_view name) const { return std::hash<std::u16string_view>{}(name); }
    };
    std::unordered_map<std::u16string, managed::Ref<ItemInfo>, NameHash, std::equal_to<>> m_Index;  // run-time name index
    uint64_t m_IndexStamp = 0;
};

} // namespace GuiKit
