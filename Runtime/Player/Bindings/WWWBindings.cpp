// "VelmoEngine.WWW::..." bindings: a script's download is the native WWW of
// Runtime/Player/Web, its pointer (one reference) in the managed object's
// m_Ptr. Main thread.
#include "Runtime/Player/Bindings/WWWBindings.h"
#include <cstring>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Player/AssetBundle.h"
#include "Runtime/Player/WWW.h"
#include "ScriptApi/Web/WWW.h"
#include "ScriptApi/Web/WWWCalls.h"

using managed::Ref;
using ManagedWWW = VelmoEngine::WWW;
using ByteArray = managed::Array<UInt8>;

namespace
{
// Set by SetWWWTextureMaker and read on each WWW_GetTexture call, so a maker installed after the
// bindings are registered still takes effect.
WWWTextureMaker* s_TextureMaker = nullptr;

const char kDisposedMessage[] = "WWW class has already been disposed.";
const char kCachedDataMessage[] = "WWWCached data can only be accessed using the assetBundle property!";
const char kNoAccessMessage[] = "No valid crossdomain policy available to allow access";

::WWW& GetDownloadChecked(managed::Object* self)
{
    // The cast gives null for a null self and for an object of another class, so both raise the
    // same error as a download that was already destroyed. Callers use the returned reference
    // without a check of their own.
    ManagedWWW* www = dynamic_cast<ManagedWWW*>(self);
    if (www == nullptr || www->m_Ptr == nullptr)
        RaiseNullReferenceExceptionWithMessage("%s", kDisposedMessage);
    return *static_cast<::WWW*>(www->m_Ptr);
}

// The headers array taken in pairs (key, value); a later key replaces an
// earlier one, a last unpaired element is ignored.
WWWHeaders HeadersFromArray(managed::Object* headers)
{
    WWWHeaders map;
    if (headers == nullptr)
        return map;
    auto* pairs = dynamic_cast<managed::Array<Ref<managed::String>>*>(headers);
    if (pairs == nullptr)
    {
        ErrorString("WWW: the request headers are not a string array; none are sent.");
        return map;
    }
    // The bound keeps i + 1 in range: with 5 elements i takes 0 and 2 and element 4 is dropped;
    // with an empty array the bound is -1 and the loop does not run.
    for (int32_t i = 0; i < pairs->GetLength() - 1; i += 2)
        map[BindingStringArgument((*pairs)[i].Get())] = BindingStringArgument((*pairs)[i + 1].Get());
    return map;
}

void WWW_InitWWW(managed::Object* self, const managed::String* url, managed::Object* postData,
                 managed::Object* headers)
{
    // GetDownloadChecked does not fit here, because a null m_Ptr is accepted: it is the state
    // before the first download is created.
    ManagedWWW* www = dynamic_cast<ManagedWWW*>(self);
    if (www == nullptr)
        RaiseNullReferenceExceptionWithMessage("%s", kDisposedMessage);
    const EngineString text = BindingStringArgument(url);
    const WWWHeaders map = HeadersFromArray(headers);
    // These values reach CreateWWW unchanged when there is no post data or it is not a byte array.
    // An empty byte array passes length 0 instead of -1, which keeps the two cases apart.
    const void* data = nullptr;
    int length = -1;
    if (postData != nullptr)
    {
        auto* bytes = dynamic_cast<ByteArray*>(postData);
        if (bytes == nullptr)
            ErrorString("WWW: the post data is not a byte array; the request is a GET.");
        else
        {
            data = bytes->GetData();
            length = bytes->GetLength();
        }
    }
    ::WWW* download = CreateWWW(text.c_str(), data, length, map, false, 0, 0);
    // A second initialisation replaces the first download.
    if (www->m_Ptr != nullptr)
        static_cast<::WWW*>(www->m_Ptr)->Release();
    // The old reference has been given up by now, so the managed object still holds one reference
    // and no download is lost.
    www->m_Ptr = download;
}

void WWW_DestroyWWW(managed::Object* self, bool cancel)
{
    ManagedWWW* www = dynamic_cast<ManagedWWW*>(self);
    if (www == nullptr || www->m_Ptr == nullptr)
        return;
    ::WWW* download = static_cast<::WWW*>(www->m_Ptr);
    // With the pointer null a repeated destroy returns early above, so the reference is released
    // once; the other calls then raise the disposed error.
    www->m_Ptr = nullptr;
    // Cancelling has to come before Release, which may drop the last reference.
    if (cancel && !download->IsDone())
        download->Cancel();
    download->Release();
}

bool WWW_get_isDone(managed::Object* self)
{
    return GetDownloadChecked(self).IsDone();
}

Ref<managed::String> WWW_get_error(managed::Object* self)
{
    const std::string error = GetDownloadChecked(self).GetError();
    // No error reaches the script as a null string, not as an empty one.
    return error.empty() ? Ref<managed::String>() : ScriptingStringNew(error);
}

Ref<managed::String> WWW_get_responseHeadersString(managed::Object* self)
{
    return ScriptingStringNew(GetDownloadChecked(self).GetResponseHeaders());
}

Ref<ByteArray> WWW_get_bytes(managed::Object* self)
{
    ::WWW& download = GetDownloadChecked(self);
    // Tested first, so a cached download gives a logged error and null whatever its access or
    // progress.
    if (download.GetDownloadType() == ::WWW::kDownloadCached)
    {
        ErrorString(kCachedDataMessage);
        return nullptr;
    }
    if (!download.IsDataAccessAllowed())
        RaiseSecurityException("%s", kNoAccessMessage);
    // An unfinished download gives an empty array; null is left for the logged errors.
    if (!download.IsDone())
        return ByteArray::Create(0);
    const UInt8* data = download.GetData();
    const size_t size = data != nullptr ? download.GetSize() : 0;
    // Managed arrays are sized by int32_t, so a larger size would not survive the cast below.
    if (size > static_cast<size_t>(INT32_MAX))
    {
        ErrorString("WWW: the download is too large for a managed byte array.");
        return nullptr;
    }
    Ref<ByteArray> bytes = ByteArray::Create(static_cast<int32_t>(size));
    if (size != 0)
        std::memcpy(bytes->begin(), data, size);
    return bytes;
}

Ref<managed::Object> WWW_GetTexture(managed::Object* self, bool markNonReadable)
{
    ::WWW& download = GetDownloadChecked(self);
    if (download.GetDownloadType() == ::WWW::kDownloadCached)
    {
        ErrorString(kCachedDataMessage);
        return nullptr;
    }
    if (s_TextureMaker == nullptr)
    {
        ErrorString("WWW.texture: there is no texture support in this player.");
        return nullptr;
    }
    const bool done = download.IsDone();
    // The maker is called for an unfinished download too, with null data and size 0.
    const UInt8* data = done ? download.GetData() : nullptr;
    const size_t size = data != nullptr ? download.GetSize() : 0;
    // Missing access raises nothing here, unlike in WWW_get_bytes; the flag is handed to the
    // maker.
    return TwinResult<>(s_TextureMaker(data, size, markNonReadable, download.IsDataAccessAllowed()));
}

Ref<managed::Object> WWW_get_assetBundle(managed::Object* self)
{
    ::WWW& download = GetDownloadChecked(self);
    // Cached downloads are not turned away here: this is the one property their error message
    // points to.
    if (!download.IsDone())
        return nullptr;
    return TwinResult<>(GetAssetBundleFromWWW(download));
}
} // namespace

void SetWWWTextureMaker(WWWTextureMaker* maker)
{
    s_TextureMaker = maker;
}

void RegisterWWWBindings()
{
    VELMO_BIND(WWW, InitWWW, &WWW_InitWWW);
    VELMO_BIND(WWW, DestroyWWW, &WWW_DestroyWWW);
    VELMO_BIND(WWW, get_isDone, &WWW_get_isDone);
    VELMO_BIND(WWW, get_error, &WWW_get_error);
    VELMO_BIND(WWW, get_responseHeadersString, &WWW_get_responseHeadersString);
    VELMO_BIND(WWW, get_bytes, &WWW_get_bytes);
    VELMO_BIND(WWW, GetTexture, &WWW_GetTexture);
    VELMO_BIND(WWW, get_assetBundle, &WWW_get_assetBundle);
}
