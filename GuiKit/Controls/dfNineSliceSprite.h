#pragma once
// The nine-slice sprite: a bordered atlas item cut into three columns and three rows; corners keep their pixel
// size, edges stretch along one axis, the centre along both. Its static RenderSprite is how every control draws a
// bordered item: always 16 vertices and 54 indices.

#include "GuiKit/Controls/dfSprite.h"

#include <array>
#include <cstdint>

namespace GuiKit {

class dfNineSliceSprite : public dfSprite
{
    VELMO_SCRIPT("", dfNineSliceSprite, dfSprite)
    VELMO_METHODS(RenderSprite, RebuildTriangles, RebuildVertices, RebuildUV, RebuildColors, ApplyFill)

    using Groups = std::array<std::array<int32_t, 4>, 4>;

    // Two triangles for each of the nine cells, from the sprite's first vertex.
    static const std::array<int32_t, 54> TriangleIndices;
    // The vertex grid's rows, each left to right, top row first.
    static const Groups HorizontalFillGroups;
    // The vertex grid's columns, each bottom to top, left column first.
    static const Groups VerticalFillGroups;
    // Shared working tables: the building steps are not reentrant (main thread only).
    static Groups FillGroupScratch;
    static std::array<VelmoEngine::Vector3, 16> VertexScratch;
    static std::array<VelmoEngine::Vector2, 16> UVScratch;

    // Appends one nine-slice sprite (material untouched). Reads the atlas texture's size for the border's
    // texture coordinates: the atlas of a bordered item must have a texture.
    static void RenderSprite(managed::Ref<dfRenderData> renderData, dfSprite::RenderOptions options);

    static void RebuildTriangles(managed::Ref<dfRenderData> renderData, dfSprite::RenderOptions options);
    static void RebuildVertices(managed::Ref<dfRenderData> renderData, dfSprite::RenderOptions options);
    static void RebuildUV(managed::Ref<dfRenderData> renderData, dfSprite::RenderOptions options);
    static void RebuildColors(managed::Ref<dfRenderData> renderData, dfSprite::RenderOptions options);
    static void ApplyFill(managed::Ref<dfRenderData> renderData, dfSprite::RenderOptions options);
    // The rows (horizontal) or columns (any other direction) plus the base index, written into FillGroupScratch.
    static Groups& FillGroups(dfFillDirection direction, int32_t baseIndex);

protected:
    void OnRebuildRenderData() override;
};

} // namespace GuiKit
