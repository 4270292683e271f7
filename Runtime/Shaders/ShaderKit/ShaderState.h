#pragma once
// The render state of a shader pass: blending, depth, culling, stencil, fog,
// fixed-function lighting and colours, each value a literal or bound to a
// material property (resolved against the sheet when the pass is applied),
// the device state objects made per hash of the bound values, and the pass's
// GPU programs. The runtime shader build fills the fields (a new state holds
// the initial values below). Main thread only.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Textures/PropertyBoundDeviceState.h"

namespace ShaderKit
{
class Program;
class PropertySheet;

// The device's state objects for one state key; the device owns and caches them.
struct DeviceStateSet
{
    SInt32 key = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

// One stencil face: compare function (8 Always), then the pass, fail and z-fail operations.
struct StencilFaceVal
{
    FloatVal func{8.0f, -1};
    FloatVal passOp, failOp, zFailOp;

    // Unset: the initial values and no property names.
    bool IsSet() const;
};

enum StencilFaceIndex
{
    kStencilFaceGeneral = 0,
    kStencilFaceFront = 1,
    kStencilFaceBack = 2,
    kStencilFaceCount = 3,
};

struct BlendVal
{
    FloatVal srcBlend, dstBlend, srcBlendAlpha, dstBlendAlpha, blendOp, blendOpAlpha, colorMask, alphaTestFunc,
        alphaToMask;
};

struct DepthVal
{
    FloatVal zWrite, zTest;
};

struct RasterVal
{
    FloatVal cullMode, depthBias, slopeScaledDepthBias;
};

struct StencilVal
{
    FloatVal readMask{255.0f, -1};
    FloatVal writeMask{255.0f, -1};
    StencilFaceVal faces[kStencilFaceCount];
};

// Program slots by shader type: 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain; 0 stays empty.
enum : int
{
    kProgramSlotCount = 6,
};

class ShaderState
{
public:
    ShaderState();
    // Drops the program references.
    ~ShaderState();
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;

    // Appends the entry for key unless one has it: the descriptors resolved
    // against sheet (values truncated toward zero, saturated, then clamped to
    // their ranges) and the device's objects for them. Needs a device.
    void GetOrCreateDeviceStates(SInt32 key, const PropertySheet* sheet);
    // The entry of key, else the first one (null only while there is none).
    const DeviceStateSet* FindDeviceStates(SInt32 key) const;

    // Fills stateProperties with the plain names the blend, depth, raster and
    // stencil values read, notes whether defaults lacks a float of one of
    // them, and appends the new ones to the shader's union list.
    void CollectStateProperties(const PropertySheet* defaults, dynamic_array<SInt32>& shaderList);

    // Installs program in slot type: a supported program gains a reference and
    // its channel mask (of all its variants) is returned; an unsupported one
    // marks the state as unusable and gives 0. The caller keeps its own reference.
    UInt32 SetProgram(int type, Program* program);
    // Drops every program reference.
    void ReleasePrograms();
    // Some program's variants use a shadow keyword.
    bool UsesShadowKeywords() const;
    bool HasProgram(int type) const { return type > 0 && type < kProgramSlotCount && programs[type] != nullptr; }

    // The blend and program checks of a pass against the device's capabilities,
    // read from the first device state entry (true without one).
    bool IsStateSupported() const;

    dynamic_array<DeviceStateSet> deviceStates = dynamic_array<DeviceStateSet>(kMemDynamicArray);
    FloatVal alphaTestRef;
    FloatVal shininess;
    VectorVal color;
    VectorVal diffuse, ambient, specular, emission;
    FloatVal stencilRef;
    bool lightingOn = false;
    bool separateSpecular = false;
    FloatVal fogStart;
    FloatVal fogEnd{1.0f, -1};
    FloatVal fogDensity{1.0f, -1};
    VectorVal fogColor;
    SInt32 fogMode = 0; // -1: the scene's fog mode
    SInt32 colorMaterialMode = 0;
    Program* programs[kProgramSlotCount] = {};
    bool hasUnsupportedProgram = false;
    dynamic_array<SInt32> stateProperties = dynamic_array<SInt32>(kMemDynamicArray);
    bool stateUsesUndeclaredProperties = false;
    BlendVal blend;
    DepthVal depth;
    RasterVal raster;
    StencilVal stencil;
};

// MurmurHash2A (seed 0x9747B28C) of the 32-bit patterns of the names' float
// values in sheet, in list order; 0 for an empty list.
UInt32 ComputeStatePropertiesHash(const dynamic_array<SInt32>& names, const PropertySheet* sheet);
} // namespace ShaderKit
