/*
 * Keeps a shader's messages sorted by severity, line and text, so that a repeated message
 * collapses into one entry and the presence of errors can be read from the first entry alone.
 */
#include "Runtime/GfxDevice/ShaderErrors.h"

bool ShaderError::operator<(const ShaderError& other) const
{
    if (warning != other.warning)
        return !warning;
    if (line != other.line)
        return line < other.line;
    // std::string compares as unsigned bytes (char_traits<char>::compare).
    return message < other.message;
}

void ShaderErrors::AddError(const std::string& message, int line, bool warning, bool runtime)
{
    m_Errors.insert(ShaderError{message, line, warning, runtime});
}

void ShaderErrors::ClearNonRuntime()
{
    for (ErrorSet::iterator it = m_Errors.begin(); it != m_Errors.end();)
    {
        // erase returns the next entry, since an erased iterator can't be advanced.
        if (it->runtime)
            ++it;
        else
            it = m_Errors.erase(it);
    }
}

bool ShaderErrors::HasErrors() const
{
    // Errors sort first, so the first entry answers.
    return !m_Errors.empty() && !m_Errors.begin()->warning;
}
