/*
 * Carries out the texture classes' members by passing them to the engine calls, and declares the
 * classes and enums to the managed image. Shorter overloads fill in defaults and end in the
 * fullest overload, which makes the one engine call. SetPixel and SetPixels change the CPU copy,
 * and the device sees the change only after Apply. Sizes are read through virtual getters, which
 * RenderTexture replaces with its own calls.
 */
#include "ScriptApi/Rendering/Texture.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Rendering/TextureCalls.h"

#include "Platform/Managed/ClassBuilder.h"

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
namespace ec = EngineCall;

namespace {
constexpr int32_t kDefaultFormat = static_cast<int32_t>(TextureFormat::ARGB32);

// The size of a level: the base size shifted by the level's low five bits, at least 1.
int32_t LevelSize(int32_t size, int32_t miplevel)
{
    // The mask keeps the shift within 0..31, as C++ leaves other shifts of a 32-bit value
    // undefined. A size of 256 gives 32 at level 3 and, since 33 & 31 is 1, 128 at level 33; a
    // size of 5 at level 3 shifts to 0 and becomes 1.
    const int32_t shifted = size >> (miplevel & 31);
    return shifted < 1 ? 1 : shifted;
}
} // namespace

int32_t Texture::get_height()
{
    return ec::Texture_Internal_GetHeight(this);
}

int32_t Texture::get_width()
{
    return ec::Texture_Internal_GetWidth(this);
}

void Texture::set_wrapMode(TextureWrapMode value)
{
    ec::Texture_set_wrapMode(this, static_cast<int32_t>(value));
}

int32_t Texture::GetNativeTextureID()
{
    return ec::Texture_GetNativeTextureID(this);
}

void Texture2D::Ctor(int32_t width, int32_t height)
{
    // The last three arguments ask for mip maps, sRGB rather than linear data, and no existing
    // device texture.
    ec::Texture2D_Internal_Create(this, width, height, kDefaultFormat, true, false, 0);
}

void Texture2D::Ctor(int32_t width, int32_t height, TextureFormat format, bool mipmap)
{
    ec::Texture2D_Internal_Create(this, width, height, static_cast<int32_t>(format), mipmap, false, 0);
}

Ref<Texture2D> Texture2D::Create(int32_t width, int32_t height)
{
    // Creation takes two steps: New makes the managed object, then Ctor asks the engine for the
    // texture behind it.
    Ref<Texture2D> texture = managed::New<Texture2D>();
    texture->Ctor(width, height);
    return texture;
}

Ref<Texture2D> Texture2D::Create(int32_t width, int32_t height, TextureFormat format, bool mipmap)
{
    Ref<Texture2D> texture = managed::New<Texture2D>();
    texture->Ctor(width, height, format, mipmap);
    return texture;
}

void Texture2D::SetPixel(int32_t x, int32_t y, Color color)
{
    // The engine receives the address of the by-value parameter, which is valid only during the
    // call.
    ec::Texture2D_INTERNAL_CALL_SetPixel(this, x, y, &color);
}

Color Texture2D::GetPixel(int32_t x, int32_t y)
{
    Color color;
    ec::Texture2D_GetPixel(this, x, y, &color);
    return color;
}

void Texture2D::SetPixels(Ref<ColorArray> colors)
{
    SetPixels(std::move(colors), 0);
}

void Texture2D::SetPixels(Ref<ColorArray> colors, int32_t miplevel)
{
    // Starts at the texture's full size, so the block covers the whole level: a 256 x 64 texture
    // at level 7 gives a block of 2 x 1.
    const int32_t blockWidth = LevelSize(get_width(), miplevel);
    const int32_t blockHeight = LevelSize(get_height(), miplevel);
    SetPixels(0, 0, blockWidth, blockHeight, std::move(colors), miplevel);
}

void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, Ref<ColorArray> colors,
                          int32_t miplevel)
{
    // Position, block size and level go to the engine as given; only the overloads above work out
    // a block.
    ec::Texture2D_SetPixels(this, x, y, blockWidth, blockHeight, colors.Get(), miplevel);
}

bool Texture2D::LoadImage(Ref<ByteArray> data)
{
    return ec::Texture2D_LoadImage(this, data.Get());
}

void Texture2D::Apply()
{
    // By default the mip maps are rebuilt and the texture stays readable, so further SetPixel and
    // GetPixel calls still work.
    Apply(true, false);
}

void Texture2D::Apply(bool updateMipmaps)
{
    Apply(updateMipmaps, false);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // Once makeNoLongerReadable has been true, later pixel access raises VelmoException because
    // the CPU copy is gone.
    ec::Texture2D_Apply(this, updateMipmaps, makeNoLongerReadable);
}

void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY)
{
    // Rebuilds the mip maps unless the caller uses the longer overload to turn that off.
    ReadPixels(source, destX, destY, true);
}

void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    ec::Texture2D_INTERNAL_CALL_ReadPixels(this, &source, destX, destY, recalculateMipMaps);
}

Ref<Texture2D::ByteArray> Texture2D::EncodeToPNG()
{
    return ec::Texture2D_EncodeToPNG(this);
}

int32_t RenderTexture::get_height()
{
    // Uses RenderTexture's own call instead of the base one. As the getter is virtual, code that
    // holds only a Texture also gets this size.
    return ec::RenderTexture_Internal_GetHeight(this);
}

int32_t RenderTexture::get_width()
{
    return ec::RenderTexture_Internal_GetWidth(this);
}

void DeclareTextures(managed::Image& image)
{
    using F = TextureFormat;
    // The rows mirror the enum in Texture.h, and numbers come from the enumerators. A format added
    // there needs a row here to be declared to scripts.
    ClassBuilder<TextureFormat>(image, kNs, "TextureFormat")
        .EnumValue("Alpha8", F::Alpha8)
        .EnumValue("ARGB4444", F::ARGB4444)
        .EnumValue("RGB24", F::RGB24)
        .EnumValue("RGBA32", F::RGBA32)
        .EnumValue("ARGB32", F::ARGB32)
        .EnumValue("RGB565", F::RGB565)
        .EnumValue("DXT1", F::DXT1)
        .EnumValue("DXT5", F::DXT5)
        .EnumValue("RGBA4444", F::RGBA4444)
        .EnumValue("BGRA32", F::BGRA32)
        .EnumValue("PVRTC_RGB2", F::PVRTC_RGB2)
        .EnumValue("PVRTC_RGBA2", F::PVRTC_RGBA2)
        .EnumValue("PVRTC_RGB4", F::PVRTC_RGB4)
        .EnumValue("PVRTC_RGBA4", F::PVRTC_RGBA4)
        .EnumValue("ETC_RGB4", F::ETC_RGB4)
        .EnumValue("ATC_RGB4", F::ATC_RGB4)
        .EnumValue("ATC_RGBA8", F::ATC_RGBA8)
        .EnumValue("EAC_R", F::EAC_R)
        .EnumValue("EAC_R_SIGNED", F::EAC_R_SIGNED)
        .EnumValue("EAC_RG", F::EAC_RG)
        .EnumValue("EAC_RG_SIGNED", F::EAC_RG_SIGNED)
        .EnumValue("ETC2_RGB", F::ETC2_RGB)
        .EnumValue("ETC2_RGBA1", F::ETC2_RGBA1)
        .EnumValue("ETC2_RGBA8", F::ETC2_RGBA8);
    ClassBuilder<TextureWrapMode>(image, kNs, "TextureWrapMode")
        .EnumValue("Repeat", TextureWrapMode::Repeat)
        .EnumValue("Clamp", TextureWrapMode::Clamp);

    // Declared before the classes below, which name it as their parent.
    ClassBuilder<Texture>(image, kNs, "Texture")
        .Parent<VelmoEngine::Object>().Members();

    using T2 = Texture2D;
    ClassBuilder<Texture2D>(image, kNs, "Texture2D", managed::kClassSealed)
        .Parent<Texture>().Members();
    // These three classes have no member lists of their own, so no Members call follows. A render
    // texture's width and height come from Texture's entries, whose getters dispatch to the
    // overrides.
    ClassBuilder<Cubemap>(image, kNs, "Cubemap", managed::kClassSealed).Parent<Texture>();
    ClassBuilder<Texture3D>(image, kNs, "Texture3D", managed::kClassSealed).Parent<Texture>();
    ClassBuilder<RenderTexture>(image, kNs, "RenderTexture").Parent<Texture>();
}

} // namespace VelmoEngine
