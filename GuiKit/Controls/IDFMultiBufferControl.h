#pragma once
// Controls that draw into more than one buffer (background and text) hand the UI root a list of them instead of
// their single render buffer.

#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfRenderData.h"
#include "ScriptApi/Math/Matrix4x4.h"
#include "ScriptApi/Rendering/Material.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/MemberLists.h"

#include <initializer_list>

namespace GuiKit {

class IDFMultiBufferControl
{
    VELMO_MEMBERS(IDFMultiBufferControl)
    VELMO_METHODS(RenderBuffers)

public:
    virtual ~IDFMultiBufferControl() = default;
    // The buffers in drawing order, or null when the control draws nothing.
    virtual managed::Ref<dfList<managed::Ref<dfRenderData>>> RenderBuffers() = 0;
};

// Between rebuilds only the control's transform moves: each listed buffer takes its matrix.
inline void MoveRenderBuffers(dfList<managed::Ref<dfRenderData>>& buffers, const VelmoEngine::Matrix4x4& matrix)
{
    for (int32_t i = 0; i < buffers.get_Count(); ++i)
        buffers.get_Item(i)->Transform = matrix;
}

// The start of a rebuild: the list holds the given buffers (a null one is left out) in order, each cleared, with
// the material and the control's matrix.
inline void ResetRenderBuffers(dfList<managed::Ref<dfRenderData>>& buffers,
                               std::initializer_list<managed::Ref<dfRenderData>> parts,
                               const managed::Ref<VelmoEngine::Material>& material, const VelmoEngine::Matrix4x4& matrix)
{
    buffers.Clear();
    for (const managed::Ref<dfRenderData>& buffer : parts)
    {
        if (!buffer)
            continue;
        buffer->Clear();
        buffer->Material = material;
        buffer->Transform = matrix;
        buffers.Add(buffer);
    }
}

} // namespace GuiKit
