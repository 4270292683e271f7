/*
 * Registers the easing styles, the easing and notification delegate types, the easing library and
 * the playable base in a managed image. The two delegate types are built only when their C++ type
 * has no managed class yet, while the others are declared unconditionally. The playable base comes
 * last, after the types declared for it and for the tweens built on it.
 */
#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Markup/Tweens/dfEasingFunctions.h"
#include "GuiKit/Markup/Tweens/dfTweenPlayableBase.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// The easing styles, their delegate type and the library, then the playable base every tween derives from.
void DeclareTweenClasses(managed::Image& image)
{
    {
        using E = dfEaseStyle;
        // Twenty-seven styles, each text name paired with the enumerator of the same name, so the
        // number comes from dfEaseStyle itself. A style added to the enumeration needs its line
        // here to be known by name.
        managed::ClassBuilder<E>(image, "", "dfEaseStyle")
            .EnumValue("Linear", E::Linear)
            .EnumValue("Bounce", E::Bounce)
            .EnumValue("BackIn", E::BackIn)
            .EnumValue("BackOut", E::BackOut)
            .EnumValue("BackInOut", E::BackInOut)
            .EnumValue("CircIn", E::CircIn)
            .EnumValue("CircOut", E::CircOut)
            .EnumValue("CircInOut", E::CircInOut)
            .EnumValue("CubicIn", E::CubicIn)
            .EnumValue("CubicOut", E::CubicOut)
            .EnumValue("CubicInOut", E::CubicInOut)
            .EnumValue("ExpoIn", E::ExpoIn)
            .EnumValue("ExpoOut", E::ExpoOut)
            .EnumValue("ExpoInOut", E::ExpoInOut)
            .EnumValue("QuadIn", E::QuadIn)
            .EnumValue("QuadOut", E::QuadOut)
            .EnumValue("QuadInOut", E::QuadInOut)
            .EnumValue("QuartIn", E::QuartIn)
            .EnumValue("QuartOut", E::QuartOut)
            .EnumValue("QuartInOut", E::QuartInOut)
            .EnumValue("QuintIn", E::QuintIn)
            .EnumValue("QuintOut", E::QuintOut)
            .EnumValue("QuintInOut", E::QuintInOut)
            .EnumValue("SineIn", E::SineIn)
            .EnumValue("SineOut", E::SineOut)
            .EnumValue("SineInOut", E::SineInOut)
            .EnumValue("Spring", E::Spring);
    }
    // The signature may already have a class of another name; the delegate then keeps that one.
    if (!managed::ClassOf<dfEaseFunction>())
        managed::ClassBuilder<dfEaseFunction>(image, "", "dfEaseFunction", managed::kClassSealed)
            .Parent<managed::MulticastDelegate>();
    // Abstract and sealed together is how managed metadata marks a static class: it can be neither
    // instantiated nor derived from.
    managed::ClassBuilder<dfEaseLibrary>(image, "", "dfEaseLibrary", managed::kClassAbstract | managed::kClassSealed)
        .Members();
    // The same guard as for dfEaseFunction: an existing class for this delegate signature is kept,
    // and no second one is built.
    if (!managed::ClassOf<dfTweenNotification>())
        managed::ClassBuilder<dfTweenNotification>(image, "", "dfTweenNotification", managed::kClassSealed)
            .Parent<managed::MulticastDelegate>();
    managed::DeclareScriptClasses<dfTweenPlayableBase>(image);
}

} // namespace GuiKit
