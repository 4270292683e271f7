#pragma once
// The graphics device: the one object through which all rendering reaches GL.
// GfxDevice is the interface with the base fields and default behaviours;
// the device kinds implement the operations marked abstract. Exactly one
// device exists per process, reached through GetGfxDevice. Main thread only,
// except CreateTextureID (any thread) and the CPU skinning jobs.
#include <atomic>
#include "Runtime/Core/Containers/IntrusiveList.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderProperties/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/ChannelAssigns.h"
#include "Runtime/GfxDevice/ShaderProperties/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Skinning.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Scene/Transform.h"

class GpuProgram;
struct CreateGpuProgramOutput;
class SubProgram;
struct TextureBinding;
struct TextureCombiners;
class GPUSkinningInfo;
class ImageView;
class RenderTexture;
namespace ShaderKit
{
class PropertySheet;
}

// Renderer type codes of the device kinds.
enum GfxDeviceRenderer : SInt32
{
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES30 = 11,
};

// Bits of ReloadGraphicsResources, run in the order textures, shaders, render textures.
enum GfxReloadKinds : UInt32
{
    kReloadRenderTextures = 1,
    kReloadShadersAndMaterials = 2,
    kReloadTextures = 4,
    kReloadAll = 7,
};

// Number of 16-bit indices one static batch holds.
enum { kStaticBatchIndexLimit = 49152 };
int GetStaticBatchIndexLimit();

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    virtual void InvalidateState() = 0;
    virtual void PrepareForPluginEvent() { InvalidateState(); }
    virtual void RestoreAfterPluginEvent() { InvalidateState(); }
    virtual void Clear(UInt32 clearFlags, const float color[4], float depth, int stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool enable);

    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void RecordSetBlendState();
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    virtual void SetSRGBWrite(bool enable) {}
    virtual bool GetSRGBWrite() { return false; }
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetWireframe(bool wire) {}
    virtual bool GetWireframe() const { return false; }

    virtual void SetWorldMatrixAndType(const float matrix[16], TransformType type);
    virtual void SetWorldMatrix(const float matrix[16]) = 0;
    virtual void SetViewMatrix(const float matrix[16]) = 0;
    virtual void SetProjectionMatrix(const float matrix[16]) = 0;
    virtual void GetWorldViewMatrix(Matrix4x4f& out) const = 0;
    virtual const float* GetWorldMatrix() const = 0;
    virtual const float* GetViewMatrix() const = 0;
    virtual const float* GetProjectionMatrix() const = 0;
    virtual const float* GetDeviceProjectionMatrix() const = 0;
    virtual void SetInverseScale(float invScale);
    virtual void SetNormalizationBackface(NormalizationMode mode, bool backface) = 0;
    virtual void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) = 0;
    virtual void RecordSetMaterial();
    virtual void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                             const float emissive[4], float shininess) = 0;
    virtual void RecordSetColor();
    virtual void SetColor(const float color[4]) = 0;
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual void GetViewport(int out[4]) const = 0;
    virtual void SetScissorRect(int x, int y, int width, int height) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual void GetScissorRect(int out[4]) const = 0;

    virtual TextureCombiners* CreateTextureCombiners(int count, const TextureBinding* bindings) = 0;
    virtual void DeleteTextureCombiners(TextureCombiners*& combiners) = 0;
    virtual void SetTextureCombiners(TextureCombiners* combiners, const ShaderKit::PropertySheet* properties) = 0;
    virtual void SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture, int dimension,
                            float mipBias) = 0;
    virtual void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                  bool hasMipMap) = 0;
    virtual void SetTextureTransform(int unit, int dimension, TexGenMode texGen, bool identity,
                                     const float matrix[16]) = 0;
    virtual void SetMaterialProperties(const MaterialPropertyBlock& block);

    // The program of a text by its kind (GpuProgramsGLES.h), or null.
    virtual GpuProgram* CreateGpuProgram(const char* source, CreateGpuProgramOutput& output);
    virtual void SetShadersMainThread(GpuProgram* programs[], const GpuProgramParameters* params[],
                                      const UInt8* paramBuffers[]) = 0;
    virtual bool IsShaderActive(ShaderType type) const = 0;
    virtual void DestroySubProgram(SubProgram* subProgram) = 0;
    virtual void DeleteGpuProgram(GpuProgram* program);
    virtual void RegisterConstantBuffer(int nameIndex, int size) {}

    virtual void DisableLights(int firstLight) = 0;
    virtual void SetLight(int index, const GfxVertexLight& light) = 0;
    virtual void SetAmbient(const float ambient[4]) = 0;
    virtual void RecordEnableFog();
    virtual void EnableFog(const GfxFogParams& fog) = 0;
    virtual void DisableFog() = 0;

    virtual VBO* CreateVBO() = 0;
    virtual void DeleteVBO(VBO* vbo) = 0;
    virtual DynamicVBO& GetDynamicVBO() = 0;

    // CPU skinning: one job per mesh on the job scheduler's workers, joined by EndSkinning.
    virtual void BeginSkinning(int maxSkinCount);
    // False when the VBO's stream 0 cannot be mapped (the info's temporary data is then freed).
    virtual bool SkinMesh(SkinMeshInfo& info, VBO* vbo);
    virtual void EndSkinning();

    // Static batching: index ranges of one combined VBO drawn with one indexed draw.
    virtual bool BeginStaticBatching(const ChannelAssigns& channels, GfxPrimitiveType topology);
    // The meshes in the batch; a run that would overflow the 49152-index scratch is refused
    // with an error and leaves the count unchanged.
    virtual int StaticBatchMesh(UInt32 firstVertex, UInt32 vertexCount, const IndexBufferData& indices,
                                UInt32 firstIndexByte, UInt32 indexCount);
    virtual void EndStaticBatching(VBO& vbo, const Matrix4x4f& world, TransformType transformType);

    // Dynamic batching: vertices transformed into one chunk of the dynamic VBO, drawn once.
    // False when no chunk could be had: the caller draws unbatched.
    virtual bool BeginDynamicBatching(const ChannelAssigns& channels, UInt32 channelsPresent, UInt32 maxVertices,
                                      UInt32 maxIndices, GfxPrimitiveType topology);
    // The meshes in the batch; a mesh that would overflow the chunk's maxima is refused with an
    // error and leaves the count unchanged.
    virtual int DynamicBatchMesh(const Matrix4x4f& world, const VertexBufferData& vertices, UInt32 firstVertex,
                                 UInt32 vertexCount, const IndexBufferData& indices, UInt32 firstIndexByte,
                                 UInt32 indexCount);
    virtual int DynamicBatchSprite(const Matrix4x4f& world, const SpriteRenderData& sprite, UInt32 vertexCount,
                                   const UInt16* indices, UInt32 indexCount, ColorRGBA32 color);
    // A run of sprites in one call (a sprite renderer's batch of one material), each with
    // its whole vertex and index lists: the same as DynamicBatchSprite for each in turn,
    // with one error per kind of refusal. Not virtual: it shares DynamicBatchSprite's code.
    int DynamicBatchSprites(const SpriteBatchInstance* sprites, size_t count);
    virtual void EndDynamicBatching(TransformType transformType);
    virtual void AddBatchingStats(int primitives, int vertices, int batchedCalls);

    virtual GPUSkinningInfo* CreateGPUSkinningInfo() = 0;
    virtual void DeleteGPUSkinningInfo(GPUSkinningInfo* info) = 0;
    virtual void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame) = 0;
    virtual void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* boneInfluences,
                                      bool dirty) = 0;
    virtual void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* poses) = 0;

    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                         int depth, int dimension, int format, UInt32 createFlags) = 0;
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                         int dimension, int depthFormat, UInt32 createFlags) = 0;
    virtual void DestroyRenderSurface(RenderSurfaceHandle& surface) = 0;
    virtual void SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                                  CubemapFace face) = 0;
    virtual void SetRenderTargetsWithFlags(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                           int mipLevel, CubemapFace face, UInt32 flags);
    virtual void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) = 0;
    virtual void DiscardContents(RenderSurfaceHandle& surface) = 0;
    virtual void IgnoreNextRestoreOfActiveTarget() {}
    virtual void IgnoreNextRestoreOfSurface(RenderSurfaceHandle surface) {}
    virtual void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) {}
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index) = 0;
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() = 0;
    virtual RenderSurfaceHandle GetBackBufferColorSurface() { return m_BackBufferColor; }
    virtual RenderSurfaceHandle GetBackBufferDepthSurface() { return m_BackBufferDepth; }
    virtual void SetBackBufferColorSurface(RenderSurfaceHandle surface) { m_BackBufferColor = surface; }
    virtual void SetBackBufferDepthSurface(RenderSurfaceHandle surface) { m_BackBufferDepth = surface; }
    virtual bool IsValidRenderTargetSize(int width, int height) const;
    virtual void SetSurfaceFlags(RenderSurfaceHandle surface, UInt32 flags, UInt32 keepMask) {}

    // Atomic increment of the process-wide counter (first identifier 11); any thread.
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID texture) {}
    virtual UInt32 TranslateNativeTexture(UInt32 nativeTexture) { return nativeTexture; }
    virtual void RegisterNativeTexture(TextureID texture, UInt32 nativeTexture);
    virtual void UploadTexture2D(TextureID texture, int dimension, const UInt8* data, int dataSize, int width,
                                 int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels,
                                 int colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const UInt8* data, int mipLevel, int x, int y, int width,
                                        int height, int format, int colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const UInt8* data, int faceDataSize, int size, int format,
                                   int mipCount, UInt32 uploadFlags, int colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const UInt8* data, int width, int height, int depth,
                                 int format, int mipCount) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;

    virtual bool PresentsAtEndOfFrame() const = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentBackBuffer() = 0;
    virtual void PresentFrame() { PresentBackBuffer(); }
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() { return true; }
    virtual void FinishRendering() = 0;
    virtual int BeginBufferWrites() { return 0; }
    virtual void EndBufferWrites() {}
    virtual void ReleaseMeshHandle(int handle) {}

    // A cube (type 0) or a dodecahedron around a sphere (type 1) of size scale
    // through the immediate-mode operations; other types are reported.
    virtual void ImmediateShape(float x, float y, float z, float scale, ImmediateShapeType shape);
    virtual void ImmediateVertex(float x, float y, float z) = 0;
    virtual void ImmediateNormal(float x, float y, float z) = 0;
    virtual void ImmediateColor(float r, float g, float b, float a) = 0;
    virtual void ImmediateTexCoordAll(float x, float y, float z) = 0;
    virtual void ImmediateTexCoord(int unit, float x, float y, float z) = 0;
    virtual bool ImmediateBegin(GfxPrimitiveType type) = 0;
    virtual void ImmediateEnd() = 0;

    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) = 0;
    virtual bool ReadbackImage(ImageView& image, int left, int bottom, int width, int height, int destX,
                               int destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                       int width, int height) = 0;

    virtual void BeforeDrawCall(bool immediateMode) = 0;
    virtual bool IsPositionRequiredForTexGen(int unit) const = 0;
    virtual bool IsNormalRequiredForTexGen(int unit) const = 0;
    virtual bool IsPositionRequiredForTexGenAnyUnit() const = 0;
    virtual bool IsNormalRequiredForTexGenAnyUnit() const = 0;

    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveStats();
    virtual void RestoreStats();

    virtual void ReloadResources() = 0;
    virtual int GetDefaultRTFormat() const = 0;
    virtual int GetDefaultHDRRTFormat() const = 0;
    virtual UInt32 LookupNativeTexture(TextureID texture) { return 0; }
    virtual UInt32 GetNativeTextureID(TextureID texture);
    // Prepare, every registered plug-in's render callback with eventID, restore.
    virtual void IssuePluginEvent(int eventID);
    virtual void SetStereoTarget(int eye) {}

    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    bool IsRecording() const { return m_IsRecording; }
    bool IsThreadable() const { return m_IsThreadable; }
    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    bool UsesOpenGLTextureCoords() const { return m_UsesOpenGLTextureCoords; }
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    RenderTexture* GetActiveRenderTexture() const { return m_ActiveRenderTexture; }
    void SetActiveRenderTexture(RenderTexture* texture) { m_ActiveRenderTexture = texture; }

    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    const GfxFogParams& GetFogParams() const { return m_FogParams; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetSavedStats() const { return m_SavedStats; }
    const GpuProgramParameters::BuiltinParamIndex* GetBuiltinParamIndices(ShaderType stage) const { return m_BuiltinParamIndices[stage]; }
    const MaterialPropertyBlock& GetPendingProperties() const { return m_PendingProperties; }
    IntrusiveList<VBO>& GetVBOList() { return m_VBOList; }

protected:
    // The base part of a reset (run at construction): counters of both
    // statistics, the frame, recording, threadable and render-texture fields,
    // the inverted projection, the built-in index pointers.
    void ResetBaseState();
    // Links a VBO a device kind made into the registry (CreateVBO) / unlinks it (DeleteVBO).
    void RegisterVBO(VBO& vbo) { m_VBOList.PushFront(vbo.GetRegistryNode()); }
    void UnregisterVBO(VBO& vbo) { vbo.GetRegistryNode().RemoveFromList(); }

    BuiltinShaderParamValues m_BuiltinParamValues;
    GfxFogParams m_FogParams;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame = false;
    bool m_IsRecording = false;
    bool m_IsThreadable = false;
    RenderTexture* m_ActiveRenderTexture = nullptr;
    const GpuProgramParameters::BuiltinParamIndex* m_BuiltinParamIndices[kShaderTypeCount] = {};
    GpuProgramParameters::BuiltinParamIndex m_DefaultBuiltinParamIndices[kBuiltinIndexRecordCount];
    MaterialPropertyBlock m_PendingProperties;
    bool m_InvertProjectionMatrix = false;
    GfxDeviceRenderer m_Renderer = kGfxRendererOpenGLES20;
    bool m_UsesOpenGLTextureCoords = false;
    bool m_UsesHalfTexelOffset = false;
    SInt32 m_DeviceResetWord = 0; // the GLES2 device's
    RenderSurfaceHandle m_BackBufferColor;
    RenderSurfaceHandle m_BackBufferDepth;
    IntrusiveList<VBO> m_VBOList;

private:
    struct StaticBatch
    {
        ChannelAssigns channels;
        GfxPrimitiveType topology = kPrimitiveTriangles;
        UInt16* indices = nullptr; // kStaticBatchIndexLimit, allocated by the first batch
        UInt32 indexCount = 0;
        UInt32 vertexCount = 0;
        UInt32 meshCount = 0;
        UInt32 firstVertex = 0;
        UInt32 vertexEnd = 0;
        UInt64 startTime = 0;
        bool open = false;
    };
    struct DynamicBatch
    {
        ChannelAssigns channels;
        UInt32 channelsPresent = 0;
        UInt32 maxVertices = 0;
        UInt32 maxIndices = 0;
        GfxPrimitiveType topology = kPrimitiveTriangles;
        UInt8* vertexWrite = nullptr;
        UInt16* indexWrite = nullptr;
        UInt32 vertexCount = 0;
        UInt32 indexCount = 0;
        UInt32 meshCount = 0;
        UInt64 startTime = 0;
        bool open = false;
    };
    struct SkinJob
    {
        SkinMeshInfo info;
        VBO* vbo;
    };

    // asMesh: quads become triangles and strips are stitched (meshes); sprites copy their indices.
    bool CanAppendDynamic(UInt32 vertexCount, UInt32 indexCount, bool asMesh);
    // An open batch with chunk memory; reports what is missing.
    bool IsDynamicBatchWritable() const;
    bool FitsDynamic(UInt64 vertexCount, UInt64 indicesAdded) const;
    // A whole sprite into a writable batch; false (nothing written) when it overflows.
    bool AppendDynamicSprite(const Matrix4x4f& world, const SpriteRenderData& sprite, UInt32 vertexCount,
                             const UInt16* indices, UInt32 indexCount, ColorRGBA32 color);
    void AppendDynamicIndices(const UInt16* indices, UInt32 count, UInt32 firstVertex, bool asMesh);
    void FinishBatch(UInt64 startTime, UInt32 indexCount, GfxPrimitiveType topology, UInt32 vertexCount,
                     UInt32 meshCount);

    StaticBatch m_StaticBatch;
    DynamicBatch m_DynamicBatch;
    dynamic_array<SkinJob> m_SkinJobs = dynamic_array<SkinJob>(kMemSkinning);
    int m_SkinJobCapacity = 0;
    SInt32 m_SkinJobGroup = -1;
};

// Adds the three operations the threadable device kinds implement.
class GfxThreadableDevice : public GfxDevice
{
public:
    virtual void SetTextureCombinersThreadable(TextureCombiners* combiners, const ShaderKit::TexEnvData* textures,
                                               const Vector4f* colors) = 0;
    virtual void SetShadersThreadable(GpuProgram* programs[], const GpuProgramParameters* params[],
                                      const UInt8* paramBuffers[]) = 0;
    virtual const GpuProgramParameters* CreateShaderParameters(SubProgram* subProgram, FogMode fog) = 0;
};

// The one device. Callers may assume it exists once start-up has created it.
GfxDevice& GetGfxDevice();
bool IsGfxDevicePresent();
// Stores the device (null removes it); start-up and tests that install their own.
void SetGfxDevice(GfxDevice* device);

// The device constructors of the device kinds (they fill GraphicsCaps first);
// each kind registers its own. Null until registered.
typedef GfxDevice* (*GfxDeviceFactory)();
void SetGfxDeviceFactory(int apiLevel, GfxDeviceFactory factory); // 2 or 3
GfxDevice* CreateGfxDeviceGLES20();
GfxDevice* CreateGfxDeviceGLES30();
// Level 3 makes the GLES3 device, level 2 the GLES2 device, anything else none.
GfxDevice* CreateGfxDeviceForAPILevel(int apiLevel);

// The platform's chooser: asks for the display's GL context and makes the
// device for its level (CreateGfxDeviceForAPILevel). Set by the shell or the
// headless display; without one no device is made.
typedef GfxDevice* (*GfxDeviceChooser)();
void SetGfxDeviceChooser(GfxDeviceChooser chooser);
// Runs the chooser, stores its result (also null) and answers whether a device was made.
bool InitializeGfxDevice();

// What a reload after a lost context reaches: the texture, shader and render
// texture subsystems each register the reload of the kind they own (one
// GfxReloadKinds bit); with none registered a kind reloads nothing. Main thread.
typedef void (*GfxReloadCallback)(void* userData);
void AddGfxReloadCallback(UInt32 kind, GfxReloadCallback callback, void* userData);
void RemoveGfxReloadCallback(UInt32 kind, GfxReloadCallback callback, void* userData);
// Bit 2 textures, then bit 1 shaders and materials, then bit 0 render
// textures; a kind's callbacks in order of registration.
void ReloadGraphicsResources(UInt32 kinds);

// Native plug-ins' render-event callbacks, run by IssuePluginEvent in order of registration.
typedef void (*PluginRenderEventCallback)(int eventID);
void AddPluginRenderEventCallback(PluginRenderEventCallback callback);
void RemovePluginRenderEventCallback(PluginRenderEventCallback callback);
// The device's IssuePluginEvent, when a device exists.
void IssuePluginRenderEvent(int eventID);

// TextureID -> native texture name, built once at the first device; main thread.
class TextureIDMap
{
public:
    static TextureIDMap& Get();
    void Set(TextureID texture, UInt32 nativeTexture);
    void Remove(TextureID texture);
    UInt32 Find(TextureID texture) const; // 0 when absent
    // Frees the entries; the shell's clean-up calls it before the memory manager goes.
    void Clear();

private:
    TextureIDMap() = default;
    struct Entry
    {
        TextureID texture;
        UInt32 nativeTexture;
    };
    dynamic_array<Entry> m_Entries = dynamic_array<Entry>(kMemGfxDevice); // sorted by texture
};
