#pragma once
// Test support: an off-screen display. A context of the asked level made
// current, the function table filled for it (when not yet at that level), and
// a framebuffer of an RGBA8 colour and a D24S8 depth-stencil renderbuffer
// that stands in for the platform's display surface. With samples (level 3),
// rendering goes into a multisample framebuffer that Resolve copies into the
// single-sample one.
#include <memory>
#include <vector>
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"

namespace apple { class EAGLContext; }

class HeadlessDisplay
{
public:
    // Null (with an error logged) when no context of the level can be made.
    static std::unique_ptr<HeadlessDisplay> Create(int level, int width, int height, int samples = 0);
    ~HeadlessDisplay();

    int GetLevel() const { return m_Level; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    apple::EAGLContext* GetContext() const { return m_Context; }
    int GetSamples() const { return m_Samples; }
    // The single-sample framebuffer (what is shown and read back).
    GLuint GetFramebuffer() const { return m_Framebuffer; }
    GLuint GetColorRenderbuffer() const { return m_Color; }
    GLuint GetDepthRenderbuffer() const { return m_Depth; }
    // Where rendering goes: the multisample framebuffer when there is one.
    GLuint GetRenderFramebuffer() const { return m_MultisampleFramebuffer != 0 ? m_MultisampleFramebuffer : m_Framebuffer; }
    GLuint GetMultisampleColorRenderbuffer() const { return m_MultisampleColor; }
    GLuint GetMultisampleDepthRenderbuffer() const { return m_MultisampleDepth; }

    // Makes the context current and binds the render framebuffer.
    void MakeCurrent();
    // Copies the multisample colour into the single-sample framebuffer (a
    // framebuffer blit); nothing without samples. Leaves the render
    // framebuffer bound.
    void Resolve();
    // The single-sample framebuffer's pixels, RGBA, top row first.
    std::vector<UInt8> ReadPixels();
    // A lost context: destroys the context (its GL objects go with it) and makes
    // a new one of the same level, current, with new framebuffers of the same
    // size and samples. False (error logged) when that fails.
    bool RemakeContext();
    bool WritePNG(const char* path);

private:
    HeadlessDisplay() = default;
    // RGBA8 + D24S8 renderbuffers (multisample when samples > 1) on a new
    // framebuffer, left bound; false when incomplete.
    bool MakeFramebuffer(int samples, GLuint& framebuffer, GLuint& color, GLuint& depth);

    int m_Level = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_Samples = 0;
    apple::EAGLContext* m_Context = nullptr;
    GLuint m_Framebuffer = 0;
    GLuint m_Color = 0;
    GLuint m_Depth = 0;
    GLuint m_MultisampleFramebuffer = 0;
    GLuint m_MultisampleColor = 0;
    GLuint m_MultisampleDepth = 0;
};

// RGBA rows, top first; false (error logged) when the file cannot be written.
bool WritePNGFile(const char* path, int width, int height, const UInt8* rgba);
