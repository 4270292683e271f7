#pragma once
// A frame animation over its own list of frame entries, each shown on the object's TPMeshTexture with the atlas
// material of the entry's atlas.

#include "Game/Sprites/Atlas/TPBaseAnimation.h"
#include "Game/Sprites/Atlas/TPMeshTexture.h"

#include "Platform/Managed/Collections.h"

namespace Game {

class TPSpriteFrame;

class TPMeshSpriteAnimation : public TPBaseAnimation
{
    VELMO_SCRIPT("Game", TPMeshSpriteAnimation, TPBaseAnimation)
    VELMO_FIELDS(managed::kFieldNotSerialized, meshTexture)
    VELMO_FIELDS(managed::kFieldPublic, frames)
    VELMO_METHODS(AddFrame, GetMeshTexture)

    using FrameList = managed::List<managed::Ref<TPSpriteFrame>>;

    TPMeshSpriteAnimation();
    ~TPMeshSpriteAnimation() override;

    int32_t LastFrameIndex() override;
    void ClearFrames() override;
    void SetupCollider() override {}
    void Refresh() override { ShowFrame(currentFrame); }
    // Entry i on the mesh component (currentFrame unchanged); no frames: the renderer's material removed. An index
    // out of range raises ArgumentOutOfRangeException.
    void ShowFrame(int32_t i) override;
    // Added after the inherited slots.
    virtual void AddFrame(managed::Ref<TPSpriteFrame> frame);

    // The object's TPMeshTexture, added when it has none (found once).
    managed::Ref<TPMeshTexture> GetMeshTexture();

    managed::Ref<TPMeshTexture> meshTexture;
    managed::Ref<FrameList> frames;
};

} // namespace Game
