#pragma once
// The few GL ES entry points the platform layer calls itself, looked up
// through EGL (nothing here links the GL library), and the X11 display.
#include <GLES3/gl3.h>

namespace apple
{
struct GLFunctions
{
    PFNGLGETINTEGERVPROC GetIntegerv;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
    PFNGLGETRENDERBUFFERPARAMETERIVPROC GetRenderbufferParameteriv;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
    PFNGLREADPIXELSPROC ReadPixels;
    PFNGLPIXELSTOREIPROC PixelStorei;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;
    PFNGLFINISHPROC Finish;
    PFNGLGETERRORPROC GetError;
};

// Looked up once; every member is set (EGL answers every name).
const GLFunctions& GetGLFunctions();

// A layer going away leaves no context pointing at it (EAGL.cpp).
class GLLayer;
void ForgetLayerStorage(const GLLayer* layer);

// The X11 side (GLWindow.cpp, kept apart: X11's macros clash with other code).
void* OpenX11Display(); // null without a server
void CloseX11Display(void* display);
} // namespace apple
