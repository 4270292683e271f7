/*
 * Carries errors across the managed boundary in both directions. Going out, the raise functions
 * pick an exception class and, when they take a format, pass through one shared helper that builds
 * the message and throws. Coming in, ExtractExceptionInfo has managed code split an exception into
 * message and stack trace, then post-processes the trace and searches the result for a source
 * position. That search, ExtractStackTraceFileAndLine, needs no runtime and works on plain text.
 */
#include "Runtime/Mono/ScriptingRuntime.h"
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "ScriptApi/Core/StackTraceUtility.h"

// --- Raising managed exceptions -----------------------------------------------------------------

namespace
{
// Common end of the formatted raise functions. exceptionClass may be null, so callers can hand
// over the result of a failed class lookup unchecked.
[[noreturn]] void RaiseWithClass(managed::Class* exceptionClass, const char* format, va_list args)
{
    char buffer[kRaiseMessageBufferSize];
    // With a null format nothing is written below, so the terminator set here is what makes the
    // message a valid empty string.
    buffer[0] = '\0';
    if (format != nullptr)
        vsnprintf(buffer, sizeof(buffer), format, args);
    // A class that was not found still has to end in an exception, since callers rely on not
    // getting control back; System.Exception then carries the same message.
    if (exceptionClass == nullptr)
        exceptionClass = managed::FindExceptionClass("System", "Exception");
    managed::Raise(managed::CreateException(exceptionClass, buffer));
}

// Image 0 of the manager is tried first. The search by name covers the time when there is no
// manager or that image is not loaded. If both fail the result is null, which RaiseWithClass turns
// into System.Exception.
managed::Class* EngineExceptionClass()
{
    MonoManager* manager = GetMonoManagerPtr();
    managed::Image* image = manager != nullptr ? manager->GetAssemblyImage(0) : nullptr;
    if (image == nullptr)
        image = managed::Image::Find("VelmoEngine");
    return image != nullptr ? managed::FindExceptionClass("VelmoEngine", "VelmoException", image) : nullptr;
}
} // namespace

// A macro because va_start must run in the variadic function itself. The user's last named
// parameter has to be called format, and the locals declared here allow one use per scope.
#define VELMO_RAISE_WITH(classExpression)              \
    va_list args;                                      \
    va_start(args, format);                            \
    managed::Class* exceptionClass = (classExpression); \
    RaiseWithClass(exceptionClass, format, args)

void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
{
    // Null names become empty strings, so the lookup and the string conversion never see a null
    // pointer.
    VELMO_RAISE_WITH(managed::FindExceptionClass(nameSpace != nullptr ? nameSpace : "", className != nullptr ? className : ""));
}

void RaiseSystemException(const char* className, const char* format, ...)
{
    VELMO_RAISE_WITH(managed::FindExceptionClass("System", className != nullptr ? className : ""));
}

void RaiseEngineException(const char* format, ...)
{
    VELMO_RAISE_WITH(EngineExceptionClass());
}

void RaiseOutOfRangeException(const char* format, ...)
{
    VELMO_RAISE_WITH(managed::FindExceptionClass("System", "IndexOutOfRangeException"));
}

void RaiseNullReferenceExceptionWithMessage(const char* format, ...)
{
    VELMO_RAISE_WITH(managed::FindExceptionClass("System", "NullReferenceException"));
}

void RaiseArgumentException(const char* format, ...)
{
    VELMO_RAISE_WITH(managed::FindExceptionClass("System", "ArgumentException"));
}

void RaiseSecurityException(const char* format, ...)
{
    VELMO_RAISE_WITH(managed::FindExceptionClass("System.Security", "SecurityException"));
}

void RaiseNullReferenceException()
{
    managed::Raise(managed::CreateException(managed::FindExceptionClass("System", "NullReferenceException"), ""));
}

void RaiseNullReferenceExceptionForCheck()
{
    // The text is passed as it stands, without formatting, so it needs no argument list.
    managed::Raise(managed::CreateException(managed::FindExceptionClass("System", "NullReferenceException"), "(null)"));
}

// --- Exception reports -----------------------------------------------------------------------------

namespace
{
// Parses the "(at file:line" entry starting at the given "(at ".
bool ParseAtEntry(const std::string& text, size_t at, std::string& file, int& line, size_t& next)
{
    size_t start = at + 4;
    size_t colon = text.find(':', start);
    if (colon == std::string::npos)
        return false;
    file = text.substr(start, colon - start);
    // Forward slashes only, because the caller tells absolute from relative paths by a leading
    // '/'.
    for (char& c : file)
        if (c == '\\')
            c = '/';
    line = atoi(text.c_str() + colon + 1);
    // The next search resumes behind the colon, so the same entry is not found twice.
    next = colon + 1;
    return true;
}
} // namespace

void ExtractStackTraceFileAndLine(const char* stackTrace, std::string& file, int& line)
{
    if (stackTrace == nullptr)
        return;
    std::string text = stackTrace;
    size_t at = text.find("(at ");
    std::string firstFile;
    int firstLine = 0;
    size_t next = 0;
    if (at == std::string::npos || !ParseAtEntry(text, at, firstFile, firstLine, next))
        return;
    // The first entry is the answer unless the loop below finds a better one, so an outside path
    // is still reported when no relative path follows.
    file = firstFile;
    line = firstLine;
    const std::string& current = GetBaseDirectory();
    // A plain prefix test. With the base directory "/proj", "/proj/A.cs" is kept at once, as is
    // the relative "Assets/A.cs", while "/usr/B.cs" goes on to the loop.
    bool insideCurrent = !current.empty() && firstFile.compare(0, current.size(), current) == 0;
    if (insideCurrent || firstFile.empty() || firstFile[0] != '/')
        return;
    // Absolute outside the current directory: prefer the first relative entry.
    for (at = text.find("(at ", next); at != std::string::npos; at = text.find("(at ", next))
    {
        // Parsed into locals so that skipped absolute entries do not overwrite the first entry
        // already stored in the outputs.
        std::string otherFile;
        int otherLine = 0;
        if (!ParseAtEntry(text, at, otherFile, otherLine, next))
            break;
        if (otherFile.empty() || otherFile[0] != '/')
        {
            file = otherFile;
            line = otherLine;
            return;
        }
    }
}

ScriptingExceptionInfo ExtractExceptionInfo(managed::Exception* exception)
{
    ScriptingExceptionInfo info;
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (exception == nullptr || manager == nullptr || manager->GetCommonClasses().extractStringFromExceptionInternal == nullptr)
        return info;

    // (exception, out message, out stack trace): the out strings come back as records of Ref<String>.
    VelmoEngine::OutString message, stackTrace;
    const managed::Class* outClass = managed::ClassOf<VelmoEngine::OutString>();
    // The two records refer to the local message and stackTrace, which the managed method fills
    // in; both must therefore stay in scope until after the call.
    managed::Value arguments[3] = {managed::Value::FromObject(managed::Ref<managed::Object>(exception)),
                                   managed::Value::Record(&message, outClass),
                                   managed::Value::Record(&stackTrace, outClass)};
    ScriptingExceptionRef thrown;
    InvokeScriptingMethod(*manager->GetCommonClasses().extractStringFromExceptionInternal, nullptr,
                          std::span<const managed::Value>(arguments, 3), &thrown);
    // The extraction is managed code and can throw as well. That second exception is only logged
    // by class name, and the caller gets the empty record instead of another extraction attempt.
    if (thrown)
    {
        std::string text = "Couldn't extract exception string from exception (another exception of class '";
        text += thrown->GetClass() != nullptr ? thrown->GetClass()->GetName() : "";
        text += "' was thrown while processing the stack trace)";
        ErrorString(text.c_str());
        return info;
    }
    info.message = ScriptingStringToStdString(message.value.Get());
    info.rawStackTrace = ScriptingStringToStdString(stackTrace.value.Get());
    // With no trace, file stays empty and line keeps its default of -1.
    if (!info.rawStackTrace.empty())
    {
        CallPostprocessStacktrace(info.rawStackTrace.c_str(), info.stackTrace);
        // The position comes from the post-processed trace, not the raw one, so it matches the
        // text in info.stackTrace.
        ExtractStackTraceFileAndLine(info.stackTrace.c_str(), info.file, info.line);
    }
    return info;
}
