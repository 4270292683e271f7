#pragma once
// The headless display's frame against a committed PNG, every channel within
// 1. A missing, mis-sized or differing frame fails and is written to the
// test's temporary folder to look at; VELMO_UPDATE_GOLDEN=1 rewrites the
// fixture from the frame instead (look at it before committing).
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/Core/Files/File.h"
#include "Runtime/GfxDevice/Image/Image.h"
#include "Runtime/GfxDevice/Image/ImageCodecs.h"
#include "Runtime/GfxDevice/Testing/GfxTestEnvironment.h"
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"

// pixels: the display's RGBA rows, bottom first (GfxDeviceGLESTest::ReadDisplay).
inline void ExpectDisplayMatchesFixture(const std::vector<UInt8>& pixels, const std::string& fixture,
                                        const std::string& name)
{
    HeadlessDisplay& display = *GetGfxTestDisplay();
    const int width = display.GetWidth(), height = display.GetHeight();
    const char* update = std::getenv("VELMO_UPDATE_GOLDEN");
    if (update != nullptr && update[0] == '1')
    {
        ASSERT_TRUE(display.WritePNG(fixture.c_str())) << fixture;
        return;
    }
    EngineString bytes;
    Image expected;
    const bool loaded = ReadStringFromFile(&bytes, EngineString(fixture.c_str())) &&
                        DecodePNGToImage(bytes.c_str(), bytes.size(), expected);
    const std::string written = testing::TempDir() + name;
    if (!loaded || expected.GetWidth() != width || expected.GetHeight() != height ||
        expected.GetFormat() != kTexFormatARGB32 || pixels.size() != size_t(width) * height * 4)
    {
        display.WritePNG(written.c_str());
        FAIL() << "no fixture of " << width << " x " << height << " at " << fixture << "; the frame is in " << written;
    }
    int worst = 0, wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
            {
                // The decoder gives ARGB, bottom row first.
                const int want = expected.GetData()[(height - 1 - y) * expected.GetRowBytes() + x * 4 + (c + 1) % 4];
                const int got = pixels[(size_t(y) * width + x) * 4 + c];
                worst = std::max(worst, std::abs(want - got));
                wrong += std::abs(want - got) > 1 ? 1 : 0;
            }
    if (wrong != 0)
        display.WritePNG(written.c_str());
    EXPECT_EQ(wrong, 0) << "largest difference " << worst << "; the frame is in " << written;
}
