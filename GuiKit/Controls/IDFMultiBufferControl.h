#pragma once
// Controls that draw into more than one buffer (background and text) hand the UI root a list of them instead of
// their single render buffer.

#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/Object.h"

namespace GuiKit {

class IDFMultiBufferControl
{
public:
    virtual ~IDFMultiBufferControl() = default;
    // The buffers in drawing order, or null when the control draws nothing.
    virtual managed::Ref<dfList<managed::Ref<dfRenderData>>> RenderBuffers() = 0;
};

} // namespace GuiKit
