/*
 * Turns visible skinned renderers into skin jobs and hands them to the graphics device. A job
 * starts in PrepareSkinJob, which checks the mesh, picks CPU or device skinning, readies the
 * vertex buffer through EnsureVertexBuffer and fills a SkinMeshInfo with bone poses, blend weights
 * and stream offsets. SkinAllVisible prepares the whole list first, then finishes the Animator
 * pose jobs, and only then submits, because submission reads the poses. m_SourceChanged, m_SkinVBO
 * and m_GPUSkinSourceSet carry state from one frame to the next. Cloth-driven renderers take a
 * detour: skinned into CPU memory, passed to the cloth, and copied to their vertex buffer later by
 * UploadClothSkinning.
 */
#include "Runtime/Mesh/SkinningPass.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GLES/TransformFeedbackSkinning.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mesh/Mesh.h"
#include "Runtime/Mesh/MeshSettings.h"
#include "Runtime/Mesh/MeshSkinning.h"
#include "Runtime/Scene/AnimationInterface.h"
#include "Runtime/Scene/PhysicsInterface.h"
#include "Runtime/Scene/Transform.h"

namespace skinpass
{
// Renderers in the order they joined. The nodes are members of the renderers, so the list owns
// nothing and joining or leaving allocates nothing here.
IntrusiveList<SkinPassRenderer> s_SkinList;

const float kActiveBlendWeight = 0.0001f;
// Channels the skin stream may hold: position, normal, tangent.
const UInt32 kSkinStreamChannels = kMeshChannelMaskVertex | kMeshChannelMaskNormal | kMeshChannelMaskTangent;

// Blend shapes up to the last weight above 1e-4 within the channels.
int CountActiveBlendShapes(const std::vector<float>& weights, int channelCount)
{
    // Only trailing inactive weights are cut, because the count is later used as a prefix length:
    // {0, 50, 0, 0.00005} with four channels gives 2, and the leading 0 stays in. A negative
    // channel count is taken as 0. The negated comparison also drops a trailing NaN.
    int active = std::min(int(weights.size()), std::max(channelCount, 0));
    while (active > 0 && !(weights[size_t(active) - 1] > kActiveBlendWeight))
        --active;
    return active;
}

// Outside play an attached cloth does not count, so such a renderer is then skinned by pass 1 like
// the others. PrepareSkinJob still keeps it off the device, since it tests m_AttachedCloth itself.
bool IsClothDriven(const SkinPassRenderer& renderer)
{
    return renderer.m_AttachedCloth != nullptr && IsWorldPlaying();
}

void DeleteSkinVBO(SkinPassRenderer& renderer)
{
    GetGfxDevice().DeleteVBO(renderer.m_SkinVBO);
    renderer.m_SkinVBO = nullptr;
    // The device record must not keep naming the deleted buffer as its destination.
    if (renderer.m_GPUSkinningInfo != nullptr)
        renderer.m_GPUSkinningInfo->SetDestinationVBO(nullptr);
    renderer.m_GPUSkinSourceSet = false; // the next device job names the new buffer
}

// Records in m_SkinVBOOnDevice which path the buffer was made for; EnsureVertexBuffer compares
// that flag to decide whether the buffer can be kept. m_SkinVBO may be null afterwards, which the
// caller has to test.
void CreateSkinVBO(SkinPassRenderer& renderer, bool onDevice)
{
    renderer.m_SkinVBO = GetGfxDevice().CreateVBO();
    renderer.m_SkinVBOOnDevice = onDevice;
    if (renderer.m_SkinVBO == nullptr || onDevice)
        return; // the device path leaves it static
    renderer.m_SkinVBO->SetStreamAccess(0, kStreamModeDynamic);
    renderer.m_SkinVBO->SetIndicesDynamic(false);
}

// Output space from world space: the root's inverse position (cloth: its
// inverse translation only); identity without a root.
Matrix4x4f ComputeSkinBase(SkinPassRenderer& renderer, int flags)
{
    Matrix4x4f base;
    if (Transform* root = renderer.GetSkinRootTransform())
    {
        Vector3f position;
        Quaternionf rotation;
        root->GetPositionAndRotation(position, rotation);
        // The cloth case leaves the root's rotation in the result: vertices come out relative to
        // the root's position but along the world axes.
        if (flags & kSkinRootRelative)
            base.SetTranslate(-position);
        else
            base.SetTRInverse(position, rotation);
    }
    return base;
}

// Bind space to output space: base x (bone world x bind pose).
bool ComputeSkinPoses(SkinPassRenderer& renderer, const Mesh& mesh, int boneCount, const Matrix4x4f& base,
                      Matrix4x4f* poses)
{
    std::vector<Matrix4x4f> world(static_cast<size_t>(boneCount));
    if (!renderer.GetSkinBoneWorldMatrices(world.data(), boneCount))
        return false;
    const std::vector<Matrix4x4f>& bindPoses = mesh.GetBindposes();
    for (int i = 0; i < boneCount; ++i)
    {
        Matrix4x4f boneTimesBind;
        MultiplyMatrices4x4(world[size_t(i)], bindPoses[size_t(i)], boneTimesBind);
        MultiplyMatrices4x4(base, boneTimesBind, poses[i]);
    }
    return true;
}

// The Animator's pose left to a worker: true when poseJob was filled.
bool PrepareAnimatorPoseJob(SkinPassRenderer& renderer, const Mesh& mesh, int boneCount, const Matrix4x4f& base,
                            Matrix4x4f* poses, AnimatorPoseJob& poseJob, bool& bindFailed)
{
    bindFailed = false;
    Animator* animator = renderer.BindSkinAnimator();
    if (animator == nullptr)
    {
        bindFailed = true;
        return false;
    }
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr || animation->GetPoseJobFunction() == nullptr)
        return false;
    const void* pose = animation->GetSkeletonPose(*animator);
    if (pose == nullptr)
        return false;
    // The job borrows the pose, the index map, the bind poses and the output array, so these must
    // stay in place until RunAnimatorPoseJobs returns. Until then the output array holds no usable
    // poses.
    poseJob.pose = pose;
    poseJob.skeletonIndices = renderer.GetSkinSkeletonIndices();
    poseJob.base = base;
    poseJob.boneCount = UInt32(boneCount);
    poseJob.bindPoses = mesh.GetBindposes().data();
    poseJob.output = poses;
    return true;
}

// All pose jobs as one group, waited for; inline without a scheduler.
void RunAnimatorPoseJobs(std::vector<AnimatorPoseJob>& jobs, size_t count)
{
    IAnimation* animation = GetIAnimation();
    AnimatorPoseJobFunction function = animation != nullptr ? animation->GetPoseJobFunction() : nullptr;
    if (count == 0 || function == nullptr)
        return;
    JobScheduler* scheduler = GetJobScheduler();
    const SInt32 group = scheduler != nullptr ? scheduler->BeginGroup(SInt32(count)) : -1;
    // A job that cannot be submitted runs right here, so each pose is computed either way. The
    // group is negative without a scheduler, and the short circuit then keeps the null pointer
    // from being used.
    for (size_t i = 0; i < count; ++i)
        if (group < 0 || !scheduler->SubmitJob(group, function, &jobs[i], nullptr))
            function(&jobs[i]);
    if (group >= 0)
        scheduler->WaitForGroup(group);
}
} // namespace skinpass

void UpdateSkinListMembership(SkinPassRenderer& renderer, bool gameObjectActive)
{
    // The caller's activity and the renderer's own must both hold. Testing the node before linking
    // or unlinking makes repeated calls with the same state harmless.
    const bool wanted = renderer.m_SkinVisible && gameObjectActive && renderer.IsSkinEnabledAndActive();
    if (wanted && !renderer.m_SkinListNode.IsInList())
        skinpass::s_SkinList.PushBack(renderer.m_SkinListNode);
    else if (!wanted && renderer.m_SkinListNode.IsInList())
        renderer.m_SkinListNode.RemoveFromList();
}

// Walks the list, so the cost grows with its length. SkinAllVisible uses the result as the upper
// bound for its job arrays.
size_t GetSkinListCount()
{
    size_t count = 0;
    for (auto* node = skinpass::s_SkinList.Front(); node != nullptr; node = skinpass::s_SkinList.Next(*node))
        ++count;
    return count;
}

void ClearSkinList()
{
    skinpass::s_SkinList.Clear();
}

// Blend shapes force the CPU form of the buffer even if onDevice is set. With a caller's buffer
// the result is true even when no VBO exists, and an existing one is left untouched.
bool EnsureVertexBuffer(SkinPassRenderer& renderer, bool doSkinning, bool doBlendShapes, bool onDevice, int flags)
{
    if (!doSkinning && !doBlendShapes)
        return false;
    Mesh* mesh = renderer.GetSkinMesh();
    if (mesh == nullptr)
        return false;
    const bool toCaller = (flags & kSkinToCallerBuffer) != 0;
    bool created = false;
    // A buffer of the other path is remade: the device writes a static
    // stream, the CPU maps a dynamic one. A caller's buffer leaves it be.
    if (!toCaller && renderer.m_SkinVBO != nullptr && renderer.m_SkinVBOOnDevice != (onDevice && !doBlendShapes))
        skinpass::DeleteSkinVBO(renderer);
    if (renderer.m_SkinVBO == nullptr && !toCaller)
    {
        skinpass::CreateSkinVBO(renderer, onDevice && !doBlendShapes);
        created = renderer.m_SkinVBO != nullptr;
    }
    if (renderer.m_SkinVBO == nullptr)
        return toCaller;
    if (onDevice && !doBlendShapes)
    {
        // m_SourceChanged stays set on this path: PrepareSkinJobForDevice still needs it to
        // refresh the device's source data, and clears it afterwards.
        if (created || (!toCaller && renderer.m_SourceChanged))
            mesh->CopyToVBO(renderer.m_SkinChannelMask, *renderer.m_SkinVBO);
        return true;
    }
    // The mesh copy also supplies channels that skinning does not write, such as colours, so a new
    // or lost buffer has to be refilled even if the mesh itself has not changed.
    if (created || (!toCaller && (renderer.m_SourceChanged || renderer.m_SkinVBO->HasLostVertexBuffer())))
    {
        mesh->CopyToVBO(renderer.m_SkinChannelMask, *renderer.m_SkinVBO);
        renderer.m_SourceChanged = false;
    }
    return true;
}

bool PrepareSkinJob(SkinPassRenderer& renderer, UInt32 requiredChannels, int flags, SkinMeshInfo& info,
                    AnimatorPoseJob* poseJob)
{
    // The order below matters: everything that can reject the renderer cheaply comes before
    // AllocateBuffers, and each failure after it has to release the buffers.
    renderer.m_SkinOnDraw = false;
    Mesh* mesh = renderer.GetSkinMesh();
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return false;
    const int channelCount = mesh->GetBlendShapeChannelCount();
    const int activeShapes = skinpass::CountActiveBlendShapes(renderer.GetSkinBlendShapeWeights(), channelCount);
    const int boneCount = mesh->GetBindposeCount();
    // Without skinning, having blend shape channels is enough to deform, even with all weights at
    // zero. A skinned mesh blends only when some weight is active, which leaves it open to device
    // skinning otherwise.
    bool skinning = false, blendShapes = channelCount != 0;
    if (boneCount >= 1)
    {
        // The kernels index the bone matrices unchecked, so bad influences must be stopped here.
        if (!CheckBoneInfluences(*mesh, boneCount, renderer.GetSkinLogContext()))
            return false;
        if (!mesh->GetBoneWeights().empty())
        {
            skinning = true;
            blendShapes = activeShapes > 0;
        }
    }
    int bonesPerVertex = 0;
    if (skinning)
    {
        bonesPerVertex = renderer.GetSkinQuality();
        if (bonesPerVertex == 0)
            bonesPerVertex = GetMeshSettings().blendWeights;
        if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
            return false; // no kernel skins that many
    }
    // The device skins only bones: an active blend shape or an attached cloth sends the renderer
    // to the CPU, as does a call without kSkinOnDeviceAllowed, such as the one from SkinForDraw.
    const bool onDevice = renderer.m_AttachedCloth == nullptr && renderer.m_GPUSkinningInfo != nullptr &&
                          GetMeshSettings().gpuSkinning && (flags & kSkinOnDeviceAllowed) != 0 &&
                          skinning && !blendShapes;
    // A shader that reads colours gets white ones in a mesh without them.
    if ((requiredChannels & kMeshChannelMaskColor) != 0 && !mesh->HasChannel(kMeshChannelColor) &&
        mesh->GetVertexCount() > 0)
    {
        // Adding the channel must precede reading the channel mask, the buffer fill and the stream
        // pointers below, so that they all describe the mesh with its colours.
        const std::vector<ColorRGBA32> white(size_t(mesh->GetVertexCount()), ColorRGBA32(255, 255, 255, 255));
        mesh->SetColors32(white.data(), white.size());
    }
    renderer.m_SkinChannelMask = mesh->GetChannelMask();
    if (!EnsureVertexBuffer(renderer, skinning, blendShapes, onDevice, flags))
        return false;

    // Without skinning no poses are made: the deformation then only blends.
    info.boneCount = skinning ? boneCount : 0;
    info.blendshapeCount = blendShapes ? activeShapes : 0;
    info.vertexCount = mesh->GetVertexCount();
    info.memExport = onDevice;
    info.AllocateBuffers();
    if (skinning)
    {
        info.bonesPerVertex = bonesPerVertex;
        info.compactSkin = mesh->GetSkinInfluence(bonesPerVertex);
        const Matrix4x4f base = skinpass::ComputeSkinBase(renderer, flags);
        bool posed = false;
        // Only an Animator-driven renderer without bone transforms can defer its poses, and only
        // if the caller offers a job slot. SkinForDraw passes null and so gets its poses
        // immediately.
        if (poseJob != nullptr && !renderer.HasBoneTransforms())
        {
            bool bindFailed = false;
            posed = skinpass::PrepareAnimatorPoseJob(renderer, *mesh, boneCount, base, info.cachedPose, *poseJob,
                                                     bindFailed);
            if (bindFailed)
            {
                info.ReleaseBuffers();
                return false;
            }
        }
        if (!posed && !skinpass::ComputeSkinPoses(renderer, *mesh, boneCount, base, info.cachedPose))
        {
            info.ReleaseBuffers();
            return false;
        }
    }
    if (blendShapes)
    {
        // The count never exceeds the weight vector's size, because CountActiveBlendShapes limits
        // it to that, so the copy stays within the source.
        if (info.blendshapeCount != 0)
            std::memcpy(info.blendshapeWeights, renderer.GetSkinBlendShapeWeights().data(),
                        size_t(info.blendshapeCount) * sizeof(float));
        info.blendshapes = &mesh->GetBlendShapeData();
    }
    const VertexData& vertexData = mesh->GetVertexData();
    const StreamInfo& stream = vertexData.GetStream(0);
    // The input points into the mesh's own vertex data rather than a copy, so that data must not
    // be rebuilt before the job has run. Output uses the same stride and offsets as the input.
    info.inVertices = vertexData.GetDataPtr() != nullptr ? vertexData.GetDataPtr() + stream.offset : nullptr;
    info.inStride = info.outStride = stream.stride;
    if ((stream.channelMask & ~skinpass::kSkinStreamChannels) != 0)
        ErrorString(FormatString("Skinned mesh stream should contain only positions, normals and tangents. "
                                 "channelMask was %x",
                                 stream.channelMask)
                        .c_str());
    if (onDevice)
        return true;
    const ChannelInfo& normal = vertexData.GetChannel(kMeshChannelNormal);
    const ChannelInfo& tangent = vertexData.GetChannel(kMeshChannelTangent);
    // Normals and tangents are skinned only if they share stream 0 with the positions, since a job
    // describes one interleaved stream with a single stride.
    info.skinNormals = normal.IsValid() && normal.stream == 0;
    info.normalOffset = info.skinNormals ? normal.offset : 0;
    info.skinTangents = tangent.IsValid() && tangent.stream == 0;
    info.tangentOffset = info.skinTangents ? tangent.offset : 0;
    if (flags & kSkinToCPUBuffer)
    {
        // A stride of 40 and 1000 vertices need 40000 bytes. The job keeps a raw pointer into this
        // vector, so it must not be resized until the cloth has been handed its data.
        renderer.m_CPUSkinBuffer.resize(size_t(info.outStride) * size_t(std::max(info.vertexCount, 0)));
        info.outVertices = renderer.m_CPUSkinBuffer.data();
    }
    return true;
}

bool PrepareSkinJobForDevice(SkinPassRenderer& renderer, UInt32 requiredChannels, int flags, SkinMeshInfo& info,
                             AnimatorPoseJob* poseJob)
{
    if (!PrepareSkinJob(renderer, requiredChannels, flags, info, poseJob))
        return false;
    if (!info.memExport)
        return true;
    GPUSkinningInfo* record = renderer.m_GPUSkinningInfo;
    Mesh* mesh = renderer.GetSkinMesh();
    // Vertices and influences go to the device on first use, after the VBO was remade, or when the
    // source changed; in other frames only the bone poses are sent.
    if (!renderer.m_GPUSkinSourceSet || renderer.m_SourceChanged)
    {
        VertexBufferData layout;
        mesh->GetVertexBufferData(layout, renderer.m_SkinChannelMask);
        record->SetVertexCount(mesh->GetVertexCount());
        record->SetChannelMask(layout.streams[0].channelMask);
        record->SetStride(info.outStride);
        record->SetDestinationVBO(renderer.m_SkinVBO);
        record->SetBonesPerVertex(info.bonesPerVertex);
        GetGfxDevice().UpdateSkinSourceData(record, info.inVertices, info.compactSkin, renderer.m_SourceChanged);
        renderer.m_GPUSkinSourceSet = true;
    }
    info.gpuSkinningInfo = record;
    renderer.m_SourceChanged = false;
    return true;
}

bool SubmitSkin(SkinPassRenderer& renderer, SkinMeshInfo& info, bool lastOnDevice, int bufferWriteToken, int flags)
{
    GfxDevice& device = GetGfxDevice();
    if (!info.memExport)
    {
        if (Mesh* mesh = renderer.GetSkinMesh())
            mesh->SetMeshHandle(bufferWriteToken);
        // For output in memory the device gets no VBO; the cloth pass has already set outVertices
        // to the renderer's CPU buffer.
        const bool toMemory = (flags & (kSkinToCPUBuffer | kSkinToCallerBuffer)) != 0;
        return device.SkinMesh(info, toMemory ? nullptr : renderer.m_SkinVBO);
    }
    // The poses must reach the device before ReleaseBuffers gives up the arrays that hold them.
    device.UpdateSkinBonePoses(info.gpuSkinningInfo, info.boneCount, info.cachedPose);
    info.ReleaseBuffers();
    device.SkinOnGPU(info.gpuSkinningInfo, lastOnDevice);
    device.GetFrameStats().counters[GfxDeviceStats::kVertices] += UInt32(std::max(info.vertexCount, 0));
    return true;
}

void PassSkinToCloth(SkinPassRenderer& renderer, const SkinMeshInfo& info)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr || renderer.m_AttachedCloth == nullptr || info.outVertices == nullptr)
        return;
    // All three pointers lead into the same interleaved records and advance by outStride; a
    // missing normal or tangent is passed as null.
    const UInt8* out = static_cast<const UInt8*>(info.outVertices);
    physics->UpdateSkinnedCloth(*renderer.m_AttachedCloth, out, info.skinNormals ? out + info.normalOffset : nullptr,
                                info.skinTangents ? out + info.tangentOffset : nullptr, info.outStride);
}

void UploadClothSkinning(const std::vector<SkinPassRenderer*>& list)
{
    for (SkinPassRenderer* renderer : list)
    {
        if (renderer->m_CPUSkinBuffer.empty() || renderer->m_SkinVBO == nullptr)
            continue;
        MappedStream mapped;
        if (!renderer->m_SkinVBO->MapVertexStream(mapped, 0))
            continue;
        // The copy is limited to the smaller of the mapped stream and the CPU buffer, so neither
        // is overrun if their sizes differ. Negative mapped sizes count as zero.
        const size_t room = size_t(std::max(mapped.stride, 0)) * size_t(std::max(mapped.vertexCount, 0));
        std::memcpy(mapped.data, renderer->m_CPUSkinBuffer.data(), std::min(room, renderer->m_CPUSkinBuffer.size()));
        renderer->m_SkinVBO->UnmapVertexStream(0);
    }
}

bool SkinForDraw(SkinPassRenderer& renderer, UInt32 requiredChannels)
{
    GfxDevice& device = GetGfxDevice();
    const int token = device.BeginBufferWrites();
    device.BeginSkinning(1);
    SkinMeshInfo info;
    // Preparation happens inside the begin and end pairs here, so a failure must still fall
    // through to both end calls.
    const bool prepared = PrepareSkinJobForDevice(renderer, requiredChannels, 0, info, nullptr);
    if (prepared)
        SubmitSkin(renderer, info, false, token, 0);
    device.EndSkinning();
    device.EndBufferWrites();
    return prepared;
}

void SkinAllVisible(int pass, std::vector<SkinPassRenderer*>* list)
{
    const int flags = pass == 1 ? kSkinOnDeviceAllowed
                      : IsWorldPlaying() ? (kSkinToCPUBuffer | kSkinRootRelative)
                                         : kSkinToCPUBuffer;
    const size_t listed = GetSkinListCount();
    std::vector<SkinPassRenderer*> selected;
    // Sized once for the whole list and never grown: the pose jobs are passed to workers by
    // address.
    std::vector<SkinMeshInfo> infos(listed);
    std::vector<AnimatorPoseJob> poseJobs(listed);
    size_t poseJobCount = 0;
    selected.reserve(listed);
    int lastOnDevice = -1;
    for (auto* node = skinpass::s_SkinList.Front(); node != nullptr; node = skinpass::s_SkinList.Next(*node))
    {
        SkinPassRenderer& renderer = *node->GetOwner();
        const bool clothDriven = skinpass::IsClothDriven(renderer);
        // Pass 1 skips the cloth-driven renderers and pass 0 skips the rest, so while the playing
        // state holds, a renderer belongs to exactly one of the two.
        if ((pass == 1) == clothDriven)
            continue;
        // A slot is only used up by the push_back below. After a renderer is rejected the next one
        // gets the same slot, so it is reset to keep leftovers out. The pose slot likewise
        // advances only when a job was filled.
        SkinMeshInfo& info = infos[selected.size()];
        info = SkinMeshInfo();
        AnimatorPoseJob& poseJob = poseJobs[poseJobCount];
        poseJob = AnimatorPoseJob();
        if (!PrepareSkinJobForDevice(renderer, renderer.m_SkinChannelMask, flags, info, &poseJob))
            continue;
        if (poseJob.pose != nullptr)
            ++poseJobCount;
        if (info.memExport)
            lastOnDevice = int(selected.size());
        selected.push_back(&renderer);
    }
    // Poses first: the skin jobs read them.
    skinpass::RunAnimatorPoseJobs(poseJobs, poseJobCount);
    if (!selected.empty())
    {
        GfxDevice& device = GetGfxDevice();
        const int token = device.BeginBufferWrites();
        device.BeginSkinning(int(selected.size()));
        for (size_t i = 0; i < selected.size(); ++i)
            SubmitSkin(*selected[i], infos[i], int(i) == lastOnDevice, token, flags);
        device.EndSkinning();
        device.EndBufferWrites();
        // The cloth reads the skinned vertices, so this has to wait until EndSkinning has finished
        // the CPU jobs.
        if (pass == 0)
            for (size_t i = 0; i < selected.size(); ++i)
                PassSkinToCloth(*selected[i], infos[i]);
    }
    if (list != nullptr)
        *list = selected;
}
