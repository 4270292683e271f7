#pragma once
// Test support: an off-screen display. A context of the asked level made
// current, the function table filled for it, and a framebuffer of an RGBA8
// colour and a D24S8 depth-stencil renderbuffer that stands in for the
// platform's display surface.
#include <memory>
#include <vector>
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"

namespace apple { class EAGLContext; }

class HeadlessDisplay
{
public:
    // Null (with an error logged) when no context of the level can be made.
    static std::unique_ptr<HeadlessDisplay> Create(int level, int width, int height);
    ~HeadlessDisplay();

    int GetLevel() const { return m_Level; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    apple::EAGLContext* GetContext() const { return m_Context; }
    GLuint GetFramebuffer() const { return m_Framebuffer; }
    GLuint GetColorRenderbuffer() const { return m_Color; }
    GLuint GetDepthRenderbuffer() const { return m_Depth; }

    // Makes the context current and binds the display's framebuffer.
    void MakeCurrent();
    // The framebuffer's pixels, RGBA, top row first.
    std::vector<UInt8> ReadPixels();
    bool WritePNG(const char* path);

private:
    HeadlessDisplay() = default;

    int m_Level = 0;
    int m_Width = 0;
    int m_Height = 0;
    apple::EAGLContext* m_Context = nullptr;
    GLuint m_Framebuffer = 0;
    GLuint m_Color = 0;
    GLuint m_Depth = 0;
};

// RGBA rows, top first; false (error logged) when the file cannot be written.
bool WritePNGFile(const char* path, int width, int height, const UInt8* rgba);
