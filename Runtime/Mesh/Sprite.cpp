/*
 * Builds a sprite's render mesh from its rectangle in texture pixels, either as a quad or as a
 * tight mesh around the opaque area, and derives bounds and outlines from the same data. Positions
 * are in units: pixels relative to an origin, divided by the pixels per unit. That origin is the
 * rectangle's centre plus m_Offset, and MakeQuad and MakeTightMesh must agree on it or texture
 * coordinates would drift from positions. Both replace the contents of m_RD, which GetView exposes
 * without copying.
 */
#include "Runtime/Mesh/Sprite.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/Mesh/SpriteMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"

IMPLEMENT_OBJECT_CLASS(Sprite)

SpriteRenderData SpriteRenderMesh::GetView() const
{
    // The view borrows the vectors' storage, so it is valid only until the mesh is rebuilt, reset
    // or destroyed.
    SpriteRenderData view;
    view.vertices = vertices.data();
    view.vertexCount = int(vertices.size());
    view.indices = indices.data();
    view.indexCount = int(indices.size());
    return view;
}

Sprite::Sprite(MemLabelId label, int mode) : NamedObject(label, mode) {}

Sprite::~Sprite() {}

void Sprite::Reset()
{
    NamedObject::Reset();
    m_Rect = Rectf();
    m_Offset = Vector2f(0.0f, 0.0f);
    m_RD.texture = PPtr<Texture2D>();
    m_RD.vertices.clear();
    m_RD.indices.clear();
    m_PixelsToUnits = 100.0f;
    m_Extrude = 1;
}

void Sprite::CheckConsistency()
{
    NamedObject::CheckConsistency();
    m_PixelsToUnits = ValidSpritePixelsPerUnit(m_PixelsToUnits);
}

// The value is validated on reading as well as in CheckConsistency, because the functions below
// divide by it.
float Sprite::GetPixelsToUnits() const { return ValidSpritePixelsPerUnit(m_PixelsToUnits); }

void Sprite::MakeQuad()
{
    const float ppu = GetPixelsToUnits();
    float tw = 0.0f, th = 0.0f;
    if (Texture2D* texture = m_RD.texture.Dereference())
    {
        tw = float(texture->GetDataWidth());
        th = float(texture->GetDataHeight());
    }
    // The origin lies offset pixels from the rectangle's centre.
    const float ox = m_Rect.x + m_Rect.width * 0.5f + m_Offset.x;
    const float oy = m_Rect.y + m_Rect.height * 0.5f + m_Offset.y;
    m_RD.vertices.clear();
    m_RD.indices.clear();
    const float xs[2] = {m_Rect.x, m_Rect.GetXMax()};
    const float ys[2] = {m_Rect.y, m_Rect.GetYMax()};
    // Corners are pushed as bottom left, bottom right, top left, top right; the index list below
    // relies on this order.
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
        {
            SpriteVertexRecord v;
            v.position = Vector3f((xs[i] - ox) / ppu, (ys[j] - oy) / ppu, 0.0f);
            // A rectangle from x 32 to 96 in a texture 128 wide gets u from 0.25 to 0.75. Without
            // a texture the corners span 0 to 1.
            v.uv = Vector2f(tw > 0.0f ? xs[i] / tw : float(i), th > 0.0f ? ys[j] / th : float(j));
            m_RD.vertices.push_back(v);
        }
    // Clockwise (y up), as the tight meshes are.
    for (UInt16 index : {UInt16(0), UInt16(2), UInt16(1), UInt16(1), UInt16(2), UInt16(3)})
        m_RD.indices.push_back(index);
}

void Sprite::MakeTightMesh(float detail, int alphaCutoff, bool detectHoles)
{
    dynamic_array<SpriteVertex> vertices(kMemTempAlloc);
    dynamic_array<UInt16> indices(kMemTempAlloc);
    SpriteMeshOutputs out;
    out.vertices = &vertices;
    out.indices = &indices;
    GenerateSpriteMesh(m_RD.texture, GetPixelsToUnits(), m_Rect, m_Offset, detail, alphaCutoff, detectHoles,
                       m_Extrude, 1, out);
    // With no triangles generated the previous mesh is kept, since m_RD has not been touched yet.
    if (indices.empty())
        return;
    Texture2D* texture = m_RD.texture.Dereference();
    const float tw = texture != nullptr ? float(texture->GetDataWidth()) : 0.0f;
    const float th = texture != nullptr ? float(texture->GetDataHeight()) : 0.0f;
    const float ppu = GetPixelsToUnits();
    const float ox = m_Rect.x + m_Rect.width * 0.5f + m_Offset.x;
    const float oy = m_Rect.y + m_Rect.height * 0.5f + m_Offset.y;
    // Vertices are converted one for one and in order, so the generated indices stay valid
    // unchanged.
    m_RD.vertices.clear();
    for (const SpriteVertex& v : vertices)
    {
        SpriteVertexRecord r;
        r.position = v.position;
        // Texture coordinates from the position back in texture pixels.
        float px = v.position.x * ppu + ox, py = v.position.y * ppu + oy;
        r.uv = Vector2f(tw > 0.0f ? px / tw : 0.0f, th > 0.0f ? py / th : 0.0f);
        m_RD.vertices.push_back(r);
    }
    m_RD.indices.assign(indices.begin(), indices.end());
}

// Bounds come from the rectangle, not the mesh, so a tight mesh does not shrink them. With 200 x
// 100 pixels, 100 pixels per unit, an offset of (10, 0) and no shift, x runs from -1.1 to 0.9:
// centre -0.1, half size 1. The fixed z range of -0.1 to 0.1 gives the flat sprite some depth.
AABB CalculateSpriteBounds(const Sprite& sprite, float dx, float dy)
{
    const float ppu = sprite.GetPixelsToUnits();
    const Rectf& rect = sprite.GetRect();
    const Vector2f& offset = sprite.GetOffset();
    const float w = rect.width / ppu, h = rect.height / ppu;
    const float ox = offset.x / ppu, oy = offset.y / ppu;
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    auto add = [&](float x, float y, float z) {
        lo = Vector3f(std::min(lo.x, x), std::min(lo.y, y), std::min(lo.z, z));
        hi = Vector3f(std::max(hi.x, x), std::max(hi.y, y), std::max(hi.z, z));
    };
    add(dx - w * 0.5f - ox, dy - h * 0.5f - oy, -0.1f);
    add(dx + w * 0.5f - ox, dy + h * 0.5f - oy, 0.1f);
    return AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// Position, colour and the first texture coordinate are included whatever the shader reads; normal
// and tangent only if its source map asks for them. Other requested channels are dropped.
UInt32 GetSpriteVertexChannels(const ChannelAssigns& channels)
{
    const UInt32 optional = (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);
    const UInt32 always = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    return (channels.GetSourceMap() & optional) | always;
}

void GenerateSpriteOutline(const Sprite& sprite, float detail, int alphaCutoff, bool detectHoles, Polygon2D& out,
                           int extrusion)
{
    // A negative extrusion selects the sprite's own value, while 0 is passed on as an explicit
    // zero.
    if (extrusion < 0)
        extrusion = sprite.GetExtrude();
    SpriteMeshOutputs outputs;
    outputs.paths = &out;
    const SpriteRenderMesh& rd = sprite.GetRenderData();
    GenerateSpriteMesh(rd.texture, sprite.GetPixelsToUnits(), sprite.GetRect(), sprite.GetOffset(), detail,
                       alphaCutoff, detectHoles, extrusion, 1, outputs);
}

void GenerateFromSprite(Polygon2D& polygon, const Sprite& sprite, const Vector2f& offset, float detail,
                        int alphaCutoff, bool detectHoles)
{
    // Earlier paths are discarded first. The outline is then made with zero extrusion instead of
    // the sprite's own setting, and the offset is added to each point afterwards, in the outline's
    // units.
    polygon.Clear();
    GenerateSpriteOutline(sprite, detail, alphaCutoff, detectHoles, polygon, 0);
    if (offset.x == 0.0f && offset.y == 0.0f)
        return;
    for (Polygon2D::Path& path : polygon.m_Paths)
        for (Vector2f& p : path)
            p += offset;
}
