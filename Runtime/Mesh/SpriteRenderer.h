#pragma once
// SpriteRenderer (class 212, base Renderer, renderer type 4): draws one
// Sprite tinted by a colour. The sprite's mesh goes through the device's
// dynamic vertex buffer with the tint as its vertex colour, drawn with the
// renderer's material (by default the built-in "Sprites-Default.mat"); the
// sprite's texture reaches the shader as _MainTex and _MainTex_TexelSize in
// the renderer's own property block. Consecutive sprites draw as dynamic
// batches of at most 2048 indices. Animation clips swap the sprite through
// the "m_Sprite" reference curve. Sprites are drawn with their full world
// matrix (never a pre-scaled copy). Main thread only.
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Mesh/Renderer.h"
#include "Runtime/Mesh/Sprite.h"
#include "Runtime/Scene/AnimationBinding.h"

class Texture2D;

// The largest index total of one sprite batch.
constexpr UInt32 kSpriteBatchMaxIndices = 2048;
// The animation binding's custom type for class 212.
constexpr int kSpriteRendererSpriteBinding = 23;

class SpriteRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SpriteRenderer, Renderer, kSpriteRendererClassID)
public:
    // No sprite, white tint; casts and receives no shadows.
    SpriteRenderer(MemLabelId label, int mode);
    ~SpriteRenderer() override;

    // The default-material loader (run once at the end of engine
    // initialisation) and the animation binding; both go at clean-up.
    static void InitializeClass();
    static void CleanupClass();
    // The built-in "Sprites-Default.mat" (fetched once; null while absent).
    static Material* GetDefaultSpriteMaterial();
    // Fetches the default material now (the engine's start does it once).
    static void LoadDefaultSpriteMaterial();

    // Renderer's, bounds dirty, texture properties from the sprite.
    void PostLoad(int mode) override;
    // One material slot holding the default sprite material (empty when it is not loaded).
    void ContextualReset() override;
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // World matrix with the scale kept (transform type's scale bits become
    // non-uniform), local bounds when dirty, world bounds by the eight corners.
    void UpdateTransformInfo() override;
    void UpdateLocalBounds() override;

    // ---- Drawing ----
    // The sprite through one dynamic chunk; nothing without indices or a chunk.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    // Two or more collected entries of renderer type 4 (BatchRenderer::Flush), in batches of
    // at most 2048 indices; a larger sprite is a batch of its own.
    void RenderMultiple(const BatchInstanceData* entries, size_t count, const ChannelAssigns& channels) override;

    // ---- The sprite and its tint ----
    // Nothing when equal; else stores it, bounds dirty, texture properties rewritten.
    void SetSprite(PPtr<Sprite> sprite);
    PPtr<Sprite> GetSprite() const { return m_Sprite; }
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    // With a sprite: _MainTex and _MainTex_TexelSize of its texture into the
    // property block (made when missing), rehashed. Without, nothing.
    void UpdateSpriteProperties();
    // (index count, vertex count) of the sprite, (0, 0) without indices.
    void GetSpriteCounts(int& indexCount, int& vertexCount) const;
    // The sprite's mesh, or null pointers without a sprite or indices.
    SpriteRenderData GetSpriteVertexAndIndexData() const;
    // The tint as vertex colour (linear space when the player renders in it).
    ColorRGBA32 ConvertSpriteColor() const;

private:
    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
};

template<class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
}

// _MainTex (the texture's identifier, 2D) and _MainTex_TexelSize (1/width,
// 1/height, width, height) into block; a null texture writes 0 and zeros.
void SetSpriteTextureProperties(MaterialPropertyBlock& block, Texture2D* texture);

// A colour as sprite vertex colour: r, g, b from sRGB to linear in linear
// space, each channel clamped to [0, 1], times 255, plus 0.5, truncated.
ColorRGBA32 ConvertSpriteColor(const ColorRGBAf& color, bool linearSpace);

// The "m_Sprite" reference curve of sprite renderers.
class SpriteRendererAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundProperty&) const override { return 0.0f; }
    void SetFloatValue(const BoundProperty&, float) const override {}
    void SetPPtrValue(const BoundProperty& bind, SInt32 instanceID) const override;
    SInt32 GetPPtrValue(const BoundProperty& bind) const override;
    // Only "m_Sprite" on a reference curve (attribute word 0).
    bool GenerateBinding(const EngineString& attribute, bool pptrCurve, GenericBinding& outputBinding) const override;
    // The Sprite class.
    int GetValueTypeID(Object& target, const GenericBinding& binding, BoundProperty& bound) const override;
};
SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding();
