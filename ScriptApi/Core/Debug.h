#pragma once

// Logging for scripts: Debug hands messages to the engine's log with a level and an optional context object;
// UnhandledExceptionHandler logs exceptions that no script caught; VelmoException is the API's own exception.

#include "ScriptApi/Core/Object.h"

#include "Platform/Managed/Exception.h"
#include "Platform/Managed/MemberLists.h"

#include <string_view>

namespace VelmoEngine {

class Debug : public managed::Object
{
    VELMO_MEMBERS(Debug)
    VELMO_OVERLOADS(Log, void(managed::Ref<managed::Object>), void(managed::Ref<managed::Object>, managed::Ref<VelmoEngine::Object>))
    VELMO_OVERLOADS(LogError, void(managed::Ref<managed::Object>), void(managed::Ref<managed::Object>, managed::Ref<VelmoEngine::Object>))
    VELMO_OVERLOADS(LogWarning, void(managed::Ref<managed::Object>), void(managed::Ref<managed::Object>, managed::Ref<VelmoEngine::Object>))
    VELMO_OVERLOADS(LogException, void(managed::Ref<managed::Exception>),
        void(managed::Ref<managed::Exception>, managed::Ref<VelmoEngine::Object>))
    VELMO_METHODS(Break)
    VELMO_GETTERS(isDebugBuild)

public:
    // Levels passed to the engine.
    static constexpr int32_t kLevelLog = 0;
    static constexpr int32_t kLevelWarning = 1;
    static constexpr int32_t kLevelError = 2;

    // The text of a message object: a null message logs kNullMessageText (Log, one-argument LogError).
    static constexpr std::string_view kNullMessageText = "Null";

    static void Log(managed::Ref<managed::Object> message);
    static void Log(managed::Ref<managed::Object> message, managed::Ref<VelmoEngine::Object> context);
    static void LogError(managed::Ref<managed::Object> message);
    // NullReferenceException for a null message, before anything is logged.
    static void LogError(managed::Ref<managed::Object> message, managed::Ref<VelmoEngine::Object> context);
    // NullReferenceException for a null message, before anything is logged.
    static void LogWarning(managed::Ref<managed::Object> message);
    static void LogWarning(managed::Ref<managed::Object> message, managed::Ref<VelmoEngine::Object> context);
    // An error entry with the exception's description and stack text.
    static void LogException(managed::Ref<managed::Exception> exception);
    static void LogException(managed::Ref<managed::Exception> exception, managed::Ref<VelmoEngine::Object> context);
    // Text forms for C++ callers.
    static void Log(std::string_view message) { Log(managed::Ref<managed::Object>(managed::String::FromUtf8(message))); }
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);

    static void Break();
    static bool get_isDebugBuild();

private:
    static void Internal_Log(int32_t level, managed::Ref<managed::String> msg, managed::Ref<VelmoEngine::Object> context);
};

// The API's exception class; its result code is 0x80004003.
class VelmoException : public managed::Exception
{
    VELMO_MEMBERS(VelmoException)
    VELMO_FIELDS(0, m_HResult)

public:
    static constexpr int32_t kResultCode = static_cast<int32_t>(0x80004003u);
    static constexpr std::string_view kDefaultMessage = "A VelmoEngine exception occurred.";

    VelmoException() : managed::Exception(kDefaultMessage) {}
    explicit VelmoException(std::string_view message, managed::Ref<managed::Exception> inner = nullptr)
        : managed::Exception(message, std::move(inner))
    {
    }

    int32_t m_HResult = kResultCode;
};

class UnhandledExceptionHandler : public managed::Object
{
    VELMO_MEMBERS(UnhandledExceptionHandler)
    VELMO_METHODS(RegisterUECatcher, HandleUnhandledException)

public:
    static constexpr std::string_view kUnhandledTitle = "Unhandled Exception: ";
    static constexpr std::string_view kInnerTitle = "Inner Exception: ";

    // Subscribes HandleUnhandledException to the runtime's unhandled-exception event (each call once more).
    static void RegisterUECatcher();
    // Logs exceptionObject when it is an exception (with its inner exceptions), then always hands over to the
    // engine's handler.
    static void HandleUnhandledException(managed::Ref<managed::Object> sender,
                                         managed::Ref<managed::Object> exceptionObject);
    // One error entry per exception, outermost first.
    static void PrintException(std::string_view title, managed::Exception* exception);
    static int32_t GetSubscriptionCount();

private:
    static void NativeUnhandledExceptionHandler();
};

} // namespace VelmoEngine
