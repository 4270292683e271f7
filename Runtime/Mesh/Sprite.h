#pragma once
// Sprite (class 213, base NamedObject): a rectangle of a texture drawn as a
// small mesh (its render data: the texture, vertices with positions and
// texture coordinates, 16-bit triangle indices), with its origin and scale.
// Sprite renderers draw it; 2D polygon colliders fit themselves to its
// outline. The sprite owns its render data. Main thread.
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Polygon2D.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/GfxDevice/VertexData.h"

class ChannelAssigns;
class Texture2D;

// A sprite vertex with its serialized form ("pos", "uv"); the same bytes as SpriteVertex.
struct SpriteVertexRecord : SpriteVertex
{
    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(position, "pos");
        transfer.Transfer(uv, "uv");
    }
};
static_assert(sizeof(SpriteVertexRecord) == sizeof(SpriteVertex) && sizeof(SpriteVertex) == 20,
              "sprite vertices are 20-byte records");

// What draws a sprite: the texture and the mesh ("SpriteRenderData").
struct SpriteRenderMesh
{
    PPtr<Texture2D> texture;
    dynamic_array<SpriteVertexRecord> vertices = dynamic_array<SpriteVertexRecord>(kMemSprites);
    dynamic_array<UInt16> indices = dynamic_array<UInt16>(kMemSprites);

    // The device's view of the mesh (valid while the sprite is unchanged).
    SpriteRenderData GetView() const;

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
    }
};

class Sprite : public NamedObject
{
    DECLARE_OBJECT_CLASS(Sprite, NamedObject, kSpriteClassID)
public:
    Sprite(MemLabelId label, int mode);
    ~Sprite() override;

    // Empty rectangle and mesh, 100 pixels per unit, extrusion 1.
    void Reset() override;
    // Pixels per unit at or below 0 (or not a number) becomes 100, with an error.
    void CheckConsistency() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // No copy: the sprite's own render data.
    const SpriteRenderMesh& GetRenderData() const { return m_RD; }
    SpriteRenderMesh& GetRenderData() { return m_RD; }

    const Rectf& GetRect() const { return m_Rect; }
    void SetRect(const Rectf& rect) { m_Rect = rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    void SetOffset(const Vector2f& offset) { m_Offset = offset; }
    // At or below 0 reads as 100, with an error.
    float GetPixelsToUnits() const;
    void SetPixelsToUnits(float pixelsToUnits) { m_PixelsToUnits = pixelsToUnits; }
    int GetExtrude() const { return m_Extrude; }
    void SetExtrude(int extrude) { m_Extrude = extrude; }

    // A texture-sized quad over the rectangle: four vertices around the origin
    // with the rectangle's texture coordinates, two triangles.
    void MakeQuad();
    // The tight mesh of the opaque pixels (GenerateSpriteMesh; the texture must be readable).
    void MakeTightMesh(float detail, int alphaCutoff, bool detectHoles);

    // The last buffer-write token of a batch that copied the sprite's mesh.
    void MarkUsedByBatch(UInt32 token)
    {
        m_BatchToken = token;
        m_UsedByBatch = true;
    }
    bool IsUsedByBatch() const { return m_UsedByBatch; }
    UInt32 GetBatchToken() const { return m_BatchToken; }

private:
    Rectf m_Rect;
    Vector2f m_Offset;
    SpriteRenderMesh m_RD;
    float m_PixelsToUnits = 100.0f;
    SInt32 m_Extrude = 1;
    UInt32 m_BatchToken = 0;
    bool m_UsedByBatch = false;
};

template<class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_RD, "m_RD");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Extrude, "m_Extrude");
}

// The sprite's local box: its rectangle in units around the origin moved by
// (dx, dy), z from -0.1 to 0.1.
AABB CalculateSpriteBounds(const Sprite& sprite, float dx = 0.0f, float dy = 0.0f);

// Channels a sprite draw fills: position, colour and uv0 always, normal and
// tangent when the pass asks for them.
UInt32 GetSpriteVertexChannels(const ChannelAssigns& channels);

// Sets out's paths to the sprite's outlines (sprite-local units, one path
// per outline). A negative extrusion takes the sprite's own. Nothing without
// a texture; unreadable pixels report the error and leave out as it was.
void GenerateSpriteOutline(const Sprite& sprite, float detail, int alphaCutoff, bool detectHoles, Polygon2D& out,
                           int extrusion);

// Replaces the polygon's paths by the sprite's outline, each point moved by offset.
void GenerateFromSprite(Polygon2D& polygon, const Sprite& sprite, const Vector2f& offset, float detail,
                        int alphaCutoff, bool detectHoles);
