/*
 * Turns script log requests into engine log calls and reports exceptions that reached the top
 * uncaught. The Debug overloads first reduce their argument to a string, then meet in
 * Internal_Log, which passes level, text and context to the engine. The unhandled-exception path
 * uses the same route: HandleUnhandledException walks the exception chain through Debug::LogError
 * and then calls the engine's own handler. The only state kept here is an atomic count of
 * subscriptions.
 */
#include "ScriptApi/Core/Debug.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Core/DebugCalls.h"
#include "ScriptApi/Core/StackTraceUtility.h"

#include "Platform/Managed/ClassBuilder.h"

#include <atomic>

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Type;
using managed::Ref;
using managed::String;
namespace ec = EngineCall;

namespace {

// Text of a message: the placeholder for null, else its ToString.
Ref<String> MessageText(managed::Object* message)
{
    if (!message)
        return detail::Str(Debug::kNullMessageText);
    return detail::ToStringOf(message);
}

// ToString without a null test: a null message is a NullReferenceException.
Ref<String> MessageToString(managed::Object* message)
{
    if (!message)
        ThrowNullReference();
    return detail::ToStringOf(message);
}

// Relaxed ordering is enough because the count guards no other data. Repeated registrations are
// not merged: three calls give 3.
std::atomic<int32_t> s_UECatcherSubscriptions{0};

} // namespace

void Debug::Internal_Log(int32_t level, Ref<String> msg, Ref<VelmoEngine::Object> context)
{
    ec::Debug_Internal_Log(level, msg.Get(), context.Get());
}

void Debug::Log(Ref<managed::Object> message)
{
    Internal_Log(kLevelLog, MessageText(message.Get()), nullptr);
}

void Debug::Log(Ref<managed::Object> message, Ref<VelmoEngine::Object> context)
{
    Internal_Log(kLevelLog, MessageText(message.Get()), std::move(context));
}

void Debug::LogError(Ref<managed::Object> message)
{
    Internal_Log(kLevelError, MessageText(message.Get()), nullptr);
}

// A null message throws here, while the one-argument form logs the placeholder text. The text is
// built as an argument, so the throw comes before the engine is called.
void Debug::LogError(Ref<managed::Object> message, Ref<VelmoEngine::Object> context)
{
    Internal_Log(kLevelError, MessageToString(message.Get()), std::move(context));
}

void Debug::LogWarning(Ref<managed::Object> message)
{
    Internal_Log(kLevelWarning, MessageToString(message.Get()), nullptr);
}

void Debug::LogWarning(Ref<managed::Object> message, Ref<VelmoEngine::Object> context)
{
    Internal_Log(kLevelWarning, MessageToString(message.Get()), std::move(context));
}

void Debug::LogWarning(std::string_view message)
{
    Internal_Log(kLevelWarning, detail::Str(message), nullptr);
}

void Debug::LogError(std::string_view message)
{
    Internal_Log(kLevelError, detail::Str(message), nullptr);
}

void Debug::LogException(Ref<managed::Exception> exception)
{
    // The null test lives in the two-argument form, so both forms throw alike.
    LogException(std::move(exception), nullptr);
}

void Debug::LogException(Ref<managed::Exception> exception, Ref<VelmoEngine::Object> context)
{
    if (!exception.Get())
        ThrowNullReference();
    // Exceptions share the level of LogError, so the level alone does not tell the two apart in
    // the log.
    Internal_Log(kLevelError, StackTraceUtility::ExtractStringFromException(exception), std::move(context));
}

void Debug::Break()
{
    ec::Debug_Break();
}

bool Debug::get_isDebugBuild()
{
    return ec::Debug_get_isDebugBuild();
}

void UnhandledExceptionHandler::RegisterUECatcher()
{
    // The runtime raises no unhandled-exception event yet; the count records the subscriptions for when it does.
    s_UECatcherSubscriptions.fetch_add(1, std::memory_order_relaxed);
}

int32_t UnhandledExceptionHandler::GetSubscriptionCount()
{
    return s_UECatcherSubscriptions.load(std::memory_order_relaxed);
}

void UnhandledExceptionHandler::HandleUnhandledException(Ref<managed::Object>, Ref<managed::Object> exceptionObject)
{
    // The cast yields null both for a null reference and for an object that is not an exception;
    // either way no entry is written and only the engine's handler runs.
    if (auto* exception = dynamic_cast<managed::Exception*>(exceptionObject.Get()))
        PrintException(kUnhandledTitle, exception);
    NativeUnhandledExceptionHandler();
}

void UnhandledExceptionHandler::PrintException(std::string_view title, managed::Exception* exception)
{
    // Outermost first, one error entry per exception; a loop rather than recursion so a long chain cannot
    // exhaust the stack.
    std::string_view currentTitle = title;
    // For an exception A with inner exception B, the first pass logs "Unhandled Exception: " plus
    // A's text and the second "Inner Exception: " plus B's; the walk ends when there is no inner
    // exception.
    for (managed::Exception* e = exception; e; e = e->GetInnerException().Get())
    {
        std::string text(currentTitle);
        // An exception without a description still gets an entry, made of the title alone.
        if (Ref<String> description = detail::ToStringOf(e); description.Get())
            text += description->ToUtf8();
        Debug::LogError(Ref<managed::Object>(detail::Str(text)));
        currentTitle = kInnerTitle;
    }
}

void UnhandledExceptionHandler::NativeUnhandledExceptionHandler()
{
    ec::UnhandledExceptionHandler_NativeUnhandledExceptionHandler();
}

void DeclareDebug(managed::Image& image)
{
    using D = Debug;
    ClassBuilder<D>(image, kNs, "Debug", managed::kClassSealed).Members();
    ClassBuilder<VelmoException>(image, kNs, "VelmoException")
        .Parent<managed::Exception>().Members();
    ClassBuilder<UnhandledExceptionHandler>(image, kNs, "UnhandledExceptionHandler", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
