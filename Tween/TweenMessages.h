#pragma once
// The texts of the errors the kit logs for bad input, one constant each, so the kit, its screens and the tests
// agree on them. Each names the operation that refused ("Tweener.MoveTo: ...").

namespace Tween::Messages {

// Entry points.

// Value, colour and sound tweens, and their followers.

// Moves, path moves and facing.
inline constexpr const char* kFaceToNoWatchPoint =
    "Tweener.PrepareFaceTo: the table names no point or transform to face under 'watchpoint'";
inline constexpr const char* kPathMoveTooFewPoints =
    "Tweener.PreparePathMove: a path needs at least 2 points under 'waypoints'";
inline constexpr const char* kPathMoveMissingNode =
    "Tweener.PreparePathMove: a transform under 'waypoints' is null or destroyed";

// Scale, rotate, shake and recoil tweens.

// Screen fade and the tween-event component.

// Path drawing.

} // namespace Tween::Messages
