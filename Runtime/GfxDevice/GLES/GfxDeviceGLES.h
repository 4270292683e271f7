#pragma once
// The OpenGL ES devices. GfxDeviceGLES holds what both levels share: the
// cached GL state (GLESDeviceState), render-state objects and their caches,
// clear, transforms and built-in matrices, fixed-function values, the frame
// and life cycle. GfxDeviceGLES20 and GfxDeviceGLES30 add their level's
// targets, buffers and uploads. One device per process, main thread only.
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GLES/GLESDeviceState.h"
#include "Runtime/GfxDevice/GLES/TextureUnitsGLES.h"

struct FixedFunctionStateGLES;

class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    ~GfxDeviceGLES() override;

    // Level 2 or 3: the level the device was made for (never GL_VERSION).
    int GetLevel() const { return m_Level; }
    GLESDeviceState& GetState() { return m_State; }
    const GLESDeviceState& GetState() const { return m_State; }

    // The fog mode draws apply and the index of the program's fog variant:
    // 1-3 as set, 0 (no fog) for every other mode, also the unset -1 that
    // InvalidateState leaves until the next EnableFog or DisableFog.
    FogMode GetAppliedFogMode() const;

    // Draw preparation, in this order: the built-in matrices of the coming
    // draw (indexed by BuiltinPerDrawMatrixParam; the normal matrix is a 3x3
    // in the first nine floats of its entry), then the fixed-function
    // built-in values (fixedFunction: no GLSL program is current).
    void ComputeBuiltinMatrices(Matrix4x4f out[kBuiltinPerDrawMatrixCount]);
    void ApplyFixedFunctionValues(bool fixedFunction);

    // ---- life cycle, frame
    void InvalidateState() override;
    bool PresentsAtEndOfFrame() const override { return true; }
    void PresentBackBuffer() override;
    bool IsValidState() override { return true; }
    bool HandleInvalidState() override { return true; }
    void FinishRendering() override;
    UInt32 LookupNativeTexture(TextureID texture) override { return TextureIDMap::Get().Find(texture); }
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetInvertProjectionMatrix(bool) override {}
    void SetSurfaceFlags(RenderSurfaceHandle, UInt32, UInt32) override {}
    void SetShadersMainThread(GpuProgram* programs[], const GpuProgramParameters* params[],
                              const UInt8* paramBuffers[]) override;

    // ---- render states, clear
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetUserBackfaceMode(bool enable) override;
    void Clear(UInt32 clearFlags, const float color[4], float depth, int stencil) override;

    // ---- transforms
    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16]) override;
    void GetWorldViewMatrix(Matrix4x4f& out) const override;
    const float* GetWorldMatrix() const override { return m_State.world.GetPtr(); }
    const float* GetViewMatrix() const override;
    const float* GetProjectionMatrix() const override { return m_State.projection.GetPtr(); }
    const float* GetDeviceProjectionMatrix() const override { return GetProjectionMatrix(); }
    void SetNormalizationBackface(NormalizationMode mode, bool backface) override;

    // ---- fixed-function values
    void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                     const float emissive[4], float shininess) override;
    void SetColor(const float color[4]) override;
    void SetAmbient(const float ambient[4]) override;
    void SetLight(int index, const GfxVertexLight& light) override;
    void DisableLights(int firstLight) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    // ---- viewport and scissor (cached; the target code refines them)
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int out[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_State.scissorEnabled == 1; }
    void GetScissorRect(int out[4]) const override;

    // ---- texture units, parameters, transforms, combiners (TextureUnitsGLES.cpp)
    TextureCombiners* CreateTextureCombiners(int count, const TextureBinding* bindings) override;
    void DeleteTextureCombiners(TextureCombiners*& combiners) override;
    void SetTextureCombiners(TextureCombiners* combiners, const ShaderKit::PropertySheet* properties) override;
    void SetTextureCombinersThreadable(TextureCombiners* combiners, const ShaderKit::TexEnvData* textures,
                                       const Vector4f* colors) override;
    void SetTexture(ShaderType type, int unit, int samplerUnit, TextureID texture, int dimension,
                    float mipBias) override;
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                          bool hasMipMap) override;
    void SetTextureTransform(int unit, int dimension, TexGenMode texGen, bool identity,
                             const float matrix[16]) override;
    bool IsPositionRequiredForTexGen(int unit) const override;
    bool IsNormalRequiredForTexGen(int unit) const override;
    bool IsPositionRequiredForTexGenAnyUnit() const override;
    bool IsNormalRequiredForTexGenAnyUnit() const override;
    void DeleteTexture(TextureID texture) override;
    // glActiveTexture only when GL's active unit differs.
    void ActivateTextureUnit(int unit);

    // ---- texture uploads: forwarded to the level's TextureUploaderGLES,
    // which binds through SetTexture above.
    void UploadTexture2D(TextureID texture, int dimension, const UInt8* data, int dataSize, int width, int height,
                         int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const UInt8* data, int mipLevel, int x, int y, int width,
                                int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const UInt8* data, int faceDataSize, int size, int format,
                           int mipCount, UInt32 uploadFlags, int colorSpace) override;

    // ---- programs and draw preparation (DrawPreparationGLES.cpp)
    // Only the vertex entry counts: a GLSL program becomes current with its
    // parameters and a copy of its values; anything else selects fixed function.
    void SetShadersThreadable(GpuProgram* programs[], const GpuProgramParameters* params[],
                              const UInt8* paramBuffers[]) override;
    bool IsShaderActive(ShaderType) const override { return m_State.currentProgram != nullptr; }
    const GpuProgramParameters* CreateShaderParameters(SubProgram* subProgram, FogMode fog) override;
    void DestroySubProgram(SubProgram*) override {}
    // Set by the vertex-buffer code right before BeforeDrawCall: the coming
    // draw's primitive and whether its vertices carry colours.
    void SetDrawPrimitiveType(GfxPrimitiveType type) { m_State.drawPrimitive = type; }
    void SetDrawHasVertexColor(bool hasColor) { m_State.vertexColorPresent = hasColor ? 1 : 0; }
    // Called by every draw right before the GL draw call: binds pending
    // targets (level 2), makes the GLSL or the fixed-function program current
    // with its values, built-in matrices, textures and the pending property
    // block, and sends changed uniform buffers (level 3). The vertex
    // attributes are the caller's.
    void BeforeDrawCall(bool immediateMode) override;
    // The fixed-function key's view of the device state.
    void FillFixedFunctionState(FixedFunctionStateGLES& out) const;

    // ---- wired with the immediate-mode, target and read-back code: neutral answers until then.
    void ImmediateVertex(float, float, float) override {}
    void ImmediateNormal(float, float, float) override {}
    void ImmediateColor(float, float, float, float) override {}
    void ImmediateTexCoordAll(float, float, float) override {}
    void ImmediateTexCoord(int, float, float, float) override {}
    bool ImmediateBegin(GfxPrimitiveType) override { return false; }
    void ImmediateEnd() override {}
    RenderSurfaceHandle CreateRenderColorSurface(TextureID, int, int, int, int, int, int, UInt32) override { return {}; }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID, int, int, int, int, int, UInt32) override { return {}; }
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override { surface = RenderSurfaceHandle(); }
    void SetRenderTargets(int, RenderSurfaceHandle*, RenderSurfaceHandle, int, CubemapFace) override {}
    void ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) override {}
    void DiscardContents(RenderSurfaceHandle&) override {}
    RenderSurfaceHandle GetActiveRenderColorSurface(int) override { return {}; }
    RenderSurfaceHandle GetActiveRenderDepthSurface() override { return {}; }
    bool CaptureScreenshot(int, int, int, int, UInt8*) override { return false; }
    bool ReadbackImage(ImageView&, int, int, int, int, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int) override {}

    // ---- wired with the buffers code: no VBOs, a dynamic VBO that gives no
    // chunk (batching draws unbatched), no GPU skinning.
    VBO* CreateVBO() override { return nullptr; }
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    GPUSkinningInfo* CreateGPUSkinningInfo() override { return nullptr; }
    void DeleteGPUSkinningInfo(GPUSkinningInfo*) override {}
    void SkinOnGPU(GPUSkinningInfo*, bool) override {}
    void UpdateSkinSourceData(GPUSkinningInfo*, const void*, const void*, bool) override {}
    void UpdateSkinBonePoses(GPUSkinningInfo*, int, const Matrix4x4f*) override {}

protected:
    // The construction steps both levels share (the level's own come after).
    GfxDeviceGLES(int level, GfxDeviceRenderer renderer, const char* creationMessage);

    // What the active render target takes: colour (a target without a colour
    // attachment gets a zero colour mask and no colour clear), multisampling.
    virtual bool ActiveTargetHasColor() { return true; }
    virtual bool ActiveTargetIsMultisampled() { return false; }
    // Level 2 binds its pending targets before a clear; level 3 binds at once.
    virtual void ApplyPendingTargets() {}
    // The level-2 step of InvalidateState between the reset and the depth state.
    virtual void InvalidatePendingTargets() {}
    // After a lost context: the registered VBOs (level 3 recreates them,
    // level 2 marks their buffers lost), the dynamic VBO, then textures,
    // shaders and render textures; the caller invalidates the state last.
    void ReloadBuffersAndResources();

    // glFrontFace from the two backface flags.
    void ApplyFrontFace();
    void SetDepthStateForClear(bool depthWrite);
    // The pending property block onto params' parameters (null: fixed
    // function, the block is dropped); the block is emptied either way.
    void ApplyPendingProperties(const GpuProgramParameters* params);

    GLESDeviceState m_State;
    int m_Level;
    DeviceTextureBinderGLES m_TextureBinder;
    TextureUploaderGLES m_Uploader;
};

class GfxDeviceGLES20 : public GfxDeviceGLES
{
public:
    GfxDeviceGLES20();
    ~GfxDeviceGLES20() override;

    void PrepareForPluginEvent() override;
    void RestoreAfterPluginEvent() override { InvalidateState(); }
    void BeginFrame() override;
    void EndFrame() override;
    void ReloadResources() override;
    void UploadTexture3D(TextureID, const UInt8*, int, int, int, int, int) override;
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;

protected:
    void InvalidatePendingTargets() override;
    void ApplyPendingTargets() override;
};

class GfxDeviceGLES30 : public GfxDeviceGLES
{
public:
    GfxDeviceGLES30();
    ~GfxDeviceGLES30() override;

    void PrepareForPluginEvent() override {}
    void RestoreAfterPluginEvent() override { InvalidateState(); }
    void BeginFrame() override;
    void EndFrame() override;
    void ReloadResources() override;
    void RegisterConstantBuffer(int nameIndex, int size) override;
    void UploadTexture3D(TextureID texture, const UInt8* data, int width, int height, int depth, int format,
                         int mipCount) override;
    int GetDefaultRTFormat() const override { return 0; }
    int GetDefaultHDRRTFormat() const override { return 2; }

protected:
    // Binds the display's framebuffer for the frame's first clear.
    void BindBackBufferFramebuffer();
};

// Installs the two devices' factories (SetGfxDeviceFactory): each fills
// gGraphicsCaps for its level, then makes its device. Start-up and the test
// mains call it once.
void RegisterGfxDeviceGLESFactories();

// The frame report of PresentBackBuffer: the platform layer takes the frame's
// figures and presents the frame. Null (the default) reports nowhere.
typedef void (*GfxFrameReporter)(const GfxDeviceStats& stats);
void SetGfxFrameReporter(GfxFrameReporter reporter);
void ReportFrameStatistics(const GfxDeviceStats& stats);

// The four built-in vectors of fixed-function light index (0-3) from a light
// and the view matrix velmo_MatrixV of values.
void SetupVertexLightParams(BuiltinShaderParamValues& values, int index, const GfxVertexLight& light);
