/*
 * Generates the engine's small stock textures in code and publishes them as shader defaults.
 * InitializeBuiltinTextures builds each one, mostly by running a fill function over its texels,
 * and stores it by kind in s_Textures. It then sets a fallback texture ID for each dimension and
 * hands the named slots to the shader parameters. The getters read the same table and answer null
 * for a texture that is absent. CleanupBuiltinTextures withdraws the published values before it
 * destroys the textures, after which initialisation can run again.
 */
#include "Runtime/Textures/BuiltinTextures.h"
#include <cmath>
#include <cstring>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

namespace
{
constexpr int kBuiltinHideFlags = 13;

// A row's position is its slot number in the built-in shader parameters, so rows must not be
// reordered on their own. Several names share one texture: both spellings of grey, for example,
// and the lightmap names, which fall back to black. The texel size index is written out because it
// does not follow the position: it jumps from 96 to 99.
const BuiltinTextureSlot kSlots[kBuiltinTextureSlotCount] = {
    {"white", 85, kBuiltinWhite},
    {"black", 86, kBuiltinBlack},
    {"red", 87, kBuiltinRed},
    {"gray", 88, kBuiltinGrey},
    {"grey", 89, kBuiltinGrey},
    {"grayscaleRamp", 90, kBuiltinGreyRamp},
    {"greyscaleRamp", 91, kBuiltinGreyRamp},
    {"bump", 92, kBuiltinBump},
    {"lightmap", 93, kBuiltinBlack},
    {"velmo_Lightmap", 94, kBuiltinBlack},
    {"velmo_LightmapInd", 95, kBuiltinBlack},
    {"velmo_LightmapThird", 96, kBuiltinBlack},
    {"_DitherMaskLOD", 99, kBuiltinDitherMask},
    {"velmo_RandomRotation16", 100, kBuiltinRandomRotation},
};

// Makes initialisation run once until cleanup clears it.
bool s_Created = false;
// By instance ID: dereferenced on use, like every other object reference.
PPtr<Texture> s_Textures[kBuiltinTextureKindCount];

// The random rotations' own xorshift-128, seeded as words 1812433253 × the
// previous + 1 from 0, so that the texture is the same on every run.
struct RotationRandom
{
    // The second word is 0 * 1812433253 + 1 = 1 and the third is 1812433253 + 1 = 0x6C078966. The
    // fourth is cut to 32 bits.
    UInt32 x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;

    UInt32 Next()
    {
        // On the first call x is 0, so t is 0 and the result is w ^ (w >> 19) = 0x714ACB3F ^ 0xE29
        // = 0x714AC516. The other words then move down by one.
        const UInt32 t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};
// Each random rotation texel advances this shared state, so the result depends on the fill order.
// InitializeBuiltinTextures resets it to get the same texture after a cleanup.
RotationRandom s_RotationRandom;

float FloatFromBits(UInt32 bits)
{
    float value;
    // Copying the bytes avoids the undefined behaviour of reading an integer through a float
    // pointer. Giving constants as bits keeps them exact.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

UInt8 UnitToByte(float value)
{
    // Values outside 0..1 are clamped first, so the rounded result fits a byte. For example, 0.5
    // gives 127.5 + 0.5 = 128, and 1 gives 255.5, cut to 255.
    const float scaled = value < 0.0f ? 0.0f : value > 1.0f ? 255.0f : value * 255.0f;
    return UInt8(scaled + 0.5f);
}

// The lighting system's attenuation curve: 1 / (1 + 25 t), faded linearly to
// 0 between t = 0.64000005 and 1.
float LightAttenuation(float t)
{
    const float fadeStart = FloatFromBits(0x3F23D70Bu);
    const float fadeLength = FloatFromBits(0xBEB851EAu); // -0.35999995
    // The curve starts at 1 for t = 0 and has fallen to 1/17, about 0.059, where the fade begins.
    const float a = 1.0f / (t * 25.0f + 1.0f);
    if (t < fadeStart)
        return a;
    if (t > 1.0f)
        return 0.0f;
    // The fade length is negative, so the factor falls from 1 to 0. At t = 0.82 it is 0.18 / -0.36
    // + 1 = 0.5, which halves 1/21.5 to about 0.023.
    return a * ((t - fadeStart) / fadeLength + 1.0f);
}

void SetRGBA(UInt8* pixel, UInt8 r, UInt8 g, UInt8 b, UInt8 a)
{
    pixel[0] = r;
    pixel[1] = g;
    pixel[2] = b;
    pixel[3] = a;
}

// This is a flat normal: x and y sit near the middle of the byte range, which stands for 0, and z
// is at its maximum.
void FillBump(Texture2D&, UInt8* p, int, int, int, int) { SetRGBA(p, 127, 127, 255, 127); }
void FillWhite(Texture2D&, UInt8* p, int, int, int, int) { SetRGBA(p, 255, 255, 255, 255); }
// Alpha is 0 as well, unlike white, whose alpha is 255. The red fill also leaves alpha at 0.
void FillBlack(Texture2D&, UInt8* p, int, int, int, int) { SetRGBA(p, 0, 0, 0, 0); }
void FillRed(Texture2D&, UInt8* p, int, int, int, int) { SetRGBA(p, 255, 0, 0, 0); }
void FillGrey(Texture2D&, UInt8* p, int, int, int, int) { SetRGBA(p, 127, 127, 127, 127); }
void FillNeutral(Texture2D&, UInt8* p, int, int, int, int) { SetRGBA(p, 128, 128, 128, 128); }
// The column number is the value, so the texture must be at most 256 wide. Beyond that the byte
// would wrap and the ramp would start again.
void FillGreyRamp(Texture2D&, UInt8* p, int x, int, int, int) { SetRGBA(p, UInt8(x), UInt8(x), UInt8(x), UInt8(x)); }

void FillRandomRotation(Texture2D&, UInt8* p, int, int, int, int)
{
    // The low 23 bits are scaled by slightly more than 2 to the power of -23, giving 0 up to 1.
    // The largest input rounds to exactly 1.
    const float r = float(s_RotationRandom.Next() & 0x7FFFFFu) * FloatFromBits(0x34000001u);
    const float angle = r * FloatFromBits(0x40C90FDBu); // 2 pi
    const UInt8 red = UnitToByte(std::cos(angle) * 0.5f + 0.5f);
    // The four channels hold a 2x2 rotation matrix: cos, -sin, sin, cos, each mapped from -1..1 to
    // a byte. An angle of 0 gives 255, 128, 128, 255.
    SetRGBA(p, red, UnitToByte(-std::sin(angle) * 0.5f + 0.5f), UnitToByte(std::sin(angle) * 0.5f + 0.5f), red);
}

void FillFalloff(Texture2D&, UInt8* p, int x, int y, int, int)
{
    // The centre and radius of 32 are fixed for a 64x64 texture, so a change of size must be made
    // in both places. The value falls with the squared distance: 255 at (32, 32), 191 at (48, 32),
    // where d is 0.25, and 0 from a distance of 32 texels outwards.
    const float dx = float(x - 32) / 32.0f;
    const float dy = float(y - 32) / 32.0f;
    const float d = dx * dx + dy * dy;
    *p = UInt8((1.0f - (d < 1.0f ? d : 1.0f)) * 255.0f + 0.5f);
}

// Alpha8: the GLES devices report no 16-bit single-channel textures, so the
// ramp never takes Alpha16 here.
void FillAttenuation(Texture2D&, UInt8* p, int x, int, int, int)
{
    *p = UInt8(std::floor(LightAttenuation(float(x) / 1024.0f) * 255.0f + 0.5f));
}

void FillNeutral3D(UInt8* p, int, int, int, int, int, int) { SetRGBA(p, 128, 128, 128, 128); }
void FillNeutralCube(UInt8* p, float, float, float) { SetRGBA(p, 128, 128, 128, 128); }

// The direction through texel (u, v) in -1..1 of a face, in GL's face order (+X, -X, +Y, -Y, +Z, -Z).
void CubeDirection(int face, float u, float v, float out[3])
{
    switch (face)
    {
    case 0: out[0] = 1, out[1] = -v, out[2] = -u; break;
    case 1: out[0] = -1, out[1] = -v, out[2] = u; break;
    case 2: out[0] = u, out[1] = 1, out[2] = v; break;
    case 3: out[0] = u, out[1] = -1, out[2] = -v; break;
    case 4: out[0] = u, out[1] = -v, out[2] = 1; break;
    default: out[0] = -u, out[1] = -v, out[2] = -1; break;
    }
    // One component is always 1 or -1, so the length is at least 1 and the division cannot fail.
    // At a face corner the length is the square root of 3.
    const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    for (int i = 0; i < 3; ++i)
        out[i] /= length;
}

template<class T>
T* GetKind(BuiltinTextureKind kind)
{
    // The reference is looked up by instance ID here, so a missing texture gives null. The class
    // is checked before the cast, and a kind holding another texture class gives null too.
    Texture* texture = s_Textures[kind];
    return texture != nullptr && IsDerivedFromClassID(texture->GetClassID(), T::kClassID) ? static_cast<T*>(texture)
                                                                                          : nullptr;
}
} // namespace

Texture2D* CreateBuiltinTexture2D(int width, int height, TextureFormat format, BuiltinTexture2DFill fill,
                                  bool mipMaps)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltinHideFlags);
    // A texture that cannot be initialised is destroyed here, so callers get either a finished
    // texture or null.
    if (!texture->InitTexture(width, height, format, mipMaps ? UInt32(kTextureCreateMipMap) : 0u, 1, 0))
    {
        DestroyObjectChecked(texture);
        return nullptr;
    }
    texture->SetAnisoLevel(0);
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    UInt8* pixel = texture->GetRawImageData();
    // The pointer runs on across row ends without padding. The format must therefore have a whole
    // number of bytes per pixel, and the fill function must write just that many.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, pixel += bytesPerPixel)
            fill(*texture, pixel, x, y, width, height);
    // The loop fills only the top level, so a texture with a mip chain must not take the upload
    // that keeps the lower levels as they are.
    if (mipMaps)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataKeepMipmaps();
    return texture;
}

Texture3D* CreateBuiltinTexture3D(int width, int height, int depth, TextureFormat format, BuiltinTexture3DFill fill)
{
    Texture3D* texture = CreateObjectFromCode<Texture3D>();
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltinHideFlags);
    if (!texture->InitTexture(width, height, depth, format, false))
    {
        DestroyObjectChecked(texture);
        return nullptr;
    }
    texture->SetAnisoLevel(0);
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    UInt8* pixel = texture->GetImageData();
    // Depth is the outermost loop, matching data stored slice by slice, and one pointer walks
    // through the whole volume.
    for (int z = 0; z < depth; ++z)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, pixel += bytesPerPixel)
                fill(pixel, x, y, z, width, height, depth);
    texture->Apply(false);
    return texture;
}

Cubemap* CreateBuiltinCubemap(int size, TextureFormat format, BuiltinCubemapFill fill)
{
    Cubemap* texture = CreateObjectFromCode<Cubemap>();
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltinHideFlags);
    if (!texture->InitTexture(size, size, format, 0, kCubemapFaceCount, 0))
    {
        DestroyObjectChecked(texture);
        return nullptr;
    }
    texture->SetAnisoLevel(0);
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    for (int face = 0; face < kCubemapFaceCount; ++face)
    {
        // Each face starts at a multiple of the complete image size, so the pointer is set anew
        // for each face instead of running on.
        UInt8* pixel = texture->GetRawImageData() + size_t(face) * texture->GetCompleteImageSize();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x, pixel += bytesPerPixel)
            {
                float direction[3];
                // Directions go through texel centres. With size 4 the columns lie at -0.75,
                // -0.25, 0.25 and 0.75; with size 1 the only texel lies at 0, straight along the
                // face's axis.
                CubeDirection(face, (float(x) + 0.5f) / float(size) * 2.0f - 1.0f,
                              (float(y) + 0.5f) / float(size) * 2.0f - 1.0f, direction);
                fill(pixel, direction[0], direction[1], direction[2]);
            }
    }
    texture->UpdateImageDataKeepMipmaps();
    // The wrap mode is written directly into the settings and needs the ApplySettings call after
    // it to take effect.
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    texture->ApplySettings();
    return texture;
}

Texture3D* CreateDitherMaskTexture()
{
    // The values 0 to 7 occur once each and give the order in which texels switch on. The eight
    // texels marked 9 stay off in the first eight slices, since the loop's i reaches only 7.
    static const UInt8 kPattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    Texture3D* texture = CreateObjectFromCode<Texture3D>();
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kBuiltinHideFlags);
    if (!texture->InitTexture(4, 4, 16, kTexFormatAlpha8, false))
    {
        DestroyObjectChecked(texture);
        return nullptr;
    }
    // Nearest filtering keeps each sample at 0 or 255; blending neighbours would produce values
    // between them.
    texture->GetSettings().m_FilterMode = kTexFilterNearest;
    texture->SetAnisoLevel(0);
    texture->ApplySettings();
    UInt8* data = texture->GetImageData();
    // Each pass fills two slices of 16 bytes, one from each end. Slice i has i texels set and
    // slice 15 - i has 16 - i, so coverage runs from 0 to 7 and then from 9 to 16.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 16; ++j)
        {
            data[i * 16 + j] = kPattern[j] < i ? 255 : 0;         // slice i
            data[(15 - i) * 16 + j] = kPattern[j] >= i ? 255 : 0; // slice 15 - i
        }
    texture->Apply(false);
    return texture;
}

void InitializeBuiltinTextures()
{
    if (s_Created)
        return;
    // The flag is set before anything is made, so a texture that fails stays null and is not tried
    // again until after a cleanup.
    s_Created = true;
    s_RotationRandom = RotationRandom();

    s_Textures[kBuiltinBump] = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, FillBump, false);
    s_Textures[kBuiltinWhite] = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, FillWhite, false);
    s_Textures[kBuiltinBlack] = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, FillBlack, false);
    s_Textures[kBuiltinRandomRotation] = CreateBuiltinTexture2D(16, 16, kTexFormatRGBA32, FillRandomRotation, false);
    s_Textures[kBuiltinRed] = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, FillRed, true);
    s_Textures[kBuiltinGrey] = CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, FillGrey, false);
    auto clamped = [](Texture2D* texture) {
        // Creation may have failed, so null is passed through and stored like any other result.
        if (texture != nullptr)
            texture->SetWrapMode(kTexWrapClamp);
        return texture;
    };
    // The widths here belong to the fill functions: 256 for the ramp's byte value, 64 for the
    // falloff's centre at 32, and 1024 for the attenuation's division by 1024.
    s_Textures[kBuiltinGreyRamp] = clamped(CreateBuiltinTexture2D(256, 2, kTexFormatRGBA32, FillGreyRamp, false));
    s_Textures[kBuiltinFalloff] = clamped(CreateBuiltinTexture2D(64, 64, kTexFormatAlpha8, FillFalloff, false));
    s_Textures[kBuiltinAttenuation] =
        clamped(CreateBuiltinTexture2D(1024, 1, kTexFormatAlpha8, FillAttenuation, false));
    s_Textures[kBuiltinNeutral2D] = CreateBuiltinTexture2D(16, 16, kTexFormatRGBA32, FillNeutral, false);
    // Without 3D texture support this entry and the dither mask stay null, and the code below
    // publishes ID 0 and a null texture for them.
    if (gGraphicsCaps.has3DTextures)
        s_Textures[kBuiltinNeutral3D] = CreateBuiltinTexture3D(1, 1, 1, kTexFormatRGBA32, FillNeutral3D);
    s_Textures[kBuiltinNeutralCube] = CreateBuiltinCubemap(1, kTexFormatRGBA32, FillNeutralCube);
    if (gGraphicsCaps.has3DTextures)
        s_Textures[kBuiltinDitherMask] = CreateDitherMaskTexture();

    // The table is indexed by dimension. Its first two entries are one past the end of s_Textures
    // and must not be used, which is why the loop starts at kTexDim2D.
    const BuiltinTextureKind neutral[kTexDimCount] = {kBuiltinTextureKindCount, kBuiltinTextureKindCount,
                                                      kBuiltinNeutral2D, kBuiltinNeutral3D,
                                                      kBuiltinNeutralCube, kBuiltinNeutral2D};
    for (int dimension = kTexDim2D; dimension < kTexDimCount; ++dimension)
    {
        Texture* texture = s_Textures[neutral[dimension]];
        ShaderKit::SetBuiltinTextureIDForDimension(dimension, texture != nullptr ? texture->GetTextureID() : 0);
    }
    // Publishing comes last because it reads the finished table.
    PublishBuiltinTextureSlots();
}

void PublishBuiltinTextureSlots()
{
    BuiltinShaderParamValues& values = GetBuiltinShaderParamValues();
    for (int slot = 0; slot < kBuiltinTextureSlotCount; ++slot)
    {
        // The references are looked up again on each call, so the slots can be republished at a
        // later time. A missing texture is published as null.
        Texture* texture = s_Textures[kSlots[slot].texture];
        values.GetTexEnvParam(slot).AssignTextureAndTexelSize(texture, nullptr, kSlots[slot].texelSizeVector);
    }
}

void CleanupBuiltinTextures()
{
    // Slots and dimension IDs are cleared before any texture is destroyed, so the shader
    // parameters are not left pointing at a destroyed one.
    BuiltinShaderParamValues& values = GetBuiltinShaderParamValues();
    for (int slot = 0; slot < kBuiltinTextureSlotCount; ++slot)
        values.GetTexEnvParam(slot).AssignTextureAndTexelSize(nullptr, nullptr, -1);
    for (int dimension = 0; dimension < kTexDimCount; ++dimension)
        ShaderKit::SetBuiltinTextureIDForDimension(dimension, 0);
    for (PPtr<Texture>& reference : s_Textures)
    {
        // Entries that were never made, or whose texture is already gone, resolve to null and are
        // skipped.
        if (Texture* texture = reference)
            DestroyObjectChecked(texture);
        reference = nullptr;
    }
    s_Created = false;
}

Texture2D* GetBuiltinWhiteTexture() { return GetKind<Texture2D>(kBuiltinWhite); }
Texture2D* GetBuiltinBlackTexture() { return GetKind<Texture2D>(kBuiltinBlack); }
Texture2D* GetBuiltinAttenuationTexture() { return GetKind<Texture2D>(kBuiltinAttenuation); }
Texture2D* GetBuiltinFalloffTexture() { return GetKind<Texture2D>(kBuiltinFalloff); }

TextureID GetBuiltinBlackTextureID()
{
    Texture* texture = s_Textures[kBuiltinBlack];
    // An ID of 0 stands for no texture, as it does in the fallback IDs set during initialisation.
    return texture != nullptr ? texture->GetTextureID() : 0;
}

Texture* GetBuiltinTexture(BuiltinTextureKind kind)
{
    // A kind outside the table gives null, as does a kind whose texture was not made.
    return kind >= 0 && kind < kBuiltinTextureKindCount ? s_Textures[kind].Dereference() : nullptr;
}

const BuiltinTextureSlot& GetBuiltinTextureSlot(int slot)
{
    // The index is used directly, so callers must pass a slot from 0 to kBuiltinTextureSlotCount -
    // 1. The table is constant, so the reference stays valid through cleanup.
    return kSlots[slot];
}
