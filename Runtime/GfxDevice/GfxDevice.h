#pragma once
// The graphics device: the one object through which all rendering reaches GL.
// GfxDevice is the interface with the base fields and default behaviours;
// the device kinds implement the operations marked abstract. Exactly one
// device exists per process, reached through GetGfxDevice. Main thread only,
// except CreateTextureID (any thread) and the CPU skinning jobs. Pointer and
// array arguments are read during the call and stay the caller's; what an
// operation hands out is the caller's to give back through its Delete or
// Destroy partner unless its line says the device keeps it.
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
#include "Runtime/Core/Math/TransformType.h"

class GpuProgram;
class GpuProgramFactory;
struct CreateGpuProgramOutput;
struct TextureCombiners;
class GPUSkinningInfo;
class ImageView;
class RenderTexture;
namespace ShaderKit
{
class PropertySheet;
struct TextureBinding;
class SubProgram;
}

// Renderer type codes of the device kinds.
enum GfxDeviceRenderer : SInt32
{
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES30 = 11,
};

// Bits of ReloadGraphicsResources, run in the order textures, shaders, meshes, render textures.
enum GfxReloadKinds : UInt32
{
    kReloadRenderTextures = 1,
    kReloadShadersAndMaterials = 2,
    kReloadTextures = 4,
    kReloadMeshes = 8,
    kReloadAll = 15,
};

// Number of 16-bit indices one static batch holds.
enum { kStaticBatchIndexLimit = 49152 };
int GetStaticBatchIndexLimit();

class GfxDevice
{
public:
    GfxDevice();
    // Unlinks the VBOs still registered (their owners delete them) and frees the batch scratch.
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Forgets every cached GL binding and state so the next sets issue their GL calls again
    // (GLES: also the unit records, the vertex attributes and the fog, and depth testing off).
    virtual void InvalidateState() = 0;
    // Around native plug-in code that issues GL itself. The defaults invalidate the state on
    // both sides; the GLES kinds invalidate after (level 2 binds its pending targets before).
    virtual void PrepareForPluginEvent() { InvalidateState(); }
    virtual void RestoreAfterPluginEvent() { InvalidateState(); }
    // Level 2 binds its pending targets first; a target without colour drops the colour flag.
    virtual void Clear(UInt32 clearFlags, const float color[4], float depth, int stencil) = 0;
    // Flips y of the built-in projection and its parameters; the GLES kinds ignore it.
    virtual void SetInvertProjectionMatrix(bool enable);

    // Render-state objects: one per distinct description, cached and shared by every caller
    // asking with the same description, owned by the device and never deleted by the caller;
    // valid until the device goes. GLES answers null (logged) for a value out of range.
    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    // The Record* family is for devices that record command buffers; none here does, so
    // each logs an error.
    virtual void RecordSetBlendState();
    // The Set* family takes objects of this device's Create* only and skips the GL calls the
    // cached state makes needless. Null forgets the current object without a GL call.
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    // Null is refused with an error: there is always a current depth state.
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    // sRGB writes and wireframe: not on OpenGL ES, so the defaults (and the GLES kinds) ignore them.
    virtual void SetSRGBWrite(bool enable) {}
    virtual bool GetSRGBWrite() { return false; }
    // Flips the front face, with the world matrix's own backface flag.
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetWireframe(bool wire) {}
    virtual bool GetWireframe() const { return false; }

    // Transforms: the matrices (16 floats) are copied; the getters' pointers
    // point into the device's own record and hold until the next set of that matrix.
    // SetWorldMatrix, then the normalization and backface bits of type.
    virtual void SetWorldMatrixAndType(const float matrix[16], TransformType type);
    virtual void SetWorldMatrix(const float matrix[16]) = 0;
    // GLES: also resets the world matrix to the identity and updates view x projection.
    virtual void SetViewMatrix(const float matrix[16]) = 0;
    virtual void SetProjectionMatrix(const float matrix[16]) = 0;
    virtual void GetWorldViewMatrix(Matrix4x4f& out) const = 0;
    virtual const float* GetWorldMatrix() const = 0;
    virtual const float* GetViewMatrix() const = 0;
    virtual const float* GetProjectionMatrix() const = 0;
    // The projection as GL receives it; the GLES kinds apply no fix-up, so it is the projection.
    virtual const float* GetDeviceProjectionMatrix() const = 0;
    // The w of the built-in scale vector: normalization mode 1 scales the normal matrices by it.
    virtual void SetInverseScale(float invScale);
    virtual void SetNormalizationBackface(NormalizationMode mode, bool backface) = 0;
    // Fixed-function values: stored for the generated programs; the next draw applies them.
    virtual void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) = 0;
    virtual void RecordSetMaterial();
    virtual void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                             const float emissive[4], float shininess) = 0;
    virtual void RecordSetColor();
    // GLES: also the current immediate-mode colour.
    virtual void SetColor(const float color[4]) = 0;
    // Viewport and scissor are cached; level 2 holds them back while its pending targets are unbound.
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual void GetViewport(int out[4]) const = 0;
    // Also enables the scissor test.
    virtual void SetScissorRect(int x, int y, int width, int height) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual void GetScissorRect(int out[4]) const = 0;

    // A new combiner handle, the caller's (DeleteTextureCombiners frees it). It keeps the
    // bindings pointer, not a copy: the array must outlive the handle. Null when the stages
    // would not fit the vertex attributes (GLES) and always on the recording device.
    virtual TextureCombiners* CreateTextureCombiners(int count, const ShaderKit::TextureBinding* bindings) = 0;
    // Frees the handle and nulls the caller's pointer.
    virtual void DeleteTextureCombiners(TextureCombiners*& combiners) = 0;
    // Binds the combiners' textures and values looked up in properties (null combiners: nothing).
    virtual void SetTextureCombiners(TextureCombiners* combiners, const ShaderKit::PropertySheet* properties) = 0;
    // Binds the texture of an identifier on a unit; a unit out of range is refused with an error.
    // Level 3 leaves the unit alone for an identifier without a GL name.
    virtual void SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture, int dimension,
                            float mipBias) = 0;
    // Sampling parameters of a texture; GLES makes its GL name when the identifier has none yet.
    virtual void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                  bool hasMipMap) = 0;
    // The unit's coordinate generation and matrix (null or identity: the identity).
    virtual void SetTextureTransform(int unit, int dimension, TexGenMode texGen, bool identity,
                                     const float matrix[16]) = 0;
    // Copies the block; the next draw sets it on its program and empties it (fixed function drops it).
    virtual void SetMaterialProperties(const MaterialPropertyBlock& block);

    // The program of a text, made for the device's renderer by its installed program factory
    // (the device kind's), or null; without a factory an error and null. The program is the
    // caller's; DeleteGpuProgram frees it.
    virtual GpuProgram* CreateGpuProgram(const char* source, CreateGpuProgramOutput& output);
    // For devices that are not threadable; the GLES kinds refuse it with an error and take
    // SetShadersThreadable instead.
    virtual void SetShadersMainThread(GpuProgram* programs[], const GpuProgramParameters* params[],
                                      const UInt8* paramBuffers[]) = 0;
    virtual bool IsShaderActive(ShaderType type) const = 0;
    // GLES deletes the sub-program with its program and its parameter sets (see CreateShaderParameters).
    virtual void DestroySubProgram(ShaderKit::SubProgram* subProgram) = 0;
    // Deletes a program of CreateGpuProgram; null is ignored.
    virtual void DeleteGpuProgram(GpuProgram* program);
    // Level 3 makes a uniform buffer for the name once per size; the others ignore it.
    virtual void RegisterConstantBuffer(int nameIndex, int size) {}

    // Lights from firstLight on are off (clamped to the caps' maximum).
    virtual void DisableLights(int firstLight) = 0;
    // The light's values go to the built-in vectors; an index outside the light limit is ignored.
    virtual void SetLight(int index, const GfxVertexLight& light) = 0;
    virtual void SetAmbient(const float ambient[4]) = 0;
    virtual void RecordEnableFog();
    // The fog parameters are copied (GetFogParams); the draws use the fog variant of their mode.
    virtual void EnableFog(const GfxFogParams& fog) = 0;
    virtual void DisableFog() = 0;

    // A new VBO of the device's kind, the caller's, registered for lost-context rebuilds;
    // free it with DeleteVBO (null is ignored) while this device exists.
    virtual VBO* CreateVBO() = 0;
    virtual void DeleteVBO(VBO* vbo) = 0;
    // The device's one streaming buffer, made on first use, owned by the device; never deleted
    // by the caller, valid until the device goes.
    virtual DynamicVBO& GetDynamicVBO() = 0;

    // CPU skinning: one job per mesh on the job scheduler's workers, joined by EndSkinning.
    // Each SkinMesh between them maps the VBO's stream 0 until EndSkinning, which unmaps it
    // and frees the info's temporary data: the VBO and the info's input vertices must live
    // that long. Without a scheduler the mesh is skinned inside SkinMesh. Begin again only
    // after an End.
    virtual void BeginSkinning(int maxSkinCount);
    // The info is copied; the device owns its temporary data from here on. False when the VBO's
    // stream 0 cannot be mapped or maxSkinCount meshes are already in (the data is then freed).
    virtual bool SkinMesh(SkinMeshInfo& info, VBO* vbo);
    virtual void EndSkinning();

    // Static batching: index ranges of one combined VBO drawn with one indexed draw.
    // Always true; the index scratch is the device's, allocated by the first batch.
    virtual bool BeginStaticBatching(const ChannelAssigns& channels, GfxPrimitiveType topology);
    // The meshes in the batch; a run that would overflow the 49152-index scratch is refused
    // with an error and leaves the count unchanged. The indices are copied.
    virtual int StaticBatchMesh(UInt32 firstVertex, UInt32 vertexCount, const IndexBufferData& indices,
                                UInt32 firstIndexByte, UInt32 indexCount);
    // Draws the batch from vbo (an error without a Begin) and adds the batch statistics.
    virtual void EndStaticBatching(VBO& vbo, const Matrix4x4f& world, TransformType transformType);

    // Dynamic batching: vertices transformed into one chunk of the dynamic VBO, drawn once.
    // False when no chunk could be had: the caller draws unbatched. The chunk stays open
    // until EndDynamicBatching: no other user of the dynamic VBO may run in between.
    virtual bool BeginDynamicBatching(const ChannelAssigns& channels, UInt32 channelsPresent, UInt32 maxVertices,
                                      UInt32 maxIndices, GfxPrimitiveType topology);
    // The meshes in the batch; a mesh that would overflow the chunk's maxima is refused with an
    // error and leaves the count unchanged.
    virtual int DynamicBatchMesh(const Matrix4x4f& world, const VertexBufferData& vertices, UInt32 firstVertex,
                                 UInt32 vertexCount, const IndexBufferData& indices, UInt32 firstIndexByte,
                                 UInt32 indexCount);
    // One sprite's vertices transformed and coloured into the chunk, its indices copied.
    virtual int DynamicBatchSprite(const Matrix4x4f& world, const SpriteRenderData& sprite, UInt32 vertexCount,
                                   const UInt16* indices, UInt32 indexCount, ColorRGBA32 color);
    // A run of sprites in one call (a sprite renderer's batch of one material), each with
    // its whole vertex and index lists: the same as DynamicBatchSprite for each in turn,
    // with one error per kind of refusal. Not virtual: it shares DynamicBatchSprite's code.
    int DynamicBatchSprites(const SpriteBatchInstance* sprites, size_t count);
    // Releases and draws the chunk; nothing when Begin answered false.
    virtual void EndDynamicBatching(TransformType transformType);
    virtual void AddBatchingStats(int primitives, int vertices, int batchedCalls);

    // GPU skinning (level 3 transform feedback): a new info, the caller's, freed with
    // DeleteGPUSkinningInfo; null on level 2, without the capability and on the recording device.
    virtual GPUSkinningInfo* CreateGPUSkinningInfo() = 0;
    virtual void DeleteGPUSkinningInfo(GPUSkinningInfo* info) = 0;
    // One pass into the info's destination VBO; null infos are ignored. GLES forgets its uniform
    // buffer and unit-0 bindings afterwards, since the pass changed them behind the caches.
    virtual void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame) = 0;
    // The source data and the poses are read during the call (null infos are ignored).
    virtual void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* boneInfluences,
                                      bool dirty) = 0;
    virtual void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* poses) = 0;

    // Render surfaces: a handle the caller owns until DestroyRenderSurface, which frees it
    // and nulls the handle (level 2 also deletes the surface's texture; back-buffer surfaces
    // stay). Destroying a surface of the current targets sends rendering to the back buffer.
    // An invalid handle when the surface cannot be made (always on the recording device).
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                         int depth, int dimension, int format, UInt32 createFlags) = 0;
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                         int dimension, int depthFormat, UInt32 createFlags) = 0;
    virtual void DestroyRenderSurface(RenderSurfaceHandle& surface) = 0;
    // Up to 4 colour surfaces; level 2 binds at the next draw, clear or read, level 3 at once.
    virtual void SetRenderTargets(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                                  CubemapFace face) = 0;
    // The flags are not used: SetRenderTargets.
    virtual void SetRenderTargetsWithFlags(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                           int mipLevel, CubemapFace face, UInt32 flags);
    // A multisampled surface into a single-sample one.
    virtual void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) = 0;
    // The contents are not needed any more (level 2: cleared when next bound).
    virtual void DiscardContents(RenderSurfaceHandle& surface) = 0;
    // Hints for devices that restore targets; no kind here does, so they do nothing.
    virtual void IgnoreNextRestoreOfActiveTarget() {}
    virtual void IgnoreNextRestoreOfSurface(RenderSurfaceHandle surface) {}
    // Level 3 only: blits the current framebuffer's depth into the (color, depth) pair's
    // depth surface; nothing without a current framebuffer.
    virtual void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) {}
    // The surfaces of the targets set last (level 2: the pending set, colour slot 0 only).
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index) = 0;
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() = 0;
    // The back-buffer surfaces are the shell's (or the display's); the device only keeps the
    // handles. Level 3 puts its own dummy back for an invalid handle.
    virtual RenderSurfaceHandle GetBackBufferColorSurface() { return m_BackBufferColor; }
    virtual RenderSurfaceHandle GetBackBufferDepthSurface() { return m_BackBufferDepth; }
    virtual void SetBackBufferColorSurface(RenderSurfaceHandle surface) { m_BackBufferColor = surface; }
    virtual void SetBackBufferDepthSurface(RenderSurfaceHandle surface) { m_BackBufferDepth = surface; }
    // Both sides within the caps' maxRenderTextureSize.
    virtual bool IsValidRenderTargetSize(int width, int height) const;
    // Not used by the GLES kinds.
    virtual void SetSurfaceFlags(RenderSurfaceHandle surface, UInt32 flags, UInt32 keepMask) {}

    // Atomic increment of the process-wide counter (first identifier 11); any thread.
    virtual TextureID CreateTextureID();
    // Identifiers are never reused: nothing to free.
    virtual void FreeTextureID(TextureID texture) {}
    // A native name as GL takes it: the same name on every kind here.
    virtual UInt32 TranslateNativeTexture(UInt32 nativeTexture) { return nativeTexture; }
    // Maps the identifier to a GL name made elsewhere (TextureIDMap); main thread.
    virtual void RegisterNativeTexture(TextureID texture, UInt32 nativeTexture);
    // Uploads: the pixels are copied into GL during the call and stay the caller's. The
    // texture's GL name is the device's from the first upload until DeleteTexture.
    virtual void UploadTexture2D(TextureID texture, int dimension, const UInt8* data, int dataSize, int width,
                                 int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels,
                                 int colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const UInt8* data, int mipLevel, int x, int y, int width,
                                        int height, int format, int colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const UInt8* data, int faceDataSize, int size, int format,
                                   int mipCount, UInt32 uploadFlags, int colorSpace) = 0;
    // Level 3 only; level 2 logs an error.
    virtual void UploadTexture3D(TextureID texture, const UInt8* data, int width, int height, int depth,
                                 int format, int mipCount) = 0;
    // Deletes the GL name and its map entry and unbinds it from the unit records; an
    // identifier without a name is ignored.
    virtual void DeleteTexture(TextureID texture) = 0;

    // The frame: BeginFrame and EndFrame bracket it (IsInsideFrame), then the present.
    virtual bool PresentsAtEndOfFrame() const = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    // GLES: hands the frame statistics to the frame reporter, which presents.
    virtual void PresentBackBuffer() = 0;
    virtual void PresentFrame() { PresentBackBuffer(); }
    // Whether the context can be drawn to; the GLES kinds always answer true.
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() { return true; }
    // Blocks until GL has finished every command (glFinish).
    virtual void FinishRendering() = 0;
    // Hooks for devices that stream mesh data; no kind here does, so they do nothing.
    virtual int BeginBufferWrites() { return 0; }
    virtual void EndBufferWrites() {}
    virtual void ReleaseMeshHandle(int handle) {}

    // A cube (type 0) or a dodecahedron around a sphere (type 1) of size scale
    // through the immediate-mode operations; other types are reported.
    virtual void ImmediateShape(float x, float y, float z, float scale, ImmediateShapeType shape);
    // Immediate mode: ImmediateBegin empties the device's vertex buffer, the attribute calls
    // set the current vertex, ImmediateVertex appends it, ImmediateEnd draws them in one call
    // through BeforeDrawCall. GLES splits long runs at whole primitives.
    virtual void ImmediateVertex(float x, float y, float z) = 0;
    virtual void ImmediateNormal(float x, float y, float z) = 0;
    virtual void ImmediateColor(float r, float g, float b, float a) = 0;
    virtual void ImmediateTexCoordAll(float x, float y, float z) = 0;
    virtual void ImmediateTexCoord(int unit, float x, float y, float z) = 0;
    virtual bool ImmediateBegin(GfxPrimitiveType type) = 0;
    virtual void ImmediateEnd() = 0;

    // Reads the active target's rectangle into the caller's width x height x 4 bytes; false
    // when it cannot be read (level 3: a colour format screenshots do not take).
    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) = 0;
    // The same into the caller's image at (destX, destY).
    virtual bool ReadbackImage(ImageView& image, int left, int bottom, int width, int height, int destX,
                               int destY) = 0;
    // Copies the active target's rectangle into the colour surface (level 3 refuses multisampled ones).
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                       int width, int height) = 0;

    // Called by every draw of the VBOs (the dynamic one too) and immediate mode right before
    // the GL draw call.
    virtual void BeforeDrawCall(bool immediateMode) = 0;
    // Whether generated texture coordinates read the position or normal; GLES answers false
    // while a GLSL program is current.
    virtual bool IsPositionRequiredForTexGen(int unit) const = 0;
    virtual bool IsNormalRequiredForTexGen(int unit) const = 0;
    virtual bool IsPositionRequiredForTexGenAnyUnit() const = 0;
    virtual bool IsNormalRequiredForTexGenAnyUnit() const = 0;

    // Statistics: zero the counters, time the client's part of the frame, and copy the
    // frame's figures to the saved record and back.
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveStats();
    virtual void RestoreStats();

    // After a lost context: the old objects are forgotten, the VBOs rebuilt (level 3) or marked
    // lost (level 2), the dynamic VBO remade, every reload hook run, the state invalidated.
    virtual void ReloadResources() = 0;
    virtual int GetDefaultRTFormat() const = 0;
    virtual int GetDefaultHDRRTFormat() const = 0;
    // The GL name of an identifier, 0 when it has none (the base knows none).
    virtual UInt32 LookupNativeTexture(TextureID texture) { return 0; }
    virtual UInt32 GetNativeTextureID(TextureID texture);
    // Prepare, every registered plug-in's render callback with eventID, restore. A callback
    // may issue GL on the device's context but must not add or remove callbacks.
    virtual void IssuePluginEvent(int eventID);
    virtual void SetStereoTarget(int eye) {}

    // Reads of the base fields, main thread. The pointers and references stay valid for the
    // device's life; the active render texture is the caller's and not owned here.
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    bool IsRecording() const { return m_IsRecording; }
    // True for the kinds that take the *Threadable operations: what they would read from a
    // property sheet or program comes in as plain records. Today every call is main thread.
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
    // The built-in parameter indices of the program the last draw used (the defaults before one).
    const GpuProgramParameters::BuiltinParamIndex* GetBuiltinParamIndices(ShaderType stage) const { return m_BuiltinParamIndices[stage]; }
    const MaterialPropertyBlock& GetPendingProperties() const { return m_PendingProperties; }
    // Every VBO made by CreateVBO and not yet deleted; the device walks it on a lost context.
    IntrusiveList<VBO>& GetVBOList() { return m_VBOList; }

protected:
    // The base part of a reset (run at construction): counters of both
    // statistics, the frame, recording, threadable and render-texture fields,
    // the inverted projection, the built-in index pointers.
    void ResetBaseState();
    // Links a VBO a device kind made into the registry (CreateVBO) / unlinks it (DeleteVBO).
    void RegisterVBO(VBO& vbo) { m_VBOList.PushFront(vbo.GetRegistryNode()); }
    void UnregisterVBO(VBO& vbo) { vbo.GetRegistryNode().RemoveFromList(); }
    // The factory CreateGpuProgram asks, installed by each device kind at construction;
    // kept, not owned (null: none), so it must outlive the device's use of it.
    void SetGpuProgramFactory(GpuProgramFactory* factory) { m_ProgramFactory = factory; }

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
    GpuProgramFactory* m_ProgramFactory = nullptr;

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

// Adds the three operations the threadable device kinds implement: they take as plain
// records what the main-thread operations read from a property sheet or a program.
class GfxThreadableDevice : public GfxDevice
{
public:
    // The combiners with their units' texture records and constant colours (one per stage,
    // read during the call); selects fixed function. Null combiners: nothing.
    virtual void SetTextureCombinersThreadable(TextureCombiners* combiners, const ShaderKit::TexEnvData* textures,
                                               const Vector4f* colors) = 0;
    // The vertex entry's GLSL program becomes current with its parameters and a copy of its
    // value buffer (zeros without one); the program and parameters must outlive their use.
    virtual void SetShadersThreadable(GpuProgram* programs[], const GpuProgramParameters* params[],
                                      const UInt8* paramBuffers[]) = 0;
    // The sub-program's parameter set for the fog mode, owned by the sub-program (its variant
    // made on first use) and valid until DestroySubProgram; null without a program.
    virtual const GpuProgramParameters* CreateShaderParameters(ShaderKit::SubProgram* subProgram, FogMode fog) = 0;
};

// The one device. Callers may assume it exists once start-up has created it.
GfxDevice& GetGfxDevice();
bool IsGfxDevicePresent();
// Stores the device (null removes it) and never deletes one: its maker owns it (a GLES
// device removes itself when deleted). Start-up and tests that install their own.
void SetGfxDevice(GfxDevice* device);

// The device constructors of the device kinds (they fill GraphicsCaps first);
// each kind registers its own. Null until registered; a device made is the caller's.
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
// Bit 2 textures, then bit 1 shaders and materials, then bit 3 meshes, then
// bit 0 render textures; a kind's callbacks in order of registration.
void ReloadGraphicsResources(UInt32 kinds);

// Native plug-ins' render-event callbacks, run by IssuePluginEvent in order of registration.
typedef void (*PluginRenderEventCallback)(int eventID);
// Null is ignored; a callback added twice runs twice.
void AddPluginRenderEventCallback(PluginRenderEventCallback callback);
// Removes every registration of the callback.
void RemovePluginRenderEventCallback(PluginRenderEventCallback callback);
// The device's IssuePluginEvent, when a device exists.
void IssuePluginRenderEvent(int eventID);

// The next identifier of the process-wide counter behind CreateTextureID,
// reachable without a device (content builder, tools); any thread.
TextureID AllocateTextureID();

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
