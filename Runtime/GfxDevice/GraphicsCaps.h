#pragma once
// What the GL context of the device can do: one process-wide record, filled
// by the device factory before the device exists (GLES/GraphicsCapsGLES.h)
// and read-only afterwards, except hasDeferredLighting, computed once the
// device exists. Device code tests these flags, never the extension string.
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/GfxDevice/Image/TextureFormat.h"
#include "Runtime/GfxDevice/RenderTextureFormat.h"

struct GraphicsCaps
{
    EngineString rendererString;
    EngineString vendorString;
    EngineString versionString;
    EngineString driverVersionString;
    EngineString driverBuildString;

    int shaderLevel = 20;
    float videoMemoryMB = 16.0f;
    int maxLights = 8;
    int maxAnisoLevel = 1;
    int maxTexUnits = 8;
    int maxTexCoords = 1;
    int maxTexImageUnits = 1;
    int maxTextureSize = 256;
    int maxCubeMapSize = 64;
    int maxRenderTextureSize = 128;
    int maxMRTs = 1;

    bool hasAnisoFilter = false;
    bool hasMipLevelBias = false;
    bool hasMipMaxLevel = false;
    bool hasFixedFunction = true;
    bool hasMultiSample = false;
    bool hasMultiSampleAutoResolve = false;
    bool hasBlendSquare = false; // source-colour factors: SrcColor as source, DstColor as destination
    bool hasBlendMinMax = false;
    // Blend abilities core in OpenGL ES (separate alpha factors and operations,
    // Subtract and ReverseSubtract) and logical blend operations, which it lacks.
    bool hasSeparateAlphaBlend = true;
    bool hasBlendSubtract = true;
    bool hasBlendLogicOps = false;
    // Grab passes copy the screen into a render texture; cleared, they count as unsupported.
    bool hasGrabPass = true;
    bool hasRenderTextureMips = false;

    // Indexed by TextureFormat and RenderTextureFormat.
    bool supportsTextureFormat[kTexFormatTotalCount] = {true, true, true, true, true, true, true, true,
                                                        true, true, true, true, true, true, true};
    bool supportsRenderTextureFormat[kRTFormatCount] = {false, false, false, false, false, false, false, true,
                                                        false, true};

    bool has3DTextures = false;
    int npotTextureLevel = 0; // 0 none, 1 restricted, 2 full
    int npotRenderTextureLevel = 0;
    bool hasSRGBReadWrite = false;
    bool hasRenderToTexture = false;
    bool hasRenderToCubemap = false;
    bool hasPackedDepthStencil = false;
    bool hasPackedDepthStencilCube = false;
    bool hasDepthTextures = false;
    bool hasStencilDepthTextures = false;
    bool hasNativeShadowMaps = false;
    bool needsClearBeforeRendering = false;
    bool hasTwoSidedStencil = false;
    bool hasHalfFloatVertices = false;
    bool hasDeferredLighting = false;
    bool hasRGBMLightmaps = false; // passes for RGBM-encoded lightmaps (never on the GLES devices)

    int maxVertexAttribs = 0;
    int maxVaryingVectors = 0;
    int maxSamples = 0;
    int maxVertexTextureUnits = 0;
    int maxSamplesQuery = 0; // the GL enum maxSamples is read with
    int halfFloatType = 0;   // GL_HALF_FLOAT_OES or GL_HALF_FLOAT

    bool isPowerVR = false; // set on every device: its rules hold here
    bool isMali = false;
    bool isAdreno = false;
    bool isTegra = false;
    bool hasProgramBinary = false;
    bool isGLES3Context = false;
    bool hasDebugMarker = false;
    bool useHighpFloatByDefault = false;
    bool avoidBufferSubData = false;
    bool hasAlphaTestQCOM = false;
    bool hasDebugKHR = false;
    bool disableAlphaTestNearZero = false;
    bool useClientArraysForTransients = false;
    bool hasClientIndexArrays = false;
    bool hasDepth24 = false;
    bool hasMapBuffer = false;
    bool hasMapBufferRange = false;
    bool hasDiscardFramebuffer = false;
    bool hasHalfFloatLinearFilter = false;
    bool hasAppleMultiSample = false;
    bool hasMultiSampleRenderToTexture = false;
    bool needsFullColorMaskWhenBlending = false;
    bool flushAfterTextureUpload = false;
    bool hasNonLinearDepth = false;
    bool hasNVDrawBuffers = false;

    int maxUniformBlockSize = 0;
    int maxVertexUniformComponents = 0;
    bool mapBuffersForWriting = false;
    bool hasTransformFeedbackSkinning = false;
    bool hasUniformBufferSkinning = false;
    bool isMaliEmulator = false;

    // Shadows: directional shadow maps collected into a screen-space texture;
    // no soft shadows (set on the OpenGL ES 2.0 device); native shadow-map quirks.
    bool useScreenSpaceShadows = false;
    bool disableSoftShadows = false;
    bool hasNativeShadowMapFiltering = false;
    bool noNativeShadowMapsForSpot = false;
    bool buggyBilinearShadowSampling = false;
};

extern GraphicsCaps gGraphicsCaps;

// hasDeferredLighting, once the device exists. physicalMemoryMB -1 asks the
// system; 0 means unknown and counts as enough.
void ComputeDeferredLightingCaps(GraphicsCaps& caps, int physicalMemoryMB = -1);
// Why the engine refuses this GPU; always empty on these devices.
EngineString GetUnsupportedGPUMessage(const GraphicsCaps& caps);

// A quarter of the smallest power of two not below the physical memory.
float ComputeVideoMemoryMB(int physicalMemoryMB);
// Physical memory in MB, 0 when unknown (read once).
int GetPhysicalMemoryMB();

// Overrides: "name=value" items separated by commas or blanks; a name is a
// field above ("hasMapBuffer", "maxSamples", "supportsTextureFormat[14]"),
// flags take 0 or 1. Applied to a filled record before the device is made;
// derived flags are not derived again. An unknown name or a bad value logs an
// error and skips that item; false when any item was skipped.
bool ApplyGraphicsCapsOverrides(GraphicsCaps& caps, const char* overrides);
// Every field but the strings, one "name value" line each, in field order.
EngineString DumpGraphicsCaps(const GraphicsCaps& caps);
