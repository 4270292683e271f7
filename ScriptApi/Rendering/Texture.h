#pragma once

// The texture handles: Texture (any engine texture: size, wrap mode, native handle), Texture2D (made by scripts,
// pixel access, image loading, PNG encoding, screen reads), RenderTexture, and the Cubemap and Texture3D handles.
// Every member is the engine's through the calls of TextureCalls.h; the engine raises VelmoException for pixel
// access to a texture that is not readable.

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Math/MathTypes.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace VelmoEngine {

// The engine's texture format numbers (stored in serialized textures).
enum class TextureFormat : int32_t
{
    Alpha8 = 1,
    ARGB4444 = 2,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    RGB565 = 7,
    DXT1 = 10,
    DXT5 = 12,
    RGBA4444 = 13,
    BGRA32 = 14,
    PVRTC_RGB2 = 30,
    PVRTC_RGBA2 = 31,
    PVRTC_RGB4 = 32,
    PVRTC_RGBA4 = 33,
    ETC_RGB4 = 34,
    ATC_RGB4 = 35,
    ATC_RGBA8 = 36,
    EAC_R = 41,
    EAC_R_SIGNED = 42,
    EAC_RG = 43,
    EAC_RG_SIGNED = 44,
    ETC2_RGB = 45,
    ETC2_RGBA1 = 46,
    ETC2_RGBA8 = 47,
};

enum class TextureWrapMode : int32_t
{
    Repeat = 0,
    Clamp = 1,
};

class Texture : public Object
{
    VELMO_MEMBERS(Texture)
    VELMO_GETTERS(width, height)
    VELMO_METHODS(set_wrapMode, GetNativeTextureID)

public:
    // The data size in pixels. Virtual (height first): a render texture answers its stored size.
    virtual int32_t get_height();
    virtual int32_t get_width();
    // Re-applies the sampling settings when the mode changes.
    void set_wrapMode(TextureWrapMode value);
    // The device's own handle of the texture (the GL name here).
    int32_t GetNativeTextureID();
};

class Texture2D : public Texture
{
    VELMO_MEMBERS(Texture2D)
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(int32_t, int32_t))
    VELMO_OVERLOAD_AS(Ctor, ".ctor", void(int32_t, int32_t, TextureFormat, bool))
    VELMO_METHODS(SetPixel, GetPixel)
    VELMO_OVERLOADS(SetPixels, void(managed::Ref<VelmoListsOwner::ColorArray>), void(managed::Ref<VelmoListsOwner::ColorArray>, int32_t),
        void(int32_t, int32_t, int32_t, int32_t, managed::Ref<VelmoListsOwner::ColorArray>, int32_t))
    VELMO_METHODS(LoadImage)
    VELMO_OVERLOADS(Apply, void(), void(bool), void(bool, bool))
    VELMO_OVERLOADS(ReadPixels, void(Rect, int32_t, int32_t), void(Rect, int32_t, int32_t, bool))
    VELMO_METHODS(EncodeToPNG)

public:
    using ColorArray = managed::Array<Color>;
    using ByteArray = managed::Array<uint8_t>;

    // A new readable texture: ARGB32 with mip maps, or the given format and mip flag; sRGB. Invalid sizes or
    // formats raise VelmoException "Failed to create texture because of invalid parameters.".
    void Ctor(int32_t width, int32_t height);
    void Ctor(int32_t width, int32_t height, TextureFormat format, bool mipmap);
    static managed::Ref<Texture2D> Create(int32_t width, int32_t height);
    static managed::Ref<Texture2D> Create(int32_t width, int32_t height, TextureFormat format, bool mipmap);

    // Level 0 of the CPU copy; Apply sends the changes to the device.
    void SetPixel(int32_t x, int32_t y, Color color);
    Color GetPixel(int32_t x, int32_t y);
    // The whole level (the level's size: width and height shifted by the level's low 5 bits, at least 1).
    void SetPixels(managed::Ref<ColorArray> colors);
    void SetPixels(managed::Ref<ColorArray> colors, int32_t miplevel);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, managed::Ref<ColorArray> colors,
                   int32_t miplevel);
    // Replaces the contents with a PNG or JPEG image (size and format from the image; bytes of neither give the
    // placeholder image and true).
    bool LoadImage(managed::Ref<ByteArray> data);
    // Uploads the CPU copy (rebuilding the mip maps when asked); makeNoLongerReadable drops the copy.
    void Apply();
    void Apply(bool updateMipmaps);
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // Copies a rectangle of the current render target into the texture at (destX, destY).
    void ReadPixels(Rect source, int32_t destX, int32_t destY);
    void ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps);
    // The texture as a PNG file's bytes; null when it cannot be encoded.
    managed::Ref<ByteArray> EncodeToPNG();
};

class Cubemap : public Texture
{
};

class Texture3D : public Texture
{
};

class RenderTexture : public Texture
{
public:
    // The stored size (also before the device surfaces exist).
    int32_t get_height() override;
    int32_t get_width() override;
};

} // namespace VelmoEngine
