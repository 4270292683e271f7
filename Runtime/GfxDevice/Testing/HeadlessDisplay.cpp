/*
 * Gives tests a place to draw without a window: a GL context made through the EAGL layer, with
 * framebuffers built from renderbuffers. Create makes the context current and has the GL functions
 * loaded before MakeFramebuffer issues its calls; RemakeContext repeats the context and
 * framebuffer steps after a loss. A frame is drawn into the render framebuffer, copied by Resolve
 * when that one is multisampled, then fetched by ReadPixels, on which WritePNG builds.
 */
#include "Runtime/GfxDevice/Testing/HeadlessDisplay.h"
#include <cstdio>
#include <string>
#include "Platform/Apple/EAGL.h"
#include "Platform/Apple/GLLayer.h"
#include "Runtime/Core/Log/Log.h"

std::unique_ptr<HeadlessDisplay> HeadlessDisplay::Create(int level, int width, int height, int samples)
{
    // One sample passes at level 2 too, because it means the same as none: m_Samples becomes 0 for
    // it.
    if ((level != 2 && level != 3) || width <= 0 || height <= 0 || samples < 0 || (samples > 1 && level != 3))
    {
        ErrorString("HeadlessDisplay: level 2 or 3, a positive size, and samples on level 3 only");
        return nullptr;
    }
    apple::EAGLContext* context = apple::EAGLContext::Create(apple::EAGLRenderingAPI(level));
    if (context == nullptr || !apple::EAGLContext::SetCurrentContext(context))
    {
        ErrorString((std::string("HeadlessDisplay: ") + apple::GetEAGLError()).c_str());
        delete context;
        return nullptr;
    }
    // From here the display owns the context, so an early return destroys both. The size must be
    // stored before MakeFramebuffer, which reads it.
    std::unique_ptr<HeadlessDisplay> display(new HeadlessDisplay());
    display->m_Level = level;
    display->m_Width = width;
    display->m_Height = height;
    display->m_Samples = samples > 1 ? samples : 0;
    display->m_Context = context;
    // EGL's entry points serve every context: a table at this level stays.
    if (GetGLESFunctionsLevel() != level)
        LoadGLESFunctions(level);

    // The multisample framebuffer comes last because MakeFramebuffer leaves its result bound, so
    // drawing starts in the render framebuffer.
    if (!display->MakeFramebuffer(0, display->m_Framebuffer, display->m_Color, display->m_Depth) ||
        (display->m_Samples > 1 && !display->MakeFramebuffer(display->m_Samples, display->m_MultisampleFramebuffer,
                                                             display->m_MultisampleColor, display->m_MultisampleDepth)))
    {
        ErrorString("HeadlessDisplay: the display framebuffer is incomplete");
        return nullptr;
    }
    gGL.Viewport(0, 0, width, height);
    return display;
}

bool HeadlessDisplay::MakeFramebuffer(int samples, GLuint& framebuffer, GLuint& color, GLuint& depth)
{
    auto storage = [&](GLuint renderbuffer, GLenum format) {
        gGL.BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        if (samples > 1)
            gGL.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, m_Width, m_Height);
        else
            gGL.RenderbufferStorage(GL_RENDERBUFFER, format, m_Width, m_Height);
    };
    gGL.GenRenderbuffers(1, &color);
    storage(color, GL_RGBA8_OES);
    gGL.GenRenderbuffers(1, &depth);
    storage(depth, GL_DEPTH24_STENCIL8_OES);
    gGL.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gGL.GenFramebuffers(1, &framebuffer);
    gGL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    // The packed format keeps depth and stencil in one renderbuffer, so the same name goes to both
    // attachment points.
    gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    return gGL.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

HeadlessDisplay::~HeadlessDisplay()
{
    if (m_Context == nullptr)
        return;
    // GL deletes names in the current context, so this one must be current first. Names that are
    // still 0 are ignored.
    apple::EAGLContext::SetCurrentContext(m_Context);
    const GLuint framebuffers[] = {m_Framebuffer, m_MultisampleFramebuffer};
    const GLuint renderbuffers[] = {m_Color, m_Depth, m_MultisampleColor, m_MultisampleDepth};
    gGL.DeleteFramebuffers(2, framebuffers);
    gGL.DeleteRenderbuffers(4, renderbuffers);
    delete m_Context;
}

bool HeadlessDisplay::RemakeContext()
{
    delete m_Context;
    m_Context = apple::EAGLContext::Create(apple::EAGLRenderingAPI(m_Level));
    if (m_Context == nullptr || !apple::EAGLContext::SetCurrentContext(m_Context))
    {
        ErrorString((std::string("HeadlessDisplay: ") + apple::GetEAGLError()).c_str());
        // Either creation failed and this does nothing, or the context could not be made current.
        // The null left behind makes the destructor return early.
        delete m_Context;
        m_Context = nullptr;
        return false;
    }
    // If the first MakeFramebuffer fails the second does not run, and GetRenderFramebuffer would
    // go on returning a name from the destroyed context.
    m_MultisampleFramebuffer = m_MultisampleColor = m_MultisampleDepth = 0;
    if (!MakeFramebuffer(0, m_Framebuffer, m_Color, m_Depth) ||
        (m_Samples > 1 && !MakeFramebuffer(m_Samples, m_MultisampleFramebuffer, m_MultisampleColor, m_MultisampleDepth)))
    {
        ErrorString("HeadlessDisplay: the display framebuffer is incomplete");
        return false;
    }
    gGL.BindFramebuffer(GL_FRAMEBUFFER, GetRenderFramebuffer());
    gGL.Viewport(0, 0, m_Width, m_Height);
    return true;
}

void HeadlessDisplay::MakeCurrent()
{
    apple::EAGLContext::SetCurrentContext(m_Context);
    gGL.BindFramebuffer(GL_FRAMEBUFFER, GetRenderFramebuffer());
}

void HeadlessDisplay::Resolve()
{
    if (m_MultisampleFramebuffer == 0)
        return;
    gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, m_MultisampleFramebuffer);
    gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_Framebuffer);
    // Source and destination rectangles are equal, as OpenGL ES 3 requires when it resolves
    // samples. Depth and stencil are not copied.
    gGL.BlitFramebuffer(0, 0, m_Width, m_Height, 0, 0, m_Width, m_Height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gGL.BindFramebuffer(GL_FRAMEBUFFER, m_MultisampleFramebuffer);
}

// Reads the single-sample framebuffer without resolving, so a multisample display needs Resolve
// first.
std::vector<UInt8> HeadlessDisplay::ReadPixels()
{
    std::vector<UInt8> pixels(size_t(m_Width) * m_Height * 4);
    GLint framebuffer = 0;
    gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    gGL.BindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
    // Rows must be packed tightly for the flip below: at an alignment of 8, a width of 3 would pad
    // its 12-byte rows to 16.
    gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.ReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gGL.BindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    // GL reads bottom-up.
    const size_t row = size_t(m_Width) * 4;
    // Swaps rows from the outside in. With a height of 5, rows 0 and 4 then 1 and 3 change places,
    // and row 2 stays.
    for (int y = 0; y < m_Height / 2; ++y)
        std::swap_ranges(pixels.begin() + y * row, pixels.begin() + (y + 1) * row, pixels.begin() + (m_Height - 1 - y) * row);
    return pixels;
}

bool HeadlessDisplay::WritePNG(const char* path)
{
    std::vector<UInt8> pixels = ReadPixels();
    return WritePNGFile(path, m_Width, m_Height, pixels.data());
}

bool WritePNGFile(const char* path, int width, int height, const UInt8* rgba)
{
    std::string error;
    // A bad size stops before the writer runs, so error stays empty and the message says "no
    // pixels".
    if (width <= 0 || height <= 0 ||
        !apple::WritePNG(path, rgba, static_cast<uint32_t>(width), static_cast<uint32_t>(height), error))
    {
        ErrorString((std::string("Could not write PNG ") + path + ": " + (error.empty() ? "no pixels" : error)).c_str());
        return false;
    }
    return true;
}
