/*
 * Derives from a mesh's four-bone influences what skinning needs: two-bone and one-bone forms, the
 * range of bone indices in use and one box per bone. The influence forms, the range and the boxes
 * are built on first request and kept in the mesh, so later calls return the stored result.
 * CheckBoneInfluences compares the index range with a renderer's bone count.
 */
#include "Runtime/Mesh/MeshSkinning.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

// Keeps the first two influences as they stand, without sorting, and scales them to a sum of 1:
// weights 0.5, 0.3, 0.1, 0.1 become 0.625 and 0.375.
BoneInfluence2 MakeTwoBoneInfluence(const BoneInfluence& influence)
{
    BoneInfluence2 out;
    const float sum = influence.weight[0] + influence.weight[1];
    if (sum > 0.0f)
    {
        out.weight[0] = influence.weight[0] / sum;
        out.weight[1] = influence.weight[1] * (1.0f / sum);
    }
    else
    {
        // Weights of 0 (or negative, corrupt) would divide into NaN.
        out.weight[0] = 1.0f;
        out.weight[1] = 0.0f;
    }
    out.boneIndex[0] = influence.boneIndex[0];
    out.boneIndex[1] = influence.boneIndex[1];
    return out;
}

bool CheckBoneInfluences(Mesh& mesh, int boneCount, const Object* context)
{
    // A mesh without influences has the range 0 to 0, so a bone count of 0 fails here too.
    if (mesh.GetMinBoneIndex() < 0 || mesh.GetMaxBoneIndex() >= boneCount)
    {
        ErrorStringObject("Bone influences do not match bones.", context);
        return false;
    }
    return true;
}

void Mesh::ComputeBoneIndexRange()
{
    // Starting at 0 means the largest can never come out as -1, the value that marks the range as
    // not yet computed.
    SInt32 smallest = 0, largest = 0;
    for (const BoneInfluence& influence : m_Skin)
        for (SInt32 index : influence.boneIndex)
        {
            smallest = std::min(smallest, index);
            largest = std::max(largest, index);
        }
    m_MinBoneIndex = smallest;
    m_MaxBoneIndex = largest;
}

int Mesh::GetMaxBoneIndex()
{
    if (m_MaxBoneIndex == -1)
        ComputeBoneIndexRange();
    return m_MaxBoneIndex;
}

int Mesh::GetMinBoneIndex()
{
    // Tests the largest index, not the smallest: both are set together, and -1 is a possible
    // smallest index in bad data.
    if (m_MaxBoneIndex == -1)
        ComputeBoneIndexRange();
    return m_MinBoneIndex;
}

const void* Mesh::GetSkinInfluence(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
    case 4: return m_Skin.data();
    case 2:
        // Size is the only sign that the cached form is current, so code that changes influences
        // but keeps their number has to clear the cache itself.
        if (m_CachedSkin2.size() != m_Skin.size())
        {
            m_CachedSkin2.resize(m_Skin.size());
            for (size_t v = 0; v < m_Skin.size(); ++v)
                m_CachedSkin2[v] = MakeTwoBoneInfluence(m_Skin[v]);
        }
        return m_CachedSkin2.data();
    case 1:
        if (m_CachedSkin1.size() != m_Skin.size())
        {
            m_CachedSkin1.resize(m_Skin.size());
            for (size_t v = 0; v < m_Skin.size(); ++v)
                m_CachedSkin1[v] = m_Skin[v].boneIndex[0];
        }
        return m_CachedSkin1.data();
    default: return nullptr;
    }
}

const std::vector<MeshMinMaxAABB>& Mesh::GetCachedBonesBounds()
{
    if (m_CachedBonesAABB.size() != m_BindPose.size())
    {
        m_CachedBonesAABB.resize(m_BindPose.size());
        ComputeBonesBounds(m_CachedBonesAABB);
    }
    return m_CachedBonesAABB;
}

namespace meshskinning
{
// Widens the boxes of the bones that weigh a vertex by its corners.
void WidenBoneBoxes(std::vector<MeshMinMaxAABB>& bounds, const std::vector<Matrix4x4f>& bindPoses,
                    const BoneInfluence& influence, const Vector3f* corners, int cornerCount)
{
    for (int k = 0; k < 4; ++k)
    {
        // Written as a negated comparison so that a NaN weight is skipped as well.
        if (!(influence.weight[k] > 0.0f))
            continue;
        const SInt32 bone = influence.boneIndex[k];
        if (bone < 0 || size_t(bone) >= bounds.size() || size_t(bone) >= bindPoses.size())
            continue; // no box to widen: never write outside the array
        for (int c = 0; c < cornerCount; ++c)
            bounds[bone].Encapsulate(bindPoses[bone].MultiplyPoint3(corners[c]));
    }
}
} // namespace meshskinning

void Mesh::ComputeBonesBounds(std::vector<MeshMinMaxAABB>& bounds) const
{
    const size_t vertexCount = std::min<size_t>(m_Skin.size(), size_t(GetVertexCount()));
    StrideIterator<Vector3f> position = GetVertexBegin();
    // Leaves the boxes as the caller passed them.
    if (vertexCount == 0 || position.GetPointer() == nullptr)
        return;
    const UInt8* positions = position.GetPointer();
    const int positionStride = position.GetStride();
    if (m_Shapes.vertices.empty())
    {
        for (size_t v = 0; v < vertexCount; ++v, ++position)
        {
            const Vector3f corner = *position;
            meshskinning::WidenBoneBoxes(bounds, m_BindPose, m_Skin[v], &corner, 1);
        }
        return;
    }
    // Per vertex the lowest and highest point any blend-shape delta reaches.
    // Small meshes keep both corner arrays on the stack (one array under 2000 bytes).
    const size_t bytes = vertexCount * sizeof(Vector3f);
    // Comes to 166 corners of 12 bytes. The test below moves to the heap from 1985 bytes on, so at
    // most 165 vertices (1980 bytes) use the stack.
    constexpr size_t kStackCorners = (2000 - 15 + sizeof(Vector3f) - 1) / sizeof(Vector3f);
    Vector3f stackCorners[2][kStackCorners];
    Vector3f* lower = stackCorners[0];
    Vector3f* upper = stackCorners[1];
    void* heap = nullptr;
    if (bytes + 15 >= 2000)
    {
        // One block holds both arrays, the upper corners right after the lower ones, so a single
        // free at the end releases both.
        heap = VELMO_MALLOC_ALIGNED(kMemTempAlloc, 2 * bytes, 16);
        lower = static_cast<Vector3f*>(heap);
        upper = lower + vertexCount;
    }
    for (size_t v = 0; v < vertexCount; ++v, ++position)
        lower[v] = upper[v] = *position;
    for (const BlendShapeVertex& record : m_Shapes.vertices)
    {
        if (record.index >= vertexCount)
            continue;
        Vector3f p;
        // Records come in any vertex order, so positions are addressed from the saved start; the
        // iterator has already run to the end.
        std::memcpy(&p, positions + size_t(record.index) * size_t(positionStride), sizeof(p));
        p = p + record.vertex;
        Vector3f& low = lower[record.index];
        Vector3f& high = upper[record.index];
        low = Vector3f(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vector3f(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    for (size_t v = 0; v < vertexCount; ++v)
    {
        const Vector3f corners[2] = {lower[v], upper[v]};
        meshskinning::WidenBoneBoxes(bounds, m_BindPose, m_Skin[v], corners, 2);
    }
    if (heap != nullptr)
        VELMO_FREE(kMemTempAlloc, heap);
}
