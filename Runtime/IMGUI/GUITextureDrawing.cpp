/*
 * Draws a texture into a pixel rectangle by writing a small grid of vertices to the device's
 * dynamic buffer, then drawing that chunk once per material pass. The shorter DrawGUITexture
 * overloads forward to the longest one, which rounds the edges, picks a 2 x 2 or a 4 x 4 grid and
 * puts the texture into the material's property sheet. Vertices are written first and the material
 * is set up afterwards, so a refused chunk leaves the material's properties untouched. The shared
 * material is created on demand and kept in a file static until ResetGUITextureMaterial forgets
 * it.
 */
#include "Runtime/IMGUI/GUITextureDrawing.h"
#include <cstring>
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"

namespace
{
constexpr int kMaterialHideFlags = 13;
// Position, colour and first texture coordinate.
constexpr UInt32 kGUITextureChannelMask = 13;

// The member order has to match the channel mask above: 12 bytes of position, 4 of colour and 8 of
// texture coordinate. WriteGrid casts the raw chunk to this type, so a changed layout would garble
// what is drawn.
struct GUITextureVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(GUITextureVertex) == 24, "the GUI's vertices are 24 bytes");

// For each cell of the 4 x 4 grid, row by row, the triangles (i, i+4, i+1) and (i+1, i+4, i+5).
const UInt16 kNineSliceIndices[54] = {0, 4, 1, 1,  4,  5,  1,  5,  2,  2,  5,  6,  2,  6,  3,  3,  6,  7,
                                      4, 8, 5, 5,  8,  9,  5,  9,  6,  6,  9,  10, 6,  10, 7,  7,  10, 11,
                                      8, 12, 9, 9, 12, 13, 9, 13, 10, 10, 13, 14, 10, 14, 11, 11, 14, 15};
// Vertices 0 and 1 are the bottom row, 2 and 3 the top one. The winding is the same as in the
// nine-slice table.
const UInt16 kQuadIndices[6] = {0, 2, 1, 1, 2, 3};

Shader* s_Shader = nullptr;
Material* s_Material = nullptr;

// The name is built on the first call, not during static initialisation.
const FastPropertyName& MainTexName()
{
    static const FastPropertyName s_Name("_MainTex");
    return s_Name;
}

// 0 counts as a power of two.
bool IsPowerOfTwoOrZero(int v) { return (v & (v - 1)) == 0; }

typedef GUITextureGridLines GridLines;

// A side x side grid of vertices (vertex index = side x row + column), rows from the rectangle's bottom edge up.
bool WriteGrid(const GridLines& lines, int side, const UInt16* indices, UInt32 indexCount, ColorRGBA32 color)
{
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    const UInt32 vertexCount = UInt32(side * side);
    void* vertexOut = nullptr;
    void* indexOut = nullptr;
    // A refused chunk is not released; the caller just gets false.
    if (!vbo.GetChunk(kGUITextureChannelMask, vertexCount, indexCount, kDrawIndexedTriangles, &vertexOut,
                      &indexOut) ||
        vertexOut == nullptr || indexOut == nullptr)
        return false;
    GUITextureVertex* v = static_cast<GUITextureVertex*>(vertexOut);
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column)
        {
            GUITextureVertex& out = v[row * side + column];
            out.position = Vector3f(lines.xs[column], lines.ys[row], 0.0f);
            out.color = color;
            out.uv = Vector2f(lines.us[column], lines.vs[row]);
        }
    std::memcpy(indexOut, indices, indexCount * sizeof(UInt16));
    // The chunk must be released with the counts actually written before DrawChunk can use it.
    vbo.ReleaseChunk(vertexCount, indexCount);
    return true;
}

// The bottom edge (Y1) shows the source's bottom (s.y): the texture stands upright in the y-down pixel space.
GridLines QuadLines(const Rectf& s, int x0, int x1, int y0, int y1)
{
    // With y0 = 10 and y1 = 50 and the whole texture as source, row 0 lies at y 50 with v 0 and
    // row 1 at y 10 with v 1. Only the first two entries of each array are filled, which is all
    // that WriteGrid reads for side 2.
    return GridLines{{float(x0), float(x1)}, {s.x, s.x + s.width}, {float(y1), float(y0)}, {s.y, s.y + s.height}};
}

// Borders larger than half the rectangle cross over: written as computed.
GridLines NineSliceLines(const Rectf& s, int x0, int x1, int y0, int y1, int left, int right, int top, int bottom,
                         int width, int height)
{
    const float invW = 1.0f / float(width);
    const float invH = 1.0f / float(height);
    const float xMax = s.x + s.width;
    const float yMax = s.y + s.height;
    // Border sizes are added to positions as pixels and to coordinates as texels. A 64 texel wide
    // texture drawn whole from x 0 to 100 with left and right borders of 16 gives xs 0, 16, 84,
    // 100 and us 0, 0.25, 0.75, 1, so only the middle column stretches.
    return GridLines{{float(x0), float(x0 + left), float(x1 - right), float(x1)},
                     {s.x, s.x + float(left) * invW, xMax - float(right) * invW, xMax},
                     {float(y1), float(y1 - bottom), float(y0 + top), float(y0)},
                     {s.y, s.y + float(bottom) * invH, yMax - float(top) * invH, yMax}};
}
} // namespace

// Since the test is on the material, a creation that returned null is tried again on the next
// call. The object's class is checked before the cast; a missing or different object passes a null
// shader on to CreateForShader.
Material* GetGUITextureMaterial()
{
    if (s_Material == nullptr)
    {
        Object* object = GetBuiltinResourceHooks().GetBuiltinResource(kShaderClassID, "Internal-GUITexture.shader");
        Shader* shader = object != nullptr && IsDerivedFromClassID(object->GetClassID(), kShaderClassID)
                             ? static_cast<Shader*>(object)
                             : nullptr;
        s_Material = Material::CreateForShader(shader, kMaterialHideFlags);
        s_Shader = s_Material != nullptr ? s_Material->GetShader() : nullptr;
    }
    return s_Material;
}

void ResetGUITextureMaterial()
{
    s_Material = nullptr;
    s_Shader = nullptr;
}

int RoundGUITexturePixel(float v)
{
    // In double: -1.5 + 0.5 - 0.99999994 is a float tie that rounds to -2.
    double a = double(v) + 0.5;
    // The cast truncates toward zero, so negative sums are first moved down by almost one to
    // behave like a floor. -1.6 becomes -1.1, then about -2.1, and gives -2; -1.5 becomes -1.0,
    // then just above -2, and gives -1.
    if (a < 0.0)
        a -= double(0.99999994f);
    return int(a);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, Material* material)
{
    Material* shared = GetGUITextureMaterial();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    if (!IsGfxDevicePresent())
        return;
    const int width = texture->GetDataWidth();
    const int height = texture->GetDataHeight();
    // The edges are rounded, not the size, so rectangles that share an edge value meet on the same
    // pixel. x 10.4 with width 20.3 covers 10 to 31.
    const int x0 = RoundGUITexturePixel(screenRect.x);
    const int x1 = RoundGUITexturePixel(screenRect.x + screenRect.width);
    const int y0 = RoundGUITexturePixel(screenRect.y);
    const int y1 = RoundGUITexturePixel(screenRect.y + screenRect.height);

    // One border other than zero is enough for the nine-slice grid; the sides with border 0 then
    // get cells of no width or height.
    const bool plain = leftBorder == 0 && rightBorder == 0 && topBorder == 0 && bottomBorder == 0;
    const bool written =
        plain ? WriteGrid(QuadLines(sourceRect, x0, x1, y0, y1), 2, kQuadIndices, 6, color)
              : WriteGrid(NineSliceLines(sourceRect, x0, x1, y0, y1, leftBorder, rightBorder, topBorder, bottomBorder,
                                         width, height),
                          4, kNineSliceIndices, 54, color);
    if (!written)
        return;

    Material* drawWith = material != nullptr ? material : shared;
    if (drawWith == nullptr)
        return;
    if (drawWith->GetPropertiesIfBuilt() == nullptr)
        drawWith->RebuildPropertySheet();
    // The same material may have drawn another texture just before, so its pass caches are dropped
    // before the new one goes in.
    drawWith->InvalidatePassCaches();
    // This writes into the material itself: one passed by the caller keeps this texture in
    // "_MainTex" after the draw.
    SetupGUITextureProperties(drawWith->GetWritableProperties(), texture);

    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    const int passCount = drawWith->GetPassCount();
    // Each pass draws the same chunk again. A pass for which SetPass returns null is skipped.
    for (int pass = 0; pass < passCount; ++pass)
        if (const ChannelAssigns* channels = drawWith->SetPass(pass, 0))
            vbo.DrawChunk(*channels);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, 0, color, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), leftBorder, rightBorder, topBorder,
                   bottomBorder, color, material);
}

bool WriteGUITextureNineSliceGrid(const GUITextureGridLines& lines, ColorRGBA32 color)
{
    return WriteGrid(lines, 4, kNineSliceIndices, 54, color);
}

void SetupGUITextureProperties(ShaderKit::PropertySheet* sheet, Texture* texture)
{
    if (sheet == nullptr || texture == nullptr)
        return;
    const int name = MainTexName().index;
    // The texture is set before the property is looked up, so it stays set even if the return
    // below skips the scale.
    sheet->SetTexture(name, texture);
    const int width = texture->GetDataWidth();
    const int height = texture->GetDataHeight();
    ShaderKit::TextureProperty* property = sheet->GetTextureProperty(name);
    if (property == nullptr || property->texEnv == nullptr || !property->scaleOffset.IsSet())
        return;
    float sx = texture->GetUVScaleX();
    float sy = texture->GetUVScaleY();
    if (texture->GetDimension() == kTexDim2D && (!IsPowerOfTwoOrZero(width) || !IsPowerOfTwoOrZero(height)) &&
        !texture->KeepsNonPowerOfTwoSize())
    {
        // Stored padded to a power of two: only part of the stored texture is the image.
        const int limit = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
        // Both sizes are shifted by the same limit, so the ratio is that of the mip level in use.
        // A 100 x 50 image stored as 128 x 64 with limit 1 gives 50 / 64 and 25 / 32, both
        // 0.78125. A stored size shifted down to 0 would divide by zero, so it gets factor 1.
        const int gw = texture->GetGLWidth() >> limit;
        const int gh = texture->GetGLHeight() >> limit;
        const float fx = gw >= 1 ? float(width >> limit) / float(gw) : 1.0f;
        const float fy = gh >= 1 ? float(height >> limit) / float(gh) : 1.0f;
        sx *= fx;
        sy *= fy;
        property->texEnv->SetRawTexture(texture->GetTextureID(), sx, sy);
    }
    if (float* scaleOffset = property->scaleOffset.Resolve())
    {
        // The first two values are the scale, the last two the offset, which is cleared.
        scaleOffset[0] = sx;
        scaleOffset[1] = sy;
        scaleOffset[2] = 0.0f;
        scaleOffset[3] = 0.0f;
    }
}
