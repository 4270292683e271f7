/*
 * Registers the style enumerations, the borders and the style in a managed image. The three
 * enumerations each pass their text names and C++ values to a builder; the two data types then
 * take their members from their own declarations through Members().
 */
#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Markup/dfMarkupStyle.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

// The style's enumerations before the style and borders that name them.
void DeclareMarkupStyleClasses(managed::Image& image)
{
    {
        using E = dfMarkupTextAlign;
        // The alias E is local to its block, so the same short name can serve each enumeration in
        // turn.
        managed::ClassBuilder<E>(image, "", "dfMarkupTextAlign")
            .EnumValue("Left", E::Left)
            .EnumValue("Right", E::Right)
            .EnumValue("Center", E::Center)
            .EnumValue("Justify", E::Justify);
    }
    {
        using E = dfMarkupVerticalAlign;
        managed::ClassBuilder<E>(image, "", "dfMarkupVerticalAlign")
            .EnumValue("Baseline", E::Baseline)
            .EnumValue("Top", E::Top)
            .EnumValue("Middle", E::Middle)
            .EnumValue("Bottom", E::Bottom);
    }
    {
        using E = dfMarkupTextDecoration;
        managed::ClassBuilder<E>(image, "", "dfMarkupTextDecoration")
            .EnumValue("None", E::None)
            .EnumValue("Underline", E::Underline)
            .EnumValue("Overline", E::Overline)
            .EnumValue("LineThrough", E::LineThrough);
    }
    managed::ClassBuilder<dfMarkupBorders>(image, "", "dfMarkupBorders").Members();
    // Declared last, after the enumerations and dfMarkupBorders, so their classes already exist
    // when its members are entered.
    managed::ClassBuilder<dfMarkupStyle>(image, "", "dfMarkupStyle").Members();
}

} // namespace GuiKit
