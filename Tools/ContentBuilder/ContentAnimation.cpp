// The animation classes in content descriptions: their field lists as the engine writes them. A clip keeps its
// rotation curves plain in memory and compresses them only when written, so a description (and a dump) gives
// a compressed clip by its plain curves and the flag; the packed form is accepted too, as the clip reads it.
#include "Tools/ContentBuilder/Internal/ContentAnimation.h"
#include <cmath>
#include <cstring>
#include <utility>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/MemoryCacheReader.h"
#include "Tools/ContentBuilder/ContentClass.h"
#include "Tools/ContentBuilder/Internal/ContentScripts.h"

namespace
{
// Takes a flag written as a boolean or as a number, so 1 and true mean the same. Strings, null and
// 0 count as false.
bool IsTrue(const rapidjson::Value& value)
{
    return (value.IsBool() && value.GetBool()) || (value.IsNumber() && value.GetDouble() != 0.0);
}

// An empty array counts as no packed curves, so a description that lists the member but leaves it
// empty is still read by its plain curves.
bool HasPackedCurves(const rapidjson::Value& fields)
{
    auto packed = fields.FindMember("m_CompressedRotationCurves");
    return packed != fields.MemberEnd() && !(packed->value.IsArray() && packed->value.Empty());
}

// One quantisation step of each packed part (times in hundredths; the two 10-bit and the 9-bit component of a
// rotation, the omitted one follows from them; slopes in 6 bits over the curve's own range), with float slack.
struct ClipStep
{
    // The largest differences RotationCurvesClose lets pass. A time of 0.333 that comes back as
    // 0.33 is off by 0.003, inside 0.01; the value limit is three steps of 2/511, about 0.0117.
    // The slope limit stays 0 here because it depends on the curve and is set for each one.
    float time = 0.01f + 1e-5f;
    float value = 3.0f * 2.0f / 511.0f + 1e-5f;
    float slope = 0.0f;
};

float SlopeRange(const AnimationCurveQuat& curve)
{
    // Starting from the two infinities lets the first component set both ends. A curve without
    // keys leaves low above high, and the last line then gives 0 instead of minus infinity.
    float low = INFINITY, high = -INFINITY;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        for (const Quaternionf* slope : {&curve.GetKey(i).inSlope, &curve.GetKey(i).outSlope})
            for (float component : {slope->x, slope->y, slope->z, slope->w})
            {
                low = std::fmin(low, component);
                high = std::fmax(high, component);
            }
    return high >= low ? high - low : 0.0f;
}

// Compares component by component, each within step. A NaN on either side makes its comparison
// false, so it never counts as near.
bool Near(const Quaternionf& a, const Quaternionf& b, float step)
{
    return std::fabs(a.x - b.x) <= step && std::fabs(a.y - b.y) <= step && std::fabs(a.z - b.z) <= step &&
           std::fabs(a.w - b.w) <= step;
}
// A rotation and its negation are the same rotation; the packing may pick either sign of the omitted part.
bool NearRotation(const Quaternionf& a, const Quaternionf& b, float step)
{
    // The second test negates all four components together, so (0, 0, 0, 1) and (0, 0, 0, -1)
    // pass. Near alone would find them 2 apart in w and refuse the clip.
    return Near(a, b, step) || Near(a, Quaternionf(-b.x, -b.y, -b.z, -b.w), step);
}

// Curve count, paths, key counts and infinity modes must match exactly; only times, values and
// slopes get a margin. The slope margin is worked out from a, so a should be the clip with the
// unpacked curves.
bool RotationCurvesClose(const AnimationClip::QuaternionCurves& a, const AnimationClip::QuaternionCurves& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t c = 0; c < a.size(); ++c)
    {
        const AnimationCurveQuat& x = a[c].curve;
        const AnimationCurveQuat& y = b[c].curve;
        if (a[c].path != b[c].path || x.GetKeyCount() != y.GetKeyCount() || x.m_PreInfinity != y.m_PreInfinity ||
            x.m_PostInfinity != y.m_PostInfinity)
            return false;
        ClipStep step;
        // Six bits give 63 steps over the curve's range. Slopes from -0.4 to 1.2 span 1.6, so one
        // step is 1.6 / 63, about 0.0254. The factor and the small addend take up float rounding,
        // and keep the limit above 0 for a curve whose slopes are all equal.
        step.slope = SlopeRange(x) / 63.0f * 1.001f + 1e-5f;
        for (int i = 0; i < x.GetKeyCount(); ++i)
        {
            const auto& p = x.GetKey(i);
            const auto& q = y.GetKey(i);
            if (std::fabs(p.time - q.time) > step.time || !NearRotation(p.value, q.value, step.value) ||
                !Near(p.inSlope, q.inSlope, step.slope) || !Near(p.outSlope, q.outSlope, step.slope))
                return false;
        }
    }
    return true;
}

// The clip's stream without its rotation curves, written uncompressed.
bool WriteWithoutRotations(AnimationClip& clip, std::vector<UInt8>& out)
{
    // The curves are swapped out, not copied, and the clip is changed for the length of the call
    // only. Curves and flag go back after the write whatever it returned, so there must be no
    // return between the two swaps: the caller still compares the rotations afterwards.
    AnimationClip::QuaternionCurves rotations;
    std::swap(rotations, clip.GetRotationCurves());
    const bool compressed = clip.GetCompressed();
    clip.SetCompressed(false);
    const bool written = WriteContentObjectBytes(clip, out);
    clip.SetCompressed(compressed);
    std::swap(rotations, clip.GetRotationCurves());
    return written;
}
} // namespace

// A true result says that fields now points at copy, with the flag taken off, so copy must live as
// long as fields is used, and the clip needs MarkContentClipCompressed once it is read. False
// leaves fields as it was; that includes a compressed clip given by packed curves, which the clip
// reads itself.
bool PrepareContentClipFields(int classID, const rapidjson::Value*& fields, rapidjson::Document& copy)
{
    if (classID != AnimationClip::kClassID || fields == nullptr || !fields->IsObject())
        return false;
    auto flag = fields->FindMember("m_Compressed");
    if (flag == fields->MemberEnd() || !IsTrue(flag->value) || HasPackedCurves(*fields))
        return false;
    copy.CopyFrom(*fields, copy.GetAllocator());
    copy["m_Compressed"].SetBool(false);
    fields = &copy;
    return true;
}

void MarkContentClipCompressed(Object& object)
{
    if (AnimationClip* clip = dynamic_cast<AnimationClip*>(&object))
        clip->SetCompressed(true);
}

// The clip's own flag decides, not the dumped one, so the dump carries true beside the plain
// curves and PrepareContentClipFields can take it back in. Objects other than compressed clips
// keep their dump as it is.
void FinishContentClipDump(Object& object, rapidjson::Value& fields, rapidjson::Document::AllocatorType& allocator)
{
    AnimationClip* clip = dynamic_cast<AnimationClip*>(&object);
    if (clip == nullptr || !clip->GetCompressed() || !fields.IsObject())
        return;
    auto flag = fields.FindMember("m_Compressed");
    if (flag != fields.MemberEnd())
        flag->value.SetBool(true);
    else
        fields.AddMember("m_Compressed", true, allocator);
}

// Packing loses precision, so a compressed clip can't be expected to come back byte for byte. The
// rewritten bytes are read into a scratch clip, and the two clips are compared in two parts: all
// but the rotations exactly, the rotations within the packing's steps. False for any other object,
// and when no scratch clip can be made.
bool IsContentClipRewriteClose(Object& object, const std::vector<UInt8>& rewritten)
{
    AnimationClip* clip = dynamic_cast<AnimationClip*>(&object);
    if (clip == nullptr || !clip->GetCompressed())
        return false;
    ContentScratchObject<AnimationClip> again = ProduceContentScratchObject<AnimationClip>();
    if (!again)
        return false;
    MemoryCacheReader source(rewritten.data(), rewritten.size());
    BinaryStreamReader reader(kTransferSerializedFile | kTransferReadFromSerializedFile, source, 0,
                              rewritten.size());
    again->TransferRead(reader);
    reader.End();
    std::vector<UInt8> first, second;
    return WriteWithoutRotations(*clip, first) && WriteWithoutRotations(*again, second) && first == second &&
           RotationCurvesClose(clip->GetRotationCurves(), again->GetRotationCurves());
}

// The ids tie the objects together: [111, 3] in m_Component is the class number and the id of the
// Animation below, and 10 and 11 are the clips. Clip 10 is plain and has no rotation curves; clip
// 11 is compressed, with a key at 0.333, which is no whole hundredth, and a rotation whose w is
// -1.
const char* ContentAnimationSeedDescription()
{
    return R"({"objects": [
        {"class": "GameObject", "id": 1, "fields": {"m_Name": "Walker", "m_Component": [[4, 2], [111, 3]]}},
        {"class": "Transform", "id": 2, "fields": {"m_GameObject": 1, "m_Children": [5]}},
        {"class": "Animation", "id": 3, "fields": {"m_GameObject": 1, "m_Enabled": 1, "m_Animation": 10,
          "m_Animations": [10, 11], "m_WrapMode": 2, "m_PlayAutomatically": true, "m_CullingType": 0}},
        {"class": "GameObject", "id": 4, "fields": {"m_Name": "Arm", "m_Component": [[4, 5]]}},
        {"class": "Transform", "id": 5, "fields": {"m_GameObject": 4, "m_Father": 2}},
        {"class": "AnimationClip", "id": 10, "fields": {"m_Name": "walk", "m_WrapMode": 2, "m_SampleRate": 30,
          "m_PositionCurves": [{"path": "", "curve": {"m_Curve": [
            {"time": 0, "value": {"x": 0, "y": 0, "z": 0}, "inSlope": {"x": 1, "y": 0, "z": 0}, "outSlope": {"x": 1, "y": 0, "z": 0}},
            {"time": 1, "value": {"x": 1, "y": 0.5, "z": 0}, "inSlope": {"x": 1, "y": 0, "z": 0}, "outSlope": {"x": 1, "y": 0, "z": 0}}]}}],
          "m_ScaleCurves": [{"path": "Arm", "curve": {"m_Curve": [
            {"time": 0, "value": {"x": 1, "y": 1, "z": 1}}, {"time": 0.5, "value": {"x": 2, "y": 1, "z": 1}}]}}],
          "m_FloatCurves": [{"path": "Arm", "attribute": "m_LocalPosition.y", "classID": 4, "script": null,
            "curve": {"m_Curve": [{"time": 0, "value": 0}, {"time": 0.25, "value": 3}]}}],
          "m_PPtrCurves": [{"path": "", "attribute": "m_Enabled", "classID": 111, "script": null,
            "curve": [{"time": 0, "value": 11}, {"time": 0.5, "value": 10}]}],
          "m_Events": [
            {"time": 0, "functionName": "OnStart", "data": "go", "objectReferenceParameter": null, "floatParameter": 0,
             "intParameter": 0, "messageOptions": 0},
            {"time": 0.5, "functionName": "OnStep", "data": "", "objectReferenceParameter": 11, "floatParameter": 1.5,
             "intParameter": 2, "messageOptions": 1},
            {"time": 1, "functionName": "OnEnd", "data": "", "objectReferenceParameter": null, "floatParameter": 0,
             "intParameter": -3, "messageOptions": 0}]}},
        {"class": "AnimationClip", "id": 11, "fields": {"m_Name": "turn", "m_Compressed": true, "m_WrapMode": 4,
          "m_RotationCurves": [
            {"path": "", "curve": {"m_Curve": [
              {"time": 0, "value": {"x": 0, "y": 0, "z": 0, "w": 1}},
              {"time": 0.5, "value": {"x": 0, "y": 0.7071068, "z": 0, "w": 0.7071068},
               "inSlope": {"x": 0, "y": 1.2, "z": 0, "w": -0.4}, "outSlope": {"x": 0, "y": 1.2, "z": 0, "w": -0.4}},
              {"time": 1.25, "value": {"x": 0, "y": 1, "z": 0, "w": 0}}]}},
            {"path": "Arm", "curve": {"m_Curve": [
              {"time": 0, "value": {"x": 0.5, "y": 0.5, "z": 0.5, "w": 0.5}},
              {"time": 0.333, "value": {"x": 0, "y": 0, "z": 0, "w": -1},
               "inSlope": {"x": 0.1, "y": 0, "z": 0, "w": 0}, "outSlope": {"x": -0.1, "y": 0, "z": 0, "w": 0}}]}}]}}
    ]})";
}
