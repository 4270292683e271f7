#pragma once
// Test support for reading what a program draws: a quad over the whole of a
// fresh RGBA8 target, drawn with the program in use, and its pixels read back.
//
//     gGL.UseProgram(program); // attribute 0: the quad's clip-space xy
//     const std::vector<UInt8> pixels = DrawQuadIntoRGBA8Target(4, 4, previousFramebuffer);
#include <vector>
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"

// Draws the quad (clip space -1..1, from attribute 0) into a width x height
// RGBA8 renderbuffer with blending, depth and scissor tests off, and returns
// its pixels as RGBA rows from the first (row 0 at the bottom). The target is
// deleted after the read and framebuffer `restore` bound instead.
inline std::vector<UInt8> DrawQuadIntoRGBA8Target(int width, int height, GLuint restore)
{
    GLuint framebuffer = 0, color = 0;
    gGL.GenFramebuffers(1, &framebuffer);
    gGL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gGL.GenRenderbuffers(1, &color);
    gGL.BindRenderbuffer(GL_RENDERBUFFER, color);
    gGL.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    gGL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    gGL.Viewport(0, 0, width, height);
    gGL.Disable(GL_BLEND);
    gGL.Disable(GL_DEPTH_TEST);
    gGL.Disable(GL_SCISSOR_TEST);
    static const float kQuad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.EnableVertexAttribArray(0);
    gGL.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
    gGL.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gGL.DisableVertexAttribArray(0);

    std::vector<UInt8> pixels((size_t)width * height * 4);
    gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    gGL.BindFramebuffer(GL_FRAMEBUFFER, restore);
    gGL.DeleteFramebuffers(1, &framebuffer);
    gGL.DeleteRenderbuffers(1, &color);
    return pixels;
}
