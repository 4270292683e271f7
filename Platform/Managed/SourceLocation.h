#pragma once

namespace managed {

// Where managed code stands: file and line of the caller, filled by the default arguments (the compilers'
// builtins, which every compiler in use has, unlike std::source_location).
struct SourceLocation
{
    static constexpr SourceLocation Current(const char* file = __builtin_FILE(), int line = __builtin_LINE()) noexcept
    {
        return SourceLocation{file, line};
    }
    const char* file;
    int line;
};

} // namespace managed
