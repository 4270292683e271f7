#pragma once
// The UI kit's script image: every control, the root and the kit's shared types, declared once.

namespace managed { class Image; }

namespace GuiKit {

inline constexpr const char* kGuiKitImageName = "GuiKit";

// Declares the image (after the engine API's); idempotent. The player and the content builder call it.
void RegisterGuiKitImage();

// Each group of the kit declares its classes here, in this order (a class after the classes it names).
void DeclareControlCoreClasses(managed::Image& image);  // enumerations, event arguments, dfControl
void DeclareRenderClasses(managed::Image& image);       // lists, render data, atlas, fonts, helpers
void DeclareInputClasses(managed::Image& image);        // the input manager, dispatchers, touch sources
void DeclareRootClasses(managed::Image& image);         // dfGUIManager, the language table
void DeclareSpriteControls(managed::Image& image);      // sprites, the interactive base, the resize handle
void DeclareScrollControls(managed::Image& image);      // scroll bar, slider, scroll panel, panel, flow layout
void DeclareTextControls(managed::Image& image);        // label, list box, text box, progress bar
void DeclareInteractiveControls(managed::Image& image); // button, check box, drag handle, dropdown, tabs
void DeclareGestureClasses(managed::Image& image);      // the gesture state, base and gestures
void DeclareMarkupStyleClasses(managed::Image& image);  // markup style, borders and their enumerations
void DeclareMarkupElementClasses(managed::Image& image); // elements, text nodes, parser, tags
void DeclareMarkupBoxClasses(managed::Image& image);    // layout boxes, drawing boxes, the texture cache
void DeclareRichTextLabelClasses(managed::Image& image); // the rich-text label
void DeclareTweenClasses(managed::Image& image);        // easing styles and library, the playable base
void DeclareMemberRefClasses(managed::Image& image);    // member reference and handle, data source, frame clip
void DeclareBindingClasses(managed::Image& image);      // event, key and property bindings
void DeclareMemberTweenClasses(managed::Image& image);  // member tweens and the typed tweens
void DeclareTweenGroupClasses(managed::Image& image);   // tween group, trigger binder, frame-list tween
void DeclareAnimatedValueClasses(managed::Image& image); // animated values

} // namespace GuiKit
