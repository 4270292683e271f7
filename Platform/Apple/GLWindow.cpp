// The X11 side of GL layers (--window): a window of the layer's pixel size
// with an EGL window surface on the X11 EGL display.
#include "Platform/Apple/EAGL.h"
#include "Platform/Apple/GLLayer.h"

namespace apple
{
bool GLLayer::OpenWindow(const char*)
{
    m_Error = "no window support yet";
    return false;
}

bool GLLayer::WindowClosed()
{
    return m_Closed;
}

bool GLLayer::BlitToWindow(uint32_t)
{
    return false;
}
} // namespace apple
