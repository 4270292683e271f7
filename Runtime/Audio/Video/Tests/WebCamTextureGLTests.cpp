/*
 * Checks through GL that scripted camera frames end up as the right texels of a WebCamTexture. A
 * test pushes frames with PushFrame, lets Update take them over, reads the texture back and
 * compares it with EncodeFramePixel, which gives the colours of the same frame number. The first
 * frame of a new size serves to set up the video memory, and the next one of that size is the one
 * whose pixels are compared. Frame numbers count both kinds.
 */
#include <cstdlib>
#include "Runtime/Audio/Video/Tests/VideoTestSupport.h"

using namespace videotest;

namespace
{
// The RGBA texel a read-back shows at (x, y) (row 0 at the bottom) of the
// padded area: the frame flipped, its last column and row repeated once.
void ExpectedWebCamTexel(int x, int y, int width, int height, int frame, UInt8 rgba[4])
{
    // Clamping is what repeats the edge: for width 37, x = 37 reads column 36 again. The row is
    // clamped before the flip, so for height 21 both y = 20 and y = 21 give source row 0.
    const int sourceX = std::min(x, width - 1);
    const int bufferRow = std::min(y, height - 1);
    UInt8 bgra[4];
    apple::CaptureScript::EncodeFramePixel(sourceX, height - 1 - bufferRow, frame, bgra);
    // The camera's bytes are B, G, R, A and the read-back's R, G, B, A, so the first and third
    // change places.
    rgba[0] = bgra[2];
    rgba[1] = bgra[1];
    rgba[2] = bgra[0];
    rgba[3] = bgra[3];
}

// The padded area of a read-back (rows of textureWidth texels) against the
// frame, within one step; texels past the padding hold the fill.
::testing::AssertionResult WebCamTexelsMatch(const std::vector<UInt8>& pixels, int readWidth, int readHeight,
                                             int width, int height, int paddedWidth, int paddedHeight, int frame)
{
    for (int y = 0; y < readHeight; ++y)
        for (int x = 0; x < readWidth; ++x)
        {
            // In the R, G, B, A order of the read-back the fill's blue byte is the third channel,
            // so an untouched texel is blue with alpha 0.
            UInt8 expected[4] = {0, 0, 255, 0}; // the fill 255 as B, G, R, A bytes
            if (x < paddedWidth && y < paddedHeight)
                ExpectedWebCamTexel(x, y, width, height, frame, expected);
            // Rows are packed at readWidth texels, so the caller has to pass the same width it
            // gave ReadTexture.
            const UInt8* texel = pixels.data() + (size_t(y) * readWidth + x) * 4;
            for (int c = 0; c < 4; ++c)
                if (std::abs(int(texel[c]) - int(expected[c])) > 1)
                    return ::testing::AssertionFailure() << "texel (" << x << ", " << y << ") channel " << c << ": "
                                                         << int(texel[c]) << " vs " << int(expected[c]);
        }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST_F(WebCamGLTest, FramesReadBackFlippedAndPadded)
{
    // At level 0 the sizes round up to powers of two, and a side that grew gets one texel of
    // padding: 37 x 21 becomes 64 x 32 with 38 x 22 in use. 64 x 32 already fits, and level 2
    // keeps 37 x 21, so neither is padded.
    const struct
    {
        int npot;
        int width, height;
        int textureWidth, textureHeight, paddedWidth, paddedHeight;
    } cases[] = {
        {0, 480, 360, 512, 512, 481, 361},
        {0, 37, 21, 64, 32, 38, 22},
        {0, 64, 32, 64, 32, 64, 32},
        {2, 37, 21, 37, 21, 37, 21},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", npot " << c.npot << ", level "
                                        << Level());
        gGraphicsCaps.npotTextureLevel = c.npot;
        WebCamTexture& texture = MakeWebCam();
        texture.Play();
        ASSERT_EQ(apple::CaptureScript::PushFrame(0, c.width, c.height), 1);
        texture.Update();
        ASSERT_EQ(texture.GetGLWidth(), c.textureWidth);
        ASSERT_EQ(texture.GetGLHeight(), c.textureHeight);
        ASSERT_EQ(texture.GetPaddedWidth(), c.paddedWidth);
        ASSERT_EQ(texture.GetPaddedHeight(), c.paddedHeight);

        // The next two frames each replace the last.
        for (int i = 0; i < 2; ++i)
        {
            // Read before the push, because the count starts at 0 and so names the frame about to
            // be pushed.
            const int frame = int(apple::CaptureScript::GetFrameNumber(0));
            ASSERT_EQ(apple::CaptureScript::PushFrame(0, c.width, c.height), 1);
            texture.Update();
            // One texel more than the padding shows where the fill begins: 482 of 512 columns in
            // the first case. Where the padding reaches the texture's edge there is none to read.
            const int readWidth = std::min(c.paddedWidth + 1, c.textureWidth);
            const int readHeight = std::min(c.paddedHeight + 1, c.textureHeight);
            const std::vector<UInt8> pixels = ReadTexture(texture.GetTextureID(), readWidth, readHeight);
            ASSERT_FALSE(pixels.empty()) << "not attachable";
            EXPECT_TRUE(WebCamTexelsMatch(pixels, readWidth, readHeight, c.width, c.height, c.paddedWidth,
                                          c.paddedHeight, frame))
                << "frame " << frame;
        }
        // Otherwise this case's texture would still be capturing from camera 0 when the next case
        // pushes its frames.
        texture.Stop();
    }
}

TEST_F(WebCamGLTest, ALargerFrameIsCutToTheBufferAndSetsVideoMemoryUpAgain)
{
    gGraphicsCaps.npotTextureLevel = 0;
    WebCamTexture& texture = MakeWebCam();
    texture.Play();
    apple::CaptureScript::PushFrame(0, 480, 360);
    texture.Update();
    apple::CaptureScript::PushFrame(0, 480, 360);
    texture.Update();
    ASSERT_EQ(texture.GetPaddedWidth(), 481);

    // Copied into the 481 x 361 buffer (its rows cut to it) on the camera queue.
    ASSERT_EQ(apple::CaptureScript::PushFrame(0, 640, 480), 1);
    texture.Update();
    // The changed size makes Update set up again: 640 and 480 round up to 1024 and 512, which
    // gives the scales 640 / 1024 and 480 / 512.
    EXPECT_EQ(texture.GetDataWidth(), 640);
    EXPECT_EQ(texture.GetDataHeight(), 480);
    EXPECT_EQ(texture.GetGLWidth(), 1024);
    EXPECT_EQ(texture.GetGLHeight(), 512);
    EXPECT_EQ(texture.GetPaddedWidth(), 641);
    EXPECT_EQ(texture.GetPaddedHeight(), 481);
    EXPECT_FLOAT_EQ(texture.GetUVScaleX(), 0.625f);
    EXPECT_FLOAT_EQ(texture.GetUVScaleY(), 0.9375f);

    // This is frame 3, the first one copied into a buffer of the new size.
    ASSERT_EQ(apple::CaptureScript::PushFrame(0, 640, 480), 1);
    texture.Update();
    const std::vector<UInt8> pixels = ReadTexture(texture.GetTextureID(), 642, 482);
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(WebCamTexelsMatch(pixels, 642, 482, 640, 480, 641, 481, 3));

    // And back down to the first size.
    apple::CaptureScript::PushFrame(0, 480, 360);
    texture.Update();
    // Frame 4 brought the smaller size; frame 5 is copied into the buffer made for it.
    apple::CaptureScript::PushFrame(0, 480, 360);
    texture.Update();
    EXPECT_EQ(texture.GetGLWidth(), 512);
    const std::vector<UInt8> smaller = ReadTexture(texture.GetTextureID(), 482, 362);
    EXPECT_TRUE(WebCamTexelsMatch(smaller, 482, 362, 480, 360, 481, 361, 5));
}

TEST_F(WebCamGLTest, DestroyingAPlayingTextureDeletesItsDeviceTexture)
{
    WebCamTexture& texture = MakeWebCam();
    texture.Play();
    apple::CaptureScript::PushFrame(0, 16, 16);
    texture.Update();
    // Kept in a local because the texture is gone when the ID is looked up again. There is no Stop
    // before the destruction, so destroying alone has to end the capture and release the ID.
    const TextureID id = texture.GetTextureID();
    ASSERT_NE(GetGfxDevice().GetNativeTextureID(id), 0u);
    EXPECT_EQ(FindVideoTextureForID(id), &texture);
    DestroyObjectChecked(&texture);
    EXPECT_EQ(GetGfxDevice().GetNativeTextureID(id), 0u);
    EXPECT_EQ(FindVideoTextureForID(id), nullptr);
    EXPECT_EQ(apple::CaptureScript::PushFrame(0, 16, 16), 0);
}
