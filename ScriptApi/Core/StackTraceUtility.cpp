/*
 * Builds stack texts from frames and cleans finished ones. Captures go through CaptureFormatted
 * into FormatStackTrace, which writes one line per usable frame; exception extraction walks the
 * chain of inner exceptions, joins their stack texts and appends such a capture.
 * PostprocessStacktrace works on text alone: it splits it into lines, drops or rewrites them, and
 * joins the rest. The shared state is s_ProjectFolder, read afresh for each text, so
 * SetProjectFolder has to run before paths can come out shortened.
 */
#include "ScriptApi/Core/StackTraceUtility.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Core/Object.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Class.h"

#include <string>
#include <string_view>
#include <vector>

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
using managed::String;

namespace {

constexpr std::string_view kNullExceptionMessage = "ExtractStringFromExceptionInternal called with null exception";
constexpr std::string_view kNotAnExceptionMessage =
    "ExtractStringFromExceptionInternal called with an exception object that was not of type Exception";
constexpr std::string_view kRethrowPrefix = "Rethrow as ";
// Frames from here on belong to the editor's play loop, never to the script.
constexpr std::string_view kEditorFramePrefix = "VelmoEditor.EditorApplication:InternalRunPlayFrame";
// Must match the start of the file part that FormatStackTrace writes, since PostprocessStacktrace
// cuts engine lines at this marker.
constexpr std::string_view kFileMarker = " (at";
constexpr std::string_view kSystemPrefixes[] = {"VelmoEngine.", "VelmoEditor.",  "System.",
                                                "VelmoScript.Lang.", "VelmoLib.", "VelmoEngine.SetupCoroutine"};

// These checks pin the lengths of the matched texts, so an edit that adds or loses a character
// stops the build. They do not notice a change that keeps the length.
static_assert(kNullExceptionMessage.size() == 61);
static_assert(kNotAnExceptionMessage.size() == 97);
static_assert(kRethrowPrefix.size() == 11);
static_assert(kEditorFramePrefix.size() == 50);
static_assert(kSystemPrefixes[3].size() == 17 && kSystemPrefixes[4].size() == 9);
static_assert(managed::kStackUnknownMethod.size() == 29 && managed::kStackFileWithoutInfo.size() == 25);
static_assert(managed::kStackManagedToNativeWrapper.size() == 27 && managed::kStackDelegateInvokeWrapper.size() == 25);
static_assert(managed::kStackFileIntroducer.size() == 5);


// substr clamps to the text's length, so a text shorter than the prefix compares unequal instead
// of throwing. An empty prefix matches every text.
bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// A fixed ASCII set, independent of the locale; bytes of multi-byte UTF-8 characters do not count
// as blank.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The result is a view into the caller's buffer and must not outlive it. A text of blanks gives an
// empty view.
std::string_view Trim(std::string_view text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

void RemoveAll(std::string& text, std::string_view what)
{
    // An empty search text is found at every position and erases nothing, so the loop would not
    // end. The project folder is empty until one is set.
    if (what.empty())
        return;
    // The search resumes where the erased text began, so a match formed across the gap stays:
    // removing "ab" from "aabb" leaves "ab".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

bool IsSystemLine(std::string_view line)
{
    for (std::string_view prefix : kSystemPrefixes)
        if (StartsWith(line, prefix))
            return true;
    return false;
}

// Frames to leave out of a trace captured here: the frame of the managed method itself when the engine invoked it
// (Method::Invoke pushed one); a direct C++ call pushed none.
int SelfFrames(std::string_view methodName)
{
    // Reads the frame on top at the moment of the call, so call it straight from the method being
    // named. The name must equal the registered method name exactly.
    const managed::StackFrame* top = managed::GetTopFrame();
    if (!top || !top->method)
        return 0;
    const managed::Class* klass = top->method->GetDeclaringClass();
    return klass == managed::ClassOf<StackTraceUtility>() && top->method->GetName() == methodName ? 1 : 0;
}

std::string FormatStackTrace(const managed::StackTrace& stackTrace)
{
    const std::string projectFolder = StackTraceUtility::ProjectFolderUtf8();
    std::string text;
    text.reserve(255);
    for (int32_t i = 0; i < stackTrace.GetFrameCount(); ++i)
    {
        const managed::StackTraceFrame* frame = stackTrace.GetFrame(i);
        // A frame without a method or a class gives no line, so the text can have fewer lines than
        // the trace has frames.
        if (!frame || !frame->method)
            continue;
        const managed::Class* klass = frame->declaringClass ? frame->declaringClass : frame->method->GetDeclaringClass();
        if (!klass)
            continue;
        if (!klass->GetNamespace().empty())
        {
            text += klass->GetNamespace();
            text += '.';
        }
        text += klass->GetName();
        text += ':';
        text += frame->method->GetName();
        text += '(';
        for (int p = 0; p < frame->method->GetParameterCount(); ++p)
        {
            if (p > 0)
                text += ", ";
            const managed::Class* parameter = frame->method->GetParameterClass(p);
            text += parameter ? parameter->GetName() : std::string("Object");
        }
        text += ')';
        // Debug's own frames carry no file, so the first source location in a log text is its caller's.
        const bool isDebugClass = klass->GetName() == "Debug" && klass->GetNamespace() == "VelmoEngine";
        if (!frame->file.empty() && !isDebugClass)
        {
            std::string_view file = frame->file;
            // Only the folder's own characters go: with folder "/proj/" the file
            // "/proj/Assets/A.cs" becomes "Assets/A.cs", but with "/proj" it keeps a leading
            // slash.
            if (!projectFolder.empty() && StartsWith(file, projectFolder))
                file.remove_prefix(projectFolder.size());
            text += " (at ";
            text += file;
            text += ':';
            text += std::to_string(frame->line);
            text += ')';
        }
        text += '\n';
    }
    return text;
}

std::string CaptureFormatted(int skipFrames)
{
    // The second argument asks for file information, without which no line could get its file
    // part. A null trace gives "".
    Ref<managed::StackTrace> trace = managed::StackTrace::Capture(skipFrames, true);
    return trace.Get() ? FormatStackTrace(*trace) : std::string();
}

} // namespace

Ref<String> StackTraceUtility::s_ProjectFolder;

std::string StackTraceUtility::ProjectFolderUtf8()
{
    return detail::Utf8(s_ProjectFolder.Get());
}

void StackTraceUtility::SetProjectFolder(Ref<String> folder)
{
    s_ProjectFolder = std::move(folder);
}

Ref<String> StackTraceUtility::ExtractStackTrace()
{
    return detail::Str(CaptureFormatted(SelfFrames("ExtractStackTrace")));
}

Ref<String> StackTraceUtility::ExtractFormattedStackTrace(Ref<managed::StackTrace> stackTrace)
{
    return detail::Str(stackTrace.Get() ? FormatStackTrace(*stackTrace) : std::string());
}

Ref<String> StackTraceUtility::ExtractStringFromException(Ref<managed::Object> exception)
{
    OutString message, stackTrace;
    // Both slots are supplied, so both parts get filled; an ArgumentException for a bad argument
    // passes through to the caller.
    ExtractStringFromExceptionInternal(std::move(exception), &message, &stackTrace);
    std::string text = detail::Utf8(message.value.Get());
    text += '\n';
    text += detail::Utf8(stackTrace.value.Get());
    return detail::Str(text);
}

void StackTraceUtility::ExtractStringFromExceptionInternal(Ref<managed::Object> exceptionObject, OutString* message,
                                                           OutString* stackTrace)
{
    // Tested before the cast because dynamic_cast of null also gives null, and null would then be
    // reported with the message for a wrong type.
    if (!exceptionObject.Get())
        detail::ThrowNew<managed::ArgumentException>(kNullExceptionMessage);
    auto* exception = dynamic_cast<managed::Exception*>(exceptionObject.Get());
    if (!exception)
        detail::ThrowNew<managed::ArgumentException>(kNotAnExceptionMessage);

    const std::string ownStack = exception->GetStackTextUtf8();
    std::string builder;
    builder.reserve(ownStack.empty() ? 512 : ownStack.size() * 2);

    std::string description;
    std::string trace;
    // Runs from the outermost exception inwards and puts each stack in front of the text so far,
    // so the innermost comes first. Outer A "a" with stack SA around inner B "b" with stack SB
    // gives "SB", "Rethrow as A: a", "SA" on successive lines, and the description "B: b".
    for (managed::Exception* e = exception; e; e = e->GetInnerException().Get())
    {
        const std::string stack = e->GetStackTextUtf8();
        trace = trace.empty() ? stack : stack + "\n" + trace;

        const managed::Class* klass = e->GetClass();
        std::string current = klass ? klass->GetName() : std::string("Exception");
        const std::string text = e->GetMessageUtf8();
        // A message of blanks is left out along with its colon; otherwise the message is added
        // untrimmed.
        if (!Trim(text).empty())
            current += ": " + text;
        // Overwritten on each pass, so the innermost exception supplies the final message.
        description = current;

        // The rethrow line heads the outer exception's stack, and the inner stack goes in front of
        // it on the next pass. The innermost exception gets no such line.
        if (e->GetInnerException().Get())
            trace = std::string(kRethrowPrefix) + current + "\n" + trace;
    }
    builder += trace;
    builder += '\n';
    // The exceptions' own stacks are followed by the stack of the place where the text is being
    // extracted.
    builder += CaptureFormatted(SelfFrames("ExtractStringFromExceptionInternal"));

    // Either out slot may be null and is then skipped.
    if (message)
        message->value = detail::Str(description);
    if (stackTrace)
        stackTrace->value = detail::Str(builder);
}

Ref<String> StackTraceUtility::PostprocessStacktrace(Ref<String> oldString, bool stripEngineInternalInformation)
{
    if (!oldString.Get())
        return detail::Str("");
    const bool strip = stripEngineInternalInformation;
    const std::string text = oldString->ToUtf8();
    const std::string projectFolder = StackTraceUtility::ProjectFolderUtf8();

    // The pieces are views into text, which must stay unchanged while they are in use. There is at
    // least one piece, even for an empty text, so pieces.size() - 1 below cannot wrap around.
    std::vector<std::string_view> pieces;
    for (size_t start = 0;;)
    {
        const size_t end = text.find('\n', start);
        pieces.push_back(Trim(std::string_view(text).substr(start, end == std::string::npos ? std::string::npos
                                                                                              : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    std::string builder;
    builder.reserve(text.size());
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        std::string_view view = pieces[i];
        if (view.empty())
            continue;
        if (StartsWith(view, managed::kStackUnmanagedFrameMarker))
            continue;
        // Has to come before the engine-line test: this prefix also counts as a system line, and
        // one followed by another system line would be skipped there without ending the text.
        if (strip && StartsWith(view, kEditorFramePrefix))
            break;
        // The index test protects the look at pieces[i + 1], so the last piece is not reduced.
        // Lines "VelmoEngine.A:X() (at a:1)", "VelmoEngine.B:Y() (at b:2)", "Game.C:Z() (at c:3)"
        // become "VelmoEngine.B:Y()" and "Game.C:Z() (at c:3)". The look-ahead sees unfiltered
        // pieces, so an empty line between two system lines ends the run and both stay.
        if (strip && i < pieces.size() - 1 && IsSystemLine(view))
        {
            // Of a run of engine or library lines only the last stays, without its file part.
            if (IsSystemLine(pieces[i + 1]))
                continue;
            const size_t marker = view.find(kFileMarker);
            if (marker != std::string_view::npos)
                view = view.substr(0, marker);
        }
        // Wrapper and unknown-method lines go whether or not stripping was asked for.
        if (view.find(managed::kStackManagedToNativeWrapper) != std::string_view::npos ||
            view.find(managed::kStackDelegateInvokeWrapper) != std::string_view::npos ||
            view.find(managed::kStackUnknownMethod) != std::string_view::npos)
            continue;
        if (strip && view.size() >= 2 && view.front() == '[' && view.back() == ']')
            continue;

        std::string piece(view);
        if (StartsWith(piece, "at "))
            piece.erase(0, 3);
        // Cuts the first bracketed hex offset, such as "[0x00012]", but not the spaces around it,
        // so two spaces can meet there. Without a closing bracket the line stays as it is.
        if (const size_t open = piece.find("[0x"); open != std::string::npos)
        {
            const size_t close = piece.find(']', open);
            if (close != std::string::npos)
                piece.erase(open, close - open + 1);
        }
        RemoveAll(piece, managed::kStackFileWithoutInfo);
        // Done before the backslashes are turned, so the folder must be spelled with the same
        // separators as the raw text.
        RemoveAll(piece, projectFolder);
        for (char& c : piece)
            if (c == '\\')
                c = '/';
        // The last introducer is taken, as earlier text might contain the same characters. The
        // closing bracket goes at the end of the line, so the file part must be the last thing on
        // it.
        if (const size_t at = piece.rfind(managed::kStackFileIntroducer); at != std::string::npos)
        {
            piece.replace(at, managed::kStackFileIntroducer.size(), " (at ");
            piece += ')';
        }
        builder += piece;
        builder += '\n';
    }
    return detail::Str(builder);
}

bool StackTraceUtility::IsSystemStacktraceType(Ref<managed::Object> name)
{
    // Null and a wrong type raise different managed exceptions, so null is tested before the cast.
    if (!name.Get())
        ThrowNullReference();
    auto* line = dynamic_cast<String*>(name.Get());
    if (!line)
        ThrowInvalidCast(name.Get(), managed::GetCoreClasses().string);
    // The line is not trimmed, so leading blanks make the answer false. The temporary string lives
    // until the call returns, which keeps the view valid.
    return IsSystemLine(line->ToUtf8());
}

// Registers the class under the names in its member list; SelfFrames compares against those names,
// so renaming a method means changing the string it passes too.
void DeclareStackTraceUtility(managed::Image& image)
{
    using T = StackTraceUtility;
    ClassBuilder<T>(image, kNs, "StackTraceUtility", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
