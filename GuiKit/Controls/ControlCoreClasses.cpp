/*
 * Registers the GUI kit's core types in a managed image, so that the runtime knows them by name:
 * enumerations, event arguments, delegate types, the base control and its nested classes.
 * DeclareControlCoreClasses is the entry point and runs the helpers of the detail namespace in
 * order, handing the same image to each. The helpers keep no state of their own; what they leave
 * behind is the class records made through ClassBuilder. Within the sequence, base types are
 * declared ahead of the types that name them as parent.
 */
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

// Pairs each enumerator's managed name with its C++ value. The list is written by hand, so an
// enumerator added to a C++ enumeration stays unknown to the managed side until it gets a line
// here, and renaming one in C++ leaves the string unchanged. The braces limit each alias E to one
// enumeration, so the short name can be used again.
void DeclareKitEnumerations(managed::Image& image)
{
    {
        using E = dfPivotPoint;
        // The empty second argument is the namespace: the kit's types are registered without one,
        // although in C++ they live in GuiKit. Numbers come from the C++ enumerators, so they are
        // not repeated here.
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
    // From here on the enumerations are spelled out in full, so no alias and no enclosing block
    // are needed.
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

// Records the name and flags of three helper types; Members() is given no entries, so no field or
// method is listed here.
void DeclareKitPivotAndMargins(managed::Image& image)
{
    using M = dfAnchorMargins;
    ClassBuilder<M>(image, "", "dfAnchorMargins", managed::kClassSerializable).Members();
    using P = dfPivotExtensions;
    // Abstract together with sealed is how the CLI marks a static class: it can be neither
    // instantiated nor derived from.
    ClassBuilder<P>(image, "", "dfPivotExtensions", managed::kClassAbstract | managed::kClassSealed).Members();
    using F = dfFlagExtensions;
    ClassBuilder<F>(image, "", "dfFlagExtensions", managed::kClassAbstract | managed::kClassSealed).Members();
}

// Declares the event argument classes from the base down, because each Parent<>() refers to a
// class that should already have its record. A new argument class belongs after its parent.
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
    // The parent is the mouse class, not the common base, so a touch argument is also accepted
    // where a mouse argument is expected: touch, then mouse, then control arguments.
    ClassBuilder<T>(image, "", "dfTouchEventArgs")
        .Parent<Mo>().Members();
    using N = dfEventAnnotationAttribute;
    // An attribute rather than an event argument, so it hangs off the runtime's Attribute class
    // and not off the chain above.
    ClassBuilder<N>(image, "", "dfEventAnnotationAttribute")
        .Parent<managed::Attribute>().Members();
}

// Declares one delegate type as the CLI shapes them: a sealed class whose parent is
// MulticastDelegate. The name is passed in because the C++ type does not supply the managed
// spelling.
template <class D>
void DeclareKitHandler(managed::Image& image, const char* name)
{
    // A handler type that already has a class is left alone, so repeating a declaration does no
    // harm and the first name given stays in force. The word template is required because the
    // builder's type depends on D.
    if (!managed::ClassOf<D>())
        ClassBuilder<D>(image, "", name, managed::kClassSealed).template Parent<managed::MulticastDelegate>();
}

// Lists the plain handlers first, then the closed forms of the generic property-changed handler.
// Each C++ instantiation is a type of its own and needs its own line; using the template with a
// new argument does not register it here.
void DeclareKitHandlers(managed::Image& image)
{
    DeclareKitHandler<dfChildControlEventHandler>(image, "dfChildControlEventHandler");
    DeclareKitHandler<dfFocusEventHandler>(image, "dfFocusEventHandler");
    DeclareKitHandler<dfKeyEventHandler>(image, "dfKeyEventHandler");
    DeclareKitHandler<dfMouseEventHandler>(image, "dfMouseEventHandler");
    DeclareKitHandler<dfDragEventHandler>(image, "dfDragEventHandler");
    DeclareKitHandler<dfTouchEventHandler>(image, "dfTouchEventHandler");
    DeclareKitHandler<dfControlEventHandler>(image, "dfControlEventHandler");
    // The name follows CLI reflection: the backtick and 1 give the number of type parameters, and
    // the brackets hold the argument's managed name. Hence bool becomes System.Boolean, int32_t
    // System.Int32 and float System.Single.
    DeclareKitHandler<dfPropertyChangedEventHandler<bool>>(image, "dfPropertyChangedEventHandler`1[System.Boolean]");
    DeclareKitHandler<dfPropertyChangedEventHandler<int32_t>>(image, "dfPropertyChangedEventHandler`1[System.Int32]");
    // Engine types carry their namespace inside the brackets.
    DeclareKitHandler<dfPropertyChangedEventHandler<Vector2>>(image,
                                                           "dfPropertyChangedEventHandler`1[VelmoEngine.Vector2]");
    DeclareKitHandler<dfPropertyChangedEventHandler<VelmoEngine::Color32>>(
        image, "dfPropertyChangedEventHandler`1[VelmoEngine.Color32]");
    DeclareKitHandler<dfPropertyChangedEventHandler<float>>(image, "dfPropertyChangedEventHandler`1[System.Single]");
    // The kit's own enumerations appear without a namespace, matching the empty one they were
    // registered with above. A prefix here would name a different type.
    DeclareKitHandler<dfPropertyChangedEventHandler<dfAnchorStyle>>(image,
                                                                 "dfPropertyChangedEventHandler`1[dfAnchorStyle]");
    DeclareKitHandler<dfPropertyChangedEventHandler<dfPivotPoint>>(image,
                                                                "dfPropertyChangedEventHandler`1[dfPivotPoint]");
}

// Nested classes are written with a plus sign between outer and inner name, as CLI reflection
// spells them, so the outer name must stay in step with the one used for dfControl.
void DeclareControlNestedClasses(managed::Image& image)
{
    using L = dfControl::AnchorLayout;
    ClassBuilder<L>(image, "", "dfControl+AnchorLayout", managed::kClassSerializable).Members();
    using E = dfControl::SignalCacheEntry;
    ClassBuilder<E>(image, "", "dfControl+SignalCacheEntry").Members();
    // Has the static-class flags like the extension classes above, and is declared without a
    // Members() call.
    ClassBuilder<dfControl::SignalCache>(image, "", "dfControl+SignalCache",
                                         managed::kClassAbstract | managed::kClassSealed);
}

} // namespace ControlCoreClassesDetail
using namespace ControlCoreClassesDetail;

// The kit's enumerations, event arguments and base control.
void DeclareControlCoreClasses(managed::Image& image)
{
    DeclareControlHost(image);
    // The enumerations come ahead of the handlers, two of which take dfAnchorStyle and
    // dfPivotPoint as type arguments.
    DeclareKitEnumerations(image);
    DeclareKitPivotAndMargins(image);
    DeclareKitEventArguments(image);
    DeclareKitHandlers(image);
    // The control itself goes through the script-class route instead of a bare ClassBuilder,
    // unlike the helper types before it.
    managed::DeclareScriptClasses<dfControl>(image);
    // The list is a separate instantiation over references to dfControl, so it follows its element
    // type.
    managed::DeclareScriptClasses<dfList<Ref<dfControl>>>(image);
    // Last, because these classes are nested in dfControl, which has been declared by now.
    DeclareControlNestedClasses(image);
}

} // namespace GuiKit
