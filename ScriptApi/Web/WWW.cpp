/*
 * Turns script calls on a WWW into engine calls and does the text work around them. The
 * constructors end in InitWWW, which hands over the URL, the body and the headers as one flat
 * string array; the engine keeps its download behind m_Ptr until Dispose or the finalizer releases
 * it. Once the request is done, get_responseHeaders parses the raw header text, and get_text uses
 * the parsed content type to choose an encoding for the bytes. Parsed headers are not cached, so
 * each read parses the text again.
 */
#include "ScriptApi/Web/WWW.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Web/WWWCalls.h"
#include "ScriptApi/Web/WWWForm.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Value.h"

#include <string>

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Encoding;
using managed::Ref;
using managed::String;
namespace ec = EngineCall;

namespace wwwtext {

constexpr std::u16string_view kStatusLinePrefix = u"HTTP/";
// The space is part of the separator: "A:b" is not taken as a header.
constexpr std::u16string_view kHeaderSeparator = u": ";
// Upper case because ParseHeaderString stores its keys that way; the dictionary lookup depends on
// the two agreeing.
constexpr std::u16string_view kResponseContentTypeKey = u"CONTENT-TYPE";
constexpr std::u16string_view kCharsetParameter = u"charset";

// Changes a to z and leaves other characters alone, so the result does not depend on a locale.
char16_t UpperAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool IsWhiteSpace(char16_t c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x2028 || c == 0x2029 ||
           c == 0x3000 || (c >= 0x2000 && c <= 0x200A) || c == 0x1680 || c == 0x202F || c == 0x205F;
}

// Returns a view into the same characters without copying, so the text has to outlive the result.
// Text made up wholly of trimmed characters gives an empty view.
template <class Pred>
std::u16string_view Trim(std::u16string_view text, Pred trimmed)
{
    while (!text.empty() && trimmed(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && trimmed(text.back()))
        text.remove_suffix(1);
    return text;
}

// An object's text as ToString gives it: boxed numbers and Booleans as their values (the runtime's formatting).
Ref<String> TextOf(const Ref<managed::Object>& object)
{
    static const Ref<String> s_Item = detail::Str("{0}");
    const managed::Value argument = managed::Value::FromObject(object);
    return managed::Format(s_Item.Get(), std::span<const managed::Value>(&argument, 1));
}

// Ordinal search ignoring ASCII case.
size_t FindIgnoringCase(std::u16string_view text, std::u16string_view what)
{
    if (what.size() > text.size())
        return std::u16string_view::npos;
    // The bound keeps text[at + i] in range: with 10 characters and a 7-character word, the last
    // start tried is 3.
    for (size_t at = 0; at + what.size() <= text.size(); ++at)
    {
        size_t i = 0;
        while (i < what.size() && UpperAscii(text[at + i]) == UpperAscii(what[i]))
            ++i;
        if (i == what.size())
            return at;
    }
    return std::u16string_view::npos;
}

} // namespace wwwtext
using namespace wwwtext;

Ref<WWW> WWW::Create(Ref<String> url)
{
    Ref<WWW> www = managed::New<WWW>();
    www->Ctor(std::move(url));
    return www;
}

Ref<WWW> WWW::Create(Ref<String> url, Ref<WWWForm> form)
{
    Ref<WWW> www = managed::New<WWW>();
    www->Ctor(std::move(url), std::move(form));
    return www;
}

Ref<WWW> WWW::Create(Ref<String> url, Ref<ByteArray> postData, Ref<HeaderDictionary> headers)
{
    Ref<WWW> www = managed::New<WWW>();
    www->Ctor(std::move(url), std::move(postData), std::move(headers));
    return www;
}

void WWW::Ctor(Ref<String> url)
{
    InitWWW(std::move(url), nullptr, nullptr);
}

void WWW::Ctor(Ref<String> url, Ref<WWWForm> form)
{
    // Raised before the engine call, so a null form starts no download.
    if (!form)
        ThrowNullReference();
    // Headers and body are read from the same form state, because a multipart header names the
    // boundary that the body uses.
    Ref<StringArray> headers = FlattenedHeadersFrom(form->get_headers());
    Ref<ByteArray> body = form->get_data();
    InitWWW(std::move(url), std::move(body), std::move(headers));
}

void WWW::Ctor(Ref<String> url, Ref<ByteArray> postData, Ref<HeaderDictionary> headers)
{
    InitWWW(std::move(url), std::move(postData), FlattenedHeadersFrom(std::move(headers)));
}

void WWW::InitWWW(Ref<String> url, Ref<ByteArray> postData, Ref<StringArray> headers)
{
    // The engine call takes raw pointers; the by-value Ref parameters hold their references until
    // it returns.
    ec::WWW_InitWWW(this, url.Get(), postData.Get(), headers.Get());
}

// Used by Dispose with cancel true. Finalize makes the engine call itself with false, so
// collecting a forgotten WWW asks for a release without cancelling.
void WWW::DestroyWWW(bool cancel)
{
    ec::WWW_DestroyWWW(this, cancel);
}

void WWW::Dispose()
{
    DestroyWWW(true);
}

void WWW::Finalize()
{
    // A handle never filled (or already disposed) holds no download.
    detail::FinalizeNativeHandle(this, m_Ptr, [](managed::Object* self) { ec::WWW_DestroyWWW(self, false); }, "WWW");
}

bool WWW::get_isDone()
{
    return ec::WWW_get_isDone(this);
}

Ref<WWW::ByteArray> WWW::get_bytes()
{
    return ec::WWW_get_bytes(this);
}

Ref<String> WWW::get_error()
{
    return ec::WWW_get_error(this);
}

Ref<AssetBundle> WWW::get_assetBundle()
{
    return As<AssetBundle>(ec::WWW_get_assetBundle(this));
}

Ref<Texture2D> WWW::GetTexture(bool markNonReadable)
{
    return As<Texture2D>(ec::WWW_GetTexture(this, markNonReadable));
}

Ref<String> WWW::get_responseHeadersString()
{
    return ec::WWW_get_responseHeadersString(this);
}

Ref<WWW::HeaderDictionary> WWW::get_responseHeaders()
{
    if (!get_isDone())
        detail::ThrowNew<VelmoException>(kNotDoneMessage);
    return ParseHeaderString(get_responseHeadersString());
}

Ref<String> WWW::get_text()
{
    if (!get_isDone())
        detail::ThrowNew<VelmoException>(kNotDoneMessage);
    Ref<ByteArray> bytes = get_bytes();
    if (!bytes)
        ThrowNullReference();
    // The encoder is chosen from the response headers, so this passes through the isDone check in
    // get_responseHeaders once more.
    return GetTextEncoder()->GetString(bytes, 0, bytes->GetLength());
}

Ref<Texture2D> WWW::get_texture()
{
    return GetTexture(false);
}

// Finds the charset parameter of the content type and looks its name up. No content type, no
// "charset" or no '=' after it gives UTF-8 without a message; a name that Encoding::Find does not
// know gives UTF-8 and a log line.
Ref<Encoding> WWW::GetTextEncoder()
{
    Ref<String> contentType;
    if (!get_responseHeaders()->TryGetValue(detail::Str(kResponseContentTypeKey), contentType) || !contentType)
        return Encoding::get_UTF8();
    // A view into contentType, which has to stay alive while value and name are in use.
    const std::u16string_view value = contentType->GetChars();
    const size_t charset = FindIgnoringCase(value, kCharsetParameter);
    if (charset == std::u16string_view::npos)
        return Encoding::get_UTF8();
    // Searching from the parameter's position skips an '=' that belongs to an earlier parameter.
    const size_t equals = value.find(u'=', charset);
    if (equals == std::u16string_view::npos)
        return Encoding::get_UTF8();
    // Three trims are needed because spaces may stand outside and inside the quotes: for CHARSET =
    // " windows-1252 " the first removes the outer space, the second the quotes and the third the
    // inner spaces.
    std::u16string_view name = Trim(value.substr(equals + 1), IsWhiteSpace);
    name = Trim(name, [](char16_t c) { return c == u'\'' || c == u'"'; });
    name = Trim(name, IsWhiteSpace);
    // Cuts off parameters that follow: "utf-8; q=1" becomes "utf-8".
    if (const size_t semicolon = name.find(u';'); semicolon != std::u16string_view::npos)
        name = name.substr(0, semicolon);
    const std::string utf8 = String::Utf16ToUtf8(name);
    if (Ref<Encoding> encoding = Encoding::Find(utf8))
        return encoding;
    Debug::Log("Unsupported encoding: '" + utf8 + "'");
    return Encoding::get_UTF8();
}

Ref<WWW::StringArray> WWW::FlattenedHeadersFrom(Ref<managed::Hashtable> headers)
{
    if (!headers)
        return nullptr;
    // Two slots per entry, so the loop fills the array exactly: 3 headers give 6 strings.
    Ref<StringArray> flat = StringArray::Create(headers->GetCount() * 2);
    int32_t i = 0;
    for (const auto& entry : *headers)
    {
        if (!entry.value)
            ThrowNullReference();
        (*flat)[i++] = TextOf(entry.key);
        (*flat)[i++] = TextOf(entry.value);
    }
    return flat;
}

// Keys and values are already strings and are taken as they are; unlike in the Hashtable overload,
// a null value is passed on as null.
Ref<WWW::StringArray> WWW::FlattenedHeadersFrom(Ref<HeaderDictionary> headers)
{
    if (!headers)
        return nullptr;
    Ref<StringArray> flat = StringArray::Create(headers->GetCount() * 2);
    int32_t i = 0;
    for (const auto& entry : *headers)
    {
        (*flat)[i++] = entry.key;
        (*flat)[i++] = entry.value;
    }
    return flat;
}

// Walks the text line by line and keeps the lines that contain ": ". Blank lines and lines without
// the separator are skipped, and empty text gives an empty dictionary.
Ref<WWW::HeaderDictionary> WWW::ParseHeaderString(Ref<String> text)
{
    if (!text)
        detail::ThrowNew<managed::ArgumentException>("input was null to ParseHeaderString");
    Ref<HeaderDictionary> result = managed::New<HeaderDictionary>();
    const std::u16string_view all = text->GetChars();
    size_t at = 0;
    bool first = true;
    // Lines end at "\r\n", "\n" or "\r"; a final line break opens no further line.
    while (at < all.size())
    {
        size_t end = at;
        while (end < all.size() && all[end] != u'\n' && all[end] != u'\r')
            ++end;
        const std::u16string_view line = all.substr(at, end - at);
        at = end;
        // Steps over the line break: in "a\r\nb" the index goes from 1 to 3, in "a\rb" from 1 to
        // 2. The length test keeps a final '\r' from reading past the end.
        if (at < all.size())
            at += all[at] == u'\r' && at + 1 < all.size() && all[at + 1] == u'\n' ? 2 : 1;
        if (first && line.starts_with(kStatusLinePrefix))
        {
            result->Set(detail::Str(kStatusKey), detail::Str(line));
            first = false;
            continue;
        }
        // Cleared after any first line, so a later line that starts with "HTTP/" is treated like
        // other lines.
        first = false;
        // The first separator splits the line, so a value may itself contain ": ".
        const size_t separator = line.find(kHeaderSeparator);
        if (separator == std::u16string_view::npos)
            continue;
        std::u16string key(line.substr(0, separator));
        for (char16_t& c : key)
            c = UpperAscii(c);
        // Skips the separator's two characters and nothing more, so further spaces stay in the
        // value. Set replaces an earlier value of the same key.
        result->Set(detail::Str(key), detail::Str(line.substr(separator + 2)));
    }
    return result;
}

void DeclareWWW(managed::Image& image)
{
    ClassBuilder<WWW>(image, kNs, "WWW").Members();
}

} // namespace VelmoEngine
