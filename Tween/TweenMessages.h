#pragma once
// The texts of the errors the kit logs for bad input, one constant each, so the kit, its screens and the tests
// agree on them. Each names the operation that refused ("Tweener.MoveTo: ...").

namespace Tween::Messages {

// Entry points.

// Value, colour and sound tweens, and their followers.

// Moves, path moves and facing.

// Scale, rotate, shake and recoil tweens.

// Screen fade and the tween-event component.
inline constexpr const char* kEventNotFound = "TweenerEvent.GetEvent: no event named '%s' on '%s'";
inline constexpr const char* kEventObjectNull = "TweenerEvent.GetEvent: the object is null";
inline constexpr const char* kEventTypeUnknown = "TweenerEvent.StartEvent: no operation for the tween type %d";
inline constexpr const char* kEventOperationMissing = "TweenerEvent.StartEvent: the operation of '%s' is not available";

// Path drawing.

} // namespace Tween::Messages
