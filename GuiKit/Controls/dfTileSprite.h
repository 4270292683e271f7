#pragma once
// The tiled sprite: copies of one atlas item laid side by side over the control like wallpaper, cut at the edges
// and by the linear fill, with a tile scale and a scroll offset that shifts the pattern.

#include "GuiKit/Controls/dfSprite.h"

#include <array>

namespace GuiKit {

class dfTileSprite : public dfSprite
{
    VELMO_SCRIPT("", dfTileSprite, dfSprite)
    VELMO_FIELDS(managed::kFieldSerializeField, tileScale, tileScroll)
    VELMO_PROPERTIES(TileScale, TileScroll)

    static const std::array<int32_t, 6> TriangleIndices;
    // One tile's texture coordinates, reused by every render.
    static std::array<VelmoEngine::Vector2, 4> QuadUV;

    dfTileSprite();

    VelmoEngine::Vector2 get_TileScale();
    // Each component at least 0.1.
    void set_TileScale(VelmoEngine::Vector2 value);
    VelmoEngine::Vector2 get_TileScroll();
    // Only the fractional part shifts the pattern.
    void set_TileScroll(VelmoEngine::Vector2 value);

protected:
    // An item of no pixel size (or a negative one) draws nothing: the tile loops would never end.
    void OnRebuildRenderData() override;

public:
    VelmoEngine::Vector2 tileScale = VelmoEngine::Vector2(1.0f, 1.0f);
    VelmoEngine::Vector2 tileScroll;
};

} // namespace GuiKit
