#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/IDFControlHost.h"
#include "GuiKit/Render/dfEnums.h"
#include "GuiKit/Render/dfEventArgs.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfLocalizationTable.h"
#include "GuiKit/Render/dfRenderData.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

namespace ControlCoreClassesDetail {

using managed::ClassBuilder;
using managed::Ref;
using VelmoEngine::Vector2;

constexpr uint32_t kControlSerialized = managed::kFieldSerializeField;
constexpr uint32_t kControlRuntime = managed::kFieldNotSerialized;

void DeclareKitEnumerations(managed::Image& image)
{
    {
        using E = dfPivotPoint;
        ClassBuilder<E>(image, "", "dfPivotPoint")
            .EnumValue("TopLeft", E::TopLeft)
            .EnumValue("TopCenter", E::TopCenter)
            .EnumValue("TopRight", E::TopRight)
            .EnumValue("MiddleLeft", E::MiddleLeft)
            .EnumValue("MiddleCenter", E::MiddleCenter)
            .EnumValue("MiddleRight", E::MiddleRight)
            .EnumValue("BottomLeft", E::BottomLeft)
            .EnumValue("BottomCenter", E::BottomCenter)
            .EnumValue("BottomRight", E::BottomRight);
    }
    {
        using E = dfAnchorStyle;
        ClassBuilder<E>(image, "", "dfAnchorStyle")
            .EnumValue("Top", E::Top)
            .EnumValue("Bottom", E::Bottom)
            .EnumValue("Left", E::Left)
            .EnumValue("Right", E::Right)
            .EnumValue("CenterHorizontal", E::CenterHorizontal)
            .EnumValue("CenterVertical", E::CenterVertical)
            .EnumValue("Proportional", E::Proportional);
    }
    {
        using E = dfMouseButtons;
        ClassBuilder<E>(image, "", "dfMouseButtons")
            .EnumValue("None", E::None)
            .EnumValue("Left", E::Left)
            .EnumValue("Right", E::Right)
            .EnumValue("Middle", E::Middle);
    }
    {
        using E = dfDragDropState;
        ClassBuilder<E>(image, "", "dfDragDropState")
            .EnumValue("None", E::None)
            .EnumValue("Dragging", E::Dragging)
            .EnumValue("Dropped", E::Dropped)
            .EnumValue("Denied", E::Denied)
            .EnumValue("Cancelled", E::Cancelled)
            .EnumValue("CancelledNoTarget", E::CancelledNoTarget);
    }
    {
        using E = dfSpriteFlip;
        ClassBuilder<E>(image, "", "dfSpriteFlip")
            .EnumValue("None", E::None)
            .EnumValue("FlipHorizontal", E::FlipHorizontal)
            .EnumValue("FlipVertical", E::FlipVertical);
    }
    ClassBuilder<dfFillDirection>(image, "", "dfFillDirection")
        .EnumValue("Horizontal", dfFillDirection::Horizontal)
        .EnumValue("Vertical", dfFillDirection::Vertical);
    ClassBuilder<dfTextAlignment>(image, "", "dfTextAlignment")
        .EnumValue("Left", dfTextAlignment::Left)
        .EnumValue("Center", dfTextAlignment::Center)
        .EnumValue("Right", dfTextAlignment::Right);
    ClassBuilder<dfTextScaleMode>(image, "", "dfTextScaleMode")
        .EnumValue("None", dfTextScaleMode::None)
        .EnumValue("ControlSize", dfTextScaleMode::ControlSize)
        .EnumValue("ScreenResolution", dfTextScaleMode::ScreenResolution);
    ClassBuilder<dfMobileKeyboardTrigger>(image, "", "dfMobileKeyboardTrigger")
        .EnumValue("Manual", dfMobileKeyboardTrigger::Manual)
        .EnumValue("ShowOnFocus", dfMobileKeyboardTrigger::ShowOnFocus)
        .EnumValue("ShowOnClick", dfMobileKeyboardTrigger::ShowOnClick);
    ClassBuilder<dfVerticalAlignment>(image, "", "dfVerticalAlignment")
        .EnumValue("Top", dfVerticalAlignment::Top)
        .EnumValue("Middle", dfVerticalAlignment::Middle)
        .EnumValue("Bottom", dfVerticalAlignment::Bottom);
    ClassBuilder<dfOrientation>(image, "", "dfOrientation")
        .EnumValue("Horizontal", dfOrientation::Horizontal)
        .EnumValue("Vertical", dfOrientation::Vertical);
    ClassBuilder<dfValueBarMode>(image, "", "dfValueBarMode")
        .EnumValue("Resize", dfValueBarMode::Resize)
        .EnumValue("FillSprite", dfValueBarMode::FillSprite);
    ClassBuilder<dfFlowDirection>(image, "", "dfFlowDirection")
        .EnumValue("Horizontal", dfFlowDirection::Horizontal)
        .EnumValue("Vertical", dfFlowDirection::Vertical);
}

template <class E>
void DeclareKitFlagHelpers(ClassBuilder<dfFlagExtensions>& c)
{
    using F = dfFlagExtensions;
    c.Method<bool(E, E), &F::IsFlagSet<E>>("IsFlagSet")
        .template Method<bool(E, E), &F::IsAnyFlagSet<E>>("IsAnyFlagSet")
        .template Method<E(E, E), &F::SetFlag<E>>("SetFlag")
        .template Method<E(E, E, bool), &F::SetFlag<E>>("SetFlag");
}

void DeclareKitPivotAndMargins(managed::Image& image)
{
    using M = dfAnchorMargins;
    ClassBuilder<M>(image, "", "dfAnchorMargins", managed::kClassSerializable).Members();
    using P = dfPivotExtensions;
    ClassBuilder<P>(image, "", "dfPivotExtensions", managed::kClassAbstract | managed::kClassSealed).Members();
    ClassBuilder<dfFlagExtensions> flags(image, "", "dfFlagExtensions",
                                         managed::kClassAbstract | managed::kClassSealed);
    DeclareKitFlagHelpers<dfAnchorStyle>(flags);
    DeclareKitFlagHelpers<dfMouseButtons>(flags);
    DeclareKitFlagHelpers<dfSpriteFlip>(flags);
}

void DeclareKitEventArguments(managed::Image& image)
{
    using A = dfControlEventArgs;
    ClassBuilder<A>(image, "", "dfControlEventArgs").Members();
    using F = dfFocusEventArgs;
    ClassBuilder<F>(image, "", "dfFocusEventArgs")
        .Parent<A>().Members();
    using D = dfDragEventArgs;
    ClassBuilder<D>(image, "", "dfDragEventArgs")
        .Parent<A>().Members();
    using K = dfKeyEventArgs;
    ClassBuilder<K>(image, "", "dfKeyEventArgs")
        .Parent<A>().Members();
    using Mo = dfMouseEventArgs;
    ClassBuilder<Mo>(image, "", "dfMouseEventArgs")
        .Parent<A>().Members();
    using T = dfTouchEventArgs;
    ClassBuilder<T>(image, "", "dfTouchEventArgs")
        .Parent<Mo>().Members();
    using N = dfEventAnnotationAttribute;
    ClassBuilder<N>(image, "", "dfEventAnnotationAttribute")
        .Parent<managed::Attribute>().Members();
}

template <class D>
void DeclareKitHandler(managed::Image& image, const char* name)
{
    if (!managed::ClassOf<D>())
        ClassBuilder<D>(image, "", name, managed::kClassSealed).template Parent<managed::MulticastDelegate>();
}

void DeclareKitHandlers(managed::Image& image)
{
    DeclareKitHandler<dfChildControlEventHandler>(image, "dfChildControlEventHandler");
    DeclareKitHandler<dfFocusEventHandler>(image, "dfFocusEventHandler");
    DeclareKitHandler<dfKeyEventHandler>(image, "dfKeyEventHandler");
    DeclareKitHandler<dfMouseEventHandler>(image, "dfMouseEventHandler");
    DeclareKitHandler<dfDragEventHandler>(image, "dfDragEventHandler");
    DeclareKitHandler<dfTouchEventHandler>(image, "dfTouchEventHandler");
    DeclareKitHandler<dfControlEventHandler>(image, "dfControlEventHandler");
    DeclareKitHandler<dfPropertyChangedEventHandler<bool>>(image, "dfPropertyChangedEventHandler`1[System.Boolean]");
    DeclareKitHandler<dfPropertyChangedEventHandler<int32_t>>(image, "dfPropertyChangedEventHandler`1[System.Int32]");
    DeclareKitHandler<dfPropertyChangedEventHandler<Vector2>>(image,
                                                           "dfPropertyChangedEventHandler`1[VelmoEngine.Vector2]");
    DeclareKitHandler<dfPropertyChangedEventHandler<VelmoEngine::Color32>>(
        image, "dfPropertyChangedEventHandler`1[VelmoEngine.Color32]");
    DeclareKitHandler<dfPropertyChangedEventHandler<float>>(image, "dfPropertyChangedEventHandler`1[System.Single]");
    DeclareKitHandler<dfPropertyChangedEventHandler<dfAnchorStyle>>(image,
                                                                 "dfPropertyChangedEventHandler`1[dfAnchorStyle]");
    DeclareKitHandler<dfPropertyChangedEventHandler<dfPivotPoint>>(image,
                                                                "dfPropertyChangedEventHandler`1[dfPivotPoint]");
}

void DeclareControlNestedClasses(managed::Image& image)
{
    using L = dfControl::AnchorLayout;
    ClassBuilder<L>(image, "", "dfControl+AnchorLayout", managed::kClassSerializable).Members();
    using E = dfControl::SignalCacheEntry;
    ClassBuilder<E>(image, "", "dfControl+SignalCacheEntry").Members();
    ClassBuilder<dfControl::SignalCache>(image, "", "dfControl+SignalCache",
                                         managed::kClassAbstract | managed::kClassSealed);
}

} // namespace ControlCoreClassesDetail
using namespace ControlCoreClassesDetail;

void dfControl::ScriptMembers(managed::ClassBuilder<dfControl>& c)
{
    using C = dfControl;
    using Ray = VelmoEngine::Ray;
    using String = Ref<managed::String>;
    c
#define GUIKIT_EVENT_FIELD(Name) .Field<&C::Name>(#Name, kControlRuntime)
        GUIKIT_EVENT_FIELD(ControlAdded) GUIKIT_EVENT_FIELD(ControlRemoved) GUIKIT_EVENT_FIELD(GotFocus)
        GUIKIT_EVENT_FIELD(EnterFocus) GUIKIT_EVENT_FIELD(LostFocus) GUIKIT_EVENT_FIELD(LeaveFocus)
        GUIKIT_EVENT_FIELD(ControlShown) GUIKIT_EVENT_FIELD(ControlHidden) GUIKIT_EVENT_FIELD(TabIndexChanged)
        GUIKIT_EVENT_FIELD(PositionChanged) GUIKIT_EVENT_FIELD(SizeChanged) GUIKIT_EVENT_FIELD(ColorChanged)
        GUIKIT_EVENT_FIELD(IsVisibleChanged) GUIKIT_EVENT_FIELD(IsEnabledChanged) GUIKIT_EVENT_FIELD(OpacityChanged)
        GUIKIT_EVENT_FIELD(AnchorChanged) GUIKIT_EVENT_FIELD(PivotChanged) GUIKIT_EVENT_FIELD(ZOrderChanged)
        GUIKIT_EVENT_FIELD(DragStart) GUIKIT_EVENT_FIELD(DragEnd) GUIKIT_EVENT_FIELD(DragDrop)
        GUIKIT_EVENT_FIELD(DragEnter) GUIKIT_EVENT_FIELD(DragLeave) GUIKIT_EVENT_FIELD(DragOver)
        GUIKIT_EVENT_FIELD(KeyPress) GUIKIT_EVENT_FIELD(KeyDown) GUIKIT_EVENT_FIELD(KeyUp)
        GUIKIT_EVENT_FIELD(MultiTouch) GUIKIT_EVENT_FIELD(MultiTouchEnd) GUIKIT_EVENT_FIELD(MouseEnter)
        GUIKIT_EVENT_FIELD(MouseMove) GUIKIT_EVENT_FIELD(MouseHover) GUIKIT_EVENT_FIELD(MouseLeave)
        GUIKIT_EVENT_FIELD(MouseDown) GUIKIT_EVENT_FIELD(MouseUp) GUIKIT_EVENT_FIELD(MouseWheel)
        GUIKIT_EVENT_FIELD(Click) GUIKIT_EVENT_FIELD(DoubleClick)
#undef GUIKIT_EVENT_FIELD
        .Field<&C::anchorStyle>("anchorStyle", kControlSerialized)
        .Field<&C::isEnabled>("isEnabled", kControlSerialized)
        .Field<&C::isVisible>("isVisible", kControlSerialized)
        .Field<&C::isInteractive>("isInteractive", kControlSerialized)
        .Field<&C::pivot>("pivot", kControlSerialized)
        .Field<&C::zOrder>("zOrder", kControlSerialized)
        .Field<&C::color>("color", kControlSerialized)
        .Field<&C::disabledColor>("disabledColor", kControlSerialized)
        .Field<&C::size>("size", kControlSerialized)
        .Field<&C::minSize>("minSize", kControlSerialized)
        .Field<&C::maxSize>("maxSize", kControlSerialized)
        .Field<&C::clipChildren>("clipChildren", kControlSerialized)
        .Field<&C::tabIndex>("tabIndex", kControlSerialized)
        .Field<&C::canFocus>("canFocus", kControlSerialized)
        .Field<&C::renderOrder>("renderOrder", kControlSerialized)
        .Field<&C::isLocalized>("isLocalized", kControlSerialized)
        .Field<&C::hotZoneScale>("hotZoneScale", kControlSerialized)
        .Field<&C::isControlInvalidated>("isControlInvalidated", kControlRuntime)
        .Field<&C::languageManagerChecked>("languageManagerChecked", kControlRuntime)
        .Field<&C::cachedChildCount>("cachedChildCount", kControlRuntime)
        .Field<&C::cachedPosition>("cachedPosition", kControlRuntime)
        .Field<&C::cachedRotation>("cachedRotation", kControlRuntime)
        .Field<&C::cachedScale>("cachedScale", kControlRuntime)
        .Field<&C::cachedPixelSize>("cachedPixelSize", kControlRuntime)
        .Field<&C::cachedRelativePosition>("cachedRelativePosition", kControlRuntime)
        .Field<&C::cachedRelativePositionVersion>("cachedRelativePositionVersion", kControlRuntime)
        .Field<&C::isMouseHovering>("isMouseHovering", kControlRuntime)
        .Field<&C::isDisposing>("isDisposing", kControlRuntime)
        .Field<&C::performingLayout>("performingLayout", kControlRuntime)
        .Field<&C::shutdownInProgress>("shutdownInProgress", kControlRuntime)
        .Field<&C::version>("version", kControlRuntime)
        .Field<&C::isControlInitialized>("isControlInitialized", kControlRuntime)
        .Field<&C::rendering>("rendering", kControlRuntime)
        // Host of child controls and hierarchy.
        .Method<Ref<C>(Ref<managed::Type>), &C::AddControl>("AddControl")
        .Method<void(Ref<C>), &C::AddControl>("AddControl")
        .Method<&C::AddPrefab>("AddPrefab")
        .Method<&C::CompareTo>("CompareTo")
        .Property<&C::get_Parent>("Parent")
        .Property<&C::get_Controls>("Controls")
        .Property<&C::get_GUIManager>("GUIManager")
        .Method<&C::GetRootContainer>("GetRootContainer")
        .Method<&C::GetManager>("GetManager")
        .Method<&C::RemoveControl>("RemoveControl")
        .Method<&C::UpdateControlHierarchy>("UpdateControlHierarchy")
        .Method<&C::GetChildControls>("GetChildControls")
        .Method<Ref<C>(String), &C::Find>("Find")
        .Method<&C::Contains>("Contains")
        .Method<&C::GetMaxZOrder>("GetMaxZOrder")
        // State flags.
        .Property<&C::get_IsEnabled, &C::set_IsEnabled>("IsEnabled")
        .Property<&C::get_IsVisible, &C::set_IsVisible>("IsVisible")
        .Property<&C::get_IsInteractive, &C::set_IsInteractive>("IsInteractive")
        .Property<&C::get_CanFocus, &C::set_CanFocus>("CanFocus")
        .Property<&C::get_HasFocus>("HasFocus")
        .Property<&C::get_ContainsFocus>("ContainsFocus")
        .Property<&C::get_IsMouseHovering>("IsMouseHovering")
        .Property<&C::get_IsLocalized, &C::set_IsLocalized>("IsLocalized")
        .Property<&C::get_Tag, &C::set_Tag>("Tag")
        .Property<&C::get_Annotation, &C::set_Annotation>("Annotation")
        .Method<&C::Show>("Show")
        .Method<&C::Hide>("Hide")
        .Method<&C::Enable>("Enable")
        .Method<&C::Disable>("Disable")
        .Method<&C::GetIsVisibleRaw>("GetIsVisibleRaw")
        .Method<&C::Localize>("Localize")
        .Method<&C::GetLocalizedValue>("GetLocalizedValue")
        // Ordering and colour.
        .Property<&C::get_ZOrder, &C::set_ZOrder>("ZOrder")
        .Property<&C::get_TabIndex, &C::set_TabIndex>("TabIndex")
        .Property<&C::get_RenderOrder>("RenderOrder")
        .Method<&C::SetControlIndex>("SetControlIndex")
        .Method<&C::RebuildControlOrder>("RebuildControlOrder")
        .Method<&C::SetZOrderUnsorted>("SetZOrderUnsorted")
        .Method<&C::BringToFront>("BringToFront")
        .Method<&C::SendToBack>("SendToBack")
        .Property<&C::get_Color, &C::set_Color>("Color")
        .Property<&C::get_Opacity, &C::set_Opacity>("Opacity")
        .Property<&C::get_DisabledColor, &C::set_DisabledColor>("DisabledColor")
        .Method<&C::CalculateOpacity>("CalculateOpacity")
        .Method<&C::ApplyOpacity>("ApplyOpacity")
        // Geometry and layout.
        .Property<&C::get_Size, &C::set_Size>("Size")
        .Property<&C::get_Width, &C::set_Width>("Width")
        .Property<&C::get_Height, &C::set_Height>("Height")
        .Property<&C::get_MinimumSize, &C::set_MinimumSize>("MinimumSize")
        .Property<&C::get_MaximumSize, &C::set_MaximumSize>("MaximumSize")
        .Property<&C::get_Pivot, &C::set_Pivot>("Pivot")
        .Property<&C::get_Position, &C::set_Position>("Position")
        .Property<&C::get_RelativePosition, &C::set_RelativePosition>("RelativePosition")
        .Property<&C::get_HotZoneScale, &C::set_HotZoneScale>("HotZoneScale")
        .Property<&C::get_Anchor, &C::set_Anchor>("Anchor")
        .Property<&C::get_ClipChildren, &C::set_ClipChildren>("ClipChildren")
        .Property<&C::get_Version>("Version")
        .Property<&C::get_IsLayoutSuspended>("IsLayoutSuspended")
        .Property<&C::get_IsPerformingLayout>("IsPerformingLayout")
        .Method<&C::CalculateMinimumSize>("CalculateMinimumSize")
        .Method<&C::PixelsToUnits>("PixelsToUnits")
        .Method<&C::GetRelativePosition>("GetRelativePosition")
        .Method<&C::SetRelativePosition>("SetRelativePosition")
        .Method<&C::GetAbsolutePosition>("GetAbsolutePosition")
        .Method<&C::GetCorners>("GetCorners")
        .Method<&C::GetCenter>("GetCenter")
        .Method<&C::GetBounds>("GetBounds")
        .Method<&C::GetCamera>("GetCamera")
        .Method<&C::GetScreenRect>("GetScreenRect")
        .Method<&C::GetScaledDirection>("GetScaledDirection")
        .Method<&C::TransformOffset>("TransformOffset")
        .Method<&C::MakePixelPerfect>("MakePixelPerfect")
        .Method<&C::UpdateCollider>("UpdateCollider")
        .Method<&C::EnsureLayout>("EnsureLayout")
        .Method<&C::ResetLayout>("ResetLayout")
        .Method<&C::PerformLayout>("PerformLayout")
        .Method<&C::SuspendLayout>("SuspendLayout")
        .Method<&C::ResumeLayout>("ResumeLayout")
        // Events by name, messages, focus and input, render data.
        .Method<&C::SignalObjects>("Signal")
        .Method<&C::RaiseEventObjects>("RaiseEvent")
        .Method<&C::RemoveEventHandlers>("RemoveEventHandlers")
        .Method<&C::RemoveAllEventHandlers>("RemoveAllEventHandlers")
        .Method<&C::Focus>("Focus")
        .Method<&C::Unfocus>("Unfocus")
        .Method<&C::DoClick>("DoClick")
        .Method<&C::HitTest>("HitTest")
        .Method<bool(Ray, Vector2&, bool), &C::GetHitPosition>("GetHitPosition")
        .Method<bool(Ray, Vector2&), &C::GetHitPosition>("GetHitPosition")
        .Method<Vector2(Ray), &C::GetHitPosition>("GetHitPosition")
        .Method<Vector2(Ref<dfMouseEventArgs>), &C::GetHitPosition>("GetHitPosition")
        .Method<&C::ClosestPointOnSegment>("ClosestPointOnSegment")
        .Method<&C::DistanceToSegment>("DistanceToSegment")
        .Method<&C::Invalidate>("Invalidate")
        .Method<&C::UpdateVersion>("UpdateVersion")
        .Method<&C::GetRenderData>("GetRenderData")
        .Method<&C::GetClippingPlanes>("GetClippingPlanes");
}

// The kit's enumerations, event arguments and base control.
void DeclareControlCoreClasses(managed::Image& image)
{
    DeclareControlHost(image);
    DeclareKitEnumerations(image);
    DeclareKitPivotAndMargins(image);
    DeclareKitEventArguments(image);
    DeclareKitHandlers(image);
    managed::DeclareScriptClasses<dfControl>(image);
    managed::DeclareScriptClasses<dfList<Ref<dfControl>>>(image);
    DeclareControlNestedClasses(image);
}

} // namespace GuiKit
