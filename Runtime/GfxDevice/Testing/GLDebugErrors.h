#pragma once
// Test support: GL errors reported through KHR_debug reach a handler (tests
// fail on them). Needs a current context with KHR_debug and the function
// table's debug entries.
#include <string>

typedef void (*GLDebugErrorHandler)(const std::string& message);

// Enables synchronous debug output and sends every error message to handler
// (null stops). False when the context has no KHR_debug.
bool InstallGLDebugErrorHandler(GLDebugErrorHandler handler);

// While alive, errors are counted here instead of reaching the handler: for
// tests that provoke an error on purpose.
class ExpectGLErrors
{
public:
    ExpectGLErrors();
    ~ExpectGLErrors();
    int Count() const { return m_Count; }
    const std::string& Last() const { return m_Last; }
    void Add(const std::string& message);

private:
    ExpectGLErrors* m_Previous;
    int m_Count = 0;
    std::string m_Last;
};
