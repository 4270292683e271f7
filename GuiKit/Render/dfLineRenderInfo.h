#pragma once
// dfLineRenderInfo: one laid-out line of the dynamic-font renderer: the first and last token of the line (inclusive)
// and its size in pixels. Records come from one pool shared by every dynamic-font renderer: ResetPool (at any
// renderer's release) makes all of them free again, so a renderer's lines hold only until the next release.

#include <cstdint>

#include "Platform/Managed/Object.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfLineRenderInfo : public managed::Object
{
    VELMO_SCRIPT("", dfLineRenderInfo, managed::Object)
    VELMO_FIELDS(managed::kFieldPublic | managed::kFieldNotSerialized, StartOffset, EndOffset, LineWidth, LineHeight)
    VELMO_GETTERS(Length)
    VELMO_METHODS(Obtain, ResetPool)

public:
    // The next free record (one is appended first when at most one is left), with start, end and a line height
    // of 0; its width is the caller's to set.
    static managed::Ref<dfLineRenderInfo> Obtain(int32_t start, int32_t end);
    // Every record handed out is free again.
    static void ResetPool();
    // Records made so far (tests).
    static int32_t GetPoolSize();

    int32_t get_Length() const { return EndOffset - StartOffset + 1; }

    int32_t StartOffset = 0;  // the line's first token
    int32_t EndOffset = 0;    // its last token, inclusive
    float LineWidth = 0.0f;   // pixels
    float LineHeight = 0.0f;  // pixels
};

} // namespace GuiKit
