#pragma once

// StackTraceUtility: turns the runtime's call stacks and exceptions into the text the engine's log shows. The
// engine calls ExtractStackTrace, ExtractStringFromExceptionInternal, PostprocessStacktrace and SetProjectFolder
// by name. A frame line reads "Namespace.Class:Method(ParamType, ParamType) (at file:line)\n".

#include "Platform/Managed/Object.h"
#include "Platform/Managed/StackTrace.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <string>

namespace VelmoEngine {


// A managed "out string" slot: the engine passes the address of one per out parameter.
struct OutString
{
    managed::Ref<managed::String> value;
};

class StackTraceUtility : public managed::Object
{
    VELMO_MEMBERS(StackTraceUtility)
    VELMO_STATIC_FIELD_AS(0, s_ProjectFolder, "projectFolder")
    VELMO_METHODS(SetProjectFolder, ExtractStackTrace, ExtractFormattedStackTrace, ExtractStringFromException,
        ExtractStringFromExceptionInternal, PostprocessStacktrace, IsSystemStacktraceType)
public:
    // The prefix removed from file names (empty: nothing is removed). Set once at start-up.
    static void SetProjectFolder(managed::Ref<managed::String> folder);

    // The caller's stack, without this method's frame, with file information.
    static managed::Ref<managed::String> ExtractStackTrace();
    // Null gives "".
    static managed::Ref<managed::String> ExtractFormattedStackTrace(managed::Ref<managed::StackTrace> stackTrace);
    // The message line, a line feed, then the stack text of an exception and its inner exceptions.
    static managed::Ref<managed::String> ExtractStringFromException(managed::Ref<managed::Object> exception);
    // Throws ArgumentException for a null or non-exception argument.
    static void ExtractStringFromExceptionInternal(managed::Ref<managed::Object> exceptionObject, OutString* message,
                                                   OutString* stackTrace);
    // Cleans a raw stack text (null gives ""); with stripEngineInternalInformation, engine and library frames
    // are reduced to the last of each run and editor frames end the text.
    static managed::Ref<managed::String> PostprocessStacktrace(managed::Ref<managed::String> oldString,
                                                               bool stripEngineInternalInformation);
    // True when a frame line belongs to engine or class-library code; InvalidCastException for a non-string.
    static bool IsSystemStacktraceType(managed::Ref<managed::Object> name);

    // The project folder as UTF-8 ("" when none was set).
    static std::string ProjectFolderUtf8();

    // The static field behind SetProjectFolder; null reads as "" (no string is made at static initialisation).
    static managed::Ref<managed::String> s_ProjectFolder;
};

} // namespace VelmoEngine
