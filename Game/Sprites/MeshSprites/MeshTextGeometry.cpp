/*
 * Carries a text's glyph corners from layout to upload. The glyph emission fills vertices, uvs and
 * colors in step; TransformVertices then writes the moved corners to transformed, and AppendTo
 * copies those out with the uvs and colors found at the same index. The order matters: AppendTo
 * appends nothing until a transform has produced corners, and corners emitted later stay out until
 * the next transform.
 */
#include "Game/Sprites/MeshSprites/MeshTextGeometry.h"

#include "Game/Sprites/SpriteStrings.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace Game {

using VelmoEngine::Vector3;
using VelmoEngine::Vector4;

MeshTextGeometry::MeshTextGeometry()
    : vertices(managed::New<Vector3List>()), uvs(managed::New<Vector2List>()), colors(managed::New<ColorList>()),
      transformed(managed::New<Vector3List>())
{
}

bool MeshTextGeometry::get_HasGeometry() const
{
    return vertices && vertices->count > 0;
}

bool MeshTextGeometry::get_IsTransformed() const
{
    // Only the counts are compared: 4 corners emitted after a transform of 8 give 12 against 8, so
    // false, while a corner changed in place goes unnoticed.
    return transformed && transformed->count > 0 && vertices && transformed->count == vertices->count;
}

void MeshTextGeometry::Clear()
{
    // A field a script set to null is passed over, as a list never made.
    if (vertices)
        vertices->Clear();
    if (uvs)
        uvs->Clear();
    if (colors)
        colors->Clear();
    if (transformed)
        transformed->Clear();
}

void MeshTextGeometry::TransformVertices(VelmoEngine::Matrix4x4 matrix, bool generateNormals)
{
    (void)generateNormals;
    if (!transformed)
        transformed = managed::New<Vector3List>();
    // Emptied before the geometry test, so a text that became empty leaves no corners of its
    // previous layout for AppendTo.
    transformed->Clear();
    if (!get_HasGeometry())
        return;
    const int32_t n = vertices->count;
    for (int32_t i = 0; i < n; ++i)
        transformed->Add(matrix.MultiplyPoint3x4((*vertices)[i]));
    // A direction takes no translation; normalizing removes the matrix's scale.
    normal = matrix.MultiplyVector(Vector3(0.0f, 0.0f, -1.0f)).get_normalized();
    const Vector3 t = matrix.MultiplyVector(Vector3(1.0f, 0.0f, 0.0f)).get_normalized();
    tangent = Vector4(t.x, t.y, t.z, -1.0f);
}

void MeshTextGeometry::AppendTo(managed::Ref<Vector3List> outVertices, managed::Ref<Vector2List> outUvs,
                                managed::Ref<ColorList> outColors, managed::Ref<Vector3List> outNormals,
                                managed::Ref<Vector4List> outTangents)
{
    if (!transformed || transformed->count == 0)
        return;
    // Checked before the first Add, so a missing list raises while the output lists are still
    // untouched.
    if (!outVertices.Get() || !outUvs.Get() || !outColors.Get() || (outNormals.Get() && !outTangents.Get()))
        managed::RaiseNullReference();
    if (!uvs.Get() || !colors.Get())
        managed::RaiseNullReference();
    const int32_t n = transformed->count;
    for (int32_t i = 0; i < n; ++i)
    {
        outVertices->Add((*transformed)[i]);
        outUvs->Add((*uvs)[i]);
        outColors->Add((*colors)[i]);
        if (outNormals.Get())
        {
            outNormals->Add(normal);
            outTangents->Add(tangent);
        }
    }
}

void DeclareMeshTextGeometry(managed::Image& image)
{
    using G = MeshTextGeometry;
    // Run-time data only: the buffer is made with its text sprite, never stored.
    managed::ClassBuilder<G>(image, kSpritesNamespace, SpriteStrings::kTextGeometryClassName, managed::kClassSealed).Members();
}

} // namespace Game
