/*
 * Turns the calling thread's chain of live frames into something that outlasts them: raw text, or
 * a list of copied frames. The scope classes push and pop frames at t_TopFrame, MarkLine stamps
 * the innermost one, and both captures follow the caller links outward without changing them. The
 * head is thread-local, so no lock is needed.
 */
#include "Platform/Managed/StackTrace.h"

#include "Platform/Managed/Class.h"

namespace managed {

namespace detail {
thread_local constinit StackFrame* t_TopFrame = nullptr;
}

void MarkLine(SourceLocation where) noexcept
{
    // Without a managed frame on this thread the mark is dropped.
    if (StackFrame* top = detail::t_TopFrame)
    {
        top->file = where.file;
        top->line = static_cast<int32_t>(where.line);
    }
}

static void AppendFrame(std::string& out, const StackFrame& frame)
{
    const Method* method = frame.method;
    const Class* klass = method ? method->GetDeclaringClass() : nullptr;
    if (!klass)
    {
        // Unlike kStackFramePrefix, this constant lacks the two-blank indent, so it is added here.
        out += "  ";
        out += kStackUnknownMethod;
        out += '\n';
        return;
    }
    out += kStackFramePrefix;
    out += klass->GetFullName();
    out += '.';
    out += method->GetName();
    out += " (";
    for (int i = 0; i < method->GetParameterCount(); ++i)
    {
        if (i > 0)
            out += ", ";
        const Class* p = method->GetParameterClass(i);
        out += p ? p->GetName() : std::string("?");
    }
    out += ')';
    out += kStackFrameOffset;
    if (frame.file && frame.file[0])
    {
        out += " in ";
        out += frame.file;
        out += ':';
        out += std::to_string(frame.line);
    }
    else
        out += kStackFileWithoutInfo.substr(1); // the offset's blank and this one make the introducer's two
    out += '\n';
}

// With three frames and skipFrames 1, the outer two are written; without frames the text is empty.
std::string CaptureStackText(int skipFrames)
{
    std::string text;
    int index = 0;
    for (const StackFrame* f = detail::t_TopFrame; f; f = f->caller, ++index)
        if (index >= skipFrames)
            AppendFrame(text, *f);
    return text;
}

Ref<StackTrace> StackTrace::Capture(int skipFrames, bool fileInfo)
{
    Ref<StackTrace> trace = New<StackTrace>();
    int index = 0;
    for (const StackFrame* f = detail::t_TopFrame; f; f = f->caller, ++index)
    {
        if (index < skipFrames)
            continue;
        StackTraceFrame frame;
        frame.method = f->method;
        frame.declaringClass = f->method ? f->method->GetDeclaringClass() : nullptr;
        if (fileInfo && f->file)
        {
            frame.file = f->file;
            frame.line = f->line;
        }
        trace->m_Frames.push_back(std::move(frame));
    }
    return trace;
}

const StackTraceFrame* StackTrace::GetFrame(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Frames.size())
        return nullptr;
    // Points into the trace's own vector, so it must not outlive the trace.
    return &m_Frames[static_cast<size_t>(index)];
}

} // namespace managed
