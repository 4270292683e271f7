#pragma once
// A device without GL for render-logic tests: every operation a device kind
// implements is recorded as a call (name and arguments as text, in order);
// the base-class defaults run as they are. Its VBOs and dynamic VBO keep
// their data in memory and record their draws too. Install it with
// ScopedRecordingGfxDevice so that GetGfxDevice answers it.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"

struct RecordedCall
{
    std::string name;
    std::string arguments; // comma-separated, floats as %g
};

class RecordingGfxDevice;
class StandInGpuProgramFactory;

class RecordingVBO : public VBO
{
public:
    explicit RecordingVBO(RecordingGfxDevice& device) : m_Device(device) {}

    void UpdateVertexData(const VertexUpload& data) override;
    void UpdateIndexData(const IndexUpload& data) override;
    void DrawVBO(const ChannelAssigns& channels, UInt32 firstIndexByte, UInt32 indexCount, GfxPrimitiveType topology,
                 UInt32 firstVertex, UInt32 vertexCount) override;
    void DrawCustomIndexed(const ChannelAssigns& channels, const UInt16* indices, UInt32 indexCount,
                           GfxPrimitiveType topology, UInt32 vertexRangeBegin, UInt32 vertexRangeEnd,
                           UInt32 drawVertexCount) override;
    void Recreate() override;
    // Stream 0 maps the in-memory copy of its vertices (stride x count bytes).
    bool MapVertexStream(MappedStream& out, int stream) override;
    void UnmapVertexStream(int stream) override;

    bool failMapping = false;
    std::vector<UInt8> vertexData; // stream 0
    int stride = 0;
    int vertexCount = 0;
    std::vector<UInt16> lastCustomIndices;

private:
    RecordingGfxDevice& m_Device;
};

class RecordingDynamicVBO : public DynamicVBO
{
public:
    explicit RecordingDynamicVBO(RecordingGfxDevice& device) : m_Device(device) {}

    bool GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, DynamicVBOChunkMode mode,
                  void** outVertices, void** outIndices) override;
    void ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices) override;
    void DrawChunk(const ChannelAssigns& channels) override;

    bool failChunks = false;
    // The last chunk: its memory (sized by the maxima) and the counts released.
    std::vector<UInt8> vertices;
    std::vector<UInt16> indices;
    DynamicVBOChunkMode mode = kDrawIndexedTriangles;
    UInt32 channelMask = 0;
    UInt32 releasedVertices = 0;
    UInt32 releasedIndices = 0;

private:
    RecordingGfxDevice& m_Device;
};

class RecordingGfxDevice : public GfxThreadableDevice
{
public:
    RecordingGfxDevice();
    ~RecordingGfxDevice() override;

    const std::vector<RecordedCall>& GetCalls() const { return m_Calls; }
    void ClearCalls() { m_Calls.clear(); }
    size_t CountCalls(const char* name) const;
    // The calls' names in order, "|"-joined: "SetWorldMatrix|DrawChunk".
    std::string GetCallNames() const;
    void Record(const char* name, std::string arguments = std::string());

    // What the texgen queries answer.
    bool positionRequiredForTexGen = false;
    bool normalRequiredForTexGen = false;
    // What the frame queries answer: IsValidState, HandleInvalidState (recorded
    // as a call) and PresentsAtEndOfFrame. A test flips them mid-frame to lose
    // the device.
    bool validState = true;
    bool handlesInvalidState = true;
    bool presentsAtEndOfFrame = true;
    // Called with every call as it is recorded (a test's shared trace).
    std::function<void(const RecordedCall&)> onRecord;
    // CreateTextureCombiners answers a handle (freed by DeleteTextureCombiners) unless this is set.
    bool failTextureCombiners = false;

    // The base fields a test plays with: the renderer type (8, 11, or 4, the
    // type that takes every program text), the threadable flag (false: the
    // main-thread shader path) and the display-list recording flag.
    void SetRenderer(int renderer) { m_Renderer = GfxDeviceRenderer(renderer); }
    void SetThreadable(bool threadable) { m_IsThreadable = threadable; }
    void SetRecordingFlag(bool recording) { m_IsRecording = recording; }

    RecordingDynamicVBO& GetRecordingDynamicVBO() { return m_DynamicVBO; }

    // Programs come from the GLES dispatch to begin with (its refusals and its
    // programs of empty texts reach no GL). Another factory can be installed
    // (kept, not owned; null: none), or the device's own stand-ins
    // (StandInGpuPrograms.h); recordCreations records each creation as a
    // "CreateGpuProgram" call with its text.
    using GfxDevice::SetGpuProgramFactory;
    void UseStandInPrograms(bool recordCreations = false);

    void InvalidateState() override;
    void Clear(UInt32 clearFlags, const float color[4], float depth, int stencil) override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetUserBackfaceMode(bool enable) override;
    void SetWorldMatrix(const float matrix[16]) override;
    void SetViewMatrix(const float matrix[16]) override;
    void SetProjectionMatrix(const float matrix[16]) override;
    void GetWorldViewMatrix(Matrix4x4f& out) const override;
    const float* GetWorldMatrix() const override { return m_World.GetPtr(); }
    const float* GetViewMatrix() const override { return m_View.GetPtr(); }
    const float* GetProjectionMatrix() const override { return m_Projection.GetPtr(); }
    const float* GetDeviceProjectionMatrix() const override { return m_Projection.GetPtr(); }
    void SetNormalizationBackface(NormalizationMode mode, bool backface) override;
    void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int out[4]) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    void GetScissorRect(int out[4]) const override;
    TextureCombiners* CreateTextureCombiners(int count, const ShaderKit::TextureBinding* bindings) override;
    void DeleteTextureCombiners(TextureCombiners*& combiners) override;
    void SetTextureCombiners(TextureCombiners* combiners, const ShaderKit::PropertySheet* properties) override;
    void SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture, int dimension,
                    float mipBias) override;
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                          bool hasMipMap) override;
    void SetTextureTransform(int unit, int dimension, TexGenMode texGen, bool identity, const float matrix[16]) override;
    void SetShadersMainThread(GpuProgram* programs[], const GpuProgramParameters* params[],
                              const UInt8* paramBuffers[]) override;
    // True while the last SetShaders* call set a program (as a GLSL program binds every stage),
    // until fixed-function combiners are set.
    bool IsShaderActive(ShaderType type) const override { return m_ShaderActive; }
    // Records, then deletes the sub-program as the GLES kinds do.
    void DestroySubProgram(ShaderKit::SubProgram* subProgram) override;
    void DisableLights(int firstLight) override;
    void SetLight(int index, const GfxVertexLight& light) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override { return m_DynamicVBO; }
    GPUSkinningInfo* CreateGPUSkinningInfo() override { return nullptr; }
    void DeleteGPUSkinningInfo(GPUSkinningInfo* info) override;
    void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame) override;
    void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* boneInfluences,
                              bool dirty) override;
    void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* poses) override;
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
    RenderSurfaceHandle GetActiveRenderDepthSurface() override { return m_ActiveDepth; }
    void UploadTexture2D(TextureID texture, int dimension, const UInt8* data, int dataSize, int width, int height,
                         int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const UInt8* data, int mipLevel, int x, int y, int width, int height,
                                int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const UInt8* data, int faceDataSize, int size, int format, int mipCount,
                           UInt32 uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const UInt8* data, int width, int height, int depth, int format,
                         int mipCount) override;
    void DeleteTexture(TextureID texture) override;
    bool PresentsAtEndOfFrame() const override { return presentsAtEndOfFrame; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentBackBuffer() override;
    bool IsValidState() override { return validState; }
    bool HandleInvalidState() override;
    void FinishRendering() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    bool ImmediateBegin(GfxPrimitiveType type) override;
    void ImmediateEnd() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) override;
    bool ReadbackImage(ImageView& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    void BeforeDrawCall(bool immediateMode) override;
    bool IsPositionRequiredForTexGen(int unit) const override { return positionRequiredForTexGen; }
    bool IsNormalRequiredForTexGen(int unit) const override { return normalRequiredForTexGen; }
    bool IsPositionRequiredForTexGenAnyUnit() const override { return positionRequiredForTexGen; }
    bool IsNormalRequiredForTexGenAnyUnit() const override { return normalRequiredForTexGen; }
    void ReloadResources() override;
    int GetDefaultRTFormat() const override { return 0; }
    int GetDefaultHDRRTFormat() const override { return 0; }
    void SetTextureCombinersThreadable(TextureCombiners* combiners, const ShaderKit::TexEnvData* textures,
                                       const Vector4f* colors) override;
    void SetShadersThreadable(GpuProgram* programs[], const GpuProgramParameters* params[],
                              const UInt8* paramBuffers[]) override;
    // Records; answers the sub-program's own set of the fog mode (fog mode 0's outside 0-3), null without a program.
    const GpuProgramParameters* CreateShaderParameters(ShaderKit::SubProgram* subProgram, FogMode fog) override;

private:
    std::vector<RecordedCall> m_Calls;
    bool m_ShaderActive = false;
    Matrix4x4f m_World, m_View, m_Projection;
    int m_Viewport[4] = {};
    int m_Scissor[4] = {};
    bool m_ScissorEnabled = false;
    RenderSurfaceHandle m_ActiveColor, m_ActiveDepth;
    std::deque<DeviceBlendState> m_BlendStates;
    std::deque<DeviceDepthState> m_DepthStates;
    std::deque<DeviceStencilState> m_StencilStates;
    std::deque<DeviceRasterState> m_RasterStates;
    std::vector<std::unique_ptr<RecordingVBO>> m_VBOs;
    RecordingDynamicVBO m_DynamicVBO;
    std::unique_ptr<StandInGpuProgramFactory> m_StandInPrograms;
};

// Makes a recording device the one GetGfxDevice answers for its lifetime and
// puts the previous one back.
class ScopedRecordingGfxDevice
{
public:
    ScopedRecordingGfxDevice();
    ~ScopedRecordingGfxDevice();
    ScopedRecordingGfxDevice(const ScopedRecordingGfxDevice&) = delete;
    ScopedRecordingGfxDevice& operator=(const ScopedRecordingGfxDevice&) = delete;

    RecordingGfxDevice& operator*() { return m_Device; }
    RecordingGfxDevice* operator->() { return &m_Device; }

private:
    GfxDevice* m_Previous;
    RecordingGfxDevice m_Device;
};

// Lets InitializeGfxDevice make a recording device, as the program's start
// makes its device, for its lifetime: the device made last is the one
// answered by Get, deleted (and removed when current) on the next creation
// and at the end.
class ScopedRecordingGfxDeviceChooser
{
public:
    ScopedRecordingGfxDeviceChooser();
    ~ScopedRecordingGfxDeviceChooser();
    ScopedRecordingGfxDeviceChooser(const ScopedRecordingGfxDeviceChooser&) = delete;
    ScopedRecordingGfxDeviceChooser& operator=(const ScopedRecordingGfxDeviceChooser&) = delete;

    // Null before InitializeGfxDevice ran.
    static RecordingGfxDevice* Get();
};
