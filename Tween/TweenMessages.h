#pragma once
// The texts of the errors the kit logs for bad input, one constant each, so the kit, its screens and the tests
// agree on them. Each names the operation that refused ("Tweener.MoveTo: ...").

namespace Tween::Messages {

// Entry points.

// Value, colour and sound tweens, and their followers.

// Moves, path moves and facing.

// Scale, rotate, shake and recoil tweens.

// Screen fade and the tween-event component.

// Path drawing.
// After the drawing operation's name: in the player, which has no editor handles.
inline constexpr const char* kHandleDrawingUnavailable = "handle drawing is not available; nothing is drawn";
// After the operation's name; the count follows.
inline constexpr const char* kDrawingNeedsTwoNodes = "a path needs at least 2 nodes to be drawn, got ";
// After the operation's name and "node <index> ".
inline constexpr const char* kDrawingNodeGone = "is null or destroyed; nothing is drawn";

} // namespace Tween::Messages
