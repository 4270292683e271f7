#pragma once
// The single cursor record: the current and the requested default cursor
// (texture instance ID and hotspot) and whether it changed since the
// platform last applied it. Made zeroed on first use. Main thread only.
#include "Runtime/Core/Math/Vector2f.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;

struct CursorRecord
{
    SInt32 currentTexture = 0;
    Vector2f currentHotspot;
    SInt32 defaultTexture = 0;
    Vector2f defaultHotspot;
    bool changed = false;
};

CursorRecord& GetCursorRecord();

// Records the texture (its instance ID) and the hotspot as both the current
// and the default cursor and marks the cursor changed. A null texture
// changes nothing.
void SetDefaultCursor(Object* texture, float hotspotX, float hotspotY);
