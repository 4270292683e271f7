/*
 * Drives the linker and the renderer end to end and compares the rendered bytes with values worked
 * out here. A test pushes JSON graphs into the linker, may add shuffled outputs, a constant or a
 * selection, links the result to a block of bytes, opens a renderer on that block, sets inputs,
 * computes and reads pixels back. The order matters: linker changes have to precede the link, and
 * an output answers kErrorNotRendered until a compute has succeeded. The fixture tests share the
 * Kit setup, while the last test makes its own contexts so that it can check failing creation and
 * release too.
 */
#include <cstring>
#include <string>
#include <tuple>
#include <vector>
#include <gtest/gtest.h>
#include "Platform/Procedural/Procedural.h"

using namespace procedural;

namespace
{
// Rename notices in the order they arrive. The callback gets no user pointer, so the list lives at
// file level and SetUp has to empty it between tests.
std::vector<std::tuple<int, uint32_t, uint32_t>> g_renames;
void RecordRename(int kind, uint32_t from, uint32_t to)
{
    g_renames.emplace_back(kind, from, to);
}

// Maps 0..1 to 0..255, rounding halves up: 0.5 gives 127.5 + 0.5 = 128, and 0.2 gives 51. Values
// must already lie in 0..1, as nothing is clamped before the cast.
uint8_t Byte(float v)
{
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// A linker and a renderer; the package pushed, linked whole and rendered.
class Kit : public ::testing::Test
{
protected:
    LinkerContext* linkerContext = nullptr;
    LinkerHandle* linker = nullptr;
    RenderContext* renderContext = nullptr;
    // Stays null until LinkAndInit succeeds; TearDown relies on that.
    RenderHandle* render = nullptr;

    void SetUp() override
    {
        g_renames.clear();
        ASSERT_EQ(LinkerCreateContext(&linkerContext, kLinkerVersion, 19), kOk);
        ASSERT_EQ(LinkerSetRenameCallback(linkerContext, kCallbackRename, RecordRename), kOk);
        ASSERT_EQ(LinkerCreateHandle(&linker, linkerContext), kOk);
        ASSERT_EQ(RenderContextCreate(&renderContext), kOk);
    }
    // Handles go before their contexts, because a context that still has a handle refuses its
    // release with kErrorInvalidArgument.
    void TearDown() override
    {
        if (render)
        {
            EXPECT_EQ(RenderHandleRelease(render), kOk);
        }
        EXPECT_EQ(RenderContextRelease(renderContext), kOk);
        EXPECT_EQ(LinkerReleaseHandle(linker), kOk);
        EXPECT_EQ(LinkerReleaseContext(linkerContext), kOk);
    }

    // Returns the code instead of asserting, so the test itself decides what to expect.
    int Push(const std::string& package)
    {
        return substanceLinkerHandlePushAssemblyMemory(linker, package.data(), package.size());
    }
    // Links whatever has been pushed, created and selected so far; later linker changes do not
    // reach this renderer. A failed ASSERT leaves only this helper, not the test that called it.
    void LinkAndInit()
    {
        const void* bytes = nullptr;
        size_t size = 0;
        ASSERT_EQ(substanceLinkerHandleLink(linker, &bytes, &size), kOk);
        ASSERT_EQ(substanceHandleInit(&render, renderContext, bytes, size, nullptr), kOk);
    }
    RenderedOutput Output(uint32_t id)
    {
        RenderedOutput out{};
        // EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(RenderHandleGetOutput(render, id, &out), kOk);
        return out;
    }
    // Addresses level 0 only, whose rows are packed without padding: pixel (1, 1) of a 4-wide
    // image starts at byte (1 * 4 + 1) * 4 = 20.
    const uint8_t* Pixel(const RenderedOutput& out, int x, int y) { return out.pixels + (y * out.width + x) * 4; }
};

// Sizes are powers of two given as exponents, so [3, 2] is 8 x 4 and [0, 0] is a single pixel. The
// renderer addresses inputs by position ($time is 0, $randomseed is 1), while outputs are fetched
// by identifier.
const char* kGenerators = R"({"graphs": [{"name": "all", "inputs": [
    {"id": 1, "name": "$time", "type": "float", "value": [0], "min": 0, "max": 1000},
    {"id": 2, "name": "$randomseed", "type": "int", "value": [7]}],
  "outputs": [
    {"id": 10, "generator": "solid", "size": [1, 0], "color": [0.2, 0.4, 0.6, 1]},
    {"id": 11, "generator": "checker", "size": [2, 2], "cell": 2, "colorA": [1, 0, 0, 1], "colorB": [0, 0, 1, 0.5]},
    {"id": 12, "generator": "noise", "size": [3, 2], "seed": {"input": 2}},
    {"id": 13, "generator": "hue", "size": [0, 0], "time": {"input": 1}, "period": 2}]}]})";

// The noise generator's hash, written out again here.
uint8_t Noise(uint32_t x, uint32_t y, uint32_t seed)
{
    // Unsigned arithmetic is needed here: the products are meant to wrap modulo 2^32. Any change
    // to the kit's hash must be repeated in these lines, or the noise comparisons fail.
    uint32_t h = (x * 0x8da6b343u) ^ (y * 0xd8163841u) ^ (seed * 0xcb1ab31fu);
    h = (h ^ (h >> 13)) * 0x85ebca6bu;
    return static_cast<uint8_t>((h ^ (h >> 16)) >> 24);
}
} // namespace

TEST_F(Kit, GeneratorsDrawTheirParameters)
{
    ASSERT_EQ(Push(kGenerators), kOk);
    LinkAndInit();
    // Seed input at index 1.
    const float seed[4] = {12345, 0, 0, 0};
    // The renderer takes floats even for an int input. 12345 is below 2^24, so a float holds it
    // exactly and the seed arrives unchanged.
    ASSERT_EQ(RenderHandleSetInput(render, 1, seed), kOk);
    ASSERT_EQ(RenderHandleCompute(render), kOk);

    RenderedOutput solid = Output(10);
    ASSERT_EQ(solid.width, 2);
    ASSERT_EQ(solid.height, 1);
    const uint8_t expectedSolid[4] = {Byte(0.2f), Byte(0.4f), Byte(0.6f), 255};
    for (int x = 0; x < 2; ++x)
        EXPECT_EQ(std::memcmp(Pixel(solid, x, 0), expectedSolid, 4), 0);

    RenderedOutput checker = Output(11);
    const uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 128};
    // Cells are 2 pixels wide, and the parity of the cell's column plus row picks the colour: (2,
    // 1) gives 1 + 0, odd, so blue; (3, 3) gives 1 + 1, even, so red. Blue's alpha of 0.5 rounds
    // to 128.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(std::memcmp(Pixel(checker, x, y), ((x / 2 + y / 2) % 2) ? blue : red, 4), 0) << x << "," << y;

    RenderedOutput noise = Output(12);
    ASSERT_EQ(noise.width, 8);
    ASSERT_EQ(noise.height, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // The expected value uses the seed set above, not the package's default of 7, so this
            // also shows that the input reaches the generator.
            const uint8_t v = Noise(x, y, 12345);
            const uint8_t expected[4] = {v, v, v, 255};
            EXPECT_EQ(std::memcmp(Pixel(noise, x, y), expected, 4), 0) << x << "," << y;
        }

    // Hue turns once per period of 2 s: time, red, green, blue.
    struct HueCase
    {
        float time;
        uint8_t r, g, b;
    };
    // The hue is time / 2 of a full turn. 0.5 s is 90 degrees, where red has fallen to half (128)
    // and green is full; 1 s is 180 degrees, cyan; 5/3 s is 300 degrees, magenta; 2 s wraps round
    // to red.
    const HueCase hues[] = {{0, 255, 0, 0}, {0.5f, 128, 255, 0}, {1, 0, 255, 255}, {5.0f / 3, 255, 0, 255}, {2, 255, 0, 0}};
    for (const HueCase& c : hues)
    {
        const float time[4] = {c.time, 0, 0, 0};
        ASSERT_EQ(RenderHandleSetInput(render, 0, time), kOk);
        ASSERT_EQ(RenderHandleCompute(render), kOk);
        const uint8_t expected[4] = {c.r, c.g, c.b, 255};
        EXPECT_EQ(std::memcmp(Output(13).pixels, expected, 4), 0) << c.time;
    }
}

TEST_F(Kit, MipLevelsAreBoxFiltersOfTheLevelAbove)
{
    ASSERT_EQ(Push(kGenerators), kOk);
    // An identity shuffle: each entry names a source output, a channel of it, and the levels that
    // 0 and 1 map to. The result should equal the noise output itself.
    const ShuffleRecord same = {{{12, 0, 0, 1}, {12, 1, 0, 1}, {12, 2, 0, 1}, {12, 3, 0, 1}}, 0};
    uint32_t two = 0;
    // The 2 limits the mip levels; elsewhere 0 asks for the full chain. The output must be created
    // before the link to be part of the linked data.
    ASSERT_EQ(LinkerCreateShuffledOutput(linker, &two, kPixelFormatRGBA8, 2, kOutputShuffled, &same), kOk);
    LinkAndInit();
    ASSERT_EQ(RenderHandleCompute(render), kOk);

    // 8 x 4, 4 x 2, 2 x 1, 1 x 1.
    RenderedOutput noise = Output(12);
    ASSERT_EQ(noise.mipCount, 4);
    // Levels lie back to back, largest first: 32 + 8 + 2 + 1 = 43 pixels, or 172 bytes.
    ASSERT_EQ(noise.size, size_t(8 * 4 + 4 * 2 + 2 + 1) * 4);
    const uint8_t* above = noise.pixels;
    int w = 8, h = 4;
    for (int level = 1; level < 4; ++level)
    {
        const uint8_t* here = above + w * h * 4;
        // The height reaches 1 before the width does, at 2 x 1. From there only one row exists, so
        // the filter averages two pixels instead of four. The width needs no such guard, as it is
        // still 2 when the last level is made.
        const int nw = w / 2, nh = h > 1 ? h / 2 : 1, fy = h > 1 ? 2 : 1;
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    int sum = 0;
                    for (int dy = 0; dy < fy; ++dy)
                        sum += above[((y * fy + dy) * w + 2 * x) * 4 + c] + above[((y * fy + dy) * w + 2 * x + 1) * 4 + c];
                    const int count = 2 * fy;
                    // Averages round halves up: four bytes summing to 10 give (10 + 2) / 4 = 3.
                    EXPECT_EQ(here[(y * nw + x) * 4 + c], (sum + count / 2) / count) << level;
                }
        // The next level is checked against the stored, already rounded bytes of this one, not
        // against level 0; averaging from level 0 could differ by rounding.
        above = here;
        w = nw;
        h = nh;
    }

    // At most the asked-for levels, the same pixels.
    RenderedOutput limited = Output(two);
    EXPECT_EQ(limited.mipCount, 2);
    ASSERT_EQ(limited.size, size_t(8 * 4 + 4 * 2) * 4);
    EXPECT_EQ(std::memcmp(limited.pixels, noise.pixels, limited.size), 0);
}

TEST_F(Kit, ShuffledOutputsPickChannelsAndLevels)
{
    ASSERT_EQ(Push(kGenerators), kOk);
    // Alpha first, as for a format whose alpha leads; then the levels invert green.
    const ShuffleRecord argb = {{{11, 3, 0, 1}, {11, 0, 0, 1}, {11, 1, 0, 1}, {11, 2, 0, 1}}, 0};
    // Levels 1 then 0 turn green upside down, giving 1 - value. The alpha comes from the 4 x 4
    // checker although the other channels come from the 2 x 1 solid, so sources of different sizes
    // are mixed.
    const ShuffleRecord inverted = {{{10, 0, 0, 1}, {10, 1, 1, 0}, {10, 2, 0, 1}, {11, 3, 0, 1}}, 1};
    uint32_t a = 0, b = 0;
    ASSERT_EQ(LinkerCreateShuffledOutput(linker, &a, kPixelFormatRGBA8, 0, kOutputShuffled, &argb), kOk);
    ASSERT_EQ(LinkerCreateShuffledOutput(linker, &b, kPixelFormatRGBA8, 1, kOutputShuffled, &inverted), kOk);
    // New identifiers must lie above the package's largest, 13, or they would clash with its
    // outputs.
    EXPECT_GT(a, 13u);
    EXPECT_NE(a, b);
    LinkAndInit();
    ASSERT_EQ(RenderHandleCompute(render), kOk);

    RenderedOutput out = Output(a), checker = Output(11);
    EXPECT_EQ(out.mipCount, checker.mipCount);
    // Covers the 16 pixels of level 0; of the lower levels only their number is compared.
    for (int i = 0; i < 16; ++i)
    {
        const uint8_t* s = checker.pixels + i * 4;
        const uint8_t expected[4] = {s[3], s[0], s[1], s[2]};
        EXPECT_EQ(std::memcmp(out.pixels + i * 4, expected, 4), 0) << i;
    }
    // Sized by the first channel's source (2 x 1); alpha sampled from the checker.
    RenderedOutput mixed = Output(b);
    ASSERT_EQ(mixed.width, 2);
    // A 2 x 1 image could hold two levels, but only one was asked for.
    ASSERT_EQ(mixed.mipCount, 1);
    // Green is inverted from the source's stored byte: 0.4 is stored as 102, and 1 - 102 / 255
    // gives 153. The left pixel falls in the checker's top left red cell, alpha 255; the right one
    // falls in the blue cell beside it, alpha 128.
    const uint8_t first[4] = {Byte(0.2f), Byte(1 - Byte(0.4f) / 255.0f), Byte(0.6f), 255};
    const uint8_t second[4] = {Byte(0.2f), Byte(1 - Byte(0.4f) / 255.0f), Byte(0.6f), 128};
    EXPECT_EQ(std::memcmp(mixed.pixels, first, 4), 0);
    EXPECT_EQ(std::memcmp(mixed.pixels + 4, second, 4), 0);
}

TEST_F(Kit, ClashingIdentifiersAreRenamedThroughTheCallback)
{
    const std::string package = R"({"graphs": [{"name": "a", "inputs": [
        {"id": 1, "name": "$randomseed", "type": "int", "value": [3]}],
      "outputs": [{"id": 2, "generator": "noise", "size": [1, 1], "seed": {"input": 1}}]}]})";
    ASSERT_EQ(Push(package), kOk);
    EXPECT_TRUE(g_renames.empty());
    const ShuffleRecord record = {{{2, 0, 0, 1}, {2, 1, 0, 1}, {2, 2, 0, 1}, {2, 3, 0, 1}}, 0};
    uint32_t shuffled = 0;
    ASSERT_EQ(LinkerCreateShuffledOutput(linker, &shuffled, kPixelFormatRGBA8, 0, kOutputShuffled, &record), kOk);
    // The package uses 1 and 2, so the next free identifier is 3.
    EXPECT_EQ(shuffled, 3u);

    ASSERT_EQ(Push(package), kOk);
    using Notice = std::tuple<int, uint32_t, uint32_t>;
    // The second push brings 1 and 2 again, and 3 now belongs to the shuffled output, so the input
    // moves to 4 and then the output to 5.
    EXPECT_EQ(g_renames, (std::vector<Notice>{{kRenameInput, 1, 4}, {kRenameOutput, 2, 5}}));

    // The second copy reads its own, renamed, seed.
    LinkAndInit();
    SubstanceInputDesc description{};
    // Inputs keep push order, so index 1 is the second copy's seed.
    ASSERT_EQ(RenderHandleInputDescription(render, 1, &description), kOk);
    EXPECT_EQ(description.identifier, 4u);
    const float seed[4] = {99, 0, 0, 0};
    ASSERT_EQ(RenderHandleSetInput(render, 1, seed), kOk);
    ASSERT_EQ(RenderHandleCompute(render), kOk);
    // The first copy keeps its default seed of 3, and the shuffled output still follows output 2.
    // Had the second copy's seed reference not been renamed with its input, output 5 would draw
    // with 3 as well.
    EXPECT_EQ(Output(2).pixels[0], Noise(0, 0, 3));
    EXPECT_EQ(Output(5).pixels[0], Noise(0, 0, 99));
    EXPECT_EQ(Output(shuffled).pixels[0], Noise(0, 0, 3));
}

TEST_F(Kit, LinkKeepsTheSelectionAndFixesConstants)
{
    ASSERT_EQ(Push(kGenerators), kOk);
    // The linker takes this constant as integers, unlike the renderer's float inputs.
    const int32_t seed[4] = {42, 0, 0, 0};
    ASSERT_EQ(LinkerSetConstantInput(linker, 2, seed), kOk);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(linker, kSelectOne, 10), kOk);
    // Clearing drops output 10 from the selection, so only 12 is linked. Without any selection, as
    // in the other tests, every output is kept.
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(linker, kSelectClear, 0), kOk);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(linker, kSelectOne, 12), kOk);
    const void* bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(substanceLinkerHandleLink(linker, &bytes, &size), kOk);
    // Size 0: read up to the end of the text.
    ASSERT_EQ(substanceHandleInit(&render, renderContext, bytes, 0, nullptr), kOk);

    SubstanceInputDesc description{};
    ASSERT_EQ(RenderHandleInputDescription(render, 0, &description), kOk);
    EXPECT_EQ(description.identifier, 1u);
    // The fixed seed is no longer an input, which leaves $time alone at index 0. It remains even
    // though the one selected output does not read it.
    EXPECT_EQ(RenderHandleInputDescription(render, 1, &description), kErrorOutOfRange);
    ASSERT_EQ(RenderHandleCompute(render), kOk);
    EXPECT_EQ(Output(12).pixels[0], Noise(0, 0, 42));
    RenderedOutput dropped{};
    EXPECT_EQ(RenderHandleGetOutput(render, 10, &dropped), kErrorUnknownIdentifier);
}

// A plain TEST, so each handle and context made here has to be released by hand at the end.
TEST(ProceduralKit, BadInputsFailWithTheirCode)
{
    struct Case
    {
        const char* package;
        int code;
    };
    // Broken JSON, wrong shapes, unknown keys or types, and zero or repeated identifiers count as
    // malformed; well-formed values beyond their limits give kErrorOutOfRange. A size exponent of
    // 13, for example, exceeds kMaxSizeLog2, which is 12.
    const Case cases[] = {
        {"", kErrorMalformedPackage},
        {"{\"graphs\": [", kErrorMalformedPackage},
        {"[1, 2]", kErrorMalformedPackage},
        {R"({"graphs": [{"outputs": [{"id": 1, "generator": "plasma"}]}]})", kErrorUnknownGenerator},
        {R"({"graphs": [{"outputs": [{"id": 1, "generator": "solid", "cell": 2}]}]})", kErrorMalformedPackage},
        {R"({"graphs": [{"outputs": [{"id": 1, "generator": "solid"}, {"id": 1, "generator": "noise"}]}]})",
         kErrorMalformedPackage},
        {R"({"graphs": [{"outputs": [{"id": 0, "generator": "solid"}]}]})", kErrorMalformedPackage},
        {R"({"graphs": [{"outputs": [{"id": 1, "generator": "solid", "size": [13, 1]}]}]})", kErrorOutOfRange},
        {R"({"graphs": [{"outputs": [{"id": 1, "generator": "checker", "cell": 0}]}]})", kErrorOutOfRange},
        {R"({"graphs": [{"outputs": [{"id": 1, "generator": "noise", "seed": {"input": 9}}]}]})",
         kErrorUnknownIdentifier},
        {R"({"graphs": [{"inputs": [{"id": 1, "type": "float", "value": [5], "max": 1}]}]})", kErrorOutOfRange},
        {R"({"graphs": [{"inputs": [{"id": 1, "type": "float5"}]}]})", kErrorMalformedPackage},
        {R"({"graphs": [{"inputs": [{"id": 1, "type": "int", "value": [1, 2]}]}]})", kErrorMalformedPackage},
        // A long mantissa with a tiny exponent: read, not overrun (found by fuzzing).
        {"[3,6.9999999994999993333,6.99999999999499999999999999999999999999999999333333333932E-339]",
         kErrorMalformedPackage},
        {"[3,6.9999999999949999932E-333,6.999800000000999949993399999999,0.3]", kErrorMalformedPackage},
    };
    LinkerContext* context = nullptr;
    LinkerHandle* linker = nullptr;
    EXPECT_EQ(LinkerCreateContext(&context, 1, 19), kErrorInvalidArgument);
    ASSERT_EQ(LinkerCreateContext(&context, kLinkerVersion, 19), kOk);
    EXPECT_EQ(LinkerSetRenameCallback(context, 3, nullptr), kErrorInvalidArgument);
    ASSERT_EQ(LinkerCreateHandle(&linker, context), kOk);
    // The cases share one handle, so a refused package must leave nothing behind: several of them
    // declare an output 1, which a later check expects to be unknown.
    for (const Case& c : cases)
        EXPECT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, c.package, std::strlen(c.package)), c.code)
            << c.package;

    // The size comes from an input whose maximum of 20 is deliberately above the largest image
    // exponent, so a value can pass the input check and still fail the render. The image input
    // takes no value.
    const char* good = R"({"graphs": [{"inputs": [{"id": 1, "type": "int2", "value": [2, 2], "min": 0, "max": 20},
        {"id": 3, "type": "image"}], "outputs": [{"id": 2, "generator": "solid", "size": {"input": 1}}]}]})";
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, good, std::strlen(good)), kOk);
    ShuffleRecord record = {{{2, 0, 0, 1}, {2, 1, 0, 1}, {2, 2, 0, 1}, {2, 3, 0, 1}}, 0};
    uint32_t id = 0;
    // Only RGBA8 is rendered: the compressed formats' codes are refused.
    for (int format : {1, 3, 7, 11, 17})
        EXPECT_EQ(LinkerCreateShuffledOutput(linker, &id, format, 0, kOutputShuffled, &record), kErrorUnsupportedFormat);
    EXPECT_EQ(LinkerCreateShuffledOutput(linker, &id, kPixelFormatRGBA8, 0, 1, &record), kErrorInvalidArgument);
    record.channels[1].sourceChannel = 4;
    EXPECT_EQ(LinkerCreateShuffledOutput(linker, &id, kPixelFormatRGBA8, 0, kOutputShuffled, &record), kErrorOutOfRange);
    // Replaces the whole entry, clearing the bad channel set above, so that the unknown source 77
    // is the only thing wrong.
    record.channels[1] = {77, 0, 0, 1};
    EXPECT_EQ(LinkerCreateShuffledOutput(linker, &id, kPixelFormatRGBA8, 0, kOutputShuffled, &record),
              kErrorUnknownIdentifier);
    // The refused calls must not have written an identifier.
    EXPECT_EQ(id, 0u);
    const int32_t values[4] = {};
    // Inputs and outputs are looked up separately: 2 exists only as an output and 1 only as an
    // input, so each is unknown to the other kind of call.
    EXPECT_EQ(LinkerSetConstantInput(linker, 2, values), kErrorUnknownIdentifier);
    EXPECT_EQ(substanceLinkerHandleSelectOutputs(linker, kSelectOne, 1), kErrorUnknownIdentifier);
    EXPECT_EQ(substanceLinkerHandleSelectOutputs(linker, 3, 2), kErrorInvalidArgument);

    RenderContext* renderContext = nullptr;
    RenderHandle* render = nullptr;
    ASSERT_EQ(RenderContextCreate(&renderContext), kOk);
    const char* garbage = "{\"linked\": {\"outputs\": 5}}";
    EXPECT_EQ(substanceHandleInit(&render, renderContext, garbage, std::strlen(garbage), nullptr), kErrorMalformedPackage);
    // A failed init leaves the handle null, so the same variable can serve the valid init below.
    EXPECT_EQ(render, nullptr);
    const void* bytes = nullptr;
    size_t size = 0;
    ASSERT_EQ(substanceLinkerHandleLink(linker, &bytes, &size), kOk);
    ASSERT_EQ(substanceHandleInit(&render, renderContext, bytes, size, nullptr), kOk);
    RenderedOutput out{};
    EXPECT_EQ(RenderHandleGetOutput(render, 2, &out), kErrorNotRendered);
    // Input limits hold; a size within them but past the largest image fails the render.
    const float tooBig[4] = {21, 2, 0, 0}, huge[4] = {13, 2, 0, 0};
    EXPECT_EQ(RenderHandleSetInput(render, 0, tooBig), kErrorOutOfRange);
    // Index 1 is the image input, which refuses any value; index 2 is past the last input.
    EXPECT_EQ(RenderHandleSetInput(render, 1, tooBig), kErrorInvalidArgument);
    EXPECT_EQ(RenderHandleSetInput(render, 2, tooBig), kErrorOutOfRange);
    // 13 is within the input's 0..20, so it is accepted here and rejected only when the compute
    // tries to size the image.
    ASSERT_EQ(RenderHandleSetInput(render, 0, huge), kOk);
    EXPECT_EQ(RenderHandleCompute(render), kErrorOutOfRange);
    // The failed compute leaves the output unrendered.
    EXPECT_EQ(RenderHandleGetOutput(render, 2, &out), kErrorNotRendered);
    // A context outlives its handles.
    EXPECT_EQ(RenderContextRelease(renderContext), kErrorInvalidArgument);
    EXPECT_EQ(RenderHandleRelease(render), kOk);
    EXPECT_EQ(RenderContextRelease(renderContext), kOk);
    EXPECT_EQ(LinkerReleaseContext(context), kErrorInvalidArgument);
    EXPECT_EQ(LinkerReleaseHandle(linker), kOk);
    EXPECT_EQ(LinkerReleaseContext(context), kOk);
}
