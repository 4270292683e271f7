/*
 * Checks how GPU memory sizes are registered under buffer names and texture keys, with made-up
 * numbers and no GL calls of its own. A key that is present makes RegisterGpuMemory log the entry
 * that holds it, while RegisterTextureGpuMemory replaces that entry silently.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GpuMemory.h"

TEST(GpuMemory, TextureKeysNeverMeetGLNames)
{
    EXPECT_NE(GetTextureGpuMemoryKey(5), uintptr_t(5));
    // The two top bits are set: with 64-bit pointers the shift is 62 and leaves 3, so texture 5
    // and buffer 5 get separate entries.
    EXPECT_EQ(GetTextureGpuMemoryKey(5) >> (sizeof(uintptr_t) * 8 - 2), uintptr_t(3));
    LogCapture log;
    RegisterGpuMemory(5, 64, nullptr, "Buffer.cpp", 1);
    RegisterTextureGpuMemory(5, 128, nullptr, "Texture.cpp", 2);
    EXPECT_EQ(log.Count(), 0u);
    UnregisterGpuMemory(5, "Buffer.cpp", 3);
    UnregisterGpuMemory(GetTextureGpuMemoryKey(5), "Texture.cpp", 4);
}

TEST(GpuMemory, PresentKeyIsReportedAndUploadReplaces)
{
    LogCapture log;
    RegisterGpuMemory(77, 64, nullptr, "Buffer.cpp", 10);
    RegisterGpuMemory(77, 96, nullptr, "Buffer.cpp", 20);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_TRUE(log.Contains("already registered @ Buffer.cpp:l10 size 64"));
    UnregisterGpuMemory(77, "Buffer.cpp", 30);

    log.Clear();
    RegisterTextureGpuMemory(9, 100, nullptr, "Upload.cpp", 1);
    RegisterTextureGpuMemory(9, 400, nullptr, "Upload.cpp", 2);
    EXPECT_EQ(log.Count(), 0u);
    // The entry now holds the second upload.
    RegisterGpuMemory(GetTextureGpuMemoryKey(9), 1, nullptr, "Probe.cpp", 3);
    EXPECT_TRUE(log.Contains("already registered @ Upload.cpp:l2 size 400"));
    UnregisterGpuMemory(GetTextureGpuMemoryKey(9), "Texture.cpp", 4);
    // The key went with the call above and 0 was never registered; both calls only have to return.
    UnregisterGpuMemory(GetTextureGpuMemoryKey(9), "Texture.cpp", 5);
    UnregisterGpuMemory(0, "Texture.cpp", 6);
}
