/*
 * Implements the managed exception objects, their class declarations and the bridge between them
 * and C++ exceptions. Throw marks the source line and goes on to Raise, which stores the stack
 * text in the object and throws it inside a ThrownException. At the far end
 * CurrentExceptionAsManaged turns whatever was caught back into a managed object. CreateException
 * and FindExceptionClass serve callers that know the class only at run time, and both refuse
 * classes outside System.Exception.
 */
#include "Platform/Managed/Exception.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/ErrorReport.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/StackTrace.h"

namespace managed {

Exception::Exception(std::string_view message, Ref<Exception> inner)
    : m_Message(String::FromUtf8(message)), m_InnerException(std::move(inner))
{
}

std::string Exception::GetMessageUtf8() const
{
    return m_Message.Get() ? m_Message->ToUtf8() : std::string();
}

std::string Exception::GetStackTextUtf8() const
{
    return m_StackTrace.Get() ? m_StackTrace->ToUtf8() : std::string();
}

void Exception::SetStackText(std::string_view utf8)
{
    m_StackTrace = String::FromUtf8(utf8);
}

void DeclareCoreExceptionClasses(Image& corlib)
{
    // Each parent is declared before the classes that name it, so keep that order when adding one.
    // Only Exception lists members here; the others add just a name and a parent.
    ClassBuilder<Exception>(corlib, "System", "Exception").Members();
    ClassBuilder<SystemException>(corlib, "System", "SystemException").Parent<Exception>();
    ClassBuilder<NullReferenceException>(corlib, "System", "NullReferenceException").Parent<SystemException>();
    ClassBuilder<ArgumentException>(corlib, "System", "ArgumentException").Parent<SystemException>();
    ClassBuilder<ArgumentNullException>(corlib, "System", "ArgumentNullException").Parent<ArgumentException>();
    ClassBuilder<IndexOutOfRangeException>(corlib, "System", "IndexOutOfRangeException").Parent<SystemException>();
    ClassBuilder<InvalidOperationException>(corlib, "System", "InvalidOperationException").Parent<SystemException>();
    ClassBuilder<InvalidCastException>(corlib, "System", "InvalidCastException").Parent<SystemException>();
    ClassBuilder<NotSupportedException>(corlib, "System", "NotSupportedException").Parent<SystemException>();
    ClassBuilder<NotImplementedException>(corlib, "System", "NotImplementedException").Parent<SystemException>();
    ClassBuilder<MissingMemberException>(corlib, "System", "MissingMemberException").Parent<SystemException>();
    ClassBuilder<MissingMethodException>(corlib, "System", "MissingMethodException").Parent<MissingMemberException>();
    ClassBuilder<FormatException>(corlib, "System", "FormatException").Parent<SystemException>();
    ClassBuilder<SecurityException>(corlib, "System.Security", "SecurityException").Parent<SystemException>();
}

static std::string DescribeException(const Exception* exception)
{
    const Class* k = exception ? exception->GetClass() : nullptr;
    std::string text = k ? k->GetFullName() : std::string("System.Exception");
    if (exception && exception->GetMessage().Get())
        text += ": " + exception->GetMessageUtf8();
    return text;
}

// m_What is built from the member, not from the parameter, which has been moved from by then. This
// relies on m_Exception being declared before m_What.
ThrownException::ThrownException(Ref<Exception> exception)
    : m_Exception(std::move(exception)), m_What(DescribeException(m_Exception.Get()))
{
}

void Raise(Ref<Exception> exception)
{
    if (!exception.Get())
        exception = New<NullReferenceException>();
    // Captured on each raise, so raising the same object again replaces its earlier stack text.
    exception->SetStackText(CaptureStackText());
    throw ThrownException(std::move(exception));
}

void Throw(Ref<Exception> exception, SourceLocation where)
{
    // Must come before Raise, which captures the stack text that is to contain this line.
    MarkLine(where);
    Raise(std::move(exception));
}

Ref<Exception> CreateException(const Class* exceptionClass, std::string_view message)
{
    const Class* base = GetCoreClasses().exception;
    if (!exceptionClass || !exceptionClass->IsSubclassOf(base, false))
    {
        ReportError("Cannot create an exception of %s: not an exception class",
                    exceptionClass ? exceptionClass->GetFullName().c_str() : "a null class");
        return Ref<Exception>();
    }
    Ref<Object> object = exceptionClass->CreateInstance();
    Exception* exception = dynamic_cast<Exception*>(object.Get());
    if (!exception)
    {
        // A null instance returns null without a report from here; only an object of the wrong
        // type is reported.
        if (object.Get())
            ReportError("Cannot create an exception of %s: its instance is no exception",
                        exceptionClass->GetFullName().c_str());
        return Ref<Exception>();
    }
    exception->SetMessage(String::FromUtf8(message));
    return Ref<Exception>(exception);
}

Class* FindExceptionClass(std::string_view nameSpace, std::string_view name, const Image* image)
{
    const CoreClasses& core = GetCoreClasses();
    if (!image)
        image = core.object->GetImage();
    Class* k = image->FindClass(nameSpace, name);
    return k && k->IsSubclassOf(core.exception, false) ? k : nullptr;
}

Ref<Exception> CurrentExceptionAsManaged() noexcept
{
    try
    {
        try
        {
            // Rethrows the exception being handled so that the handlers below can sort it by type.
            // With none in flight this ends the program through std::terminate.
            throw;
        }
        catch (const ThrownException& e)
        {
            // The carried object goes back as it is, keeping the stack text from where it was
            // raised. The objects made below get the text of this point instead.
            if (e.GetException().Get())
                return e.GetException();
            Ref<Exception> made = New<NullReferenceException>();
            made->SetStackText(CaptureStackText());
            return made;
        }
        catch (const std::exception& e)
        {
            Ref<Exception> made = New<Exception>(e.what());
            made->SetStackText(CaptureStackText());
            return made;
        }
        catch (...)
        {
            Ref<Exception> made = New<Exception>("Unknown C++ exception");
            made->SetStackText(CaptureStackText());
            return made;
        }
    }
    catch (...)
    {
        // Out of memory while describing it: nothing better to hand back.
        return Ref<Exception>();
    }
}

} // namespace managed
