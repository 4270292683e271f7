#pragma once
// The per-camera render loop: every camera owns one RenderLoop (made and freed
// with the camera). DoRenderLoop turns the culling results' visible nodes into
// render queue records, splits them into the opaque (queues 0..2500) and the
// transparent queue, and draws both with the loop of the camera's rendering
// path, the skybox and the after-opaque image filters between them. The path
// loops read the loop's per-run fields as their context. Main thread only,
// inside the camera's render step.
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector3f.h"

class BaseRenderer;
class Camera;
class GfxDevice;
struct CameraCullingResults;
class ImageFilters;
class RenderTexture;
class Shader;
struct ActiveLights;
struct ShadowCullData;

// Rendering path codes as the culling results carry them (Camera.h declares
// the enum and names the same codes as plain constants).
enum RenderingPath : int
{
    kRenderPathVertexLitCode = 0,
    kRenderPathForwardCode = 1,
    kRenderPathDeferredCode = 2,
};

// Queue ranges (first, end exclusive) of the two queues.
constexpr int kOpaqueQueueFirst = 0;
constexpr int kOpaqueQueueEnd = 2501;
constexpr int kTransparentQueueFirst = 2501;
constexpr int kTransparentQueueEnd = 5000;
// Records with a render queue up to this one are opaque.
constexpr int kLastOpaqueRenderQueue = 2500;

constexpr int kMaxTempRenderTextures = 8;

struct RenderLoop
{
    Camera* camera = nullptr;
    // Set for the length of DoRenderLoop only.
    CameraCullingResults* currentCullResults = nullptr;
    ShadowCullData* shadowCullData = nullptr;
    Matrix4x4f worldToCamera; // copied from the camera at the start of each run
    Rectf renderRect; // pixels: the camera's rectangle, or the intermediate texture's
    Vector3f cameraPosition;
    UInt8 sortByDepth = 0;
    UInt8 suppressQueueCallbacks = 0; // 0: the loops run the camera manager's queue callbacks
    UInt8 hasReplacementShader = 0;
    int queueFirst = 0;
    int queueEnd = 0;
    RenderQueue opaqueQueue = RenderQueue(kMemRenderer);
    RenderQueue transparentQueue = RenderQueue(kMemRenderer);
    // The camera's image filters and their intermediate textures (owned).
    ImageFilters* imageFilters = nullptr;
    // Temporary textures that must live until the camera has finished.
    RenderTexture* tempTextures[kMaxTempRenderTextures] = {};
    int tempTextureCount = 0;

    // Fills the per-run fields from the camera; empties both queues and the texture list.
    static void PrepareForRendering(RenderLoop& loop, bool suppressQueueCallbacks, bool hasReplacementShader);
    // The hand-off to the image filters: after the opaque queue (afterOpaque) or at the end.
    static void RenderImageEffects(RenderLoop& loop, RenderTexture* targetTexture, bool afterOpaque);
    // Records a texture to return at the end of the camera's render; a full list
    // logs an error and returns the texture at once.
    static void AddTempRenderTexture(RenderLoop& loop, RenderTexture* texture);
    // Returns the recorded textures to the temporary pool, then the frame's grab textures.
    static void CleanupAfterRendering(RenderLoop& loop);
    // Draws the camera depth textures for a queue's records with the built-in
    // depth shaders (the opaque stage renders depth-normals only).
    static void RenderCameraDepthTextures(Camera& camera, RenderTexture* depthTexture,
                                          RenderTexture* depthNormalsTexture, const RenderQueue& queue,
                                          bool depthTextureHasOwnDepth, bool opaqueStage,
                                          bool restoreFromIntermediate);
};

// The forward loop's name for the fields it reads.
typedef RenderLoop RenderLoopContext;

// Every field zero or empty, the camera stored.
RenderLoop* CreateRenderLoop(Camera& camera);
// Null is ignored.
void DeleteRenderLoop(RenderLoop* loop);
// Renders the camera once with the results (which the caller keeps).
void DoRenderLoop(RenderLoop& loop, int renderingPath, CameraCullingResults& cullResults,
                  bool suppressQueueCallbacks);

// Runs the camera manager's render-queue callbacks whose queue lies in
// [fromQueue, toQueue) and inside the loop's queue range, in key order, each
// with the current culling results; nothing while callbacks are suppressed.
// The loops call it between records of different queues and after their last
// record (toQueue = the range's end).
void RunRenderQueueCallbacks(const RenderLoop& loop, int fromQueue, int toQueue);

// The path loops' draws: hands the renderer's property block, when it has one, to the device.
void ApplyRendererCustomProperties(BaseRenderer& renderer, GfxDevice& device);

// ---- Camera render entry helpers (CameraRender.cpp) ----
// Draws a camera's GUI layer; the GUI module installs it (null: none drawn).
typedef void (*CameraGUILayerFunction)(Camera& camera);
void SetCameraGUILayerFunction(CameraGUILayerFunction function);
// The built-in depth shaders from the script mapper, null when missing or unsupported.
Shader* GetCameraDepthTextureShader();
Shader* GetCameraDepthNormalsTextureShader();
