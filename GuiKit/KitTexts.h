#pragma once
// The kit's own texts: observer messages ("On" + the event's name), log texts, default names. Each group keeps
// its texts in its section; a text whose length matters has it asserted beside it.

#include <string_view>

namespace GuiKit::KitTexts {

constexpr std::size_t Length(std::string_view text) { return text.size(); }

// ---- Base control: events and observer messages, log texts ----------------------------------------------



// ---- Render data, lists, atlas, fonts, helpers ------------------------------------------------------------
// Lists: parameter names and messages of the list's errors.
inline constexpr std::string_view kListItemsParameter = "items";
inline constexpr std::string_view kListIndexParameter = "index";
inline constexpr std::string_view kListComparisonParameter = "comparison";
inline constexpr std::string_view kListDestParameter = "dest";
inline constexpr std::string_view kListSourceRangeMessage = "sourceIndex";
inline constexpr std::string_view kListDestRangeMessage = "destIndex";
inline constexpr std::string_view kListEnumerationMessage =
    "dfList hands out no enumerators: loop over the indices 0 .. Count - 1, or over its backing array";
static_assert(Length(kListItemsParameter) == 5 && Length(kListIndexParameter) == 5);
static_assert(Length(kListComparisonParameter) == 10 && Length(kListDestParameter) == 4);
static_assert(Length(kListSourceRangeMessage) == 11 && Length(kListDestRangeMessage) == 9);
static_assert(Length(kListEnumerationMessage) == 96);
// Render data: the one-line summary, vertex, index, UV and colour counts.
inline constexpr std::string_view kRenderDataFormat = "V:{0} T:{1} U:{2} C:{3}";
static_assert(Length(kRenderDataFormat) == 23);
// Rectangles: x, y, xMax, yMax.
inline constexpr std::string_view kRectDebugFormat = "{0},{1} - {2},{3}";
static_assert(Length(kRectDebugFormat) == 17);
// The clipboard's copy buffer could not be reached.
inline constexpr std::string_view kClipboardMissingMessage =
    "The system copy buffer cannot be reached: the GUI utility has no copy buffer property to use.";
static_assert(Length(kClipboardMissingMessage) == 93);
// The engine font's shader and its missing-font failure.
inline constexpr std::string_view kEngineFontShaderName = "GuiKit/Fonts/Dynamic font shader, vertex colour and alpha";
static_assert(Length(kEngineFontShaderName) == 57);
inline constexpr std::string_view kEngineFontMissingMessage = "No base font is assigned to the font ";
// An atlas asked for its texture without a material.
inline constexpr std::string_view kAtlasWithoutMaterialMessage = "The atlas has no material, so it has no texture: ";



// ---- UI root, focus, modal stack, language table ----------------------------------------------------------



// ---- Sprites, interactive base, resize handle --------------------------------------------------------------



// ---- Scroll bar, slider, scroll panel, panel, flow layout ---------------------------------------------------



// ---- Label, list box, text box, progress bar ---------------------------------------------------------------



// ---- Button, check box, drag handle, dropdown, tabs --------------------------------------------------------
// The button's state message goes to its own object; the check, selection and open/close messages as named.
constexpr std::string_view kOnButtonStateChanged = "OnButtonStateChanged";
static_assert(Length(kOnButtonStateChanged) == 20);
constexpr std::string_view kOnCheckChanged = "OnCheckChanged";
static_assert(Length(kOnCheckChanged) == 14);
// A check box without a label reads this as its caption.
constexpr std::string_view kCheckboxNoLabel = "(no label here)";
static_assert(Length(kCheckboxNoLabel) == 15);
// The dropdown and both tab controls send the same selection message.
constexpr std::string_view kSelectedIndexMessage = "OnSelectedIndexChanged";
static_assert(Length(kSelectedIndexMessage) == 22);
constexpr std::string_view kOnDropdownOpen = "OnDropdownOpen";
static_assert(Length(kOnDropdownOpen) == 14);
constexpr std::string_view kOnDropdownClose = "OnDropdownClose";
static_assert(Length(kOnDropdownClose) == 15);
// The open list's object is the dropdown's name followed by this.
constexpr std::string_view kDropdownListSuffix = "_DropdownPopList";
static_assert(Length(kDropdownListSuffix) == 16);
// New pages and tabs are named by these followed by their number.
constexpr std::string_view kTabPagePrefix = "TabsPage_";
static_assert(Length(kTabPagePrefix) == 9);
constexpr std::string_view kTabButtonPrefix = "Tab_";
static_assert(Length(kTabButtonPrefix) == 4);



} // namespace GuiKit::KitTexts
