/*
 * Answers glGetString and glGetIntegerv from tables that a test fills, and passes names without an
 * entry on to the real functions. GL entry points carry no object, so the replacements are static
 * and reach the tables through s_Current, which the constructor sets before it installs them.
 */
#include "Runtime/GfxDevice/Testing/ScriptedGL.h"

ScriptedGL* ScriptedGL::s_Current = nullptr;

ScriptedGL::ScriptedGL()
{
    s_Current = this;
    Wrapper().Replace("glGetString", &ScriptedGL::GetString);
    Wrapper().Replace("glGetIntegerv", &ScriptedGL::GetIntegerv);
}

ScriptedGL::~ScriptedGL()
{
    s_Current = nullptr;
}

void ScriptedGL::SetString(GLenum name, const char* text)
{
    // Null is kept as a flag because a std::string cannot hold it; an empty text stays a different
    // answer.
    m_Strings[name] = {text == nullptr, text != nullptr ? text : ""};
}

void ScriptedGL::SetInteger(GLenum name, GLint value)
{
    m_Integers[name] = value;
}

int ScriptedGL::GetStringQueries(GLenum name) const
{
    auto found = m_StringQueries.find(name);
    return found != m_StringQueries.end() ? found->second : 0;
}

const GLubyte* GL_APIENTRY ScriptedGL::GetString(GLenum name)
{
    ScriptedGL* self = s_Current;
    // Counted before the lookup, so scripted and forwarded queries both count.
    ++self->m_StringQueries[name];
    auto found = self->m_Strings.find(name);
    if (found == self->m_Strings.end())
    {
        auto real = reinterpret_cast<PFNGLGETSTRINGPROC>(self->Wrapper().GetReal(kGLFunction_GetString));
        return real(name);
    }
    return found->second.isNull ? nullptr : reinterpret_cast<const GLubyte*>(found->second.text.c_str());
}

void GL_APIENTRY ScriptedGL::GetIntegerv(GLenum name, GLint* value)
{
    ScriptedGL* self = s_Current;
    auto found = self->m_Integers.find(name);
    if (found != self->m_Integers.end())
    {
        *value = found->second;
        return;
    }
    auto real = reinterpret_cast<PFNGLGETINTEGERVPROC>(self->Wrapper().GetReal(kGLFunction_GetIntegerv));
    real(name, value);
}
