#pragma once
// Drawing a texture, or a part of it, into a rectangle of the current pixel space: one quad, or a nine-slice grid
// whose borders keep their size in pixels. Behind style backgrounds, cursors and the scripts' Graphics.DrawTexture.
// The caller has loaded the projection; vertices go out at z = 0 through the device's dynamic buffer.
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Rectf.h"

class Material;
class Shader;
class Texture;
namespace ShaderKit {
class PropertySheet;
}

// The shared material of the built-in "Internal-GUITexture.shader", made on first use.
Material* GetGUITextureMaterial();
// Forgets the shared shader and material without destroying them (engine shutdown, tests).
void ResetGUITextureMaterial();

// A rectangle edge to a whole pixel: v + 0.5, minus 0.99999994 when negative, truncated toward zero.
int RoundGUITexturePixel(float v);

// sourceRect in normalised texture coordinates; borders in texels and pixels at once; a null material draws
// with the shared one. A null texture is an error and draws nothing.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Material* material);

// The lines of a 4 x 4 grid: x and u per column, y and v per row (vertex index = 4 x row + column).
struct GUITextureGridLines
{
    float xs[4], us[4], ys[4], vs[4];
};
// Writes the 16 vertices (z 0, one colour) and the nine-slice triangles into a chunk of the device's dynamic
// buffer and releases it, ready for DrawChunk; false when the chunk is refused.
bool WriteGUITextureNineSliceGrid(const GUITextureGridLines& lines, ColorRGBA32 color);

// Puts texture into the sheet's "_MainTex" with the scale a texture padded to a power of two needs.
void SetupGUITextureProperties(ShaderKit::PropertySheet* sheet, Texture* texture);
