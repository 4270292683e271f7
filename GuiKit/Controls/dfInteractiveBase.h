#pragma once
// The base of the controls the user presses, focuses and types into (button, dropdown, list box, text box): a
// background atlas item and colour that follow the control's state (normal, focused, disabled). Subclasses widen
// the states through GetBackgroundSprite and GetActiveColor and draw with RenderBackground.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfEventArgs.h"

#include "ScriptApi/Math/Color.h"
#include "ScriptApi/Math/Vector.h"
#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/String.h"

namespace GuiKit {

class dfInteractiveBase : public dfControl
{
    VELMO_SCRIPT("", dfInteractiveBase, dfControl)
    VELMO_FIELDS(managed::kFieldSerializeField, atlas, backgroundSprite, hoverSprite, disabledSprite, focusSprite)
    VELMO_PROPERTIES(Atlas, BackgroundSprite, DisabledSprite, FocusSprite, HoverSprite)
    VELMO_METHODS(get_CanFocus, CalculateMinimumSize, GetBackgroundSprite, GetActiveColor, RenderBackground,
        SetDefaultSize)

    dfInteractiveBase();

    // An empty atlas takes the root's default atlas (kept).
    managed::Ref<dfAtlas> get_Atlas();
    void set_Atlas(managed::Ref<dfAtlas> value);
    managed::Ref<managed::String> get_BackgroundSprite();
    // A control of size (0, 0) takes the item's size.
    void set_BackgroundSprite(managed::Ref<managed::String> value);
    managed::Ref<managed::String> get_DisabledSprite();
    void set_DisabledSprite(managed::Ref<managed::String> value);
    managed::Ref<managed::String> get_FocusSprite();
    void set_FocusSprite(managed::Ref<managed::String> value);
    // Drawn by the button in its hover state; not here.
    managed::Ref<managed::String> get_HoverSprite();
    void set_HoverSprite(managed::Ref<managed::String> value);

    // Enabled and visible: true whatever the focus and interactive flags; otherwise the base control's answer.
    bool get_CanFocus() override;

    VelmoEngine::Vector2 CalculateMinimumSize() override;
    void OnLostFocus(managed::Ref<dfFocusEventArgs> args) override;
    void OnGotFocus(managed::Ref<dfFocusEventArgs> args) override;
    void OnMouseLeave(managed::Ref<dfMouseEventArgs> args) override;
    void OnMouseEnter(managed::Ref<dfMouseEventArgs> args) override;

    // The item to draw: the disabled one while disabled, the focus one while focused, else the background one;
    // each falls back to the background item.
    virtual managed::Ref<dfAtlas::ItemInfo> GetBackgroundSprite();
    // Color, or DisabledColor for a disabled control without a disabled item.
    virtual VelmoEngine::Color32 GetActiveColor();
    // Appends the background to the render buffer, plain or nine-sliced; neither clears the buffer nor sets its
    // material.
    virtual void RenderBackground();

protected:
    // The item's size for a control of size (0, 0).
    void SetDefaultSize(managed::Ref<managed::String> spriteName);

public:
    managed::Ref<dfAtlas> atlas;
    managed::Ref<managed::String> backgroundSprite;
    managed::Ref<managed::String> hoverSprite;
    managed::Ref<managed::String> disabledSprite;
    managed::Ref<managed::String> focusSprite;
};

} // namespace GuiKit
