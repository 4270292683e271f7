/*
 * Declares the gesture part of the kit's script image: the state enumeration, one sealed delegate
 * class per concrete gesture, then the component classes. The order runs from what is named to
 * what names it, since each gesture's events are typed by its handler class.
 */
#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Input/Gestures/dfDoubleTapGesture.h"
#include "GuiKit/Input/Gestures/dfFlickGesture.h"
#include "GuiKit/Input/Gestures/dfGestureComponent.h"
#include "GuiKit/Input/Gestures/dfHoldGesture.h"
#include "GuiKit/Input/Gestures/dfPanGesture.h"
#include "GuiKit/Input/Gestures/dfResizeGesture.h"
#include "GuiKit/Input/Gestures/dfRotateGesture.h"
#include "GuiKit/Input/Gestures/dfTapGesture.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

namespace GestureClassesDetail {

// The handler type of one gesture class, "dfGestureEventHandler`1[<gesture>]".
template <class T>
void DeclareGestureHandler(managed::Image& image)
{
    using D = dfGestureEventHandler<T>;
    // A handler type that already has a class is left alone, so a repeated declaration is
    // harmless.
    if (managed::ClassOf<D>())
        return;
    // The name carries the gesture's script name in brackets, so each handler gets a distinct
    // class, as in dfGestureEventHandler`1[dfHoldGesture].
    const std::string name = std::string("dfGestureEventHandler`1[") + T::kScriptName + "]";
    managed::ClassBuilder<D>(image, "", name, managed::kClassSealed).template Parent<managed::MulticastDelegate>();
}

// The comma fold declares the handlers one by one, left to right.
template <class... T>
void DeclareGestureHandlers(managed::Image& image)
{
    (DeclareGestureHandler<T>(image), ...);
}

} // namespace GestureClassesDetail

// The gesture state, the gestures' handler types, the base and the seven gestures.
void DeclareGestureClasses(managed::Image& image)
{
    using E = dfGestureState;
    managed::ClassBuilder<E>(image, "", "dfGestureState")
        .EnumValue("None", E::None)
        .EnumValue("Possible", E::Possible)
        .EnumValue("Began", E::Began)
        .EnumValue("Active", E::Active)
        .EnumValue("Ended", E::Ended)
        .EnumValue("Cancelled", E::Cancelled)
        .EnumValue("Failed", E::Failed);
    // dfGestureComponent is absent here because it raises no event of its own and needs no handler
    // type.
    GestureClassesDetail::DeclareGestureHandlers<dfTapGesture, dfDoubleTapGesture, dfFlickGesture, dfHoldGesture,
                                                 dfPanGesture, dfResizeGesture, dfRotateGesture>(image);
    // The base comes first because the seven gestures name it as their parent.
    managed::DeclareScriptClasses<dfGestureComponent, dfTapGesture, dfDoubleTapGesture, dfFlickGesture, dfHoldGesture,
                                  dfPanGesture, dfResizeGesture, dfRotateGesture>(image);
}

} // namespace GuiKit
