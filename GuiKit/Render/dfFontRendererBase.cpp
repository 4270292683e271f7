/*
 * Gives a pooled renderer its tab stop list at construction and, in Reset, neutral values for the
 * per-use settings, so one user's font, colours or effects do not show in the next user's text.
 */
#include "GuiKit/Render/dfFontRendererBase.h"

#include "GuiKit/Render/dfAbstractFont.h"

namespace GuiKit {

dfFontRendererBase::dfFontRendererBase() : TabStops(managed::New<TabStopList>()) {}

dfFontRendererBase::~dfFontRendererBase() = default;

void dfFontRendererBase::Reset()
{
    // Dropping the reference keeps an idle renderer from holding the font alive.
    Font = nullptr;
    PixelRatio = 0.0f;
    TextScale = 1.0f;
    CharacterSpacing = 0;
    VectorOffset = VelmoEngine::Vector3();
    ProcessMarkup = false;
    WordWrap = false;
    MultiLine = false;
    OverrideMarkupColors = false;
    ColorizeSymbols = false;
    TextAlign = static_cast<dfTextAlignment>(0);
    DefaultColor = VelmoEngine::Color32(255, 255, 255, 255);
    BottomColor.reset();
    Opacity = 1.0f;
    Outline = false;
    Shadow = false;
}

} // namespace GuiKit
