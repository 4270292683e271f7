// The X11 side of GL layers (--window): a window of the layer's pixel size
// with an EGL window surface on the X11 EGL display; a present blits the
// renderbuffer into it and swaps.
#include "Platform/Apple/EAGL.h"
#include "Platform/Apple/GLFunctions.h"
#include "Platform/Apple/GLLayer.h"
#include <EGL/egl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace apple
{
void* OpenX11Display()
{
    return XOpenDisplay(nullptr);
}

void CloseX11Display(void* display)
{
    if (display != nullptr)
        XCloseDisplay(static_cast<Display*>(display));
}

namespace
{
// The server gives the same atom for a name each time, so the value registered in OpenWindow can
// be compared with one fetched later in WindowClosed.
Atom DeleteWindowAtom(Display* display)
{
    return XInternAtom(display, "WM_DELETE_WINDOW", False);
}
} // namespace

GLLayer::~GLLayer()
{
    // Comes first so that gLayerStorage holds no pointer to this layer while it is taken apart.
    // The EGL surface then goes before the window it draws to.
    ForgetLayerStorage(this);
    Display* x11 = static_cast<Display*>(GetEAGLX11Display());
    if (m_WindowSurface != nullptr)
        eglDestroySurface(GetEAGLDisplay(), m_WindowSurface);
    if (x11 != nullptr && m_Window != 0)
    {
        XDestroyWindow(x11, m_Window);
        // Xlib buffers requests; without the flush the window could stay on screen until some
        // later call sends them.
        XFlush(x11);
    }
}

bool GLLayer::OpenWindow(const char* title)
{
    Display* x11 = static_cast<Display*>(GetEAGLX11Display());
    EGLDisplay display = GetEAGLDisplay();
    if (x11 == nullptr || display == nullptr)
    {
        m_Error = "no X11 display (EAGLUseX11Display first)";
        return false;
    }
    const uint32_t width = GetPixelWidth(), height = GetPixelHeight();
    // X does not accept a window with a zero side, and a second window would overwrite the handles
    // of the first.
    if (m_Window != 0 || width == 0 || height == 0)
    {
        m_Error = "the layer has a window already or no size";
        return false;
    }
    const int screen = DefaultScreen(x11);
    const Window window = XCreateSimpleWindow(x11, RootWindow(x11, screen), 0, 0, width, height, 0,
                                              BlackPixel(x11, screen), BlackPixel(x11, screen));
    XStoreName(x11, window, title != nullptr ? title : "Velmo");
    Atom deleteWindow = DeleteWindowAtom(x11);
    // Asks the window manager to send a message when the user closes the window, which
    // WindowClosed looks for. Without it the manager may simply cut the connection.
    XSetWMProtocols(x11, window, &deleteWindow, 1);
    // A fixed size: the layer's storage does not follow the window.
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = int(width);
    hints.min_height = hints.max_height = int(height);
    XSetWMNormalHints(x11, window, &hints);
    // Needed to receive DestroyNotify; the close message arrives without being selected.
    XSelectInput(x11, window, StructureNotifyMask);
    XMapWindow(x11, window);
    XFlush(x11);
    // Uses the config the contexts were created with, so that they can be made current on this
    // surface as well as on the pbuffer.
    EGLSurface surface = eglCreateWindowSurface(display, static_cast<EGLConfig>(GetEAGLConfig()), window, nullptr);
    if (surface == EGL_NO_SURFACE)
    {
        XDestroyWindow(x11, window);
        m_Error = "no EGL window surface";
        return false;
    }
    // Stored only once both window and surface exist, so a failed attempt leaves the layer without
    // a window and OpenWindow can be called again.
    m_Window = window;
    m_WindowSurface = surface;
    m_Closed = false;
    return true;
}

bool GLLayer::WindowClosed()
{
    Display* x11 = static_cast<Display*>(GetEAGLX11Display());
    if (x11 == nullptr || m_Window == 0)
        return m_Closed;
    // XNextEvent blocks on an empty queue, so XPending is asked before each read.
    while (XPending(x11) > 0)
    {
        XEvent event;
        XNextEvent(x11, &event);
        if ((event.type == ClientMessage && Atom(event.xclient.data.l[0]) == DeleteWindowAtom(x11)) ||
            event.type == DestroyNotify)
            m_Closed = true;
    }
    return m_Closed;
}

bool GLLayer::BlitToWindow(uint32_t framebuffer)
{
    EAGLContext* context = EAGLContext::GetCurrentContext();
    EGLDisplay display = GetEAGLDisplay();
    if (context == nullptr || m_WindowSurface == nullptr || m_Closed)
        return false;
    const EGLContext egl = static_cast<EGLContext>(context->GetEGLContext());
    // While the window surface is current, framebuffer 0 stands for the window, which makes it the
    // draw target below.
    if (!eglMakeCurrent(display, m_WindowSurface, m_WindowSurface, egl))
    {
        m_Error = "the window surface cannot be made current";
        return false;
    }
    const GLFunctions& gl = GetGLFunctions();
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const GLint w = GLint(m_StorageWidth), h = GLint(m_StorageHeight);
    // Source and target rectangles are equal, so nothing is scaled; both count rows from the
    // bottom, so nothing is flipped either.
    gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    const bool swapped = eglSwapBuffers(display, m_WindowSurface) == EGL_TRUE;
    EGLSurface back = static_cast<EGLSurface>(GetEAGLDefaultSurface());
    // Returns to the surface SetCurrentContext uses, whether or not the swap worked, so that
    // drawing between presents does not depend on the window.
    eglMakeCurrent(display, back, back, egl);
    if (!swapped)
        m_Error = "the window's buffers did not swap";
    return swapped;
}
} // namespace apple
