/*
 * Connects scripts to the running application: levels, paths, settings, authorization, page script
 * and log reports. Most methods only forward to an engine call, converting enums to integers and
 * back. Two parts do real work here. Calls into the page are turned into script text by a
 * recursive writer that picks a form by the value's runtime type. The log handler sits in one
 * static slot guarded by a mutex; registering swaps the slot and then informs the engine, and a
 * report copies the slot before invoking it.
 */
#include "ScriptApi/Core/Application.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Core/ApplicationCalls.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Value.h"

#include <algorithm>
#include <mutex>
#include <string>

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
using managed::String;
namespace ec = EngineCall;

// Holds one handler: registering replaces the previous one and does not combine the two.
Ref<Application::LogCallback> Application::s_LogCallback;

namespace {

// Guards the copy and the assignment of the callback reference only: a Ref is not an atomic word, and the
// threaded callback is read on the reporting thread.
std::mutex s_LogCallbackMutex;

// Passing a null handler unregisters. After the swap, the parameter holds the previous handler,
// which is released when the function ends, outside the lock; a destructor run by that release may
// therefore register again without blocking on the mutex.
void SetLogCallback(Ref<Application::LogCallback> handler, bool threaded)
{
    // Must be read before the swap, since afterwards handler refers to the previous callback.
    const bool defined = handler.Get() != nullptr;
    {
        std::lock_guard<std::mutex> lock(s_LogCallbackMutex);
        Application::s_LogCallback.Swap(handler);
    }
    // The engine is told after the slot is filled, so a report it sends in response already finds
    // the new handler. The mutex is free by then, which lets such a report take it.
    ec::Application_SetLogCallbackDefined(defined, threaded);
}

// The target is given either as a name or as an index: callers with an index pass a null name,
// callers with a name pass -1 as the index.
Ref<AsyncOperation> LoadLevel(const String* name, int32_t index, bool additive, bool mustCompleteNextFrame)
{
    return As<AsyncOperation>(ec::Application_LoadLevelAsync(name, index, additive, mustCompleteNextFrame));
}

// The texts of page script (the lengths are the format's: 4, 2 per escape, 4, 10).
constexpr char16_t kNullLiteral[] = u"null";
// Reads as '\"' in the page: a double quote, escaped, between single quotes.
constexpr char16_t kEscapedQuoteCharacter[] = u"'\\\"'";
constexpr char16_t kArrayPrefix[] = u"new Array(";
constexpr char16_t kSeparator[] = u", ";
// The array size counts the terminating NUL, hence the subtraction: "null" takes 5 units and 5 - 1
// = 4.
static_assert(sizeof(kNullLiteral) / sizeof(char16_t) - 1 == 4);
static_assert(sizeof(kEscapedQuoteCharacter) / sizeof(char16_t) - 1 == 4);
static_assert(sizeof(kArrayPrefix) / sizeof(char16_t) - 1 == 10);
static_assert(sizeof(kSeparator) / sizeof(char16_t) - 1 == 2);

// Escapes for a double-quoted page-script literal; NUL and the two line separators a literal may not hold are
// dropped.
void AppendQuoted(std::u16string& out, const std::u16string& text)
{
    // Writes the surrounding quotes too, so callers add none. For example, the three characters
    // a"b become the six characters "a\"b". Units without a case are copied one by one, which
    // keeps surrogate pairs intact.
    out += u'"';
    for (char16_t c : text)
    {
        switch (c)
        {
        // The backslash must be doubled: left bare, it would combine with the character after it,
        // and at the end of the text it would escape the closing quote.
        case u'\\': out += u"\\\\"; break;
        case u'"': out += u"\\\""; break;
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case u'\0':
        case u'\u2028':
        case u'\u2029': break;
        default: out += c;
        }
    }
    out += u'"';
}

// Declared ahead because the two functions call each other: a list writes its elements through
// AppendJS, which comes back to AppendElements for a nested list.
void AppendJS(std::u16string& out, managed::Object* value);

template <class Element>
void AppendElements(std::u16string& out, int32_t count, const Element& element)
{
    // A list holding 1 and a list of 2 and 3 gives new Array(1, new Array(2, 3)); a count of 0
    // gives new Array().
    out += kArrayPrefix;
    for (int32_t i = 0; i < count; ++i)
    {
        if (i > 0)
            out += kSeparator;
        // The temporary reference returned by element(i) lives until the end of this statement, so
        // the raw pointer stays valid throughout the nested call.
        AppendJS(out, element(i).Get());
    }
    out += u')';
}

// The runtime's text of a value; its formatting is the invariant culture's ('.' whatever the device's locale).
std::u16string TextOf(managed::Object* value)
{
    // Boxed values are formatted as the single argument of "{0}"; other objects give their own
    // text, and a null text counts as empty.
    if (managed::GetBoxedValue(value) != nullptr)
    {
        const managed::Value args[] = {managed::Value::FromObject(Ref<managed::Object>(value))};
        return managed::Format(detail::Str("{0}").Get(), args)->GetChars();
    }
    Ref<String> text = detail::ToStringOf(value);
    return text.Get() ? text->GetChars() : std::u16string();
}

void AppendJS(std::u16string& out, managed::Object* value)
{
    // The first matching test wins: null, string, boxed character or number, list, and finally
    // plain text. A null is written as the bare word null, not as a quoted string.
    if (value == nullptr)
    {
        out += kNullLiteral;
        return;
    }
    if (const auto* text = dynamic_cast<const String*>(value))
    {
        AppendQuoted(out, text->GetChars());
        return;
    }
    if (const managed::Value* boxed = managed::GetBoxedValue(value))
    {
        const managed::Class* klass = value->GetClass();
        // Characters are handled before the number test because their code also sits in the int32
        // member. A boxed 'A' is therefore written as the string "A" and not as 65.
        if (klass != nullptr && klass == managed::ClassOf<char16_t>())
        {
            const char16_t c = static_cast<char16_t>(boxed->int32);
            // Any other character as a one-character string: a backslash or line break left bare would end
            // the page's literal early.
            if (c == u'"')
                out += kEscapedQuoteCharacter;
            else
                AppendQuoted(out, std::u16string(1, c));
            return;
        }
        // An enum value may be stored as an Int32 too. It is kept out of the number branch, so it
        // goes to the page as quoted text rather than as a bare number.
        const bool isEnum = klass != nullptr && klass->IsEnum();
        // Numbers are written without quotes: 5 gives 5, and 1.5 gives 1.5. A boxed value of
        // another kind returns from neither branch and falls through to the tests below.
        if ((boxed->kind == managed::ValueKind::Int32 && !isEnum) || boxed->kind == managed::ValueKind::Float ||
            boxed->kind == managed::ValueKind::Double)
        {
            out += TextOf(value);
            return;
        }
    }
    // Any list (arrays, ArrayList, every List<T>): its elements, boxed where they are values.
    if (const Ref<managed::IList> list = managed::As<managed::IList>(Ref<managed::Object>(value)))
    {
        // The lambda captures list by reference, which is sound because AppendElements uses it
        // only during this call.
        AppendElements(out, list->GetCount(), [&](int32_t i) { return list->GetItemObject(i); });
        return;
    }
    // Anything else goes as its text, a string.
    AppendQuoted(out, TextOf(value));
}

} // namespace

void Application::Quit() { ec::Application_Quit(); }
void Application::CancelQuit() { ec::Application_CancelQuit(); }
int32_t Application::get_loadedLevel() { return ec::Application_get_loadedLevel(); }
Ref<String> Application::get_loadedLevelName() { return ec::Application_get_loadedLevelName(); }
bool Application::get_isLoadingLevel() { return ec::Application_get_isLoadingLevel(); }
int32_t Application::get_levelCount() { return ec::Application_get_levelCount(); }

// The qualified name is needed: inside the class, a plain LoadLevel would find the member
// overloads and not the helper above. The blocking forms set mustCompleteNextFrame and discard the
// returned operation.
void Application::LoadLevel(int32_t index) { VelmoEngine::LoadLevel(nullptr, index, false, true); }
void Application::LoadLevel(Ref<String> name) { VelmoEngine::LoadLevel(name.Get(), -1, false, true); }
Ref<AsyncOperation> Application::LoadLevelAsync(int32_t index)
{
    // Differs from LoadLevel only in the last flag, and hands the operation to the caller.
    return VelmoEngine::LoadLevel(nullptr, index, false, false);
}
Ref<AsyncOperation> Application::LoadLevelAsync(Ref<String> levelName)
{
    return VelmoEngine::LoadLevel(levelName.Get(), -1, false, false);
}
// The additive forms set the third argument, both here and in the LoadLevelAdditive pair below.
Ref<AsyncOperation> Application::LoadLevelAdditiveAsync(int32_t index)
{
    return VelmoEngine::LoadLevel(nullptr, index, true, false);
}
Ref<AsyncOperation> Application::LoadLevelAdditiveAsync(Ref<String> levelName)
{
    return VelmoEngine::LoadLevel(levelName.Get(), -1, true, false);
}
void Application::LoadLevelAdditive(int32_t index) { VelmoEngine::LoadLevel(nullptr, index, true, true); }
void Application::LoadLevelAdditive(Ref<String> name) { VelmoEngine::LoadLevel(name.Get(), -1, true, true); }

float Application::GetStreamProgressForLevel(int32_t levelIndex)
{
    return ec::Application_GetStreamProgressForLevel(levelIndex);
}
// Unlike loading, which shares one engine call for both kinds of target, the streaming queries
// have separate calls for an index and for a name.
float Application::GetStreamProgressForLevel(Ref<String> levelName)
{
    return ec::Application_GetStreamProgressForLevelByName(levelName.Get());
}
int32_t Application::get_streamedBytes() { return ec::Application_get_streamedBytes(); }
bool Application::CanStreamedLevelBeLoaded(int32_t levelIndex)
{
    return ec::Application_CanStreamedLevelBeLoaded(levelIndex);
}
bool Application::CanStreamedLevelBeLoaded(Ref<String> levelName)
{
    return ec::Application_CanStreamedLevelBeLoadedByName(levelName.Get());
}

bool Application::get_isPlaying() { return ec::Application_get_isPlaying(); }
bool Application::get_isEditor() { return ec::Application_get_isEditor(); }
// Defined as the opposite of get_isEditor, so exactly one of the two is true for a given engine
// answer.
bool Application::get_isPlayer() { return !ec::Application_get_isEditor(); }
bool Application::get_isWebPlayer() { return ec::Application_get_isWebPlayer(); }
int32_t Application::get_platform() { return ec::Application_get_platform(); }
// The one-argument form passes a superSize of 0.
void Application::CaptureScreenshot(Ref<String> filename) { ec::Application_CaptureScreenshot(filename.Get(), 0); }
void Application::CaptureScreenshot(Ref<String> filename, int32_t superSize)
{
    ec::Application_CaptureScreenshot(filename.Get(), superSize);
}
bool Application::get_runInBackground() { return ec::Application_get_runInBackground(); }
void Application::set_runInBackground(bool value) { ec::Application_set_runInBackground(value); }
void Application::DontDestroyOnLoad(Ref<VelmoEngine::Object> target) { ec::Application_DontDestroyOnLoad(target.Get()); }

Ref<String> Application::get_dataPath() { return ec::Application_get_dataPath(); }
Ref<String> Application::get_streamingAssetsPath() { return ec::Application_get_streamingAssetsPath(); }
Ref<String> Application::get_persistentDataPath() { return ec::Application_get_persistentDataPath(); }
Ref<String> Application::get_temporaryCachePath() { return ec::Application_get_temporaryCachePath(); }
Ref<String> Application::get_srcValue() { return ec::Application_get_srcValue(); }
Ref<String> Application::get_absoluteURL() { return ec::Application_get_absoluteURL(); }
// Both spellings read the same engine value.
Ref<String> Application::get_absoluteUrl() { return ec::Application_get_absoluteURL(); }
Ref<String> Application::get_velmoVersion() { return ec::Application_get_velmoVersion(); }
int32_t Application::GetBuildVelmoVersion() { return ec::Application_GetBuildVelmoVersion(); }
int32_t Application::GetNumericVelmoVersion(Ref<String> version)
{
    return ec::Application_GetNumericVelmoVersion(version.Get());
}
bool Application::get_webSecurityEnabled() { return ec::Application_get_webSecurityEnabled(); }
Ref<String> Application::get_webSecurityHostUrl() { return ec::Application_get_webSecurityHostUrl(); }
void Application::OpenURL(Ref<String> url) { ec::Application_OpenURL(url.Get()); }
int32_t Application::get_targetFrameRate() { return ec::Application_get_targetFrameRate(); }
void Application::set_targetFrameRate(int32_t value) { ec::Application_set_targetFrameRate(value); }
int32_t Application::get_systemLanguage() { return ec::Application_get_systemLanguage(); }
ThreadPriority Application::get_backgroundLoadingPriority()
{
    // The cast does not check the range: the enum's values have to match the integers that the
    // engine uses, here and in the other enum conversions.
    return static_cast<ThreadPriority>(ec::Application_get_backgroundLoadingPriority());
}
void Application::set_backgroundLoadingPriority(ThreadPriority value)
{
    ec::Application_set_backgroundLoadingPriority(static_cast<int32_t>(value));
}
NetworkReachability Application::get_internetReachability()
{
    return static_cast<NetworkReachability>(ec::Application_get_internetReachability());
}

void Application::ExternalCall(Ref<String> functionName, Ref<managed::ArrayBase> args)
{
    // The call is first written out as one line of page script, then sent through the same engine
    // call that ExternalEval uses.
    Ref<String> script = BuildInvocationForArguments(std::move(functionName), std::move(args));
    ec::Application_Internal_ExternalCall(script.Get());
}

void Application::ExternalEval(Ref<String> script)
{
    // The conditional mixes a string with a temporary, so text is bound to a copy of its own that
    // lives to the end of the function. It stays valid when script is reassigned below.
    const std::u16string& text = script.Get() ? script->GetChars() : std::u16string();
    // Adds a closing semicolon only where one is missing: f() becomes f(); while f(); is left
    // alone. A null or empty script goes to the engine unchanged. Only the last character is
    // looked at, so text ending in a space gets a semicolon after that space.
    if (!text.empty() && text.back() != u';')
        script = detail::Str(text + u';');
    ec::Application_Internal_ExternalCall(script.Get());
}

Ref<String> Application::BuildInvocationForArguments(Ref<String> functionName, Ref<managed::ArrayBase> args)
{
    // The function name is written as it stands, without quotes or escapes. With the name f and
    // the arguments 1 and "a", the result is f(1, "a"); including the semicolon.
    std::u16string out = functionName.Get() ? functionName->GetChars() : std::u16string();
    out += u'(';
    // A null argument array counts as empty and gives an empty argument list, as in f();
    const int32_t count = args.Get() ? args->GetLength() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (i > 0)
            out += kSeparator;
        AppendJS(out, args->GetItemObject(i).Get());
    }
    out += u");";
    return detail::Str(out);
}

// A null value gives the four-character text null, not a null reference.
Ref<String> Application::ObjectToJSString(Ref<managed::Object> value)
{
    std::u16string out;
    AppendJS(out, value.Get());
    return detail::Str(out);
}

Ref<AsyncOperation> Application::RequestUserAuthorization(UserAuthorization mode)
{
    return As<AsyncOperation>(ec::Application_RequestUserAuthorization(static_cast<int32_t>(mode)));
}
bool Application::HasUserAuthorization(UserAuthorization mode)
{
    return ec::Application_HasUserAuthorization(static_cast<int32_t>(mode));
}
void Application::ReplyToUserAuthorizationRequest(bool reply)
{
    ec::Application_ReplyToUserAuthorizationRequest(reply, false);
}
UserAuthorization Application::GetUserAuthorizationRequestMode()
{
    return static_cast<UserAuthorization>(ec::Application_GetUserAuthorizationRequestMode_Internal());
}

// The two registrations share one slot and differ only in the threaded flag. The later one
// replaces the earlier, whichever form was used.
void Application::RegisterLogCallback(Ref<LogCallback> handler) { SetLogCallback(std::move(handler), false); }
void Application::RegisterLogCallbackThreaded(Ref<LogCallback> handler) { SetLogCallback(std::move(handler), true); }

void Application::CallLogCallback(Ref<String> logString, Ref<String> stackTrace, LogType type)
{
    // One read of the field: a concurrent registration is seen before or after, never half-way.
    Ref<LogCallback> callback;
    {
        // The lock covers the copy alone. The handler runs after it is released, so it may
        // register another callback from inside itself; with the non-recursive mutex still held,
        // that would deadlock. The local copy also keeps the delegate alive if it is replaced
        // during the call.
        std::lock_guard<std::mutex> lock(s_LogCallbackMutex);
        callback = s_LogCallback;
    }
    // Without a handler the report is dropped. That can happen even after the engine was told of
    // one, if it is unregistered in between.
    if (callback.Get())
        callback->Invoke(std::move(logString), std::move(stackTrace), type);
}

// Registers four enums, not only LogType: the network, thread priority and authorization enums are
// declared here as well.
void DeclareLogType(managed::Image& image)
{
    ClassBuilder<LogType>(image, kNs, "LogType")
        .EnumValue("Error", LogType::Error)
        .EnumValue("Assert", LogType::Assert)
        .EnumValue("Warning", LogType::Warning)
        .EnumValue("Log", LogType::Log)
        .EnumValue("Exception", LogType::Exception);
    ClassBuilder<NetworkReachability>(image, kNs, "NetworkReachability")
        .EnumValue("NotReachable", NetworkReachability::NotReachable)
        .EnumValue("ReachableViaCarrierDataNetwork", NetworkReachability::ReachableViaCarrierDataNetwork)
        .EnumValue("ReachableViaLocalAreaNetwork", NetworkReachability::ReachableViaLocalAreaNetwork);
    ClassBuilder<ThreadPriority>(image, kNs, "ThreadPriority")
        .EnumValue("Low", ThreadPriority::Low)
        .EnumValue("BelowNormal", ThreadPriority::BelowNormal)
        .EnumValue("Normal", ThreadPriority::Normal)
        .EnumValue("High", ThreadPriority::High);
    ClassBuilder<UserAuthorization>(image, kNs, "UserAuthorization")
        .EnumValue("WebCam", UserAuthorization::WebCam)
        .EnumValue("Microphone", UserAuthorization::Microphone);
}

void DeclareApplication(managed::Image& image)
{
    using A = Application;
    // Takes the member list from the class itself through Members(), where Component.cpp names
    // each member by hand. CacheIndex is registered here in the same way.
    ClassBuilder<A>(image, kNs, "Application", managed::kClassSealed).Members();
    ClassBuilder<CacheIndex>(image, kNs, "CacheIndex").Members();
}

} // namespace VelmoEngine
