// The text sprite's rebuild: glyph quads with their shadow or outline copies, uploaded with 16-bit indices,
// centred on the object's origin, an anchored edge kept and the collider sized to the text.

#include "Game/Sprites/MeshSprites/MeshTextSprite.h"
#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Prelude.h"

#include <string>

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;

namespace {

// Six indices per quad, two triangles sharing the diagonal from corner 0 to corner 2.
void TextMeshFillIndices(managed::Array<int32_t>& out, bool textOrder)
{
    // A remainder below six is left unwritten. Twelve entries make two quads; the second starts at
    // corner 4 and fills slots 6 to 11, in text order with 4, 5, 6, 6, 7, 4.
    const int32_t quads = out.GetLength() / 6;
    for (int32_t quad = 0; quad < quads; ++quad)
    {
        const int32_t q = quad * 4;
        int32_t* slot = out.begin() + quad * 6;
        if (textOrder)
        {
            slot[0] = q, slot[1] = q + 1, slot[2] = q + 2, slot[3] = q + 2, slot[4] = q + 3, slot[5] = q;
        }
        else
        {
            slot[0] = q, slot[1] = q + 3, slot[2] = q + 1, slot[3] = q + 2, slot[4] = q + 3, slot[5] = q;
        }
    }
}

} // namespace

// Works on the base's arrays and leaves triangles as they were unless vertices and uvs match in
// length, form whole quads and stay under the vertex limit. Eight vertices give 8 / 2 * 3 = 12
// indices.
void MeshTextSprite::BuildTriangles()
{
    const int32_t k = vertices ? vertices->GetLength() : 0;
    if (k <= 0 || !uvs || uvs->GetLength() != k || k % 4 != 0 || k >= kMaxVertices)
        return;
    triangles = managed::Array<int32_t>::Create(k / 2 * 3);
    TextMeshFillIndices(*triangles, static_cast<bool>(font));
}

// Appends to the lists without clearing them. One glyph quad grows from 4 vertices to 8 with a
// shadow and to 20 with an outline, so at a limit of 65000 vertices UploadBuffers already refuses
// 3250 outlined glyphs.
void MeshTextSprite::Fill(Ref<Vector3List> verts, Ref<Vector2List> uvsOut, Ref<ColorList> cols)
{
    if (!font)
        return;
    if (!verts)
        VelmoEngine::ThrowNullReference();
    const int32_t start = verts->count;
    const Vector2 printed = get_PrintedSize();
    const int32_t width = VelmoEngine::Mathf::RoundToInt(printed.x * static_cast<float>(FontSize()));
    font->EmitGlyphs(get_ProcessedText(), color, verts, uvsOut, cols, supportEncoding, symbolTint, alignment, width,
                     glyphScale);
    // Sent after the glyphs are in and before the copies are made; end is read below, so vertices
    // a receiver appends get the effect too.
    if (Ref<VelmoEngine::GameObject> owner = get_gameObject())
        owner->BroadcastMessage(Str(SpriteStrings::kTextSpriteFilledMessage),
                                VelmoEngine::SendMessageOptions::DontRequireReceiver);
    const Vector3 scale = get_transform()->get_localScale();
    if (effect == Effect::None || scale.x == 0.0f || scale.y == 0.0f)
        return;
    const int32_t end = verts->count;
    const float p = FontPixel();
    ApplyShadow(verts, uvsOut, cols, start, end, p, -p);
    if (effect != Effect::Outline)
        return;
    // Each pass turns the glyphs the previous one appended into its copy and appends the glyphs again.
    const float passes[3][2] = {{-p, p}, {p, p}, {-p, -p}};
    int32_t from = end;
    for (const auto& offset : passes)
    {
        // Read before the call, which lengthens the list: for one glyph starting at 0, the passes
        // cover 4 to 8, 8 to 12 and 12 to 16, and the glyph itself ends at 16 to 20, after its
        // copies.
        const int32_t to = verts->count;
        ApplyShadow(verts, uvsOut, cols, from, to, offset[0], offset[1]);
        from = to;
    }
}

void MeshTextSprite::ApplyShadow(Ref<Vector3List> verts, Ref<Vector2List> uvsOut, Ref<ColorList> cols,
                                 int32_t start, int32_t end, float x, float y)
{
    if (!verts || !uvsOut || !cols)
        VelmoEngine::ThrowNullReference();
    Color shadow = effectColor;
    // The effect fades with the text: an effect alpha of 0.8 on a text alpha of 0.5 gives 0.4.
    shadow.a = effectColor.a * color.a;
    // The bound is the end passed in, not the list's count, which grows by one each turn and would
    // keep the loop running.
    for (int32_t i = start; i < end; ++i)
    {
        // Copied out first: an Add may move the storage.
        const Vector3 v = (*verts)[i];
        const Vector2 u = (*uvsOut)[i];
        const Color c = (*cols)[i];
        verts->Add(v);
        uvsOut->Add(u);
        cols->Add(c);
        (*verts)[i] = Vector3(v.x + x, v.y + y, v.z);
        (*cols)[i] = shadow;
    }
}

void MeshTextSprite::WriteGeometry(Ref<Vector3List> verts, Ref<Vector2List> uvsOut, Ref<ColorList> cols,
                                   Ref<Vector3List> norms, Ref<Vector4List> tans)
{
    geometry->AppendTo(verts, uvsOut, cols, norms, tans);
}

void MeshTextSprite::UpdateGeometry(Matrix4x4 matrix, bool generate)
{
    // Returning here leaves changed raised, so the fill happens on a later call that finds a
    // material.
    if (IsNone(get_Material()))
        return;
    const Matrix4x4 toMesh = Matrix4x4::op_Multiply(matrix, get_transform()->get_localToWorldMatrix());
    if (changed)
    {
        // Lowered before Fill: a receiver of its message that writes a drawing property raises the
        // flag again, and lowering it afterwards would lose that request.
        changed = false;
        geometry->Clear();
        Fill(geometry->vertices, geometry->uvs, geometry->colors);
        if (geometry->get_HasGeometry())
            geometry->TransformVertices(toMesh, generate);
    }
    else if (geometry->get_HasGeometry())
        geometry->TransformVertices(toMesh, generate);
}

void MeshTextSprite::FillAndUpload(Ref<VelmoEngine::Material>)
{
    const Ref<Vector3List> norms = generateNormals ? normalList : Ref<Vector3List>();
    const Ref<Vector4List> tans = generateNormals ? tangentList : Ref<Vector4List>();
    WriteGeometry(vertexList, uvList, colorList, norms, tans);
    if (vertexList->count > 0)
    {
        // A refused upload leaves the mesh cleared: centring would put the vertices back with the old indices.
        if (UploadBuffers(vertexList, norms, tans, uvList, colorList))
            ApplyMeshAndCenter(Vector3());
    }
    else if (font && meshFilter)
    {
        // Nothing to draw (an empty text, only spaces, glyphs the font lacks): the old text must not stay.
        if (Ref<VelmoEngine::Mesh> shown = get_Mesh(); IsSome(shown))
            shown->Clear();
    }
    // The lists are a staging area for one upload. They are emptied last because
    // ApplyMeshAndCenter still reads them, and emptied at all because WriteGeometry appends.
    vertexList->Clear();
    normalList->Clear();
    tangentList->Clear();
    uvList->Clear();
    colorList->Clear();
}

void MeshTextSprite::CacheMeshComponents()
{
    if (!meshFilter)
        meshFilter = FindMeshFilter();
    if (!meshRenderer)
        meshRenderer = VelmoEngine::As<VelmoEngine::MeshRenderer>(get_renderer());
}

bool MeshTextSprite::UploadBuffers(Ref<Vector3List> verts, Ref<Vector3List> norms, Ref<Vector4List> tans,
                                   Ref<Vector2List> uvsIn, Ref<ColorList> cols)
{
    CacheMeshComponents();
    if (!verts || !uvsIn || !cols)
        return false;
    const int32_t k = verts->count;
    if (k <= 0 || uvsIn->count != k || cols->count != k || k % 4 != 0)
        return false;
    Ref<VelmoEngine::Mesh> target = meshFilter ? get_Mesh() : Ref<VelmoEngine::Mesh>();
    if (k >= kMaxVertices)
    {
        if (IsSome(target))
            target->Clear();
        VelmoEngine::Debug::LogError(std::string(SpriteStrings::kTextSpriteTooManyVertices) + std::to_string(k));
        return false;
    }
    const int32_t count = k / 2 * 3;
    bool madeIndices = false;
    // The index pattern depends only on the number of quads, so a new text with as many vertices
    // keeps the array: 8 vertices always need the same 12 indices.
    if (!indices || indices->GetLength() != count)
    {
        indices = managed::Array<int32_t>::Create(count);
        TextMeshFillIndices(*indices, true);
        madeIndices = true;
    }
    if (IsNone(target))
        return false;
    // Cleared before the new vertices go in, so that a shorter text never meets indices that point
    // past its last vertex.
    target->Clear();
    target->set_vertices(verts->ToArray());
    if (norms)
        target->set_normals(norms->ToArray());
    if (tans)
        target->set_tangents(tans->ToArray());
    target->set_uv(uvsIn->ToArray());
    target->set_colors(cols->ToArray());
    // A reused array isn't sent here: after Clear the mesh has no triangles until
    // ApplyMeshAndCenter sets them, so that call has to follow a true answer.
    if (madeIndices)
        target->set_triangles(indices);
    target->RecalculateBounds();
    AssignSharedMesh();
    return true;
}

void MeshTextSprite::ApplyMeshAndCenter(Vector3 centre)
{
    CacheMeshComponents();
    Ref<VelmoEngine::Mesh> target = meshFilter ? get_Mesh() : Ref<VelmoEngine::Mesh>();
    if (IsNone(target))
        return;
    const int32_t k = vertexList->count;
    ArrayOf<Vector3> placed = vertexList->ToArray();
    target->set_vertices(placed);
    fittedVertices = placed;
    target->set_triangles(indices);
    if (uvList->count == k)
        target->set_uv(uvList->ToArray());
    if (normalList->count == k)
        target->set_normals(normalList->ToArray());
    if (colorList->count == k)
        target->set_colors(colorList->ToArray());
    target->set_tangents(tangentList->ToArray());
    target->RecalculateBounds();

    // Needs the bounds just recalculated. Vertices from x 0 to 10 around a centre of 0 give an
    // offset of 5 and end at -5 to 5.
    const Vector3 offset = Vector3::op_Subtraction(target->get_bounds().center, centre);
    ArrayOf<Vector3> centred = target->get_vertices();
    for (Vector3& v : *centred)
        v = Vector3::op_Subtraction(v, offset);
    target->set_vertices(centred);
    fittedVertices = centred;
    target->RecalculateBounds();

    const VelmoEngine::Bounds box = target->get_bounds();
    Ref<VelmoEngine::Transform> place = get_transform();
    // The object moves, not the vertices, and an edge of 0 stands for no anchor. At x 10 with
    // extents 3 and a right edge of 12, the text reaches 13, so x drops by 1 to 9.
    Vector3 position = place->get_position();
    // The bounds are local units, added to the world x unscaled.
    if (alignment == LineAlignment::Right && rightEdgeX != 0.0f)
    {
        position.x -= (position.x + box.center.x + box.extents.x) - rightEdgeX;
        place->set_position(position);
    }
    else if (alignment == LineAlignment::Left && leftEdgeX != 0.0f)
    {
        position.x -= (position.x + box.center.x - box.extents.x) - leftEdgeX;
        place->set_position(position);
    }
    // Extents are half sizes, hence the factor 2: (3, 1, 0) gives a collider of (6, 2, 0). An
    // object without a box collider is left alone.
    if (Ref<VelmoEngine::BoxCollider> collider = GetComponent<VelmoEngine::BoxCollider>();
        IsSome(collider))
        collider->set_size(Vector3::Scale(Vector3(2.0f, 2.0f, 2.0f), box.extents));
    AssignSharedMesh();
}

float MeshTextSprite::MaxX(ArrayOf<Vector3> verts)
{
    if (!verts)
        VelmoEngine::ThrowNullReference();
    // Seeded with the first vertex rather than 0, so that a text wholly left of the origin works:
    // -5 and -2 give -2.
    float most = (*verts)[0].x;
    for (const Vector3& v : *verts)
        most = v.x > most ? v.x : most;
    return most;
}

float MeshTextSprite::MinX(ArrayOf<Vector3> verts)
{
    if (!verts)
        VelmoEngine::ThrowNullReference();
    float least = (*verts)[0].x;
    for (const Vector3& v : *verts)
        least = v.x < least ? v.x : least;
    return least;
}

Ref<VelmoEngine::Mesh> MeshTextSprite::NextMesh(bool& rebuild, int32_t vertexCount)
{
    // Flipping first makes two calls in a row hand out different meshes.
    useMeshA = !useMeshA;
    Ref<VelmoEngine::Mesh>& slot = useMeshA ? meshA : meshB;
    if (IsNone(slot))
    {
        slot = VelmoEngine::Mesh::Create();
        slot->set_hideFlags(VelmoEngine::HideFlags::DontSave);
        rebuild = true;
    }
    else if (slot->get_vertexCount() != vertexCount || rebuild)
    {
        // rebuild is an input as well: a caller's true forces this clear. It is never set to false
        // here, and when it stays false the mesh keeps its contents.
        slot->Clear();
        rebuild = true;
    }
    return slot;
}

void MeshTextSprite::AlignToPoint(Vector3 point, float a, float b)
{
    if (!vertices)
        VelmoEngine::ThrowNullReference();
    Ref<VelmoEngine::Transform> place = get_transform();
    const Vector3 d = Vector3::op_Subtraction(place->TransformPoint(point), place->TransformPoint((*vertices)[0]));
    // Only the y of d counts. The x is the design x scaled by a / b, so 6 with a 4 and b 3 becomes
    // 8; b must not be 0.
    place->set_position(Vector3(designPosition.x * a / b, designPosition.y + d.y, designPosition.z));
}

} // namespace Game
