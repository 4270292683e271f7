/*
 * Deforms a copy of a mesh's source vertices by adding weighted deltas. ApplyBlendShapes copies
 * the vertices, then picks for each active channel the one or two frames around its weight and
 * hands them to ApplyBlendShape. That clamps the weight and the record range and selects the
 * AddFrame variant for the attributes to move. Deltas accumulate in the destination, so several
 * channels add up and the copy has to come first.
 */
#include "Runtime/Mesh/BlendShapes.h"
#include <algorithm>
#include <cstring>

namespace blendshapes
{
// Goes through memcpy because the address is a byte offset into a vertex and need not be aligned
// for float.
inline void AddScaled(UInt8* at, const Vector3f& delta, float weight)
{
    float value[3];
    std::memcpy(value, at, sizeof(value));
    value[0] += delta.x * weight;
    value[1] += delta.y * weight;
    value[2] += delta.z * weight;
    std::memcpy(at, value, sizeof(value));
}

// The flags are template parameters, so the choice of attributes costs no test per record. Only
// vertices named by a record are touched.
template<bool Normals, bool Tangents>
void AddFrame(const BlendShapeVertex* begin, const BlendShapeVertex* end, float weight, const SkinMeshInfo& info,
              UInt8* destination)
{
    const UInt32 vertexCount = UInt32(info.vertexCount);
    for (const BlendShapeVertex* record = begin; record != end; ++record)
    {
        if (record->index >= vertexCount)
            continue; // a corrupt record must not write past the buffer
        UInt8* vertex = destination + size_t(record->index) * size_t(info.inStride);
        AddScaled(vertex, record->vertex, weight);
        if constexpr (Normals)
            AddScaled(vertex + info.normalOffset, record->normal, weight);
        if constexpr (Tangents)
            AddScaled(vertex + info.tangentOffset, record->tangent, weight);
    }
}

// A frame index subscripts both arrays, so it must lie inside both. The sign is tested before the
// cast to size_t.
bool FrameInRange(const BlendShapeData& data, SInt32 frame)
{
    return frame >= 0 && size_t(frame) < data.shapes.size() && size_t(frame) < data.fullWeights.size();
}
} // namespace blendshapes

void ApplyBlendShape(const MeshBlendShape& shape, const std::vector<BlendShapeVertex>& vertices, float weight,
                     const SkinMeshInfo& info, void* destination)
{
    // Written as a negated comparison so that a NaN weight is turned away as well.
    if (!(weight > kBlendShapeWeightEpsilon))
        return;
    weight = std::min(weight, 1.0f);
    // Clamping the start first keeps the subtraction below from wrapping. With 100 records, a
    // start of 90 and a count of 20 give 10 records; a start of 150 gives none.
    const size_t first = std::min<size_t>(shape.firstVertex, vertices.size());
    const size_t count = std::min<size_t>(shape.vertexCount, vertices.size() - first);
    const BlendShapeVertex* begin = vertices.data() + first;
    const BlendShapeVertex* end = begin + count;
    UInt8* out = static_cast<UInt8*>(destination);
    // Tangents move only together with normals; a frame without normals changes positions alone.
    if (info.skinNormals && info.skinTangents && shape.hasNormals && shape.hasTangents)
        blendshapes::AddFrame<true, true>(begin, end, weight, info, out);
    else if (info.skinNormals && shape.hasNormals)
        blendshapes::AddFrame<true, false>(begin, end, weight, info, out);
    else
        blendshapes::AddFrame<false, false>(begin, end, weight, info, out);
}

void ApplyBlendShapes(const SkinMeshInfo& info, void* destination)
{
    if (info.vertexCount <= 0 || info.inStride <= 0)
        return;
    // Copied before the blend-shape pointers are tested, so the destination holds valid vertices
    // even when there is nothing to add.
    std::memcpy(destination, info.inVertices, size_t(info.inStride) * size_t(info.vertexCount));
    if (info.blendshapes == nullptr || info.blendshapeWeights == nullptr)
        return;
    const BlendShapeData& data = *info.blendshapes;
    const SInt32 channels = std::min<SInt32>(info.blendshapeCount, SInt32(data.channels.size()));
    for (SInt32 i = 0; i < channels; ++i)
    {
        const float weight = info.blendshapeWeights[i];
        if (!(weight > kBlendShapeWeightEpsilon))
            continue;
        const MeshBlendShapeChannel& channel = data.channels[i];
        const SInt32 firstFrame = channel.frameIndex;
        // A channel's frames are consecutive, so checking the first and the last covers those
        // between.
        if (channel.frameCount < 1 || !blendshapes::FrameInRange(data, firstFrame) ||
            !blendshapes::FrameInRange(data, firstFrame + channel.frameCount - 1))
            continue;
        const float* full = data.fullWeights.data() + firstFrame;
        const MeshBlendShape* frames = data.shapes.data() + firstFrame;
        // With a first full weight of 50, a weight of 20 applies the frame at 0.4. A lone frame at
        // weight 75 gives 1.5, which ApplyBlendShape cuts to 1. The test on full[0] avoids
        // dividing by zero.
        if (weight < full[0] || channel.frameCount == 1)
        {
            ApplyBlendShape(frames[0], data.vertices, full[0] > 0.0f ? weight / full[0] : 1.0f, info, destination);
            continue;
        }
        const SInt32 last = channel.frameCount - 1;
        if (weight >= full[last])
        {
            // At or past the last frame: the last frame alone, at full weight.
            ApplyBlendShape(frames[last], data.vertices, 1.0f, info, destination);
            continue;
        }
        // The search needs no bound of its own, since the weight is known to be below full[last].
        // For full weights 30, 60 and 100 and a weight of 80, lower ends at 1 and t is 20 / 40 =
        // 0.5, so both frames count half.
        SInt32 lower = 0;
        while (full[lower + 1] < weight)
            ++lower;
        const float span = full[lower + 1] - full[lower];
        // Two neighbouring frames with equal full weights leave no span to divide by; the upper
        // one is then used alone.
        const float t = span > 0.0f ? (weight - full[lower]) / span : 1.0f;
        ApplyBlendShape(frames[lower], data.vertices, 1.0f - t, info, destination);
        ApplyBlendShape(frames[lower + 1], data.vertices, t, info, destination);
    }
}

const EngineString& BlendShapeData::GetChannelName(int index) const
{
    // The result is a reference, so an invalid index needs a string that outlives the call.
    static const EngineString kNoName;
    return index >= 0 && size_t(index) < channels.size() ? channels[size_t(index)].name : kNoName;
}

int BlendShapeData::GetChannelIndexByHash(UInt32 nameHash) const
{
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].nameHash == nameHash)
            return int(i);
    return -1;
}
