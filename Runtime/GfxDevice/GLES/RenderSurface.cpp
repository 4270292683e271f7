/*
 * Helpers shared by both GL devices: one logs why the bound framebuffer is incomplete, the other
 * limits sample counts.
 */
#include "Runtime/GfxDevice/GLES/RenderSurface.h"
#include <algorithm>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

bool CheckFramebufferComplete()
{
    const GLenum status = gGL.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE)
        return true;
    // Stays in the message for a status not listed below.
    const char* name = "unknown error";
    switch (status)
    {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: name = "INCOMPLETE_ATTACHMENT"; break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: name = "INCOMPLETE_MISSING_ATTACHMENT"; break;
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS: name = "INCOMPLETE_DIMENSIONS"; break;
    case GL_FRAMEBUFFER_UNSUPPORTED: name = "UNSUPPORTED"; break;
    default: break;
    }
    ErrorString(FormatString("Framebuffer is not complete: %s", name).c_str());
    return false;
}

// The lower limit is applied last, so it wins even when maxSamples is 0. With a maximum of 4, a
// request for 8 gives 4 and one for 0 gives 1.
int ClampSurfaceSamples(int requested)
{
    return std::max(1, std::min(requested, gGraphicsCaps.maxSamples));
}
