/*
 * Puts the cached GL state into its reset condition and keeps the pointer to the current device's
 * block. Construction and Reset share one path, which also resets the texture units. Registering
 * the block is left to the caller, while the destructor unregisters it.
 */
#include "Runtime/GfxDevice/GLES/GLESDeviceState.h"
#include <algorithm>

void TextureUnitState::Reset()
{
    textureMatrix.SetIdentity();
    // Lies outside the 0..1 colour range, so an ordinary colour compares as different.
    std::fill(constantColor, constantColor + 4, -1.0f);
    mipBias = 1000000.0f;
    texture = kUnsetTexture;
    colorCombiner = -1;
    alphaCombiner = -1;
    dimension = 0;
    texGen = -1;
    identityMatrix = true;
    projectiveMatrix = false;
    texGenNeedsPosition = false;
    texGenNeedsNormal = false;
}

GLESDeviceState::GLESDeviceState()
{
    Reset();
}

GLESDeviceState::~GLESDeviceState()
{
    // Clears the pointer only if it still refers to this block, so a block registered in the
    // meantime stays current.
    if (GetCurrentGLESDeviceState() == this)
        SetCurrentGLESDeviceState(nullptr);
}

void GLESDeviceState::Reset()
{
    transformDirty = kAllTransformsDirty;
    for (TextureUnitState& unit : textureUnits)
        unit.Reset();
    activeTextureUnitCount = 0;
    currentProgram = nullptr;
    currentParams = nullptr;
    programValues.resize_uninitialized(0);
    programBinding.Reset();
    constantBuffers.ForgetBoundBuffers();

    std::fill(lightTypes, lightTypes + kFFLightTypeCount, 1);
    activeLightCount = 0;
    alphaRef = -1.0f;
    colorMaterial = kUnsetByte;
    lightingOn = 0;
    separateSpecular = 0;
    vertexColorPresent = 1;
    alphaTestFunc = kUnsetByte;

    blendEnabled = -1;
    srcBlend = dstBlend = srcBlendAlpha = dstBlendAlpha = -1;
    blendOp = blendOpAlpha = -1;
    cullMode = -1;
    drawBackface = 0;
    userBackface = 0;
    normalization = -1;
    scissorEnabled = -1;

    for (float* color : {matDiffuse, matAmbient, matSpecular, matEmissive, lightModelAmbient, ffColor})
        std::fill(color, color + 4, -1.0f);
    matShininess = -1.0f;
    polygonOffsetFactor = -1000.0f;
    polygonOffsetUnits = -1000.0f;
    colorMask = -1;
    activeGLTextureUnit = -1;
    // These masks must agree with the per-unit texGenNeedsPosition and texGenNeedsNormal flags,
    // which the unit resets above have cleared.
    texGenPositionMask = 0;
    texGenNormalMask = 0;
    std::fill(viewport, viewport + 4, 0);
    std::fill(scissor, scissor + 4, 0);

    // Drops only the selection; the state objects remain in their maps and can be picked again.
    currentBlend = nullptr;
    currentDepth = nullptr;
    currentStencil = nullptr;
    stencilRef = -1;
    currentRaster = nullptr;
}

static GLESDeviceState* s_CurrentGLESDeviceState = nullptr;

GLESDeviceState* GetCurrentGLESDeviceState()
{
    return s_CurrentGLESDeviceState;
}

void SetCurrentGLESDeviceState(GLESDeviceState* state)
{
    s_CurrentGLESDeviceState = state;
}
