/*
 * Puts a trampoline in front of the GL functions in the table, so that an observer is told before
 * and after each call. The wrapper installs Load as the loader and refills the table; Load stores
 * the real address, chooses the target and hands out the trampoline, which looks the target up
 * again by index through s_Current. The counter and the timer are observers fed this way.
 */
#include "Runtime/GfxDevice/Testing/GLFunctionsWrapper.h"
#include <chrono>
#include <type_traits>

GLFunctionsWrapper* GLFunctionsWrapper::s_Current = nullptr;

namespace
{
template<class F>
struct Trampoline;

template<class R, class... A>
struct Trampoline<R (*)(A...)>
{
    // A plain function pointer carries no data, so each index gets its own instantiation.
    template<int Index>
    static R Call(A... arguments)
    {
        GLFunctionsWrapper* wrapper = GLFunctionsWrapper::Current();
        auto target = reinterpret_cast<R (*)(A...)>(wrapper->GetTarget(Index));
        GLCallObserver* observer = wrapper->GetObserver();
        observer->BeforeGLCall(Index);
        if constexpr (std::is_void_v<R>)
        {
            target(arguments...);
            observer->AfterGLCall(Index);
        }
        else
        {
            R result = target(arguments...);
            observer->AfterGLCall(Index);
            return result;
        }
    }
};

// Entries are found by position, so the lists must follow the numbering of the kGLFunction_
// constants.
void* const kTrampolines[kGLFunctionCount] = {
#define GLES_TRAMPOLINE(Name, ...) \
    reinterpret_cast<void*>(&Trampoline<decltype(&::gl##Name)>::template Call<kGLFunction_##Name>),
    GLES_FUNCTIONS_CORE2(GLES_TRAMPOLINE)
    GLES_FUNCTIONS_CORE3(GLES_TRAMPOLINE)
    GLES_FUNCTIONS_EXTENSION(GLES_TRAMPOLINE)
    GLES_FUNCTIONS_ALIAS(GLES_TRAMPOLINE)
#undef GLES_TRAMPOLINE
};

uint64_t NowNanoseconds()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch()).count());
}
} // namespace

GLFunctionsWrapper::GLFunctionsWrapper(GLCallObserver* observer)
    : m_Observer(observer),
      m_Real(kGLFunctionCount, nullptr),
      m_Replacement(kGLFunctionCount, nullptr),
      m_Target(kGLFunctionCount, nullptr)
{
    // Must be set before the refill, because Load reads it.
    s_Current = this;
    m_PreviousLoader = SetGLProcLoader(&GLFunctionsWrapper::Load);
    ReloadGLESFunctions();
}

GLFunctionsWrapper::~GLFunctionsWrapper()
{
    // The loader goes back first, so that the refill replaces the trampolines, which cannot run
    // without s_Current.
    SetGLProcLoader(m_PreviousLoader);
    s_Current = nullptr;
    ReloadGLESFunctions();
}

void* GLFunctionsWrapper::Load(const char* name)
{
    GLFunctionsWrapper* self = s_Current;
    const int index = FindGLFunctionIndex(name);
    void* real = self->m_PreviousLoader(name);
    if (index < 0)
        return real;
    self->m_Real[index] = real;
    self->m_Target[index] = self->m_Replacement[index] != nullptr ? self->m_Replacement[index] : real;
    // A function with neither a real address nor a replacement stays null, so callers can still
    // test for its absence.
    return self->m_Target[index] != nullptr ? kTrampolines[index] : nullptr;
}

// Works without a refill where the table already holds the trampoline. Null brings back the real
// function.
void GLFunctionsWrapper::ReplaceFunction(int index, void* function)
{
    if (index < 0)
        return;
    m_Replacement[index] = function;
    m_Target[index] = function != nullptr ? function : m_Real[index];
}

void GLCallCounter::BeforeGLCall(int index)
{
    ++m_Counts[index];
    ++m_Total;
    if (m_Recording)
        m_Calls.push_back(index);
}

uint64_t GLCallCounter::Count(const char* name) const
{
    const int index = FindGLFunctionIndex(name);
    return index >= 0 ? m_Counts[index] : 0;
}

void GLCallCounter::Reset()
{
    std::fill(m_Counts.begin(), m_Counts.end(), 0);
    m_Calls.clear();
    m_Total = 0;
}

void GLCallTimer::BeforeGLCall(int)
{
    m_Start = NowNanoseconds();
}

void GLCallTimer::AfterGLCall(int)
{
    m_Nanoseconds += NowNanoseconds() - m_Start;
    ++m_Calls;
}
