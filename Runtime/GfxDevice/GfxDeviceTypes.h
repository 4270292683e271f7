#pragma once
// The small records and numbers the device interface passes: texture and
// surface handles, primitive types, fog, render-state descriptors, and the
// per-frame statistics; the material property block the device takes over.
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"

// The device's handle of a texture (0 = none); never reused.
typedef SInt32 TextureID;

// A render target the device can draw into (colour or depth); made by the
// device's surface code, null = none (for targets: the back buffer).
struct RenderSurfaceBase;
struct RenderSurfaceHandle
{
    RenderSurfaceHandle() = default;
    explicit RenderSurfaceHandle(RenderSurfaceBase* surface) : object(surface) {}
    bool IsValid() const { return object != nullptr; }
    bool operator==(const RenderSurfaceHandle& other) const { return object == other.object; }
    RenderSurfaceBase* object = nullptr;
};

enum GfxPrimitiveType : SInt32
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
    kPrimitiveTypeCount
};

// Primitives drawn from n indices (or vertices) of a type; 0 for other types.
inline int GetPrimitiveCount(int indexCount, GfxPrimitiveType type)
{
    switch (type)
    {
    case kPrimitiveTriangles: return indexCount / 3;
    case kPrimitiveTriangleStrip: return indexCount - 2;
    case kPrimitiveQuads: return indexCount / 4 * 2;
    case kPrimitiveLines: return indexCount / 2;
    case kPrimitiveLineStrip: return indexCount - 1;
    case kPrimitivePoints: return indexCount;
    default: return 0;
    }
}

enum ShaderType : SInt32
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderTypeCount = 6, // one built-in index record pointer per stage
};

enum ClearFlags : UInt32
{
    kClearColor = 1,
    kClearDepth = 2,
    kClearStencil = 4,
    kClearAll = 7,
};

enum FogMode : SInt32
{
    kFogUnknown = -1,
    kFogDisabled = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

struct GfxFogParams
{
    SInt32 mode = kFogDisabled;
    float color[4] = {0, 0, 0, 0};
    float start = 0;
    float end = 0;
    float density = 0;
};

// 0 none, 1 sphere map, 2 object linear, 3 eye linear, 4 cube reflect, 5 cube normal.
enum TexGenMode : SInt32
{
    kTexGenDisabled = 0,
    kTexGenSphereMap = 1,
    kTexGenObject = 2,
    kTexGenEyeLinear = 3,
    kTexGenCubeReflect = 4,
    kTexGenCubeNormal = 5,
};

// The low two bits of a transform type (Runtime/Scene/Transform.h).
enum NormalizationMode : SInt32
{
    kNormalizationDisabled = 0,
    kNormalizationRescale = 1,
    kNormalizationFull = 2,
};

enum ColorMaterialMode : SInt32
{
    kColorMatDisabled = 0,
    kColorMatEmission = 1,
    kColorMatAmbientAndDiffuse = 2,
};

enum CubemapFace : SInt32
{
    kCubeFaceUnknown = -1,
    kCubeFacePX = 0,
    kCubeFaceNX,
    kCubeFacePY,
    kCubeFaceNY,
    kCubeFacePZ,
    kCubeFaceNZ,
};

enum ImmediateShapeType : SInt32
{
    kShapeCube = 0,
    kShapeDodecahedron = 1,
};

// Render-state descriptors (plain records, zeroed): equal fields mean the same state.
struct GfxBlendState
{
    SInt32 srcBlend = 0;
    SInt32 dstBlend = 0;
    SInt32 srcBlendAlpha = 0;
    SInt32 dstBlendAlpha = 0;
    SInt32 blendOp = 0;
    SInt32 blendOpAlpha = 0;
    SInt32 renderTargetWriteMask = 0;
    SInt32 alphaTest = 0;
    SInt32 alphaToMask = 0;

    bool operator==(const GfxBlendState&) const = default;
};

struct GfxDepthState
{
    bool depthWrite = false;
    SInt32 depthFunc = 0;

    bool operator==(const GfxDepthState&) const = default;
};

struct GfxStencilState
{
    bool stencilEnable = false;
    UInt8 readMask = 0;
    UInt8 writeMask = 0;
    SInt32 frontFunc = 0;
    SInt32 frontPassOp = 0;
    SInt32 frontFailOp = 0;
    SInt32 frontZFailOp = 0;
    SInt32 backFunc = 0;
    SInt32 backPassOp = 0;
    SInt32 backFailOp = 0;
    SInt32 backZFailOp = 0;

    bool operator==(const GfxStencilState&) const = default;
};

struct GfxRasterState
{
    SInt32 cullMode = 0;
    SInt32 depthBias = 0;
    float slopeScaledDepthBias = 0;

    bool operator==(const GfxRasterState&) const = default;
};

// The device's cached state objects, one per distinct descriptor; callers
// hold const pointers and never free them. The devices fill the GL values.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
    UInt32 glFunc = 0;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
    UInt32 glValues[8] = {};
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

// The device's per-frame counters and timings; the device keeps a current
// and a saved copy.
class GfxDeviceStats
{
public:
    enum Counter
    {
        kRenderTargetChanges = 0,
        kVertexBufferUploads,
        kVertexBufferUploadBytes,
        kIndexBufferUploads,
        kIndexBufferUploadBytes,
        kDrawCalls,
        kPrimitives,
        kPrimitivesSecondTally,
        kVertices,
        kBatches,
        kBatchedDrawCalls,
        kBatchedPrimitives,
        kBatchedVertices,
        kDrawTimeLow, // draw time: 64-bit tick sum in two words
        kDrawTimeHigh,
        kBatchingTimeLow,
        kBatchingTimeHigh,
        kSpareCounter0,
        kSpareCounter1,
        kShadowCasters,
        kReportedCounter0, // passed on by the frame report, never added to here
        kReportedCounter1,
        kClearTimeLow,
        kClearTimeHigh,
        kCounterCount
    };

    GfxDeviceStats() { SetScreenParams(64, 64, 4, 4, 4, 0); }
    virtual ~GfxDeviceStats() = default;

    // Width and height always; each other value only when it is not negative.
    virtual void SetScreenParams(int width, int height, int backBytesPerPixel, int frontBytesPerPixel,
                                 int depthBytesPerPixel, int samples);

    void ResetCounters();
    void AddDrawCall(int primitives, int vertices, UInt64 ticks);
    void AddBatch(int primitives, int vertices, int batchedCalls);
    void AddTicks(Counter lowWord, UInt64 ticks);
    UInt64 GetTicks(Counter lowWord) const;
    // The counters, the client frame time and the word after it.
    void CopyFrameFiguresFrom(const GfxDeviceStats& other);

    UInt32 counters[kCounterCount] = {};
    int screenWidth = 0, screenHeight = 0;
    int frontBytesPerPixel = 0, backBytesPerPixel = 0, depthBytesPerPixel = 0, samples = 0;
    int screenBytes = 0;
    UInt32 extraWords[2] = {};
    double clientFrameStart = 0;
    float clientFrameTime = 0;
    UInt32 clientFrameWord = 0;
    bool insideClientFrame = false;
};

// One fixed-function vertex light.
struct GfxVertexLight
{
    float position[4] = {0, 0, 0, 0}; // for a directional light the direction
    float spotDirection[4] = {0, 0, 0, 0};
    float color[4] = {0, 0, 0, 0};
    float range = 0;
    float quadAtten = 0;
    float spotAngle = 0; // degrees; 0 or below: not a spot
    SInt32 type = 0; // 0 spot, 1 directional, 2 point
};
