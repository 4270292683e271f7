#pragma once

// WWW: a script's handle of one web request the engine runs in the background; it sends the URL, an optional body
// and the request headers (flattened into key, value, key, value...) and reads back bytes, text, headers, a
// texture or an asset bundle. A coroutine may yield it: the engine resumes it when the request is done.

#include "ScriptApi/Core/AsyncOperation.h"
#include "ScriptApi/Rendering/Rendering.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Encoding.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

namespace VelmoEngine {

class WWWForm;

// Layout the engine relies on: m_Ptr, the native download (one reference of its own, null: none), is the first
// member; the engine reads it from a managed object it has type-tested (dynamic_cast to this class).
class WWW final : public managed::Object, public managed::IDisposable
{
    VELMO_MEMBERS(WWW)
    VELMO_INTERFACES(managed::IDisposable)
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(managed::Ref<managed::String>))
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(managed::Ref<managed::String>, managed::Ref<WWWForm>))
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(managed::Ref<managed::String>, managed::Ref<WWW::ByteArray>, managed::Ref<WWW::HeaderDictionary>))
    VELMO_METHODS(Dispose)
    VELMO_GETTERS(isDone, bytes, error, assetBundle, responseHeaders, text, texture)
    VELMO_METHODS(get_responseHeadersString, GetTexture)
    VELMO_OVERLOADS(FlattenedHeadersFrom, managed::Ref<WWW::StringArray>(managed::Ref<managed::Hashtable>),
        managed::Ref<WWW::StringArray>(managed::Ref<WWW::HeaderDictionary>))
    VELMO_METHODS(ParseHeaderString)

public:
    using String = managed::String;
    template <class T>
    using Ref = managed::Ref<T>;
    using HeaderDictionary = managed::Dictionary<Ref<String>, Ref<String>>;
    using StringArray = managed::Array<Ref<String>>;
    using ByteArray = managed::Array<uint8_t>;

    // Creation without constructor; scripts use Create.
    WWW() { RegisterForFinalization(); }
    static Ref<WWW> Create(Ref<String> url);
    // The form's headers, then its body.
    static Ref<WWW> Create(Ref<String> url, Ref<WWWForm> form);
    static Ref<WWW> Create(Ref<String> url, Ref<ByteArray> postData, Ref<HeaderDictionary> headers);
    void Ctor(Ref<String> url);
    void Ctor(Ref<String> url, Ref<WWWForm> form);
    void Ctor(Ref<String> url, Ref<ByteArray> postData, Ref<HeaderDictionary> headers);

    // Releases the download, cancelling it when it still runs.
    void Dispose() override;

    // Engine calls; a disposed WWW raises NullReferenceException "WWW class has already been disposed.".
    bool get_isDone();
    // The downloaded bytes once done, empty before.
    Ref<ByteArray> get_bytes();
    // Null when there is no error.
    Ref<String> get_error();
    Ref<AssetBundle> get_assetBundle();
    Ref<Texture2D> GetTexture(bool markNonReadable);
    Ref<String> get_responseHeadersString();

    // Not done yet: VelmoException kNotDoneMessage. Header names are upper-cased; the status line is kept under
    // kStatusKey.
    Ref<HeaderDictionary> get_responseHeaders();
    // The bytes decoded with the response's charset (UTF-8 without one or for an unknown one).
    Ref<String> get_text();
    // A new texture each time, readable.
    Ref<Texture2D> get_texture();

    // Null for null; else key, value, key, value... in enumeration order. A hashtable's keys and values go
    // through their ToString (a null value raises NullReferenceException).
    static Ref<StringArray> FlattenedHeadersFrom(Ref<managed::Hashtable> headers);
    static Ref<StringArray> FlattenedHeadersFrom(Ref<HeaderDictionary> headers);
    // The response header text as a dictionary (null raises ArgumentNullException).
    static Ref<HeaderDictionary> ParseHeaderString(Ref<String> text);

    static constexpr const char* kNotDoneMessage = "WWW is not finished downloading yet";
    static constexpr const char* kStatusKey = "STATUS";

    void* m_Ptr = nullptr;

protected:
    void Finalize() override;

private:
    void InitWWW(Ref<String> url, Ref<ByteArray> postData, Ref<StringArray> headers);
    void DestroyWWW(bool cancel);
    Ref<managed::Encoding> GetTextEncoder();
};
static_assert(sizeof(WWW::m_Ptr) == sizeof(void*), "the engine stores a full native pointer");

} // namespace VelmoEngine
