#pragma once
// The atlas sprite: one atlas item drawn as a single quad over the control, with flips and a linear fill. Its
// static quad builder RenderSprite is how every control draws a plain atlas item.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfEnums.h"
#include "GuiKit/Render/dfRenderData.h"

#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/String.h"

#include <array>
#include <cstdint>

namespace GuiKit {

class dfSprite : public dfControl
{
    VELMO_SCRIPT("", dfSprite, dfControl)
    VELMO_FIELDS(managed::kFieldSerializeField, atlas, spriteName)
    VELMO_FIELDS(managed::kFieldPublic, SpriteNameChanged)
    VELMO_FIELDS(managed::kFieldSerializeField, flip, fillDirection, fillAmount, invertFill)
    VELMO_PROPERTIES(Atlas, SpriteName)
    VELMO_GETTERS(SpriteInfo)
    VELMO_PROPERTIES(Flip, FillDirection, FillAmount, InvertFill)
    VELMO_EVENTS(SpriteNameChanged)
    VELMO_METHODS(RenderSprite, ToString, CalculateMinimumSize)

    // Managed "dfSprite+RenderOptions": what a quad builder draws. A zero record has fill
    // amount 0 (a collapsed quad): callers that want the whole item set it to 1.
    struct RenderOptions
    {
        VELMO_MEMBERS(RenderOptions)
        VELMO_FIELDS(managed::kFieldPublic, Atlas, SpriteInfo, Color, PixelsToUnits, Size, Flip, InvertFill,
            FillDirection, FillAmount, Offset, BaseIndex)
        managed::Ref<dfAtlas> Atlas;
        managed::Ref<dfAtlas::ItemInfo> SpriteInfo;
        VelmoEngine::Color32 Color;
        float PixelsToUnits = 0.0f;
        VelmoEngine::Vector2 Size;
        dfSpriteFlip Flip = dfSpriteFlip::None;
        bool InvertFill = false;
        dfFillDirection FillDirection = dfFillDirection::Horizontal;
        float FillAmount = 0.0f;
        VelmoEngine::Vector3 Offset;
        int32_t BaseIndex = 0;
    };
    // Declares the record (before the sprite classes, whose members name it).
    static void DeclareRenderOptions(managed::Image& image);

    // The quad's two triangles, from its first vertex: upper-left 0, upper-right 1, lower-right 2, lower-left 3.
    static const std::array<int32_t, 6> TriangleIndices;

    dfSprite();

    // An empty atlas takes the root's default atlas (kept); without a root it stays empty.
    managed::Ref<dfAtlas> get_Atlas();
    void set_Atlas(managed::Ref<dfAtlas> value);
    managed::Ref<managed::String> get_SpriteName();
    // Localized first; a control of size (0, 0) takes the item's pixel size, without a size notification.
    void set_SpriteName(managed::Ref<managed::String> value);
    // Null without an atlas or for a name the atlas lacks. The last answer is kept with the atlas that gave it (the
    // end of its replacement chain), that atlas's index mark and the name object: any change of these asks again.
    managed::Ref<dfAtlas::ItemInfo> get_SpriteInfo();
    dfSpriteFlip get_Flip();
    void set_Flip(dfSpriteFlip value);
    dfFillDirection get_FillDirection();
    void set_FillDirection(dfFillDirection value);
    float get_FillAmount();
    // Kept in 0..1; an approximately equal value changes nothing.
    void set_FillAmount(float value);
    bool get_InvertFill();
    void set_InvertFill(bool value);

    using SpriteNameHandler = dfPropertyChangedEventHandler<managed::Ref<managed::String>>;
    void add_SpriteNameChanged(managed::Ref<SpriteNameHandler> handler);
    void remove_SpriteNameChanged(managed::Ref<SpriteNameHandler> handler);

    // Appends one quad to the buffer (its material untouched). The base index is the buffer's vertex count.
    static void RenderSprite(const managed::Ref<dfRenderData>& renderData, const RenderOptions& options);
    // The quad builders' shared steps over the four corners from b: the flips exchange texture coordinates; the
    // fill moves the far corners (and their texture coordinates) towards the kept ones by 1 - amount.
    static void FlipQuadUV(dfList<VelmoEngine::Vector2>& uv, int32_t b, dfSpriteFlip flip);
    static void FillQuad(const managed::Ref<dfRenderData>& renderData, int32_t b, dfFillDirection direction,
                         bool invert, float amount);

    managed::Ref<managed::String> ToString();
    void OnLocalize() override;
    VelmoEngine::Vector2 CalculateMinimumSize() override;

    virtual void OnSpriteNameChanged(managed::Ref<managed::String> value);

protected:
    void OnRebuildRenderData() override;
    // The colour this sprite draws with: its colour, or its disabled colour while disabled, opacity applied.
    VelmoEngine::Color32 GetDrawColor();

public:
    managed::Ref<dfAtlas> atlas;
    managed::Ref<managed::String> spriteName;
    managed::EventField<void(managed::Ref<dfControl>, managed::Ref<managed::String>)> SpriteNameChanged;
    dfSpriteFlip flip = dfSpriteFlip::None;
    dfFillDirection fillDirection = dfFillDirection::Horizontal;
    float fillAmount = 1.0f;
    bool invertFill = false;

private:
    // get_SpriteInfo's last answer. The item is the index's (alive while the mark holds); the name is held, so its
    // address names these characters.
    struct SpriteInfoCache
    {
        const dfAtlas* source = nullptr;
        uint64_t indexStamp = 0;
        managed::Ref<managed::String> name;
        dfAtlas::ItemInfo* item = nullptr;
    };
    SpriteInfoCache m_SpriteInfo;
};

} // namespace GuiKit
