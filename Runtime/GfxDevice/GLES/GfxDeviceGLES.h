#pragma once
// The OpenGL ES devices. GfxDeviceGLES holds what both levels share: the
// cached GL state (GLESDeviceState), render-state objects and their caches,
// clear, transforms and built-in matrices, fixed-function values, texture
// units and uploads, programs and draw preparation, the frame and life
// cycle. GfxDeviceGLES20 and GfxDeviceGLES30 add their level's targets and
// buffers. One device per process, main thread only.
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
    TextureCombiners* CreateTextureCombiners(int count, const ShaderKit::TextureBinding* bindings) override;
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
    // The sub-program's parameter set for fog (its variant built on first
    // use); the plain set for modes outside 1-3 and variants that fail.
    const GpuProgramParameters* CreateShaderParameters(ShaderKit::SubProgram* subProgram, FogMode fog) override;
    void DestroySubProgram(ShaderKit::SubProgram* subProgram) override;
    // Called by every draw right before the GL draw call: binds pending
    // targets (level 2), makes the GLSL or the fixed-function program current
    // with its values, built-in matrices, textures and the pending property
    // block, and sends changed uniform buffers (level 3). The vertex
    // attributes are the caller's.
    void BeforeDrawCall(bool immediateMode) override;
    // The fixed-function key's view of the device state.
    void FillFixedFunctionState(FixedFunctionStateGLES& out) const;

    // ---- immediate mode (ImmediateModeGLES.cpp): vertices collected in 220-byte records, drawn at
    // ImmediateEnd in one call through the draw preparation.
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    bool ImmediateBegin(GfxPrimitiveType type) override;
    void ImmediateEnd() override;

    // ---- buffers (GfxDeviceGLESBuffers.cpp): the level's VBOs and dynamic VBO over the device's
    // vertex-input record; GPU skinning on level 3.
    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    GPUSkinningInfo* CreateGPUSkinningInfo() override;
    void DeleteGPUSkinningInfo(GPUSkinningInfo* info) override;
    void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame) override;
    void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* boneInfluences,
                              bool dirty) override;
    void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* poses) override;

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
    // The immediate-mode buffer's reset (construction, InvalidateState): its index buffer goes,
    // vertices and the current vertex are emptied, the primitive mode stays.
    void ResetImmediateMode();
    // After a lost context: the immediate-mode index buffers are forgotten, never deleted.
    void ForgetImmediateModeBuffers();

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

    // ---- render targets and read-back (GfxDeviceGLESTargets.cpp), forwarded to the lazy
    // target module (RenderSurfaceGLES2.h)
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 int dimension, int format, UInt32 createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                 int dimension, int depthFormat, UInt32 createFlags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                          CubemapFace face) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) override;
    bool ReadbackImage(ImageView& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;

protected:
    void InvalidatePendingTargets() override;
    void ApplyPendingTargets() override;
    bool ActiveTargetHasColor() override;
    bool ActiveTargetIsMultisampled() override;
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
    // An invalid handle puts the device's own dummy back.
    void SetBackBufferColorSurface(RenderSurfaceHandle surface) override;
    void SetBackBufferDepthSurface(RenderSurfaceHandle surface) override;

    // ---- render targets and read-back (GfxDeviceGLESTargets.cpp): framebuffer objects from
    // the cache (RenderSurfaceGLES30.h), bound at once
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 int dimension, int format, UInt32 createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                 int dimension, int depthFormat, UInt32 createFlags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                          CubemapFace face) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    // Nothing without a current framebuffer record.
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) override;
    bool ReadbackImage(ImageView& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    // The framebuffer cache with the current and back-buffer records (the display registers here).
    RenderTargetsGLES30& GetRenderTargets() { return m_State.renderTargets; }

protected:
    // Binds the display's framebuffer for the frame's first clear.
    void BindBackBufferFramebuffer();
    // A state reset forgets which framebuffer record is current.
    void InvalidatePendingTargets() override { m_State.renderTargets.current = nullptr; }
    bool ActiveTargetHasColor() override;
    bool ActiveTargetIsMultisampled() override;
    // Whether the bound framebuffer (no record current) is multisampled, from GL.
    static bool BoundFramebufferIsMultisampled();

private:
    // The back buffer before a display installs its surfaces; the device's own.
    RenderSurfaceHandle m_ColorDummy, m_DepthDummy;
};

// Set by the vertex-buffer code right before BeforeDrawCall, on the GLES
// device that exists (nothing without one, e.g. under a recording device):
// the coming draw's primitive and whether its vertices carry colours.
void SetDrawPrimitiveType(GfxPrimitiveType type);
void SetDrawHasVertexColor(bool hasColor);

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
