/*
 * Tests how a shader program picks one of its variants for a set of keywords, and how a single
 * variant takes over what GPU program creation hands back. Variants with keyword masks go into a
 * Program, a request follows, and the chosen variant is compared by its index or pointer.
 * Destruction goes through the recording device that the base fixture installs, so its call list
 * shows which variants were rejected at once and which lived until the last reference went.
 * Programs therefore have to be released while that device is still installed.
 */
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Shaders/ShaderKit/Program.h"
#include "Runtime/Shaders/Tests/ProgramTestSupport.h"

using namespace programtest;
using ShaderKit::Program;
using ShaderKit::SubProgram;

namespace
{
class ProgramVariantTest : public ProgramTest
{
protected:
    // The order matters: releasing a program destroys its variants through the device, and the
    // base TearDown takes that device away.
    void TearDown() override
    {
        for (Program* program : m_Programs)
            program->Release();
        ProgramTest::TearDown();
    }

    // A variant whose stand-in program reports itself supported (or failed); no program with hasProgram false.
    static SubProgram* MakeVariant(bool failed = false, bool hasProgram = true)
    {
        // Adopt stands in for compiling a text, so a test decides directly whether the variant has
        // a GPU program and whether that program failed. The variant must be on the heap, because
        // the program it is added to disposes of it, either on rejection or at its own end.
        SubProgram* variant = new SubProgram();
        CreateGpuProgramOutput output;
        variant->Adopt(hasProgram ? new StandInGpuProgram(failed) : nullptr, output);
        return variant;
    }
    // A program of usable variants with these masks, released at the end of the test.
    Program& MakeProgram(const std::vector<ShaderKeywordSet>& masks)
    {
        Program* program = VELMO_NEW(Program, kMemShader)(int(masks.size()), 1);
        for (const ShaderKeywordSet& mask : masks)
            program->AddSubProgram(MakeVariant(), mask);
        // The list holds the reference each program is created with. A test that gets a program
        // from here must not release it itself.
        m_Programs.push_back(program);
        return *program;
    }
    // Turns a variant pointer into its position so that a failed comparison prints an index. Null
    // or a foreign pointer gives -1, which no table row expects.
    static int IndexOf(const Program& program, const SubProgram* variant)
    {
        for (size_t i = 0; i < program.GetVariantCount(); ++i)
            if (program.GetVariant(i) == variant)
                return int(i);
        return -1;
    }
    static ShaderKeywordSet AllKeywords()
    {
        ShaderKeywordSet set;
        // Two 32-bit words make the 64 keyword bits; this sets them directly instead of enabling
        // registered names one by one.
        set.words[0] = set.words[1] = 0xFFFFFFFFu;
        return set;
    }
    // The keywords of indices 0 to count - 1 (built-in names, always registered).
    static ShaderKeywordSet FirstKeywords(int count)
    {
        ShaderKeywordSet set;
        for (int i = 0; i < count; ++i)
            set.Enable(i);
        return set;
    }

    std::vector<Program*> m_Programs;
};

// A variant scores 1 for each of its keywords that the request holds and loses 16 for each that it
// does not. Keywords that only the request holds count for nothing, and the first of equal scores
// wins. In the fourth row the request A gives 1 to the first variant and 1 - 16 = -15 to the
// second, so index 0 is chosen.
TEST_F(ProgramVariantTest, BestVariantByScore)
{
    struct Case
    {
        std::vector<std::vector<const char*>> variants;
        std::vector<const char*> keys;
        int chosen;
    };
    const Case cases[] = {
        {{{}, {kKeywordA}}, {kKeywordA}, 1},                  // 1 against 0
        {{{}, {kKeywordA}}, {}, 0},                              // 0 against -16
        {{{}, {kKeywordA}}, {kKeywordB}, 0},                  // 0 against -16
        {{{kKeywordA}, {kKeywordA, kKeywordB}}, {kKeywordA}, 0},
        {{{kKeywordA}, {kKeywordA, kKeywordB}}, {kKeywordA, kKeywordB}, 1},
        {{{kKeywordA}, {kKeywordA}}, {kKeywordA}, 0},      // equal masks: the first
        {{{kKeywordA}, {kKeywordA}}, {}, 0},
        {{{kKeywordB}, {kKeywordA}}, {}, 0},                  // both -16: the first
        {{{kKeywordA}}, {kKeywordB}, 0},                      // one variant is always chosen
    };
    for (size_t c = 0; c < std::size(cases); ++c)
    {
        SCOPED_TRACE(testing::Message() << "case " << c);
        std::vector<ShaderKeywordSet> masks;
        for (const std::vector<const char*>& names : cases[c].variants)
        {
            ShaderKeywordSet mask;
            for (const char* name : names)
                mask.Enable(Keyword(name));
            masks.push_back(mask);
        }
        // Each row gets its own program, so no cached choice carries over from the row before.
        Program& program = MakeProgram(masks);
        ShaderKeywordSet keys;
        for (const char* name : cases[c].keys)
            keys.Enable(Keyword(name));
        // FindBestVariant does the scoring alone and GetMatchingSubProgram goes through the cache;
        // both must agree on a set that was not asked for before.
        EXPECT_EQ(cases[c].chosen, IndexOf(program, program.FindBestVariant(keys)));
        EXPECT_EQ(cases[c].chosen, IndexOf(program, program.GetMatchingSubProgram(keys)));
    }
}

// A keyword the variant has but the request lacks costs 16 matches.
TEST_F(ProgramVariantTest, MissingKeywordOutweighsSixteenMatches)
{
    // Variants 1 and 2: the first 16 or 17 keywords and the 18th, which no request below holds.
    ShaderKeywordSet sixteen = FirstKeywords(16), seventeen = FirstKeywords(17);
    // Index 17 is the eighteenth keyword. Adding it to both masks gives each variant one keyword
    // that both requests lack.
    sixteen.Enable(17);
    seventeen.Enable(17);
    Program& program = MakeProgram({ShaderKeywordSet(), sixteen, seventeen});
    // Variant 2 also has keyword 16, which this request lacks, so it gets 16 - 32 = -16 and stays
    // out of the tie at 0.
    EXPECT_EQ(0, IndexOf(program, program.GetMatchingSubProgram(FirstKeywords(16)))) << "16 - 16 ties: the first";
    // Variant 1 still stands at 16 - 16 = 0, since the additional requested keyword neither helps
    // nor costs it. Variant 2 reaches 17 - 16 = 1 and beats both zeros.
    EXPECT_EQ(2, IndexOf(program, program.GetMatchingSubProgram(FirstKeywords(17)))) << "17 - 16 wins";
}

TEST_F(ProgramVariantTest, ChoiceIsCachedPerKeywordSet)
{
    Program& program = MakeProgram({ShaderKeywordSet(), Keywords({kKeywordA})});
    SubProgram* first = program.GetMatchingSubProgram(Keywords({kKeywordA}));
    EXPECT_EQ(first, program.GetMatchingSubProgram(Keywords({kKeywordA})));
    EXPECT_EQ(1u, program.GetCachedChoiceCount()) << "asked twice, scored once";
    program.GetMatchingSubProgram(ShaderKeywordSet());
    // The empty set takes an entry of its own, like a set with keywords in it.
    EXPECT_EQ(2u, program.GetCachedChoiceCount());
}

// The cache keeps no key for itself: every keyword set, all 64 bits and none included, is a key.
TEST_F(ProgramVariantTest, EveryKeywordSetIsACacheKey)
{
    Program& program = MakeProgram({ShaderKeywordSet(), Keywords({kKeywordA})});
    EXPECT_EQ(program.GetVariant(1), program.GetMatchingSubProgram(AllKeywords())) << "-16 * 0 + 1 against 0";
    EXPECT_EQ(program.GetVariant(1), program.GetMatchingSubProgram(AllKeywords()));
    EXPECT_EQ(program.GetVariant(0), program.GetMatchingSubProgram(ShaderKeywordSet()));
    // Three requests but two different sets, so two entries.
    EXPECT_EQ(2u, program.GetCachedChoiceCount());
    // Past the first 32 buckets' half, the table grows and keeps every answer.
    for (int bit = 0; bit < 64; ++bit)
    {
        ShaderKeywordSet keys;
        keys.Enable(bit);
        // FindBestVariant is the reference here: whatever the table does as it fills up, its
        // answer has to equal a fresh scoring.
        EXPECT_EQ(program.FindBestVariant(keys), program.GetMatchingSubProgram(keys)) << "bit " << bit;
    }
    // These two entries were made before the table grew, so asking again shows that they came
    // through the growth with their variants.
    EXPECT_EQ(program.GetVariant(1), program.GetMatchingSubProgram(AllKeywords()));
    EXPECT_EQ(program.GetVariant(0), program.GetMatchingSubProgram(ShaderKeywordSet()));
    // 64 sets of a single bit, the full set and the empty set make 66. Asking again for the last
    // two adds nothing.
    EXPECT_EQ(66u, program.GetCachedChoiceCount());
}

// In these rows a program counts as supported when it has a kept variant or a GPU program id and
// nothing offered to it was rejected. One failed variant is enough to lose support, even beside a
// usable one or an id. Renderer 4 rejects neither kind of unusable variant, so both stay and the
// program is supported.
TEST_F(ProgramVariantTest, SupportAndRejectedVariants)
{
    struct Case
    {
        const char* what;
        int renderer;
        std::vector<int> offers; // 0 usable, 1 failed program, 2 no program
        int gpuProgramID;
        bool supported;
        size_t kept;
    };
    const Case cases[] = {
        {"nothing offered", 8, {}, -1, false, 0},
        {"a GPU program id alone", 8, {}, 5, true, 0},
        {"one usable", 8, {0}, -1, true, 1},
        {"a failed program", 8, {0, 1}, -1, false, 1},
        {"no program", 11, {2}, -1, false, 0},
        {"a failed one beside the id", 8, {1}, 5, false, 0},
        {"renderer 4 keeps what has no program", 4, {2, 1}, -1, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UseRenderer(c.renderer);
        // The device records across all rows; without clearing, the destroy counts below would
        // include earlier programs.
        Device().ClearCalls();
        // Made here and not by MakeProgram, because the row releases the program itself to count
        // what goes with it.
        Program* program = VELMO_NEW(Program, kMemShader)(int(c.offers.size()), 2);
        program->SetGpuProgramID(c.gpuProgramID);
        for (int offer : c.offers)
            program->AddSubProgram(MakeVariant(offer == 1, offer != 2), ShaderKeywordSet());
        EXPECT_EQ(c.supported, program->IsSupported());
        EXPECT_EQ(c.kept, program->GetVariantCount());
        // Rejection happens inside AddSubProgram, before any release. For the offers 0 and 1 this
        // is 2 - 1 = 1 call.
        EXPECT_EQ(c.offers.size() - c.kept, Device().CountCalls("DestroySubProgram")) << "rejected ones destroyed";
        // With no variant kept the lookup returns null. Otherwise the masks are all empty, the
        // scores tie at 0 and the first kept variant is returned.
        EXPECT_EQ(c.kept == 0 ? nullptr : program->GetVariant(0), program->GetMatchingSubProgram(ShaderKeywordSet()));
        program->Release();
        // The count goes on from the check above: 1 rejected and 1 kept variant make 2 calls in
        // all, so each variant is destroyed exactly once.
        EXPECT_EQ(c.offers.size(), Device().CountCalls("DestroySubProgram")) << "the rest with the program";
    }
}

// The channel mask is the union over all variants and is made of source channels. The targets 1
// and 6 bound below do not show up in it.
TEST_F(ProgramVariantTest, ChannelsAndShadowKeywords)
{
    struct Case
    {
        const char* keyword;
        bool shadows;
    };
    for (const Case& c : {Case{"SHADOWS_DEPTH", true}, Case{"SHADOWS_CUBE", true}, Case{"SHADOWS_SCREEN", true},
                          Case{"SHADOWS_NATIVE", false}, Case{"SPOT", false}})
    {
        SCOPED_TRACE(c.keyword);
        Program& program = MakeProgram({ShaderKeywordSet(), Keywords({c.keyword})});
        program.GetVariant(0)->GetChannels().Bind(kShaderChannelVertex, 1);
        program.GetVariant(1)->GetChannels().Bind(kShaderChannelTexCoord1, 6);
        EXPECT_EQ((1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord1), program.ComputeChannelsAndShadowFlag());
        // Read after the channel computation, as the two belong together; a read before it is not
        // covered here. A single variant with one of the three shadow keywords is enough to set
        // the flag.
        EXPECT_EQ(c.shadows, program.UsesShadowKeywords());
    }
}

// Texture coordinates follow each texture's generation mode in the sheet.
TEST_F(ProgramVariantTest, TextureChannelsOfAFragmentProgram)
{
    // The texture parameter at position i feeds target 5 + i. Sphere mapping is the exception: it
    // needs the normal, so position 1 binds target 3 and leaves target 6 free.
    Program& program = MakeProgram({ShaderKeywordSet()});
    GpuProgramParameters& params = *program.GetVariant(0)->GetParams(0);
    const char* names[] = {"_ProgTestPlain", "_ProgTestSphere", "_ProgTestObject", "_ProgTestEye"};
    const int modes[] = {kTexGenDisabled, kTexGenSphereMap, kTexGenObject, kTexGenEyeLinear};
    ShaderKit::PropertySheet sheet;
    for (int i = 0; i < 4; ++i)
    {
        params.AddTextureParam(i, i, names[i], 2, nullptr);
        sheet.GetOrCreateTextureProperty(FastPropertyName(names[i]).index).texEnv->SetTexGenMode(modes[i]);
    }
    ChannelAssigns channels;
    program.BindTextureChannels(channels, &sheet);
    EXPECT_EQ(kShaderChannelTexCoord0, channels.GetSourceForTarget(5));
    EXPECT_EQ(kShaderChannelNormal, channels.GetSourceForTarget(3));
    EXPECT_EQ(-1, channels.GetSourceForTarget(7)) << "object mode binds nothing";
    EXPECT_EQ(kShaderChannelTexCoord0, channels.GetSourceForTarget(8)) << "eye-linear takes the coordinates";
    // The whole map is compared, so a stray binding at target 6 or 7 would fail as well.
    EXPECT_EQ((1u << 3) | (1u << 5) | (1u << 8), channels.GetTargetMap());
}

// Texture parameters past the eighth have no coordinate set: they bind none
// rather than an attribute input.
TEST_F(ProgramVariantTest, TextureChannelsStopAtTheEighthSet)
{
    Program& program = MakeProgram({ShaderKeywordSet()});
    GpuProgramParameters& params = *program.GetVariant(0)->GetParams(0);
    for (int i = 0; i < 10; ++i)
        params.AddTextureParam(i, i, ("_ProgTestUnit" + std::to_string(i)).c_str(), 2, nullptr);
    ChannelAssigns channels;
    // Without a sheet there is no generation mode to look up, and each parameter takes plain
    // texture coordinates. Positions 0 to 7 give targets 5 to 12, which is 0x1FE0; positions 8 and
    // 9 would have reached 13 and 14.
    program.BindTextureChannels(channels, nullptr);
    EXPECT_EQ(0x1FE0u, channels.GetTargetMap()) << "components 5-12 only";
}

// The creation reference is held throughout, so the count moves between 1 and 5 while the four
// threads run and cannot reach zero early. A lost update among the 8000 pairs would leave a count
// other than 1 or destroy the program too soon.
TEST_F(ProgramVariantTest, ReferenceCountIsAtomic)
{
    Program* program = VELMO_NEW(Program, kMemShader)(1, 1);
    program->AddSubProgram(MakeVariant(), ShaderKeywordSet());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([program] {
            for (int i = 0; i < 2000; ++i)
            {
                program->AddRef();
                program->Release();
            }
        });
    // The count is only meaningful once all threads have finished, and the program must outlive
    // them.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1, program->GetRefCount());
    Device().ClearCalls();
    program->Release();
    EXPECT_EQ(1u, Device().CountCalls("DestroySubProgram"));
}

// ---- the sub-program record

class SubProgramTest : public ProgramTest
{
};

// A text with the fog word gets a separate parameter set for each of the modes 0 to 3; without it,
// all four modes return the same set. A mode outside that range gives null.
TEST_F(SubProgramTest, ParameterSetsPerFogModeOrShared)
{
    ShaderErrors errors;
    SubProgram perMode("!!GLES #fog", errors, nullptr);
    ASSERT_NE(nullptr, perMode.GetGpuProgram());
    EXPECT_FALSE(perMode.SharesParams());
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(perMode.GetParams(a), perMode.GetParams(b));
    EXPECT_EQ(nullptr, perMode.GetParams(4));
    EXPECT_EQ(nullptr, perMode.GetParams(-1));

    SubProgram shared("!!GLES", errors, nullptr);
    EXPECT_TRUE(shared.SharesParams());
    for (int mode = 1; mode < 4; ++mode)
        EXPECT_EQ(shared.GetParams(0), shared.GetParams(mode));
    // Recreating switches between the two and frees the old sets (a shared one once).
    shared.RecreateParams(true);
    EXPECT_FALSE(shared.SharesParams());
    // The other direction: four separate sets give way to one that every mode shares.
    perMode.RecreateParams(false);
    EXPECT_TRUE(perMode.SharesParams());
    EXPECT_TRUE(errors.GetErrors().empty());
}

TEST_F(SubProgramTest, TakesCreationOutput)
{
    ShaderErrors errors;
    PassPropertyNames names;
    SubProgram variant("!!GLES #textures=2", errors, &names);
    EXPECT_EQ(2u, variant.GetParams(0)->GetTextureParams().size());
    EXPECT_EQ(2u, names.names.size()) << "creation registers what it reads in the pass's names";
    EXPECT_EQ(kShaderChannelNormal, variant.GetChannels().GetSourceForTarget(3));
    EXPECT_EQ(1u, Device().CountCalls("CreateGpuProgram"));
}

// When creation has something to say, its message takes the place of the earlier entry; when it
// has nothing to say, that entry survives. Either way exactly one entry is left.
TEST_F(SubProgramTest, CreationMessagesReplaceTheErrors)
{
    struct Case
    {
        const char* text;
        int renderer;
        const char* message; // null: the earlier entry stays
    };
    const Case cases[] = {
        {"!!GLES #error", 8, "stand-in error"},
        {"!!GLES", 8, nullptr},
        {"", 8, "Empty program string"},
        {"abcd", 11, "Unrecognized program string: abcd ..."},
        {"!!GLES3", 8, nullptr}, // refused silently
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        UseRenderer(c.renderer);
        ShaderErrors errors;
        errors.AddError("earlier", 7, true, false);
        SubProgram variant(c.text, errors, nullptr);
        ASSERT_EQ(1u, errors.GetErrors().size());
        EXPECT_EQ(c.message != nullptr ? c.message : "earlier", errors.GetErrors().begin()->message);
    }
}

TEST_F(SubProgramTest, DestroyedThroughTheDevice)
{
    ShaderErrors errors;
    SubProgram* variant = new SubProgram("!!GLES #fog", errors, nullptr);
    // The device hands back the variant's own set for that mode and not a new one, so the test has
    // nothing to free. An unknown fog mode falls back to set 0.
    const GpuProgramParameters* linear = Device().CreateShaderParameters(variant, kFogLinear);
    EXPECT_EQ(variant->GetParams(kFogLinear), linear);
    EXPECT_EQ(variant->GetParams(0), Device().CreateShaderParameters(variant, kFogUnknown));
    Device().DestroySubProgram(variant); // the sanitizer build sees what is freed twice or not at all
    EXPECT_EQ(1u, Device().CountCalls("DestroySubProgram"));
}

// A plain TEST, since the fixture would install a device.
TEST(SubProgramWithoutDevice, KeepsNoProgram)
{
    GfxDevice* previous = IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(nullptr);
    {
        // The inner scope ends the variant's life before the device is put back, so its
        // destruction also runs without one.
        ShaderErrors errors;
        SubProgram variant("!!GLES", errors, nullptr);
        EXPECT_EQ(nullptr, variant.GetGpuProgram());
        ASSERT_NE(nullptr, variant.GetParams(0));
        EXPECT_TRUE(variant.SharesParams());
        EXPECT_TRUE(variant.GetChannels().IsEmpty());
    }
    SetGfxDevice(previous);
}
} // namespace
