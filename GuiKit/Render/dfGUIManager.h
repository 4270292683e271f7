#pragma once
// The UI root: the component on a game object whose child objects carry the UI's controls. It maps the virtual UI
// surface onto the screen (render camera, design height and width, UI scale, pixel-perfect mode), numbers its
// controls for drawing, and keeps the state every root shares: the focused control and the modal stack.
// Managed "dfGUIManager", parent VelmoEngine.MonoBehaviour, implementing IDFControlHost.
//
// This is the root without its mesh, input and gestures: Invalidate only marks it dirty, and the render pass is
// the caller's (tests run their own over UpdateRenderOrder and the controls' buffers).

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

#include <cstdint>
#include <vector>

namespace VelmoEngine {
class Camera;
class GameObject;
}

namespace GuiKit {

class dfAbstractFont;
class dfAtlas;
class dfControl;
template <class T>
class dfList;

class dfGUIManager : public VelmoEngine::MonoBehaviour, public IDFControlHost
{
    VELMO_SCRIPT("", dfGUIManager, VelmoEngine::MonoBehaviour)
    VELMO_INTERFACES(IDFControlHost)
    VELMO_FIELDS(managed::kFieldSerializeField, defaultAtlas, defaultFont, renderCamera)
    VELMO_FIELDS(managed::kFieldNotSerialized, corners)
    VELMO_FIELDS(managed::kFieldSerializeField, uiScale, fixedWidth, fixedHeight, pixelPerfect)
    VELMO_FIELDS(managed::kFieldNotSerialized, isDirty)
    VELMO_STATIC_FIELDS(0, FocusedControl, clipPlanes)
    VELMO_PROPERTIES(RenderCamera, UIScale, FixedWidth, FixedHeight, PixelPerfect, DefaultAtlas, DefaultFont)
    VELMO_GETTERS(FocusedControl)
    VELMO_METHODS(Invalidate, GetTopLevelControls)
    VELMO_OVERLOADS(UpdateRenderOrder, void(), void(managed::Ref<ControlList>))
    VELMO_METHODS(SetFocus, HasFocus, ContainsFocus, PushModal, PopModal, GetModalControl, BringToFront, SendToBack,
        GetMaxZOrder)
    VELMO_OVERLOADS(AddControl, managed::Ref<dfControl>(managed::Ref<managed::Type>), void(managed::Ref<dfControl>))
    VELMO_METHODS(AddPrefab, GetScreenSize, PixelsToUnits, GetCorners, GetClippingPlanes)

    using ControlList = dfList<managed::Ref<dfControl>>;
    using Vector3Array = managed::Array<VelmoEngine::Vector3>;
    using PlaneArray = managed::Array<VelmoEngine::Plane>;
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

    // Settings. The setters store and nothing more.
    managed::Ref<VelmoEngine::Camera> get_RenderCamera();
    void set_RenderCamera(managed::Ref<VelmoEngine::Camera> value);
    float get_UIScale() const { return uiScale; }
    void set_UIScale(float value) { uiScale = value; }
    int32_t get_FixedWidth() const { return fixedWidth; }
    void set_FixedWidth(int32_t value) { fixedWidth = value; }
    int32_t get_FixedHeight() const { return fixedHeight; }
    void set_FixedHeight(int32_t value) { fixedHeight = value; }
    bool get_PixelPerfect() const { return pixelPerfect; }
    void set_PixelPerfect(bool value) { pixelPerfect = value; }
    managed::Ref<dfAtlas> get_DefaultAtlas();
    void set_DefaultAtlas(managed::Ref<dfAtlas> value);
    managed::Ref<dfAbstractFont> get_DefaultFont();
    void set_DefaultFont(managed::Ref<dfAbstractFont> value);

    // Marks the root for a render pass; controls call it whenever their appearance changes.
    void Invalidate() { isDirty = true; }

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

    // Serialized settings, then runtime state, in this order.
    managed::Ref<dfAtlas> defaultAtlas;
    managed::Ref<dfAbstractFont> defaultFont;
    managed::Ref<VelmoEngine::Camera> renderCamera;
    managed::Ref<Vector3Array> corners;
    float uiScale = 1.0f;
    int32_t fixedWidth = -1;
    int32_t fixedHeight = 600;
    bool pixelPerfect = true;
    bool isDirty = false;

    // Shared by all roots.
    static managed::Ref<dfControl> FocusedControl;
    static managed::Ref<PlaneArray> clipPlanes;
    // Innermost on top (the back). C++ only: nothing but the modal operations reads it.
    static std::vector<dfModalEntry>& ModalStack();
};

} // namespace GuiKit
