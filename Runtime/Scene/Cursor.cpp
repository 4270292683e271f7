/*
 * Keeps one function-local cursor record, handed out by mutable reference, so callers share what
 * the setter writes.
 */
#include "Runtime/Scene/Cursor.h"

#include "Runtime/Core/BaseClasses/Object.h"

CursorRecord& GetCursorRecord()
{
    static CursorRecord record;
    return record;
}

void SetDefaultCursor(Object* texture, float hotspotX, float hotspotY)
{
    if (texture == nullptr)
        return;
    CursorRecord& record = GetCursorRecord();
    record.currentTexture = record.defaultTexture = texture->GetInstanceID();
    record.currentHotspot = record.defaultHotspot = Vector2f(hotspotX, hotspotY);
    // Set even when texture and hotspot are unchanged.
    record.changed = true;
}
