/*
 * Builds one mesh from chosen sub-meshes of other meshes. CombineMeshes walks the instances
 * several times: to reject bad input, to total vertices and channels, to copy vertex and skin
 * data, and to gather triangles. The totalling, copying and triangle walks skip instances by the
 * same CombineIsValid test, so the offset added to an instance's indices matches the place its
 * vertices were copied to. The target is cleared once the checks and the vertex limit have passed,
 * filled in a float layout, and given its final layout by the closing RefreshVertexLayout call.
 */
#include "Runtime/Mesh/MeshCombiner.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/Matrix3x3f.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Mesh/Mesh.h"

namespace
{
// A matrix for directions, with a flag telling CombineTransformNormal whether results must be
// brought back to length one. Rotations and uniform scales leave the flag false and so avoid a
// square root per vertex.
struct CombineNormalMatrix
{
    Matrix3x3f matrix;
    bool nonUniform = false;
};

// The null test comes first because the later ones dereference the mesh. A mesh with two
// sub-meshes accepts indices 0 and 1.
bool CombineIsValid(const MeshCombineInstance& instance)
{
    return instance.mesh != nullptr && instance.mesh->GetVertexCount() > 0 && instance.subMeshIndex >= 0 &&
           static_cast<UInt32>(instance.subMeshIndex) < instance.mesh->GetSubMeshCount();
}

// The comparison is exact, so a scale of 0.9999 counts as a real transform and can make
// CombineMeshes add a second texture coordinate channel.
bool CombineIsDefaultScaleOffset(const Vector4f& v)
{
    return v.x == 1.0f && v.y == 1.0f && v.z == 0.0f && v.w == 0.0f;
}

// Under non-uniform scale a normal must go through the inverse transpose to stay perpendicular to
// its surface. Scaling x by 2 turns the normal (0.707, 0.707, 0) into (0.354, 0.707, 0), which is
// no longer unit length, hence the nonUniform flag.
CombineNormalMatrix CombineMakeNormalMatrix(const Matrix4x4f& transform)
{
    CombineNormalMatrix out;
    float scale = 1.0f;
    const MatrixScaleKind kind = ClassifyMatrixScale(transform, scale, 1e-5f);
    out.matrix = Matrix3x3f(transform);
    if (kind == kMatrixNonUniformScale)
    {
        out.matrix.InvertTranspose();
        out.nonUniform = true;
        return out;
    }
    // A uniform scale is divided out here, once per matrix: scale 2 gives the factor 0.5, so unit
    // normals stay unit length. The test for 0 avoids a division by zero and leaves the factor at
    // 1.
    const float inverse = kind == kMatrixUniformScale && scale != 0.0f ? 1.0f / scale : 1.0f;
    for (float& value : out.matrix.m_Data)
        value *= inverse;
    return out;
}

// Rescales only for non-uniform matrices. In the other cases the source length is kept, so a
// normal that was not unit length before is not corrected here.
Vector3f CombineTransformNormal(const CombineNormalMatrix& normalMatrix, const Vector3f& normal)
{
    Vector3f out = normalMatrix.matrix.MultiplyVector3(normal);
    if (normalMatrix.nonUniform)
    {
        const float length = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z);
        // A zero normal keeps no direction; it stays zero instead of becoming NaN.
        if (length > 0.0f)
            out = out * (1.0f / length);
    }
    return out;
}

// Whether the three-column determinant is negative (mirroring transforms reverse winding).
bool CombineMirrors(const Matrix4x4f& m)
{
    // Translation plays no part in the sign. A scale of (-1, 1, 1) gives -1 and mirrors, while
    // (-1, -1, 1) gives +1 because two flips amount to a rotation. Doubles keep rounding from
    // upsetting the sign when the products nearly cancel.
    const double det = double(m.Get(0, 0)) * (double(m.Get(1, 1)) * m.Get(2, 2) - double(m.Get(1, 2)) * m.Get(2, 1)) -
                       double(m.Get(0, 1)) * (double(m.Get(1, 0)) * m.Get(2, 2) - double(m.Get(1, 2)) * m.Get(2, 0)) +
                       double(m.Get(0, 2)) * (double(m.Get(1, 0)) * m.Get(2, 1) - double(m.Get(1, 1)) * m.Get(2, 0));
    return det < 0.0;
}
} // namespace

// Instance order decides the order of vertices, bones and sub-meshes in the target. useMatrices
// selects whether positions, normals and tangents go through the instance matrix. Sources are read
// through getters, and an early return leaves the target as it was.
void CombineMeshes(const MeshCombineInstances& instances, Mesh& target, bool mergeSubMeshes, bool useMatrices)
{
    // ---- Checks: nothing changes until they all pass ----
    if (!target.IsReadable())
    {
        ErrorString(FormatString("Cannot combine into mesh that does not allow access: %s", target.GetName()).c_str());
        return;
    }
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const MeshCombineInstance& instance = instances[i];
        // A null mesh is a warning, not a failure. The instance keeps its place in the list and
        // adds no geometry.
        if (instance.mesh == nullptr)
        {
            WarningString(FormatString("Combine mesh instance %zu is null.", i).c_str());
            continue;
        }
        // A bad sub-mesh index also only warns, but the loop goes on to the access checks, so an
        // unreadable mesh still stops the whole operation.
        if (instance.subMeshIndex < 0 || static_cast<UInt32>(instance.subMeshIndex) >= instance.mesh->GetSubMeshCount())
            WarningString(FormatString("Submesh index %d is invalid for mesh %s.", instance.subMeshIndex,
                                 instance.mesh->GetName())
                              .c_str());
        if (!instance.mesh->IsReadable())
        {
            ErrorString(FormatString("Cannot combine mesh that does not allow access: %s", instance.mesh->GetName()).c_str());
            return;
        }
        // The target is cleared before the sources are read, so a source that is also the target
        // would lose its data before it could be copied.
        if (instance.mesh == &target)
        {
            ErrorString(FormatString("Cannot combine into a mesh that is also in the CombineInstances input: %s",
                               target.GetName())
                            .c_str());
            return;
        }
    }

    // ---- What the output holds ----
    size_t vertexTotal = 0;
    size_t bindPoseTotal = 0;
    // Positions are in the mask from the start, so outPositions needs no null test below, unlike
    // the other channels.
    UInt32 channels = kMeshChannelMaskVertex;
    bool wantSkin = false;
    for (const MeshCombineInstance& instance : instances)
    {
        if (!CombineIsValid(instance))
            continue;
        const Mesh& mesh = *instance.mesh;
        vertexTotal += static_cast<size_t>(mesh.GetVertexCount());
        bindPoseTotal += static_cast<size_t>(mesh.GetBindposeCount());
        const UInt32 mask = mesh.GetChannelMask();
        // The result has a channel as soon as one valid instance has it. Instances without it are
        // filled with defaults in the copy loop.
        channels |= mask & (kMeshChannelMaskNormal | kMeshChannelMaskColor | kMeshChannelMaskTexCoord0 |
                            kMeshChannelMaskTangent | kMeshChannelMaskTexCoord1);
        // A lightmap transform needs somewhere to go, so it forces the second texture coordinate
        // channel even if no source has one. The copy loop then derives the values from the first
        // set.
        if ((mask & kMeshChannelMaskTexCoord1) == 0 && !CombineIsDefaultScaleOffset(instance.lightmapScaleOffset))
            channels |= kMeshChannelMaskTexCoord1;
        // One mesh with both weights and bind poses is enough to make the whole result skinned.
        if (!mesh.GetBoneWeights().empty() && mesh.GetBindposeCount() > 0)
            wantSkin = true;
    }
    // 16-bit indices address the combined vertices.
    if (vertexTotal > kMeshCombineMaxVertices)
    {
        ErrorString(FormatString("Cannot combine meshes: the result would have %zu vertices, more than %u.", vertexTotal,
                           kMeshCombineMaxVertices)
                        .c_str());
        return;
    }

    // ---- Vertices: written as floats, laid out for the mesh's settings at the end ----
    target.Clear(true);
    // Must come before the iterators are made, since they address the storage allocated here.
    target.ResizeVertexData(static_cast<UInt32>(vertexTotal), channels, target.SelectStreamLayout(),
                            GetChannelFormatTable(0));
    VertexData& out = target.GetVertexDataForWrite();
    StrideIterator<Vector3f> outPositions = out.MakeIterator<Vector3f>(kMeshChannelVertex);
    StrideIterator<Vector3f> outNormals = out.MakeIterator<Vector3f>(kMeshChannelNormal);
    StrideIterator<Vector4f> outTangents = out.MakeIterator<Vector4f>(kMeshChannelTangent);
    StrideIterator<Vector2f> outUv0 = out.MakeIterator<Vector2f>(kMeshChannelTexCoord0);
    StrideIterator<Vector2f> outUv1 = out.MakeIterator<Vector2f>(kMeshChannelTexCoord1);
    StrideIterator<ColorRGBA32> outColors = out.MakeIterator<ColorRGBA32>(kMeshChannelColor);

    std::vector<BoneInfluence> skin;
    std::vector<Matrix4x4f> bindPoses;
    std::vector<UInt32> boneHashes;
    if (wantSkin)
    {
        // Vertices from instances without usable weights keep the default-constructed influence
        // made here.
        skin.resize(vertexTotal);
        bindPoses.reserve(bindPoseTotal);
        boneHashes.reserve(bindPoseTotal);
    }

    size_t vertexOffset = 0;
    for (const MeshCombineInstance& instance : instances)
    {
        if (!CombineIsValid(instance))
            continue;
        const Mesh& mesh = *instance.mesh;
        const size_t count = static_cast<size_t>(mesh.GetVertexCount());
        const bool normalsOrTangents = (channels & (kMeshChannelMaskNormal | kMeshChannelMaskTangent)) != 0;
        const CombineNormalMatrix normalMatrix =
            normalsOrTangents && useMatrices ? CombineMakeNormalMatrix(instance.transform) : CombineNormalMatrix();

        // Positions are indexed without a fallback, so this relies on GetVertices returning one
        // entry per counted vertex.
        const std::vector<Vector3f> positions = mesh.GetVertices();
        for (size_t v = 0; v < count; ++v)
            outPositions[vertexOffset + v] = useMatrices ? instance.transform.MultiplyPoint3(positions[v]) : positions[v];

        if (!outNormals.IsNull())
        {
            const std::vector<Vector3f> normals = mesh.GetNormals();
            for (size_t v = 0; v < count; ++v)
            {
                // The fallback normal is written as it is and not transformed, so it points up in
                // the target's space whatever the instance matrix does.
                Vector3f n = v < normals.size() ? normals[v] : Vector3f(0.0f, 1.0f, 0.0f);
                if (v < normals.size() && useMatrices)
                    n = CombineTransformNormal(normalMatrix, n);
                outNormals[vertexOffset + v] = n;
            }
        }
        if (!outTangents.IsNull())
        {
            const std::vector<Vector4f> tangents = mesh.GetTangents();
            for (size_t v = 0; v < count; ++v)
            {
                Vector4f t = v < tangents.size() ? tangents[v] : Vector4f(1.0f, 0.0f, 0.0f, 1.0f);
                if (v < tangents.size() && useMatrices)
                {
                    // Only x, y and z form a direction; w is carried over unchanged.
                    const Vector3f xyz = CombineTransformNormal(normalMatrix, Vector3f(t.x, t.y, t.z));
                    t = Vector4f(xyz.x, xyz.y, xyz.z, t.w);
                }
                outTangents[vertexOffset + v] = t;
            }
        }
        if (!outUv0.IsNull())
        {
            const std::vector<Vector2f> uv0 = mesh.GetUv(0);
            for (size_t v = 0; v < count; ++v)
                outUv0[vertexOffset + v] = v < uv0.size() ? uv0[v] : Vector2f(0.0f, 0.0f);
        }
        if (!outUv1.IsNull())
        {
            // A mesh without a second set lends its first one, which the lightmap transform below
            // then places.
            const std::vector<Vector2f> source = mesh.HasChannel(kMeshChannelTexCoord1) ? mesh.GetUv(1) : mesh.GetUv(0);
            const Vector4f& st = instance.lightmapScaleOffset;
            const bool plain = CombineIsDefaultScaleOffset(st);
            for (size_t v = 0; v < count; ++v)
            {
                Vector2f uv = v < source.size() ? source[v] : Vector2f(0.0f, 0.0f);
                // With scale (0.5, 0.5) and offset (0.25, 0), the coordinate (1, 1) becomes (0.75,
                // 0.5). Fallback zeros are not offset.
                if (v < source.size() && !plain)
                    uv = Vector2f(uv.x * st.x + st.z, uv.y * st.y + st.w);
                outUv1[vertexOffset + v] = uv;
            }
        }
        if (!outColors.IsNull())
        {
            const std::vector<ColorRGBA32> colors = mesh.GetColors32();
            for (size_t v = 0; v < count; ++v)
                outColors[vertexOffset + v] = v < colors.size() ? colors[v] : ColorRGBA32(255, 255, 255, 255);
        }
        if (wantSkin)
        {
            const std::vector<BoneInfluence>& weights = mesh.GetBoneWeights();
            // Must be read before this instance's poses are appended. If 20 poses are already
            // there, bone 3 of this mesh becomes bone 23.
            const int boneBase = static_cast<int>(bindPoses.size());
            if (weights.size() == count)
                for (size_t v = 0; v < count; ++v)
                {
                    BoneInfluence influence = weights[v];
                    for (int k = 0; k < 4; ++k)
                        influence.boneIndex[k] += boneBase;
                    skin[vertexOffset + v] = influence;
                }
            const std::vector<Matrix4x4f>& poses = mesh.GetBindposes();
            bindPoses.insert(bindPoses.end(), poses.begin(), poses.end());
            const std::vector<UInt32>& hashes = mesh.GetBoneNameHashes();
            // Hashes run parallel to the bind poses. Padding with 0 when the counts differ keeps
            // the entries of later instances aligned with their own poses.
            if (hashes.size() == poses.size())
                boneHashes.insert(boneHashes.end(), hashes.begin(), hashes.end());
            else
                boneHashes.insert(boneHashes.end(), poses.size(), 0u);
        }
        vertexOffset += count;
    }
    if (wantSkin)
    {
        target.GetSkinForWrite() = std::move(skin);
        target.SetBindposes(bindPoses.data(), bindPoses.size());
        target.SetBoneNameHashes(boneHashes);
        // Comes from the first instance that has a mesh, even if CombineIsValid skipped that
        // instance.
        UInt32 rootHash = 0;
        for (const MeshCombineInstance& instance : instances)
            if (instance.mesh != nullptr)
            {
                rootHash = instance.mesh->GetRootBoneNameHash();
                break;
            }
        target.SetRootBoneNameHash(rootHash);
    }

    // ---- Triangles: only instances that gave vertices give triangles ----
    std::vector<std::vector<UInt32>> lists(instances.size());
    // Advances by whole source meshes, because all vertices of a mesh are copied and not just
    // those its sub-mesh uses. Adding the offset is therefore enough, with no index remapping:
    // after a mesh of 100 vertices, index 5 becomes 105.
    UInt32 runningOffset = 0;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const MeshCombineInstance& instance = instances[i];
        if (!CombineIsValid(instance))
            continue;
        std::vector<UInt32> triangles = instance.mesh->GetTrianglesForSubMesh(static_cast<UInt32>(instance.subMeshIndex));
        for (UInt32& index : triangles)
            index += runningOffset;
        // Reversing the whole list flips the winding of each triangle and also their order: 0 1 2
        // 3 4 5 becomes 5 4 3 2 1 0.
        if (CombineMirrors(instance.transform))
            std::reverse(triangles.begin(), triangles.end());
        lists[i] = std::move(triangles);
        runningOffset += static_cast<UInt32>(instance.mesh->GetVertexCount());
    }
    if (mergeSubMeshes)
    {
        std::vector<UInt32> all;
        for (const std::vector<UInt32>& list : lists)
            all.insert(all.end(), list.begin(), list.end());
        target.SetSubMeshCount(1);
        target.SetIndices(all.data(), static_cast<UInt32>(all.size()), 0, kMeshTopologyTriangles,
                          kMeshIndicesMarkCollisionStale);
    }
    else
    {
        // One sub-mesh per instance, skipped ones included as empty lists, so sub-mesh i still
        // belongs to instance i.
        target.SetSubMeshCount(static_cast<UInt32>(lists.size()));
        for (size_t i = 0; i < lists.size(); ++i)
            target.SetIndices(lists[i].data(), static_cast<UInt32>(lists[i].size()), static_cast<UInt32>(i),
                              kMeshTopologyTriangles, kMeshIndicesMarkCollisionStale);
    }
    // The layout refresh stays last, as the writes above went through iterators made for the float
    // layout.
    target.RecalculateBounds();
    target.RefreshVertexLayout();
}
