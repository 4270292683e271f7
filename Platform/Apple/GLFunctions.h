#pragma once
// The few GL ES entry points the platform layer calls itself, looked up
// through EGL (nothing here links the GL library).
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
} // namespace apple
