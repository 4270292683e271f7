#pragma once
// The built-in GUI skins: three process-wide slots, empty at start. Slot 0 is filled on first use from the
// built-in resource "GameSkin/GameSkin.guiskin" (a script component of the GUISkin script); 1 and 2 are never
// filled. Main thread.
class Object;

// The object slot index refers to (0 to 2), or null; slot 0 is looked up again while it does not resolve.
// Callers check the index (GetBuiltinSkin's script form refuses others).
Object* GetBuiltinSkin(int index);
// GetBuiltinSkin(0).
Object* GetDefaultSkin();

// Number of slots: valid indices are 0 to kBuiltinSkinCount - 1.
constexpr int kBuiltinSkinCount = 3;

// Empties the slots (tests, and a player shutting down its resources).
void ClearBuiltinSkins();
