#pragma once
// The base of every control of the kit: its place in the control tree, state flags, order, colour, geometry and
// anchor layout, events and observer messages, focus and input operations, and the render data it hands the root.
// Subclasses take part through the virtual notifications below (OnSizeChanged, OnRebuildRenderData, OnClick...).

#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/IDFControlHost.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfLocalizationTable.h"
#include "GuiKit/Render/dfRenderData.h"
#include "GuiKit/Render/dfEnums.h"
#include "GuiKit/Render/dfEventArgs.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Type.h"
#include "Platform/Managed/Value.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace GuiKit {

class dfControl;

// The kit's callback types.
using dfChildControlEventHandler = managed::Func<void(managed::Ref<dfControl>, managed::Ref<dfControl>)>;
using dfFocusEventHandler = managed::Func<void(managed::Ref<dfControl>, managed::Ref<dfFocusEventArgs>)>;
using dfKeyEventHandler = managed::Func<void(managed::Ref<dfControl>, managed::Ref<dfKeyEventArgs>)>;
using dfMouseEventHandler = managed::Func<void(managed::Ref<dfControl>, managed::Ref<dfMouseEventArgs>)>;
using dfDragEventHandler = managed::Func<void(managed::Ref<dfControl>, managed::Ref<dfDragEventArgs>)>;
using dfTouchEventHandler = managed::Func<void(managed::Ref<dfControl>, managed::Ref<dfTouchEventArgs>)>;
using dfControlEventHandler = managed::Func<void(managed::Ref<dfControl>)>;
// One delegate type per value type (bool, int32, Vector2, Color32, float, dfAnchorStyle, dfPivotPoint here).
template <class T>
using dfPropertyChangedEventHandler = managed::Func<void(managed::Ref<dfControl>, T)>;

class dfControl : public VelmoEngine::MonoBehaviour, public IDFControlHost
{
    VELMO_SCRIPT("", dfControl, VelmoEngine::MonoBehaviour)
    VELMO_INTERFACES(IDFControlHost)
    VELMO_FIELDS(managed::kFieldSerializeField, annotation, layout)
    VELMO_FIELDS(managed::kFieldNotSerialized, parent, controls, cachedManager, languageManager,
        cachedParentTransform, renderData, tag, cachedCorners, cachedClippingPlanes)
    // The events' storage (public: bindings name them), then the state.
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, ControlAdded, ControlRemoved, GotFocus,
        EnterFocus, LostFocus, LeaveFocus, ControlShown, ControlHidden, TabIndexChanged, PositionChanged, SizeChanged,
        ColorChanged, IsVisibleChanged, IsEnabledChanged, OpacityChanged, AnchorChanged, PivotChanged, ZOrderChanged, DragStart,
        DragEnd, DragDrop, DragEnter, DragLeave, DragOver, KeyPress, KeyDown, KeyUp, MultiTouch, MultiTouchEnd,
        MouseEnter, MouseMove, MouseHover, MouseLeave, MouseDown, MouseUp, MouseWheel, Click, DoubleClick)
    VELMO_FIELDS(managed::kFieldSerializeField, anchorStyle, isEnabled, isVisible, isInteractive, pivot, zOrder, color,
        disabledColor, size, minSize, maxSize, clipChildren, tabIndex, canFocus, renderOrder, isLocalized, hotZoneScale)
    VELMO_FIELDS(managed::kFieldNotSerialized, isControlInvalidated, languageManagerChecked, cachedChildCount,
        cachedPosition, cachedRotation, cachedScale, cachedPixelSize, cachedRelativePosition,
        cachedRelativePositionVersion, isMouseHovering, isDisposing, performingLayout, shutdownInProgress, version,
        isControlInitialized, rendering)
    // Host of child controls and hierarchy.
    VELMO_OVERLOADS(AddControl, managed::Ref<dfControl>(managed::Ref<managed::Type>), void(managed::Ref<dfControl>))
    VELMO_METHODS(AddPrefab, CompareTo)
    VELMO_GETTERS(Parent, Controls, GUIManager)
    VELMO_METHODS(GetRootContainer, GetManager, RemoveControl, UpdateControlHierarchy, GetChildControls)
    VELMO_OVERLOADS(Find, managed::Ref<dfControl>(managed::Ref<managed::String>))
    VELMO_METHODS(Contains, GetMaxZOrder)
    // State flags.
    VELMO_PROPERTIES(IsEnabled, IsVisible, IsInteractive, CanFocus)
    VELMO_GETTERS(HasFocus, ContainsFocus, IsMouseHovering)
    VELMO_PROPERTIES(IsLocalized, Tag, Annotation)
    VELMO_METHODS(Show, Hide, Enable, Disable, GetIsVisibleRaw, Localize, GetLocalizedValue)
    // Ordering and colour.
    VELMO_PROPERTIES(ZOrder, TabIndex)
    VELMO_GETTERS(RenderOrder)
    VELMO_METHODS(SetControlIndex, RebuildControlOrder, SetZOrderUnsorted, BringToFront, SendToBack)
    VELMO_PROPERTIES(Color, Opacity, DisabledColor)
    VELMO_METHODS(CalculateOpacity, ApplyOpacity)
    // Geometry and layout.
    VELMO_PROPERTIES(Size, Width, Height, MinimumSize, MaximumSize, Pivot, Position, RelativePosition, HotZoneScale,
        Anchor, ClipChildren)
    VELMO_GETTERS(Version, IsLayoutSuspended, IsPerformingLayout)
    VELMO_METHODS(CalculateMinimumSize, PixelsToUnits, GetRelativePosition, SetRelativePosition, GetAbsolutePosition,
        GetCorners, GetCenter, GetBounds, GetCamera, GetScreenRect, GetScaledDirection, TransformOffset,
        MakePixelPerfect, UpdateCollider, EnsureLayout, ResetLayout, PerformLayout, SuspendLayout, ResumeLayout)
    // Events by name, messages, focus and input, render data.
    VELMO_METHOD_AS(SignalObjects, "Signal")
    VELMO_METHOD_AS(RaiseEventObjects, "RaiseEvent")
    VELMO_METHODS(RemoveEventHandlers, RemoveAllEventHandlers, Focus, Unfocus, DoClick, HitTest)
    VELMO_OVERLOADS(GetHitPosition, bool(VelmoEngine::Ray, Vector2&, bool), bool(VelmoEngine::Ray, Vector2&),
        Vector2(VelmoEngine::Ray), Vector2(managed::Ref<dfMouseEventArgs>))
    VELMO_METHODS(ClosestPointOnSegment, DistanceToSegment, Invalidate, UpdateVersion, GetRenderData, GetClippingPlanes)

    using Vector2 = VelmoEngine::Vector2;
    using Vector3 = VelmoEngine::Vector3;
    using Color32 = VelmoEngine::Color32;
    using ControlList = dfList<managed::Ref<dfControl>>;
    using Vector3Array = managed::Array<Vector3>;
    using PlaneArray = managed::Array<VelmoEngine::Plane>;
    template <class T>
    using Event = managed::EventField<void(managed::Ref<dfControl>, T)>;

    // Managed "dfControl+AnchorLayout": keeps the owner placed and sized against its parent.
    class AnchorLayout : public managed::Object
    {
        VELMO_MEMBERS(AnchorLayout)
        VELMO_FIELDS(managed::kFieldSerializeField, margins, owner, anchorStyle)
        VELMO_FIELDS(managed::kFieldNotSerialized, suspendLayoutCount, performingLayout, disposed,
            pendingLayoutRequest)
        VELMO_PROPERTIES(AnchorStyle)
        VELMO_GETTERS(Margins)
        VELMO_PROPERTY_AS("IsPerformingLayout", &VelmoListsOwner::IsPerformingLayout, nullptr)
        VELMO_PROPERTY_AS("IsLayoutSuspended", &VelmoListsOwner::IsLayoutSuspended, nullptr)
        VELMO_PROPERTY_AS("HasPendingLayout", &VelmoListsOwner::HasPendingLayout, nullptr)
        VELMO_METHODS(Attach, SuspendLayout, ResumeLayout, PerformLayout, Reset, Dispose, GetParentSize, ToString,
            GetPath)
    public:
        AnchorLayout() = default;
        AnchorLayout(dfAnchorStyle anchor, managed::Ref<dfControl> owner);
        ~AnchorLayout();

        void Attach(managed::Ref<dfControl> owner);
        dfAnchorStyle get_AnchorStyle() const { return anchorStyle; }
        void set_AnchorStyle(dfAnchorStyle value);
        void SuspendLayout() { ++suspendLayoutCount; }
        void ResumeLayout();
        void PerformLayout();
        void Reset(bool force);
        void Dispose();
        bool IsPerformingLayout() const { return performingLayout; }
        bool IsLayoutSuspended() const { return suspendLayoutCount > 0; }
        bool HasPendingLayout() const { return pendingLayoutRequest; }
        managed::Ref<dfAnchorMargins> get_Margins() { return margins; }
        Vector2 GetParentSize();
        managed::Ref<managed::String> ToString();
        static managed::Ref<managed::String> GetPath(managed::Ref<dfControl> control);

        managed::Ref<dfAnchorMargins> margins;
        managed::Ref<dfControl> owner;
        dfAnchorStyle anchorStyle = dfAnchorStyle::None;
        int32_t suspendLayoutCount = 0;
        bool performingLayout = false;
        bool disposed = false;
        bool pendingLayoutRequest = false;
        // Runtime only: whether each axis of the margins holds a proportional capture (loaded margins are taken
        // as they are).
        bool capturedX = true;
        bool capturedY = true;

    private:
        void CaptureAbsoluteMargins(Vector2 parentSize);
        void CaptureProportionalMargins(Vector2 parentSize);
        void ApplyAbsolute(Vector2 parentSize);
        void ApplyProportional(Vector2 parentSize);
    };

    // Managed "dfControl+SignalCacheEntry": which method a component type answers a message with.
    class SignalCacheEntry : public managed::Object
    {
        VELMO_MEMBERS(SignalCacheEntry)
        VELMO_FIELD_AS(managed::kFieldNotSerialized, MessageName, "messageName")

    public:
        SignalCacheEntry() = default;
        SignalCacheEntry(const managed::Class* type, managed::Ref<managed::String> name,
                         std::span<const managed::Value> arguments);

        // Invokes the method on component; false without one. An observer's exception propagates.
        bool Invoke(managed::Object* component, std::span<const managed::Value> arguments, managed::Value& result);

        const managed::Class* ComponentType = nullptr;
        managed::Ref<managed::String> MessageName;
        const managed::Method* Method = nullptr;
        bool PassesArguments = false;
    };

    // Managed "dfControl+SignalCache": the class-wide method cache of observer messages, keyed by (exact component
    // type, message name); the first call fixes the entry.
    class SignalCache : public managed::Object
    {
    public:
        static bool TryInvoke(managed::Ref<VelmoEngine::Component> component, managed::Ref<managed::String> name,
                              std::span<const managed::Value> arguments, managed::Value& result);
        static size_t GetEntryCount();

    private:
        static std::vector<managed::Ref<SignalCacheEntry>>& Entries();
    };

    dfControl();
    ~dfControl();

    // ---- Host of child controls ----------------------------------------------------------------------------
    managed::Ref<dfControl> AddControl(managed::Ref<managed::Type> type) override;
    void AddControl(managed::Ref<dfControl> child) override;
    managed::Ref<dfControl> AddPrefab(managed::Ref<VelmoEngine::GameObject> prefab) override;
    template <class T>
    managed::Ref<T> AddControl()
    {
        return managed::Cast<T>(AddControl(managed::TypeOf<T>()));
    }

    virtual int32_t CompareTo(managed::Ref<dfControl> other);

    // ---- Engine messages -----------------------------------------------------------------------------------
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnDestroy();
    virtual void OnDisable();
    virtual void OnApplicationQuit();
    virtual void OnEnable();
    virtual void Start();
    virtual void Awake();

    virtual void OnResolutionChanged(Vector2 previousResolution, Vector2 currentResolution);

    // ---- Change notifications ------------------------------------------------------------------------------
    virtual void OnIsEnabledChanged();
    virtual void OnIsVisibleChanged();
    virtual void OnTabIndexChanged();
    virtual void OnZOrderChanged();
    virtual void OnColorChanged();
    virtual void OnOpacityChanged();
    virtual void OnAnchorChanged();
    virtual void OnPivotChanged();
    virtual void OnSizeChanged();
    virtual void OnPositionChanged();
    virtual void OnControlRemoved(managed::Ref<dfControl> child);
    virtual void OnControlAdded(managed::Ref<dfControl> child);

    // ---- Render data, localisation, clipping ---------------------------------------------------------------
    virtual void OnRebuildRenderData();
    virtual void OnLocalize();
    virtual managed::Ref<PlaneArray> GetClippingPlanes();
    virtual Vector2 CalculateMinimumSize();
    virtual void Invalidate();

    virtual void SendToBack();
    virtual void BringToFront();

    // ---- Focus, keyboard, mouse, touch, drag notifications (bubbling) --------------------------------------
    virtual void OnLostFocus(managed::Ref<dfFocusEventArgs> args);
    virtual void OnGotFocus(managed::Ref<dfFocusEventArgs> args);
    virtual void OnLeaveFocus(managed::Ref<dfFocusEventArgs> args);
    virtual void OnEnterFocus(managed::Ref<dfFocusEventArgs> args);
    virtual void OnKeyUp(managed::Ref<dfKeyEventArgs> args);
    virtual void OnTabKeyPressed(managed::Ref<dfKeyEventArgs> args);
    virtual void OnKeyDown(managed::Ref<dfKeyEventArgs> args);
    virtual void OnKeyPress(managed::Ref<dfKeyEventArgs> args);
    virtual void OnDoubleClick(managed::Ref<dfMouseEventArgs> args);
    virtual void OnClick(managed::Ref<dfMouseEventArgs> args);
    virtual void OnMouseUp(managed::Ref<dfMouseEventArgs> args);
    virtual void OnMouseDown(managed::Ref<dfMouseEventArgs> args);
    virtual void OnMouseWheel(managed::Ref<dfMouseEventArgs> args);
    virtual void OnMouseHover(managed::Ref<dfMouseEventArgs> args);
    virtual void OnMouseMove(managed::Ref<dfMouseEventArgs> args);
    virtual void OnMouseLeave(managed::Ref<dfMouseEventArgs> args);
    virtual void OnMouseEnter(managed::Ref<dfMouseEventArgs> args);
    virtual void OnMultiTouch(managed::Ref<dfTouchEventArgs> args);
    virtual void OnMultiTouchEnd();
    virtual void OnDragOver(managed::Ref<dfDragEventArgs> args);
    virtual void OnDragLeave(managed::Ref<dfDragEventArgs> args);
    virtual void OnDragEnter(managed::Ref<dfDragEventArgs> args);
    virtual void OnDragDrop(managed::Ref<dfDragEventArgs> args);
    virtual void OnDragEnd(managed::Ref<dfDragEventArgs> args);
    virtual void OnDragStart(managed::Ref<dfDragEventArgs> args);

    virtual bool get_HasFocus();
    virtual bool get_ContainsFocus();
    virtual void set_CanFocus(bool value);
    virtual bool get_CanFocus();
    virtual void set_IsInteractive(bool value);
    virtual bool get_IsInteractive();

    // ---- Hierarchy and lookup ------------------------------------------------------------------------------
    managed::Ref<dfControl> get_Parent() { return parent; }
    managed::Ref<ControlList> get_Controls();
    managed::Ref<dfControl> GetRootContainer();
    managed::Ref<dfGUIManager> get_GUIManager();
    managed::Ref<dfGUIManager> GetManager();
    void RemoveControl(managed::Ref<dfControl> child);
    void UpdateControlHierarchy(bool force);
    managed::Ref<ControlList> GetChildControls();
    managed::Ref<dfControl> Find(managed::Ref<managed::String> name);
    template <class T>
    managed::Ref<T> Find(managed::Ref<managed::String> name)
    {
        return managed::As<T>(FindOfClass(managed::ClassOf<T>(), std::move(name)));
    }
    managed::Ref<dfControl> FindOfClass(const managed::Class* klass, managed::Ref<managed::String> name);
    bool Contains(managed::Ref<dfControl> control);
    int32_t GetMaxZOrder();

    // ---- State flags ---------------------------------------------------------------------------------------
    bool get_IsEnabled();
    void set_IsEnabled(bool value);
    bool get_IsVisible();
    void set_IsVisible(bool value);
    void Show() { set_IsVisible(true); }
    void Hide() { set_IsVisible(false); }
    void Enable() { set_IsEnabled(true); }
    void Disable() { set_IsEnabled(false); }
    bool GetIsVisibleRaw() const { return isVisible; }
    bool get_IsMouseHovering() const { return isMouseHovering; }
    bool get_IsLocalized() const { return isLocalized; }
    void set_IsLocalized(bool value);
    managed::Ref<managed::Object> get_Tag() { return tag; }
    void set_Tag(managed::Ref<managed::Object> value) { tag = std::move(value); }
    managed::Ref<managed::String> get_Annotation() { return annotation; }
    void set_Annotation(managed::Ref<managed::String> value);

    // ---- Localisation --------------------------------------------------------------------------------------
    void Localize();
    managed::Ref<managed::String> GetLocalizedValue(managed::Ref<managed::String> key);

    // ---- Ordering ------------------------------------------------------------------------------------------
    int32_t get_ZOrder() const { return zOrder; }
    void set_ZOrder(int32_t value);
    void SetControlIndex(managed::Ref<dfControl> child, int32_t value);
    void RebuildControlOrder();
    void SetZOrderUnsorted(int32_t value);
    int32_t get_TabIndex() const { return tabIndex; }
    void set_TabIndex(int32_t value);
    int32_t get_RenderOrder() const { return renderOrder; }

    // ---- Colour --------------------------------------------------------------------------------------------
    Color32 get_Color() const { return color; }
    void set_Color(Color32 value);
    float get_Opacity() const;
    void set_Opacity(float value);
    Color32 get_DisabledColor() const { return disabledColor; }
    void set_DisabledColor(Color32 value);
    float CalculateOpacity();
    Color32 ApplyOpacity(Color32 value);

    // ---- Size and pivot ------------------------------------------------------------------------------------
    Vector2 get_Size() const { return size; }
    void set_Size(Vector2 value);
    float get_Width() const { return size.x; }
    void set_Width(float value);
    float get_Height() const { return size.y; }
    void set_Height(float value);
    Vector2 get_MinimumSize() const { return minSize; }
    void set_MinimumSize(Vector2 value);
    Vector2 get_MaximumSize() const { return maxSize; }
    void set_MaximumSize(Vector2 value);
    dfPivotPoint get_Pivot() const { return pivot; }
    void set_Pivot(dfPivotPoint value);

    // ---- Positions -----------------------------------------------------------------------------------------
    float PixelsToUnits();
    Vector3 get_Position();
    void set_Position(Vector3 value);
    Vector3 GetRelativePosition();
    Vector3 get_RelativePosition() { return GetRelativePosition(); }
    void set_RelativePosition(Vector3 value) { SetRelativePosition(value); }
    void SetRelativePosition(Vector3 value);
    Vector3 GetAbsolutePosition();

    // ---- Derived geometry ----------------------------------------------------------------------------------
    managed::Ref<Vector3Array> GetCorners();
    Vector3 GetCenter();
    VelmoEngine::Bounds GetBounds();
    managed::Ref<VelmoEngine::Camera> GetCamera();
    VelmoEngine::Rect GetScreenRect();
    Vector3 GetScaledDirection(Vector3 direction);
    Vector3 TransformOffset(Vector3 offset);
    void MakePixelPerfect(bool recursive);

    // ---- Collider ------------------------------------------------------------------------------------------
    Vector2 get_HotZoneScale() const { return hotZoneScale; }
    void set_HotZoneScale(Vector2 value);
    void UpdateCollider();

    // ---- Anchor layout -------------------------------------------------------------------------------------
    dfAnchorStyle get_Anchor();
    void set_Anchor(dfAnchorStyle value);
    void EnsureLayout();
    void ResetLayout(bool recursive, bool force);
    void PerformLayout();
    void SuspendLayout();
    void ResumeLayout();
    bool get_IsLayoutSuspended();
    bool get_IsPerformingLayout();

    // ---- Events and observer messages ----------------------------------------------------------------------
    // The message to this control's own game object; the sending control goes first among the arguments.
    bool Signal(const managed::Ref<managed::String>& message, std::span<const managed::Value> arguments);
    bool Signal(const managed::Ref<VelmoEngine::GameObject>& target, const managed::Ref<managed::String>& message,
                std::span<const managed::Value> arguments);
    bool SignalHierarchy(managed::Ref<managed::String> message, std::span<const managed::Value> arguments);
    // The first field of that name (own class, then the parents) invoked with the arguments; nothing when there
    // is none or it is empty; InvalidCastException when the field is no callback list.
    void RaiseEvent(managed::Ref<managed::String> eventName, std::span<const managed::Value> arguments);
    void RemoveEventHandlers(managed::Ref<managed::String> eventName);
    void RemoveAllEventHandlers();
    // Managed forms over an object array.
    bool SignalObjects(managed::Ref<managed::String> message, managed::Ref<managed::Array<managed::Ref<managed::Object>>> args);
    void RaiseEventObjects(managed::Ref<managed::String> eventName,
                           managed::Ref<managed::Array<managed::Ref<managed::Object>>> args);

    // ---- Focus and input operations ------------------------------------------------------------------------
    void Focus();
    void Unfocus();
    void DoClick();
    bool HitTest(VelmoEngine::Ray ray);
    bool GetHitPosition(VelmoEngine::Ray ray, Vector2& position, bool clamp);
    bool GetHitPosition(VelmoEngine::Ray ray, Vector2& position) { return GetHitPosition(ray, position, true); }
    Vector2 GetHitPosition(VelmoEngine::Ray ray);
    Vector2 GetHitPosition(managed::Ref<dfMouseEventArgs> args);
    static Vector3 ClosestPointOnSegment(Vector3 start, Vector3 end, Vector3 point, bool clamp);
    static float DistanceToSegment(Vector3 end, Vector3 start, Vector3 point);

    // ---- Render data ---------------------------------------------------------------------------------------
    void UpdateVersion();
    int32_t get_Version() const { return version; }
    // The buffer (rebuilt when invalidated) with the transform's current matrix, or null while hidden, disabled or
    // inactive. The reference names the control's own slot: copy it to keep the buffer past the next pass.
    const managed::Ref<dfRenderData>& GetRenderData();
    // Numbers this control and its subtree in pre-order from counter + 1; counter ends at the last number.
    void AssignRenderOrder(int32_t& counter);
    bool get_ClipChildren() const { return clipChildren; }
    void set_ClipChildren(bool value);
    // A control's own atlas field (each control that draws from an atlas has one): while it holds none, or a
    // destroyed one, it takes the root's default atlas and keeps it. Answers it as a plain pointer, null when
    // there is none, so a rebuild takes no counted reference.
    dfAtlas* AtlasOrDefault(managed::Ref<dfAtlas>& atlas);
    // The text controls' scale: 1 unless playing; the screen height over the root's fixed height; or the
    // control's height over its start height (1 for a control that sizes itself or was made unsized).
    float TextScaleMultiplier(dfTextScaleMode mode, Vector2 startSize, bool sizesItself = false);

    // The class-wide version counter (wraps in 32 bits); tests set it near the wrap.
    static int32_t GetVersionCounter();
    static void SetVersionCounter(int32_t value);

    // ---- Fields, in order ----------------------------------------------------------------------------------
    managed::Ref<managed::String> annotation;
    managed::Ref<AnchorLayout> layout;
    managed::Ref<dfControl> parent;
    managed::Ref<ControlList> controls;
    managed::Ref<dfGUIManager> cachedManager;
    managed::Ref<dfLocalizationTable> languageManager;
    managed::Ref<VelmoEngine::Transform> cachedParentTransform;
    managed::Ref<dfRenderData> renderData;
    managed::Ref<managed::Object> tag;
    managed::Ref<Vector3Array> cachedCorners;
    managed::Ref<PlaneArray> cachedClippingPlanes;

    // The 38 events, in order.
    Event<managed::Ref<dfControl>> ControlAdded;
    Event<managed::Ref<dfControl>> ControlRemoved;
    Event<managed::Ref<dfFocusEventArgs>> GotFocus;
    Event<managed::Ref<dfFocusEventArgs>> EnterFocus;
    Event<managed::Ref<dfFocusEventArgs>> LostFocus;
    Event<managed::Ref<dfFocusEventArgs>> LeaveFocus;
    Event<bool> ControlShown;
    Event<bool> ControlHidden;
    Event<int32_t> TabIndexChanged;
    Event<Vector2> PositionChanged;
    Event<Vector2> SizeChanged;
    Event<Color32> ColorChanged;
    Event<bool> IsVisibleChanged;
    Event<bool> IsEnabledChanged;
    Event<float> OpacityChanged;
    Event<dfAnchorStyle> AnchorChanged;
    Event<dfPivotPoint> PivotChanged;
    Event<int32_t> ZOrderChanged;
    Event<managed::Ref<dfDragEventArgs>> DragStart;
    Event<managed::Ref<dfDragEventArgs>> DragEnd;
    Event<managed::Ref<dfDragEventArgs>> DragDrop;
    Event<managed::Ref<dfDragEventArgs>> DragEnter;
    Event<managed::Ref<dfDragEventArgs>> DragLeave;
    Event<managed::Ref<dfDragEventArgs>> DragOver;
    Event<managed::Ref<dfKeyEventArgs>> KeyPress;
    Event<managed::Ref<dfKeyEventArgs>> KeyDown;
    Event<managed::Ref<dfKeyEventArgs>> KeyUp;
    Event<managed::Ref<dfTouchEventArgs>> MultiTouch;
    managed::EventField<void(managed::Ref<dfControl>)> MultiTouchEnd;
    Event<managed::Ref<dfMouseEventArgs>> MouseEnter;
    Event<managed::Ref<dfMouseEventArgs>> MouseMove;
    Event<managed::Ref<dfMouseEventArgs>> MouseHover;
    Event<managed::Ref<dfMouseEventArgs>> MouseLeave;
    Event<managed::Ref<dfMouseEventArgs>> MouseDown;
    Event<managed::Ref<dfMouseEventArgs>> MouseUp;
    Event<managed::Ref<dfMouseEventArgs>> MouseWheel;
    Event<managed::Ref<dfMouseEventArgs>> Click;
    Event<managed::Ref<dfMouseEventArgs>> DoubleClick;

    dfAnchorStyle anchorStyle = dfAnchorStyle::None;
    bool isEnabled = true;
    bool isVisible = true;
    bool isInteractive = true;
    dfPivotPoint pivot = dfPivotPoint::TopLeft;
    int32_t zOrder = -1;
    Color32 color{255, 255, 255, 255};
    Color32 disabledColor{255, 255, 255, 255};
    Vector2 size;
    Vector2 minSize;
    Vector2 maxSize;
    bool clipChildren = false;
    int32_t tabIndex = -1;
    bool canFocus = false;
    int32_t renderOrder = -1;
    bool isLocalized = false;
    Vector2 hotZoneScale{1.0f, 1.0f};
    bool isControlInvalidated = true;
    bool languageManagerChecked = false;
    int32_t cachedChildCount = 0;
    Vector3 cachedPosition{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    VelmoEngine::Quaternion cachedRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 cachedScale{1.0f, 1.0f, 1.0f};
    float cachedPixelSize = 0.0f;
    Vector3 cachedRelativePosition{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    int32_t cachedRelativePositionVersion = -1;
    bool isMouseHovering = false;
    bool isDisposing = false;
    bool performingLayout = false;
    bool shutdownInProgress = false;
    int32_t version = 0;
    bool isControlInitialized = false;
    bool rendering = false;

    // Runs once a root is found (OnEnable, then Update until it succeeds).
    void Initialize();
    // Message and event helpers of the notification patterns.
    bool SignalMessage(std::string_view message, std::initializer_list<managed::Value> arguments);
    bool SignalHierarchyMessage(std::string_view message, std::initializer_list<managed::Value> arguments);
    bool IsGameObjectActiveSelf();
    bool IsPlaying();

private:
    // Where the ray meets the control's plane (HitTest, GetHitPosition); false when it runs parallel to the plane
    // or, while the control clips its children, meets it outside the clipping planes.
    bool RaycastPlane(VelmoEngine::Ray ray, Vector3& hit);
    // The component's own transform and game object, looked up once (they never change for a component): the
    // render pass asks for them on every control of every frame.
    VelmoEngine::Transform* OwnTransform();
    VelmoEngine::GameObject* OwnGameObject();
    // The own game object as get_gameObject answers it: from the cache while this component is bound; an unbound
    // (destroyed) control still asks the engine, which raises as it always did.
    const managed::Ref<VelmoEngine::GameObject>& BoundGameObject();
    // Bound to a live native component: what it answers cannot change, so the kept game object, root and box
    // stand for the engine's answers.
    bool IsBound() const { return m_InstanceID != 0 && m_CachedPtr != nullptr; }
    managed::Ref<VelmoEngine::Transform> m_OwnTransform;
    managed::Ref<VelmoEngine::GameObject> m_OwnGameObject;
    // The box that the game object's collider query last answered. Components are only ever appended, so while
    // it lives it stays the first collider and the query would answer it again.
    managed::Ref<VelmoEngine::BoxCollider> m_OwnBox;
};

} // namespace GuiKit
