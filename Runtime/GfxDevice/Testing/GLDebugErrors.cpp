/*
 * Passes KHR_debug messages of the error type to one installed handler, or to the innermost
 * ExpectGLErrors object while one is alive. These objects form a stack through gExpected and
 * m_Previous, so they must be destroyed in reverse order of creation.
 */
#include "Runtime/GfxDevice/Testing/GLDebugErrors.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"

namespace
{
GLDebugErrorHandler gHandler = nullptr;
ExpectGLErrors* gExpected = nullptr;

void GL_APIENTRY OnDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei length, const GLchar* text, const void*)
{
    if (type != GL_DEBUG_TYPE_ERROR_KHR)
        return;
    // A negative length is taken to mean null-terminated text.
    const std::string message = length >= 0 ? std::string(text, size_t(length)) : std::string(text);
    if (gExpected != nullptr)
        gExpected->Add(message);
    else if (gHandler != nullptr)
        gHandler(message);
}
} // namespace

bool InstallGLDebugErrorHandler(GLDebugErrorHandler handler)
{
    gHandler = handler;
    if (gGL.DebugMessageCallbackKHR == nullptr || gGL.DebugMessageControlKHR == nullptr)
        return false;
    gGL.Enable(GL_DEBUG_OUTPUT_KHR);
    // Synchronous output makes the callback run inside the GL call that failed, before an
    // enclosing ExpectGLErrors can end.
    gGL.Enable(GL_DEBUG_OUTPUT_SYNCHRONOUS_KHR);
    gGL.DebugMessageControlKHR(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    gGL.DebugMessageCallbackKHR(handler != nullptr ? &OnDebugMessage : nullptr, nullptr);
    return true;
}

ExpectGLErrors::ExpectGLErrors() : m_Previous(gExpected)
{
    gExpected = this;
}

ExpectGLErrors::~ExpectGLErrors()
{
    gExpected = m_Previous;
}

void ExpectGLErrors::Add(const std::string& message)
{
    ++m_Count;
    m_Last = message;
}
