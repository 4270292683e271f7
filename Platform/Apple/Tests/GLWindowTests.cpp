// Window mode on an X server: run in a process of its own with --x11 (CTest
// runs it under xvfb-run); skipped otherwise, since EGL must not be in use.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <memory>
#include "Platform/Apple/EAGL.h"
#include "Platform/Apple/GLLayer.h"
#include "Platform/Apple/View.h"

using namespace apple;

namespace
{
// Reads the arguments GoogleTest was started with, so the test needs no main function of its own
// to see the switch.
bool WindowModeAsked()
{
    for (const std::string& argument : testing::internal::GetArgvs())
        if (argument == "--x11")
            return true;
    return false;
}

// Uses the display chosen at the start of the test, so it is called only after a context is
// current.
template<class F>
F WindowGL(const char* name)
{
    return reinterpret_cast<F>(EAGLGetProcAddress(name));
}
} // namespace

TEST(GLWindow, PresentsBlitIntoAnX11WindowOnTheX11EGLDisplay)
{
    if (!WindowModeAsked())
        GTEST_SKIP() << "needs --x11 and an X server";
    // Has to come before the first context is made, because the choice of display holds for the
    // whole process. A second call is refused even though the first one succeeded.
    ASSERT_TRUE(EAGLUseX11Display()) << GetEAGLError();
    EXPECT_NE(GetEAGLX11Display(), nullptr);
    EXPECT_FALSE(EAGLUseX11Display()); // once, before any context
    std::unique_ptr<EAGLContext> context(EAGLContext::Create(kEAGLRenderingAPIOpenGLES3));
    ASSERT_NE(context, nullptr) << GetEAGLError();
    ASSERT_TRUE(EAGLContext::SetCurrentContext(context.get()));

    // Declared after the context and so destroyed before it: the layer and its window go while the
    // context still exists.
    GLView view(MakeRect(0, 0, 32, 16));
    GLLayer* layer = view.GetGLLayer();
    EXPECT_FALSE(layer->HasWindow());
    ASSERT_TRUE(layer->OpenWindow("GLWindow test")) << layer->GetLastError();
    // A layer has at most one window, so opening another while the first is there fails.
    EXPECT_FALSE(layer->OpenWindow("again"));

    GLuint renderbuffer = 0, framebuffer = 0;
    WindowGL<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers")(1, &renderbuffer);
    WindowGL<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer")(GL_RENDERBUFFER, renderbuffer);
    ASSERT_TRUE(context->RenderbufferStorageFromDrawable(layer));
    WindowGL<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers")(1, &framebuffer);
    WindowGL<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer")(GL_FRAMEBUFFER, framebuffer);
    WindowGL<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer")(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                                             GL_RENDERBUFFER, renderbuffer);
    // The whole buffer is cleared to green, so the pixel checked later doesn't depend on row
    // order.
    WindowGL<PFNGLCLEARCOLORPROC>("glClearColor")(0, 1, 0, 1);
    WindowGL<PFNGLCLEARPROC>("glClear")(GL_COLOR_BUFFER_BIT);
    // Repeated presents show that each one hands the context back in a state from which the next
    // can start, and that each is counted once.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(context->PresentRenderbuffer()) << GetEAGLError();
    EXPECT_EQ(layer->GetPresentCount(), 3u);
    EXPECT_FALSE(layer->WindowClosed());
    // The context is back on its own surface: the frame is still there.
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(layer->ReadPixels(pixels));
    // Bytes 0 and 1 are the red and green of the first pixel. Green here means that presenting
    // neither consumed nor overwrote the renderbuffer.
    EXPECT_EQ(pixels[1], 255);
    EXPECT_EQ(pixels[0], 0);
    // Deleted while the context is still current, since GL calls need one.
    WindowGL<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers")(1, &framebuffer);
    WindowGL<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers")(1, &renderbuffer);
    EAGLContext::SetCurrentContext(nullptr);
}
