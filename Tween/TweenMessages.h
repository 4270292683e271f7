#pragma once
// The texts of the errors the kit logs for bad input, one constant each, so the kit, its screens and the tests
// agree on them. Each names the operation that refused ("Tweener.MoveTo: ...").

namespace Tween::Messages {

// Entry points.
// The null checks follow "Tweener.<operation>: ".
inline constexpr const char* kEntryTargetNull = "the target object is null or destroyed";
inline constexpr const char* kEntryTableNull = "the parameter table is null";
inline constexpr const char* kEntryScreenFadeMissing =
    "there is no screen fade object; AddScreenFade makes one";
inline constexpr const char* kValueToNeedsKeys = "Tweener.ValueTo: the table needs 'onstep', 'origin' and 'toward'";
inline constexpr const char* kValueToOriginType =
    "Tweener.ValueTo: 'origin' must be a float, a Vector2, a Vector3, a Color or a Rect";
inline constexpr const char* kSoundFromNoSource =
    "Tweener.SoundFrom: the table gives no 'soundsource' and the object has no AudioSource";
inline constexpr const char* kFaceFromNoWatchPoint = "Tweener.FaceFrom: the table needs 'watchpoint'";
inline constexpr const char* kMoveFromNoPoints = "Tweener.MoveFrom: 'waypoints' holds no point";
inline constexpr const char* kMoveFromDeadNode = "Tweener.MoveFrom: a transform of 'waypoints' is null or destroyed";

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
inline constexpr const char* kFaceToNoWatchPoint =
    "Tweener.PrepareFaceTo: the table names no point or transform to face under 'watchpoint'";
inline constexpr const char* kPathMoveTooFewPoints =
    "Tweener.PreparePathMove: a path needs at least 2 points under 'waypoints'";
inline constexpr const char* kPathMoveMissingNode =
    "Tweener.PreparePathMove: a transform under 'waypoints' is null or destroyed";

// Scale, rotate, shake and recoil tweens.

// Screen fade and the tween-event component.
inline constexpr const char* kEventNotFound = "TweenerEvent.GetEvent: no event named '%s' on '%s'";
inline constexpr const char* kEventObjectNull = "TweenerEvent.GetEvent: the object is null";
inline constexpr const char* kEventTypeUnknown = "TweenerEvent.StartEvent: no operation for the tween type %d";

// Path drawing.
// After the drawing operation's name: in the player, which has no editor handles.
inline constexpr const char* kHandleDrawingUnavailable = "handle drawing is not available; nothing is drawn";
// After the operation's name; the count follows.
inline constexpr const char* kDrawingNeedsTwoNodes = "a path needs at least 2 nodes to be drawn, got ";
// After the operation's name and "node <index> ".
inline constexpr const char* kDrawingNodeGone = "is null or destroyed; nothing is drawn";

} // namespace Tween::Messages
