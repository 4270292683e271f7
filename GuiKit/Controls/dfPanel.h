#pragma once
// The plain container: one background item of an atlas; with ClipChildren its children are clipped to its area
// shrunk by its padding. It can size itself to its children and centre them as a block.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Render/dfAtlas.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Math/Color.h"

namespace GuiKit {

class dfPanel : public dfControl
{
    VELMO_SCRIPT("", dfPanel, dfControl)
    VELMO_FIELDS(managed::kFieldSerializeField, atlas, backgroundSprite, padding, backgroundColor)
    VELMO_PROPERTIES(Atlas, BackgroundSprite, BackgroundColor, Padding)
    VELMO_METHODS(SizeToChildren, CenterChildren)

    dfPanel();

    managed::Ref<dfAtlas> get_Atlas();
    void set_Atlas(managed::Ref<dfAtlas> value);
    managed::Ref<managed::String> get_BackgroundSprite() { return backgroundSprite; }
    void set_BackgroundSprite(managed::Ref<managed::String> value);
    VelmoEngine::Color32 get_BackgroundColor() { return backgroundColor; }
    void set_BackgroundColor(VelmoEngine::Color32 value);
    managed::Ref<VelmoEngine::RectOffset> get_Padding();
    void set_Padding(managed::Ref<VelmoEngine::RectOffset> value);

    // Size = the far corner of the children (from (0, 0)) plus the right and bottom padding.
    void SizeToChildren();
    // Moves the children as one block to the middle of the panel.
    void CenterChildren();

    // Overrides, in the base's slot order.
    void OnEnable() override;
    void OnRebuildRenderData() override;
    void OnLocalize() override;
    managed::Ref<PlaneArray> GetClippingPlanes() override;

    // Fields, serialized in this order.
    managed::Ref<dfAtlas> atlas;
    managed::Ref<managed::String> backgroundSprite;
    managed::Ref<VelmoEngine::RectOffset> padding;
    VelmoEngine::Color32 backgroundColor{255, 255, 255, 255};
};

} // namespace GuiKit
