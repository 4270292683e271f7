#pragma once
// A class-wide table from keys to atlas names, and a behaviour that switches the atlas and the frame of the
// TPMeshTexture on its object (by key, through the table).

#include "Game/Sprites/Atlas/TPMeshTexture.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"

namespace managed {
class Image;
}

namespace Game {

class TPFrameNameTable final : public managed::Object
{
    VELMO_MEMBERS(TPFrameNameTable)
    VELMO_STATIC_FIELDS(0, table)
    VELMO_METHODS(Set, Get)

public:
    using Table = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<managed::String>>;

    // Enters the pair; a key already present gets the new name. A null key raises ArgumentNullException; a null
    // name is kept as the empty text.
    static void Set(managed::Ref<managed::String> key, managed::Ref<managed::String> atlasName);
    // The name entered for the key; the empty text for a key never set (null included).
    static managed::Ref<managed::String> Get(managed::Ref<managed::String> key);

    // The table, made empty on first use and kept for the process (a registry static).
    static const managed::Ref<Table>& GetTable();
    static inline managed::Ref<Table> table;
};

class TPMeshTextureSwitcher : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TPMeshTextureSwitcher, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, meshTexture)
    VELMO_FIELDS(managed::kFieldPublic, loadMaterial)
    VELMO_METHODS(GetMeshTexture, SelectAtlasByKey, SelectFrame)

    // The object's TPMeshTexture, found once (none is added).
    managed::Ref<TPMeshTexture> GetMeshTexture();
    // The mesh component's atlasName <- the table's name for key (written directly: in play the atlas bound
    // before stays in use); with loadMaterial, the renderer's shared material <- that atlas's material (or none).
    // Without a mesh component: NullReferenceException, nothing changed.
    void SelectAtlasByKey(managed::Ref<managed::String> key);
    // The mesh component's frameName, then its Refresh. Without one: NullReferenceException.
    void SelectFrame(managed::Ref<managed::String> frameName);

    managed::Ref<TPMeshTexture> meshTexture;
    bool loadMaterial = true;

private:
    TPMeshTexture& RequireMeshTexture(const char* caller);
};

} // namespace Game
