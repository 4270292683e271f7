#pragma once
// The resize handle: a small control inside another that resizes its parent while the left button drags it,
// moving the chosen edges with the pointer within the parent's minimum and maximum size.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfEventArgs.h"

#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/String.h"

#include <cstdint>

namespace GuiKit {

class dfResizeHandle : public dfControl
{
    VELMO_SCRIPT("", dfResizeHandle, dfControl)
    VELMO_FIELDS(managed::kFieldSerializeField, atlas, spriteName, edges)
    VELMO_FIELDS(managed::kFieldNotSerialized, mouseAnchorPos, startPosition, startSize, minEdgePos, maxEdgePos)
    VELMO_PROPERTIES(Atlas, SpriteName, Edges)

    // Managed "dfResizeHandle+Edge": the parent edges the handle moves. Left wins over right, top over bottom.
    enum class Edge : int32_t
    {
        None = 0,
        Left = 1,
        Right = 2,
        Top = 4,
        Bottom = 8,
    };
    static void DeclareEdge(managed::Image& image);

    dfResizeHandle();

    managed::Ref<dfAtlas> get_Atlas();
    void set_Atlas(managed::Ref<dfAtlas> value);
    managed::Ref<managed::String> get_SpriteName();
    void set_SpriteName(managed::Ref<managed::String> value);
    Edge get_Edges();
    void set_Edges(Edge value);

    // A handle of no size becomes 25 x 25 in its parent's lower-right corner, anchored there.
    void Start() override;

    // Without a parent control the pointer does nothing: there is nothing to resize.
    void OnMouseUp(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseDown(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseMove(managed::Ref<dfMouseEventArgs> args) override;

protected:
    void OnRebuildRenderData() override;

public:
    managed::Ref<dfAtlas> atlas;
    managed::Ref<managed::String> spriteName;
    Edge edges = static_cast<Edge>(10);
    // The drag state, captured on each mouse-down.
    VelmoEngine::Vector3 mouseAnchorPos;
    VelmoEngine::Vector3 startPosition;
    VelmoEngine::Vector2 startSize;
    VelmoEngine::Vector2 minEdgePos;
    VelmoEngine::Vector2 maxEdgePos;
};

} // namespace GuiKit
