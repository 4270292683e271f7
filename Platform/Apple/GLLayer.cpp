/*
 * Allocates, reads back and presents the renderbuffer storage of a GL layer, and writes pixels to
 * PNG files through libpng. AttachStorage records the renderbuffer and its size, which ReadPixels
 * and Present depend on until DetachStorage clears them. A present counts the frame, serves a
 * waiting PNG request and then blits to the window if there is one. GL calls go through a table
 * filled once from EGL and act on the calling thread's current context, so the context that owns
 * the renderbuffer must be current.
 */
#include "Platform/Apple/GLLayer.h"
#include "Platform/Apple/EAGL.h"
#include "Platform/Apple/GLFunctions.h"
#include "Platform/Apple/View.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <png.h>

namespace apple
{
const GLFunctions& GetGLFunctions()
{
    // A function-local static: the lambda runs on the first call only, and C++ makes other threads
    // wait until it is done.
    static const GLFunctions functions = [] {
        GLFunctions f;
        // Takes the pointer type from the slot itself, so each untyped address is cast to the
        // signature of its own member.
        auto get = [](auto& slot, const char* name) { slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(EAGLGetProcAddress(name)); };
        get(f.GetIntegerv, "glGetIntegerv");
        get(f.RenderbufferStorage, "glRenderbufferStorage");
        get(f.GetRenderbufferParameteriv, "glGetRenderbufferParameteriv");
        get(f.GenFramebuffers, "glGenFramebuffers");
        get(f.DeleteFramebuffers, "glDeleteFramebuffers");
        get(f.BindFramebuffer, "glBindFramebuffer");
        get(f.FramebufferRenderbuffer, "glFramebufferRenderbuffer");
        get(f.CheckFramebufferStatus, "glCheckFramebufferStatus");
        get(f.ReadPixels, "glReadPixels");
        get(f.PixelStorei, "glPixelStorei");
        get(f.BlitFramebuffer, "glBlitFramebuffer");
        get(f.Finish, "glFinish");
        get(f.GetError, "glGetError");
        return f;
    }();
    return functions;
}

namespace
{
// A framebuffer over the renderbuffer for reading, restoring the bindings.
class ReadFramebuffer
{
public:
    explicit ReadFramebuffer(uint32_t renderbuffer) : m_GL(GetGLFunctions())
    {
        // Read and draw bindings can differ, and binding GL_FRAMEBUFFER below replaces both, so
        // each is saved by itself.
        m_GL.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_PreviousRead);
        m_GL.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_PreviousDraw);
        m_GL.GenFramebuffers(1, &m_Framebuffer);
        m_GL.BindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        m_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        m_Complete = m_GL.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~ReadFramebuffer()
    {
        // GL sets a binding back to 0 when its framebuffer is deleted; the two calls after this
        // then restore the saved ones, also after BlitToWindow has changed them.
        m_GL.DeleteFramebuffers(1, &m_Framebuffer);
        m_GL.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(m_PreviousRead));
        m_GL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m_PreviousDraw));
    }
    bool IsComplete() const { return m_Complete; }
    GLuint Get() const { return m_Framebuffer; }

private:
    const GLFunctions& m_GL;
    GLuint m_Framebuffer = 0;
    GLint m_PreviousRead = 0, m_PreviousDraw = 0;
    bool m_Complete = false;
};
} // namespace

uint32_t GLLayer::GetPixelWidth() const
{
    // Halves round away from zero: a width of 187.5 at scale 2 gives 375, and 33.5 at scale 1
    // gives 34. Without a view the size is 0, which AttachStorage refuses.
    return m_View != nullptr ? uint32_t(std::lround(m_View->GetBounds().size.width * m_View->GetContentScaleFactor())) : 0;
}

uint32_t GLLayer::GetPixelHeight() const
{
    return m_View != nullptr ? uint32_t(std::lround(m_View->GetBounds().size.height * m_View->GetContentScaleFactor())) : 0;
}

bool GLLayer::AttachStorage(uint32_t renderbuffer)
{
    const GLFunctions& gl = GetGLFunctions();
    const uint32_t width = GetPixelWidth(), height = GetPixelHeight();
    if (renderbuffer == 0 || width == 0 || height == 0)
    {
        m_Error = "no renderbuffer or an empty layer";
        return false;
    }
    // GL allocates for whatever is bound to GL_RENDERBUFFER; the name passed in is only recorded,
    // so the caller must have bound it. The size is kept as allocated, and later changes of the
    // view do not alter it.
    gl.RenderbufferStorage(GL_RENDERBUFFER, colorFormat == kGLLayerColorRGB565 ? GL_RGB565 : GL_RGBA8, GLsizei(width), GLsizei(height));
    m_Renderbuffer = renderbuffer;
    m_StorageWidth = width;
    m_StorageHeight = height;
    return true;
}

void GLLayer::DetachStorage()
{
    // A size of 0 x 0 gives up the storage. Like the allocation it acts on the bound renderbuffer,
    // and it is skipped when nothing was attached.
    if (m_Renderbuffer != 0)
        GetGLFunctions().RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 0, 0);
    m_Renderbuffer = 0;
    m_StorageWidth = m_StorageHeight = 0;
}

bool GLLayer::ReadPixels(std::vector<uint8_t>& rgba) const
{
    if (m_Renderbuffer == 0)
        return false;
    const GLFunctions& gl = GetGLFunctions();
    ReadFramebuffer framebuffer(m_Renderbuffer);
    if (!framebuffer.IsComplete())
        return false;
    const size_t row = size_t(m_StorageWidth) * 4;
    std::vector<uint8_t> bottomUp(row * m_StorageHeight);
    // Rows are written without padding, matching the row size computed above.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, GLsizei(m_StorageWidth), GLsizei(m_StorageHeight), GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    rgba.resize(bottomUp.size());
    // GL delivers the bottom row first, so rows are copied in reverse: with a height of 3, output
    // row 0 comes from row 2.
    for (uint32_t y = 0; y < m_StorageHeight; ++y)
        std::copy_n(bottomUp.data() + (m_StorageHeight - 1 - y) * row, row, rgba.data() + y * row);
    return true;
}

bool GLLayer::Present(uint32_t renderbuffer)
{
    if (renderbuffer == 0 || renderbuffer != m_Renderbuffer)
    {
        m_Error = "the renderbuffer has no storage from this layer";
        return false;
    }
    ++m_Presents;
    if (!m_PendingPNG.empty())
    {
        // The request is copied and cleared before the work, so it is used up by one present even
        // if that fails.
        const std::string path = m_PendingPNG;
        m_PendingPNG.clear();
        std::vector<uint8_t> pixels;
        if (!ReadPixels(pixels))
            m_PNGError = "could not read the presented frame";
        else
            WritePNG(path, pixels.data(), m_StorageWidth, m_StorageHeight, m_PNGError);
    }
    if (m_Window != 0)
    {
        // Lives until the block ends, so the caller's bindings come back only after the blit.
        ReadFramebuffer framebuffer(m_Renderbuffer);
        return framebuffer.IsComplete() && BlitToWindow(framebuffer.Get());
    }
    return true;
}

bool WritePNG(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height, std::string& error)
{
    if (rgba == nullptr || width == 0 || height == 0)
    {
        error = "no pixels to write";
        return false;
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        error = "cannot open " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool ok = false;
    // libpng reports errors by jumping back here with a nonzero value. That skips the writing with
    // ok still false, and the cleanup below runs either way.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // The size_t cast keeps the row offset from overflowing 32 bits in large images.
        for (uint32_t y = 0; y < height; ++y)
            png_write_row(png, rgba + size_t(y) * width * 4);
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only now, so a failed close counts as a failed write.
    if (fclose(file) != 0)
        ok = false;
    if (!ok)
        error = "cannot write " + path;
    return ok;
}
} // namespace apple
