// The UI root's settings, engine messages, invalidation and refresh.
#include "GuiKit/Render/dfGUIManager.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfAbstractFont.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfClipRegion.h"
#include "GuiKit/Input/dfInputManager.h"
#include "GuiKit/Render/dfMaterialCache.h"
#include "GuiKit/Render/dfRenderData.h"
#include "GuiKit/Render/dfUICameraSetup.h"

#include "Platform/Managed/Collections.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/MeshRenderer.h"

#include <limits>
#include <string>

namespace GuiKit {

namespace rootmanager {

using managed::Ref;

// A component of type T on the game object, added when it has none.
template <class T>
Ref<T> FindOrAdd(VelmoEngine::GameObject& gameObject)
{
    if (Ref<T> found = gameObject.GetComponent<T>())
        return found;
    return managed::As<T>(gameObject.AddComponent(managed::TypeOf<T>()));
}

// std::to_string prints six decimals, so a kept scale of 1.5 ends the message as 1.500000.
std::string FormatKept(std::string_view text, float kept)
{
    std::string out(text);
    out += std::to_string(kept);
    return out;
}

} // namespace rootmanager

// Null until the first OnEnable makes it, so readers must allow for a missing list, as OnDisable
// does.
managed::Ref<dfGUIManager::ManagerList> dfGUIManager::ActiveManagers;
managed::Ref<dfControl> dfGUIManager::FocusedControl;
managed::Ref<dfRenderData> dfGUIManager::masterBuffer;
managed::Ref<dfGUIManager::PlaneArray> dfGUIManager::clipPlanes;
managed::EventField<void(managed::Ref<dfGUIManager>)> dfGUIManager::BeforeRender;
managed::EventField<void(managed::Ref<dfGUIManager>)> dfGUIManager::AfterRender;

dfGUIManager::dfGUIManager()
    : corners(Vector3Array::Create(4)), occluders(RectList::Obtain(256)), drawCallBuffers(BufferList::Obtain()),
      submeshStarts(managed::New<managed::List<int32_t>>()), drawCallIndices(IndexList::Obtain()),
      renderedControls(ControlList::Obtain())
{
}

dfGUIManager::~dfGUIManager() = default;

// ---- Settings -------------------------------------------------------------------------------------------------

managed::Ref<VelmoEngine::Camera> dfGUIManager::get_RenderCamera() { return renderCamera; }

void dfGUIManager::set_RenderCamera(managed::Ref<VelmoEngine::Camera> value)
{
    if (value.Get() == renderCamera.Get())
        return;
    renderCamera = std::move(value);
    Invalidate();
    if (renderCamera)
    {
        managed::Ref<VelmoEngine::GameObject> cameraObject = renderCamera->get_gameObject();
        // Added only when absent, so assigning the same camera again later does not give it a
        // second setup component.
        if (!cameraObject->GetComponent<dfUICameraSetup>())
            cameraObject->AddComponent(managed::TypeOf<dfUICameraSetup>());
    }
    // The input manager is found in OnEnable, which hands it the camera itself, so a camera set
    // earlier than that is not lost. A null camera is passed on too.
    if (inputManager)
        inputManager->set_RenderCamera(renderCamera);
}

void dfGUIManager::set_UIScale(float value)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // NaN <= 0 would be false and let it through.
    if (!(value > 0.0f))
    {
        VelmoEngine::Debug::LogError(rootmanager::FormatKept(KitTexts::kUIScaleRefused, uiScale));
        return;
    }
    if (VelmoEngine::Mathf::Approximately(uiScale, value))
        return;
    uiScale = value;
    // Remembered as the fallback for OnAfterDeserialize, should a later load bring an unusable
    // scale.
    acceptedUIScale = value;
    RefreshResolution();
}

void dfGUIManager::set_PixelOffset(VelmoEngine::Vector2 value)
{
    if (value.x == pixelOffset.x && value.y == pixelOffset.y)
        return;
    pixelOffset = value;
    Invalidate();
}

void dfGUIManager::set_FixedWidth(int32_t value)
{
    if (value == fixedWidth)
        return;
    // Negative widths are accepted: Initialize takes one as a request to derive the width from the
    // height.
    fixedWidth = value;
    RefreshResolution();
}

void dfGUIManager::set_FixedHeight(int32_t value)
{
    if (value <= 0)
    {
        VelmoEngine::Debug::LogError(std::string(KitTexts::kFixedHeightRefused) + std::to_string(fixedHeight));
        return;
    }
    if (value == fixedHeight)
        return;
    // Saved before the overwrite because the resize needs both heights: going from 720 to 1080
    // calls ResizeFromHeights(720, 1080).
    const int32_t old = fixedHeight;
    fixedHeight = value;
    acceptedFixedHeight = value;
    ResizeFromHeights(old, value);
}

void dfGUIManager::set_PixelPerfect(bool value)
{
    if (value == pixelPerfect)
        return;
    pixelPerfect = value;
    RefreshResolution();
    Invalidate();
}

void dfGUIManager::set_MergeByMaterial(bool value)
{
    if (value == mergeByMaterial)
        return;
    mergeByMaterial = value;
    Refresh();
}

void dfGUIManager::set_EmitNormals(bool value)
{
    if (value == emitNormals)
        return;
    emitNormals = value;
    // Existing meshes and pooled render data were filled under the old setting, so both are
    // emptied before the controls are refreshed. The array is still null if Initialize has not
    // run.
    if (meshes)
        for (int32_t i = 0; i < meshes->GetLength(); ++i)
            if (const managed::Ref<VelmoEngine::Mesh>& mesh = (*meshes)[i])
                mesh->Clear();
    dfRenderData::FlushPool();
    Refresh();
}

managed::Ref<dfAtlas> dfGUIManager::get_DefaultAtlas() { return defaultAtlas; }

void dfGUIManager::set_DefaultAtlas(managed::Ref<dfAtlas> value)
{
    if (dfAtlas::Equals(value, defaultAtlas))
        return;
    defaultAtlas = std::move(value);
    Refresh();
}

managed::Ref<dfAbstractFont> dfGUIManager::get_DefaultFont() { return defaultFont; }

void dfGUIManager::set_DefaultFont(managed::Ref<dfAbstractFont> value)
{
    if (VelmoEngine::Object::op_Equality(value.Get(), defaultFont.Get()))
        return;
    defaultFont = std::move(value);
    Refresh();
}

void dfGUIManager::set_BaseRenderQueue(int32_t value)
{
    if (value == baseRenderQueue)
        return;
    baseRenderQueue = value;
    // Reaches every initialised root that is found, not just this one. Passing false means no
    // immediate Render while playing.
    RefreshAll(false);
}

// Deserialised values reach the fields without passing the setters, so the setters' range rules
// are applied again here. With 720 accepted, a loaded height of 0 is logged and replaced by 720,
// while a loaded 900 is kept and becomes the new accepted value.
void dfGUIManager::OnAfterDeserialize()
{
    if (fixedHeight <= 0)
    {
        VelmoEngine::Debug::LogError(std::string(KitTexts::kFixedHeightRefused) +
                                     std::to_string(acceptedFixedHeight));
        fixedHeight = acceptedFixedHeight;
    }
    acceptedFixedHeight = fixedHeight;
    // Negated for the same reason as in set_UIScale: NaN must also fall back to the accepted
    // scale.
    if (!(uiScale > 0.0f))
    {
        VelmoEngine::Debug::LogError(rootmanager::FormatKept(KitTexts::kUIScaleRefused, acceptedUIScale));
        uiScale = acceptedUIScale;
    }
    acceptedUIScale = uiScale;
}

// ---- Engine messages ------------------------------------------------------------------------------------------

void dfGUIManager::Awake()
{
    dfRenderData::FlushPool();
}

void dfGUIManager::OnEnable()
{
    // Made on first use: the managed runtime is not up while statics are initialised.
    if (!ActiveManagers)
        ActiveManagers = managed::New<ManagerList>();
    ActiveManagers->Add(managed::Ref<dfGUIManager>(this));
    framesRendered = 0;
    drawCalls = 0;
    triangles = 0;
    // Undoes the switch-off in OnDisable. On the first enable there may be no renderer yet, as
    // Initialize creates it.
    if (meshRenderer)
        meshRenderer->set_enabled(true);
    inputManager = rootmanager::FindOrAdd<dfInputManager>(*get_gameObject());
    if (inputManager)
        inputManager->set_RenderCamera(renderCamera);
    if (VelmoEngine::Application::get_isPlaying())
        RefreshResolution();
    Invalidate();
}

// Takes this object's layer out of the event mask of every camera found, leaving the other layers'
// bits alone.
void dfGUIManager::Start()
{
    const int32_t count = VelmoEngine::Camera::get_allCamerasCount();
    if (count <= 0)
        return;
    managed::Ref<VelmoEngine::Camera::CameraArray> cameras = VelmoEngine::Camera::CameraArray::Create(count);
    const int32_t found = VelmoEngine::Camera::GetAllCameras(cameras);
    // Layer 5 gives 1 << 5 = 32, so a mask of 255 becomes 223. The shift is unsigned and its count
    // is held to 0 to 31, which keeps layer 31 well defined.
    const int32_t layerBit = static_cast<int32_t>(1u << (static_cast<uint32_t>(get_gameObject()->get_layer()) & 31u));
    // Bounded by the number of cameras actually written, which need not fill the array.
    for (int32_t i = 0; i < found; ++i)
        if (const managed::Ref<VelmoEngine::Camera>& camera = (*cameras)[i])
            camera->set_eventMask(camera->get_eventMask() & ~layerBit);
}

void dfGUIManager::Update()
{
    // Placed ahead of the early return, so the cache is reset even on frames where this root has
    // no camera or is disabled.
    dfMaterialCache::Reset();
    if (!renderCamera || !get_enabled())
    {
        if (meshRenderer)
            meshRenderer->set_enabled(false);
        return;
    }
    if (!meshes || meshes->GetLength() == 0)
    {
        Initialize();
        // Outside play mode in the editor, the first picture is drawn at once instead of waiting
        // for LateUpdate.
        if (VelmoEngine::Application::get_isEditor() && !VelmoEngine::Application::get_isPlaying())
            Render();
    }
    const int32_t childCount = get_transform()->get_childCount();
    // Adding or removing a direct child changes the count and marks the root dirty, so LateUpdate
    // of the same frame can redraw it. Deeper descendants are not counted.
    if (childCount != cachedChildCount)
    {
        cachedChildCount = childCount;
        Invalidate();
    }
    const VelmoEngine::Vector2 size = GetScreenSize();
    const VelmoEngine::Vector2 change(size.x - cachedScreenSize.x, size.y - cachedScreenSize.y);
    // Compares the squared length of the change, which avoids a square root and ignores direction:
    // 1920x1080 to 1920x1200 gives 0 + 120 * 120 = 14400.
    if (change.x * change.x + change.y * change.y > kSmallestFloat)
    {
        // A size never reported (still zero) is taken as it is: the controls would scale by 2 / 0.
        if (cachedScreenSize.x != 0.0f || cachedScreenSize.y != 0.0f)
            OnResolutionChanged(cachedScreenSize, size);
        // Stored only after OnResolutionChanged has received the old size; storing it earlier
        // would make both arguments equal.
        cachedScreenSize = size;
    }
}

void dfGUIManager::LateUpdate()
{
    if (!meshes || meshes->GetLength() == 0)
        Initialize();
    // Leaves isDirty as it is, so a change made while suspended is still drawn once
    // ResumeRendering has brought the count back to zero.
    if (suspendCount > 0)
        return;
    if (!VelmoEngine::Application::get_isPlaying())
    {
        // Outside play mode an existing box collider is kept as large as the screen in world
        // units. At 1600x900 pixels and 0.0025 units per pixel it would become 4 by 2.25, with no
        // depth.
        if (managed::Ref<VelmoEngine::BoxCollider> box = get_gameObject()->GetComponent<VelmoEngine::BoxCollider>())
        {
            const VelmoEngine::Vector2 size = GetScreenSize();
            const float units = PixelsToUnits();
            box->set_center(VelmoEngine::Vector3(0.0f, 0.0f, 0.0f));
            box->set_size(VelmoEngine::Vector3(size.x * units, size.y * units, 0.0f));
        }
    }
    if (isDirty)
    {
        // Cleared before Render so that an Invalidate raised during rendering sets it again and
        // earns another pass; clearing it afterwards would lose that request.
        isDirty = false;
        Render();
    }
}

void dfGUIManager::OnDisable()
{
    if (ActiveManagers)
        ActiveManagers->Remove(managed::Ref<dfGUIManager>(this));
    if (meshRenderer)
        meshRenderer->set_enabled(false);
}

void dfGUIManager::OnDestroy()
{
    // Initialize obtains the renderer before it makes the meshes, so without a renderer there are
    // no meshes to release.
    if (!meshRenderer)
        return;
    // The filter lets go of its mesh before that mesh is destroyed.
    if (meshFilter)
        meshFilter->set_sharedMesh(nullptr);
    if (meshes)
        for (int32_t i = 0; i < meshes->GetLength(); ++i)
            if (managed::Ref<VelmoEngine::Mesh> mesh = (*meshes)[i])
                VelmoEngine::Object::DestroyImmediate(managed::Ref<VelmoEngine::Object>(mesh));
    // With the array gone, the length checks elsewhere treat this root as not initialised instead
    // of reaching destroyed meshes.
    meshes.Reset();
}

void dfGUIManager::OnApplicationQuit()
{
    quitting = true;
}

void dfGUIManager::Initialize()
{
    // Returning here leaves the mesh array unset, so LateUpdate tries again on later frames until
    // a camera is assigned.
    if (!renderCamera)
    {
        VelmoEngine::Debug::LogError(KitTexts::kRootWithoutCamera);
        return;
    }
    managed::Ref<VelmoEngine::GameObject> gameObject = get_gameObject();
    meshRenderer = rootmanager::FindOrAdd<VelmoEngine::MeshRenderer>(*gameObject);
    meshRenderer->set_hideFlags(VelmoEngine::HideFlags::HideInInspector);
    meshFilter = rootmanager::FindOrAdd<VelmoEngine::MeshFilter>(*gameObject);
    meshFilter->set_hideFlags(VelmoEngine::HideFlags::HideInInspector);
    meshes = MeshArray::Create(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        managed::Ref<VelmoEngine::Mesh> mesh = VelmoEngine::Mesh::Create();
        // Keeps the generated meshes out of saved scenes; OnDestroy destroys them explicitly.
        mesh->set_hideFlags(VelmoEngine::HideFlags::DontSave);
        mesh->MarkDynamic();
        (*meshes)[i] = mesh;
    }
    // A negative width stands for not chosen yet and is derived at about 4:3: a height of 768
    // gives 1023.997, rounded to 1024. The controls then redo their layout against the new width.
    if (fixedWidth < 0)
    {
        fixedWidth = VelmoEngine::Mathf::RoundToInt(static_cast<float>(fixedHeight) * 1.33333f);
        for (const managed::Ref<dfControl>& control : ControlsBelow())
            control->ResetLayout(false, false);
    }
}

// Returns a separate vector of counted references, so callers can loop over it while the controls'
// own code changes the hierarchy.
std::vector<managed::Ref<dfControl>> dfGUIManager::ControlsBelow()
{
    std::vector<managed::Ref<dfControl>> controls;
    managed::Ref<VelmoEngine::ObjectArray> found =
        get_gameObject()->GetComponentsInChildren(managed::TypeOf<dfControl>());
    for (int32_t i = 0; found && i < found->GetLength(); ++i)
        if (managed::Ref<dfControl> control = managed::As<dfControl>(found->GetObjectAt(i)))
            controls.push_back(control);
    return controls;
}

// ---- Invalidation and refresh ---------------------------------------------------------------------------------

void dfGUIManager::Invalidate()
{
    // Further calls before the next render stop here, so many changes in one frame cost one
    // settings update and one redraw.
    if (isDirty)
        return;
    // Set before UpdateRenderSettings, so an Invalidate made from inside it returns at once
    // instead of recursing.
    isDirty = true;
    UpdateRenderSettings();
}

void dfGUIManager::ResumeRendering()
{
    // A resume without a matching suspend is ignored; otherwise the count would go negative and
    // later suspensions would not balance.
    if (suspendCount == 0)
        return;
    // Suspensions nest: after two of them the first resume only lowers the count to 1, and the
    // second reaches 0 and requests the redraw.
    if (--suspendCount == 0)
        Invalidate();
}

void dfGUIManager::Refresh()
{
    for (const managed::Ref<dfControl>& control : ControlsBelow())
        control->Invalidate();
    UpdateRenderOrder();
}

void dfGUIManager::RefreshAll(bool force)
{
    managed::Ref<VelmoEngine::ObjectArray> roots =
        VelmoEngine::Object::FindObjectsOfType(managed::TypeOf<dfGUIManager>());
    for (int32_t i = 0; roots && i < roots->GetLength(); ++i)
    {
        managed::Ref<dfGUIManager> root = managed::As<dfGUIManager>(roots->GetObjectAt(i));
        // Roots without meshes have not been through Initialize, so there is nothing of theirs to
        // refresh yet.
        if (!root || !root->meshes || root->meshes->GetLength() == 0)
            continue;
        root->Refresh();
        // While playing, an unforced call stops after Refresh; in edit mode, or when forced, the
        // root is drawn immediately.
        if (force || !VelmoEngine::Application::get_isPlaying())
            root->Render();
    }
}

managed::Ref<dfRenderData> dfGUIManager::GetDrawCallBuffer(int32_t index)
{
    return drawCallBuffers->get_Item(index);
}

managed::Ref<dfUICameraSetup> dfGUIManager::CameraSetup()
{
    if (cameraSetup)
        return cameraSetup;
    // Without a camera the result is null, and callers must be ready for that.
    if (!renderCamera)
        return nullptr;
    managed::Ref<VelmoEngine::GameObject> cameraObject = renderCamera->get_gameObject();
    cameraSetup = cameraObject->GetComponent<dfUICameraSetup>();
    if (!cameraSetup)
    {
        cameraSetup = managed::As<dfUICameraSetup>(cameraObject->AddComponent(managed::TypeOf<dfUICameraSetup>()));
        // Only a newly added setup is moved to the root's position; one already on the camera
        // keeps its place.
        if (cameraSetup)
            cameraSetup->get_transform()->set_position(get_transform()->get_position());
    }
    return cameraSetup;
}

} // namespace GuiKit
