/*
 * Implements the native side of the script texture calls and registers the functions by name.
 * Apart from creation, a call first turns its managed receiver into the engine texture. The pixel
 * calls do this through ReadableTexture, which raises when the CPU copy may not be read, while
 * image loading and the property calls skip that gate. Creation builds a native texture first and
 * binds it to the managed object only once it has been initialised. One process-wide flag decides
 * whether ReadPixels may run, and making a texture from a refused download clears it for all
 * textures.
 */
#include "Runtime/Textures/Bindings/TexturesScriptBindings.h"

#include <algorithm>
#include <cmath>
#include <span>
#include "Platform/Managed/Array.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Textures/ImageLoading.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/Rendering/TextureCalls.h"

namespace
{
using managed::Ref;
using ColorArray = managed::Array<VelmoEngine::Color>;
using ByteArray = managed::Array<UInt8>;

// A plain bool without locking, shared by all textures, which relies on the calls being made on
// the main thread.
bool s_ScreenReadAllowed = true;

const char kInvalidCreateMessage[] = "Failed to create texture because of invalid parameters.";
const char kScreenReadMessage[] = "Reading from the screen is not allowed when you have used a downloaded texture "
                                  "without proper crossdomain.xml authorization";

// Stored colour spaces.
constexpr int kColorSpaceLinearData = 0;
constexpr int kColorSpaceSRGB = 1;

// A rectangle coordinate in pixels: truncated, NaN as 0, kept within a billion
// so that the clipping's sums of two stay inside int.
int PixelCoordinate(float value)
{
    // Two values at the limit add up to 2,000,000,000, below the largest int of 2,147,483,647.
    constexpr float kLimit = 1.0e9f;
    // This must come before the clamp, because std::clamp hands NaN back unchanged and converting
    // NaN to int is undefined.
    if (std::isnan(value))
        return 0;
    // The conversion cuts towards zero, so 3.9 becomes 3 and -3.9 becomes -3. Infinities end at
    // the limits.
    return int(std::clamp(value, -kLimit, kLimit));
}

ColorRGBAf ToEngine(const VelmoEngine::Color& c)
{
    return ColorRGBAf(c.r, c.g, c.b, c.a);
}

// The receiver of a pixel call: raises unless its CPU copy may be read.
Texture2D& ReadableTexture(managed::Object* self)
{
    Texture2D& texture = ScriptingObjectToObjectChecked<Texture2D>(self);
    if (!texture.IsReadable())
        RaiseEngineException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                             "can make the texture readable in the Texture Import Settings.",
                             texture.GetName());
    return texture;
}

// A new Texture2D made from code, reset, not yet post-loaded.
Texture2D* NewTexture2D()
{
    // Memory is taken separately from construction, so a failed allocation can be answered with
    // null. PostLoad is left to the caller, who still has to set the size and the managed binding.
    void* memory = AllocateObjectMemory(sizeof(Texture2D), alignof(Texture2D), kMemBaseObject);
    if (memory == nullptr)
        return nullptr;
    Texture2D* texture = new (memory) Texture2D(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(texture);
    texture->Reset();
    return texture;
}

int32_t Texture_Internal_GetWidth(managed::Object* texture)
{
    return ScriptingObjectToObjectChecked<Texture>(texture).GetDataWidth();
}

int32_t Texture_Internal_GetHeight(managed::Object* texture)
{
    return ScriptingObjectToObjectChecked<Texture>(texture).GetDataHeight();
}

void Texture_set_wrapMode(managed::Object* self, int32_t mode)
{
    ScriptingObjectToObjectChecked<Texture>(self).SetWrapMode(mode);
}

int32_t Texture_GetNativeTextureID(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<Texture>(self).GetNativeTextureID();
}

void Texture2D_Internal_Create(managed::Object* self, int32_t width, int32_t height, int32_t format, bool mipmap,
                               bool linear, intptr_t nativeTex)
{
    Texture2D* texture = NewTexture2D();
    // The null test comes first and guards InitTexture. The script's format number is cast without
    // a check here; InitTexture refuses unknown ones such as 0, and the failure is raised below.
    if (texture == nullptr ||
        !texture->InitTexture(width, height, TextureFormat(format), mipmap ? kTextureCreateMipMap : 0, 1,
                              UInt32(nativeTex)))
    {
        // The texture is deleted before raising, because the exception leaves the function at once
        // and nothing else holds the pointer yet.
        if (texture != nullptr)
            DeleteObject(texture);
        RaiseEngineException("%s", kInvalidCreateMessage);
    }
    texture->SetStoredColorSpace(linear ? kColorSpaceLinearData : kColorSpaceSRGB);
    // Binding comes only after InitTexture has succeeded, so a failed constructor leaves the
    // managed object with instance ID 0. PostLoad follows once colour space and binding are in
    // place.
    BindScriptingObject(self, texture);
    texture->PostLoad(4);
}

void Texture2D_INTERNAL_CALL_SetPixel(managed::Object* self, int32_t x, int32_t y, const VelmoEngine::Color* color)
{
    Texture2D& texture = ReadableTexture(self);
    // Script calls for single pixels work on level 0. The readable gate has already run, so an
    // unreadable texture is reported ahead of a null colour.
    texture.SetPixel(0, x, y, ToEngine(*CheckNotNull(color)));
}

void Texture2D_GetPixel(managed::Object* self, int32_t x, int32_t y, VelmoEngine::Color* color)
{
    Texture2D& texture = ReadableTexture(self);
    const ColorRGBAf value = texture.GetPixel(0, x, y);
    // The colour goes back through the pointer. With a null pointer the value is dropped, but the
    // readable gate has still been applied.
    if (color != nullptr)
        *color = VelmoEngine::Color(value.r, value.g, value.b, value.a);
}

void Texture2D_SetPixels(managed::Object* self, int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                         managed::Object* colors, int32_t miplevel)
{
    Texture2D& texture = ReadableTexture(self);
    // A null array raises, whereas an array of another element type only logs an error and leaves
    // the texture unchanged.
    CheckNotNull(colors);
    auto* array = dynamic_cast<ColorArray*>(colors);
    if (array == nullptr)
    {
        ErrorString("Texture2D.SetPixels: the colours must be a Color array");
        return;
    }
    // The array's memory is handed to the engine without conversion. The assertion compares only
    // the sizes, so the two types must also keep the same r, g, b, a order.
    static_assert(sizeof(VelmoEngine::Color) == sizeof(ColorRGBAf));
    texture.SetPixels(x, y, blockWidth, blockHeight, array->GetLength(),
                      reinterpret_cast<const ColorRGBAf*>(array->begin()), miplevel);
}

bool Texture2D_LoadImage(managed::Object* self, managed::Object* data)
{
    // ReadableTexture is not used here, because loading replaces the pixels and does not need the
    // old CPU copy.
    Texture2D& texture = ScriptingObjectToObjectChecked<Texture2D>(self);
    CheckNotNull(data);
    auto* bytes = dynamic_cast<ByteArray*>(data);
    if (bytes == nullptr)
    {
        ErrorString("Texture2D.LoadImage: the data must be a byte array");
        return false;
    }
    // The load option is worked out from the format the texture has before loading.
    return LoadImageIntoTexture(texture, bytes->begin(), size_t(bytes->GetLength()),
                                GetLoadImageOption(texture.GetTextureFormat()), false);
}

void Texture2D_Apply(managed::Object* self, bool updateMipmaps, bool makeNoLongerReadable)
{
    ReadableTexture(self).Apply(updateMipmaps, makeNoLongerReadable);
}

void Texture2D_INTERNAL_CALL_ReadPixels(managed::Object* self, const VelmoEngine::Rect* source, int32_t destX,
                                        int32_t destY, bool recalculateMipMaps)
{
    Texture2D& texture = ReadableTexture(self);
    // The checks run in a fixed order: readability, screen permission, then the null rectangle. An
    // unreadable texture therefore gives the readable message even when screen reads are
    // forbidden.
    if (!s_ScreenReadAllowed)
        RaiseSecurityException("%s", kScreenReadMessage);
    CheckNotNull(source);
    // The device is asked only when there is one, so the call also works without a graphics
    // device.
    const bool flip = IsGfxDevicePresent() && GetGfxDevice().GetInvertProjectionMatrix();
    texture.ReadPixels(0, PixelCoordinate(source->x), PixelCoordinate(source->y), PixelCoordinate(source->width),
                       PixelCoordinate(source->height), destX, destY, flip, recalculateMipMaps);
}

Ref<ByteArray> Texture2D_EncodeToPNG(managed::Object* self)
{
    Texture2D& texture = ReadableTexture(self);
    dynamic_array<UInt8> buffer(kMemTempAlloc);
    // Managed array lengths are 32-bit signed, so a larger result cannot be returned. The script
    // gets null in that case and when encoding fails, not an exception.
    if (!texture.EncodeToPNG(buffer) || buffer.size() > size_t(INT32_MAX))
        return nullptr;
    return ByteArray::Create(std::span<const UInt8>(buffer.data(), buffer.size()));
}

int32_t RenderTexture_Internal_GetWidth(managed::Object* self)
{
    // This reads the render texture's own width, not the GetDataWidth that the base call uses.
    return ScriptingObjectToObjectChecked<RenderTexture>(self).GetWidth();
}

int32_t RenderTexture_Internal_GetHeight(managed::Object* self)
{
    return ScriptingObjectToObjectChecked<RenderTexture>(self).GetHeight();
}
} // namespace

bool IsScreenReadAllowed()
{
    return s_ScreenReadAllowed;
}

void SetScreenReadAllowed(bool allowed)
{
    s_ScreenReadAllowed = allowed;
}

Object* MakeTextureFromDownload(const UInt8* data, size_t size, bool markNonReadable, bool accessAllowed)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    if (texture == nullptr)
        return nullptr;
    if (data == nullptr)
    {
        // This path returns before accessAllowed is read, so a download that is still pending
        // never takes away the screen permission.
        texture->LoadImage(nullptr, 0);
        return texture;
    }
    // The result of loading is not examined: refused bytes clear the permission below even when
    // they are no valid image.
    texture->LoadImage(data, size, false, markNonReadable);
    if (!accessAllowed)
    {
        texture->SetReadAllowed(false);
        s_ScreenReadAllowed = false;
    }
    return texture;
}

void RegisterTexturesScriptBindings()
{
    // Each function must keep the exact signature declared for its call, and the registration test
    // compares the two for every row of the texture tables.
    VELMO_BIND(Texture, Internal_GetWidth, &Texture_Internal_GetWidth);
    VELMO_BIND(Texture, Internal_GetHeight, &Texture_Internal_GetHeight);
    VELMO_BIND(Texture, set_wrapMode, &Texture_set_wrapMode);
    VELMO_BIND(Texture, GetNativeTextureID, &Texture_GetNativeTextureID);
    VELMO_BIND(Texture2D, Internal_Create, &Texture2D_Internal_Create);
    VELMO_BIND(Texture2D, INTERNAL_CALL_SetPixel, &Texture2D_INTERNAL_CALL_SetPixel);
    VELMO_BIND(Texture2D, GetPixel, &Texture2D_GetPixel);
    VELMO_BIND(Texture2D, SetPixels, &Texture2D_SetPixels);
    VELMO_BIND(Texture2D, LoadImage, &Texture2D_LoadImage);
    VELMO_BIND(Texture2D, Apply, &Texture2D_Apply);
    VELMO_BIND(Texture2D, INTERNAL_CALL_ReadPixels, &Texture2D_INTERNAL_CALL_ReadPixels);
    VELMO_BIND(Texture2D, EncodeToPNG, &Texture2D_EncodeToPNG);
    VELMO_BIND(RenderTexture, Internal_GetWidth, &RenderTexture_Internal_GetWidth);
    VELMO_BIND(RenderTexture, Internal_GetHeight, &RenderTexture_Internal_GetHeight);
}
