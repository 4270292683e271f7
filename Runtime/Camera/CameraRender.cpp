// The camera's render entry: targets, viewport, matrices and built-in values
// around its render loop, depth textures, clears, the skybox, the
// script-driven render with its saved device state and the stereo render.
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraSettings.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Flares.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ReplacementShaders.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Log/Log.h"
#include "Runtime/Core/Misc/AbsoluteTime.h"
#include "Runtime/GfxDevice/GLES/RenderSurface.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Scene/MeshModuleHooks.h"
#include "Runtime/Scene/ParticleModuleHooks.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace
{
CameraGUILayerFunction g_GUILayerFunction = nullptr;

const char* const kRenderingItselfWarning =
    "Attempting to render from a camera that is currently rendering. Create a copy of the camera (Camear.CopyFrom) if "
    "you wish to do this.";

// Takes the slot by reference so that the owner's own pointer is emptied too. An already empty
// slot is accepted and nothing is released.
void ReturnToPool(RenderTexture*& slot)
{
    // The slot is cleared as the texture goes back, so it is never returned twice.
    RenderTexture* texture = slot;
    slot = nullptr;
    if (texture != nullptr)
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            pool->ReleaseTempBuffer(texture);
}

// Keeps a frame time between 0.005 and 0.2 so that SetCameraShaderProps can divide by it: 0
// becomes 0.005 with an inverse of 200, and 1.5 becomes 0.2 with an inverse of 5.
float ClampDeltaTime(float dt)
{
    // Written as a negated test because a comparison with NaN is false; dt < 0.005f would let NaN
    // through.
    if (!(dt >= 0.005f))
        return 0.005f; // NaN too
    return std::min(dt, 0.2f);
}

bool IsBackBufferSurface(GfxDevice& device, const RenderSurfaceHandle& surface)
{
    // An empty handle counts as the back buffer. SetupRender relies on this when it has no colour
    // surfaces to ask about.
    if (!surface.IsValid())
        return true;
    return surface == device.GetBackBufferColorSurface() || surface.object->isBackBuffer != 0;
}

int GlobalKeyword(const char* name)
{
    return ShaderKeywordRegistry::GetKeywordIndex(name);
}

// Returns null alike for a missing script mapper, an unknown name and a shader the device does not
// support, so callers need a single null test.
Shader* FindSupportedShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->LookupShader(name) : nullptr;
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

// The device state a script-driven render saves and restores.
struct CameraRenderOldState
{
    int viewport[4] = {0, 0, 0, 0};
    // Kept as PPtrs, which name an object by its instance ID. The render sends messages to scripts
    // before these are read back, so StandaloneRender tests the camera for null again at that
    // point.
    PPtr<Camera> camera;
    PPtr<RenderTexture> activeTexture;
    Matrix4x4f world, view, projection;
};
} // namespace

void SetCameraGUILayerFunction(CameraGUILayerFunction function)
{
    // Null is a valid value: RenderGUILayer then returns without drawing.
    g_GUILayerFunction = function;
}

Shader* GetCameraDepthTextureShader()
{
    return FindSupportedShader("Hidden/Camera-DepthTexture");
}

Shader* GetCameraDepthNormalsTextureShader()
{
    return FindSupportedShader("Hidden/Camera-DepthNormalTexture");
}

// Draws one already culled view: depth textures first, then target and matrices, the render loop,
// flares and image effects, and last the GUI layer. The results must come from a successful cull;
// otherwise, or when the camera cannot render, nothing is changed.
void Camera::Render(CameraCullingResults& results, int flags)
{
    if (!IsValidToRender() || !results.isValid)
        return;
    // A script reached through DoRender's messages can ask for this same camera again. A nested
    // render would replace the current target and the depth texture slots that the outer one is
    // still using, so it is refused with a warning.
    if (m_IsRendering)
    {
        VELMO_REPORT(kRenderingItselfWarning, kLogModeWarning, this);
        return;
    }
    m_IsRendering = true;

    const Vector3f position = GetPosition();
    const TimeManager* time = GetTimeManagerPtr();
    // Displacement times the inverse frame time: 0.5 units moved at an inverse of 60 gives 30
    // units per second. A second render from an unchanged position sets the velocity to zero, as
    // does a missing time manager.
    m_Velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    m_LastPosition = position;

    if (CameraManager* manager = GetCameraManagerPtr())
        manager->SetCurrentCamera(this);
    // Has to come before the main setup: each depth pass calls SetupRender(0), which replaces the
    // current target and the built-in values. The call below then works them out for the main
    // pass.
    UpdateDepthTextures(results);
    // The prepare bit is added here and not in the depth passes' SetupRender(0), so those passes
    // do not prepare the image filters again.
    SetupRender(flags | kRenderFlagPrepareImageFilters);
    DoRender(results, nullptr, flags);

    // Read after DoRender, so a script that disables the camera in a render message also stops the
    // effects and the GUI layer, unless the render was asked for explicitly.
    const bool explicitOrEnabled = (flags & kRenderFlagExplicit) != 0 || GetEnabled();
    if (explicitOrEnabled)
    {
        // A render with a replacement shader gets no flares and no render-object callbacks, but
        // its image effects still run.
        if (results.replacementShader == nullptr)
            RenderPostSceneExtras();
        RenderLoop::RenderImageEffects(*m_RenderLoop, GetTargetTexture(), false);
    }
    m_CurrentTargetTexture = GetTargetTexture();
    // Lowered before the GUI layer is drawn, so a render of this camera requested from there is
    // not turned away by the guard above.
    m_IsRendering = false;

    if ((flags & kRenderFlagNoMessages) == 0 && explicitOrEnabled)
        RenderGUILayer();
    // StereoRender sets the keep flag for its first eye, because the second eye still has to draw
    // the same intermediate renderers; the second call then clears them.
    if ((flags & kRenderFlagKeepIntermediates) == 0 && m_IntermediateRenderers != nullptr)
        m_IntermediateRenderers->Clear();

    RenderLoop::CleanupAfterRendering(*m_RenderLoop);
    // The depth textures are held until this point because the loop, the image effects and the GUI
    // layer can all still sample them.
    ReturnToPool(m_DepthTexture);
    ReturnToPool(m_DepthNormalsTexture);
}

// Chooses the texture to draw into and loads the viewport, matrices and built-in values. It binds
// that texture only with kRenderFlagSetRenderTarget; with flags of 0 whatever is bound stays
// bound, which the depth passes depend on.
void Camera::SetupRender(int flags)
{
    GfxDevice& device = GetGfxDevice();
    m_UsingHDR = CalculateUsingHDR();
    const bool needsIntermediate = NeedsIntermediateTarget();
    const int antiAliasing = GetIntermediateTargetAntiAliasing();
    ImageFilters* filters = m_RenderLoop->imageFilters;
    if ((flags & kRenderFlagPrepareImageFilters) != 0 && filters != nullptr)
        filters->Prepare(needsIntermediate, m_UsingHDR, antiAliasing);

    // Emptied first so that the test further down can tell whether the image filters supplied a
    // texture. If they did not, the camera's own target is taken, and that may itself be null.
    m_CurrentTargetTexture = nullptr;
    RenderTexture* target = GetTargetTexture();
    if (!RendersToBackBufferDirectly(needsIntermediate) && filters != nullptr)
    {
        if ((flags & kRenderFlagUseSavedTarget) != 0)
            m_CurrentTargetTexture = filters->GetFinalTarget();
        else
        {
            m_CurrentTargetTexture = filters->GetFirstTexture();
            // A camera that keeps its target's contents starts the filters from them.
            if (m_CurrentTargetTexture != nullptr && target != nullptr &&
                (m_ClearFlags == kCameraClearDepthOnly || m_ClearFlags == kCameraClearNothing))
                BlitCopy(target, m_CurrentTargetTexture);
        }
    }
    if (m_CurrentTargetTexture == nullptr)
        m_CurrentTargetTexture = target;

    CameraManager* manager = GetCameraManagerPtr();
    const RectInt pixelRect = RoundRectToInt(GetPixelRect(false));
    if (manager != nullptr)
    {
        const int viewport[4] = {pixelRect.x, pixelRect.y, pixelRect.width, pixelRect.height};
        manager->SetCurrentViewport(viewport);
    }

    if ((flags & kRenderFlagSetRenderTarget) != 0)
    {
        // A texture that is not yet created is created here. If that fails the target becomes
        // null, and SetActiveTargets binds the camera's target buffers instead of a texture
        // without surfaces.
        if (m_CurrentTargetTexture != nullptr && (!RenderTexture::IsUsable() || !(m_CurrentTargetTexture->IsCreated() || m_CurrentTargetTexture->Create())))
            m_CurrentTargetTexture = nullptr;
        RenderSurfaceHandle* colors = SetActiveTargets();
        if (m_TargetDisplay == 0)
        {
            RectInt viewport;
            // On the back buffer the viewport is the camera's place in the window, as stored in
            // the manager above. On a texture it is the camera's render rectangle instead.
            if (IsBackBufferSurface(device, colors != nullptr ? colors[0] : RenderSurfaceHandle()))
            {
                const int* current = manager != nullptr ? manager->GetCurrentViewport() : nullptr;
                viewport = current != nullptr ? RectInt{current[0], current[1], current[2], current[3]} : pixelRect;
            }
            else
                viewport = RoundRectToInt(GetRenderRectangle());
            FlipScreenRectIfNeeded(device, viewport);
            device.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
        }
    }
    device.SetProjectionMatrix(GetProjectionMatrix().GetPtr());
    device.SetViewMatrix(GetWorldToCameraMatrix().GetPtr());
    SetCameraShaderProps();
}

void Camera::SetupRenderAsCurrent()
{
    // The manager is told first, because SetupRender goes on to store this camera's viewport in
    // it.
    if (CameraManager* manager = GetCameraManagerPtr())
        manager->SetCurrentCamera(this);
    SetupRender(kRenderFlagExplicit | kRenderFlagSetRenderTarget);
}

// Binds the current target texture, or the camera's target buffers when there is none, and returns
// the colour surfaces it bound so that SetupRender can tell a back buffer from a texture.
RenderSurfaceHandle* Camera::SetActiveTargets()
{
    RenderTexture* current = m_CurrentTargetTexture;
    // The camera's cubemap face is used only for a target of dimension 4; others get -1, the value
    // the buffer path below passes as well.
    const int face = current != nullptr && current->GetDimension() == 4 ? m_CubemapFace : -1;
    if (current != nullptr)
    {
        // The camera's own target buffers stay as they are: the bound handle lives here.
        static RenderSurfaceHandle s_BoundColor;
        // Static storage keeps the returned pointer valid after the return, but the next call that
        // binds a texture, from whichever camera, overwrites it. Use the result at once and do not
        // keep it.
        s_BoundColor = current->GetColorSurfaceHandle();
        RenderTexture::SetActiveSurfaces(1, &s_BoundColor, current->GetDepthSurfaceHandle(), current, 0, face,
                                         kRTActivateKeepViewport);
        return &s_BoundColor;
    }
    // Records the owner of the buffers as the current target, so that later readers of the member
    // see the texture that is really bound, or null if the buffers have no owner.
    m_CurrentTargetTexture = m_TargetBuffersOwner;
    RenderTexture::SetActiveSurfaces(m_TargetColorBufferCount, m_TargetColorBuffers, m_TargetDepthBuffer,
                                     m_TargetBuffersOwner, 0, -1, kRTActivateKeepViewport);
    return m_TargetColorBuffers;
}

// Loads the shader values that follow from the camera's place, the time and the projection.
// SetupRender calls it on each pass, so the values belong to the camera that was set up last.
void Camera::SetCameraShaderProps()
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& params = device.GetBuiltinParamValues();
    const Vector3f position = GetPosition();
    params.SetVectorParam(kShaderVecWorldSpaceCameraPos, Vector4f(position.x, position.y, position.z, 0.0f));

    Matrix4x4f worldToCamera, cameraToWorld;
    // Both matrices leave out the transform's scale, so a scaled camera object does not stretch
    // them. They come from the transform itself, so a view given through SetWorldToCameraMatrix
    // does not show in them. Without a transform both are identity.
    if (Transform* transform = GetGameObject() ? GetGameObject()->QueryComponent<Transform>() : nullptr)
    {
        worldToCamera = transform->GetWorldToLocalMatrixNoScale();
        cameraToWorld = transform->GetLocalToWorldMatrixNoScale();
    }
    else
    {
        worldToCamera.SetIdentity();
        cameraToWorld.SetIdentity();
    }
    params.SetMatrixParam(kShaderMatWorldToCamera, worldToCamera);
    params.SetMatrixParam(kShaderMatCameraToWorld, cameraToWorld);
    if (ShaderKit::g_GlobalProperties != nullptr)
    {
        Matrix4x4f flipY;
        flipY.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
        Matrix4x4f reflection;
        MultiplyMatrices4x4(cameraToWorld, flipY, reflection);
        // Static, so the name is turned into an index on the first call only.
        static const FastPropertyName reflectionName("_Reflection");
        ShaderKit::g_GlobalProperties->SetArray(reflectionName.index, 16, reflection.GetPtr());
    }
    SetCameraWorldClipPlanes(device);

    const TimeManager* time = GetTimeManagerPtr();
    const float t = time != nullptr ? float(time->GetCurTime() + time->GetLevelLoadOffset()) : 0.0f;
    const float dt = ClampDeltaTime(time != nullptr ? time->GetDeltaTime() : 0.0f);
    const float sdt = ClampDeltaTime(time != nullptr ? time->GetSmoothDeltaTime() : 0.0f);
    const float pi = 3.14159265358979f;
    // The same time at four speeds: at t = 40 the vector is (2, 40, 80, 120).
    params.SetVectorParam(kShaderVecTime, Vector4f(t / 20.0f, t, 2.0f * t, 3.0f * t));
    params.SetVectorParam(kShaderVecSinTime, Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t)));
    params.SetVectorParam(kShaderVecCosTime, Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t)));
    // Multiples of the time, each wrapped to stay below pi: at t = 4 they are about 0.86, 1.72,
    // 2.58 and 0.29.
    params.SetVectorParam(kShaderVecPiTime, Vector4f(std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi),
                                                     std::fmod(4.0f * t, pi)));
    params.SetVectorParam(kShaderVecDeltaTime, Vector4f(dt, 1.0f / dt, sdt, 1.0f / sdt));

    const float n = GetProjectionNear();
    const float f = GetProjectionFar();
    // The first component tells shaders whether the device turns the projection upside down: -1 if
    // it does, 1 if not. The others are the near and far distances and the inverse of the far one.
    params.SetVectorParam(kShaderVecProjectionParams,
                          Vector4f(device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, n, f, 1.0f / f));
    const Rectf r = GetPixelRect(true);
    // The last two components hold one plus the size of a pixel: 800 by 500 pixels give (800, 500,
    // 1.00125, 1.002).
    params.SetVectorParam(kShaderVecScreenParams,
                          Vector4f(r.width, r.height, 1.0f + 1.0f / r.width, 1.0f + 1.0f / r.height));
    const float fn = f / n;
    // Lets a shader turn a depth d into a distance as 1 / (z * d + w), or into a fraction of the
    // far distance with x and y. With near 0.5 and far 100 the vector is (-199, 200, -1.99, 2), so
    // d = 0 gives 0.5 and d = 1 gives 100.
    params.SetVectorParam(kShaderVecZBufferParams, Vector4f(1.0f - fn, fn, (1.0f - fn) / f, fn / f));
    // Middle grey in the active colour space: 0.5 in gamma space, about 0.214 in linear space. The
    // alpha below stays 0.5 in both.
    const float grey = IsActiveColorSpaceLinear() ? std::pow(0.5260664f, 2.4f) : 0.5f;
    const int greyIndex = FindBuiltinVectorParam("velmo_ColorSpaceGrey");
    // The parameter is found by name, and a negative index means there is none to set.
    if (greyIndex >= 0)
        params.SetVectorParam(greyIndex, Vector4f(grey, grey, grey, 0.5f));
}

// Draws the scene between the pre-render and post-render messages, through customRender when one
// is given and otherwise through the camera's loop. The loop uses the rendering path recorded in
// the cull's parameters, so cull and draw agree on it.
void Camera::DoRender(CameraCullingResults& results, PerformRenderFunction* customRender, int flags)
{
    if (!IsValidToRender())
        return;
    const bool messages = (flags & kRenderFlagNoMessages) == 0;
    if (messages && GetGameObject() != nullptr)
    {
        MessageData data;
        GetGameObject()->SendMessageAny(kOnPreRender, data);
    }
    if (customRender != nullptr)
        customRender(*this, *m_RenderLoop, results);
    else
        DoRenderLoop(*m_RenderLoop, results.parameters.renderPath, results, false);
    // The game object is asked for afresh, because scripts have run since the first message.
    if (messages && GetGameObject() != nullptr)
    {
        MessageData data;
        GetGameObject()->SendMessageAny(kOnPostRender, data);
    }
    GfxDevice& device = GetGfxDevice();
    // Put back after the draws, as RenderDepthTexture does too, so that the state of the last
    // object drawn does not carry over into what follows.
    device.SetNormalizationBackface(kNormalizationDisabled, false);
    Shader::SwitchQueuedShadersToErrorShader();
}

// Flares need an enabled flare layer on the camera's game object; the render-object callbacks run
// with or without one.
void Camera::RenderPostSceneExtras()
{
    if (GameObject* go = GetGameObject())
    {
        Component* layer = go->QueryComponent(kFlareLayerClassID);
        if (layer != nullptr && static_cast<Behaviour*>(layer)->GetEnabled())
            FlareManager::Get().RenderFlares();
    }
    if (CameraManager* manager = GetCameraManagerPtr())
        manager->InvokeOnRenderObject();
}

// Draws only when a GUI function has been set and the camera's game object carries an enabled GUI
// layer.
void Camera::RenderGUILayer()
{
    if (g_GUILayerFunction == nullptr)
        return;
    if (GameObject* go = GetGameObject())
    {
        Component* layer = go->QueryComponent(kGUILayerClassID);
        if (layer != nullptr && static_cast<Behaviour*>(layer)->GetEnabled())
            g_GUILayerFunction(*this);
    }
}

// Works out from the mode bits and the rendering path which depth textures this camera needs, sets
// the soft particle keyword to match, and renders them. The early returns leave the camera without
// new depth textures.
void Camera::UpdateDepthTextures(CameraCullingResults& results)
{
    const int softParticlesKeyword = GlobalKeyword("SOFTPARTICLES_ON");
    // The keyword is global and may still be on from the camera before, so it starts from off.
    g_ShaderKeywords.Disable(softParticlesKeyword);
    const bool soft = GetCameraSettings().softParticles;
    const RenderingPath path = GetRenderingPath();
    // On the deferred path the keyword goes on at once and survives the early returns below. On
    // other paths it waits until a depth texture is wanted and the device can render one.
    if (soft && path == kRenderPathDeferredLighting)
        g_ShaderKeywords.Enable(softParticlesKeyword);

    UInt32 wanted = m_DepthTextureMode;
    // Deferred lighting overrides the camera's own bits: the depth texture is forced on without
    // stencil depth textures and taken out with them, and depth-normals is taken out in both
    // cases. A camera asking for both thus ends with depth alone or with nothing.
    if (path == kRenderPathDeferredLighting)
    {
        if (!gGraphicsCaps.hasStencilDepthTextures)
            wanted |= kCameraDepthTextureBit;
        else
            wanted &= ~UInt32(kCameraDepthTextureBit);
        wanted &= ~UInt32(kCameraDepthNormalsTextureBit);
    }
    if (wanted == 0 || !RenderTexture::IsUsable() || gGraphicsCaps.shaderLevel < 20 ||
        !gGraphicsCaps.supportsRenderTextureFormat[kRTFormatDepth])
        return;
    if (soft && (wanted & kCameraDepthTextureBit) != 0)
        g_ShaderKeywords.Enable(softParticlesKeyword);
    if (!IsValidToRender())
        return;
    if ((wanted & kCameraDepthTextureBit) != 0)
        RenderDepthTexture(results, m_DepthTexture, kRTFormatDepth, GetCameraDepthTextureShader(),
                           ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), "_CameraDepthTexture");
    if ((wanted & kCameraDepthNormalsTextureBit) != 0)
        RenderDepthTexture(results, m_DepthNormalsTexture, kRTFormatARGB32, GetCameraDepthNormalsTextureShader(),
                           ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), "_CameraDepthNormalsTexture");
    const int renderer = GetGfxDevice().GetRenderer();
    // A depth pass leaves its own texture active, so on these renderers the camera's target is
    // made active again.
    if (renderer == 8 || renderer == 10 || renderer == 11)
        RenderTexture::SetActive(m_CurrentTargetTexture, 0, -1, 0);
}

// Draws the visible nodes with the given shader into a temporary texture and publishes it under
// propertyName. The slot owns that texture until Render hands it back to the pool. A null shader
// leaves the slot untouched.
void Camera::RenderDepthTexture(CameraCullingResults& results, RenderTexture*& slot, int format, Shader* shader,
                                const ColorRGBAf& clearColor, const char* propertyName)
{
    if (shader == nullptr)
        return;
    // A texture still held from an earlier pass goes back first; overwriting the pointer would
    // lose it.
    ReturnToPool(slot);
    TempRenderTexturePool* pool = GetTempRenderTexturePool();
    if (pool == nullptr)
        return;
    slot = pool->GetTempBuffer(-1, -1, 1, format, 0, kTempBufferReadWriteLinear, 1);
    if (slot == nullptr)
        return;
    slot->SetFilterMode(kTexFilterNearest);
    RenderTexture::SetActive(slot, 0, -1, 0);
    GfxDevice& device = GetGfxDevice();
    const float color[4] = {clearColor.r, clearColor.g, clearColor.b, clearColor.a};
    device.Clear(kClearAll, color, 1.0f, 0);
    // Flags of 0 keep SetupRender from binding the camera's own target, so the draws below land in
    // the texture made active above.
    SetupRender(0);
    RenderNodesWithReplacement(results.visibleNodes.data(), results.visibleNodes.size(), GetWorldToCameraMatrix(),
                               shader, "RenderType");
    device.SetNormalizationBackface(kNormalizationDisabled, false);
    // Published after the draws, so that the global name is not pointed at a texture still being
    // drawn into.
    slot->SetGlobalShaderProperty(FastPropertyName(propertyName).index);
}

// Turns the camera's clear flags into a mask. Skybox cameras fall under the default and clear
// everything too. With colorOnly, a depth-only camera is left with an empty mask and clears
// nothing.
void Camera::Clear(bool colorOnly)
{
    UInt32 mask;
    switch (m_ClearFlags)
    {
        case kCameraClearDepthOnly: mask = kClearDepth | kClearStencil; break;
        case kCameraClearNothing: mask = 0; break;
        default: mask = kClearAll; break;
    }
    if (colorOnly)
        mask &= kClearColor;
    if (mask == 0)
        return;
    const Rectf rect = GetRenderRectangle();
    const ColorRGBAf color = GammaToActiveColorSpace(m_BackGroundColor, IsActiveColorSpaceLinear());
    ClearScissored(mask, rect, color);
}

// The scissor confines the clear to the rectangle, so the rest of a shared target keeps its
// contents. It is switched off afterwards and not restored, so a caller's own scissor has to be
// set again.
void Camera::ClearScissored(UInt32 clearMask, const Rectf& rect, const ColorRGBAf& color)
{
    GfxDevice& device = GetGfxDevice();
    RectInt scissor = RoundRectToInt(rect);
    FlipScreenRectIfNeeded(device, scissor);
    device.SetScissorRect(scissor.x, scissor.y, scissor.width, scissor.height);
    const float values[4] = {color.r, color.g, color.b, color.a};
    const UInt64 start = GetAbsoluteTime();
    device.Clear(clearMask, values, 1.0f, 0);
    device.GetFrameStats().AddTicks(GfxDeviceStats::kClearTimeLow, GetAbsoluteTime() - start);
    device.DisableScissor();
}

Material* Camera::GetSkyboxMaterial() const
{
    // The skybox component is not among the system's classes: the render settings decide.
    RenderSettings* settings = GetRenderSettingsPtr();
    return ChooseSkyboxMaterial(nullptr, settings != nullptr ? settings->GetSkyboxMaterial() : nullptr);
}

void Camera::RenderSkybox()
{
    if (m_ClearFlags != kCameraClearSkybox)
        return;
    // The global function needs its scope operator, because the plain name would find this method.
    if (Material* material = GetSkyboxMaterial())
        ::RenderSkybox(material, *this);
}

// Renders the camera at once for a caller: culls, opens a device frame if none is open, draws, and
// puts the device state back unless kRenderFlagDontRestoreState is set. A replacement shader also
// turns messages off, so neither the render messages nor the GUI layer run.
void Camera::StandaloneRender(int flags, Shader* replacement, const EngineString& replacementTag)
{
    // This and the next call come before the cull, so that it works on finished particle jobs and
    // current renderer data.
    GetParticleModuleHooks().SyncParticleJobs();
    GetMeshModuleHooks().UpdateRendererSceneCulling();
    GfxDevice& device = GetGfxDevice();
    const bool restore = (flags & kRenderFlagDontRestoreState) == 0;
    CameraRenderOldState old;
    CameraManager* manager = GetCameraManagerPtr();
    if (restore)
    {
        device.GetViewport(old.viewport);
        old.activeTexture = RenderTexture::GetActive();
        old.camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
        // Copied by value, since the device hands out pointers to matrices that the render goes on
        // to change.
        std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, old.world.m_Data);
        std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, old.view.m_Data);
        std::copy(device.GetProjectionMatrix(), device.GetProjectionMatrix() + 16, old.projection.m_Data);
    }
    if (manager != nullptr)
        manager->SetCurrentCamera(this);
    // Done before the cull, which should see the aspect that the render will use.
    if (m_ImplicitAspect)
        ResetAspect();

    CameraCullingResults results;
    CullForStandaloneRender(replacement, replacementTag, results);
    // Only the call that opened the frame closes it; a render requested inside a frame leaves that
    // frame open for its owner.
    bool beganFrame = false;
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        beganFrame = true;
        if (!device.IsValidState())
        {
            // The render is dropped; the current camera goes back as it was.
            device.EndFrame();
            if (restore && manager != nullptr)
                manager->SetCurrentCamera(old.camera);
            return;
        }
    }
    Render(results, replacement != nullptr ? (flags | kRenderFlagExplicit | kRenderFlagNoMessages)
                                           : (flags | kRenderFlagExplicit));
    if (restore)
    {
        Camera* previous = old.camera;
        if (manager != nullptr)
            manager->SetCurrentCamera(previous);
        // Brings back the previous camera's target and built-in values. It also loads that
        // camera's view and projection, so the saved matrices are set after it; the other way
        // round, matrices that differed from the camera's own would be lost.
        if (previous != nullptr)
            previous->SetupRender(0);
        RenderTexture::SetActive(old.activeTexture, 0, -1, 0);
        device.SetViewport(old.viewport[0], old.viewport[1], old.viewport[2], old.viewport[3]);
        device.SetViewMatrix(old.view.GetPtr());
        device.SetWorldMatrix(old.world.GetPtr());
        device.SetProjectionMatrix(old.projection.GetPtr());
        SetCameraWorldClipPlanes(device);
    }
    if (beganFrame)
        device.EndFrame();
}

// Draws the view twice, moved half the separation to each side. Both eyes are culled before either
// is drawn, each with its own matrices set on the camera, and the camera's matrices and flags are
// put back at the end.
void Camera::StereoRender(int flags)
{
    const Matrix4x4f savedView = GetWorldToCameraMatrix();
    const Matrix4x4f savedProjection = GetProjectionMatrix();
    // Remembers whether the matrices were derived or set by a caller. Without this the camera
    // would be left with fixed matrices after a stereo render.
    const bool implicitView = m_ImplicitWorldToCameraMatrix;
    const bool implicitProjection = m_ImplicitProjectionMatrix;
    // The eyes' projections would otherwise stay behind as the skybox's kept one.
    const bool implicitNonOblique = m_ImplicitNonObliqueProjection;
    const Matrix4x4f savedNonOblique = m_NonObliqueProjectionMatrix;
    const float separation = m_StereoSeparation;
    const float convergence = m_StereoConvergence;
    const float nearPlane = m_NearClip;
    // Half the field of view in radians: 60 degrees gives about 0.524.
    const float halfFov = m_FieldOfView * 0.5f / 360.0f * 2.0f * 3.14159265358979f;
    const float aspect = m_Aspect;

    CameraCullingResults results[2];
    Matrix4x4f views[2], projections[2];
    for (int eye = 0; eye < 2; ++eye)
    {
        // -1 for eye 0 and +1 for eye 1, so the two eyes move in opposite directions.
        const float s = float(2 * eye - 1);
        views[eye] = savedView;
        // Element 12 is the x translation of a column-major matrix: a separation of 0.06 moves the
        // view by -0.03 and +0.03.
        views[eye].m_Data[12] += s * separation * 0.5f;
        projections[eye] = savedProjection;
        const float denominator = aspect * nearPlane * std::tan(halfFov);
        // Skews each frustum so that the two views meet at the convergence distance. With near
        // 0.3, separation 0.06, convergence 10, aspect 1.5 and a 90 degree view, it is 0.0009 /
        // 0.45, so element 8 changes by +0.002 for eye 0 and -0.002 for eye 1. A zero convergence
        // or denominator leaves the projection as it was.
        if (convergence != 0.0f && denominator != 0.0f)
            projections[eye].m_Data[8] += -s * (nearPlane * separation * 0.5f / convergence) / denominator;
        SetWorldToCameraMatrix(views[eye]);
        SetProjectionMatrix(projections[eye]);
        Cull(results[eye]);
    }
    if (GetEnabled())
    {
        GfxDevice& device = GetGfxDevice();
        for (int eye = 0; eye < 2; ++eye)
        {
            device.SetStereoTarget(eye);
            // Set again because the cull loop ended with the second eye's matrices on the camera.
            SetWorldToCameraMatrix(views[eye]);
            SetProjectionMatrix(projections[eye]);
            Render(results[eye], eye == 0 ? (flags | kRenderFlagKeepIntermediates) : flags);
        }
        device.SetStereoTarget(0);
    }
    SetProjectionMatrix(savedProjection);
    SetWorldToCameraMatrix(savedView);
    // The flags go back after both setters, so that nothing the setters do to them remains.
    SetImplicitMatrixFlags(implicitView, implicitProjection);
    m_ImplicitNonObliqueProjection = implicitNonOblique;
    m_NonObliqueProjectionMatrix = savedNonOblique;
}
