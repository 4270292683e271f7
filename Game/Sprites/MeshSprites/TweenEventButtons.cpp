/*
 * Draws four buttons in the immediate-mode GUI and, on a click, looks up one of two named tween
 * events on the target and plays or stops it. Nothing is kept between GUI events, so a changed
 * target counts from the next click.
 */
#include "Game/Sprites/MeshSprites/TweenEventButtons.h"

#include "Game/Sprites/SpriteStrings.h"
#include "Game/Sprites/SpritesImage.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Prelude.h"
#include "Tween/TweenerEvent.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/String.h"

#include <string_view>

namespace Game {

using namespace VelmoEngine::prelude;

using managed::Ref;
using managed::String;

namespace {

using TweenButtonOptions = VelmoEngine::GUILayout::OptionArray;

bool TweenButton(std::u16string_view label, const Ref<TweenButtonOptions>& options)
{
    return VelmoEngine::GUILayout::Button(Str(label), options);
}

// Called only after a click, so a missing event raises its error then and not while drawing.
Ref<Tween::TweenerEvent> TweenButtonEvent(const Ref<VelmoEngine::GameObject>& target, std::u16string_view name)
{
    return Tween::TweenerEvent::GetEvent(target, Str(name));
}

} // namespace

void TweenEventButtons::OnGUI()
{
    // An empty option list leaves the buttons at their default layout; all four share it.
    const Ref<TweenButtonOptions> options = TweenButtonOptions::Create(0);
    // Separate ifs, not an else chain: immediate-mode layout expects the same controls in every
    // pass.
    if (TweenButton(SpriteStrings::kTweenButtonsPlayFirst, options))
        TweenButtonEvent(target, SpriteStrings::kTweenButtonsFirstEvent)->Play();
    if (TweenButton(SpriteStrings::kTweenButtonsStopFirst, options))
        TweenButtonEvent(target, SpriteStrings::kTweenButtonsFirstEvent)->Stop();
    if (TweenButton(SpriteStrings::kTweenButtonsPlaySecond, options))
        TweenButtonEvent(target, SpriteStrings::kTweenButtonsSecondEvent)->Play();
    if (TweenButton(SpriteStrings::kTweenButtonsStopSecond, options))
        TweenButtonEvent(target, SpriteStrings::kTweenButtonsSecondEvent)->Stop();
}


void DeclareTweenEventButtons(managed::Image& image)
{
    managed::DeclareScriptClasses<TweenEventButtons>(image);
}

} // namespace Game
