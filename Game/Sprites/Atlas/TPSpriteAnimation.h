#pragma once
// The sprite animations: TPSpriteAnimation steps a TPSprite (usually on a child) through the sprite's frames, fits
// a box collider to it, renames its object after it and forwards an opacity; TPSpriteTexture always shows the
// sprite's frame 0 and never plays by itself.

#include "Game/Sprites/Atlas/TPBaseAnimation.h"

#include "ScriptApi/Math/Color.h"

namespace Game {

class TPSprite;

class TPSpriteAnimation : public TPBaseAnimation
{
    VELMO_SCRIPT("Game", TPSpriteAnimation, TPBaseAnimation)
    VELMO_FIELDS(managed::kFieldPublic, sprite, gizmoColor)
    VELMO_METHODS(FitCollider, FirstFrameWidth, FirstFrameHeight, GetAlpha, SetAlpha)

    TPSpriteAnimation();
    ~TPSpriteAnimation() override;

    // The number of the sprite's frames minus 1.
    int32_t LastFrameIndex() override;
    // currentFrame <- i, then the sprite's SetFrame.
    void ShowFrame(int32_t i) override;
    void ClearFrames() override;
    // The sprite's current frame again, the collider, the object's name.
    void Refresh() override;
    // Adds and fits, or removes at once, the object's box collider.
    void SetupCollider() override;

    // The collider's size from the sprite's scale, its centre from the sprite's position (a top-left quad's
    // middle).
    void FitCollider();
    // The point size of the sprite's frame 0 in its atlas; 0 without frames.
    float FirstFrameWidth();
    float FirstFrameHeight();
    float GetAlpha();
    // alpha, the sprite's alpha and its tint (reaching the material at the sprite's next SetFrame).
    void SetAlpha(float value);
    // The editor's outline of frame 0 around the pivot.
    void OnDrawGizmos();

    managed::Ref<TPSprite> sprite;
    VelmoEngine::Color gizmoColor;

protected:
    void RenameObject();
};

class TPSpriteTexture : public TPSpriteAnimation
{
    VELMO_SCRIPT("Game", TPSpriteTexture, TPSpriteAnimation)

    // Never plays by itself.
    void Start() override {}
    // Frame 0, the collider, the opacity, the object's name.
    void Refresh() override;
};

} // namespace Game
