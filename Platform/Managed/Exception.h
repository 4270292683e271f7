#pragma once

#include "Platform/Managed/Object.h"
#include "Platform/Managed/SourceLocation.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace managed {

class Class;
class Image;

// The result code of System.Exception; a subclass sets its own in its constructors (SetHResult).
inline constexpr int32_t kExceptionResultCode = static_cast<int32_t>(0x80131500u);

// "System.Exception" of the core library: message, inner exception and the raw stack text that Throw captures
// (format in StackTrace.h). Managed properties "get_Message", "get_InnerException", "get_StackTrace".
class Exception : public Object
{
    VELMO_MEMBERS(Exception)
    VELMO_FIELD_AS(0, m_Message, "_message")
    VELMO_FIELD_AS(0, m_InnerException, "_innerException")
    VELMO_FIELD_AS(0, m_StackTrace, "_stackTraceString")
    VELMO_FIELD_AS(0, m_HResult, "_HResult")
    VELMO_PROPERTY_AS("Message", &VelmoListsOwner::GetMessage, nullptr)
    VELMO_PROPERTY_AS("InnerException", &VelmoListsOwner::GetInnerException, nullptr)
    VELMO_PROPERTY_AS("StackTrace", &VelmoListsOwner::GetStackText, nullptr)
    VELMO_PROPERTY_AS("HResult", &VelmoListsOwner::GetHResult, &VelmoListsOwner::SetHResult)

public:
    Exception() = default;
    explicit Exception(std::string_view message, Ref<Exception> inner = nullptr);

    // The message; null when none was given.
    const Ref<String>& GetMessage() const { return m_Message; }
    // The message as UTF-8, empty when none.
    std::string GetMessageUtf8() const;
    void SetMessage(Ref<String> message) { m_Message = std::move(message); }

    const Ref<Exception>& GetInnerException() const { return m_InnerException; }
    void SetInnerException(Ref<Exception> inner) { m_InnerException = std::move(inner); }

    // Raw stack text captured when it was last thrown; empty when never thrown.
    std::string GetStackTextUtf8() const;
    const Ref<String>& GetStackText() const { return m_StackTrace; }
    void SetStackText(std::string_view utf8);

    // The result code (field "_HResult", property "HResult").
    int32_t GetHResult() const { return m_HResult; }
    void SetHResult(int32_t code) { m_HResult = code; }

private:
    friend void DeclareCoreExceptionClasses(Image& corlib);
    Ref<String> m_Message;
    Ref<Exception> m_InnerException;
    Ref<String> m_StackTrace;
    int32_t m_HResult = kExceptionResultCode;
};

// The corlib exception classes the runtime and the bridge raise. Each has a default constructor (for
// CreateException) and the (message, inner) constructor of Exception.
class SystemException : public Exception { public: using Exception::Exception; };
class NullReferenceException : public SystemException { public: using SystemException::SystemException; };
class ArgumentException : public SystemException { public: using SystemException::SystemException; };
class ArgumentNullException : public ArgumentException { public: using ArgumentException::ArgumentException; };
class IndexOutOfRangeException : public SystemException { public: using SystemException::SystemException; };
class InvalidOperationException : public SystemException { public: using SystemException::SystemException; };
class InvalidCastException : public SystemException { public: using SystemException::SystemException; };
class NotSupportedException : public SystemException { public: using SystemException::SystemException; };
class NotImplementedException : public SystemException { public: using SystemException::SystemException; };
class MissingMemberException : public SystemException { public: using SystemException::SystemException; };
class MissingMethodException : public MissingMemberException { public: using MissingMemberException::MissingMemberException; };
// Raised by composite formatting for a bad format item or format specifier.
class FormatException : public SystemException { public: using SystemException::SystemException; };
// "System.Security.SecurityException".
class SecurityException : public SystemException { public: using SystemException::SystemException; };

// Declares the classes above in the core library image; GetCoreClasses calls it once, so ClassOf<T>() and New<T>()
// work for them without any registration call.
void DeclareCoreExceptionClasses(Image& corlib);

// The C++ exception that carries a managed exception through managed code and bindings up to the next noexcept
// boundary (Method::Invoke, a direct entry). what() is "Class: message".
class ThrownException : public std::exception
{
public:
    explicit ThrownException(Ref<Exception> exception);
    const Ref<Exception>& GetException() const { return m_Exception; }
    const char* what() const noexcept override { return m_What.c_str(); }

private:
    Ref<Exception> m_Exception;
    std::string m_What;
};

// Throws exception from managed code: marks the innermost frame's line with where, stores the raw stack text in
// the exception, then throws a ThrownException. A null exception throws a NullReferenceException instead.
[[noreturn]] void Throw(Ref<Exception> exception, SourceLocation where = SourceLocation::Current());

// The same for engine and runtime code that raises an exception in its managed caller (bindings, bounds checks):
// the frames keep the lines that managed code marked.
[[noreturn]] void Raise(Ref<Exception> exception);

// A new exception of exceptionClass (System.Exception or a class derived from it) with the message; null, with
// an error, when the class is not an exception class or cannot be created.
Ref<Exception> CreateException(const Class* exceptionClass, std::string_view message);

// The exception class namespace.name in image (null: the core library image); null when absent or when the class
// does not derive from System.Exception.
Class* FindExceptionClass(std::string_view nameSpace, std::string_view name, const Image* image = nullptr);

// Turns whatever is being handled in a catch block into a managed exception: a ThrownException gives its
// exception, a std::exception a System.Exception with its what(), anything else a System.Exception
// "Unknown C++ exception". Call only inside a catch block; the stack text is captured when the exception had none.
Ref<Exception> CurrentExceptionAsManaged() noexcept;

} // namespace managed
