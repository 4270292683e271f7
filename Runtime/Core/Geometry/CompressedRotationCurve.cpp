/*
 * Converts a rotation curve into packed vectors of times, values and slopes, and back. Index i
 * stands for the same key in each of them; the slopes take four floats per key, all in-slopes
 * first, then the out-slopes if they are stored. No flag records that choice: decompression reads
 * it from the slope count, 4n or 8n for n keys. It checks the counts before it allocates, and a
 * failure leaves the curve without keys.
 */
#include "Runtime/Core/Geometry/CompressedRotationCurve.h"
#include <vector>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Math/FloatConversion.h"

namespace rotationcurve
{
static void ReportCorrupt()
{
    ReportMessage("Compressed rotation curve is corrupt: its packed data does not match its key count.", 0, "", 0,
                  kLogModeError, nullptr, 0);
}

static bool SameSlope(const Quaternionf& a, const Quaternionf& b)
{
    // The comparison is exact, and a NaN component is unequal even to itself, so it makes the
    // caller store the out-slopes.
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
} // namespace rotationcurve

void CompressedAnimationCurve::CompressTimes(CompressedAnimationCurve& compressed, const AnimationCurveQuat& curve)
{
    const int n = curve.GetKeyCount();
    // Starting at 0 means that base moves for negative times alone: keys at -0.5 and 1 become 0
    // and 150 hundredths, while a first key at 2 keeps its offset of 200.
    float base = 0.0f;
    for (int i = 0; i < n; ++i)
        base = curve.GetKey(i).time < base ? curve.GetKey(i).time : base;
    std::vector<UInt32> deltas((size_t)n);
    UInt32 previous = 0;
    for (int i = 0; i < n; ++i)
    {
        const float hundredths = (curve.GetKey(i).time - base) * 100.0f;
        const UInt32 q = FloatToUIntSaturated(hundredths);
        // Times 0, 0.5 and 1.25 give q = 0, 50, 125 and are stored as 0, 50, 75.
        deltas[(size_t)i] = q - previous; // unsorted keys wrap, and unwrap the same way
        previous = q;
    }
    PackInts(compressed.m_Times, deltas.data(), n);
}

bool CompressedAnimationCurve::DecompressTimes(const CompressedAnimationCurve& compressed, AnimationCurveQuat& curve)
{
    std::vector<UInt32> deltas(compressed.m_Times.m_NumItems);
    // The curve is not touched until the times have unpacked.
    if (!UnpackInts(compressed.m_Times, deltas.data()))
        return false;
    ResizeTrimmed(curve.m_Curve, deltas.size());
    // The sum wraps modulo 2^32, which undoes wrapped differences: q = 50 then 20 stores 2^32 -
    // 30, and adding that to 50 gives 20 again.
    UInt32 sum = 0;
    for (size_t i = 0; i < deltas.size(); ++i)
    {
        sum += deltas[i];
        // The product is taken in double because a 32-bit sum can have more digits than a float
        // holds.
        curve.m_Curve[i].time = (float)((double)sum * 0.01);
    }
    return true;
}

void CompressedAnimationCurve::CompressQuatCurve(CompressedAnimationCurve& compressed, const QuaternionCurve& curve)
{
    const AnimationCurveQuat& keys = curve.curve;
    const int n = keys.GetKeyCount();
    CompressTimes(compressed, keys);

    std::vector<Quaternionf> values((size_t)n);
    for (int i = 0; i < n; ++i)
        values[(size_t)i] = keys.GetKey(i).value;
    PackQuaternions(compressed.m_Values, values.data(), n);

    // The out-slopes go only when one differs from its in-slope (the last
    // key's out-slope is never looked at).
    bool outEqualsIn = true;
    for (int i = 0; i + 1 < n; ++i)
        outEqualsIn = outEqualsIn && rotationcurve::SameSlope(keys.GetKey(i).inSlope, keys.GetKey(i).outSlope);
    std::vector<float> slopes;
    slopes.reserve((size_t)n * 8);
    for (int i = 0; i < n; ++i)
    {
        const Quaternionf& s = keys.GetKey(i).inSlope;
        slopes.insert(slopes.end(), {s.x, s.y, s.z, s.w});
    }
    if (!outEqualsIn)
    {
        for (int i = 0; i < n; ++i)
        {
            const Quaternionf& s = keys.GetKey(i).outSlope;
            slopes.insert(slopes.end(), {s.x, s.y, s.z, s.w});
        }
    }
    // In- and out-slopes go through one call and so share one range: a single steep slope makes
    // the steps coarser for the others too.
    PackFloats(compressed.m_Slopes, slopes.data(), 1, sizeof(float), (int)slopes.size(), 6, false);

    compressed.m_PreInfinity = keys.m_PreInfinity;
    compressed.m_PostInfinity = keys.m_PostInfinity;
    compressed.m_Path = curve.path;
}

bool CompressedAnimationCurve::DecompressQuatCurve(const CompressedAnimationCurve& compressed, QuaternionCurve& curve)
{
    AnimationCurveQuat& keys = curve.curve;
    curve.path = compressed.m_Path;
    keys.m_PreInfinity = compressed.m_PreInfinity;
    keys.m_PostInfinity = compressed.m_PostInfinity;

    // The number of times is taken as the key count, and the other two vectors are checked against
    // it.
    const size_t n = compressed.m_Times.m_NumItems;
    const size_t slopeCount = compressed.m_Slopes.m_NumItems;
    std::vector<Quaternionf> values;
    std::vector<float> slopes;
    // The values hold 32 real bits per key, so n is bounded by the bytes held
    // before anything is allocated.
    bool sound = compressed.m_Values.m_NumItems == n && compressed.m_Values.IsConsistent() &&
                 compressed.m_Slopes.IsConsistent() && (slopeCount == 4 * n || slopeCount == 8 * n);
    if (sound)
    {
        // Both arrays must have their full size before the unpacking writes through their data
        // pointers.
        values.resize(n);
        slopes.resize(slopeCount);
        sound = DecompressTimes(compressed, keys) && UnpackQuaternions(compressed.m_Values, values.data()) &&
                UnpackFloats(compressed.m_Slopes, slopes.data(), 1, sizeof(float), 0, -1);
    }
    if (!sound)
    {
        rotationcurve::ReportCorrupt();
        // The times may already have filled the keys before a later vector failed, so they are
        // removed again. The path and wrap modes set above stay.
        keys.m_Curve.clear();
        keys.InvalidateCache();
        return false;
    }

    const bool hasOutSlopes = slopeCount == 8 * n;
    for (size_t i = 0; i < n; ++i)
    {
        auto& key = keys.m_Curve[i];
        key.value = values[i];
        const float* in = &slopes[4 * i];
        key.inSlope = Quaternionf(in[0], in[1], in[2], in[3]);
        // Out-slopes start at float 4n: with n = 3, key 1 has its in-slope at 4 and its out-slope
        // at 16. Without them the in-slope serves for both.
        const float* out = hasOutSlopes ? &slopes[4 * n + 4 * i] : in;
        key.outSlope = Quaternionf(out[0], out[1], out[2], out[3]);
    }
    keys.InvalidateCache();
    return true;
}
