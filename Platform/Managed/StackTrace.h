#pragma once

#include "Platform/Managed/SourceLocation.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace managed {

class Class;
class Method;

// Texts of the raw stack text that the runtime writes into an exception when it is thrown, one line per frame,
// innermost first:
//   "  at Game.Enemy.Hit (Int32, Single) [0x00000] in Game/Enemy.cpp:42\n"
//   "  at Game.Enemy.Update () [0x00000] in <filename unknown>:0\n"          (frame without file information)
//   "  at <unknown method> <0x00000>\n"                                       (frame without a method)
// The managed StackTraceUtility post-processes exactly these texts, so both sides use the constants below.
inline constexpr std::string_view kStackFramePrefix = "  at ";              // starts every frame line
inline constexpr std::string_view kStackFrameOffset = " [0x00000]";         // the code offset after the parameters
inline constexpr std::string_view kStackFileIntroducer = "  in ";           // as it reads once the offset is cut
inline constexpr std::string_view kStackFileWithoutInfo = "  in <filename unknown>:0"; // frame without a file
inline constexpr std::string_view kStackUnknownMethod = "at <unknown method> <0x00000>"; // frame without a method
inline constexpr std::string_view kStackUnmanagedFrameMarker = "in (unmanaged)"; // native frames start so
inline constexpr std::string_view kStackManagedToNativeWrapper = "(wrapper managed-to-native)";
inline constexpr std::string_view kStackDelegateInvokeWrapper = "(wrapper delegate-invoke)";

// One live managed frame. Frames live on the C++ stack of the code that pushed them (FrameScope) and are linked
// innermost first on a per-thread stack. file is a static text (a source-location file name) or null.
struct StackFrame
{
    const Method* method = nullptr;
    const char* file = nullptr;
    int32_t line = 0;
    StackFrame* caller = nullptr;
};

namespace detail {
extern thread_local constinit StackFrame* t_TopFrame;
}

// Pushes a frame for method on the calling thread's managed stack for the scope's lifetime. Method::Invoke and
// the direct entry push one for the method they call; managed code may push its own around a call it wants to
// appear in stack traces. Costs a few stores.
class FrameScope
{
public:
    explicit FrameScope(const Method* method) noexcept
    {
        m_Frame.method = method;
        m_Frame.caller = detail::t_TopFrame;
        detail::t_TopFrame = &m_Frame;
    }
    ~FrameScope() { detail::t_TopFrame = m_Frame.caller; }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    StackFrame m_Frame;
};

// One frame for a run of calls through bare entries (Method::GetBareEntry): Enter before each call names its method
// and pushes the frame the first time; Leave pops it (before a call that pushes its own), as does the scope's end.
// The frame must be the innermost whenever Enter or Leave runs.
class RunFrameScope
{
public:
    RunFrameScope() noexcept = default;
    ~RunFrameScope() { Leave(); }
    RunFrameScope(const RunFrameScope&) = delete;
    RunFrameScope& operator=(const RunFrameScope&) = delete;

    void Enter(const Method* method) noexcept
    {
        m_Frame.method = method;
        m_Frame.file = nullptr;
        m_Frame.line = 0;
        if (!m_Pushed)
        {
            m_Frame.caller = detail::t_TopFrame;
            detail::t_TopFrame = &m_Frame;
            m_Pushed = true;
        }
    }
    void Leave() noexcept
    {
        if (m_Pushed)
        {
            detail::t_TopFrame = m_Frame.caller;
            m_Pushed = false;
        }
    }

private:
    StackFrame m_Frame;
    bool m_Pushed = false;
};

// The calling thread's innermost frame, or null.
inline const StackFrame* GetTopFrame() noexcept { return detail::t_TopFrame; }

// Marks the source line of the innermost frame: managed code calls it (no argument) so that an exception it
// raises afterwards, through a binding or a runtime helper, reports this file and line. Throw marks by itself.
void MarkLine(SourceLocation where = SourceLocation::Current()) noexcept;

// The raw stack text of the calling thread's managed frames, innermost first, skipping skipFrames frames, in the
// format above. Throw stores it in the exception.
std::string CaptureStackText(int skipFrames = 0);

// One captured frame of a StackTrace.
struct StackTraceFrame
{
    const Method* method = nullptr;       // null for a frame without a method
    const Class* declaringClass = nullptr;
    std::string file;                     // empty without file information (or when it was not asked for)
    int32_t line = 0;
};

// The runtime's stack-trace object (class "System.Diagnostics.StackTrace"): the calling thread's managed frames
// captured when it is made, innermost first.
class StackTrace : public Object
{
    VELMO_MEMBERS(StackTrace)
    VELMO_PROPERTY_AS("FrameCount", &VelmoListsOwner::GetFrameCount, nullptr)

public:
    // An empty trace (the managed default constructor captures nothing).
    StackTrace() = default;
    // Captures the calling thread's frames, leaving out the innermost skipFrames; without fileInfo the frames
    // carry no file or line.
    static Ref<StackTrace> Capture(int skipFrames, bool fileInfo);

    int32_t GetFrameCount() const { return static_cast<int32_t>(m_Frames.size()); }
    // Frame index (0 innermost); null outside the range.
    const StackTraceFrame* GetFrame(int32_t index) const;

private:
    std::vector<StackTraceFrame> m_Frames;
};

} // namespace managed
