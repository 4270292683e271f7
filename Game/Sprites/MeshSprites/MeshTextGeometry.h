#pragma once
// The geometry of one text mesh between its layout and its upload: the glyph quads' corners, texture coordinates
// and colours as the glyph emission appends them, those corners moved into mesh space, and the one normal and
// tangent all the flat quads share. A text sprite owns one for its life; a rebuild reuses the lists' storage.

#include "Game/Sprites/Kit/BetterList.h"
#include "Game/Sprites/SpritesImage.h"

#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Matrix4x4.h"
#include "ScriptApi/Math/Vector.h"

#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

namespace Game {

// Managed "MeshTextGeometry".
class MeshTextGeometry final : public managed::Object
{
    VELMO_MEMBERS(MeshTextGeometry)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, vertices, uvs, colors, transformed, normal,
        tangent)
    VELMO_GETTERS(HasGeometry, IsTransformed)
    VELMO_METHODS(Clear, TransformVertices, AppendTo)

public:
    using Vector3List = BetterList<VelmoEngine::Vector3>;
    using Vector2List = BetterList<VelmoEngine::Vector2>;
    using ColorList = BetterList<VelmoEngine::Color>;
    using Vector4List = BetterList<VelmoEngine::Vector4>;

    MeshTextGeometry();

    // At least one vertex.
    bool get_HasGeometry() const;
    // As many transformed vertices as vertices, and at least one.
    bool get_IsTransformed() const;

    // Empties the four lists; their storage stays.
    void Clear();
    // Refills transformed with the vertices as points through the matrix's affine part, and sets the shared
    // normal (-z) and tangent (+x, w -1) through it, normalized. Without vertices only transformed is emptied.
    // generateNormals changes nothing: the normal and tangent are always taken.
    void TransformVertices(VelmoEngine::Matrix4x4 matrix, bool generateNormals);
    // Appends the transformed vertices with their UVs and colours; with a normal list, the normal and tangent
    // once per vertex too (then the tangent list must be given). A missing UV or colour entry raises the list's
    // exception.
    void AppendTo(managed::Ref<Vector3List> outVertices, managed::Ref<Vector2List> outUvs,
                  managed::Ref<ColorList> outColors, managed::Ref<Vector3List> outNormals,
                  managed::Ref<Vector4List> outTangents);

    // In this order.
    managed::Ref<Vector3List> vertices;
    managed::Ref<Vector2List> uvs;
    managed::Ref<ColorList> colors;
    managed::Ref<Vector3List> transformed;
    VelmoEngine::Vector3 normal;
    VelmoEngine::Vector4 tangent;
};

} // namespace Game
