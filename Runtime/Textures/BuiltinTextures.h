#pragma once
// The small textures that exist without any asset (white, black, red, grey,
// a flat normal map, a grey ramp, random rotations, a light-attenuation
// ramp, a falloff spot, the neutral texture of each dimension, a dither mask
// for LOD fading). Made once after the graphics device exists, kept for the
// process (the module owns them), published to the device's built-in texture
// slots with their texel sizes, and the neutral ones to the table that
// unassigned texture properties draw. Main thread only.
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/Image/TextureFormat.h"
#include "Runtime/GfxDevice/ShaderProperties/TexEnv.h"

class Texture;
class Texture2D;
class Texture3D;
class Cubemap;

// The graphics start-up calls it once the device exists: makes every texture
// (later calls return at once), then publishes the slots.
void InitializeBuiltinTextures();
// Empties the slots and the neutral table and destroys the textures, so that a
// later InitializeBuiltinTextures makes them anew (shutdown, tests).
void CleanupBuiltinTextures();
// For each built-in texture slot: its texture (none for a missing one) and
// texel-size vector into the device's built-in values.
void PublishBuiltinTextureSlots();

// Null before InitializeBuiltinTextures.
Texture2D* GetBuiltinWhiteTexture();
Texture2D* GetBuiltinBlackTexture();
Texture2D* GetBuiltinAttenuationTexture();
Texture2D* GetBuiltinFalloffTexture();
// The black texture's device ID (0 before InitializeBuiltinTextures).
TextureID GetBuiltinBlackTextureID();

enum BuiltinTextureKind : int
{
    kBuiltinBump,
    kBuiltinWhite,
    kBuiltinBlack,
    kBuiltinRandomRotation,
    kBuiltinRed,
    kBuiltinGrey,
    kBuiltinGreyRamp,
    kBuiltinFalloff,
    kBuiltinAttenuation,
    kBuiltinNeutral2D,
    kBuiltinNeutral3D, // only with 3D texture support
    kBuiltinNeutralCube,
    kBuiltinDitherMask, // only with 3D texture support
    kBuiltinTextureKindCount,
};
// Any of them (null when it was not made).
Texture* GetBuiltinTexture(BuiltinTextureKind kind);

// The device's built-in texture slots: the slot's texture and the built-in
// vector that receives its texel size.
constexpr int kBuiltinTextureSlotCount = 14;
struct BuiltinTextureSlot
{
    const char* name;
    int texelSizeVector;
    BuiltinTextureKind texture;
};
const BuiltinTextureSlot& GetBuiltinTextureSlot(int slot);

// Fills one pixel of level 0 (pixel pointers advance by the format's bytes per pixel).
typedef void (*BuiltinTexture2DFill)(Texture2D& texture, UInt8* pixel, int x, int y, int width, int height);
typedef void (*BuiltinTexture3DFill)(UInt8* pixel, int x, int y, int z, int width, int height, int depth);
// dx, dy, dz: the unit direction from the cube's centre through the texel.
typedef void (*BuiltinCubemapFill)(UInt8* pixel, float dx, float dy, float dz);

// Textures made from code (hide flags 13, no anisotropy) and uploaded; the
// caller owns them. Null when the set-up fails.
Texture2D* CreateBuiltinTexture2D(int width, int height, TextureFormat format, BuiltinTexture2DFill fill,
                                  bool mipMaps);
Texture3D* CreateBuiltinTexture3D(int width, int height, int depth, TextureFormat format, BuiltinTexture3DFill fill);
Cubemap* CreateBuiltinCubemap(int size, TextureFormat format, BuiltinCubemapFill fill);
// The 4x4x16 Alpha8 LOD dither mask, point filtered.
Texture3D* CreateDitherMaskTexture();
