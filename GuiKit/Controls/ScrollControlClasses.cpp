#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Controls/dfFlowLayout.h"
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Controls/dfScrollPanel.h"
#include "GuiKit/Controls/dfScrollbar.h"
#include "GuiKit/Controls/dfSlider.h"
#include "GuiKit/KitTexts.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

namespace ScrollClassesLocal {
constexpr uint32_t kSaved = managed::kFieldSerializeField;
constexpr uint32_t kRuntime = managed::kFieldNotSerialized;
} // namespace ScrollClassesLocal

void dfFlowLayout::ScriptMembers(managed::ClassBuilder<dfFlowLayout>& c)
{
    using S = dfFlowLayout;
    c
        // The panel's child messages, received by name.
        .Method<&S::OnControlAdded>(KitTexts::kOnControlAdded)
        .Method<&S::OnControlRemoved>(KitTexts::kOnControlRemoved);
}

// Scroll bar, slider, scroll panel, panel and flow layout.
void DeclareScrollControls(managed::Image& image)
{
    using Direction = dfScrollPanel::LayoutDirection;
    managed::ClassBuilder<Direction>(image, "", "dfScrollPanel+LayoutDirection")
        .EnumValue("Horizontal", Direction::Horizontal)
        .EnumValue("Vertical", Direction::Vertical);
    managed::DeclareScriptClasses<dfScrollbar, dfSlider, dfPanel, dfFlowLayout, dfScrollPanel>(image);
}

} // namespace GuiKit
