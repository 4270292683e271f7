/*
 * Follows a frame from a view's layer to the screen count and to a PNG file. A renderbuffer gets
 * its storage from the layer, GL draws into it through a framebuffer, and PresentRenderbuffer
 * shows the bound renderbuffer and carries out a PNG request made beforehand. The fixture keeps
 * one level 3 context current for the whole test, as the GL calls and the presents both need it.
 * The failure cases cover a renderbuffer without a layer, a layer destroyed early and a file that
 * can't be written.
 */
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <png.h>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include "Platform/Apple/EAGL.h"
#include "Platform/Apple/GLLayer.h"
#include "Platform/Apple/View.h"

using namespace apple;

namespace
{
// Looks the function up on every call and casts it unchecked, so F has to match the name.
template<class F>
F GLCall(const char* name)
{
    return reinterpret_cast<F>(EAGLGetProcAddress(name));
}

// Decodes a whole file to 8-bit RGBA with rows from the top down, using libpng's simplified API.
// Returns false when the file can't be opened or decoded; the output values are then not to be
// used.
bool ReadPNG(const std::string& path, png_uint_32& width, png_uint_32& height, std::vector<uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The format must be set before PNG_IMAGE_SIZE is taken, because the size depends on it: 8 by
    // 6 pixels at 4 bytes each make 192 bytes.
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    width = image.width;
    height = image.height;
    // A row stride of 0 means tightly packed rows, which the offsets used by the tests rely on.
    // This call also releases what the begin call allocated.
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}
} // namespace

class GLLayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!IsEAGLAvailable())
            GTEST_SKIP() << "no EGL display";
        m_Context.reset(EAGLContext::Create(kEAGLRenderingAPIOpenGLES3));
        ASSERT_NE(m_Context, nullptr);
        ASSERT_TRUE(EAGLContext::SetCurrentContext(m_Context.get()));
    }
    void TearDown() override
    {
        // Made non-current first, then destroyed, so no thread is left with a deleted context.
        EAGLContext::SetCurrentContext(nullptr);
        m_Context.reset();
    }
    std::unique_ptr<EAGLContext> m_Context;
};

TEST_F(GLLayerTest, StorageAtThePixelSizeIsPresentedCountedAndWrittenAsPNG)
{
    GLView view(MakeRect(0, 0, 4, 3));
    // Storage is sized in pixels, not points: 4 by 3 points at scale 2 give 8 by 6. The scale is
    // set before the storage is made, so the storage takes it into account.
    view.SetContentScaleFactor(2);
    GLLayer* layer = view.GetGLLayer();
    ASSERT_NE(layer, nullptr);

    GLuint renderbuffer = 0, framebuffer = 0;
    GLCall<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers")(1, &renderbuffer);
    GLCall<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer")(GL_RENDERBUFFER, renderbuffer);
    EXPECT_FALSE(m_Context->PresentRenderbuffer()); // no storage yet
    ASSERT_TRUE(m_Context->RenderbufferStorageFromDrawable(layer)) << GetEAGLError();
    EXPECT_EQ(layer->GetStorageWidth(), 8u);
    EXPECT_EQ(layer->GetStorageHeight(), 6u);
    GLint width = 0;
    // Asks GL itself, so that the layer's own figures are not the only evidence of the size.
    GLCall<PFNGLGETRENDERBUFFERPARAMETERIVPROC>("glGetRenderbufferParameteriv")(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    EXPECT_EQ(width, 8);

    // The top half red, the bottom half blue (GL's rows go bottom up).
    GLCall<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers")(1, &framebuffer);
    GLCall<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer")(GL_FRAMEBUFFER, framebuffer);
    GLCall<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer")(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    auto clearColor = GLCall<PFNGLCLEARCOLORPROC>("glClearColor");
    auto clear = GLCall<PFNGLCLEARPROC>("glClear");
    auto scissor = GLCall<PFNGLSCISSORPROC>("glScissor");
    GLCall<PFNGLENABLEPROC>("glEnable")(GL_SCISSOR_TEST);
    // glClear respects the scissor box, so two clears paint two halves: rows 0 to 2 are the bottom
    // half and rows 3 to 5 the top half.
    scissor(0, 0, 8, 3);
    clearColor(0, 0, 1, 1);
    clear(GL_COLOR_BUFFER_BIT);
    scissor(0, 3, 8, 3);
    clearColor(1, 0, 0, 1);
    clear(GL_COLOR_BUFFER_BIT);
    GLCall<PFNGLDISABLEPROC>("glDisable")(GL_SCISSOR_TEST);

    // An array rather than a pointer to a literal, because mkdtemp writes the final name over the
    // X characters. The fresh folder keeps parallel runs from sharing a file.
    char folder[] = "/tmp/gllayerXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/frame.png";
    // The request only takes effect at a present, so it has to come before the first one. The
    // second present has no request and still counts.
    layer->RequestPNG(path);
    ASSERT_TRUE(m_Context->PresentRenderbuffer()) << GetEAGLError();
    ASSERT_TRUE(m_Context->PresentRenderbuffer());
    EXPECT_EQ(layer->GetPresentCount(), 2u);

    png_uint_32 pngWidth = 0, pngHeight = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(ReadPNG(path, pngWidth, pngHeight, pixels));
    EXPECT_EQ(pngWidth, 8u);
    EXPECT_EQ(pngHeight, 6u);
    EXPECT_EQ(pixels[0], 255); // top left red
    EXPECT_EQ(pixels[2], 0);
    // The file's last row, row 5, starts at 5 * 8 * 4 = byte 160. Byte 160 is red and 162 is blue,
    // so a file written without flipping GL's rows would fail here and at the top left.
    const size_t bottomLeft = size_t(5) * 8 * 4;
    EXPECT_EQ(pixels[bottomLeft], 0);
    EXPECT_EQ(pixels[bottomLeft + 2], 255);
    remove(path.c_str());
    rmdir(folder);

    // Detaching leaves the renderbuffer without a layer.
    GLCall<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer")(GL_RENDERBUFFER, renderbuffer);
    ASSERT_TRUE(m_Context->RenderbufferStorageFromDrawable(nullptr));
    EXPECT_EQ(layer->GetRenderbuffer(), 0u);
    EXPECT_FALSE(m_Context->PresentRenderbuffer());
    GLCall<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers")(1, &framebuffer);
    GLCall<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers")(1, &renderbuffer);
}

TEST_F(GLLayerTest, ALayerGoneLeavesItsRenderbufferUnpresentable)
{
    GLuint renderbuffer = 0;
    GLCall<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers")(1, &renderbuffer);
    GLCall<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer")(GL_RENDERBUFFER, renderbuffer);
    {
        // The view owns the layer in this block, so both are gone at the closing brace while the
        // renderbuffer lives on. Presenting afterwards must report an error instead of reaching
        // for the old layer.
        GLView view(MakeRect(0, 0, 2, 2));
        ASSERT_TRUE(m_Context->RenderbufferStorageFromDrawable(view.GetGLLayer()));
        EXPECT_TRUE(m_Context->PresentRenderbuffer());
    }
    EXPECT_FALSE(m_Context->PresentRenderbuffer());
    EXPECT_STREQ(GetEAGLError(), "the bound renderbuffer has no layer storage");
    GLCall<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers")(1, &renderbuffer);
}

// The frame is shown either way: the requester reads whether its file was written.
TEST_F(GLLayerTest, APNGNotWrittenFailsItsRequestNotThePresent)
{
    GLView view(MakeRect(0, 0, 2, 2));
    GLLayer* layer = view.GetGLLayer();
    GLuint renderbuffer = 0;
    GLCall<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers")(1, &renderbuffer);
    GLCall<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer")(GL_RENDERBUFFER, renderbuffer);
    ASSERT_TRUE(m_Context->RenderbufferStorageFromDrawable(layer)) << GetEAGLError();
    layer->RequestPNG("/nonexistent-folder/frame.png");
    // The request stays pending until a present handles it. A failed write ends it as well, so it
    // is not tried again on later frames, and the reason is kept in the layer's PNG error.
    EXPECT_TRUE(layer->IsPNGPending());
    EXPECT_TRUE(m_Context->PresentRenderbuffer()) << GetEAGLError();
    EXPECT_FALSE(layer->IsPNGPending());
    EXPECT_EQ(layer->GetPNGError(), "cannot open /nonexistent-folder/frame.png");
    // A new request starts without the old one's error.
    layer->RequestPNG("/nonexistent-folder/next.png");
    EXPECT_EQ(layer->GetPNGError(), "");
    // The second request is never presented; detaching the layer ends the test with that request
    // still open.
    ASSERT_TRUE(m_Context->RenderbufferStorageFromDrawable(nullptr));
    GLCall<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers")(1, &renderbuffer);
}

TEST_F(GLLayerTest, AnUnwritablePNGIsReported)
{
    std::string error;
    const uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(WritePNG("/nonexistent-folder/x.png", pixel, 1, 1, error));
    EXPECT_EQ(error, "cannot open /nonexistent-folder/x.png");
    // Null pixels are refused too. The path lies in a folder that normally exists, so here the
    // refusal comes from the pointer.
    EXPECT_FALSE(WritePNG("/tmp/x.png", nullptr, 1, 1, error));
}
