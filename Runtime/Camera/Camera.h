#pragma once
// Camera (class 20): the behaviour through which a scene is seen. It keeps
// the projection settings, the normalized viewport, clear settings, layer
// mask, render order (m_Depth) and target (back buffer, a render texture or
// explicit buffers), and caches its view, projection and view-projection
// matrices (recomputed lazily, only when dirty and implicit). While enabled on
// an active game object it sits in the camera manager, which culls and renders
// it each frame. It owns one render loop and one list of one-frame renderers.
// Its depth and depth-normals textures are borrowed from the temporary texture
// pool for one render and given back at its end (and by the destructor); its
// target texture and target buffers are the caller's. Main thread only.
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Matrix4x4f.h"
#include "Runtime/Core/Math/Ray.h"
#include "Runtime/Core/Math/Rectf.h"
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Math/Vector3f.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Textures/RenderTexture.h"

class Camera;
class GfxDevice;
class IntermediateRenderers;
class Material;
class Shader;
struct CameraCullingResults;
struct CameraView;
struct RenderLoop;
struct ImageFilter;
struct CameraCullingRequest;
struct SceneCullingParameters;

// The rendering path codes (0 vertex lit, 1 forward, 2 deferred lighting); the
// enum's enumerators are in RenderLoop.h. -1 in m_RenderingPath means the
// player's setting.
enum RenderingPath : int;
constexpr int kRenderPathUsePlayerSettings = -1;
constexpr int kRenderPathVertexLit = 0;
constexpr int kRenderPathForward = 1;
constexpr int kRenderPathDeferredLighting = 2;

enum CameraClearFlags
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepthOnly = 3,
    kCameraClearNothing = 4,
};

enum CameraDepthTextureModeBits
{
    kCameraDepthTextureBit = 1,
    kCameraDepthNormalsTextureBit = 2,
};

enum CameraTransparencySortMode
{
    kTransparencySortDefault = 0,
    kTransparencySortPerspective = 1,
    kTransparencySortOrthographic = 2,
};

// Flags of Camera::Render, SetupRender and DoRender.
enum CameraRenderFlags
{
    kRenderFlagExplicit = 1,          // script-driven: render even when disabled
    kRenderFlagSetRenderTarget = 2,   // SetupRender binds the target and viewport
    kRenderFlagPrepareImageFilters = 4,
    kRenderFlagDontRestoreState = 8,  // StandaloneRender keeps the device state
    kRenderFlagUseSavedTarget = 16,   // current target = the image filters' saved texture
    kRenderFlagNoMessages = 32,       // no pre/post-render messages, no GUI layer
    kRenderFlagKeepIntermediates = 64,
};

// Type-tree field flag of the camera's main fields.
constexpr UInt32 kCameraFieldFlagMain = 0x800;

// An integer rectangle (device viewports, scissors).
struct RectInt
{
    SInt32 x = 0;
    SInt32 y = 0;
    SInt32 width = 0;
    SInt32 height = 0;

    bool operator==(const RectInt& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const RectInt& r) const { return !(*this == r); }
};

// The render loop the camera owns is made and freed by CreateRenderLoop and
// DeleteRenderLoop (RenderLoop.h).
// Whether the loop's image filters hold any that run after the opaque queue.
bool HasImageFiltersAfterOpaque(const RenderLoop& loop);

class Camera : public Behaviour
{
    DECLARE_OBJECT_CLASS(Camera, Behaviour, kCameraClassID)
public:
    typedef void PerformRenderFunction(Camera& camera, RenderLoop& loop, CameraCullingResults& results);

    Camera(MemLabelId label, int mode);
    // Returns the depth textures, frees the one-frame list and the render loop.
    ~Camera() override;

    // "OnTransformChanged" marks view and view-projection dirty; files that
    // name the orthographic flag "is ortho graphic" still load.
    static void InitializeClass();
    static void CleanupClass();

    // Re-files itself in the manager (unless mode bit 0), all matrices dirty,
    // implicit aspect recomputed, HDR support checked.
    void PostLoad(int mode) override;
    // Rendering path into -1..2; perspective near >= 0.01; far >= near + 0.01.
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Settings. Projection setters mark the projection and view-projection dirty.
    void SetFieldOfView(float fov);
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetNear(float nearClip);
    float GetNear() const { return m_NearClip; }
    void SetFar(float farClip);
    float GetFar() const { return m_FarClip; }
    void SetOrthographicSize(float size);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographic(bool orthographic);
    bool GetOrthographic() const { return m_Orthographic; }
    // An explicit aspect: no longer follows the pixel rectangle.
    void SetAspect(float aspect);
    float GetAspect() const { return m_Aspect; }
    // Aspect = pixel width / height (1 for height 0), implicit again.
    void ResetAspect();
    // ResetAspect while the aspect is implicit (the manager, on a new window rectangle).
    void UpdateImplicitAspect();
    void SetNormalizedViewportRect(const Rectf& rect);
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetClearFlags(UInt32 flags) { m_ClearFlags = flags; }
    UInt32 GetClearFlags() const { return m_ClearFlags; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetCullingMask(UInt32 mask) { m_CullingMask.m_Bits = mask; }
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetEventMask(UInt32 mask) { m_EventMask = mask; }
    UInt32 GetEventMask() const { return m_EventMask; }
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetOcclusionCulling(bool occlusionCulling) { m_OcclusionCulling = occlusionCulling; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    // Depth changes re-file the camera in its manager.
    void SetDepth(float depth);
    float GetDepth() const { return m_Depth; }
    void SetRenderingPathSetting(int path) { m_RenderingPath = path; }
    int GetRenderingPathSetting() const { return m_RenderingPath; }
    void SetTargetDisplay(UInt32 display) { m_TargetDisplay = display; }
    UInt32 GetTargetDisplay() const { return m_TargetDisplay; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetHDR() const { return m_HDR; }
    bool GetUsingHDR() const { return m_UsingHDR; }
    void SetUsingHDR(bool usingHDR) { m_UsingHDR = usingHDR; }
    void SetDepthTextureMode(UInt32 mode) { m_DepthTextureMode = mode; }
    UInt32 GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetCubemapFace(int face) { m_CubemapFace = face; }
    int GetCubemapFace() const { return m_CubemapFace; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullDistances(const float distances[32]);
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetReplacementShader(Shader* shader, const EngineString& tag);
    Shader* GetReplacementShader() const;
    const EngineString& GetReplacementTag() const { return m_ReplacementTag; }
    void SetStereoSeparation(float separation) { m_StereoSeparation = separation; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    void SetStereoConvergence(float convergence) { m_StereoConvergence = convergence; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    void SetVelocity(const Vector3f& velocity) { m_Velocity = velocity; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    void SetLastPosition(const Vector3f& position) { m_LastPosition = position; }
    bool GetIsRendering() const { return m_IsRendering; }
    void SetIsRendering(bool rendering) { m_IsRendering = rendering; }
    bool GetIsCulling() const { return m_IsCulling; }
    void SetIsCulling(bool culling) { m_IsCulling = culling; }

    // Targets.
    RenderTexture* GetTargetTexture() const { return m_TargetTexture; }
    // The texture's surfaces, or the back buffer's for null.
    void SetTargetTexture(RenderTexture* texture);
    // Re-files the camera when it moves between the on- and off-screen lists;
    // false when nothing changed or it now renders to the screen.
    bool SetTargetBuffers(RenderTexture* texture, int count, const RenderSurfaceHandle* colors,
                          RenderSurfaceHandle depth, RenderTexture* owner);
    const RenderSurfaceHandle* GetTargetColorBuffers() const { return m_TargetColorBuffers; }
    RenderSurfaceHandle* GetTargetColorBuffers() { return m_TargetColorBuffers; }
    int GetTargetColorBufferCount() const { return m_TargetColorBufferCount; }
    RenderSurfaceHandle GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    RenderTexture* GetTargetBuffersOwner() const { return m_TargetBuffersOwner; }
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    // Borrowed from the pool while the camera renders, null between renders:
    // read them during the render, never keep or free them. The slots let the
    // render loop fill them (the deferred path); the camera gives them back.
    RenderTexture*& GetDepthTextureSlot() { return m_DepthTexture; }
    RenderTexture*& GetDepthNormalsTextureSlot() { return m_DepthNormalsTexture; }
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }

    RenderLoop& GetRenderLoop() { return *m_RenderLoop; }
    RenderLoop* GetRenderLoopPtr() const { return m_RenderLoop; }
    IntermediateRenderers& GetIntermediateRenderers() { return *m_IntermediateRenderers; }

    // A script behaviour's image filter joins the render loop's lists; removing
    // takes every entry of that behaviour and function.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);

    // Render decisions.
    RenderingPath GetRenderingPath() const;
    bool CalculateUsingHDR() const;
    bool NeedsIntermediateTarget() const;
    int GetIntermediateTargetAntiAliasing() const;
    bool RendersToBackBufferDirectly(bool needsIntermediateTarget) const;
    bool IsValidToRender() const;
    // No target texture and a stereoscopic screen.
    bool GetStereoEnabled() const;
    // The two warnings; HDR stays requested either way.
    void CheckHDRSupport() const;

    // Matrices (lazily recomputed).
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    const Matrix4x4f& GetViewProjectionMatrix() const;
    // The inverse of the world-to-camera matrix, kept until that matrix is written again.
    const Matrix4x4f& GetCameraToWorldMatrix() const;
    void GetCameraToWorldMatrix(Matrix4x4f& out) const { out = GetCameraToWorldMatrix(); }
    // Explicit projection (stays until ResetProjectionMatrix).
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    // Back to the projection computed from the settings.
    void ResetProjectionMatrix();
    // Explicit view (the stereo render); ResetWorldToCameraMatrix undoes it.
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    const Matrix4x4f& GetNonObliqueProjectionMatrix() const { return m_NonObliqueProjectionMatrix; }
    bool IsImplicitProjectionMatrix() const { return m_ImplicitProjectionMatrix; }
    bool IsImplicitWorldToCameraMatrix() const { return m_ImplicitWorldToCameraMatrix; }
    bool IsImplicitNonObliqueProjection() const { return m_ImplicitNonObliqueProjection; }
    bool IsImplicitAspect() const { return m_ImplicitAspect; }
    // The stereo render saves and restores these two.
    void SetImplicitMatrixFlags(bool implicitWorldToCamera, bool implicitProjection);
    // What the transform-changed message does.
    void MarkTransformDirty();

    // What the lower modules read of it (CameraView.h): its rectangles,
    // matrices, flags and textures as they stand now.
    void GetView(CameraView& view) const;

    // Rectangles.
    Rectf GetPixelRect(bool zeroOrigin = true) const;
    Rectf GetCameraTargetRect(bool zeroOrigin = true) const;
    Rectf GetRenderRectangle() const;
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    void CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& viewProjection, float farDistance,
                                float& outBaseDistance, bool forceAxisPlanes) const;
    void CalculateSkyboxProjection(float nearClip, Matrix4x4f& out) const;
    void CalculateProjectionForRange(float nearClip, float farClip, Matrix4x4f& out) const;

    // Conversions (screen z = distance along the view axis).
    Vector3f GetPosition() const;
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* success = nullptr) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;
    // World-space distance between the viewport's left and right edges (same height) at the near plane.
    float GetNearPlaneViewportWidth() const;
    Ray ScreenPointToRay(const Vector2f& point) const;
    Vector3f ViewportToCameraPoint(const Vector3f& point) const;
    float GetFarPlaneWorldWidth() const;

    // ---- culling members (CameraCulling.cpp) ----
    void Cull(CameraCullingResults& results);
    void CullForStandaloneRender(Shader* replacement, const EngineString& replacementTag,
                                 CameraCullingResults& results);
    void CustomCull(const CameraCullingRequest& request, CameraCullingResults& results);
    void PrepareCullingResults(const CameraCullingRequest& request, RenderingPath path, CameraCullingResults& results);
    void CalculateCullingParameters(SceneCullingParameters& parameters) const;
    void CalculateSceneCullingParameters(SceneCullingParameters& parameters, const Plane* planes, int planeCount) const;
    // ---- end of culling members ----

    // ---- render members (CameraRender.cpp) ----
    void Render(CameraCullingResults& results, int flags);
    void SetupRender(int flags);
    void SetupRenderAsCurrent();
    RenderSurfaceHandle* SetActiveTargets();
    void SetCameraShaderProps();
    void DoRender(CameraCullingResults& results, PerformRenderFunction* customRender, int flags);
    void UpdateDepthTextures(CameraCullingResults& results);
    void RenderDepthTexture(CameraCullingResults& results, RenderTexture*& slot, int format, Shader* shader,
                            const ColorRGBAf& clearColor, const char* propertyName);
    void Clear(bool colorOnly = false);
    void ClearScissored(UInt32 clearMask, const Rectf& rect, const ColorRGBAf& color);
    void RenderSkybox();
    Material* GetSkyboxMaterial() const;
    void RenderPostSceneExtras();
    void RenderGUILayer();
    void StandaloneRender(int flags, Shader* replacement, const EngineString& replacementTag);
    void StereoRender(int flags);
    // ---- end of render members ----

private:
    void SetDirtyProjection();

    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_ViewProjectionMatrix;
    mutable Matrix4x4f m_CameraToWorldMatrix;
    Matrix4x4f m_NonObliqueProjectionMatrix;
    RenderLoop* m_RenderLoop = nullptr;
    PPtr<RenderTexture> m_TargetTexture;
    RenderSurfaceHandle m_TargetColorBuffers[4];
    SInt32 m_TargetColorBufferCount = 1;
    RenderSurfaceHandle m_TargetDepthBuffer;
    RenderTexture* m_TargetBuffersOwner = nullptr; // not owned
    // Borrowed from the temporary texture pool for one render.
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    RenderTexture* m_CurrentTargetTexture = nullptr; // not owned
    UInt32 m_TargetDisplay = 0;
    PPtr<Shader> m_ReplacementShader;
    EngineString m_ReplacementTag;
    IntermediateRenderers* m_IntermediateRenderers = nullptr; // owned
    UInt32 m_ClearFlags = kCameraClearSkybox;
    ColorRGBAf m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    Rectf m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    BitField m_CullingMask = BitField(0xFFFFFFFFu);
    UInt32 m_EventMask = 0xFFFFFFFFu;
    float m_Depth = 0.0f;
    Vector3f m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);
    float m_OrthographicSize = 5.0f;
    float m_FieldOfView = 60.0f;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    SInt32 m_RenderingPath = kRenderPathUsePlayerSettings;
    float m_LayerCullDistances[32] = {};
    float m_Aspect = 1.0f;
    SInt32 m_TransparencySortMode = kTransparencySortDefault;
    SInt32 m_CubemapFace = -1;
    UInt32 m_DepthTextureMode = 0;
    mutable bool m_DirtyWorldToCameraMatrix = true;
    mutable bool m_DirtyProjectionMatrix = true;
    mutable bool m_DirtyViewProjectionMatrix = true;
    mutable bool m_DirtyCameraToWorldMatrix = true;
    bool m_ImplicitWorldToCameraMatrix = true;
    bool m_ImplicitProjectionMatrix = true;
    bool m_ImplicitNonObliqueProjection = true;
    bool m_ImplicitAspect = true;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    bool m_LayerCullSpherical = false;
    bool m_HDR = false;
    bool m_UsingHDR = false;
    bool m_IsRendering = false;
    bool m_IsCulling = false;
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10.0f;
};

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", kCameraFieldFlagMain);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kCameraFieldFlagMain);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kCameraFieldFlagMain);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
}

// ---- Free matrix and viewport routines (CameraMatrices.cpp) ----

// World point to screen (z = distance along the view axis); false with
// (0, 0, 0) for a point on the camera plane.
bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& viewProjection,
                   const RectInt& viewport, Vector3f& out);
// Screen point (z = distance) to world; false with (0, 0, 0) when w is ~0 or
// the direction is perpendicular to the view axis.
bool CameraUnProject(const Vector3f& point, const Matrix4x4f& cameraToWorld,
                     const Matrix4x4f& inverseViewProjection, const RectInt& viewport, Vector3f& out);
// Edges rounded to the nearest pixel; negative right/top edges give 0.
RectInt RoundRectToInt(const Rectf& rect);
void IntersectRects(Rectf& rect, const Rectf& clip);
void FlipScreenRectIfNeeded(const GfxDevice& device, RectInt& rect);
void SetViewportFromRect(const Rectf& rect);
void SetCameraWorldClipPlanes(GfxDevice& device);
void CalculatePixelOrthoMatrix(const Rectf& rect, Matrix4x4f& out);
void GetTexelOffset(float& x, float& y);
void ApplyTexelOffsetToMatrix(bool flip, Matrix4x4f& matrix);
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setIdentityView, bool flip);
void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool noTexelOffset, GfxDevice& device);
// Any of the six off-diagonal elements of the upper-left 3x3 is non-zero.
bool ProjectionHasOffDiagonalTerms(const Matrix4x4f& projection);

// Saves the device's world, view and projection; restores them (and the
// world clip planes) when destroyed.
class DeviceMVPMatricesState
{
public:
    explicit DeviceMVPMatricesState(GfxDevice& device);
    ~DeviceMVPMatricesState();
    DeviceMVPMatricesState(const DeviceMVPMatricesState&) = delete;
    DeviceMVPMatricesState& operator=(const DeviceMVPMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// The same for view and projection only.
class DeviceViewProjMatricesState
{
public:
    explicit DeviceViewProjMatricesState(GfxDevice& device);
    ~DeviceViewProjMatricesState();
    DeviceViewProjMatricesState(const DeviceViewProjMatricesState&) = delete;
    DeviceViewProjMatricesState& operator=(const DeviceViewProjMatricesState&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};
