/*
 * Samples small clips whose results can be worked out by hand, with streamed, dense and constant
 * curves. The Sample helper runs EvaluateClip with a ClipMemory that keeps the stream position
 * between calls, so the order of the sampled times matters for streamed curves; EvaluateClipCurve
 * reads a single curve through the same memory. The last tests damage valid clips and check the
 * fault that validation names, and for sample data also that sampling stays within bounds.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Animator/Evaluation/Tests/ClipSamplingTestSupport.h"

namespace
{
using namespace cliptest;

class ClipSamplingTest : public ClipFixture
{
protected:
    // Two streamed curves: curve 0 is 10 + x from 0 and 20 from 1; curve 1 is
    // 5 from 0 and 3x^2 + 7 (x from 2) from 2.
    Clip& TwoStreamedCurves()
    {
        blobtest::MuscleContents contents;
        // A block lists only the curves that get a new key at its time: curve 1 has none at 1 s
        // and holds its 5 until 2 s.
        contents.streamed = Stream({{0.0f, {{0, 0.0f, 0.0f, 1.0f, 10.0f}, Hold(1, 5.0f)}},
                                    {1.0f, {Hold(0, 20.0f)}},
                                    {2.0f, {{1, 0.0f, 3.0f, 0.0f, 7.0f}}}});
        contents.streamedCurves = 2;
        return *Make(contents).m_Clip;
    }

    // Two dense curves over three frames at 30 frames per second from 1 s.
    Clip& ThreeDenseFrames()
    {
        blobtest::MuscleContents contents;
        // Stored frame after frame: (0, 100), (3, 130), (9, 160).
        contents.dense = {0.0f, 100.0f, 3.0f, 130.0f, 9.0f, 160.0f};
        contents.denseCurves = 2;
        Clip& clip = *Make(contents).m_Clip;
        clip.m_DenseClip.m_BeginTime = 1.0f;
        return clip;
    }

    // One value more than the output's count is set to -99 as a guard; it must survive the call
    // and is then removed from the result.
    std::vector<float> Sample(const Clip& clip, float time, ClipMemory& memory, UInt32 count)
    {
        std::vector<float> values(count + 1, -99.0f);
        ClipOutput output;
        output.values = values.data();
        output.count = count;
        EvaluateClip(clip, time, memory, output);
        EXPECT_EQ(values[count], -99.0f) << "wrote past the output";
        values.pop_back();
        return values;
    }
};

TEST_F(ClipSamplingTest, TheStreamPlaysForwardAppliesOnlyNewBlocksAndRestartsWhenPlayedBackward)
{
    Clip& clip = TwoStreamedCurves();
    ClipMemory& memory = Memory(clip, 2);
    // Minus infinity lies before any finite sample time, so the first sample reads the stream from
    // its start.
    EXPECT_EQ(memory.cachedTime, -std::numeric_limits<float>::infinity());

    struct Step { float time; float curve0, curve1; UInt32 offset; };
    // The offset counts the bytes already applied and grows by 8 + 20 = 28 with each one-key
    // block: 48, 76, 104.
    const Step forward[] = {
        {0.5f, 10.5f, 5.0f, 48},   // first block only (8 + 2 * 20 bytes)
        {1.5f, 20.0f, 5.0f, 76},
        {2.5f, 20.0f, 7.75f, 104}, // 3 * 0.5^2 + 7, whole stream applied
    };
    for (const Step& step : forward)
    {
        EXPECT_EQ(Sample(clip, step.time, memory, 2), (std::vector<float>{step.curve0, step.curve1})) << step.time;
        EXPECT_EQ(memory.cachedOffset, step.offset) << step.time;
        EXPECT_EQ(memory.cachedTime, step.time);
    }

    // The same time again reads nothing: a change to the first block is not seen...
    clip.m_StreamedClip.data[6] = FloatWord(50.0f); // curve 0's d in the first block
    EXPECT_EQ(Sample(clip, 2.5f, memory, 2)[0], 20.0f);
    EXPECT_EQ(EvaluateClipCurve(clip, 2.5f, memory, 1), 7.75f);
    // ...until an earlier time rebuilds the cache from the first block.
    EXPECT_EQ(Sample(clip, 0.25f, memory, 2), (std::vector<float>{50.25f, 5.0f}));
    // Only the first block is applied again, so the offset is back at that block's 48 bytes.
    EXPECT_EQ(memory.cachedOffset, 48u);
}

TEST_F(ClipSamplingTest, DenseFramesClampAtTheEndsAndExtrapolateOnlyInTheHalfFrameBeforeTheBegin)
{
    Clip& clip = ThreeDenseFrames();
    ClipMemory& memory = Memory(clip, 2);
    const float frame = 1.0f / 30.0f;
    struct Case { const char* name; float time; float curve0, curve1; };
    // Between frames 1 and 2 curve 0 is halfway from 3 to 9, so 6. Half a frame before the begin,
    // the line through the first two frames goes on backward, 0 - 0.5 * 3 = -1.5; further back,
    // frame 0 is held.
    const Case cases[] = {
        {"first frame", 1.0f, 0.0f, 100.0f},
        {"between frames 1 and 2", 1.0f + 1.5f * frame, 6.0f, 145.0f},
        {"last frame", 1.0f + 2.0f * frame, 9.0f, 160.0f},
        {"past the end", 5.0f, 9.0f, 160.0f},
        {"half frame before the begin", 1.0f - 0.5f * frame, -1.5f, 85.0f},
        {"further before", 1.0f - 1.5f * frame, 0.0f, 100.0f},
        {"far before", -100.0f, 0.0f, 100.0f},
    };
    for (const Case& c : cases)
    {
        const std::vector<float> values = Sample(clip, c.time, memory, 2);
        EXPECT_NEAR(values[0], c.curve0, 1e-3f) << c.name;
        EXPECT_NEAR(values[1], c.curve1, 1e-3f) << c.name;
        EXPECT_NEAR(EvaluateClipCurve(clip, c.time, memory, 1), c.curve1, 1e-3f) << c.name;
    }
}

TEST_F(ClipSamplingTest, CurvesAreNumberedStreamedDenseConstantAndTheConstantCountNeverWraps)
{
    blobtest::MuscleContents contents;
    contents.streamed = Stream({{0.0f, {Hold(0, 1.0f)}}});
    contents.streamedCurves = 1;
    contents.dense = {2.0f, 2.0f};
    contents.denseCurves = 1;
    contents.constants = {3.0f, 4.0f};
    const Clip& clip = *Make(contents).m_Clip;

    struct Case { UInt32 total; UInt32 constantCount; };
    // Streamed and dense take 2 of the total and the constants get the rest, at most the 2 stored:
    // 4 gives 2, 3 gives 1, 9 still gives 2. Totals of 1 and 0 give 0, where a plain unsigned
    // subtraction would wrap.
    const Case cases[] = {{4, 2}, {3, 1}, {9, 2}, {1, 0}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Memory(clip, c.total).constantCount, c.constantCount) << c.total;

    ClipMemory& memory = Memory(clip, 4);
    EXPECT_EQ(Sample(clip, 0.0f, memory, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
    // A short output takes what fits, in curve order.
    EXPECT_EQ(Sample(clip, 0.0f, memory, 2), (std::vector<float>{1.0f, 2.0f}));
    const float byIndex[] = {1.0f, 2.0f, 3.0f, 4.0f, 0.0f};
    for (UInt32 i = 0; i < 5; ++i)
        EXPECT_EQ(EvaluateClipCurve(clip, 0.0f, memory, i), byIndex[i]) << i;
    EXPECT_EQ(EvaluateClipCurve(clip, 0.0f, memory, 0xFFFFFFFFu), 0.0f);
}

TEST_F(ClipSamplingTest, AClipWithoutCurvesWritesNothing)
{
    const Clip& clip = *Make({}).m_Clip;
    ClipMemory& memory = Memory(clip, 0);
    EXPECT_EQ(Sample(clip, 1.0f, memory, 0), std::vector<float>{});
    // Without streamed curves no cache is allocated, and the check below accepts the empty clip.
    EXPECT_EQ(memory.cache, nullptr);
    EXPECT_EQ(ValidateClip(clip), nullptr);
}

// Each fault on an otherwise valid clip of one streamed, one dense (two
// frames) and one constant curve: refused by the check, and sampling it
// anyway stays inside the data (run under the address sanitizer).
TEST_F(ClipSamplingTest, CorruptSampleDataIsRefusedAndSamplingItStaysInsideTheData)
{
    struct Case
    {
        const char* name;
        void (*corrupt)(Clip&);
        const char* fault;
    };
    // The stream is 14 words, two blocks of 7, where word 1 is the first block's key count and
    // word 2 its key's curve index. Three keys would need 2 + 15 = 17 words. A size of 8 leaves
    // one word of the second block, whose head takes two.
    const Case cases[] = {
        {"valid", [](Clip&) {}, nullptr},
        {"dense curves without frames", [](Clip& c) { c.m_DenseClip.m_FrameCount = 0; }, "the dense curves have no frames"},
        {"negative frame count", [](Clip& c) { c.m_DenseClip.m_FrameCount = -3; }, "the dense frame count is negative"},
        {"frames past the samples", [](Clip& c) { c.m_DenseClip.m_FrameCount = 1000; },
         "the dense frames run past the samples"},
        {"key curve index at the curve count", [](Clip& c) { c.m_StreamedClip.data[2] = 1; },
         "a key's curve index is outside the streamed curves"},
        {"key curve index far out", [](Clip& c) { c.m_StreamedClip.data[2] = 0x40000000; },
         "a key's curve index is outside the streamed curves"},
        {"key count past the data", [](Clip& c) { c.m_StreamedClip.data[1] = 3; },
         "a key block's keys run past the stream"},
        {"negative key count", [](Clip& c) { c.m_StreamedClip.data[1] = 0xFFFFFFFFu; },
         "a key block's keys run past the stream"},
        {"block head cut short", [](Clip& c) { c.m_StreamedClip.dataSize = 8; }, "a key block runs past the stream"},
        {"more curves than keys", [](Clip& c) { c.m_StreamedClip.curveCount = 0xFFFFFFFFu; },
         "more streamed curves than the stream has keys"},
        {"constants without data", [](Clip& c) { c.m_ConstantClip.data.Reset(); }, "the constant values are missing"},
    };
    for (const Case& c : cases)
    {
        blobtest::MuscleContents contents;
        // Two blocks (7 words each) so a cut head is possible.
        contents.streamed = Stream({{0.0f, {Hold(0, 1.0f)}}, {1.0f, {Hold(0, 2.0f)}}});
        contents.streamedCurves = 1;
        contents.dense = {5.0f, 6.0f};
        contents.denseCurves = 1;
        contents.constants = {7.0f};
        ClipMuscleConstant& constant = Make(contents);
        Clip& clip = *constant.m_Clip;
        c.corrupt(clip);

        const char* fault = ValidateClip(clip);
        EXPECT_STREQ(fault, c.fault) << c.name;

        ClipMemory* memory = CreateClipMemory(clip, CountClipCurves(constant), m_Heap);
        ASSERT_NE(memory, nullptr) << c.name;
        // A key takes 5 words, so 14 words can serve at most 2 curves; this bounds the cache even
        // when the clip claims 0xFFFFFFFF curves.
        EXPECT_LE(memory->cacheCount, clip.m_StreamedClip.dataSize / 5) << c.name;
        // The times go forward and then back to 0, so the cache is both advanced and rebuilt over
        // the damaged data; NaN, which compares as neither earlier nor later, comes last.
        for (float time : {-1.0f, 0.5f, 2.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()})
        {
            Sample(clip, time, *memory, 3);
            for (UInt32 curve = 0; curve < 4; ++curve)
                EvaluateClipCurve(clip, time, *memory, curve);
        }
        // The offset is in bytes and dataSize in words of 4 bytes.
        EXPECT_LE(memory->cachedOffset, clip.m_StreamedClip.dataSize * 4) << c.name;
        DestroyClipMemory(memory, m_Heap);
    }
}

TEST_F(ClipSamplingTest, MuscleBindingsMustNameCurvesOfTheClip)
{
    blobtest::MuscleContents contents;
    contents.constants = {1.0f, 2.0f};
    ClipMuscleConstant& constant = Make(contents);
    // -1 marks a muscle without a curve and is accepted, while -2 below is refused.
    std::fill(std::begin(constant.m_IndexArray), std::end(constant.m_IndexArray), -1);
    EXPECT_EQ(ValidateClipMuscleConstant(constant), nullptr);

    const char* outside = "a muscle binding's curve index is outside the clip's curves";
    // The clip has two curves, so 2 is the first index outside them.
    for (SInt32 index : {2, -2, 0x7FFFFFFF})
    {
        constant.m_IndexArray[40] = index;
        EXPECT_STREQ(ValidateClipMuscleConstant(constant), outside) << index;
    }
    constant.m_IndexArray[40] = 1;
    EXPECT_EQ(ValidateClipMuscleConstant(constant), nullptr);
    // The muscle check also reports faults of the clip itself: a dense curve is claimed here, but
    // there are no frames.
    constant.m_Clip->m_DenseClip.m_CurveCount = 1;
    EXPECT_STREQ(ValidateClipMuscleConstant(constant), "the dense curves have no frames");
}

} // namespace
