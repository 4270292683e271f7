#pragma once
// The frame-on-mesh components: TPMeshTexture shows one named frame on its MeshFilter's mesh and puts the atlas
// texture on the renderer's own material; TPSkinnedMeshTexture does the same on a SkinnedMeshRenderer's mesh.

#include "Game/Sprites/Atlas/TPTextureBase.h"

#include "ScriptApi/Rendering/Texture.h"

namespace Game {

class TPMeshTexture : public TPTextureBase
{
    VELMO_SCRIPT("Game", TPMeshTexture, TPTextureBase)
    VELMO_FIELDS(managed::kFieldPublic, frameName, frameIndex)
    VELMO_METHODS(ShowNamedFrame, EditorUpdate, ShowFrameAt, SetFrameName, Refresh, SetTexture)

    // TPTextureBase's, then the named frame when there is one.
    void Awake() override;
    // Virtual operations added here (in slot order).
    // The frame of frameName (its atlas texture on the material), or the whole texture when there is none.
    virtual void ShowNamedFrame();
    // Outside play, when there is no mesh yet: ShowNamedFrame. Nothing in play.
    virtual void EditorUpdate();

    // The frame at index (its atlas texture on the material), or the whole texture when there is none.
    void ShowFrameAt(int32_t index);
    // frameName and frameIndex from the name; returns the index (nothing is shown).
    int32_t SetFrameName(managed::Ref<managed::String> name);
    void Refresh() { ShowNamedFrame(); }
    // In play, for a texture that exists: the renderer's own material's main texture.
    void SetTexture(managed::Ref<VelmoEngine::Texture> texture);

    managed::Ref<managed::String> frameName;
    int32_t frameIndex = 0;
};

class TPSkinnedMeshTexture : public TPMeshTexture
{
    VELMO_SCRIPT("Game", TPSkinnedMeshTexture, TPMeshTexture)

    // The skinned renderer's shared mesh, in play and outside it.
    void SetMesh(managed::Ref<VelmoEngine::Mesh> mesh) override;
    managed::Ref<VelmoEngine::Mesh> GetMesh() override;
    // sourceMesh, taken from the skinned renderer's shared mesh when empty.
    managed::Ref<VelmoEngine::Mesh> GetSourceMesh() override;
    void Awake() override;
    void ShowNamedFrame() override;
};

} // namespace Game
