/*
 * Checks how procedural materials are linked against a substance package: the link record they
 * get, the identifiers and flags that change, the pixels drawn afterwards and the messages logged
 * on failure. MakeIdle builds materials that wait, Pack links a list of them in one pass under the
 * input mutex, and Generate then queues a generation for each and runs the queue. Pixel reads the
 * result from the texture's baked data. The order is fixed: pixels can be compared only after both
 * Pack and Generate. Materials that link in one pass share a record, so the tests compare record
 * pointers and reference counts.
 */
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Shaders/Tests/ProceduralTestSupport.h"

using namespace proceduraltest;

namespace
{
class ProceduralLinkingTest : public ProceduralTest
{
protected:
    // Materials that link on request only (nothing is queued by their load).
    ProceduralMaterial& MakeIdle(SubstanceArchive* package, const char* prototype,
                                 const std::vector<ProceduralTexture*>& textures,
                                 const std::vector<SubstanceInput>& inputs, UInt32 flags = ProceduralKeepPixels)
    {
        // The default flags keep the pixels. A test that passes its own flags and still reads
        // pixels has to add ProceduralKeepPixels itself.
        return MakeMaterial(package, prototype, textures, inputs, flags, kProceduralLoadNothing);
    }
    static void Pack(const std::vector<ProceduralMaterial*>& materials)
    {
        // The lock spans just the packing and is gone on return, before a test sets an input or
        // queues a generation.
        MutexLock lock(ProceduralMaterial::GetInputMutex());
        PackSubstances(materials);
    }
    // One generation of each linked material, integrated.
    void Generate(const std::vector<ProceduralMaterial*>& materials)
    {
        // Everything is queued before the one GenerateNow, so materials that share a linked graph
        // are handled together.
        for (ProceduralMaterial* material : materials)
            Queue().QueueGeneration(*material);
        GenerateNow();
    }
    static std::vector<int> Pixel(const ProceduralTexture& texture, size_t index = 0)
    {
        const std::vector<UInt8>& pixels = texture.GetBakedData();
        // A pixel is four bytes, so index 2 needs at least 12. Missing or short data yields an
        // empty vector, and the comparison fails instead of reading past the end.
        if (pixels.size() < index * 4 + 4)
            return {};
        return {pixels[index * 4], pixels[index * 4 + 1], pixels[index * 4 + 2], pixels[index * 4 + 3]};
    }
};

TEST_F(ProceduralLinkingTest, OnePushServesEveryPrototypeOfAPackage)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& bricksTexture = MakeTexture(kSolidOutput);
    ProceduralTexture& tilesTexture = MakeTexture(kTilesOutput);
    ProceduralMaterial& bricks = MakeIdle(&package, "Bricks", {&bricksTexture}, BricksInputs());
    ProceduralMaterial& tiles = MakeIdle(&package, "Tiles", {&tilesTexture}, {TilesTint()});
    Pack({&bricks, &tiles});
    ASSERT_NE(bricks.GetLinkedData(), nullptr);
    // The same pointer, not merely equal content: both materials hold one record, which is why its
    // count is 2.
    EXPECT_EQ(tiles.GetLinkedData(), bricks.GetLinkedData());
    EXPECT_EQ(bricks.GetLinkedData()->referenceCount, 2);
    // Pushed once: nothing was renamed.
    EXPECT_EQ(tiles.GetInputs()[0].linkedIdentifier, 20u);
    EXPECT_FALSE(package.IsPushed());
    EXPECT_TRUE(package.GetPackedNames().empty());
    Generate({&bricks, &tiles});
    // Two different colours from one shared record show that each texture received the output of
    // its own prototype.
    EXPECT_EQ(Pixel(bricksTexture), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(tilesTexture), (std::vector<int>{0, 255, 0, 255}));
}

TEST_F(ProceduralLinkingTest, ThePrototypeTwicePushesTwiceAndRenames)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& firstTexture = MakeTexture(kSolidOutput);
    ProceduralTexture& secondTexture = MakeTexture(kSolidOutput);
    ProceduralMaterial& first = MakeIdle(&package, "Bricks", {&firstTexture}, BricksInputs());
    ProceduralMaterial& second = MakeIdle(&package, "Bricks", {&secondTexture}, BricksInputs());
    Pack({&first, &second});
    ASSERT_NE(second.GetLinkedData(), nullptr);
    // The first copy keeps the package's identifier 3. The second would collide with it, so it
    // gets another; the new number itself is not fixed, only that it differs.
    EXPECT_EQ(first.GetInputs()[2].linkedIdentifier, 3u);
    EXPECT_NE(second.GetInputs()[2].linkedIdentifier, 3u);
    // Outputs are renamed like inputs. With equal source IDs both textures would be fed by the
    // same output.
    EXPECT_NE(firstTexture.GetShuffleSourceID(), secondTexture.GetShuffleSourceID());
    EXPECT_NE(first.GetInputs()[2].internalIndex, second.GetInputs()[2].internalIndex);

    // Each keeps its own tint in the shared graph.
    SubstanceValue blue;
    const float b[4] = {0, 0, 1, 1};
    std::copy(b, b + 4, blue.scalar);
    // Set after linking, so the value has to find the renamed input of the second material. If
    // both copies shared one input, the first texture would turn blue as well.
    second.SetInputValue("tint", blue);
    Generate({&first, &second});
    EXPECT_EQ(Pixel(firstTexture), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(secondTexture), (std::vector<int>{0, 0, 255, 255}));
}

// One row of the alpha test: the alpha settings given to the grey texture and the alpha byte
// expected in its first pixel. The text labels a failing row.
struct AlphaCase
{
    const char* what;
    SInt32 alphaSource;
    // The high 32 bits hold the identifier of the output that feeds alpha; with 0 the texture
    // falls back to its own output.
    UInt64 alphaSourceUID;
    // Picks the channel of the source: true takes the first, false the fourth.
    bool grayscale;
    int alpha;
};

TEST_F(ProceduralLinkingTest, AlphaComesFromTheNamedChannel)
{
    // The grey output: 0.25 grey (64), alpha 0.5 (128). The checker's first
    // pixel is opaque red.
    const AlphaCase cases[] = {
        {"own first channel (grey)", 0, 0, true, 64},
        {"own fourth channel", 0, 0, false, 128},
        {"alpha source without its UID: own fourth channel", 7, 0, false, 128},
        {"alpha source without its UID: own first channel", 7, 0, true, 64},
        {"sibling's first channel", 7, UInt64(kCheckerOutput) << 32, true, 255},
    };
    SubstanceArchive& package = MakePackage();
    for (const AlphaCase& c : cases)
    {
        // Each row gets new textures and a new material, so no link from an earlier row can be
        // reused; only the package is shared.
        ProceduralTexture& grey = MakeTexture(kGreyOutput);
        grey.SetAlphaSource(c.alphaSource);
        grey.SetAlphaSourceUID(c.alphaSourceUID);
        grey.SetAlphaSourceIsGrayscale(c.grayscale);
        ProceduralTexture& checker = MakeTexture(kCheckerOutput);
        ProceduralMaterial& material = MakeIdle(&package, "Bricks", {&grey, &checker}, BricksInputs());
        Pack({&material});
        ASSERT_NE(material.GetLinkedData(), nullptr) << c.what;
        Generate({&material});
        // 0.25 * 255 = 63.75 gives 64 and 0.5 * 255 = 127.5 gives 128. The last row takes the red
        // of the checker's first pixel, 255. The colour channels stay 64 in every row, as only
        // alpha is redirected.
        EXPECT_EQ(Pixel(grey), (std::vector<int>{64, 64, 64, c.alpha})) << c.what;
    }
}

TEST_F(ProceduralLinkingTest, ARGBTexturesGetRedInChannelOneAndAlphaInChannelZero)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& checker = MakeTexture(kCheckerOutput);
    // Set before Pack, because the outputs are shuffled into the texture's channel order as part
    // of linking.
    checker.SetTextureFormat(kTexFormatARGB32);
    ProceduralMaterial& material = MakeIdle(&package, "Bricks", {&checker}, BricksInputs());
    Pack({&material});
    Generate({&material});
    // Pixel (2, 0) is colour B: (0, 0, 1, 0.5) as A, R, G, B bytes.
    EXPECT_EQ(Pixel(checker, 0), (std::vector<int>{255, 255, 0, 0}));
    // Index 2 reads bytes 8 to 11: alpha 0.5 comes first as 128, and the full blue comes last as
    // 255.
    EXPECT_EQ(Pixel(checker, 2), (std::vector<int>{128, 0, 0, 255}));
}

TEST_F(ProceduralLinkingTest, AMaterialWithAnInputTheGraphLacksBreaksAloneAndItsSiblingsLink)
{
    SubstanceArchive& package = MakePackage();
    std::vector<SubstanceInput> ghostly = BricksInputs();
    SubstanceInput ghost;
    ghost.name = "ghost";
    // No input of the graph has identifier 99. It must not be 0, which stands for an identifier
    // still to be learned from the package.
    ghost.internalIdentifier = 99;
    ghostly.push_back(ghost);
    ProceduralTexture& brokenTexture = MakeTexture(kSolidOutput);
    ProceduralTexture& siblingTexture = MakeTexture(kTilesOutput);
    ProceduralMaterial& broken = MakeIdle(&package, "Bricks", {&brokenTexture}, ghostly);
    ProceduralMaterial& sibling = MakeIdle(&package, "Tiles", {&siblingTexture}, {TilesTint()});
    // The capture starts after the materials are built, so the count below covers the packing
    // alone.
    LogCapture log;
    Pack({&broken, &sibling});
    EXPECT_TRUE(broken.HasFlag(ProceduralBroken));
    EXPECT_EQ(broken.GetLinkedData(), nullptr);
    // 0xFFFFFFFF is the index of an input that has no place in a linked graph.
    EXPECT_EQ(broken.GetInputs().back().internalIndex, 0xFFFFFFFFu);
    ASSERT_NE(sibling.GetLinkedData(), nullptr);
    // One, not two: the broken material holds no reference to the record it was dropped from.
    EXPECT_EQ(sibling.GetLinkedData()->referenceCount, 1);
    EXPECT_EQ(texturetest::CountLoggedErrors(log), 1);
    EXPECT_TRUE(texturetest::HasLoggedError(log, "Failed to pack substances (SubstanceInputDesc)"));
    // The queue ignores it for good.
    broken.RebuildTextures();
    EXPECT_FALSE(Queue().IsLinkPending(broken));
}

TEST_F(ProceduralLinkingTest, ConstantSizeAndSeedNeedNotBeInputsOfTheGraph)
{
    auto inputs = [] {
        std::vector<SubstanceInput> made = {TilesTint()};
        for (const char* name : {"$outputsize", "$randomseed"})
        {
            SubstanceInput input;
            input.name = name;
            input.internalType = 4;
            // The letter after the dollar sign tells the two names apart: 98 for $outputsize, 97
            // for $randomseed. The Tiles graph has neither.
            input.internalIdentifier = name[1] == 'o' ? 98 : 97;
            made.push_back(input);
        }
        return made;
    };
    SubstanceArchive& package = MakePackage();
    // Both rounds use the same inputs, so the flag alone decides. With it the absent size and seed
    // are accepted; without it they break the material, with one error although two inputs are
    // missing.
    for (bool constant : {true, false})
    {
        ProceduralTexture& texture = MakeTexture(kTilesOutput);
        ProceduralMaterial& material =
            MakeIdle(&package, "Tiles", {&texture}, inputs(), constant ? ProceduralConstantSizeSeed : 0);
        LogCapture log;
        Pack({&material});
        EXPECT_EQ(material.GetLinkedData() != nullptr, constant);
        EXPECT_EQ(material.HasFlag(ProceduralBroken), !constant);
        EXPECT_EQ(texturetest::CountLoggedErrors(log), constant ? 0 : 1);
    }
}

TEST_F(ProceduralLinkingTest, ConstantInputsAreFixedIntoTheLinkedGraph)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& texture = MakeTexture(kNoiseOutput);
    std::vector<SubstanceInput> inputs = BricksInputs();
    // Changed before linking, since a constant seed is fixed at that point. It differs from the
    // package's 7, so a link that ignored it would draw other noise.
    inputs[1].value.scalar[0] = 12345; // $randomseed
    ProceduralMaterial& material =
        MakeIdle(&package, "Bricks", {&texture}, inputs, ProceduralConstantSizeSeed | ProceduralKeepPixels);
    Pack({&material});
    ASSERT_NE(material.GetLinkedData(), nullptr);
    // A constant is no longer an input of the linked graph, so it has no index. Unlike an input
    // the graph lacks, this does not break the material.
    EXPECT_EQ(material.FindInput("$randomseed")->internalIndex, 0xFFFFFFFFu);
    Generate({&material});
    std::string constant = kPackage;
    // The replaced text is 12 characters long. Rendering the package with the seed written into it
    // gives the reference pixels, independent of the material.
    constant.replace(constant.find("\"value\": [7]"), 12, "\"value\": [12345]");
    int width = 0, height = 0;
    const std::vector<UInt8> chain = KitRender(constant, kNoiseOutput, width, height);
    // Guards the iterator range below: the chain may be longer than the first width * height * 4
    // bytes, which are all that is compared, but not shorter.
    ASSERT_GE(chain.size(), size_t(width) * height * 4);
    EXPECT_EQ(texture.GetBakedData(), std::vector<UInt8>(chain.begin(), chain.begin() + width * height * 4));
}

TEST_F(ProceduralLinkingTest, ACachedLinkIsKeptByThePackageAndUsedWithoutLinking)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& firstTexture = MakeTexture(kCheckerOutput);
    ProceduralMaterial& first = MakeIdle(&package, "Bricks", {&firstTexture}, BricksInputs(),
                                         ProceduralCachedLink | ProceduralKeepPixels);
    Pack({&first});
    ASSERT_NE(first.GetLinkedData(), nullptr);
    ASSERT_TRUE(package.HasLinkedData("Bricks"));
    EXPECT_EQ(first.GetLinkedData()->bytes, package.GetLinkedData("Bricks"));
    // The record uses the bytes kept by the package instead of owning a copy of them.
    EXPECT_FALSE(first.GetLinkedData()->privateCopy);

    // The package's graph changes (its checker turns green); a cached material
    // still draws the cached graph: no link was made.
    std::string changed = kPackage;
    // The replaced text is 22 characters long. Red becomes green in the package's source, while
    // the link saved under "Bricks" stays as it was.
    changed.replace(changed.find("\"colorA\": [1, 0, 0, 1]"), 22, "\"colorA\": [0, 1, 0, 1]");
    package.SetData(changed.data(), changed.size());
    ProceduralTexture& secondTexture = MakeTexture(kCheckerOutput);
    ProceduralMaterial& second = MakeIdle(&package, "Bricks", {&secondTexture}, BricksInputs(),
                                          ProceduralCachedLink | ProceduralKeepPixels);
    Pack({&second});
    ASSERT_NE(second.GetLinkedData(), nullptr);
    EXPECT_EQ(second.GetLinkedData()->bytes, package.GetLinkedData("Bricks"));
    Generate({&first, &second});
    // Red, although the package now says green: the second material was served from the saved
    // link.
    EXPECT_EQ(Pixel(secondTexture), (std::vector<int>{255, 0, 0, 255}));

    // Not cached: the changed graph.
    ProceduralTexture& thirdTexture = MakeTexture(kCheckerOutput);
    // The default flags lack ProceduralCachedLink, so this material is linked from the package's
    // current data into a copy of its own.
    ProceduralMaterial& third = MakeIdle(&package, "Bricks", {&thirdTexture}, BricksInputs());
    Pack({&third});
    EXPECT_TRUE(third.GetLinkedData()->privateCopy);
    Generate({&third});
    EXPECT_EQ(Pixel(thirdTexture), (std::vector<int>{0, 255, 0, 255}));

    LogCapture log;
    // The name already has data, so a second save is refused, with a warning and not an error.
    EXPECT_FALSE(package.SaveLinkedData("Bricks", "x", 2));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, kLogTypeWarning);
    EXPECT_EQ(log.Entries()[0].message, "Trying to save linked substance data to a package that already has it");
}

TEST_F(ProceduralLinkingTest, CachedLinkMaterialsPackedWithOthersOwnAPrivateCopy)
{
    // Released, the private copy goes with the record (the leak check sees it).
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& firstTexture = MakeTexture(kSolidOutput);
    ProceduralTexture& secondTexture = MakeTexture(kTilesOutput);
    ProceduralMaterial& first = MakeIdle(&package, "Bricks", {&firstTexture}, BricksInputs(), ProceduralCachedLink);
    ProceduralMaterial& second = MakeIdle(&package, "Tiles", {&secondTexture}, {TilesTint()}, ProceduralCachedLink);
    // Two materials in one pass: the link covers both prototypes, so it is not saved in the
    // package under either one's name.
    Pack({&first, &second});
    ASSERT_NE(first.GetLinkedData(), nullptr);
    EXPECT_TRUE(first.GetLinkedData()->privateCopy);
    EXPECT_FALSE(package.HasLinkedData("Bricks"));
    first.ReleaseLinkedData();
    EXPECT_EQ(second.GetLinkedData()->referenceCount, 1);
    // A released material has to send all its values again to whatever graph it is linked into
    // next, so every input is marked.
    for (const SubstanceInput& input : first.GetInputs())
        EXPECT_NE(input.flags & kSubstanceInputNeedsPush, 0u);
    second.ReleaseLinkedData();
    EXPECT_EQ(second.GetLinkedData(), nullptr);
}

// One way for a pass to fail: the package text, the texture format and the first input's
// identifier that provoke it, and the exact message expected.
struct FailureCase
{
    const char* what;
    const char* package;
    // 0 asks for compressed output, which the pass rejects; 1 gets past that check.
    SInt32 format;
    // 0 makes the pass read identifiers from the package first, so a malformed package then fails
    // earlier and with another message than it does with 1.
    UInt32 firstIdentifier;
    const char* message;
};

TEST_F(ProceduralLinkingTest, FailuresAreReportedAndBreakTheMaterial)
{
    const FailureCase cases[] = {
        {"compressed output", kPackage, 0, 1, "Failed to pack substance (ShuffleOutputs, 5)"},
        {"malformed package", "{\"graphs\": 3}", 1, 1,
         "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"},
        {"identifiers to learn from a malformed package", "not json", 1, 0, "Failed to initialize substance linker"},
        {"unknown output", R"({"graphs": [{"name": "Bricks", "inputs": [], "outputs": []}]})", 1, 1,
         "Failed to pack substance (ShuffleOutputs, 6)"},
    };
    for (const FailureCase& c : cases)
    {
        SubstanceArchive& package = MakePackage(c.package);
        ProceduralTexture& texture = MakeTexture(kSolidOutput, c.format);
        std::vector<SubstanceInput> inputs = BricksInputs();
        inputs[0].internalIdentifier = c.firstIdentifier;
        ProceduralMaterial& material = MakeIdle(&package, "Bricks", {&texture}, inputs);
        LogCapture log;
        Pack({&material});
        EXPECT_TRUE(material.HasFlag(ProceduralBroken)) << c.what;
        EXPECT_EQ(material.GetLinkedData(), nullptr) << c.what;
        // Exactly one entry: the pass stops at its first failure instead of adding follow-up
        // errors.
        ASSERT_EQ(log.Entries().size(), 1u) << c.what;
        EXPECT_EQ(log.Entries()[0].message, c.message) << c.what;
        EXPECT_EQ(log.Entries()[0].type, kLogTypeError) << c.what;
        // The pass's bookkeeping ends with it, failed or not.
        EXPECT_FALSE(package.IsPushed()) << c.what;
        EXPECT_TRUE(package.GetPackedNames().empty()) << c.what;
    }
}

TEST_F(ProceduralLinkingTest, AFailedPassLeavesTheNextOneToPushAgain)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& compressed = MakeTexture(kSolidOutput, 0);
    ProceduralMaterial& failing = MakeIdle(&package, "Bricks", {&compressed}, BricksInputs());
    LogCapture log;
    Pack({&failing});
    ASSERT_TRUE(failing.HasFlag(ProceduralBroken));
    ProceduralTexture& texture = MakeTexture(kTilesOutput);
    ProceduralMaterial& tiles = MakeIdle(&package, "Tiles", {&texture}, {TilesTint()});
    // The same package again. Had the failed pass left it marked as pushed, this pass would not
    // push it and Tiles would have no graph to link.
    Pack({&tiles});
    EXPECT_NE(tiles.GetLinkedData(), nullptr);
    EXPECT_FALSE(tiles.HasFlag(ProceduralBroken));
}

TEST_F(ProceduralLinkingTest, IdentifiersAreLearnedFromThePackageWhenUnknown)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& texture = MakeTexture(kSolidOutput);
    std::vector<SubstanceInput> inputs = BricksInputs();
    // Zero marks an identifier as unknown. Packing fills in all four, 1 to 4 in input order, and
    // the material then links as usual.
    for (SubstanceInput& input : inputs)
        input.internalIdentifier = 0;
    ProceduralMaterial& material = MakeIdle(&package, "Bricks", {&texture}, inputs);
    Pack({&material});
    ASSERT_NE(material.GetLinkedData(), nullptr);
    std::vector<UInt32> identifiers;
    for (const SubstanceInput& input : material.GetInputs())
        identifiers.push_back(input.internalIdentifier);
    EXPECT_EQ(identifiers, (std::vector<UInt32>{1, 2, 3, 4}));
}

TEST_F(ProceduralLinkingTest, RenameNoticesOutsideAPassChangeNothing)
{
    SubstanceArchive& package = MakePackage();
    ProceduralTexture& texture = MakeTexture(kSolidOutput);
    ProceduralMaterial& material = MakeIdle(&package, "Bricks", {&texture}, BricksInputs());
    // The linker's rename callback, called here with no pass running. Had it been obeyed, the
    // texture's identifier would become 50 in the high half and the input would be linked as 50.
    OnLinkerRename(procedural::kRenameOutput, kSolidOutput, 50);
    OnLinkerRename(procedural::kRenameInput, 3, 50);
    EXPECT_EQ(texture.GetSubstanceTextureUID(), UInt64(kSolidOutput) << 32);
    EXPECT_EQ(material.GetInputs()[2].linkedIdentifier, 0u);
}
} // namespace
