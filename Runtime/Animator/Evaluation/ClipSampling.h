#pragma once
// Sampling a clip's curves: the streamed cubic keys (through a per-user
// cache that makes forward playback cheap), the dense frames and the
// constants, whole or one curve at a time. Curve numbering: streamed, then
// dense, then constant curves.
#include "Runtime/Animation/Constant/ClipMuscleConstant.h"
#include "Runtime/Animation/Memory/TavrinAllocator.h"
#include "Runtime/Core/Misc/BaseTypes.h"

namespace tavrin::animation
{

// Floats per cache entry: key time, then the cubic's a, b, c, d.
inline constexpr UInt32 kClipCacheEntrySize = 5;
// Words per stream key: curve index, then a, b, c, d.
inline constexpr UInt32 kStreamedKeyWords = 5;
// Words of a key block's head: block time, key count.
inline constexpr UInt32 kStreamedBlockHeadWords = 2;

// Per clip and per user.
struct ClipMemory
{
    float* cache = nullptr;   // cacheCount entries of kClipCacheEntrySize floats
    UInt32 cacheCount = 0;    // the streamed curve count
    float cachedTime = 0.0f;  // -infinity when new
    UInt32 cachedOffset = 0;  // byte offset of the first block not yet applied
    UInt32 constantCount = 0; // constant curves to copy
};

// The sample buffer: count floats (null for 0). Writes never pass count.
struct ClipOutput
{
    float* values = nullptr;
    UInt32 count = 0;
};

// totalCurveCount is the number of curves the user samples; the constant
// count is what remains of it after the streamed and dense curves, never more
// than the constants stored. The cache holds no more curves than the stream
// has words to key. Null when the memory cannot be had.
ClipMemory* CreateClipMemory(const Clip& clip, UInt32 totalCurveCount, memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator); // null ignored

ClipOutput* CreateClipOutput(UInt32 count, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator); // null ignored

// Every curve at time into output, in curve order.
void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output);
// One curve; 0 for an index past the clip's curves.
float EvaluateClipCurve(const Clip& clip, float time, ClipMemory& memory, UInt32 curveIndex);

// Streamed + dense + constant curves (saturating); 0 without a clip.
UInt32 CountClipCurves(const ClipMuscleConstant& constant);

// Null when the clip's data can be sampled safely, else what is wrong: dense
// curves without frames or with frames past the samples, a key block running
// past the stream, a key whose curve index leaves the streamed curves, more
// streamed curves than the stream has keys, arrays with a count and no data.
const char* ValidateClip(const Clip& clip);
// ValidateClip of the clip, and every curve index of the muscle bindings
// inside the clip's curves or -1 (without a clip, every index must be -1).
const char* ValidateClipMuscleConstant(const ClipMuscleConstant& constant);

} // namespace tavrin::animation
