#pragma once
// The UI root: the component on a game object whose child objects carry the UI's controls. It maps the virtual UI
// surface onto the screen (render camera, design height and width, UI scale, pixel-perfect mode), numbers its
// controls for drawing, and keeps the state every root shares: the focused control and the modal stack.
// Managed "dfGUIManager", parent VelmoEngine.MonoBehaviour, implementing IDFControlHost.
//
// Split by concern: dfGUIManager.cpp (settings, engine messages, invalidation, refresh), dfGUIManagerScreen.cpp
// (virtual screen, resolution, camera placement), dfGUIManagerRender.cpp (the render pass and batching),
// dfGUIManagerOrder.cpp, dfGUIManagerFocus.cpp, dfGUIManagerModal.cpp, dfGUIManagerHosting.cpp,
// dfGUIManagerGui.cpp (blocking the immediate-mode GUI's events).

#include "GuiKit/Render/IDFControlHost.h"

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/Type.h"

#include "ScriptApi/Core/ISerializationCallbackReceiver.h"
#include "ScriptApi/Math/Rect.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace managed {
template <class T>
class List;
}

namespace VelmoEngine {
class Camera;
class GameObject;
class Material;
class Mesh;
class MeshFilter;
class MeshRenderer;
}

namespace GuiKit {

class dfAbstractFont;
class dfAtlas;
class dfClipRegion;
class dfControl;
class dfGUIManager;
class dfInputManager;
class dfRenderData;
class dfUICameraSetup;
template <class T>
class dfList;

// Raised with the root at the start and at the end of each of its render passes.
using dfRenderCallback = managed::Func<void(managed::Ref<dfGUIManager>)>;

class dfGUIManager : public VelmoEngine::MonoBehaviour,
                     public IDFControlHost,
                     public VelmoEngine::ISerializationCallbackReceiver
{
    VELMO_SCRIPT("", dfGUIManager, VelmoEngine::MonoBehaviour)
    VELMO_INTERFACES(IDFControlHost, VelmoEngine::ISerializationCallbackReceiver)
    VELMO_FIELDS(managed::kFieldNotSerialized, inputManager)
    VELMO_FIELDS(managed::kFieldSerializeField, defaultAtlas, defaultFont, renderCamera)
    VELMO_FIELDS(managed::kFieldNotSerialized, cameraSetup, meshes, meshFilter, meshRenderer, corners, occluders,
        drawCallBuffers, submeshStarts, drawCallIndices, renderedControls)
    VELMO_FIELDS(managed::kFieldSerializeField, uiScale, fixedWidth, fixedHeight, mergeByMaterial, pixelPerfect,
        emitNormals, blockGuiEvents, manualCamera, baseRenderQueue)
    VELMO_FIELDS(managed::kFieldNotSerialized, meshIndex, cachedChildCount, isDirty, cachedScreenSize, drawCallCount)
    VELMO_FIELDS(managed::kFieldSerializeField, pixelOffset)
    VELMO_FIELDS(managed::kFieldNotSerialized, quitting, suspendCount, drawCalls, triangles, controlsRendered,
        framesRendered)
    VELMO_STATIC_FIELDS(0, ActiveManagers, FocusedControl, masterBuffer, clipPlanes)
    VELMO_PROPERTIES(RenderCamera, UIScale, PixelOffset, FixedWidth, FixedHeight, PixelPerfect, MergeByMaterial,
        EmitNormals, DefaultAtlas, DefaultFont, BaseRenderQueue, BlockGuiEvents, ManualCamera, DrawCalls, Triangles,
        ControlsRendered, FramesRendered)
    VELMO_GETTERS(RenderedControls, DrawCallIndices, FocusedControl)
    VELMO_EVENTS(BeforeRender, AfterRender)
    VELMO_METHODS(Invalidate, SuspendRendering, ResumeRendering, Refresh, RefreshAll, GetDrawCallBuffer, CameraSetup,
        Render, GetTopLevelControls)
    VELMO_OVERLOADS(UpdateRenderOrder, void(), void(managed::Ref<ControlList>))
    VELMO_METHODS(SetFocus, HasFocus, ContainsFocus, PushModal, PopModal, GetModalControl, BringToFront, SendToBack,
        GetMaxZOrder)
    VELMO_OVERLOADS(AddControl, managed::Ref<dfControl>(managed::Ref<managed::Type>), void(managed::Ref<dfControl>))
    VELMO_METHODS(AddPrefab, GetScreenSize, PixelsToUnits, GetCorners, GetClippingPlanes, ScreenToGui,
        WorldPointToGui, OnBeforeSerialize, OnAfterDeserialize)

    using ControlList = dfList<managed::Ref<dfControl>>;
    using BufferList = dfList<managed::Ref<dfRenderData>>;
    using IndexList = dfList<int32_t>;
    using RectList = dfList<VelmoEngine::Rect>;
    using MeshArray = managed::Array<managed::Ref<VelmoEngine::Mesh>>;
    using MaterialArray = managed::Array<managed::Ref<VelmoEngine::Material>>;
    using Vector3Array = managed::Array<VelmoEngine::Vector3>;
    using PlaneArray = managed::Array<VelmoEngine::Plane>;
    using ManagerList = managed::List<managed::Ref<dfGUIManager>>;
    // Called with the modal control when its entry is popped.
    using dfModalCallback = managed::Func<void(managed::Ref<dfControl>)>;

    // A modal control and what to call when it is popped; either may be null.
    struct dfModalEntry
    {
        managed::Ref<dfControl> Control;
        managed::Ref<dfModalCallback> Callback;
    };

    dfGUIManager();
    ~dfGUIManager() override;

    // ---- Settings ---------------------------------------------------------------------------------------------
    // A setter whose value equals the stored one does nothing; otherwise it stores and then refreshes what the
    // setting touches. A design height or UI scale of 0 or below (NaN too) is refused with an error, set or loaded:
    // either would make the virtual screen infinite or empty.
    managed::Ref<VelmoEngine::Camera> get_RenderCamera();
    void set_RenderCamera(managed::Ref<VelmoEngine::Camera> value);
    float get_UIScale() const { return uiScale; }
    void set_UIScale(float value);
    VelmoEngine::Vector2 get_PixelOffset() const { return pixelOffset; }
    void set_PixelOffset(VelmoEngine::Vector2 value);
    int32_t get_FixedWidth() const { return fixedWidth; }
    void set_FixedWidth(int32_t value);
    int32_t get_FixedHeight() const { return fixedHeight; }
    void set_FixedHeight(int32_t value);
    bool get_PixelPerfect() const { return pixelPerfect; }
    void set_PixelPerfect(bool value);
    bool get_MergeByMaterial() const { return mergeByMaterial; }
    void set_MergeByMaterial(bool value);
    bool get_EmitNormals() const { return emitNormals; }
    void set_EmitNormals(bool value);
    managed::Ref<dfAtlas> get_DefaultAtlas();
    void set_DefaultAtlas(managed::Ref<dfAtlas> value);
    managed::Ref<dfAbstractFont> get_DefaultFont();
    void set_DefaultFont(managed::Ref<dfAbstractFont> value);
    int32_t get_BaseRenderQueue() const { return baseRenderQueue; }
    void set_BaseRenderQueue(int32_t value);
    bool get_BlockGuiEvents() const { return blockGuiEvents; }
    void set_BlockGuiEvents(bool value) { blockGuiEvents = value; }
    bool get_ManualCamera() const { return manualCamera; }
    void set_ManualCamera(bool value) { manualCamera = value; }

    // Statistics of the last render pass (render passes since enabling for FramesRendered).
    int32_t get_DrawCalls() const { return drawCalls; }
    void set_DrawCalls(int32_t value) { drawCalls = value; }
    int32_t get_Triangles() const { return triangles; }
    void set_Triangles(int32_t value) { triangles = value; }
    int32_t get_ControlsRendered() const { return controlsRendered; }
    void set_ControlsRendered(int32_t value) { controlsRendered = value; }
    int32_t get_FramesRendered() const { return framesRendered; }
    void set_FramesRendered(int32_t value) { framesRendered = value; }
    // The controls that drew in the last pass, in drawing order, and for each the newest draw call then.
    managed::Ref<ControlList> get_RenderedControls() { return renderedControls; }
    managed::Ref<IndexList> get_DrawCallIndices() { return drawCallIndices; }

    static void add_BeforeRender(managed::Ref<dfRenderCallback> handler) { BeforeRender.Add(handler); }
    static void remove_BeforeRender(managed::Ref<dfRenderCallback> handler) { BeforeRender.Remove(handler); }
    static void add_AfterRender(managed::Ref<dfRenderCallback> handler) { AfterRender.Add(handler); }
    static void remove_AfterRender(managed::Ref<dfRenderCallback> handler) { AfterRender.Remove(handler); }

    // ---- Engine messages --------------------------------------------------------------------------------------
    void Awake();
    void OnEnable();
    void Start();
    void Update();
    void LateUpdate();
    void OnDisable();
    void OnDestroy();
    void OnApplicationQuit();
    // The immediate-mode GUI's callback: blocks its events over drawn UI (dfGUIManagerGui.cpp).
    void OnGUI();
    // Loaded settings are checked as the setters check them.
    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override;

    // ---- Invalidation and refresh ----------------------------------------------------------------------------
    // Marks the root for a render pass at the end of the frame and brings the camera in line; further calls before
    // that pass return at once. Controls call it whenever their appearance changes.
    void Invalidate();
    // Nested: no render pass runs while suspended; the last ResumeRendering invalidates.
    void SuspendRendering() { ++suspendCount; }
    void ResumeRendering();
    // Invalidates every control below the root and renumbers them.
    void Refresh();
    // Refresh of every initialised root in the scene, and a pass at once when forced or outside play mode.
    static void RefreshAll(bool force);
    // A draw call of the last pass (the list's error for an index outside it).
    managed::Ref<dfRenderData> GetDrawCallBuffer(int32_t index);
    // The render camera's set-up component, added (at the root's position) when the camera has none.
    managed::Ref<dfUICameraSetup> CameraSetup();

    // ---- Render pass (dfGUIManagerRender.cpp) ----------------------------------------------------------------
    // Draws every visible control into one of the two meshes, a sub-mesh per draw call.
    void Render();

    // The active, enabled controls on the root's active child objects, sorted by z-order: a pooled list the
    // caller releases.
    managed::Ref<ControlList> GetTopLevelControls();
    // Numbers the controls depth first in z-order (each top-level control's AssignRenderOrder with one running
    // counter), over the given top-level list or, without one, GetTopLevelControls.
    void UpdateRenderOrder();
    void UpdateRenderOrder(managed::Ref<ControlList> list);

    // Focus, shared by all roots. SetFocus moves it with one dfFocusEventArgs: the old chain's OnLeaveFocus
    // (controls not in the new chain, the losing control first), OnLostFocus, then the new chain's OnEnterFocus
    // and OnGotFocus. The focused control itself or one that cannot take the focus changes nothing.
    static managed::Ref<dfControl> get_FocusedControl();
    static void SetFocus(managed::Ref<dfControl> control);
    static bool HasFocus(managed::Ref<dfControl> control);
    // Whether the focused control is the control or lies below its transform.
    static bool ContainsFocus(managed::Ref<dfControl> control);

    // The modal stack, shared by all roots. A null control raises NullReferenceException, popping an empty
    // stack InvalidOperationException; neither changes the stack. PopModal calls the entry's callback after
    // removing it.
    static void PushModal(managed::Ref<dfControl> control, managed::Ref<dfModalCallback> callback = nullptr);
    static void PopModal();
    // The top entry's control, null for an empty stack.
    static managed::Ref<dfControl> GetModalControl();

    // The control's top-level ancestor becomes the front-most (back-most) top-level control: the others keep
    // their order, numbered from 0 (from 1), and the root is invalidated.
    void BringToFront(managed::Ref<dfControl> control);
    void SendToBack(managed::Ref<dfControl> control);
    // The largest z-order among the top-level controls, -1 when there are none.
    int32_t GetMaxZOrder();

    // Control hosting: a new control on a new game object below the root, after every other top-level control.
    template <class T>
    managed::Ref<T> AddControl()
    {
        return managed::Cast<T>(AddControl(managed::TypeOf<T>()));
    }
    managed::Ref<dfControl> AddControl(managed::Ref<managed::Type> type) override;
    // Re-parents the control's transform under the root; nothing else.
    void AddControl(managed::Ref<dfControl> control) override;
    managed::Ref<dfControl> AddPrefab(managed::Ref<VelmoEngine::GameObject> prefab) override;

    // ---- Virtual screen, resolution, camera (dfGUIManagerScreen.cpp) -----------------------------------------
    // The virtual screen: while playing with a render camera, the camera's pixel size divided by its scale to the
    // design height (1 in pixel-perfect mode), each side rounded up; otherwise (fixedWidth, fixedHeight).
    VelmoEngine::Vector2 GetScreenSize();
    // Local units per virtual pixel: 2 / fixedHeight x uiScale.
    float PixelsToUnits();
    // The surface's world corners, centred on the root: upper-left, upper-right, bottom-right, bottom-left. The
    // same array every call.
    managed::Ref<Vector3Array> GetCorners();
    // The planes bounding the surface, normals inward: left edge, right edge, bottom edge, top edge. One array
    // for all roots, refilled by every call.
    managed::Ref<PlaneArray> GetClippingPlanes();
    // A screen pixel (origin bottom-left) in virtual pixels (origin top-left), through the main camera's size.
    VelmoEngine::Vector2 ScreenToGui(VelmoEngine::Vector2 position);
    // A world point projected by the main camera, then ScreenToGui.
    VelmoEngine::Vector2 WorldPointToGui(VelmoEngine::Vector3 position);
    // These five need the render camera and return at once without one.
    void RefreshResolution();
    void ResizeFromHeights(int32_t oldHeight, int32_t newHeight);
    void OnResolutionChanged(VelmoEngine::Vector2 oldSize, VelmoEngine::Vector2 newSize);
    void UpdateRenderSettings();
    void UpdateRenderCamera(managed::Ref<VelmoEngine::Camera> camera);
    // Whether the camera moves by half a virtual pixel; kept until the next resolution change.
    bool ShouldOffsetHalfPixel();

    // ---- Hit test (dfGUIManagerHitTest.cpp) ---------------------------------------------------------------
    VELMO_METHODS(HitTest)
public:
    // The control the input manager would pick under a screen position (pixels, origin bottom-left); null
    // without a render camera or input manager.
    managed::Ref<dfControl> HitTest(VelmoEngine::Vector2 position);

    // Fields in declaration order: reference fields, then values.
    managed::Ref<dfInputManager> inputManager;
    managed::Ref<dfAtlas> defaultAtlas;
    managed::Ref<dfAbstractFont> defaultFont;
    managed::Ref<VelmoEngine::Camera> renderCamera;
    managed::Ref<dfUICameraSetup> cameraSetup;
    managed::Ref<MeshArray> meshes;
    managed::Ref<VelmoEngine::MeshFilter> meshFilter;
    managed::Ref<VelmoEngine::MeshRenderer> meshRenderer;
    managed::Ref<Vector3Array> corners;
    managed::Ref<RectList> occluders;
    // The clip regions in effect while a pass runs: C++ only, empty between passes.
    std::vector<managed::Ref<dfClipRegion>> clipStack;
    managed::Ref<BufferList> drawCallBuffers;
    managed::Ref<managed::List<int32_t>> submeshStarts;
    managed::Ref<IndexList> drawCallIndices;
    managed::Ref<ControlList> renderedControls;
    float uiScale = 1.0f;
    int32_t fixedWidth = -1;
    int32_t fixedHeight = 600;
    bool mergeByMaterial = false;
    bool pixelPerfect = true;
    bool emitNormals = false;
    bool blockGuiEvents = true;
    bool manualCamera = false;
    int32_t baseRenderQueue = 3000;
    int32_t meshIndex = 0;
    int32_t cachedChildCount = 0;
    bool isDirty = false;
    VelmoEngine::Vector2 cachedScreenSize{0.0f, 0.0f};
    int32_t drawCallCount = 0;
    VelmoEngine::Vector2 pixelOffset{0.0f, 0.0f};
    bool quitting = false;
    int32_t suspendCount = 0;
    std::optional<bool> halfPixelDecision;  // C++ only
    int32_t drawCalls = 0;
    int32_t triangles = 0;
    int32_t controlsRendered = 0;
    int32_t framesRendered = 0;

    // Shared by all roots.
    static managed::Ref<ManagerList> ActiveManagers;
    static managed::Ref<dfControl> FocusedControl;
    static managed::Ref<dfRenderData> masterBuffer;
    static managed::Ref<PlaneArray> clipPlanes;
    static managed::EventField<void(managed::Ref<dfGUIManager>)> BeforeRender;
    static managed::EventField<void(managed::Ref<dfGUIManager>)> AfterRender;
    // Innermost on top (the back). C++ only: nothing but the modal operations reads it.
    static std::vector<dfModalEntry>& ModalStack();

private:
    // The smallest positive float: moves and size changes at or below it count as none.
    static constexpr float kSmallestFloat = std::numeric_limits<float>::denorm_min();

    // The render pass's steps (dfGUIManagerRender.cpp).
    void RenderPass();
    void RenderControl(managed::Ref<dfRenderData>& buffer, const managed::Ref<dfControl>& control, uint32_t checksum,
                       float opacity);
    bool ProcessRenderData(managed::Ref<dfRenderData>& buffer, const managed::Ref<dfRenderData>& data,
                           const VelmoEngine::Bounds& bounds, uint32_t checksum,
                           const managed::Ref<dfClipRegion>& region);
    managed::Ref<dfRenderData> ObtainDrawCallBuffer(const managed::Ref<VelmoEngine::Material>& material);
    managed::Ref<MaterialArray> GatherMaterials();
    managed::Ref<dfRenderData> CompileMasterBuffer();
    static void GenerateNormals(dfRenderData& buffer);
    static VelmoEngine::Rect GetOccluderRect(const managed::Ref<dfControl>& control);
    void ResetDrawCalls();

    // Creates the meshes, mesh filter and renderer; needs the render camera.
    void Initialize();
    // Every control on the root's object and its active descendants.
    std::vector<managed::Ref<dfControl>> ControlsBelow();

    // The last accepted design height and UI scale, put back when a loaded value is refused.
    int32_t acceptedFixedHeight = 600;
    float acceptedUIScale = 1.0f;
    // The master buffer over the vertex limit was reported for this root (once per root).
    bool reportedOversize = false;
};

} // namespace GuiKit
