#pragma once
// Every GL value the OpenGL ES devices last issued, so that a set operation
// whose value is already in effect issues no GL call. "Unset" values (the
// reset's) differ from anything a caller sets, so the next set after Reset
// always issues its call. Main thread only.
#include <map>
#include <tuple>
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GLES/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/GLES/GLESUtility.h"
#include "Runtime/GfxDevice/GLES/ImmediateModeGLES.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES30.h"
#include "Runtime/GfxDevice/GLES/VBOGLES.h"

class GpuProgram;
class GpuProgramParameters;
class DynamicVBO;

// One texture unit as the fixed-function set-up last left it.
struct TextureUnitState
{
    enum : UInt32 { kUnsetTexture = 0xFFFFFFFFu };

    Matrix4x4f textureMatrix;
    float constantColor[4];
    float mipBias;
    UInt32 texture;
    SInt32 colorCombiner;
    SInt32 alphaCombiner;
    SInt32 dimension;
    SInt32 texGen; // TexGenMode, -1 unset
    bool identityMatrix;
    bool projectiveMatrix;
    bool texGenNeedsPosition;
    bool texGenNeedsNormal;

    TextureUnitState() { Reset(); }
    void Reset();
};

// Orders descriptors by all their fields: the state-object caches' keys.
struct GfxStateDescriptorLess
{
    static auto Fields(const GfxBlendState& s)
    {
        return std::tie(s.srcBlend, s.dstBlend, s.srcBlendAlpha, s.dstBlendAlpha, s.blendOp, s.blendOpAlpha,
                        s.renderTargetWriteMask, s.alphaTest, s.alphaToMask);
    }
    static auto Fields(const GfxDepthState& s) { return std::tie(s.depthWrite, s.depthFunc); }
    static auto Fields(const GfxStencilState& s)
    {
        return std::tie(s.stencilEnable, s.readMask, s.writeMask, s.frontFunc, s.frontPassOp, s.frontFailOp,
                        s.frontZFailOp, s.backFunc, s.backPassOp, s.backFailOp, s.backZFailOp);
    }
    static auto Fields(const GfxRasterState& s) { return std::tie(s.cullMode, s.depthBias, s.slopeScaledDepthBias); }
    template<class Descriptor>
    bool operator()(const Descriptor& a, const Descriptor& b) const { return Fields(a) < Fields(b); }
};

struct GLESDeviceState
{
    enum
    {
        kTextureUnitCount = 16,
        kFFLightTypeCount = 8,
    };
    enum TransformDirty : UInt32
    {
        kWorldDirty = 1,
        kViewDirty = 2,
        kProjectionDirty = 4,
        kAllTransformsDirty = 7,
    };
    enum : UInt8 { kUnsetByte = 255 };

    GLESDeviceState();
    ~GLESDeviceState();
    GLESDeviceState(const GLESDeviceState&) = delete;
    GLESDeviceState& operator=(const GLESDeviceState&) = delete;

    // The reset values: every cached GL value unset, transforms all dirty.
    // Issues no GL call (the device issues the front face and binds targets).
    // Matrices, state caches, scratch framebuffers and the dynamic VBO stay.
    void Reset();

    // Transforms: W, the device's copy of P, and WV = V W (valid while the
    // world and view bits are clear).
    Matrix4x4f world;
    Matrix4x4f projection;
    Matrix4x4f worldView;
    UInt32 transformDirty = kAllTransformsDirty;

    ConstantBuffersGLES constantBuffers; // only the level-3 device registers buffers

    TextureUnitState textureUnits[kTextureUnitCount];
    int activeTextureUnitCount = 0;

    GpuProgram* currentProgram = nullptr; // null: fixed function
    const GpuProgramParameters* currentParams = nullptr;
    dynamic_array<UInt8> programValues = dynamic_array<UInt8>(kMemGfxDevice);
    ProgramBindingCache programBinding;

    // Fixed-function inputs.
    SInt32 lightTypes[kFFLightTypeCount]; // GfxVertexLight types; 0..3 written
    int activeLightCount = 0;
    GfxPrimitiveType drawPrimitive = kPrimitiveTriangles; // written by the VBO drawing code
    float alphaRef = -1.0f;
    UInt8 colorMaterial = kUnsetByte;
    UInt8 lightingOn = 0;
    UInt8 separateSpecular = 0;
    UInt8 vertexColorPresent = 1; // written by the VBO drawing code
    UInt8 alphaTestFunc = kUnsetByte; // CompareFunction

    // Level 2: scratch framebuffers, made on first use; not reset by Reset.
    GLuint scratchFramebuffers[2] = {0, 0};

    // Blend cache (GL values; -1 unset).
    int blendEnabled = -1;
    int srcBlend = -1, dstBlend = -1, srcBlendAlpha = -1, dstBlendAlpha = -1;
    int blendOp = -1, blendOpAlpha = -1;

    int cullMode = -1; // 0 off, 1 front, 2 back
    UInt8 drawBackface = 0; // GL front face is CW while these two are equal
    UInt8 userBackface = 0;
    int normalization = -1; // NormalizationMode
    int scissorEnabled = -1;

    // Fixed-function material and light-model ambient; shininess already x128.
    float matDiffuse[4], matAmbient[4], matSpecular[4], matEmissive[4];
    float lightModelAmbient[4];
    float matShininess = -1.0f;

    float polygonOffsetFactor = -1000.0f;
    float polygonOffsetUnits = -1000.0f;
    int colorMask = -1; // bit 3 red .. bit 0 alpha
    float ffColor[4];
    int activeGLTextureUnit = -1;
    UInt32 texGenPositionMask = 0; // bit i: unit i's texgen reads the position
    UInt32 texGenNormalMask = 0;

    DynamicVBO* dynamicVBO = nullptr; // owned by the device
    // What the device's VBOs, dynamic VBO and immediate mode share (attributes enabled on vertex array 0).
    GLESVertexInputState vertexInput;
    ImmediateModeBufferGLES immediate;
    RenderTargetsGLES30 renderTargets; // level 3

    int viewport[4] = {0, 0, 0, 0};
    int scissor[4] = {0, 0, 0, 0};

    // State objects, one per distinct descriptor, for the device's life (map
    // nodes never move, so the pointers handed out stay valid).
    std::map<GfxBlendState, DeviceBlendState, GfxStateDescriptorLess> blendStates;
    std::map<GfxDepthState, DeviceDepthState, GfxStateDescriptorLess> depthStates;
    std::map<GfxStencilState, DeviceStencilState, GfxStateDescriptorLess> stencilStates;
    std::map<GfxRasterState, DeviceRasterState, GfxStateDescriptorLess> rasterStates;

    const DeviceBlendState* currentBlend = nullptr;
    const DeviceDepthState* currentDepth = nullptr;
    const DeviceStencilState* currentStencil = nullptr;
    int stencilRef = -1;
    const DeviceRasterState* currentRaster = nullptr;
};

// The state block of the device that exists (registered at its construction,
// cleared at its destruction); null before.
GLESDeviceState* GetCurrentGLESDeviceState();
void SetCurrentGLESDeviceState(GLESDeviceState* state);
