#pragma once
// Test support: routes every entry of the GL function table through a
// trampoline that tells an observer about each call (count, time, record)
// and forwards to the real function or to a test's replacement (a fake GL
// answer). Main thread only; one wrapper at a time.
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"

class GLCallObserver
{
public:
    virtual ~GLCallObserver() = default;
    virtual void BeforeGLCall(int index) = 0;
    virtual void AfterGLCall(int index) {}
};

class GLFunctionsWrapper
{
public:
    // Installs itself as the table's loader and refills the table (at the
    // level of its last fill). The destructor restores loader and table.
    explicit GLFunctionsWrapper(GLCallObserver* observer);
    ~GLFunctionsWrapper();
    GLFunctionsWrapper(const GLFunctionsWrapper&) = delete;
    GLFunctionsWrapper& operator=(const GLFunctionsWrapper&) = delete;

    // Calls of the name go to function from now on (also after refills);
    // the observer still sees them. function's type must be the name's.
    template<class F>
    void Replace(const char* name, F function)
    {
        ReplaceFunction(FindGLFunctionIndex(name), reinterpret_cast<void*>(function));
    }
    // The real function behind an index (null when the loader found none).
    void* GetReal(int index) const { return m_Real[index]; }

    // Used by the trampolines.
    static GLFunctionsWrapper* Current() { return s_Current; }
    GLCallObserver* GetObserver() const { return m_Observer; }
    void* GetTarget(int index) const { return m_Target[index]; }

private:
    static void* Load(const char* name);
    void ReplaceFunction(int index, void* function);

    static GLFunctionsWrapper* s_Current;
    GLCallObserver* m_Observer;
    GLProcLoader m_PreviousLoader;
    std::vector<void*> m_Real;
    std::vector<void*> m_Replacement;
    std::vector<void*> m_Target;
};

// Counts calls per function; keeps the order of calls while recording.
class GLCallCounter : public GLCallObserver
{
public:
    GLCallCounter() : m_Counts(kGLFunctionCount, 0) {}
    void BeforeGLCall(int index) override;

    uint64_t Total() const { return m_Total; }
    // Calls of a GL name ("glBindTexture"); 0 for unknown names.
    uint64_t Count(const char* name) const;
    void Reset();
    void SetRecording(bool recording) { m_Recording = recording; }
    // The function indices of the calls made while recording, since the last Reset.
    std::vector<int> const& Calls() const { return m_Calls; }

private:
    std::vector<uint64_t> m_Counts;
    std::vector<int> m_Calls;
    uint64_t m_Total = 0;
    bool m_Recording = false;
};

// Adds up the time spent inside GL calls.
class GLCallTimer : public GLCallObserver
{
public:
    void BeforeGLCall(int index) override;
    void AfterGLCall(int index) override;
    uint64_t GetNanoseconds() const { return m_Nanoseconds; }
    uint64_t GetCalls() const { return m_Calls; }
    void Reset() { m_Nanoseconds = m_Calls = 0; }

private:
    uint64_t m_Start = 0;
    uint64_t m_Nanoseconds = 0;
    uint64_t m_Calls = 0;
};

// A wrapper with a counter: counts every GL call while alive.
class CountingGLFunctions : public GLCallCounter
{
public:
    // Counts from zero: the calls of the table's refill are not counted.
    CountingGLFunctions() : m_Wrapper(this) { Reset(); }
    GLFunctionsWrapper& Wrapper() { return m_Wrapper; }

private:
    GLFunctionsWrapper m_Wrapper;
};
