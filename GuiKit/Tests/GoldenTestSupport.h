#pragma once
// Golden buffers written out by hand for the controls' render tests, on the atlas fixture of RenderTestSupport.h
// (an 80 x 40 texture; "plain" at (0, 0.5, 0.5, 0.5) and "bordered" at (0.5, 0.5, 0.5, 0.5), both 40 x 20 px, the
// latter with a 4 px border: 4 / 80 = 0.05 across and 4 / 40 = 0.1 up) and the recording font (8 x 16 px glyphs).
//
//   GoldenBuffer golden = goldentest::Bordered(0, 0, 100, 30, color);    // the background, nine-sliced
//   goldentest::AddQuad(golden, 2, -5, 98, -20, goldentest::kPlainUV, color); // a row sprite after it
//   goldentest::AddGlyphs(text, 4, -2, 3, ink, ink);                     // "abc" from (4, -2)
//   EXPECT_TRUE(GuiKit::RenderTest::BufferMatches(buffer, golden));
//
// Positions are the buffer's, in pixels at a unit per pixel (Scaled for another unit): x right, y up from the
// control's pivot.

#include "GuiKit/Controls/dfNineSliceSprite.h"
#include "GuiKit/Tests/RenderTestSupport.h"

#include <vector>

namespace goldentest {

using GuiKit::RenderTest::GoldenBuffer;
using VelmoEngine::Color32;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// The sixteen texture coordinates of "bordered", corner cells upper-left, upper-right, lower-left, lower-right.
inline const std::vector<Vector2> kBorderedUV = {
    {0.5f, 1},    {0.55f, 1},    {0.55f, 0.9f}, {0.5f, 0.9f}, {0.95f, 1},    {1, 1},    {1, 0.9f}, {0.95f, 0.9f},
    {0.5f, 0.6f}, {0.55f, 0.6f}, {0.55f, 0.5f}, {0.5f, 0.5f}, {0.95f, 0.6f}, {1, 0.6f}, {1, 0.5f}, {0.95f, 0.5f}};
// "plain"'s corners: upper-left, upper-right, lower-right, lower-left.
inline const std::vector<Vector2> kPlainUV = {{0, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0.5f}};

// "bordered" nine-sliced at (w, h) with its upper-left corner at (x, y), all whole pixels. Which cell each of the
// 54 indices covers is the builder's choice (its own tests check coverage and winding).
inline GoldenBuffer Bordered(float x, float y, float w, float h, Color32 color)
{
    GoldenBuffer out;
    out.vertices = {{0, 0, 0},         {4, 0, 0},     {4, -4, 0},        {0, -4, 0},    {w - 4, 0, 0},
                    {w, 0, 0},         {w, -4, 0},    {w - 4, -4, 0},    {0, 4 - h, 0}, {4, 4 - h, 0},
                    {4, -h, 0},        {0, -h, 0},    {w - 4, 4 - h, 0}, {w, 4 - h, 0}, {w, -h, 0},
                    {w - 4, -h, 0}};
    for (Vector3& v : out.vertices)
        v = Vector3(v.x + x, v.y + y, 0);
    out.uv = kBorderedUV;
    out.colors.assign(16, color);
    out.indices.assign(GuiKit::dfNineSliceSprite::TriangleIndices.begin(),
                       GuiKit::dfNineSliceSprite::TriangleIndices.end());
    return out;
}

// The golden at u world units per pixel: every position times u (whole pixels stay on the u grid).
inline GoldenBuffer Scaled(GoldenBuffer golden, float u)
{
    for (Vector3& v : golden.vertices)
        v = Vector3(v.x * u, v.y * u, v.z * u);
    return golden;
}

// Appends another golden's geometry after out's, its indices moved past out's vertices.
inline void Append(GoldenBuffer& out, const GoldenBuffer& more)
{
    const int32_t base = static_cast<int32_t>(out.vertices.size());
    out.vertices.insert(out.vertices.end(), more.vertices.begin(), more.vertices.end());
    out.uv.insert(out.uv.end(), more.uv.begin(), more.uv.end());
    out.colors.insert(out.colors.end(), more.colors.begin(), more.colors.end());
    for (int32_t index : more.indices)
        out.indices.push_back(base + index);
}

// Appends a sprite quad (upper-left, upper-right, lower-right, lower-left) with the kit's winding (0 1 3, 3 1 2).
inline void AddQuad(GoldenBuffer& out, float left, float top, float right, float bottom,
                    const std::vector<Vector2>& uv, Color32 color)
{
    const int32_t base = static_cast<int32_t>(out.vertices.size());
    for (int32_t i : {0, 1, 3, 3, 1, 2})
        out.indices.push_back(base + i);
    out.vertices.insert(out.vertices.end(), {{left, top, 0}, {right, top, 0}, {right, bottom, 0}, {left, bottom, 0}});
    out.uv.insert(out.uv.end(), uv.begin(), uv.end());
    out.colors.insert(out.colors.end(), 4, color);
}

// Appends count recording-font glyphs from (x, top) on, 8 px apart, spanning top to bottom with the texture rows
// vTop to vBottom (a glyph cut at an edge keeps the part of its texture that is left); indices 0 1 2, 0 2 3.
inline void AddCutGlyphs(GoldenBuffer& out, float x, float top, float bottom, int count, Color32 color, float vTop,
                         float vBottom)
{
    for (int i = 0; i < count; ++i, x += 8)
    {
        const int32_t base = static_cast<int32_t>(out.vertices.size());
        for (int32_t k : {0, 1, 2, 0, 2, 3})
            out.indices.push_back(base + k);
        out.vertices.insert(out.vertices.end(), {{x, top, 0}, {x + 8, top, 0}, {x + 8, bottom, 0}, {x, bottom, 0}});
        out.uv.insert(out.uv.end(), {{0, vTop}, {1, vTop}, {1, vBottom}, {0, vBottom}});
        out.colors.insert(out.colors.end(), 4, color);
    }
}

// Whole glyphs, 16 px high; the upper corners take the text colour, the lower ones the gradient's.
inline void AddGlyphs(GoldenBuffer& out, float x, float top, int count, Color32 upper, Color32 lower)
{
    AddCutGlyphs(out, x, top, top - 16, count, upper, 1, 0);
    for (size_t i = out.colors.size() - static_cast<size_t>(count) * 4; i < out.colors.size(); i += 4)
        out.colors[i + 2] = out.colors[i + 3] = lower;
}

} // namespace goldentest
