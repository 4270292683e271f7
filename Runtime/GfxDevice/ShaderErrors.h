#pragma once
// The messages of one shader's scan, parse, build and program creation: an
// ordered set without duplicates. The caller of a parse owns the collection;
// the device fills one of its own while it creates a program.
#include <set>
#include <string>

struct ShaderError
{
    std::string message;
    int line = -1;        // line of the shader text, -1 when about no line
    bool warning = false; // a warning, not an error
    bool runtime = false; // belongs to the running program: survives ClearNonRuntime

    // Errors before warnings, then by line, then by message bytes; the
    // runtime flag takes no part, so it is no part of an entry's identity.
    bool operator<(const ShaderError& other) const;
};

class ShaderErrors
{
public:
    using ErrorSet = std::set<ShaderError>;
    using const_iterator = ErrorSet::const_iterator;

    // Inserts one entry; an entry with the same message, line and warning
    // flag already present is kept as it is.
    void AddError(const std::string& message, int line, bool warning, bool runtime);
    // Removes every entry not added as runtime (at the start of each parse).
    void ClearNonRuntime();
    void Clear() { m_Errors.clear(); }
    // True when at least one entry is an error, not a warning.
    bool HasErrors() const;

    bool IsEmpty() const { return m_Errors.empty(); }
    size_t GetCount() const { return m_Errors.size(); }
    const ErrorSet& GetErrors() const { return m_Errors; }
    const_iterator begin() const { return m_Errors.begin(); }
    const_iterator end() const { return m_Errors.end(); }

private:
    ErrorSet m_Errors;
};
