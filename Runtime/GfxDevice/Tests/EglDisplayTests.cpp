/*
 * Checks the headless display the graphics tests draw on: reading pixels back, writing them as
 * PNG, resolving multisampling, and parsing the test program's own options. The display tests
 * clear with known colours and compare bytes, so they need no shader or buffer. They share one
 * display, which the fixture makes current again after each test. The option test needs no display
 * at all.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <cstdio>
#include <cstdlib>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/Tests/GfxContextTest.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"

namespace
{
// The index counts pixels, not bytes: pixel 5 starts at byte 20. A difference of 1 is allowed for
// rounding to 8 bits.
void ExpectPixel(const std::vector<UInt8>& pixels, size_t index, std::initializer_list<int> rgba)
{
    int channel = 0;
    for (int expected : rgba)
    {
        EXPECT_NEAR(int(pixels[index * 4 + channel]), expected, 1) << "pixel " << index << " channel " << channel;
        ++channel;
    }
}
} // namespace

class EglDisplay : public GfxContextTest
{
protected:
    void TearDown() override
    {
        // MultisampleDisplayResolves makes a display of its own current, so the shared one is put
        // back for whatever runs next.
        if (GetGfxTestDisplay() != nullptr)
            GetGfxTestDisplay()->MakeCurrent();
    }
};

TEST_F(EglDisplay, ClearReadsBackTopRowFirst)
{
    HeadlessDisplay& display = *GetGfxTestDisplay();
    display.MakeCurrent();
    gGL.ClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    gGL.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The top half red: GL counts rows from the bottom.
    gGL.Enable(GL_SCISSOR_TEST);
    // The upper half starts at y = height / 2. In the pixels read back it must come first, so
    // index 0 is red and the last pixel keeps the first clear's colour.
    gGL.Scissor(0, display.GetHeight() / 2, display.GetWidth(), display.GetHeight() / 2);
    gGL.ClearColor(1, 0, 0, 1);
    gGL.Clear(GL_COLOR_BUFFER_BIT);
    // Scissoring also limits later clears and framebuffer blits, so it must not stay on.
    gGL.Disable(GL_SCISSOR_TEST);
    display.Resolve(); // a multisample display (--samples)

    const std::vector<UInt8> pixels = display.ReadPixels();
    ASSERT_EQ(pixels.size(), size_t(display.GetWidth()) * display.GetHeight() * 4);
    ExpectPixel(pixels, 0, {255, 0, 0, 255});
    ExpectPixel(pixels, pixels.size() / 4 - 1, {51, 102, 153, 255});

    // The PNG holds the same pixels.
    const std::string path = GetGfxTestTemporaryFolder() + "/clear.png";
    ASSERT_TRUE(display.WritePNG(path.c_str()));
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    // Set between the two read calls: libpng converts to this format, and PNG_IMAGE_SIZE computes
    // the buffer size from it.
    image.format = PNG_FORMAT_RGBA;
    std::vector<UInt8> decoded(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr));
    EXPECT_EQ(int(image.width), display.GetWidth());
    EXPECT_EQ(decoded, pixels);
}

TEST_F(EglDisplay, UnwritablePNGIsRefused)
{
    LogCapture log;
    const UInt8 pixel[4] = {};
    // The single pixel is valid input, so only the missing folder can make the write fail.
    EXPECT_FALSE(WritePNGFile("/nonexistent-folder/frame.png", 1, 1, pixel));
    EXPECT_TRUE(log.Contains("Could not write PNG /nonexistent-folder/frame.png"));
}

TEST_F(EglDisplay, MultisampleDisplayResolves)
{
    LogCapture log;
    if (GetGfxTestLevel() == 2)
    {
        // Level 2 has no multisample display: creation returns null and logs exactly one message.
        EXPECT_EQ(HeadlessDisplay::Create(2, 16, 16, 4), nullptr);
        EXPECT_EQ(log.Count(), 1u);
        return;
    }
    std::unique_ptr<HeadlessDisplay> display = HeadlessDisplay::Create(3, 16, 16, 4);
    ASSERT_NE(display, nullptr);
    EXPECT_NE(display->GetRenderFramebuffer(), display->GetFramebuffer());
    GLint samples = 0;
    gGL.GetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);

    // Clears the framebuffer that is read to black and the one that is drawn to green. ReadPixels
    // must stay black until Resolve copies the samples across.
    gGL.BindFramebuffer(GL_FRAMEBUFFER, display->GetFramebuffer());
    gGL.ClearColor(0, 0, 0, 1);
    gGL.Clear(GL_COLOR_BUFFER_BIT);
    display->MakeCurrent();
    gGL.ClearColor(0, 1, 0, 1);
    gGL.Clear(GL_COLOR_BUFFER_BIT);
    ExpectPixel(display->ReadPixels(), 5, {0, 0, 0, 255});
    display->Resolve();
    ExpectPixel(display->ReadPixels(), 5, {0, 255, 0, 255});
    GLint bound = 0;
    gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // Resolve has to leave the multisample framebuffer bound, so that drawing can continue without
    // another MakeCurrent.
    EXPECT_EQ(GLuint(bound), display->GetRenderFramebuffer());
    EXPECT_EQ(log.Count(), 0u);
}

TEST(GfxTestOptions, CommandLineIsReadAndRemoved)
{
    // Writable arrays rather than literals, because the parser takes a non-const argv.
    char program[] = "tests", level[] = "--level", two[] = "2", caps[] = "--caps", text[] = "maxLights=2",
         samples[] = "--samples", four[] = "4", other[] = "--gtest_brief=1";
    char* argv[] = {program, level, two, other, caps, text, samples, four, nullptr};
    int argc = 8;
    GfxTestOptions options;
    ASSERT_TRUE(ParseGfxTestOptions(argc, argv, options));
    EXPECT_EQ(options.level, 2);
    EXPECT_EQ(options.overrides, "maxLights=2");
    EXPECT_EQ(options.samples, 4);
    // Three options with their values are removed, 8 - 6 = 2, leaving the program name and the
    // unknown option. The closing null must move down with them.
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "--gtest_brief=1");
    EXPECT_EQ(argv[2], nullptr);

    const char* const bad[][2] = {{"--level", "4"}, {"--samples", "x"}, {"--samples", "-1"}};
    for (const auto& pair : bad)
    {
        // Each bad pair is copied into fresh writable buffers; 16 bytes hold the longest name,
        // --samples, with its terminator.
        char name[16], value[16];
        snprintf(name, sizeof(name), "%s", pair[0]);
        snprintf(value, sizeof(value), "%s", pair[1]);
        char* badArgv[] = {program, name, value, nullptr};
        int badArgc = 3;
        GfxTestOptions ignored;
        EXPECT_FALSE(ParseGfxTestOptions(badArgc, badArgv, ignored)) << pair[0] << " " << pair[1];
    }
}
