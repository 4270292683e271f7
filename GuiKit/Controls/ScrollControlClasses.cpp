/*
 * Registers the scroll panel's nested direction enum and then the scroll bar, slider, panel, flow
 * layout and scroll panel classes with the managed image.
 */
#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Controls/dfFlowLayout.h"
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Controls/dfScrollPanel.h"
#include "GuiKit/Controls/dfScrollbar.h"
#include "GuiKit/Controls/dfSlider.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// Scroll bar, slider, scroll panel, panel and flow layout.
void DeclareScrollControls(managed::Image& image)
{
    using Direction = dfScrollPanel::LayoutDirection;
    // Empty namespace and the outer+nested spelling: the enum is registered under the name a
    // managed nested type carries.
    managed::ClassBuilder<Direction>(image, "", "dfScrollPanel+LayoutDirection")
        .EnumValue("Horizontal", Direction::Horizontal)
        .EnumValue("Vertical", Direction::Vertical);
    managed::DeclareScriptClasses<dfScrollbar, dfSlider, dfPanel, dfFlowLayout, dfScrollPanel>(image);
}

} // namespace GuiKit
