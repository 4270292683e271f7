// The camera component: life cycle, settings, targets and render decisions.
// Its matrices and conversions are in CameraMatrices.cpp, culling in
// CameraCulling.cpp, the render entry in CameraRender.cpp.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraSettings.h"
#include <cmath>
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraViewsInstall.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/GfxDevice/GLES/RenderSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Scene/ScreenManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/TypeNameRegistry.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/CameraView.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

IMPLEMENT_OBJECT_CLASS(Camera)

namespace cameraimpl
{
// Null for a camera without a game object, so callers must test the result.
Transform* TransformOf(const Camera& camera)
{
    GameObject* go = camera.GetGameObjectOrNull();
    return go != nullptr ? static_cast<Transform*>(go->GetTransformComponent()) : nullptr;
}

// An empty rectangle stands for the window while there is no camera manager.
Rectf GetManagerWindowRect()
{
    CameraManager* manager = GetCameraManagerPtr();
    return manager != nullptr ? manager->GetWindowRect() : Rectf();
}

namespace
{
void OnTransformChangedMessage(Object& receiver, int, MessageData&)
{
    // The cast relies on InitializeClass, which registers this handler for the camera's class ID.
    static_cast<Camera&>(receiver).MarkTransformDirty();
}

bool IsBackBufferSurface(RenderSurfaceHandle surface)
{
    return surface.IsValid() && surface.object->isBackBuffer != 0;
}

// Takes the pointer by reference and clears it, so a second call does nothing. It is cleared even
// when the pool no longer exists.
void ReturnTempTexture(RenderTexture*& texture)
{
    if (texture == nullptr)
        return;
    if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
        pool->ReleaseTempBuffer(texture);
    texture = nullptr;
}

bool IsHDRFormatSupported()
{
    if (!IsGfxDevicePresent())
        return false;
    const int format = GetGfxDevice().GetDefaultHDRRTFormat();
    // The format is used as an index, so the range is tested before the table is read.
    return format >= 0 && format < kRTFormatCount && gGraphicsCaps.supportsRenderTextureFormat[format];
}

int QualityAntiAliasing() { return GetCameraSettings().antiAliasing; }
} // namespace
} // namespace cameraimpl

Camera::Camera(MemLabelId label, int mode) : Super(label, mode)
{
    m_RenderLoop = CreateRenderLoop(*this);
    // Without a device the surface handles keep their default values, and a camera can still be
    // created.
    if (IsGfxDevicePresent())
    {
        GfxDevice& device = GetGfxDevice();
        m_TargetColorBuffers[0] = device.GetBackBufferColorSurface();
        m_TargetDepthBuffer = device.GetBackBufferDepthSurface();
    }
    m_IntermediateRenderers = new IntermediateRenderers();
}

Camera::~Camera()
{
    cameraimpl::ReturnTempTexture(m_DepthTexture);
    cameraimpl::ReturnTempTexture(m_DepthNormalsTexture);
    if (m_IntermediateRenderers != nullptr)
    {
        // The renderers are cleared while their container is still whole, and only then is it
        // deleted.
        m_IntermediateRenderers->Clear();
        delete m_IntermediateRenderers;
        m_IntermediateRenderers = nullptr;
    }
    DeleteRenderLoop(m_RenderLoop);
    m_RenderLoop = nullptr;
}

void Camera::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &cameraimpl::OnTransformChangedMessage,
                           kMessageParameterInt);
    // Serialized data may carry this field as "is ortho graphic"; the mapping lets such data load
    // into "orthographic".
    RegisterRenamedField("Camera", "is ortho graphic", "orthographic");
    InstallCameraViews();
}

void Camera::CleanupClass()
{
    UninstallCameraViews();
}

void Camera::PostLoad(int mode)
{
    Behaviour::PostLoad(mode);
    // A load can change the depth, by which the manager's lists are sorted, so a listed camera is
    // taken out and put back in its new place.
    if ((mode & 1) == 0 && IsAddedToManager())
    {
        if (CameraManager* manager = GetCameraManagerPtr())
        {
            manager->RemoveCamera(*this);
            manager->AddCamera(*this);
        }
    }
    // Loading writes the fields without going through the setters, so the cached matrices have to
    // be marked out of date here.
    m_DirtyWorldToCameraMatrix = true;
    SetDirtyProjection();
    if (m_ImplicitAspect)
        ResetAspect();
    if (m_HDR)
        CheckHDRSupport();
}

void Camera::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // A path outside the known range is moved to the nearer end, not rejected.
    if (m_RenderingPath < kRenderPathUsePlayerSettings)
        m_RenderingPath = kRenderPathUsePlayerSettings;
    if (m_RenderingPath > kRenderPathDeferredLighting)
        m_RenderingPath = kRenderPathDeferredLighting;
    // A NaN near (either projection) is replaced as well; a NaN far then
    // fails the comparison below.
    if (std::isnan(m_NearClip) || (!m_Orthographic && m_NearClip < 0.01f))
        m_NearClip = 0.01f;
    // Keeps far at least 0.01 beyond near, so the depth range cannot shrink to nothing. With near
    // 0.3 and far 0.1, far becomes 0.31.
    if (!(m_FarClip >= m_NearClip + 0.01f))
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::Reset()
{
    Behaviour::Reset();
    m_TargetDisplay = 0;
    m_ClearFlags = kCameraClearSkybox;
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_Depth = 0.0f;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = kRenderPathUsePlayerSettings;
    m_Aspect = 1.0f;
    m_TransparencySortMode = kTransparencySortDefault;
    // The cached matrices were built from the old values, so all three are marked for recomputing.
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyProjectionMatrix = true;
    m_DirtyViewProjectionMatrix = true;
    m_Orthographic = false;
    m_HDR = false;
}

void Camera::AddToManager()
{
    if (CameraManager* manager = GetCameraManagerPtr())
        manager->AddCamera(*this);
    if (m_ImplicitAspect)
        ResetAspect();
    // Movement is measured from where the camera stands now. A position kept from an earlier stay
    // in the lists would otherwise show up as a sudden velocity.
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_LastPosition = GetPosition();
    ScreenManager* screen = GetScreenManagerPtr();
    // One display is assumed when there is no screen manager.
    const int displays = screen != nullptr ? screen->GetDisplayCount() : 1;
    // A negative count is tested before the cast, since -1 as an unsigned number would admit every
    // display. With one display, a camera aimed at display 0 stays on and one aimed at display 1
    // is switched off.
    if (displays < 0 || m_TargetDisplay >= static_cast<UInt32>(displays))
        SetEnabled(false);
}

void Camera::RemoveFromManager()
{
    if (CameraManager* manager = GetCameraManagerPtr())
        manager->RemoveCamera(*this);
}

// ---- settings ----

void Camera::SetFieldOfView(float fov)
{
    m_FieldOfView = fov;
    SetDirtyProjection();
}

void Camera::SetNear(float nearClip)
{
    // Stored as given. The limits on near and far are applied in CheckConsistency, and
    // IsValidToRender tests the pair.
    m_NearClip = nearClip;
    SetDirtyProjection();
}

void Camera::SetFar(float farClip)
{
    m_FarClip = farClip;
    SetDirtyProjection();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    SetDirtyProjection();
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    SetDirtyProjection();
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    SetDirtyProjection();
    // From here on the given aspect stays: loading, joining the manager and a new viewport call
    // ResetAspect only while this flag is set.
    m_ImplicitAspect = false;
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetDepth(float depth)
{
    // An equal depth returns early, which spares the re-listing and keeps the camera's place among
    // others.
    if (m_Depth == depth)
        return;
    m_Depth = depth;
    // The manager's lists are sorted by depth.
    if (IsAddedToManager())
    {
        if (CameraManager* manager = GetCameraManagerPtr())
        {
            manager->RemoveCamera(*this);
            manager->AddCamera(*this);
        }
    }
}

// The caller must supply 32 values: the parameter is really a pointer, so the size is not checked.
void Camera::SetLayerCullDistances(const float distances[32])
{
    for (int i = 0; i < 32; ++i)
        m_LayerCullDistances[i] = distances[i];
}

void Camera::SetReplacementShader(Shader* shader, const EngineString& tag)
{
    m_ReplacementShader = shader;
    m_ReplacementTag = tag;
}

Shader* Camera::GetReplacementShader() const
{
    return m_ReplacementShader;
}

// ---- targets ----

void Camera::SetTargetTexture(RenderTexture* texture)
{
    if (texture != nullptr)
    {
        const RenderSurfaceHandle color = texture->GetColorSurfaceHandle();
        SetTargetBuffers(texture, 1, &color, texture->GetDepthSurfaceHandle(), nullptr);
        return;
    }
    // The default handles are passed on when there is no device to ask for the back buffer.
    RenderSurfaceHandle color, depth;
    if (IsGfxDevicePresent())
    {
        color = GetGfxDevice().GetBackBufferColorSurface();
        depth = GetGfxDevice().GetBackBufferDepthSurface();
    }
    SetTargetBuffers(nullptr, 1, &color, depth, nullptr);
}

// Stores the new target and puts the camera back into the manager's lists, which are kept apart
// for screen and texture cameras. The answer does not mean success or failure: setting the same
// texture again gives true, while unchanged buffers or a camera outside the manager give false.
bool Camera::SetTargetBuffers(RenderTexture* texture, int count, const RenderSurfaceHandle* colors,
                              RenderSurfaceHandle depth, RenderTexture* owner)
{
    // Null colours count as no buffers, and the count is held to 4 because the member array has
    // four slots.
    if (count < 0 || colors == nullptr)
        count = 0;
    if (count > 4)
        count = 4;
    RenderTexture* stored = m_TargetTexture;
    if (stored == texture)
    {
        if (texture != nullptr)
            return true;
        bool same = count == m_TargetColorBufferCount && depth == m_TargetDepthBuffer;
        for (int i = 0; same && i < count; ++i)
            same = colors[i] == m_TargetColorBuffers[i];
        if (same)
            return false;
    }

    CameraManager* manager = GetCameraManagerPtr();
    // Both facts are taken before the fields change and the camera is removed, as they describe
    // the state that is about to be replaced.
    const bool wasCurrent = manager != nullptr && manager->GetCurrentCamera() == this;
    const bool renderedToScreen = stored == nullptr && m_TargetBuffersOwner == nullptr;

    m_TargetTexture = texture;
    // Slots beyond the count are reset, so no handle of the previous target remains. With a count
    // of 1, slots 1 to 3 become empty.
    for (int i = 0; i < 4; ++i)
        m_TargetColorBuffers[i] = i < count ? colors[i] : RenderSurfaceHandle();
    m_TargetColorBufferCount = count;
    m_TargetDepthBuffer = depth;
    m_TargetBuffersOwner = owner;

    if (!IsAddedToManager() || manager == nullptr)
        return false;
    manager->RemoveCamera(*this);
    manager->AddCamera(*this);

    if (!wasCurrent || renderedToScreen)
        return true;
    // A current camera that goes from a texture back to the screen is not made current again.
    if (texture == nullptr && owner == nullptr)
        return false;
    // The camera was current before the change, so it is set again after having been out of the
    // lists.
    manager->SetCurrentCamera(this);
    return true;
}

// ---- render decisions ----

RenderingPath Camera::GetRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == kRenderPathUsePlayerSettings)
        path = GetCameraSettings().renderingPath;
    if (path == kRenderPathDeferredLighting)
    {
        // Deferred lighting needs the device's support, a perspective camera and usable render
        // textures; if one is lacking the camera falls back to forward.
        if (gGraphicsCaps.hasDeferredLighting && !m_Orthographic && RenderTexture::IsUsable())
            path = kRenderPathDeferredLighting;
        else
            path = kRenderPathForward;
    }
    // This step follows the deferred one on purpose, so a camera can fall twice: from deferred to
    // forward, then to vertex lit when the shader level is below 20.
    if (path == kRenderPathForward && gGraphicsCaps.shaderLevel < 20)
        path = kRenderPathVertexLit;
    // A player setting out of range renders forward.
    if (path < kRenderPathVertexLit || path > kRenderPathDeferredLighting)
        path = kRenderPathForward;
    return static_cast<RenderingPath>(path);
}

void Camera::GetView(CameraView& view) const
{
    view.cameraID = GetInstanceID();
    view.pixelRect = GetPixelRect(false);
    view.windowPixelRect = GetPixelRect(true);
    view.renderRect = GetRenderRectangle();
    view.normalizedViewport = m_NormalizedViewPortRect;
    view.worldToCamera = GetWorldToCameraMatrix();
    view.projection = GetProjectionMatrix();
    view.cameraToWorld = GetCameraToWorldMatrix();
    view.orthographic = m_Orthographic;
    view.nearClip = m_NearClip;
    view.nearPlaneViewportWidth = GetNearPlaneViewportWidth();
    view.velocity = m_Velocity;
    // Tells what the camera asks for and the device can do. Antialiasing is not considered here,
    // whereas CalculateUsingHDR does take it into account.
    view.hdr = m_HDR && RenderTexture::IsUsable() && cameraimpl::IsHDRFormatSupported();
    view.target = GetTargetTexture();
    view.depthTexture = m_DepthTexture;
    view.depthNormalsTexture = m_DepthNormalsTexture;
}

bool Camera::CalculateUsingHDR() const
{
    if (!m_HDR || !cameraimpl::IsHDRFormatSupported())
        return false;
    // Without antialiasing HDR is allowed on each path; with it, only on the deferred path.
    if (cameraimpl::QualityAntiAliasing() == 0)
        return true;
    return GetRenderingPath() == kRenderPathDeferredLighting;
}

bool Camera::NeedsIntermediateTarget() const
{
    if (GetRenderingPath() == kRenderPathDeferredLighting)
        return true;
    // With real multisampling the after-opaque filters do not call for an intermediate target. The
    // deferred test above comes first because that path needs one in either case.
    if (gGraphicsCaps.hasMultiSample && cameraimpl::QualityAntiAliasing() > 1)
        return false;
    return HasImageFiltersAfterOpaque(*m_RenderLoop);
}

int Camera::GetIntermediateTargetAntiAliasing() const
{
    RenderTexture* texture = m_TargetTexture;
    // Only a camera with a target texture off the deferred path takes over the texture's sample
    // count; the others get 1.
    if (texture != nullptr && gGraphicsCaps.hasMultiSample && GetRenderingPath() != kRenderPathDeferredLighting)
        return texture->GetAntiAliasing();
    return 1;
}

bool Camera::RendersToBackBufferDirectly(bool needsIntermediateTarget) const
{
    if (needsIntermediateTarget || static_cast<RenderTexture*>(m_TargetTexture) != nullptr)
        return false;
    if (!cameraimpl::IsBackBufferSurface(m_TargetColorBuffers[0]))
        return false;
    // With multisampling of 2 or more the clear mode does not matter. Below that, a camera that
    // clears to a skybox or a solid colour is not counted as direct.
    if (cameraimpl::QualityAntiAliasing() >= 2 && gGraphicsCaps.hasMultiSample)
        return true;
    return m_ClearFlags != kCameraClearSkybox && m_ClearFlags != kCameraClearSolidColor;
}

bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    // These tests are negated comparisons so that a NaN, which fails each comparison, makes the
    // camera invalid.
    if (!(v.width > 0.00001f) || !(v.height > 0.00001f))
        return false;
    // The viewport must overlap the unit square at least in part. With x at -0.5, a width of 0.6
    // reaches 0.1 and passes, while 0.4 ends at -0.1 and fails.
    if (!(v.x < 1.0f) || !(v.x + v.width > 0.0f))
        return false;
    if (!(v.y < 1.0f) || !(v.y + v.height > 0.0f))
        return false;
    if (!(m_FarClip > m_NearClip))
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 0.000001f;
    // Only the size of the angle counts, so a negative field of view passes, but a near plane at
    // zero does not.
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 0.000001f;
}

bool Camera::GetStereoEnabled() const
{
    // Stereo belongs to the screen, so a camera that draws into a texture does not have it.
    if (static_cast<RenderTexture*>(m_TargetTexture) != nullptr)
        return false;
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->IsStereoscopic();
}

void Camera::CheckHDRSupport() const
{
    // The two conditions are independent, so one camera can log both warnings. They only report;
    // the camera's HDR setting stays as it is.
    if (cameraimpl::QualityAntiAliasing() >= 1 && GetRenderingPath() == kRenderPathForward)
        VELMO_REPORT("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera will "
                     "render without HDR buffers. Disable Antialiasing in the Quality settings if you want to use HDR.",
                     kLogModeWarning, this);
    if (!cameraimpl::IsHDRFormatSupported())
        VELMO_REPORT("HDR RenderTexture format is not supported on this platform. This camera will render without HDR "
                     "buffers.",
                     kLogModeWarning, this);
}

// ---- image filters ----

bool HasImageFiltersAfterOpaque(const RenderLoop& loop)
{
    // A loop without a filter record counts as having no filters.
    return loop.imageFilters != nullptr && !loop.imageFilters->GetAfterOpaqueFilters().empty();
}

void Camera::AddImageFilter(const ImageFilter& filter)
{
    // The loop owns the filter record; without one there is nowhere to keep filters.
    if (m_RenderLoop != nullptr && m_RenderLoop->imageFilters != nullptr)
        m_RenderLoop->imageFilters->AddImageFilter(filter);
}

void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    // The same guard as for adding: where no record exists nothing was stored, so there is nothing
    // to remove.
    if (m_RenderLoop != nullptr && m_RenderLoop->imageFilters != nullptr)
        m_RenderLoop->imageFilters->RemoveImageFilter(filter);
}
