/*
 * Checks the stored form of a clip: writing and reading it plain and with compressed rotations,
 * refusing damaged data, remapping object references, and the type tree and class registrations.
 * Most tests fill a clip, turn it into bytes with WriteClip, sometimes patch a word or cut the
 * end, then read the bytes into a second clip and compare. The patches rely on fixed stream
 * offsets, which hold only for clips with a one-letter name and, past the rotation list, only for
 * the contents named beside each constant. LogCapture checks which refusals are reported.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animation/CompressedAnimationCurves.h"
#include "Runtime/Animation/Tests/AnimationClipTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeNameRegistry.h"

namespace cliptest::cliptransfertest
{
// The words are copied with memcpy because a byte offset need not suit a UInt32 pointer. The value
// is in the machine's own byte order, and the caller must keep offset + 4 within the bytes.
UInt32 WordAt(const dynamic_array<UInt8>& bytes, size_t offset)
{
    UInt32 v;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

void SetWordAt(dynamic_array<UInt8>& bytes, size_t offset, UInt32 v)
{
    std::memcpy(bytes.data() + offset, &v, 4);
}

// The sizes are compared first, so memcmp never reads past the shorter array.
bool SameBytes(const dynamic_array<UInt8>& a, const dynamic_array<UInt8>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Offsets in the stream of a clip named with one letter: the name takes 8
// bytes, the type 4, the two flags and their alignment 4; the compressed
// list's count follows an empty rotation list.
constexpr size_t kRotationCountOffset = 16;
// Right after the 4-byte rotation count at 16. This holds only when that list is empty, as it is
// in the stream of a compressed clip.
constexpr size_t kCompressedCountOffset = 20;
// The first compressed curve with a one-letter path: its m_Times count.
constexpr size_t kFirstTimesCountOffset = 32;
// An otherwise empty uncompressed clip: seven list counts, rate, wrap mode, bounds.
constexpr size_t kEmptyClipMuscleSizeOffset = 72;

// A 45 degree turn about y: the sine and cosine of 22.5 degrees.
const Quaternionf kTurn(0.0f, 0.38268343f, 0.0f, 0.92387953f);

// Puts content into each uncompressed curve list, the events and the bindings, with values that
// differ from the defaults, so that a field lost or swapped in the stream shows up. The last
// position key at 2 is the latest time in the clip, which the range checks rely on.
void FillEverything(AnimationClip& clip)
{
    AnimationCurveQuat rotation = MakeQuatCurve({{0.0f, Quaternionf::identity()}, {0.75f, kTurn}});
    // In and out slope of this key now differ, so a transfer that mixes them up or drops one
    // changes the bytes.
    rotation.m_Curve[0].outSlope = Quaternionf(0.1f, 0.2f, 0.3f, 0.4f);
    rotation.m_PostInfinity = kCurveWrapRepeat;
    clip.AddRotationCurve(rotation, "root/arm");
    AddPositionX(clip, "root", 0.0f, 1.0f, 2.0f, 3.0f);
    clip.AddScaleCurve(MakeVec3Curve({{0.25f, Vector3f(1.0f, 2.0f, 3.0f)}}), "root/leg");
    AddFloat(clip, "root", "m_Intensity", MakeCurve({{0.0f, 1.0f, -1.0f, 2.0f}, {1.0f, 0.5f}}), 108);
    AddFloat(clip, "", "speed", MakeLine(0.0f, 0.0f, 1.0f, 4.0f), 114, 77);
    PPtrCurve references;
    references.path = "root";
    references.attribute = "m_Sprite";
    references.classID = 212;
    references.curve.push_back(PPtrKeyframe{0.5f, PPtr<Object>(12)});
    clip.GetPPtrCurves().push_back(references);
    clip.AddEvent(MakeEvent(0.5f, "Step", 1.5f, 3, "left"));
    // MakeEvent has no parameter for this field. Index 0 is the event just added, since callers
    // pass a clip without events.
    clip.GetEvents()[0].messageOptions = 1;
    GenericBinding binding;
    binding.path = 0xDEADBEEF;
    binding.attribute = 7;
    binding.classID = 4;
    binding.customType = 21;
    clip.GetBindingConstant().genericBindings.push_back(binding);
    clip.SetSampleRate(24.0f);
    clip.SetWrapMode(2);
    clip.SetBounds(AABB(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.5f, 0.5f, 0.5f)));
    // The lists reached by reference were changed without the clip's knowledge, so this announces
    // it once all edits are done.
    clip.ClipWasModified();
}

class AnimationClipTransferTest : public ClipTest {};

TEST_F(AnimationClipTransferTest, UncompressedRoundTripsBitForBit)
{
    AnimationClip& clip = MakeClip("a");
    FillEverything(clip);
    const dynamic_array<UInt8> first = WriteClip(clip);
    // An uncompressed clip keeps its one rotation curve in the plain list.
    EXPECT_EQ(WordAt(first, kRotationCountOffset), 1u);

    // The target has another name, so finding "a" afterwards proves that the name came from the
    // stream.
    AnimationClip& back = MakeClip("other");
    EXPECT_TRUE(ReadClip(back, first));
    // Writing the read clip again compares the whole stream at once. The single checks below are
    // still needed: a field that writer and reader both skip would leave the bytes equal.
    EXPECT_TRUE(SameBytes(WriteClip(back), first));
    EXPECT_STREQ(back.GetName(), "a");
    EXPECT_EQ(back.GetRotationCurves()[0].path, "root/arm");
    EXPECT_EQ(back.GetRotationCurves()[0].curve.GetKey(0).outSlope.z, 0.3f);
    EXPECT_EQ(back.GetFloatCurves()[1].script.GetInstanceID(), 77);
    EXPECT_EQ(back.GetPPtrCurves()[0].curve[0].value.GetInstanceID(), 12);
    EXPECT_EQ(back.GetEvents()[0].data, "left");
    EXPECT_EQ(back.GetEvents()[0].intParameter, 3);
    EXPECT_EQ(back.GetBindingConstant().genericBindings[0].customType, 21);
    EXPECT_EQ(back.GetWrapMode(), 2);
    EXPECT_FLOAT_EQ(back.GetRange().second, 2.0f);
}

TEST_F(AnimationClipTransferTest, CompressedRoundTripsWithinQuantisation)
{
    AnimationClip& clip = MakeClip("c");
    FillEverything(clip);
    // Replaces the filled curve with times and values that test the packing: 0.333 does not fall
    // on a hundredth, the third key has four equal components, and the last has a negative w.
    clip.GetRotationCurves()[0].curve = MakeQuatCurve(
        {{0.0f, Quaternionf::identity()}, {0.333f, kTurn}, {0.5f, Quaternionf(0.5f, 0.5f, 0.5f, 0.5f)},
         {1.25f, Quaternionf(0.0f, 0.0f, 0.0f, -1.0f)}});
    clip.SetCompressed(true);
    const dynamic_array<UInt8> stored = WriteClip(clip);
    // Compression moves the rotation curve: the plain list is written empty and the compressed
    // list holds one entry.
    EXPECT_EQ(WordAt(stored, kRotationCountOffset), 0u);
    EXPECT_EQ(WordAt(stored, kCompressedCountOffset), 1u);

    AnimationClip& back = MakeClip();
    EXPECT_TRUE(ReadClip(back, stored));
    ASSERT_EQ(back.GetRotationCurves().size(), 1u);
    const AnimationCurveQuat& curve = back.GetRotationCurves()[0].curve;
    ASSERT_EQ(curve.GetKeyCount(), 4);
    // Times come back in hundredths of a second, so 0.333 is read as 0.33, while the others are
    // exact hundredths and survive.
    const float times[] = {0.0f, 0.33f, 0.5f, 1.25f};
    // Components span -1 to 1, a width of 2, and nine bits give 511 steps, so one step is about
    // 0.0039.
    const float step = 2.0f / 511.0f; // the 9-bit component's step
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(curve.GetKey(i).time, times[i]);
        // Components are compared one by one, so a quaternion that came back negated would fail,
        // although it stands for the same rotation.
        const Quaternionf& want = clip.GetRotationCurves()[0].curve.GetKey(i).value;
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(curve.GetKey(i).value[c], want[c], step) << i << " " << c;
    }
    EXPECT_EQ(back.GetRotationCurves()[0].path, "root/arm");
    // Everything else as stored, and it writes back compressed.
    EXPECT_EQ(back.GetFloatCurves().size(), 2u);
    // The flag travels with the clip, so a clip loaded from compressed data goes back to the
    // compressed list when written.
    EXPECT_TRUE(back.GetCompressed());
    EXPECT_EQ(WordAt(WriteClip(back), kCompressedCountOffset), 1u);
}

TEST_F(AnimationClipTransferTest, NegativeTimesAreReportedOncePerWrite)
{
    AnimationClip& clip = MakeClip("n");
    // Two curves with the same negative key, yet only one message is expected below: the report is
    // per clip written, not per curve.
    for (const char* path : {"a", "b"})
        clip.AddRotationCurve(MakeQuatCurve({{-0.5f, Quaternionf::identity()},
                                             {0.0f, Quaternionf::identity()},
                                             {1.0f, Quaternionf::identity()}}),
                              path);
    clip.SetCompressed(true);
    // Declared outside the block, so the bytes survive while the log capture ends before the read.
    dynamic_array<UInt8> stored(kMemTempAlloc);
    {
        LogCapture log;
        stored = WriteClip(clip);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_TRUE(log.Contains("Animation Clip n contains negative time keys. This may cause your animation to look "
                                 "wrong, as negative time keys are not supported in compressed animation clips!"));
        EXPECT_EQ(log.Entries()[0].type, kLogTypeLog);
    }
    AnimationClip& back = MakeClip();
    ReadClip(back, stored);
    // The second curve is checked, to show that silence about it does not mean different
    // treatment. Times -0.5, 0 and 1 come back as 0, 0.5 and 1.5: the first moves to 0 and the
    // gaps of 0.5 and 1 stay.
    const AnimationCurveQuat& curve = back.GetRotationCurves()[1].curve;
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(curve.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(1).time, 0.5f);
    EXPECT_FLOAT_EQ(curve.GetKey(2).time, 1.5f);
}

TEST_F(AnimationClipTransferTest, MalformedCompressedCurveIsRefusedByName)
{
    AnimationClip& clip = MakeClip("m");
    clip.AddRotationCurve(MakeQuatCurve({{0.0f, Quaternionf::identity()}, {1.0f, kTurn}, {2.0f, kTurn}}), "p");
    AddPositionX(clip, "p", 0.0f, 0.0f, 1.0f, 1.0f);
    clip.SetCompressed(true);
    dynamic_array<UInt8> stored = WriteClip(clip);
    // Offset 32 follows the list count at 20, the path's length at 24 and its letter with padding
    // at 28. Finding the 3 keys there confirms the layout before the word is overwritten.
    ASSERT_EQ(WordAt(stored, kFirstTimesCountOffset), 3u);
    SetWordAt(stored, kFirstTimesCountOffset, 0x40000000u); // far more times than values

    AnimationClip& back = MakeClip();
    LogCapture log;
    // The read still ends at the last byte, because only the item count was changed and not the
    // length of the data behind it. So the damage costs this curve its keys but does not shift the
    // fields that follow.
    EXPECT_TRUE(ReadClip(back, stored));
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains("AnimationClip 'm': the compressed rotation curve 'p' is malformed")) << log.Console();
    ASSERT_EQ(back.GetRotationCurves().size(), 1u);
    EXPECT_EQ(back.GetRotationCurves()[0].curve.GetKeyCount(), 0);
    EXPECT_EQ(back.GetPositionCurves().size(), 1u); // the rest of the clip loads
}

TEST_F(AnimationClipTransferTest, DecompressRefusesDisagreeingOrShortData)
{
    AnimationClip& clip = MakeClip("d");
    clip.AddRotationCurve(MakeQuatCurve({{0.0f, Quaternionf::identity()}, {1.0f, kTurn}}), "good");
    std::vector<CompressedAnimationCurve> compressed;
    CompressRotationCurves(clip, compressed);
    ASSERT_EQ(compressed.size(), 1u);
    // The lambdas capture nothing and so convert to plain function pointers. Each spoils one
    // property of a two-key curve. Two keys need 2 values and either 8 or 16 slope items, so 3
    // values or 12 slopes match no valid form.
    struct Case { const char* name; void (*damage)(CompressedAnimationCurve&); };
    const Case cases[] = {
        {"values count", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems = 3; }},
        {"slopes count", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems = 12; }},
        {"short values", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.resize_uninitialized(7); }},
        {"short slopes", [](CompressedAnimationCurve& c) { c.m_Slopes.m_Data.resize_uninitialized(1); }},
        {"short times", [](CompressedAnimationCurve& c) { c.m_Times.m_BitSize = 32; c.m_Times.m_Data.clear(); }},
        {"time bits", [](CompressedAnimationCurve& c) { c.m_Times.m_BitSize = 40; }},
    };
    for (const Case& c : cases)
    {
        // Each case damages a fresh copy, so no damage carries over. The case's name becomes the
        // path, which ties the message and the resulting record to the case.
        std::vector<CompressedAnimationCurve> damaged = compressed;
        damaged[0].m_Path = c.name;
        c.damage(damaged[0]);
        LogCapture log;
        DecompressRotationCurves(clip, damaged);
        EXPECT_EQ(log.Count(), 1u) << c.name;
        EXPECT_TRUE(log.Contains(std::string("'") + c.name + "' is malformed")) << log.Console();
        // A refused curve keeps its record and path but has no keys. The path also shows that the
        // record is the new one and not "good" from the start of the test.
        EXPECT_EQ(clip.GetRotationCurves()[0].curve.GetKeyCount(), 0) << c.name;
        EXPECT_EQ(clip.GetRotationCurves()[0].path, c.name);
    }
    // Empty: three empty vectors, no keys back, no message.
    AnimationClip& empty = MakeClip();
    // A curve without keys is valid, unlike the refused ones above, so the same result of zero
    // keys must come without a message.
    empty.AddRotationCurve(AnimationCurveQuat(), "none");
    CompressRotationCurves(empty, compressed);
    EXPECT_EQ(compressed[0].m_Times.m_BitSize, 0);
    EXPECT_TRUE(compressed[0].m_Times.m_Data.empty() && compressed[0].m_Values.m_Data.empty());
    LogCapture log;
    DecompressRotationCurves(empty, compressed);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(empty.GetRotationCurves()[0].curve.GetKeyCount(), 0);
}

TEST_F(AnimationClipTransferTest, SlopesStoreOutSlopesOnlyWhenAnEarlierKeyDiffers)
{
    // A last key whose out slope alone differs stores 4n slopes and gets its
    // in slope back as the out slope; any earlier difference stores 8n.
    const Quaternionf in(0.1f, 0.0f, 0.0f, 0.0f), out(0.3f, 0.0f, 0.0f, 0.0f);
    // Three keys give 4 * 3 = 12 items when only in slopes are stored and 8 * 3 = 24 with out
    // slopes as well. A differingKey of -1 leaves all slopes equal.
    struct Case { int differingKey; UInt32 items; bool outRestored; };
    for (Case c : {Case{-1, 12, false}, {2, 12, false}, {1, 24, true}, {0, 24, true}})
    {
        AnimationClip& clip = MakeClip();
        AnimationCurveQuat curve = MakeQuatCurve({{0.0f, Quaternionf::identity()}, {1.0f, kTurn}, {2.0f, kTurn}});
        for (auto& key : curve.m_Curve)
            key.inSlope = key.outSlope = in;
        if (c.differingKey >= 0)
            curve.m_Curve[c.differingKey].outSlope = out;
        clip.AddRotationCurve(curve, "r");
        std::vector<CompressedAnimationCurve> compressed;
        CompressRotationCurves(clip, compressed);
        EXPECT_EQ(compressed[0].m_Slopes.m_NumItems, c.items) << c.differingKey;
        DecompressRotationCurves(clip, compressed);
        // Looks at the key that was made different, or at key 0 when none was.
        const auto& key = clip.GetRotationCurves()[0].curve.GetKey(c.differingKey >= 0 ? c.differingKey : 0);
        // The slope components lie between 0 and 0.3, and 63 steps over that width give a
        // tolerance of about 0.005. That is far below the 0.2 between the two slopes, so taking
        // one for the other would be caught.
        const float step = (out.x - 0.0f) / 63.0f;
        EXPECT_NEAR(key.outSlope.x, c.outRestored ? out.x : key.inSlope.x, step) << c.differingKey;
    }
}

TEST_F(AnimationClipTransferTest, UnknownAnimationTypeReadsAsLegacy)
{
    // Types 1, 2 and 3 are kept; 7, 0 and -3 lie outside them and are read as 1.
    struct Case { int stored; int read; };
    for (Case c : {Case{7, 1}, {0, 1}, {-3, 1}, {1, 1}, {2, 2}, {3, 3}})
    {
        AnimationClip& clip = MakeClip("t");
        clip.SetAnimationType(c.stored);
        // One binding is stored so that its loss can be seen: it survives only when the type is
        // read as stored, and a type replaced by legacy comes back without bindings.
        clip.GetBindingConstant().genericBindings.push_back(GenericBinding());
        AnimationClip& back = MakeClip();
        ReadClip(back, WriteClip(clip));
        EXPECT_EQ(back.GetAnimationType(), c.read) << c.stored;
        EXPECT_EQ(back.GetBindingConstant().genericBindings.size(), c.read == c.stored ? 1u : 0u) << c.stored;
    }
}

TEST_F(AnimationClipTransferTest, MuscleClipSizeBeyondTheStreamRefusesTheClip)
{
    AnimationClip& clip = MakeClip("s");
    dynamic_array<UInt8> stored = WriteClip(clip);
    // A clip without a muscle clip stores size 0. The check guards the offset before the word is
    // replaced by a size of nearly 4 GB, which no stream here can hold.
    ASSERT_EQ(WordAt(stored, kEmptyClipMuscleSizeOffset), 0u);
    SetWordAt(stored, kEmptyClipMuscleSizeOffset, 0xFFFFFFF0u);

    AnimationClip& back = MakeClip();
    // The target starts with an event, so that "loads empty" can be told apart from "left as it
    // was": after the refusal the event must be gone.
    back.AddEvent(MakeEvent(1.0f, "kept?"));
    LogCapture log;
    ReadClip(back, stored);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains("AnimationClip s: its stored muscle clip size exceeds its data; the clip loads empty.")) << log.Console();
    EXPECT_FALSE(back.HasAnimationEvents());
    EXPECT_EQ(back.GetMuscleClipSize(), 0u);
    // The default range of an empty clip, not 1 to 1 as the earlier event would give.
    EXPECT_EQ(back.GetRange(), std::make_pair(0.0f, 1.0f));
}

TEST_F(AnimationClipTransferTest, OlderFieldNamesAreRegistered)
{
    struct Case { const char* current; const char* older; };
    for (Case c : {Case{"m_Compressed", "m_UseCompression"}, {"m_AnimationClipSettings", "m_MuscleClipInfo"}})
    {
        // A data file written under the older name is matched through this table, so an entry
        // removed here would leave the field unread in such files.
        const std::vector<const char*> names = GetRenamedFieldNames("AnimationClip", c.current);
        ASSERT_EQ(names.size(), 1u) << c.current;
        EXPECT_STREQ(names[0], c.older);
    }
}

TEST_F(AnimationClipTransferTest, MuscleClipOfAnAnimatorClip)
{
    AnimationClip& clip = MakeClip("s");
    clip.SetAnimationType(AnimationClip::kGeneric);
    dynamic_array<UInt8> stored = WriteClip(clip);
    // The clip has no runtime asset when it is written, so its size word is patched to a nonzero
    // value to make the reader build one. The muscle data itself already follows in the stream.
    SetWordAt(stored, kEmptyClipMuscleSizeOffset, 64);

    struct Case { const char* name; size_t keep; bool loads; };
    // The cut keeps 72 + 40 bytes. Four of the 40 are the size word, so only 36 bytes of the
    // muscle clip remain and the read has to stop inside it.
    for (Case c : {Case{"whole", stored.size(), true}, {"cut inside the muscle clip", kEmptyClipMuscleSizeOffset + 40, false}})
    {
        dynamic_array<UInt8> bytes(stored);
        bytes.resize_uninitialized(c.keep);
        AnimationClip& back = MakeClip();
        back.AddEvent(MakeEvent(3.0f, "e"));
        LogCapture log;
        ReadClip(back, bytes);
        // The runtime asset exists only after a full read; a partly read one must not stay
        // attached to the clip.
        EXPECT_EQ(back.GetRuntimeAsset() != nullptr, c.loads) << c.name;
        if (c.loads)
        {
            EXPECT_EQ(log.Count(), 0u) << log.Console();
            EXPECT_TRUE(back.IsAnimatorMotion());
            EXPECT_EQ(back.GetMuscleClipSize(), 64u);
            EXPECT_EQ(back.GetLength(), 1.0f); // the muscle clip's, not the range's
            // With true, the change also discards the runtime asset built by the load; the flag is
            // what this call tests.
            back.ClipWasModified(true);
            EXPECT_EQ(back.GetRuntimeAsset(), nullptr);
        }
        else
        {
            EXPECT_TRUE(log.Contains("AnimationClip s: its muscle clip holds counts its data cannot hold; the clip loads "
                                     "empty."))
                << log.Console();
            // A refused clip also falls back to the legacy type, so it no longer counts as an
            // animator clip without having the data for one. Its earlier event is cleared too.
            EXPECT_EQ(back.GetAnimationType(), AnimationClip::kLegacy);
            EXPECT_FALSE(back.HasAnimationEvents());
        }
    }
}

// Records the references a remap visits, in order, and moves each ID up by 1000, so one pass shows
// both what was visited and whether the result was written back.
class ShiftIDs : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, UInt32) override
    {
        // An ID of 0 is a null reference. It stays 0 and is not recorded, so empty fields do not
        // clutter the expected list.
        if (oldInstanceID != 0)
            seen.push_back(oldInstanceID);
        return oldInstanceID != 0 ? oldInstanceID + 1000 : 0;
    }
    std::vector<SInt32> seen;
};

TEST_F(AnimationClipTransferTest, RemappingVisitsEveryReference)
{
    AnimationClip& clip = MakeClip("r");
    // Each reference in this test gets its own even ID, so the visited list tells which field
    // every entry came from.
    AddFloat(clip, "", "speed", MakeLine(0.0f, 0.0f, 1.0f, 1.0f), 114, 2);
    PPtrCurve references;
    references.script.SetInstanceID(4);
    references.curve.push_back(PPtrKeyframe{0.0f, PPtr<Object>(6)});
    references.curve.push_back(PPtrKeyframe{1.0f, PPtr<Object>(8)});
    clip.GetPPtrCurves().push_back(references);
    GenericBinding binding;
    // The binding holds its script as a bare integer ID instead of a PPtr, so it is remapped only
    // if the transfer treats it as a reference.
    binding.script = 10;
    clip.GetBindingConstant().genericBindings.push_back(binding);
    clip.GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>(12));
    AnimationEvent event = MakeEvent(0.5f, "e");
    event.objectReferenceParameter = PPtr<Object>(14);
    clip.AddEvent(event);

    ShiftIDs shift;
    ReferenceRemapper remapper(0, true);
    remapper.SetFunctor(&shift);
    clip.TransferRemap(remapper);
    // The order is that of the transfer: the float curve's script 2, the keys 6 and 8 before their
    // curve's own script 4, then binding 10, mapping 12 and event 14. Moving a field in the
    // transfer changes this list.
    EXPECT_EQ(shift.seen, (std::vector<SInt32>{2, 6, 8, 4, 10, 12, 14}));
    EXPECT_EQ(clip.GetFloatCurves()[0].script.GetInstanceID(), 1002);
    EXPECT_EQ(clip.GetPPtrCurves()[0].curve[1].value.GetInstanceID(), 1008);
    EXPECT_EQ(clip.GetBindingConstant().genericBindings[0].script, 1010);
    EXPECT_EQ(clip.GetBindingConstant().pptrCurveMapping[0].GetInstanceID(), 1012);
    EXPECT_EQ(clip.GetEvents()[0].objectReferenceParameter.GetInstanceID(), 1014);
}

TEST_F(AnimationClipTransferTest, DamagedStreamsNeverCrash)
{
    // Every cut of a full stream, plain and compressed, and single flipped
    // bytes: the reads log and refuse; the sanitizers watch the rest.
    for (bool compressed : {false, true})
    {
        // Used only until its bytes are taken: the first DestroyObjects in the loops below
        // destroys this clip as well, so the reference must not be touched after that.
        AnimationClip& clip = MakeClip("f");
        FillEverything(clip);
        clip.SetAnimationType(AnimationClip::kGeneric);
        clip.SetCompressed(compressed);
        const dynamic_array<UInt8> stored = WriteClip(clip);
        // Collects the many expected messages. They are not checked, since which ones appear
        // depends on where the damage falls.
        LogCapture log;
        // Each length from 0 to one byte short of the full stream, so the cut falls once inside
        // every field.
        for (size_t keep = 0; keep < stored.size(); ++keep)
        {
            dynamic_array<UInt8> bytes(stored);
            bytes.resize_uninitialized(keep);
            AnimationClip& back = MakeClip();
            ReadClip(back, bytes);
            back.GetRange();
            // Destroys the clips of this round at once; otherwise one clip per stream byte would
            // pile up until TearDown.
            DestroyObjects();
        }
        // Steps by 3, which shares no factor with 4, so over successive words each of the four
        // byte positions is hit.
        for (size_t at = 0; at < stored.size(); at += 3)
        {
            dynamic_array<UInt8> bytes(stored);
            // XOR with a nonzero value changes the byte whatever it held.
            bytes[at] ^= 0xA5;
            AnimationClip& back = MakeClip();
            ReadClip(back, bytes);
            back.GetRange();
            back.GetLength();
            // Data that the reader let through must also be usable, so the range, the length and a
            // new write run on the clip.
            WriteClip(back);
            DestroyObjects();
        }
    }
}

TEST_F(AnimationClipTransferTest, TypeTreeNamesTheStoredForm)
{
    AnimationClip& clip = MakeClip();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    clip.TransferTypeTree(builder);
    EXPECT_EQ(tree.m_Type, "AnimationClip");
    EXPECT_EQ(tree.m_Version, 4);
    struct Case { const char* path; const char* type; int flags; }; // flags -1: inner node, not checked
    // Paths are dotted member names from the root. A list contributes two levels of its own, Array
    // and data, before the members of its elements.
    const Case cases[] = {
        {"m_AnimationType", "int", 0},
        {"m_Compressed", "bool", 16},
        {"m_UseHighQualityCurve", "bool", 16},
        {"m_RotationCurves", "vector", 1},
        {"m_RotationCurves.Array.data", "QuaternionCurve", -1},
        {"m_RotationCurves.Array.data.curve.m_Curve.Array.data.inSlope", "Quaternionf", -1},
        {"m_CompressedRotationCurves.Array.data.m_Times", "PackedBitVector", -1},
        {"m_CompressedRotationCurves.Array.data.m_Slopes.m_Range", "float", -1},
        {"m_PositionCurves.Array.data", "Vector3Curve", -1},
        {"m_FloatCurves.Array.data.script", "PPtr<MonoScript>", -1},
        {"m_PPtrCurves.Array.data.curve.Array.data", "PPtrKeyframe", -1},
        {"m_Bounds", "AABB", 0},
        {"m_MuscleClipSize", "unsigned int", 0},
        {"m_MuscleClip", "ClipMuscleConstant", 0},
        {"m_ClipBindingConstant.genericBindings.Array.data.customType", "UInt8", -1},
        {"m_Events", "vector", 1},
        {"m_Events.Array.data.objectReferenceParameter", "PPtr<Object>", -1},
        {"m_Events.Array.data.messageOptions", "int", -1},
    };
    for (const Case& c : cases)
    {
        const TypeTree* node = TypeTree::FindByPath(tree, c.path);
        // ASSERT rather than EXPECT, because the node is dereferenced on the next line.
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(node->m_Type, c.type) << c.path;
        // The mask 17 keeps only the bits 16 and 1, so other flags may be set without failing the
        // test. The list nodes carry 1 and the two bools carry 16.
        if (c.flags >= 0)
            EXPECT_EQ(node->m_MetaFlag & 17u, (UInt32)c.flags) << c.path;
    }
    const TypeTree* curveType = TypeTree::FindByPath(tree, "m_PositionCurves.Array.data.curve");
    ASSERT_NE(curveType, nullptr);
    // The curve type has its own version, separate from the clip's version 4 checked above.
    EXPECT_EQ(curveType->m_Version, 2);
}

TEST_F(AnimationClipTransferTest, ClassRegistrations)
{
    // AnimationClip (74) derives from Motion (207), which derives from class 130. Motion is
    // abstract.
    struct Case { int classID; int base; bool isAbstract; const char* name; };
    for (Case c : {Case{74, 207, false, "AnimationClip"}, {207, 130, true, "Motion"}})
    {
        const ClassInfo* info = FindClassInfo(c.classID);
        ASSERT_NE(info, nullptr) << c.name;
        ASSERT_NE(info->base, nullptr) << c.name;
        EXPECT_EQ(info->base->classID, c.base) << c.name;
        EXPECT_EQ(info->isAbstract, c.isAbstract) << c.name;
        // A class has a factory exactly when it is not abstract: AnimationClip can be created by
        // class ID, Motion cannot.
        EXPECT_EQ(info->factory == nullptr, c.isAbstract) << c.name;
        EXPECT_EQ(info->className, c.name);
    }
}
} // namespace cliptest::cliptransfertest
