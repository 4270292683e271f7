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

// Value controls' change message, one text for the scroll bar, the slider and the progress bar.
inline constexpr std::string_view kValueChangedMessage = "OnValueChanged";
static_assert(Length(kValueChangedMessage) == 14);
inline constexpr std::string_view kScrollPositionChangedMessage = "OnScrollPositionChanged";
static_assert(Length(kScrollPositionChangedMessage) == 23);
inline constexpr std::string_view kScrollPanelNoMainCamera =
    "No main camera in the scene; drag scrolling uses the UI root's camera";
static_assert(Length(kScrollPanelNoMainCamera) == 69);
// The flow layout's missing-panel error: kFlowLayoutNoPanelHead + type name + kFlowLayoutNoPanelTail.
inline constexpr std::string_view kFlowLayoutNoPanelHead = "The ";
static_assert(Length(kFlowLayoutNoPanelHead) == 4);
inline constexpr std::string_view kFlowLayoutNoPanelTail = " component requires a dfPanel component.";
static_assert(Length(kFlowLayoutNoPanelTail) == 40);


// ---- Label, list box, text box, progress bar ---------------------------------------------------------------



// ---- Button, check box, drag handle, dropdown, tabs --------------------------------------------------------



} // namespace GuiKit::KitTexts
