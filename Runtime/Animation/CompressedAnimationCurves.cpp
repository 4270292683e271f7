/*
 * Converts all rotation curves of a clip to their compressed form and back, leaving the packing of
 * each curve to CompressedAnimationCurve. Compression warns about negative key times, while
 * decompression checks each stored curve's counts before unpacking it. One bad curve does not stop
 * the rest: its record stays in place without keys, so indices still match the input.
 */
#include "Runtime/Animation/CompressedAnimationCurves.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Log/Log.h"

namespace compressedcurves
{
// The stored curve's parts agree with its key count (the count of times)
// and every packed vector holds the bits its items need.
static bool IsWellFormed(const CompressedAnimationCurve& curve)
{
    // The counts are widened to 64 bits because 8 * n could wrap in 32 bits: 0x20000000 keys would
    // give 0, and an empty slope vector would pass.
    const UInt64 n = curve.m_Times.m_NumItems;
    const UInt64 slopes = curve.m_Slopes.m_NumItems;
    // Three keys need 3 values and either 12 or 24 slopes; a curve with no keys passes when the
    // other counts are 0 too.
    return curve.m_Times.IsConsistent() && curve.m_Values.IsConsistent() && curve.m_Slopes.IsConsistent() &&
           curve.m_Values.m_NumItems == n && (slopes == 4 * n || slopes == 8 * n);
}
} // namespace compressedcurves

void CompressRotationCurves(const AnimationClip& clip, std::vector<CompressedAnimationCurve>& output)
{
    const AnimationClip::QuaternionCurves& curves = clip.GetRotationCurves();
    output.clear();
    output.resize(curves.size());
    bool reported = false;
    for (size_t i = 0; i < curves.size(); ++i)
    {
        CompressedAnimationCurve::CompressQuatCurve(output[i], curves[i]);
        // Only key 0 is tested, which relies on keys being in time order. The small tolerance lets
        // a time such as -0.000005 pass without a warning.
        if (!reported && curves[i].curve.GetKeyCount() > 0 && curves[i].curve.GetKey(0).time < -0.00001f)
        {
            reported = true;
            const EngineString message = EngineString("Animation Clip ") + clip.GetName() +
                                         " contains negative time keys. This may cause your animation to look wrong, "
                                         "as negative time keys are not supported in compressed animation clips!";
            VELMO_REPORT(message.c_str(), kLogModeLog, &clip);
        }
    }
}

void DecompressRotationCurves(AnimationClip& clip, const std::vector<CompressedAnimationCurve>& compressed)
{
    AnimationClip::QuaternionCurves& curves = clip.GetRotationCurves();
    // Resizing keeps records that were already in the clip, so both branches below have to replace
    // their old contents.
    curves.resize(compressed.size());
    for (size_t i = 0; i < compressed.size(); ++i)
    {
        QuaternionCurve& record = curves[i];
        record.hash = 0;
        if (compressedcurves::IsWellFormed(compressed[i]))
        {
            CompressedAnimationCurve::DecompressQuatCurve(compressed[i], record);
            continue;
        }
        const EngineString message = EngineString("AnimationClip '") + clip.GetName() +
                                     "': the compressed rotation curve '" + compressed[i].m_Path +
                                     "' is malformed (its packed counts or data disagree); it has no keys.";
        ErrorStringObject(message.c_str(), &clip);
        record.path = compressed[i].m_Path;
        record.curve.m_Curve.clear();
        record.curve.m_PreInfinity = compressed[i].m_PreInfinity;
        record.curve.m_PostInfinity = compressed[i].m_PostInfinity;
        // The keys were cleared directly through m_Curve, so anything cached from the old ones has
        // to be dropped.
        record.curve.InvalidateCache();
    }
}
