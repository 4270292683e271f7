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

} // namespace Tween::Messages
