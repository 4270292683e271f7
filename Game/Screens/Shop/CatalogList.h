#pragma once
// The item catalogue's screen.

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Texture.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace Game {

class CatalogList : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", CatalogList, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, availableItems, iconTextures, lockedTexture)
    VELMO_METHODS(GetAvailableItems, GetIconTexture, GetLockedTexture)

public:
    using IndexList = managed::List<int32_t>;
    using TextureArray = managed::Array<managed::Ref<VelmoEngine::Texture>>;

    // The indices its slots may show unlocked (none: every slot shows locked).
    const managed::Ref<IndexList>& GetAvailableItems() const { return availableItems; }
    // An item's icon; none past the end.
    managed::Ref<VelmoEngine::Texture> GetIconTexture(int32_t item) const
    {
        if (!iconTextures || item < 0 || item >= iconTextures->GetLength())
            return nullptr;
        return (*iconTextures)[item];
    }
    const managed::Ref<VelmoEngine::Texture>& GetLockedTexture() const { return lockedTexture; }

    // The icon object of a catalogue item; none past the end.
    managed::Ref<VelmoEngine::GameObject> GetItemIcon(int32_t item) const { (void)item; return nullptr; }

    managed::Ref<IndexList> availableItems;
    managed::Ref<TextureArray> iconTextures;
    managed::Ref<VelmoEngine::Texture> lockedTexture;
};

} // namespace Game
