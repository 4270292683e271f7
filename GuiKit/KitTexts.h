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



} // namespace GuiKit::KitTexts
