#pragma once
// The texts of the errors the kit logs for bad input, one constant each, so the kit, its screens and the tests
// agree on them. Each names the operation that refused ("Tweener.MoveTo: ...").

namespace Tween::Messages {

// Entry points.

// Value, colour and sound tweens, and their followers.
inline constexpr const char* kPrepareSoundToNoSource =
    "Tweener.PrepareSoundTo: the table's 'soundsource' is empty or destroyed, or it gives none and the object has no "
    "AudioSource";
inline constexpr const char* kPlayClipNoClip = "Tweener.PlayClip: the table gives no clip under 'soundclip'";
inline constexpr const char* kPlayClipNoSource =
    "Tweener.PlayClip: the source under 'soundsource' is empty or destroyed, or none could be added";
inline constexpr const char* kPlayClipZeroPitch = "Tweener.PlayClip: the source's pitch is 0, so the clip never ends";
inline constexpr const char* kColorStepNullTarget = "Tweener.ColorStep: the target object is null or destroyed";
inline constexpr const char* kColorStepNullTable = "Tweener.ColorStep: the parameter table is null";
inline constexpr const char* kFadeStepNullTarget = "Tweener.FadeStep: the target object is null or destroyed";
inline constexpr const char* kFadeStepNullTable = "Tweener.FadeStep: the parameter table is null";
inline constexpr const char* kFadeStepNoOpacity = "Tweener.FadeStep: the table gives neither 'opacity' nor 'tint'";
inline constexpr const char* kSoundStepNullTarget = "Tweener.SoundStep: the target object is null or destroyed";
inline constexpr const char* kSoundStepNullTable = "Tweener.SoundStep: the parameter table is null";
inline constexpr const char* kSoundStepNoSource =
    "Tweener.SoundStep: the object has no AudioSource and the table gives none under 'soundsource'";

// Moves, path moves and facing.

// Scale, rotate, shake and recoil tweens.

// Screen fade and the tween-event component.

// Path drawing.

} // namespace Tween::Messages
