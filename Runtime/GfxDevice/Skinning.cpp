/*
 * Deforms mesh vertices on the CPU and runs that work as one job per mesh. BeginSkinning opens a
 * job group and sizes the job list, SkinMesh maps the output stream, copies the record into the
 * list and submits it, and EndSkinning waits, unmaps and frees; the calls must come in that order.
 * The job function comes from a replaceable slot. The default one checks the record, picks a loop
 * by bones per vertex, blends the bone matrices for each vertex and writes the transformed record.
 */
#include "Runtime/GfxDevice/Skinning.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Sum of weight x pose over one vertex's bones (affine part only).
struct SkinBlendedPose
{
    float m[12] = {}; // columns 0, 1, 2 and translation, 3 rows each

    // The pose has 4 floats per column and m has 3, so the translation's y moves from m_Data[13]
    // to m[10]. The bottom row is dropped because neither Point nor Vector uses it.
    void Add(const Matrix4x4f& pose, float weight)
    {
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 3; ++row)
                m[column * 3 + row] += pose.m_Data[column * 4 + row] * weight;
    }
    void Point(const float* in, float* out) const
    {
        for (int row = 0; row < 3; ++row)
            out[row] = m[row] * in[0] + m[3 + row] * in[1] + m[6 + row] * in[2] + m[9 + row];
    }
    // Leaves out the translation, which must not shift a direction. The result is not normalized:
    // two poses 90 degrees apart at weight 0.5 each can shorten a unit vector to about 0.71.
    void Vector(const float* in, float* out) const
    {
        for (int row = 0; row < 3; ++row)
            out[row] = m[row] * in[0] + m[3 + row] * in[1] + m[6 + row] * in[2];
    }
};

// Sums the poses of one vertex with the weights as given; with identity poses and weights adding
// up to 0.5 the vertex would land halfway to the origin. Slots of weight 0 still need an index in
// range. On false the pose is only partly summed and must be dropped.
template<class Influence, int Bones>
bool BlendSkinnedVertex(const SkinMeshInfo& info, int vertex, SkinBlendedPose& pose)
{
    const Influence& influence = static_cast<const Influence*>(info.compactSkin)[vertex];
    for (int bone = 0; bone < Bones; ++bone)
    {
        SInt32 index;
        float weight;
        // BoneInfluence1 has no weight array, so the other branch must be discarded at compile
        // time.
        if constexpr (Bones == 1)
        {
            index = influence.index;
            weight = 1.0f;
        }
        else
        {
            index = influence.boneIndex[bone];
            weight = influence.weight[bone];
        }
        if (index < 0 || index >= info.boneCount)
            return false;
        pose.Add(info.cachedPose[index], weight);
    }
    return true;
}

template<class Influence, int Bones>
void SkinVertices(const SkinMeshInfo& info)
{
    const UInt8* in = static_cast<const UInt8*>(info.inVertices);
    UInt8* out = static_cast<UInt8*>(info.outVertices);
    for (int vertex = 0; vertex < info.vertexCount; ++vertex)
    {
        SkinBlendedPose pose;
        if (!BlendSkinnedVertex<Influence, Bones>(info, vertex, pose))
        {
            ErrorString("Skinned mesh has a bone index outside its bone poses");
            return;
        }
        // Room for the largest record: position 3, normal 3, tangent 4.
        float source[10], skinned[10];
        int floats = 3 + (info.skinNormals ? 3 : 0) + (info.skinTangents ? 4 : 0);
        std::memcpy(source, in, floats * sizeof(float));
        pose.Point(source, skinned);
        // The tangent starts at float 6 behind a normal and at float 3 without one.
        int at = 3;
        if (info.skinNormals)
        {
            pose.Vector(source + at, skinned + at);
            at += 3;
        }
        if (info.skinTangents)
        {
            pose.Vector(source + at, skinned + at);
            skinned[at + 3] = source[at + 3]; // handedness
        }
        std::memcpy(out, skinned, floats * sizeof(float));
        in += info.inStride;
        out += info.outStride;
    }
}
} // namespace

SInt32 SkinMeshJob(void* data)
{
    const SkinMeshInfo& info = *static_cast<const SkinMeshInfo*>(data);
    // 12 bytes for a position alone, 24 with a normal, 40 with a tangent as well. A smaller stride
    // would make neighbouring records overlap.
    int recordBytes = int(sizeof(float)) * (3 + (info.skinNormals ? 3 : 0) + (info.skinTangents ? 4 : 0));
    // Tested before the pointers, so an empty mesh with null streams is no error.
    if (info.vertexCount <= 0)
        return 0;
    if (info.inVertices == nullptr || info.outVertices == nullptr || info.compactSkin == nullptr ||
        info.cachedPose == nullptr || info.inStride < recordBytes || info.outStride < recordBytes)
    {
        ErrorString("Skinned mesh has no vertices, influences or poses to skin, or strides below its vertex size");
        return 0;
    }
    // The case must match the layout of compactSkin, which is untyped and read in steps of 4, 16
    // or 32 bytes.
    switch (info.bonesPerVertex)
    {
    case 1: SkinVertices<BoneInfluence1, 1>(info); break;
    case 2: SkinVertices<BoneInfluence2, 2>(info); break;
    case 4: SkinVertices<BoneInfluence, 4>(info); break;
    default: ErrorString("Skinned mesh bones per vertex must be 1, 2 or 4"); break;
    }
    return 0;
}

// With 10 bones and 3 blend shapes the block has 652 bytes: poses at 0, weights at 640. Poses come
// first to get the 64-byte alignment. The old pointer is overwritten, so call this on a record
// that owns no block.
void SkinMeshInfo::AllocateBuffers()
{
    size_t poseBytes = size_t(std::max<SInt32>(boneCount, 0)) * sizeof(Matrix4x4f);
    size_t weightBytes = size_t(std::max<SInt32>(blendshapeCount, 0)) * sizeof(float);
    if (poseBytes + weightBytes == 0)
        return;
    UInt8* block = static_cast<UInt8*>(VELMO_MALLOC_ALIGNED(kMemSkinning, poseBytes + weightBytes, 64));
    allocatedBuffer = block;
    if (poseBytes != 0)
        cachedPose = reinterpret_cast<Matrix4x4f*>(block);
    if (weightBytes != 0)
        blendshapeWeights = reinterpret_cast<float*>(block + poseBytes);
}

// Clearing the pointer makes a second call on the same record harmless, but not one on a copy of
// it. cachedPose and blendshapeWeights keep their old addresses and must not be read afterwards.
void SkinMeshInfo::ReleaseBuffers()
{
    if (allocatedBuffer == nullptr)
        return;
    VELMO_FREE(kMemSkinning, allocatedBuffer);
    allocatedBuffer = nullptr;
}

namespace
{
JobFunction gSkinMeshJobFunction = SkinMeshJob;
}

void SetSkinMeshJobFunction(JobFunction job)
{
    gSkinMeshJobFunction = job != nullptr ? job : SkinMeshJob;
}

JobFunction GetSkinMeshJobFunction()
{
    return gSkinMeshJobFunction;
}

// ---- the device's skinning jobs

void GfxDevice::BeginSkinning(int maxSkinCount)
{
    // Both tests are needed: without a scheduler the group stays -1 and only the list shows that
    // skinning is under way.
    if (!m_SkinJobs.empty() || m_SkinJobGroup >= 0)
    {
        ErrorString("BeginSkinning: the previous skinning was not ended");
        return;
    }
    maxSkinCount = std::max(maxSkinCount, 0);
    m_SkinJobs.reserve(maxSkinCount); // jobs keep pointers into it: it must not grow later
    // Kept separately because reserve may give the vector more room than was asked for.
    m_SkinJobCapacity = maxSkinCount;
    JobScheduler* scheduler = GetJobScheduler();
    m_SkinJobGroup = scheduler != nullptr && maxSkinCount > 0 ? scheduler->BeginGroup(maxSkinCount) : -1;
}

// Takes over the block of info whatever the outcome: a failure frees it here, a success leaves it
// to EndSkinning through the copy. The caller must not release it again.
bool GfxDevice::SkinMesh(SkinMeshInfo& info, VBO* vbo)
{
    if (int(m_SkinJobs.size()) >= m_SkinJobCapacity)
    {
        ErrorString("SkinMesh: more meshes than BeginSkinning was given");
        info.ReleaseBuffers();
        return false;
    }
    // Mapping comes before the list entry, so a failed map leaves nothing for EndSkinning to
    // unmap.
    MappedStream mapped;
    if (vbo != nullptr)
    {
        if (!vbo->MapVertexStream(mapped, 0))
        {
            info.ReleaseBuffers();
            return false;
        }
    }
    SkinJob& job = m_SkinJobs.emplace_back(SkinJob{info, vbo});
    if (vbo != nullptr)
    {
        job.info.outVertices = mapped.data;
        job.info.outStride = mapped.stride;
    }
    JobScheduler* scheduler = GetJobScheduler();
    // The job gets the address of the copy in the list, so the caller's record may go away after
    // this call.
    if (m_SkinJobGroup < 0 || scheduler == nullptr || !scheduler->SubmitJob(m_SkinJobGroup, gSkinMeshJobFunction, &job.info, nullptr))
        gSkinMeshJobFunction(&job.info); // no scheduler: skin here
    return true;
}

void GfxDevice::EndSkinning()
{
    JobScheduler* scheduler = GetJobScheduler();
    // Jobs may still be reading poses and writing to mapped streams, so the wait must precede the
    // unmapping and freeing below.
    if (m_SkinJobGroup >= 0 && scheduler != nullptr)
        scheduler->WaitForGroup(m_SkinJobGroup);
    m_SkinJobGroup = -1;
    for (SkinJob& job : m_SkinJobs)
    {
        if (job.vbo != nullptr)
            job.vbo->UnmapVertexStream(0);
        job.info.ReleaseBuffers();
    }
    m_SkinJobs.clear();
    // With a capacity of 0, SkinMesh refuses meshes until the next BeginSkinning.
    m_SkinJobCapacity = 0;
}
