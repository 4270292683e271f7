#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include <algorithm>
#include "Runtime/Core/Log/Log.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionProgramGLES.h"
#include "Runtime/GfxDevice/GLES/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GLES/RenderSurfaceGLES2.h"

namespace
{
GfxFrameReporter s_GfxFrameReporter = nullptr;
} // namespace

GfxDeviceGLES::GfxDeviceGLES(int level, GfxDeviceRenderer renderer, const char* creationMessage)
    : m_Level(level), m_TextureBinder(*this), m_Uploader(level, gGraphicsCaps, m_TextureBinder)
{
    m_State.vertexInput.level = level;
    SetCurrentGLESDeviceState(&m_State);
    PrintConsole("%s", creationMessage);
    ResetBaseState();
    // No device is registered yet, so the level-2 target step binds nothing.
    InvalidateState();
    m_Renderer = renderer;
    SetGpuProgramFactory(&GetGLESProgramFactory());
    m_IsThreadable = true;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
    m_State.currentBlend = nullptr;
    m_State.currentStencil = nullptr;
    m_State.currentRaster = nullptr;
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    delete m_State.dynamicVBO;
    m_State.dynamicVBO = nullptr;
    m_State.vertexInput.scratch = nullptr;
    ResetImmediateMode();
    if (IsGfxDevicePresent() && &GetGfxDevice() == this)
        SetGfxDevice(nullptr);
}

FogMode GfxDeviceGLES::GetAppliedFogMode() const
{
    const SInt32 mode = m_FogParams.mode;
    return mode >= kFogLinear && mode <= kFogExp2 ? FogMode(mode) : kFogDisabled;
}

void GfxDeviceGLES::InvalidateState()
{
    m_FogParams.mode = kFogUnknown;
    std::fill(m_FogParams.color, m_FogParams.color + 4, -1.0f);
    m_FogParams.start = m_FogParams.end = m_FogParams.density = -1.0f;

    m_State.Reset();
    ApplyFrontFace();
    ResetImmediateMode();
    ResetGLESVertexAttribs(m_State.vertexInput);
    InvalidatePendingTargets();

    m_State.currentDepth = CreateDepthState(GfxDepthState{false, 0});
    gGL.DepthFunc(GL_NEVER);
    gGL.Disable(GL_DEPTH_TEST);
    gGL.DepthMask(GL_FALSE);

    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    const Vector4f one(1, 1, 1, 1), zero(0, 0, 0, 0);
    for (int i = kShaderVecFFMatEmission; i <= kShaderVecFFMatShininess; ++i)
        values.SetVectorParam(i, one);
    values.SetVectorParam(kShaderVecFFAlphaTestRef, zero);
    values.SetVectorParam(kShaderVecFFFogColor, zero);
    values.SetVectorParam(kShaderVecFFFogParams, zero);
    values.SetVectorParam(kShaderVecFFColor, one);
    for (int i = 0; i < 8; ++i)
        values.SetVectorParam(kShaderVecFFTextureEnvColor0 + i, zero);
}

void GfxDeviceGLES::PresentBackBuffer()
{
    ReportFrameStatistics(m_Stats);
}

void GfxDeviceGLES::FinishRendering()
{
    gGL.Finish();
}

void GfxDeviceGLES::SetShadersMainThread(GpuProgram*[], const GpuProgramParameters*[], const UInt8*[])
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

void GfxDeviceGLES::ReloadBuffersAndResources()
{
    // The caches describe the lost context: the new one may reuse its names, so
    // a cached binding would skip the bind the re-uploads need.
    InvalidateState();
    // Level 3 remakes each VBO's buffers at once; level 2 marks them lost and
    // each VBO remakes them when next drawn.
    for (IntrusiveListNode<VBO>& node : m_VBOList)
    {
        if (m_Level == 3)
            node.GetOwner()->Recreate();
        else
            node.GetOwner()->MarkBuffersLost();
    }
    if (m_State.dynamicVBO != nullptr)
        m_State.dynamicVBO->Recreate();
    // The lost context took the generated programs' GL objects with it; their
    // old names may already name the reloaded objects, so none is deleted.
    GetFixedFunctionProgramCache(m_Level).Forget();
    // So do the GLSL programs' objects: the shaders' reload destroys and makes them again.
    GlslGpuProgramGLES::ForgetAllGLObjects();
    ReloadGraphicsResources(kReloadAll);
}

// ---- viewport and scissor

void GfxDeviceGLES::SetViewport(int x, int y, int width, int height)
{
    m_State.viewport[0] = x;
    m_State.viewport[1] = y;
    m_State.viewport[2] = width;
    m_State.viewport[3] = height;
    // Level 2 issues it when the pending target is applied.
    if (m_Level == 2)
        SetViewportGLES2(x, y, width, height);
    else
        gGL.Viewport(x, y, width, height);
}

void GfxDeviceGLES::GetViewport(int out[4]) const
{
    std::copy(m_State.viewport, m_State.viewport + 4, out);
}

void GfxDeviceGLES::SetScissorRect(int x, int y, int width, int height)
{
    if (m_State.scissorEnabled != 1)
    {
        gGL.Enable(GL_SCISSOR_TEST);
        m_State.scissorEnabled = 1;
    }
    m_State.scissor[0] = x;
    m_State.scissor[1] = y;
    m_State.scissor[2] = width;
    m_State.scissor[3] = height;
    if (m_Level == 2)
        SetScissorGLES2(x, y, width, height);
    else
        gGL.Scissor(x, y, width, height);
}

void GfxDeviceGLES::DisableScissor()
{
    if (m_State.scissorEnabled != 0)
    {
        gGL.Disable(GL_SCISSOR_TEST);
        m_State.scissorEnabled = 0;
    }
}

void GfxDeviceGLES::GetScissorRect(int out[4]) const
{
    std::copy(m_State.scissor, m_State.scissor + 4, out);
}

// ---- factories, frame report

static GfxDevice* MakeGfxDeviceGLES20()
{
    InitGraphicsCapsForLevel(gGraphicsCaps, 2);
    return VELMO_NEW(GfxDeviceGLES20, kMemGfxDevice);
}

static GfxDevice* MakeGfxDeviceGLES30()
{
    InitGraphicsCapsForLevel(gGraphicsCaps, 3);
    return VELMO_NEW(GfxDeviceGLES30, kMemGfxDevice);
}

void RegisterGfxDeviceGLESFactories()
{
    SetGfxDeviceFactory(2, &MakeGfxDeviceGLES20);
    SetGfxDeviceFactory(3, &MakeGfxDeviceGLES30);
}

void SetGfxFrameReporter(GfxFrameReporter reporter)
{
    s_GfxFrameReporter = reporter;
}

void ReportFrameStatistics(const GfxDeviceStats& stats)
{
    if (s_GfxFrameReporter != nullptr)
        s_GfxFrameReporter(stats);
}
