#pragma once
// Shows one atlas frame on a mesh by rewriting the mesh's texture coordinates: the atlas found by name (with
// device-class parts), bound once in play by its registry slot, written on the component's own mesh copy (or, in
// shared mode, on the shared mesh once for all its users), rotated frames turned back, quads' pairs exchanged.

#include "Game/Sprites/Atlas/TPAtlas.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/MathTypes.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"

#include <cstdint>

namespace Game {

class TPTextureBase : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("Game", TPTextureBase, VelmoEngine::MonoBehaviour)
    VELMO_FIELDS(managed::kFieldPublic, atlasName, hdPrefix, sdPrefix)
    VELMO_FIELDS(managed::kFieldNotSerialized, sourceMesh, meshFilter, resolvedAtlasName, baseUVs, savedUVs, uvBuffer)
    VELMO_FIELDS(managed::kFieldPublic, useQualityNames, swapQuadUVs)
    VELMO_FIELDS(managed::kFieldNotSerialized, uvRotation, frameRotated)
    VELMO_FIELDS(managed::kFieldPublic, shareMesh)
    VELMO_FIELDS(managed::kFieldNotSerialized, atlasSlot, atlasGeneration)
    VELMO_STATIC_FIELDS(0, sharedMeshes)
    VELMO_METHODS(SetMesh, GetMesh, GetSourceMesh, SetAtlasName, GetAtlasName, GetAtlas, GetAtlasByName)
    VELMO_OVERLOADS(GetFrame, managed::Ref<TPAtlasTexture>(managed::Ref<managed::String>), managed::Ref<TPAtlasTexture>(int32_t))
    VELMO_METHODS(GetFrameIndex, PrepareMesh, SetBaseUVs, SetUVs, ApplyFrame, CloneMesh, LastFourChars)

    using Vector2Array = managed::Array<VelmoEngine::Vector2>;
    using MeshList = managed::List<managed::Ref<VelmoEngine::Mesh>>;

    TPTextureBase();

    // Virtual operations (in slot order).
    // In play the filter's own mesh, else (and in shared mode) its shared mesh.
    virtual void SetMesh(managed::Ref<VelmoEngine::Mesh> mesh);
    virtual managed::Ref<VelmoEngine::Mesh> GetMesh();
    virtual managed::Ref<VelmoEngine::Mesh> GetSourceMesh();
    // Start-up: the mesh filter and the resolved name (in play), the rotation, PrepareMesh.
    virtual void Awake();

    // A new name rebinds at the next lookup; the current one keeps the bound atlas.
    void SetAtlasName(managed::Ref<managed::String> name);
    managed::Ref<managed::String> GetAtlasName();
    // In play by the bound slot (bound on first use; rebound by name when the registry has unloaded since),
    // else by name on every call.
    managed::Ref<TPAtlas> GetAtlas();
    managed::Ref<TPAtlas> GetAtlasByName();
    managed::Ref<TPAtlasTexture> GetFrame(managed::Ref<managed::String> name);
    managed::Ref<TPAtlasTexture> GetFrame(int32_t index);
    int32_t GetFrameIndex(managed::Ref<managed::String> name);

    // Makes sure the component has its own mesh to write (shared mode: the source mesh itself).
    void PrepareMesh();
    // None clears them; otherwise a copy is kept and mapped instead of the source mesh's coordinates.
    void SetBaseUVs(managed::Ref<Vector2Array> uvs);
    // Writes the mesh's coordinates: base coordinates scaled, offset, turned for a rotated frame, pairs exchanged.
    void SetUVs(float scaleX, float scaleY, float offsetX, float offsetY);
    // Shows the frame's rectangle on the mesh; none maps the whole texture.
    void ApplyFrame(managed::Ref<TPAtlasTexture> frame);
    // A new mesh with the source's channels, name, bone weights and bind poses.
    managed::Ref<VelmoEngine::Mesh> CloneMesh(managed::Ref<VelmoEngine::Mesh> source);
    static managed::Ref<managed::String> LastFourChars(managed::Ref<managed::String> text);

    // Destroyed in play: restores a shared mesh's coordinates, clears the material's texture, unloads every atlas.
    void OnDestroy();

    // The name from the prefixes, atlasName and the quality suffix (when useQualityNames), else atlasName.
    managed::Ref<managed::String> ResolveAtlasName();

    // Settings stored with the scene.
    managed::Ref<managed::String> atlasName;
    managed::Ref<managed::String> hdPrefix;
    managed::Ref<managed::String> sdPrefix;
    // Run-time state.
    managed::Ref<VelmoEngine::Mesh> sourceMesh;
    managed::Ref<VelmoEngine::MeshFilter> meshFilter;
    managed::Ref<managed::String> resolvedAtlasName;
    managed::Ref<Vector2Array> baseUVs;
    managed::Ref<Vector2Array> savedUVs;
    managed::Ref<Vector2Array> uvBuffer;
    bool useQualityNames = false;
    bool swapQuadUVs = false;
    VelmoEngine::Quaternion uvRotation;
    bool frameRotated = false;
    bool shareMesh = false;
    int32_t atlasSlot = -1;
    // The registry generation atlasSlot was bound in.
    int32_t atlasGeneration = 0;

    // The meshes some component has written in shared mode (class-wide).
    static managed::Ref<MeshList> sharedMeshes;
    static MeshList& GetSharedMeshes();

protected:
    bool IsPlaying() const;
    void SetMeshCopy(const managed::Ref<VelmoEngine::Mesh>& source);
};

} // namespace Game
