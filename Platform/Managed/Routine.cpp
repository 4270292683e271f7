/*
 * Drives a coroutine as an enumerator: the promise wraps its frame in a Routine, MoveNext resumes
 * the body and takes the yielded object out of the promise, and the end of the body destroys the
 * frame. An empty handle marks a finished or disposed routine, and m_Running turns away calls made
 * from inside a step.
 */
#include "Platform/Managed/Routine.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Exception.h"

#include <utility>

namespace managed {

Ref<IEnumerator> RoutinePromise::get_return_object()
{
    RegisterEnumeratorClasses();
    return New<Routine>(Routine::Handle::from_promise(*this));
}

Routine::~Routine()
{
    DestroyFrame();
}

void Routine::DestroyFrame()
{
    // The handle is emptied before the destroy, so a local's destructor that calls back into the
    // routine finds it finished.
    if (Handle handle = std::exchange(m_Handle, Handle()))
        handle.destroy();
}

void Routine::TraceReferences(Tracer& tracer)
{
    tracer(m_Current);
    if (m_Handle)
    {
        RoutinePromise& promise = m_Handle.promise();
        tracer(promise.m_Current);
        tracer(promise.m_Self);
    }
}

bool Routine::MoveNext()
{
    if (m_Running)
    {
        ReportError("A coroutine cannot step itself: MoveNext was called from inside its own body");
        return false;
    }
    if (!m_Handle)
        return false;
    // The body may drop the last outside reference to this routine; its frame must outlive the step.
    Ref<Routine> keep(this);
    m_Running = true;
    m_Handle.resume();  // never throws: the promise keeps what escapes the body
    m_Running = false;
    RoutinePromise& promise = m_Handle.promise();
    if (!m_Handle.done())
    {
        m_Current = std::move(promise.m_Current);
        return true;
    }
    // The promise lives inside the frame, so the exception must be moved out before DestroyFrame
    // frees it.
    std::exception_ptr exception = std::move(promise.m_Exception);
    DestroyFrame();
    if (exception)
        std::rethrow_exception(exception);
    return false;
}

void Routine::Reset()
{
    Raise(New<NotSupportedException>("Specified method is not supported."));
}

void Routine::Dispose()
{
    if (m_Running)
    {
        ReportError("A coroutine cannot dispose of itself while it runs");
        return;
    }
    DestroyFrame();
}

} // namespace managed
