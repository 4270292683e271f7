/*
 * Samples an animation clip at a given time, either all curves into an output array or one curve
 * by index. Curves are numbered with the streamed ones first, then the dense ones, then the
 * constants, and every function here relies on that order. Streamed curves are cubic segments
 * whose current coefficients sit in a ClipMemory that moves forward with time, so each clip being
 * played needs its own memory, created before the first evaluation. Dense curves are interpolated
 * between two stored frames, and constants are copied. The validation functions check the counts
 * and indices of stored data and return null or a message.
 */
#include "Runtime/Animator/Evaluation/ClipSampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Animation/AnimatorAllocation.h"

namespace tavrin::animation
{
namespace
{
// Streams larger than this many words could not give byte offsets in 32 bits.
constexpr size_t kMaxStreamWords = size_t(1) << 29;

// Stream words hold integers and floats side by side; copying the bytes reads the float's bits
// without breaking the aliasing rules.
float WordAsFloat(UInt32 word)
{
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// Applies the key blocks up to time; a block that runs past the data or a key
// outside the cache is not followed (a validated clip has neither).
void SeekStream(const StreamedClip& stream, float time, ClipMemory& memory)
{
    // The cache already holds the segments for this time, so reading many curves at one time walks
    // the stream only once.
    if (time == memory.cachedTime)
        return;
    // Earlier (or after a NaN time): rebuild from the first block.
    if (!(time >= memory.cachedTime))
    {
        memory.cachedTime = -std::numeric_limits<float>::infinity();
        memory.cachedOffset = 0;
    }
    const UInt32* data = stream.data.Get();
    const size_t words = data != nullptr ? std::min<size_t>(stream.dataSize, kMaxStreamWords) : 0;
    // cachedOffset is in bytes while the walk counts words.
    size_t w = memory.cachedOffset / sizeof(UInt32);
    while (w + kStreamedBlockHeadWords <= words)
    {
        const float blockTime = WordAsFloat(data[w]);
        // Blocks are stored by time, and the walk stops at the first one still ahead. With blocks
        // at 0, 1 and 2, a seek to 1.5 applies two and leaves the offset at the third, where a
        // later seek to 2.5 resumes. A NaN time fails the comparison and applies nothing.
        if (!(blockTime <= time))
            break;
        const SInt32 keyCount = SInt32(data[w + 1]);
        // Dividing the words left, rather than multiplying the key count, keeps a huge count from
        // overflowing the test.
        if (keyCount < 0 || size_t(keyCount) > (words - w - kStreamedBlockHeadWords) / kStreamedKeyWords)
        {
            // Parking the position at the end makes later forward seeks stop at once instead of
            // reading the bad block again.
            w = words;
            break;
        }
        const UInt32* key = data + w + kStreamedBlockHeadWords;
        for (SInt32 k = 0; k < keyCount; ++k, key += kStreamedKeyWords)
        {
            if (key[0] >= memory.cacheCount)
                continue;
            float* entry = memory.cache + size_t(key[0]) * kClipCacheEntrySize;
            // A key does not carry its own time; it takes that of its block, which becomes the
            // origin of the cubic.
            entry[0] = blockTime;
            for (UInt32 c = 1; c < kClipCacheEntrySize; ++c)
                entry[c] = WordAsFloat(key[c]);
        }
        w += kStreamedBlockHeadWords + size_t(keyCount) * kStreamedKeyWords;
    }
    memory.cachedTime = time;
    memory.cachedOffset = UInt32(w * sizeof(UInt32));
}

// Entry layout is start time, then the cubic, quadratic, linear and constant coefficients,
// evaluated by Horner's rule. For {1, 0, 2, 3, 5} at time 1.5, x is 0.5 and the value is 5 + 0.5 *
// (3 + 0.5 * 2) = 7.
float EvaluateCacheEntry(const float* entry, float time)
{
    const float x = time - entry[0];
    return entry[4] + x * (entry[3] + x * (entry[2] + x * entry[1]));
}

// The two frames and the fraction of a dense sample; false when the frames
// cannot be read.
struct DenseFrames
{
    const float* first;
    const float* second;
    float fraction;
};

bool FindDenseFrames(const DenseClip& dense, float time, DenseFrames& frames)
{
    const SInt32 frameCount = dense.m_FrameCount;
    // The product is taken in 64 bits so that large counts cannot wrap and pass the size test.
    if (frameCount <= 0 || dense.m_SampleArray.IsNull() ||
        UInt64(frameCount) * dense.m_CurveCount > dense.m_SampleArraySize)
        return false;
    // Time becomes a position in frames: 0.05 s after the begin time at 30 samples per second
    // gives 1.5, which is frames 1 and 2 with fraction 0.5.
    float f = (time - dense.m_BeginTime) * dense.m_SampleRate;
    // NaN would pass through the clamp, and converting it to an integer is undefined; it reads the
    // first frame instead.
    if (f != f)
        f = 0.0f;
    // Past these bounds both indices clamp alike, so the result is unchanged.
    f = std::clamp(f, -2.0f, float(frameCount));
    const float whole = std::trunc(f);
    const SInt32 i = SInt32(whole);
    const SInt32 i0 = std::min(frameCount - 1, std::max(i, 0));
    // From the last frame on, both indices are the last frame, so its value holds whatever the
    // fraction is.
    const SInt32 i1 = std::min(frameCount - 1, std::max(i + 1, 0));
    // Samples are stored frame by frame, with the values of all curves of a frame adjacent.
    frames.first = dense.m_SampleArray.Get() + size_t(i0) * dense.m_CurveCount;
    frames.second = dense.m_SampleArray.Get() + size_t(i1) * dense.m_CurveCount;
    frames.fraction = f - whole;
    return true;
}

float DenseValue(const DenseFrames& frames, UInt32 curve)
{
    const float a = frames.first[curve];
    return a + frames.fraction * (frames.second[curve] - a);
}

// Also the index of the first constant curve. The sum is 64-bit because two 32-bit counts can
// exceed 32 bits.
UInt64 SampledCurves(const Clip& clip)
{
    return UInt64(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount;
}
} // namespace

// Returns null when an allocation fails, with nothing left allocated. The result must go to
// DestroyClipMemory with the same allocator.
ClipMemory* CreateClipMemory(const Clip& clip, UInt32 totalCurveCount, memory::Allocator& allocator)
{
    // A streamed curve needs at least one key: curves past what the stream's
    // words can key get no cache entry (they read 0), so a corrupt count asks
    // for no more memory than the stream's own size.
    const UInt32 streamed = std::min(clip.m_StreamedClip.curveCount, clip.m_StreamedClip.dataSize / kStreamedKeyWords);
    ClipMemory* memory = ctrlmem::NewObject<ClipMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    if (streamed > 0)
    {
        const size_t bytes = size_t(streamed) * kClipCacheEntrySize * sizeof(float);
        memory->cache = static_cast<float*>(allocator.Allocate(bytes, 16));
        if (memory->cache == nullptr)
        {
            ctrlmem::DeleteObject(allocator, memory);
            return nullptr;
        }
        // With all coefficients zero, a curve reads 0 at finite times until its first key is
        // applied.
        std::memset(memory->cache, 0, bytes);
    }
    memory->cacheCount = streamed;
    // Minus infinity lies before every finite time, so the first seek runs forward from the first
    // block.
    memory->cachedTime = -std::numeric_limits<float>::infinity();
    memory->cachedOffset = 0;
    // What remains after the sampled curves, never wrapping, never past the constants stored.
    const UInt64 sampled = SampledCurves(clip);
    // With 10 curves in total and 7 sampled, 3 constants remain; with 5 in total, none do.
    const UInt64 remaining = totalCurveCount > sampled ? totalCurveCount - sampled : 0;
    memory->constantCount = UInt32(std::min<UInt64>(remaining, clip.m_ConstantClip.dataSize));
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The cache goes first because its pointer is stored in the object freed next.
    if (memory->cache != nullptr)
        allocator.Deallocate(memory->cache);
    ctrlmem::DeleteObject(allocator, memory);
}

// A count of 0 gives an output with null values, which EvaluateClip treats as having no room. Null
// is returned when an allocation fails.
ClipOutput* CreateClipOutput(UInt32 count, memory::Allocator& allocator)
{
    ClipOutput* output = ctrlmem::NewObject<ClipOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    if (count > 0)
    {
        output->values = ctrlmem::NewArray<float>(allocator, count);
        if (output->values == nullptr)
        {
            ctrlmem::DeleteObject(allocator, output);
            return nullptr;
        }
    }
    output->count = count;
    return output;
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    // The array is released with the stored count, so count must stay as CreateClipOutput set it.
    ctrlmem::DeleteArray(allocator, output->values, output->count);
    ctrlmem::DeleteObject(allocator, output);
}

// Writes the three curve kinds one after another, cutting off at the output's capacity. With 3
// streamed, 2 dense and 4 constant curves and room for 6, only the first constant is written.
// Slots past the last curve written keep their old contents.
void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output)
{
    float* out = output.values;
    UInt32 room = out != nullptr ? output.count : 0;

    const UInt32 streamed = std::min(clip.m_StreamedClip.curveCount, memory.cacheCount);
    if (clip.m_StreamedClip.curveCount > 0)
    {
        SeekStream(clip.m_StreamedClip, time, memory);
        // Counts every streamed curve, not just the cached ones: those without a cache entry write
        // 0, so the dense curves after them keep their indices.
        const UInt32 n = std::min(clip.m_StreamedClip.curveCount, room);
        for (UInt32 i = 0; i < n; ++i)
            out[i] = i < streamed ? EvaluateCacheEntry(memory.cache + size_t(i) * kClipCacheEntrySize, time) : 0.0f;
        out += n;
        room -= n;
    }

    const DenseClip& dense = clip.m_DenseClip;
    if (dense.m_CurveCount > 0)
    {
        const UInt32 n = std::min(dense.m_CurveCount, room);
        DenseFrames frames;
        if (FindDenseFrames(dense, time, frames))
            for (UInt32 c = 0; c < n; ++c)
                out[c] = DenseValue(frames, c);
        else
            std::fill(out, out + n, 0.0f);
        out += n;
        room -= n;
    }

    const float* constants = clip.m_ConstantClip.data.Get();
    if (constants != nullptr)
    {
        // constantCount was derived from the total given to CreateClipMemory, so the memory must
        // belong to this clip.
        const UInt32 n = std::min({memory.constantCount, clip.m_ConstantClip.dataSize, room});
        std::copy(constants, constants + n, out);
    }
}

// Uses the same numbering as EvaluateClip and may share its memory, since both seek the same
// cache. With 3 streamed and 2 dense curves, index 4 is dense curve 1 and index 6 is constant 1.
// An index past the last curve gives 0.
float EvaluateClipCurve(const Clip& clip, float time, ClipMemory& memory, UInt32 curveIndex)
{
    const UInt32 streamed = clip.m_StreamedClip.curveCount;
    if (curveIndex < streamed)
    {
        SeekStream(clip.m_StreamedClip, time, memory);
        if (curveIndex >= memory.cacheCount)
            return 0.0f;
        return EvaluateCacheEntry(memory.cache + size_t(curveIndex) * kClipCacheEntrySize, time);
    }
    const UInt64 denseIndex = UInt64(curveIndex) - streamed;
    if (denseIndex < clip.m_DenseClip.m_CurveCount)
    {
        DenseFrames frames;
        return FindDenseFrames(clip.m_DenseClip, time, frames) ? DenseValue(frames, UInt32(denseIndex)) : 0.0f;
    }
    // Cannot wrap, because smaller indices have already returned.
    const UInt64 constantIndex = denseIndex - clip.m_DenseClip.m_CurveCount;
    if (constantIndex < clip.m_ConstantClip.dataSize && !clip.m_ConstantClip.data.IsNull())
        return clip.m_ConstantClip.data[size_t(constantIndex)];
    return 0.0f;
}

UInt32 CountClipCurves(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
        return 0;
    const UInt64 total = SampledCurves(*clip) + clip->m_ConstantClip.dataSize;
    // Saturates at the 32-bit maximum instead of wrapping to a small count.
    return UInt32(std::min<UInt64>(total, std::numeric_limits<UInt32>::max()));
}

// Returns null for a valid clip, otherwise a string literal naming the first fault found. Each
// array pointer is checked before anything reads through it.
const char* ValidateClip(const Clip& clip)
{
    const StreamedClip& stream = clip.m_StreamedClip;
    if (stream.dataSize > 0 && stream.data.IsNull())
        return "the streamed keys are missing";
    if (stream.dataSize > kMaxStreamWords)
        return "the stream is too large";
    UInt64 keys = 0;
    for (size_t w = 0; w < stream.dataSize;)
    {
        // Stricter than SeekStream, which merely stops at leftover words too few for a block head.
        if (stream.dataSize - w < kStreamedBlockHeadWords)
            return "a key block runs past the stream";
        const SInt32 keyCount = SInt32(stream.data[w + 1]);
        if (keyCount < 0 || size_t(keyCount) > (stream.dataSize - w - kStreamedBlockHeadWords) / kStreamedKeyWords)
            return "a key block's keys run past the stream";
        const UInt32* key = stream.data.Get() + w + kStreamedBlockHeadWords;
        for (SInt32 k = 0; k < keyCount; ++k, key += kStreamedKeyWords)
            if (key[0] >= stream.curveCount)
                return "a key's curve index is outside the streamed curves";
        keys += UInt64(keyCount);
        w += kStreamedBlockHeadWords + size_t(keyCount) * kStreamedKeyWords;
    }
    // This compares totals and does not prove that each curve has a key. It does ensure that the
    // cap in CreateClipMemory leaves curveCount unchanged for a clip that passes.
    if (stream.curveCount > keys)
        return "more streamed curves than the stream has keys";

    const DenseClip& dense = clip.m_DenseClip;
    // Must come before the conversion to UInt64 below, which would turn a negative count into a
    // huge one.
    if (dense.m_FrameCount < 0)
        return "the dense frame count is negative";
    if (dense.m_SampleArraySize > 0 && dense.m_SampleArray.IsNull())
        return "the dense samples are missing";
    if (dense.m_CurveCount > 0)
    {
        if (dense.m_FrameCount == 0)
            return "the dense curves have no frames";
        if (UInt64(dense.m_FrameCount) * dense.m_CurveCount > dense.m_SampleArraySize)
            return "the dense frames run past the samples";
    }

    if (clip.m_ConstantClip.dataSize > 0 && clip.m_ConstantClip.data.IsNull())
        return "the constant values are missing";
    // Keeps the count from CountClipCurves exact, so index checks against it are not made with a
    // clamped total.
    if (SampledCurves(clip) + clip.m_ConstantClip.dataSize > std::numeric_limits<UInt32>::max())
        return "the curve counts overflow";
    return nullptr;
}

const char* ValidateClipMuscleConstant(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    if (clip != nullptr)
        if (const char* fault = ValidateClip(*clip))
            return fault;
    // Signed 64-bit holds any 32-bit count and compares correctly with the signed indices. Without
    // a clip the count is 0, so only -1 passes.
    const SInt64 curves = clip != nullptr ? SInt64(CountClipCurves(constant)) : 0;
    for (size_t i = 0; i < ClipMuscleConstant::kIndexCount; ++i)
    {
        const SInt32 index = constant.m_IndexArray[i];
        // -1 is accepted as an entry that refers to no curve; other negative values are faults.
        if (index != -1 && (index < 0 || index >= curves))
            return "a muscle binding's curve index is outside the clip's curves";
    }
    return nullptr;
}

} // namespace tavrin::animation
