#pragma once
// The GL layer of a GL view: the colour storage of one renderbuffer. Its
// context allocates the storage at the layer's pixel size (view bounds x
// content scale) and presents it: a present is counted, read back to a PNG
// file when one was asked for, and blitted to the X11 window when the layer
// has one (--window).
#include <cstdint>
#include <string>
#include <vector>

namespace apple
{
class View;
class EAGLContext;

enum GLLayerColorFormat
{
    kGLLayerColorRGBA8 = 0,
    kGLLayerColorRGB565 = 1,
};

class GLLayer
{
public:
    explicit GLLayer(View* view) : m_View(view) {}
    ~GLLayer();

    bool opaque = false;
    bool retainedBacking = false;
    GLLayerColorFormat colorFormat = kGLLayerColorRGBA8;

    // Pixel size (view bounds x content scale, rounded).
    uint32_t GetPixelWidth() const;
    uint32_t GetPixelHeight() const;

    // The context's renderbuffer storage from this layer: allocates the bound
    // renderbuffer (GL_RENDERBUFFER) at the pixel size in colorFormat; a null
    // layer detaches (zero storage). Called through EAGLContext.
    bool AttachStorage(uint32_t renderbuffer);
    void DetachStorage();
    uint32_t GetRenderbuffer() const { return m_Renderbuffer; }
    uint32_t GetStorageWidth() const { return m_StorageWidth; }
    uint32_t GetStorageHeight() const { return m_StorageHeight; }

    // Shows the renderbuffer (current context): counts, writes the pending
    // PNG, blits to the window. A PNG not written does not fail the present.
    bool Present(uint32_t renderbuffer);
    unsigned long GetPresentCount() const { return m_Presents; }

    // The next present's pixels go to path as an RGBA PNG (top row first).
    void RequestPNG(const std::string& path)
    {
        m_PendingPNG = path;
        m_PNGError.clear();
    }
    // Until a present takes the request.
    bool IsPNGPending() const { return !m_PendingPNG.empty(); }
    // Why the last requested PNG was not written; empty when it was.
    const std::string& GetPNGError() const { return m_PNGError; }
    // Reads the bound renderbuffer's pixels now (RGBA, top row first).
    bool ReadPixels(std::vector<uint8_t>& rgba) const;
    const std::string& GetLastError() const { return m_Error; }

    // Shows presents in an X11 window of the pixel size (--window); false
    // when no X display or EGL window surface can be made.
    bool OpenWindow(const char* title);
    bool HasWindow() const { return m_Window != 0; }
    // Whether the window was closed by the user (pumps X events).
    bool WindowClosed();

private:
    bool BlitToWindow(uint32_t framebuffer);

    View* m_View;
    uint32_t m_Renderbuffer = 0;
    uint32_t m_StorageWidth = 0, m_StorageHeight = 0;
    unsigned long m_Presents = 0;
    std::string m_PendingPNG;
    std::string m_PNGError;
    std::string m_Error;
    unsigned long m_Window = 0;
    void* m_WindowSurface = nullptr;
    bool m_Closed = false;
};

// Writes RGBA pixels (top row first) as a PNG; false with why in error.
bool WritePNG(const std::string& path, const uint8_t* rgba, uint32_t width, uint32_t height, std::string& error);
} // namespace apple
