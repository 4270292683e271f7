/*
 * Checks the procedural material itself: how input values are clamped and marked as changed, when
 * animation time is sent, and how the material is relinked, stored, cloned, resolved and reloaded.
 * MakeStoredMaterial builds one without a package, for tests that look only at stored values.
 * Tests with a package go through the shared queue, which GenerateNow or Queue().Update empties.
 * Results are read from input and material flags, from requests waiting in the queue and, for the
 * reload, from the recorded device calls. Linked data can be relied on only after the queue has
 * run.
 */
#include <cmath>
#include <limits>
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Shaders/Tests/ProceduralTestSupport.h"

using namespace proceduraltest;

namespace
{
class ProceduralMaterialTest : public ProceduralTest
{
protected:
    // A material whose inputs are only stored (no package: baked behaviour).
    ProceduralMaterial& MakeStoredMaterial(const std::vector<SubstanceInput>& inputs, UInt32 flags = 0,
                                           SInt32 behavior = kProceduralLoadBaked)
    {
        // The texture is needed even though no test looks at its pixels: a material without
        // textures is marked broken, as MissingReferencesBreakTheMaterial shows.
        ProceduralTexture& texture = MakeTexture(kSolidOutput);
        return MakeMaterial(nullptr, "Bricks", {&texture}, inputs, flags, behavior);
    }
    static SubstanceInput Input(const char* name, SInt32 internalType, UInt32 flags = 0, float minimum = -FLT_MAX,
                                float maximum = FLT_MAX)
    {
        SubstanceInput input;
        input.name = name;
        input.internalType = internalType;
        // Replaces the needs-push mark that a new input starts with, so by default the input
        // begins without flags.
        input.flags = flags;
        input.minimum = minimum;
        input.maximum = maximum;
        return input;
    }
    static float Clamped(const SubstanceInput& input, float value)
    {
        // Works on the first component only; vector inputs are checked by calling ClampInputValue
        // directly.
        SubstanceValue v;
        v.scalar[0] = value;
        ProceduralMaterial::ClampInputValue(input, v);
        return v.scalar[0];
    }
    // What the queue was given for the material's next request ($time values).
    float StagedTime(ProceduralMaterial& material)
    {
        ProceduralGenerationItem* request = Queue().FindRequest(material);
        // Looks before it reads, because operator[] would add a $time entry to the request. -1
        // means that no time was sent; the tests use no negative times.
        if (request == nullptr || request->inputValues.count("$time") == 0)
            return -1;
        return request->inputValues["$time"].scalar[0];
    }
};

// One clamp example: the input's kind, flags and limits, the value given and the value expected
// back.
struct ClampCase
{
    const char* what;
    SInt32 internalType;
    UInt32 flags;
    float minimum, maximum;
    float value, expected;
};

TEST_F(ProceduralMaterialTest, ClampRoundsIntegersAndHoldsLimits)
{
    const ClampCase cases[] = {
        {"int clamped", 4, kSubstanceInputClamp, 0, 10, 3.4f, 3.0f},
        {"int clamped, half up", 4, kSubstanceInputClamp, 0, 10, 3.5f, 4.0f},
        {"int below", 4, kSubstanceInputClamp, 0, 10, -7.0f, 0.0f},
        {"int above", 4, kSubstanceInputClamp, 0, 10, 12.6f, 10.0f},
        {"int free, half up", 4, 0, 0, 10, 3.5f, 4.0f},
        {"int free, truncates -0.2", 4, 0, 0, 10, -0.7f, 0.0f},
        {"int free, beyond int32 saturates", 4, 0, 0, 10, 1e20f, 2147483648.0f},
        {"float below", 0, kSubstanceInputClamp, 0, 1, -0.5f, 0.0f},
        {"float above", 0, kSubstanceInputClamp, 0, 1, 1.5f, 1.0f},
        {"float inside", 0, kSubstanceInputClamp, 0, 1, 0.25f, 0.25f},
        {"float free", 0, 0, 0, 1, 1.5f, 1.5f},
        {"image takes nothing", kSubstanceInternalTypeImage, kSubstanceInputClamp, 0, 1, 7.5f, 7.5f},
    };
    // Integers add 0.5 and truncate: 3.4 gives 3, 3.5 gives 4, and -0.7 becomes -0.2 and so 0.
    // 12.6 rounds to 13 and is then held at 10. 1e20 stops at 2147483647, which as a float is
    // 2147483648. Without the clamp flag the limits are ignored, and image inputs are left alone.
    for (const ClampCase& c : cases)
        EXPECT_EQ(Clamped(Input("x", c.internalType, c.flags, c.minimum, c.maximum), c.value), c.expected) << c.what;

    // A NaN stays a NaN under float limits.
    EXPECT_TRUE(std::isnan(Clamped(Input("x", 0, kSubstanceInputClamp, 0, 1), std::nanf(""))));
    // Every component of a vector kind.
    SubstanceValue v;
    const float values[4] = {-1, 0.5f, 2, 9};
    std::copy(values, values + 4, v.scalar);
    ProceduralMaterial::ClampInputValue(Input("x", 2, kSubstanceInputClamp, 0, 1), v);
    // -1 rises to 0 and 2 drops to 1, but the 9 stays: this kind has three components, and the
    // fourth float is not touched.
    EXPECT_EQ(std::vector<float>(v.scalar, v.scalar + 4), (std::vector<float>{0, 0.5f, 1, 9}));
}

TEST_F(ProceduralMaterialTest, EnumerationValuesOutsideTheItemsBecomeTheFirst)
{
    SubstanceInput input = Input("pattern", 4);
    // The type, not the internal type, makes this an enumeration; the values are then checked
    // against the items and not against limits.
    input.type = kSubstanceInputTypeEnum;
    for (SInt32 value : {2, 5, 9})
        input.enumValues.push_back({value, "item"});
    // The value is truncated for the lookup: 5.7 counts as item 5 and is kept unrounded. 6 and -3
    // match no item and become 2, the first one.
    const std::pair<float, float> cases[] = {{5.7f, 5.7f}, {6.0f, 2.0f}, {9.0f, 9.0f}, {-3.0f, 2.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(Clamped(input, c.first), c.second) << c.first;
}

TEST_F(ProceduralMaterialTest, SettingAnInputMarksOnlyRealChanges)
{
    struct Case
    {
        SInt32 behavior;
        float value;
        bool changed;
        bool inputsChanged;
    };
    // The input starts at 0, so setting 0 is no change. The material's own flag follows only under
    // the two behaviours that track changes; under the baked one the input alone is marked.
    const Case cases[] = {{kProceduralLoadBaked, 0.5f, true, false},
                          {kProceduralLoadBaked, 0.0f, false, false},
                          {kProceduralLoadLinkGenerateTrackChanges, 0.5f, true, true},
                          {kProceduralLoadLazyTrackChanges, 0.5f, true, true},
                          {kProceduralLoadLazyTrackChanges, 0.0f, false, false}};
    for (const Case& c : cases)
    {
        ProceduralMaterial& material = MakeStoredMaterial({Input("amount", 0)});
        material.SetLoadingBehavior(c.behavior);
        // Cleared so that a mark seen below can come only from SetInputValue.
        material.GetInputs()[0].flags = 0;
        SubstanceValue value;
        value.scalar[0] = c.value;
        material.SetInputValue("amount", value);
        EXPECT_EQ((material.GetInputs()[0].flags & kSubstanceInputChanged) != 0, c.changed) << c.behavior;
        EXPECT_EQ(material.HasFlag(ProceduralInputsChanged), c.inputsChanged) << c.behavior;
        EXPECT_EQ(material.GetInputs()[0].value.scalar[0], c.value);
    }
    // An unknown name changes nothing.
    ProceduralMaterial& material = MakeStoredMaterial({Input("amount", 0)});
    SubstanceValue value;
    value.scalar[0] = 3;
    // Differs from the real name by one letter, so a lookup that matched prefixes would be caught.
    material.SetInputValue("amounts", value);
    EXPECT_EQ(material.GetInputs()[0].value.scalar[0], 0.0f);
}

TEST_F(ProceduralMaterialTest, TextureInputsCompareTheirReference)
{
    SubstanceInput image = Input("picture", 5);
    image.type = kSubstanceInputTypeTexture;
    ProceduralMaterial& material = MakeStoredMaterial({image});
    material.GetInputs()[0].flags = 0;
    SubstanceValue value;
    // The scalars of both values are equal, so the reference is the only difference that can mark
    // the input. The ID is merely stored; no texture has to exist for it.
    value.texture = PPtr<Texture2D>(1234);
    material.SetInputValue("picture", value);
    EXPECT_EQ(material.GetInputs()[0].value.texture.GetInstanceID(), 1234);
    EXPECT_NE(material.GetInputs()[0].flags & kSubstanceInputChanged, 0u);
}

TEST_F(ProceduralMaterialTest, AnimationSendsTimeOnlyWhenDue)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& texture = MakeTexture(kSolidOutput);
    ProceduralMaterial& material = MakeMaterial(&package, "Bricks", {&texture}, BricksInputs());
    GenerateNow(); // linked; the first generation integrated
    ASSERT_NE(material.GetLinkedData(), nullptr);
    ASSERT_EQ(material.GetAnimationUpdateRate(), 42);
    ASSERT_EQ(material.GetLastAnimationTime(), 0.0f);

    // Due after 42 ms; a time that went backwards is always due.
    const std::pair<float, bool> steps[] = {{0.010f, false}, {0.040f, false}, {0.050f, true}, {0.030f, true}};
    // Follows the time that was last sent. 0.010 and 0.040 are both measured from 0 and fall short
    // of 0.042; 0.050 is due and becomes the new base; 0.030 lies before it and is sent too.
    float last = 0.0f;
    for (const auto& step : steps)
    {
        Queue().Update(1); // no request left from the previous step
        material.UpdateTime(step.first);
        EXPECT_EQ(StagedTime(material), step.second ? step.first : -1.0f) << step.first;
        // A skipped step must not move the base, or many short frames would never add up to the
        // interval.
        last = step.second ? step.first : last;
        EXPECT_EQ(material.GetLastAnimationTime(), last) << step.first;
    }
    // A rate below 1 disables it.
    material.SetAnimationUpdateRate(0);
    // Empties the queue first, so a $time left from the last step cannot be mistaken for a new
    // one. 10 seconds would be long overdue at any rate still in force.
    Queue().Update(1);
    material.UpdateTime(10.0f);
    EXPECT_EQ(StagedTime(material), -1.0f);
}

TEST_F(ProceduralMaterialTest, ConstantSizeSeedRelinksOnceEvenForTheSameValue)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& texture = MakeTexture(kNoiseOutput);
    ProceduralMaterial& material =
        MakeMaterial(&package, "Bricks", {&texture}, BricksInputs(), ProceduralConstantSizeSeed);
    GenerateNow();
    ProceduralLinkedData* first = material.GetLinkedData();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(material.HasFlag(ProceduralBroken));

    SubstanceValue seed;
    // Setting an equal value is normally no change. Here it must still act, because the seed was
    // fixed into the link as a constant and cannot be set there.
    seed.scalar[0] = 7; // its current value
    material.SetInputValue("$randomseed", seed);
    EXPECT_FALSE(material.HasFlag(ProceduralConstantSizeSeed));
    // The new link exists as soon as the call returns; no GenerateNow comes in between.
    ASSERT_NE(material.GetLinkedData(), nullptr);
    EXPECT_FALSE(material.HasFlag(ProceduralBroken));
    // Linked without the constant now: the seed is an input of the graph again.
    EXPECT_NE(material.FindInput("$randomseed")->internalIndex, 0xFFFFFFFFu);

    // Once only: the flag is gone.
    ProceduralLinkedData* second = material.GetLinkedData();
    // A real change this time, from 7 to 9, yet the record stays the same: the seed is now an
    // ordinary input and needs no new link.
    seed.scalar[0] = 9;
    material.SetInputValue("$randomseed", seed);
    EXPECT_EQ(material.GetLinkedData(), second);
}

TEST_F(ProceduralMaterialTest, ReadMaterialTakesItsNameAsPrototypeAndLosesTransientFlags)
{
    ProceduralMaterial& source = MakeStoredMaterial({Input("amount", 0, kSubstanceInputClearedOnRead)});
    source.SetName("Cobbles");
    // Left empty so that reading has to fall back to the material's name.
    source.SetPrototypeName("");
    // Three flags with different fates: reading drops the first two and keeps
    // ProceduralKeepPixels.
    source.SetFlags(kProceduralStoredBit0 | ProceduralInputsChanged | ProceduralKeepPixels);
    source.GetInputs()[0].alteredTexturesUID = {5, 3};
    source.GetInputs()[0].enumValues.push_back({4, "four"});
    ProceduralHash hash;
    // One byte that is not zero, so a hash that was never read cannot pass for the stored one.
    hash.bytes[3] = 0xAB;
    source.SetHash(hash);
    dynamic_array<UInt8> bytes = WriteObjectToBytes(source);
    // Written as it was, then cleared.
    EXPECT_FALSE(source.HasFlag(ProceduralInputsChanged));

    ProceduralMaterial& read = Make<ProceduralMaterial>();
    ReadObjectFromBytes(read, bytes);
    EXPECT_EQ(read.GetPrototypeName(), "Cobbles");
    // The broken flag is masked out because it depends on resolving references, not on what was
    // stored.
    EXPECT_EQ(read.GetFlags() & ~UInt32(ProceduralBroken), UInt32(ProceduralKeepPixels));
    ASSERT_EQ(read.GetInputs().size(), 1u);
    // The flag cleared on read is gone and the needs-push mark is set, so a loaded value will be
    // sent to the graph.
    EXPECT_EQ(read.GetInputs()[0].flags, UInt32(kSubstanceInputNeedsPush));
    EXPECT_EQ(read.GetInputs()[0].alteredTexturesUID, (std::set<UInt32>{3, 5}));
    ASSERT_EQ(read.GetInputs()[0].enumValues.size(), 1u);
    EXPECT_EQ(read.GetInputs()[0].enumValues[0].text, "four");
    EXPECT_EQ(read.GetHash(), hash);
    EXPECT_EQ(read.GetTextureReferences(), source.GetTextureReferences());
    EXPECT_EQ(read.GetLoadingBehavior(), kProceduralLoadBaked);
}

TEST_F(ProceduralMaterialTest, NewInputsHaveTheWidestLimits)
{
    SubstanceInput input;
    EXPECT_EQ(input.type, 1);
    // These are the limits of a finite float, so an input with default limits passes every finite
    // value unchanged.
    EXPECT_EQ(input.minimum, -3.4028235e38f);
    EXPECT_EQ(input.maximum, 3.4028235e38f);
    EXPECT_EQ(input.flags, UInt32(kSubstanceInputNeedsPush));
}

TEST_F(ProceduralMaterialTest, CloneCarriesTheLinkFlagsAndNotTheHash)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& texture = MakeTexture(kSolidOutput);
    ProceduralMaterial& source =
        MakeMaterial(&package, "Bricks", {&texture}, BricksInputs(), ProceduralConstantSizeSeed | ProceduralKeepPixels);
    // The hash, the mipmap setting and the update rate all get values other than their defaults,
    // so the checks below can tell what was copied from what was reset.
    source.SetGenerateMipmaps(false);
    ProceduralHash hash;
    hash.bytes[0] = 1;
    source.SetHash(hash);
    source.SetAnimationUpdateRate(17);

    ProceduralMaterial* clone = source.Clone();
    ASSERT_NE(clone, nullptr);
    Track(*clone);
    // The source has neither this flag nor the next; cloning adds them. The constant size and seed
    // flag is dropped, and the remaining one is carried over.
    EXPECT_TRUE(clone->HasFlag(ProceduralCachedLink));
    EXPECT_TRUE(clone->HasFlag(ProceduralCloneTextures));
    EXPECT_TRUE(clone->HasFlag(ProceduralKeepPixels));
    EXPECT_FALSE(clone->HasFlag(ProceduralConstantSizeSeed));
    EXPECT_FALSE(clone->HasFlag(ProceduralBroken));
    EXPECT_TRUE(clone->GetGenerateMipmaps());
    EXPECT_EQ(clone->GetHash(), ProceduralHash());
    EXPECT_EQ(clone->GetAnimationUpdateRate(), 17);
    EXPECT_EQ(clone->GetPackage(), &package);
    // Until its first rebuild the clone refers to the source's own texture.
    EXPECT_EQ(clone->GetTextures(), std::vector<ProceduralTexture*>{&texture});
    EXPECT_EQ(clone->GetInputs().size(), source.GetInputs().size());

    // Its first rebuild gives it its own textures and queues its linking.
    clone->RebuildTextures();
    EXPECT_FALSE(clone->HasFlag(ProceduralCloneTextures));
    ASSERT_EQ(clone->GetTextures().size(), 1u);
    ProceduralTexture* own = clone->GetTextures()[0];
    ASSERT_NE(own, nullptr);
    Track(*own);
    // A separate texture that points back to the clone; otherwise generating the clone would draw
    // into the source's texture.
    EXPECT_NE(own, &texture);
    EXPECT_EQ(own->GetMaterialPointer(), clone);
    EXPECT_TRUE(Queue().IsLinkPending(*clone));
    // The new link will know none of the clone's values, so each has to be pushed.
    for (const SubstanceInput& input : clone->GetInputs())
        EXPECT_NE(input.flags & kSubstanceInputNeedsPush, 0u);
}

// One combination of package, textures and loading behaviour, and whether resolving it marks the
// material as broken.
struct ResolveCase
{
    const char* what;
    bool package;
    bool texture;
    // Adds a reference to an object that does not exist, next to the valid texture.
    bool danglingTexture;
    SInt32 behavior;
    bool broken;
};

TEST_F(ProceduralMaterialTest, MissingReferencesBreakTheMaterial)
{
    const ResolveCase cases[] = {
        {"complete", true, true, false, kProceduralLoadNothing, false},
        {"no textures", true, false, false, kProceduralLoadNothing, true},
        {"texture gone", true, true, true, kProceduralLoadNothing, true},
        {"no package", false, true, false, kProceduralLoadNothing, true},
        {"no package, baked", false, true, false, kProceduralLoadBaked, false},
    };
    SubstanceArchive& package = MakePackage();
    for (const ResolveCase& c : cases)
    {
        std::vector<ProceduralTexture*> textures;
        if (c.texture)
            textures.push_back(&MakeTexture(kSolidOutput));
        ProceduralMaterial& material =
            MakeMaterial(c.package ? &package : nullptr, "Bricks", textures, BricksInputs(), 0, c.behavior);
        if (c.danglingTexture)
        {
            // No object has this instance ID. Resolving must both break the material and reset the
            // reference to 0, so the dead ID is not kept.
            material.GetTextureReferences().push_back(PPtr<ProceduralTexture>(-999999));
            material.ResolveReferences(0);
            EXPECT_EQ(material.GetTextureReferences().back().GetInstanceID(), 0) << c.what;
        }
        EXPECT_EQ(material.HasFlag(ProceduralBroken), c.broken) << c.what;
        // Indexing the first texture is fine here: the one row without textures expects a broken
        // material and does not get this far.
        if (!c.broken)
            EXPECT_EQ(textures[0]->GetMaterialPointer(), &material) << c.what;
    }
}

TEST_F(ProceduralMaterialTest, ImageInputsGetRecordsAndTheirTextures)
{
    Texture2D& picture = MakeTexture2D(4, 4, kTexFormatRGBA32, false);
    SubstanceInput first = Input("first", kSubstanceInternalTypeImage);
    first.value.texture = &picture;
    SubstanceInput second = Input("second", kSubstanceInternalTypeImage);
    second.value.texture = PPtr<Texture2D>(-999999);
    // The image inputs are at positions 0 and 2 with a float between them, so records are counted
    // by image and not by input index.
    ProceduralMaterial& material = MakeStoredMaterial({first, Input("amount", 0), second});
    ASSERT_EQ(material.GetImageInputs().size(), 2u);
    EXPECT_EQ(material.GetImageInputs()[0].texture, &picture);
    // An image that cannot be found still gets its record, with a null texture, and the input's
    // reference is reset to 0.
    EXPECT_EQ(material.GetImageInputs()[1].texture, nullptr);
    EXPECT_EQ(material.GetInputs()[2].value.texture.GetInstanceID(), 0);
    const UInt8 zeros[24] = {};
    EXPECT_EQ(std::memcmp(material.GetImageInputs()[0].descriptor, zeros, 24), 0);
}

TEST_F(ProceduralMaterialTest, AlphaSourcesTakeTheFeedingOutputsPackageIdentifier)
{
    ProceduralTexture& color = MakeTexture(kSolidOutput);
    ProceduralTexture& alpha = MakeTexture(kGreyOutput);
    alpha.SetOutputType(6);
    color.SetAlphaSource(6);
    // The high half, which names the feeding output, is empty and has to be filled in from the
    // texture whose output type is 6.
    color.SetAlphaSourceUID(0x2A); // low half only
    ProceduralTexture& linked = MakeTexture(kCheckerOutput);
    linked.SetAlphaSource(6);
    // The high half already holds 9, so the value must stay as it is although a texture of type 6
    // is there.
    linked.SetAlphaSourceUID(0x0000000900000001ull); // already complete
    MakeMaterial(nullptr, "Bricks", {&color, &alpha, &linked}, {}, 0, kProceduralLoadBaked);
    EXPECT_EQ(color.GetAlphaSourceUID(), (UInt64(kGreyOutput) << 32) | 0x2A);
    EXPECT_EQ(linked.GetAlphaSourceUID(), 0x0000000900000001ull);
}
} // namespace

namespace
{
TEST_F(ProceduralMaterialTest, LoadingThreadQueuesLinkingForBehavioursOneAndFour)
{
    SubstanceArchive& package = MakePackage();
    const std::pair<SInt32, bool> cases[] = {{kProceduralLoadNothing, false},
                                             {kProceduralLoadLinkAndGenerate, true},
                                             {kProceduralLoadGenerate, false},
                                             {kProceduralLoadBaked, false},
                                             {kProceduralLoadLinkGenerateTrackChanges, true},
                                             {kProceduralLoadLazyTrackChanges, false}};
    for (const auto& c : cases)
    {
        ProceduralTexture& texture = MakeTexture(kSolidOutput);
        // Built by hand instead of with MakeMaterial, so that the two load steps can be called and
        // checked one at a time.
        ProceduralMaterial& material = Make<ProceduralMaterial>();
        material.SetPackageReference(&package);
        material.GetTextureReferences().push_back(&texture);
        material.SetFlags(0);
        material.SetLoadingBehavior(c.first);
        material.PostLoadThreaded();
        EXPECT_EQ(Queue().IsLinkPending(material), c.second) << c.first;
        EXPECT_EQ(material.GetTextures(), std::vector<ProceduralTexture*>{&texture});
        // The main thread's post-load asks for a generation unless lazy.
        material.PostLoad(0);
        // The generating and the baked behaviour are not pending after the threaded step and
        // become so here. The two lazy ones stay out of the queue until something asks for them.
        const bool lazy = c.first == kProceduralLoadNothing || c.first == kProceduralLoadLazyTrackChanges;
        EXPECT_EQ(Queue().IsLinkPending(material), !lazy) << c.first;
    }
}

TEST_F(ProceduralMaterialTest, BulkTextureReloadRegeneratesOrReuploads)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& generated = MakeTexture(kSolidOutput);
    ProceduralMaterial& live = MakeMaterial(&package, "Bricks", {&generated}, BricksInputs());
    GenerateNow();
    ASSERT_EQ(generated.GetUploadState(), ProceduralTexture::kUploadGenerated);

    ProceduralTexture& baked = MakeTexture(kSolidOutput);
    // 64 bytes are 4 * 4 pixels of 4 bytes each, matching the size and format given beside them.
    baked.SetBakedData(std::vector<UInt8>(64, 0x11), {4, 4, 1, kTexFormatRGBA32});
    baked.UploadBakedData();
    // The pixels are given again after the upload, so that the reload has data to upload from.
    baked.SetBakedData(std::vector<UInt8>(64, 0x11), {4, 4, 1, kTexFormatRGBA32});
    MakeMaterial(nullptr, "Bricks", {&baked}, {}, 0, kProceduralLoadBaked);
    ASSERT_EQ(baked.GetUploadState(), ProceduralTexture::kUploadBaked);

    // The reload waits for the load's materials: the worker does their work meanwhile.
    Queue().StartWorker();
    // Forgets the calls made while setting up, so the counts below belong to the reload alone.
    Device().ClearCalls();
    Texture::ReloadAll(true, true, false);
    // The generated texture forgot its device layout, so its new output
    // re-created the device texture.
    EXPECT_EQ(generated.GetUploadState(), ProceduralTexture::kUploadGenerated);
    // Exactly one upload for the generated texture: a second entry would mean it was first
    // re-created from old data.
    EXPECT_EQ(CallsFor(Device(), "UploadTexture2D", generated),
              std::vector<std::string>{std::to_string(generated.GetTextureID()) + ", 2, 12, 2, 1, 4, 2, 1, 0, 0"});
    // The reload's request was finished within the call and none is left waiting.
    EXPECT_EQ(Queue().FindRequest(live), nullptr);
    // The baked one went and came back from its pixels.
    EXPECT_EQ(CallsFor(Device(), "DeleteTexture", baked).size(), 1u);
    // One delete and one upload: without a package this texture cannot be generated again, so its
    // kept pixels are the only source.
    EXPECT_EQ(CallsFor(Device(), "UploadTexture2D", baked).size(), 1u);
    EXPECT_EQ(baked.GetUploadState(), ProceduralTexture::kUploadBaked);
}
} // namespace

namespace
{
TEST_F(ProceduralMaterialTest, AnInstantiatedProceduralMaterialIsItsClone)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& texture = MakeTexture(kSolidOutput);
    ProceduralMaterial& source =
        MakeMaterial(&package, "Bricks", {&texture}, BricksInputs(), 0, kProceduralLoadNothing);
    source.SetName("Stone");
    ProceduralTexture& owner = MakeTexture(kSolidOutput);
    // Goes through the base class, which must still produce a procedural clone and not a plain
    // material; the cast below proves it.
    Material* instance = Material::GetInstantiatedMaterial(&source, &owner);
    ASSERT_NE(instance, nullptr);
    Track(*instance);
    ProceduralMaterial* copy = dynamic_cast<ProceduralMaterial*>(instance);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->HasFlag(ProceduralCloneTextures));
    EXPECT_EQ(copy->GetPrototypeName(), "Bricks");
    // Only the object's name gets the suffix. The prototype name stays "Bricks", or the instance
    // would look for a graph the package does not have.
    EXPECT_STREQ(copy->GetName(), "Stone (Instance)");
    EXPECT_EQ(copy->GetOwnerInstanceID(), owner.GetInstanceID());
}
} // namespace
