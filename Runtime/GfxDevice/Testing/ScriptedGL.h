#pragma once
// Test support: the real GL with scripted answers to glGetString and
// glGetIntegerv (renderer and extension strings, limits), for the GPUs and
// drivers the tests cannot run on. Counts every call. One at a time.
#include <map>
#include <string>
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"

class ScriptedGL : public CountingGLFunctions
{
public:
    ScriptedGL();
    ~ScriptedGL();

    // glGetString(name) answers text from now on; null makes it answer null.
    void SetString(GLenum name, const char* text);
    void SetInteger(GLenum name, GLint value);
    // How often glGetString(name) was asked since construction.
    int GetStringQueries(GLenum name) const;
    // Refills the function table, so that presence follows a new extension string.
    void Refill() { ReloadGLESFunctions(); }

private:
    struct Answer
    {
        bool isNull;
        std::string text;
    };
    static const GLubyte* GL_APIENTRY GetString(GLenum name);
    static void GL_APIENTRY GetIntegerv(GLenum name, GLint* value);

    static ScriptedGL* s_Current;
    std::map<GLenum, Answer> m_Strings;
    std::map<GLenum, GLint> m_Integers;
    std::map<GLenum, int> m_StringQueries;
};
