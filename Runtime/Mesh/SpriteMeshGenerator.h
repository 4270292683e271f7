#pragma once
// Geometry of a sprite's opaque pixels: outline paths (a 2D polygon
// collider's points), a triangle mesh covering the opaque area (a sprite's
// render data format) and the pixel rectangle bounding the outlines, from
// the sprite's rectangle of its texture. Runs when a shape is asked for,
// never per frame; every call owns its buffers. Main thread.
#include <vector>
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Polygon2D.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Mesh/SpriteOutline.h"

class Texture2D;

// Scale and origin of the mapping from block pixels to sprite-local units:
// local = (pixel * scale... ) as (p - origin) / scale.
struct SpriteMeshMapping
{
    float scaleX = 0.0f, originX = 0.0f, scaleY = 0.0f, originY = 0.0f;
};

// What GenerateSpriteMesh fills; null members are not asked for. The caller
// keeps them. vertices and indices go together.
struct SpriteMeshOutputs
{
    Polygon2D* paths = nullptr;
    dynamic_array<SpriteVertex>* vertices = nullptr;
    dynamic_array<UInt16>* indices = nullptr;
    Rectf* pixelRect = nullptr;
    SpriteMeshMapping* mapping = nullptr;
};

// Outlines and mesh of the sprite's rect (texture pixels) of texture. A
// missing texture touches nothing; unreadable pixels report "Sprite outline
// generation failed - could not read texture pixel data. Did you forget to
// make the texture readable?" and touch nothing. detail in [0, 1] (negative:
// automatic), alpha above cutoff is opaque, extrusion 0..32 grows the mask
// (0 by one pixel; above 32 or negative: 32). A rect starting at or past the
// texture's size has no opaque pixels; a negative start is clamped to 0;
// pixelsPerUnit <= 0 is taken as 100 with an error.
void GenerateSpriteMesh(PPtr<Texture2D> texture, float pixelsPerUnit, const Rectf& rect, const Vector2f& offset,
                        float detail, int alphaCutoff, bool detectHoles, int extrusion, int mode,
                        const SpriteMeshOutputs& outputs);

// The same over a texture image already read (textureWidth x textureHeight
// RGBA pixels, row 0 first; the caller keeps it).
void GenerateSpriteMeshFromImage(const UInt8* rgba, int textureWidth, int textureHeight, float pixelsPerUnit,
                                 const Rectf& rect, const Vector2f& offset, float detail, int alphaCutoff,
                                 bool detectHoles, int extrusion, int mode, const SpriteMeshOutputs& outputs);

// Triangles covering the outlines (non-zero winding, counter-clockwise),
// vertices merged within 1e-5 and rounded to whole units. With no outline
// the outputs are left as they are.
void TessellateSpriteOutlines(const SpriteOutlineSet& set, std::vector<Vector2f>& vertices,
                              std::vector<UInt32>& indices);

// The rectangle around every outline's clamped bounds; false without outlines.
bool SpriteOutlinesBoundingRect(const SpriteOutlineSet& set, Rectf& rect);

// pixelsPerUnit, or 100 with an error when it is not above 0.
float ValidSpritePixelsPerUnit(float pixelsPerUnit);
