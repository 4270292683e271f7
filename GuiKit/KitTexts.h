#pragma once
// The kit's own texts: observer messages ("On" + the event's name), log texts, default names. Each group keeps
// its texts in its section; a text whose length matters has it asserted beside it.

#include <string_view>

namespace GuiKit::KitTexts {

constexpr std::size_t Length(std::string_view text) { return text.size(); }

// ---- Base control: events and observer messages, log texts ----------------------------------------------



// ---- Render data, lists, atlas, fonts, helpers ------------------------------------------------------------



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
