/*
 * Makes the tween kit known to the managed runtime: its enums, settings, spline, components and
 * event classes are declared in one image, under the names scripts use. RegisterTweenImage is the
 * way in and runs the Declare helpers once, in an order where a type is declared before the
 * members that name it. The same pass creates the list of launched tweens, so the image has to be
 * registered before the first launch.
 */
#include "Tween/Tweener.h"

#include "Tween/EventParamMappings.h"

#include "Tween/TweenerPath.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/ScriptApiImage.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace Tween {

namespace {

constexpr const char* kTweenNs = "";

void DeclareEaseType(managed::Image& image)
{
    using E = Tweener::EaseType;
    // The plus sign is the managed notation for a nested type. Each name is paired with its
    // enumerator, so the numbers come from the header and not from the order here; a kind added
    // there needs a line here before scripts can see it. Recoil is listed although it lies outside
    // kEaseTypeCount and SelectEasing does not accept it.
    managed::ClassBuilder<E>(image, kTweenNs, "Tweener+EaseType")
        .EnumValue("QuadIn", E::QuadIn)
        .EnumValue("QuadOut", E::QuadOut)
        .EnumValue("QuadInOut", E::QuadInOut)
        .EnumValue("CubicIn", E::CubicIn)
        .EnumValue("CubicOut", E::CubicOut)
        .EnumValue("CubicInOut", E::CubicInOut)
        .EnumValue("QuartIn", E::QuartIn)
        .EnumValue("QuartOut", E::QuartOut)
        .EnumValue("QuartInOut", E::QuartInOut)
        .EnumValue("QuintIn", E::QuintIn)
        .EnumValue("QuintOut", E::QuintOut)
        .EnumValue("QuintInOut", E::QuintInOut)
        .EnumValue("SineIn", E::SineIn)
        .EnumValue("SineOut", E::SineOut)
        .EnumValue("SineInOut", E::SineInOut)
        .EnumValue("ExpoIn", E::ExpoIn)
        .EnumValue("ExpoOut", E::ExpoOut)
        .EnumValue("ExpoInOut", E::ExpoInOut)
        .EnumValue("CircIn", E::CircIn)
        .EnumValue("CircOut", E::CircOut)
        .EnumValue("CircInOut", E::CircInOut)
        .EnumValue("Linear", E::Linear)
        .EnumValue("Spring", E::Spring)
        .EnumValue("BounceIn", E::BounceIn)
        .EnumValue("BounceOut", E::BounceOut)
        .EnumValue("BounceInOut", E::BounceInOut)
        .EnumValue("BackIn", E::BackIn)
        .EnumValue("BackOut", E::BackOut)
        .EnumValue("BackInOut", E::BackInOut)
        .EnumValue("ElasticIn", E::ElasticIn)
        .EnumValue("ElasticOut", E::ElasticOut)
        .EnumValue("ElasticInOut", E::ElasticInOut)
        .EnumValue("Recoil", E::Recoil);
}

// Named after the shader properties they select.
void DeclareNamedValueColor(managed::Image& image)
{
    using N = Tweener::NamedValueColor;
    // The names come from the same lookup that NamedColorProperty offers to C++ callers, so the
    // two cannot drift apart: MainColor appears to scripts as "_Color".
    managed::ClassBuilder<N>(image, kTweenNs, "Tweener+NamedValueColor")
        .EnumValue(Tweener::NamedColorProperty(N::MainColor), N::MainColor)
        .EnumValue(Tweener::NamedColorProperty(N::TintColor), N::TintColor);
}

// Read-only: nothing writes the settings after start-up.
void DeclareDefaults(managed::Image& image)
{
    using D = Tweener::Defaults;
    // Abstract and sealed together are how the managed side expresses a static class: it can be
    // neither instantiated nor derived from. Members() declares the fields listed by the macros in
    // the class body.
    managed::ClassBuilder<D>(image, kTweenNs, "Tweener+Defaults", managed::kClassAbstract | managed::kClassSealed).Members();
}

void DeclareLoopType(managed::Image& image)
{
    using L = Tweener::LoopType;
    // The managed names match the C++ enumerators, unlike those of NamedValueColor.
    managed::ClassBuilder<L>(image, kTweenNs, "Tweener+LoopType")
        .EnumValue("None", L::None)
        .EnumValue("Loop", L::Loop)
        .EnumValue("PingPong", L::PingPong);
}

void DeclareTweenType(managed::Image& image)
{
    using T = TweenerEvent::TweenType;
    // Nested in TweenerEvent rather than Tweener. Each name is also that of a Tweener operation;
    // ValueTo and Warmup have no entry here.
    managed::ClassBuilder<T>(image, kTweenNs, "TweenerEvent+TweenType")
        .EnumValue("SoundFrom", T::SoundFrom)
        .EnumValue("SoundTo", T::SoundTo)
        .EnumValue("SoundStep", T::SoundStep)
        .EnumValue("ScreenFadeFrom", T::ScreenFadeFrom)
        .EnumValue("ScreenFadeTo", T::ScreenFadeTo)
        .EnumValue("ColorFrom", T::ColorFrom)
        .EnumValue("ColorTo", T::ColorTo)
        .EnumValue("ColorStep", T::ColorStep)
        .EnumValue("FadeFrom", T::FadeFrom)
        .EnumValue("FadeTo", T::FadeTo)
        .EnumValue("FadeStep", T::FadeStep)
        .EnumValue("FaceFrom", T::FaceFrom)
        .EnumValue("FaceTo", T::FaceTo)
        .EnumValue("FaceStep", T::FaceStep)
        .EnumValue("MoveAdd", T::MoveAdd)
        .EnumValue("MoveBy", T::MoveBy)
        .EnumValue("MoveFrom", T::MoveFrom)
        .EnumValue("MoveTo", T::MoveTo)
        .EnumValue("MoveStep", T::MoveStep)
        .EnumValue("RecoilPosition", T::RecoilPosition)
        .EnumValue("RecoilRotation", T::RecoilRotation)
        .EnumValue("RecoilScale", T::RecoilScale)
        .EnumValue("RotateAdd", T::RotateAdd)
        .EnumValue("RotateBy", T::RotateBy)
        .EnumValue("RotateFrom", T::RotateFrom)
        .EnumValue("RotateTo", T::RotateTo)
        .EnumValue("RotateStep", T::RotateStep)
        .EnumValue("ScaleAdd", T::ScaleAdd)
        .EnumValue("ScaleBy", T::ScaleBy)
        .EnumValue("ScaleFrom", T::ScaleFrom)
        .EnumValue("ScaleTo", T::ScaleTo)
        .EnumValue("ScaleStep", T::ScaleStep)
        .EnumValue("ShakePosition", T::ShakePosition)
        .EnumValue("ShakeRotation", T::ShakeRotation)
        .EnumValue("ShakeScale", T::ShakeScale)
        .EnumValue("PlayClip", T::PlayClip);
}

void DeclareCRSpline(managed::Image& image)
{
    using S = Tweener::CRSpline;
    // The field and method come from the macro lists in the class, so a new member is exposed by
    // adding it there and not here.
    managed::ClassBuilder<S>(image, kTweenNs, "Tweener+CRSpline").Members();
}

} // namespace

// Can be called from several places without harm: calls after the first successful one change
// nothing.
void RegisterTweenImage()
{
    // The initialiser of a local static runs once, even with several threads, and runs again on
    // the next call if it throws. Nothing called inside may call RegisterTweenImage, since
    // re-entering the initialisation is undefined behaviour.
    static const bool registered = [] {
        // The engine's types go first: Tweener derives from MonoBehaviour, and its members use
        // vectors, colours and transforms.
        VelmoEngine::RegisterEngineApiImage();
        managed::Image& image = managed::Image::Register(kTweenImageName);
        // The nested types first: the component's members name them.
        DeclareEaseType(image);
        DeclareNamedValueColor(image);
        DeclareDefaults(image);
        DeclareLoopType(image);
        DeclareCRSpline(image);
        managed::DeclareScriptClasses<Tweener, TweenerPath>(image);
        // The class-wide initialisation: the list every launch and discard works on.
        Tweener::tweenList = managed::New<Tweener::TweenTableList>();
        // Also held from a never-destroyed reference: tables still listed at exit (tweens of a level left running)
        // stay reachable instead of being released during static destruction, after the memory manager is gone.
        static managed::Ref<Tweener::TweenTableList>* const s_KeptList =
            new managed::Ref<Tweener::TweenTableList>(Tweener::tweenList);
        (void)s_KeptList;
        // The event's enum precedes the event component for the same reason as the nested types
        // above.
        DeclareTweenType(image);
        DeclareTweenerEvent(image);
        DeclareEventParamMappings(image);
        return true;
    }();
    (void)registered;
}

} // namespace Tween
