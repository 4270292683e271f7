#pragma once
// The kit's own texts: observer messages ("On" + the event's name), log texts, default names. Each group keeps
// its texts in its section; a text whose length matters has it asserted beside it.

#include <iterator>
#include <string_view>

namespace GuiKit::KitTexts {

constexpr std::size_t Length(std::string_view text) { return text.size(); }

// ---- Base control: events and observer messages, log texts ----------------------------------------------

// Observer messages of the base control: "On" + the event's name.
inline constexpr std::string_view kOnControlAdded = "OnControlAdded";
static_assert(Length(kOnControlAdded) == 14);
inline constexpr std::string_view kOnControlRemoved = "OnControlRemoved";
static_assert(Length(kOnControlRemoved) == 16);
inline constexpr std::string_view kOnGotFocus = "OnGotFocus";
static_assert(Length(kOnGotFocus) == 10);
inline constexpr std::string_view kOnEnterFocus = "OnEnterFocus";
static_assert(Length(kOnEnterFocus) == 12);
inline constexpr std::string_view kOnLostFocus = "OnLostFocus";
static_assert(Length(kOnLostFocus) == 11);
inline constexpr std::string_view kOnLeaveFocus = "OnLeaveFocus";
static_assert(Length(kOnLeaveFocus) == 12);
inline constexpr std::string_view kOnControlShown = "OnControlShown";
static_assert(Length(kOnControlShown) == 14);
inline constexpr std::string_view kOnControlHidden = "OnControlHidden";
static_assert(Length(kOnControlHidden) == 15);
inline constexpr std::string_view kOnSizeChanged = "OnSizeChanged";
static_assert(Length(kOnSizeChanged) == 13);
inline constexpr std::string_view kOnIsVisibleChanged = "OnIsVisibleChanged";
static_assert(Length(kOnIsVisibleChanged) == 18);
inline constexpr std::string_view kOnIsEnabledChanged = "OnIsEnabledChanged";
static_assert(Length(kOnIsEnabledChanged) == 18);
inline constexpr std::string_view kOnDragStart = "OnDragStart";
static_assert(Length(kOnDragStart) == 11);
inline constexpr std::string_view kOnDragEnd = "OnDragEnd";
static_assert(Length(kOnDragEnd) == 9);
inline constexpr std::string_view kOnDragDrop = "OnDragDrop";
static_assert(Length(kOnDragDrop) == 10);
inline constexpr std::string_view kOnDragEnter = "OnDragEnter";
static_assert(Length(kOnDragEnter) == 11);
inline constexpr std::string_view kOnDragLeave = "OnDragLeave";
static_assert(Length(kOnDragLeave) == 11);
inline constexpr std::string_view kOnDragOver = "OnDragOver";
static_assert(Length(kOnDragOver) == 10);
inline constexpr std::string_view kOnKeyPress = "OnKeyPress";
static_assert(Length(kOnKeyPress) == 10);
inline constexpr std::string_view kOnKeyDown = "OnKeyDown";
static_assert(Length(kOnKeyDown) == 9);
inline constexpr std::string_view kOnKeyUp = "OnKeyUp";
static_assert(Length(kOnKeyUp) == 7);
inline constexpr std::string_view kOnMultiTouch = "OnMultiTouch";
static_assert(Length(kOnMultiTouch) == 12);
inline constexpr std::string_view kOnMultiTouchEnd = "OnMultiTouchEnd";
static_assert(Length(kOnMultiTouchEnd) == 15);
inline constexpr std::string_view kOnMouseEnter = "OnMouseEnter";
static_assert(Length(kOnMouseEnter) == 12);
inline constexpr std::string_view kOnMouseMove = "OnMouseMove";
static_assert(Length(kOnMouseMove) == 11);
inline constexpr std::string_view kOnMouseHover = "OnMouseHover";
static_assert(Length(kOnMouseHover) == 12);
inline constexpr std::string_view kOnMouseLeave = "OnMouseLeave";
static_assert(Length(kOnMouseLeave) == 12);
inline constexpr std::string_view kOnMouseDown = "OnMouseDown";
static_assert(Length(kOnMouseDown) == 11);
inline constexpr std::string_view kOnMouseUp = "OnMouseUp";
static_assert(Length(kOnMouseUp) == 9);
inline constexpr std::string_view kOnMouseWheel = "OnMouseWheel";
static_assert(Length(kOnMouseWheel) == 12);
inline constexpr std::string_view kOnClick = "OnClick";
static_assert(Length(kOnClick) == 7);
inline constexpr std::string_view kOnDoubleClick = "OnDoubleClick";
static_assert(Length(kOnDoubleClick) == 13);
// The resolution message has no event.
inline constexpr std::string_view kOnResolutionChanged = "OnResolutionChanged";
static_assert(Length(kOnResolutionChanged) == 19);
// Log and error texts of the base control.
inline constexpr std::string_view kAddControlWithoutTransform = "Cannot add a control that has no transform.";
static_assert(Length(kAddControlWithoutTransform) == 43);
inline constexpr std::string_view kNoRootForPosition = "The control is not under a UI root.";
static_assert(Length(kNoRootForPosition) == 35);
inline constexpr std::string_view kNoTransformParent = "Cannot position a control whose transform has no parent.";
static_assert(Length(kNoTransformParent) == 56);
inline constexpr std::string_view kNoRootForCamera = "A control without a UI root has no camera to render with";
static_assert(Length(kNoRootForCamera) == 56);
inline constexpr std::string_view kNotAControlType = "The type is not a control type.";
inline constexpr std::string_view kPrefabWithoutControl = "The prefab carries no control.";
inline constexpr std::string_view kEventNotACallbackList = "The field is not a callback list.";
// The anchor layout's text form: owner's parent name, owner name, margins.
inline constexpr std::string_view kLayoutWithoutOwner = "AnchorLayout (none)";
static_assert(Length(kLayoutWithoutOwner) == 19);
inline constexpr std::string_view kLayoutFormat = "{0}.{1} - {2}";
static_assert(Length(kLayoutFormat) == 13);
inline constexpr std::string_view kLayoutWithoutParent = "(root)";
static_assert(Length(kLayoutWithoutParent) == 6);
inline constexpr std::string_view kMarginsFormat = "Left: {0}, Top: {1}, Right: {2}, Bottom: {3}.";
static_assert(Length(kMarginsFormat) == 45);
inline constexpr std::string_view kKeyEventFormat = "Key: {0}, Control: {1}, Shift: {2}, Alt: {3}";
static_assert(Length(kKeyEventFormat) == 44);
// A pivot value outside the enumeration: first text, the type's name, second text, the value.
inline constexpr std::string_view kPivotOutOfRangeStart = "Unknown value of ";
inline constexpr std::string_view kPivotOutOfRangeMiddle = ": ";

// ---- Render data, lists, atlas, fonts, helpers ------------------------------------------------------------
// Lists: parameter names and messages of the list's errors.
inline constexpr std::string_view kListItemsParameter = "items";
inline constexpr std::string_view kListIndexParameter = "index";
inline constexpr std::string_view kListDestParameter = "dest";
inline constexpr std::string_view kListSourceRangeMessage = "sourceIndex";
inline constexpr std::string_view kListDestRangeMessage = "destIndex";
inline constexpr std::string_view kListEnumerationMessage =
    "dfList hands out no enumerators: loop over the indices 0 .. Count - 1, or over its backing array";
static_assert(Length(kListItemsParameter) == 5 && Length(kListIndexParameter) == 5);
static_assert(Length(kListDestParameter) == 4);
static_assert(Length(kListSourceRangeMessage) == 11 && Length(kListDestRangeMessage) == 9);
static_assert(Length(kListEnumerationMessage) == 96);
// The comparison sort's parameter, and the pooled enumerator's error once it reached its end or was released.
inline constexpr std::string_view kListComparisonParameter = "comparison";
inline constexpr std::string_view kListSpentEnumeratorMessage = "The enumerator is no longer valid";
static_assert(Length(kListComparisonParameter) == 10 && Length(kListSpentEnumeratorMessage) == 33);
// Render data: the one-line summary, vertex, index, UV and colour counts.
inline constexpr std::string_view kRenderDataFormat = "V:{0} T:{1} U:{2} C:{3}";
static_assert(Length(kRenderDataFormat) == 23);
// Rectangles: x, y, xMax, yMax.
inline constexpr std::string_view kRectDebugFormat = "{0},{1} - {2},{3}";
static_assert(Length(kRectDebugFormat) == 17);
// The engine font's shader, looked up by name on first use.
inline constexpr std::string_view kEngineFontShaderName = "GuiKit/Fonts/Dynamic font shader, vertex colour and alpha";
static_assert(Length(kEngineFontShaderName) == 57);
// Engine font and its renderer: a glyph request without a base font (the font's name follows), a dynamic-font
// renderer given a font of another kind.
inline constexpr std::string_view kEngineFontWithoutBaseFont = "The engine font has no base font to draw with: ";
inline constexpr std::string_view kDynamicRendererWithoutEngineFont =
    "The dynamic-font renderer draws with an engine font only";
// An atlas asked for its texture without a material.
inline constexpr std::string_view kAtlasWithoutMaterialMessage = "The atlas has no material, so it has no texture: ";

// ---- Clip regions, material cache ---------------------------------------------------------------------------
// Lookup of a null material.
inline constexpr std::string_view kMaterialCacheNullMaterial = "Material cache: null material";
static_assert(Length(kMaterialCacheNullMaterial) == 29);
// A clone's name: the source's name, the clone's number (2 for the first clone).
inline constexpr std::string_view kMaterialCloneNameFormat = "{0} (Copy {1})";
static_assert(Length(kMaterialCloneNameFormat) == 14);
// The UI camera set-up on a game object without a camera.
inline constexpr std::string_view kCameraSetupWithoutCamera = "dfUICameraSetup: no camera on this game object";

// ---- UI root, focus, modal stack, language table ----------------------------------------------------------

// The two modal-stack errors.
constexpr std::string_view kPushModalNull = "dfGUIManager.PushModal: the modal control is null";
constexpr std::string_view kPopModalEmpty = "dfGUIManager.PopModal: the modal stack is empty";
// Hosting a type that is no control, or a prefab without one.
constexpr std::string_view kAddControlNotAControl = "dfGUIManager.AddControl: the type is not a control type";
constexpr std::string_view kAddPrefabNoControl = "dfGUIManager.AddPrefab: the prefab carries no control";
// Taking a null control below the root.
constexpr std::string_view kAddControlNull = "dfGUIManager.AddControl: the control is null";

// The root's mesh, render pass and resolution.
// Initialize without a render camera (logged every frame until one is set).
inline constexpr std::string_view kRootWithoutCamera = "dfGUIManager: the UI root has no camera";
static_assert(Length(kRootWithoutCamera) == 39);
// A render pass of a root whose meshes are missing.
inline constexpr std::string_view kRootWithoutMeshes = "dfGUIManager.Render: the UI root has no meshes yet";
static_assert(Length(kRootWithoutMeshes) == 50);
// Clip regions left on the stack at the end of a pass.
inline constexpr std::string_view kClipStackUnbalanced = "Unbalanced clip stack after a pass";
static_assert(Length(kClipStackUnbalanced) == 34);
// A master buffer the mesh cannot hold (once per root); the previous mesh stays.
inline constexpr std::string_view kMasterBufferTooLarge =
    "dfGUIManager.Render: the UI has more than 65000 vertices; the previous mesh is kept";
// Design heights and UI scales of 0 or below, set or loaded; the old value stays.
inline constexpr std::string_view kFixedHeightRefused = "dfGUIManager.FixedHeight must be above 0; kept ";
inline constexpr std::string_view kUIScaleRefused = "dfGUIManager.UIScale must be above 0; kept ";
// The lower-case start of a graphics device version that gets the half-pixel offset.
inline constexpr std::string_view kHalfPixelDevicePrefix = "direct";
static_assert(Length(kHalfPixelDevicePrefix) == 6);

// ---- Sprites, interactive base, resize handle --------------------------------------------------------------
constexpr std::string_view kOnSpriteNameChanged = "OnSpriteNameChanged";
static_assert(Length(kOnSpriteNameChanged) == 19);
// dfSprite.ToString: the object's name, then the sprite name.
constexpr const char* kSpriteToStringFormat = "{0} ({1})";
static_assert(Length(kSpriteToStringFormat) == 9);
constexpr std::string_view kOnTextureChanged = "OnTextureChanged";
static_assert(Length(kOnTextureChanged) == 16);
// The texture sprite's default material: its shader, the error when that is missing, the material's name, and
// the suffix of each render copy's name.
constexpr std::string_view kTextureSpriteShader = "GuiKit/Unlit Transparent Color";
static_assert(Length(kTextureSpriteShader) == 30);
constexpr std::string_view kTextureSpriteShaderMissing = "Texture sprite shader missing";
static_assert(Length(kTextureSpriteShaderMissing) == 29);
constexpr std::string_view kTextureSpriteMaterialName = "Texture Sprite Default";
static_assert(Length(kTextureSpriteMaterialName) == 22);
constexpr std::string_view kRenderMaterialSuffix = " (Copy)";
static_assert(Length(kRenderMaterialSuffix) == 7);
constexpr std::string_view kDownloadErrorPrefix = "Download sprite: ";
constexpr std::string_view kTileSpriteItemWithoutSize = "Tile sprite: the item has no pixel size; nothing drawn";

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

// Text changes of the label and the text box.
inline constexpr std::string_view kTextChangedMessage = "OnTextChanged";
static_assert(Length(kTextChangedMessage) == 13);
// A new label's text.
inline constexpr std::string_view kLabelDefaultText = "Label";
static_assert(Length(kLabelDefaultText) == 5);
// The label's text setter turns the written escapes into the characters.
inline constexpr std::u16string_view kLabelTabEscape = u"\\t";
inline constexpr std::u16string_view kTabText = u"\t";
inline constexpr std::u16string_view kLabelNewLineEscape = u"\\n";
inline constexpr std::u16string_view kNewLineText = u"\n";
static_assert(kLabelTabEscape.size() == 2 && kLabelNewLineEscape.size() == 2);
// The text box is one line: a tab written through its text becomes a space.
inline constexpr char16_t kTextboxReplacedCharacter = u'\t';
inline constexpr char16_t kTextboxReplacement = u' ';
static_assert(kTabText[0] == kTextboxReplacedCharacter);
inline constexpr std::string_view kDefaultPasswordCharacter = "*";
static_assert(Length(kDefaultPasswordCharacter) == 1);
inline constexpr std::string_view kTextSubmittedMessage = "OnTextSubmitted";
static_assert(Length(kTextSubmittedMessage) == 15);
inline constexpr std::string_view kTextCancelledMessage = "OnTextCancelled";
static_assert(Length(kTextCancelledMessage) == 15);
// The list box's selection (up the hierarchy) and click (its own object).
inline constexpr std::string_view kSelectedIndexChangedMessage = "OnSelectedIndexChanged";
static_assert(Length(kSelectedIndexChangedMessage) == 22);
inline constexpr std::string_view kItemClickedMessage = "OnItemClicked";
static_assert(Length(kItemClickedMessage) == 13);
// The progress bar sends the scroll bar's value-changed message (kValueChangedMessage, above).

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

// ---- Language table, string helpers -------------------------------------------------------------------------

// A system-language value outside the engine's table; the value follows.
inline constexpr std::string_view kUnknownSystemLanguage = "Unknown system language: ";
static_assert(Length(kUnknownSystemLanguage) == 25);
// dfStringExtensions.SubstringFromMarker answers the text from this marker on (case ignored).
inline constexpr std::u16string_view kSubstringMarker = u"assets/";
static_assert(kSubstringMarker.size() == 7);

// ---- Text tokens, colour names, bitmap font and its text renderer ------------------------------------------
// The two tags the markup tokenizer knows, in the order its name test tries them.
inline constexpr std::string_view kColorTagName = "color";
static_assert(Length(kColorTagName) == 5);
inline constexpr std::string_view kSpriteTagName = "sprite";
static_assert(Length(kSpriteTagName) == 6);
// A colour value starting with this is hexadecimal.
inline constexpr char16_t kHexColorPrefix = u'#';
// The named colours, lower case, in the order the table is filled.
inline constexpr std::string_view kColorNameKeys[] = {"aqua", "black", "blue", "cyan", "fuchsia", "gray",
    "green", "lime", "magenta", "maroon", "navy", "olive", "orange", "purple", "red", "silver", "teal", "white",
    "yellow"};
static_assert(std::size(kColorNameKeys) == 19);
static_assert(Length(kColorNameKeys[0]) == 4 && Length(kColorNameKeys[1]) == 5 && Length(kColorNameKeys[2]) == 4 &&
              Length(kColorNameKeys[3]) == 4 && Length(kColorNameKeys[4]) == 7 && Length(kColorNameKeys[5]) == 4 &&
              Length(kColorNameKeys[6]) == 5 && Length(kColorNameKeys[7]) == 4 && Length(kColorNameKeys[8]) == 7 &&
              Length(kColorNameKeys[9]) == 6 && Length(kColorNameKeys[10]) == 4 && Length(kColorNameKeys[11]) == 5 &&
              Length(kColorNameKeys[12]) == 6 && Length(kColorNameKeys[13]) == 6 && Length(kColorNameKeys[14]) == 3 &&
              Length(kColorNameKeys[15]) == 6 && Length(kColorNameKeys[16]) == 4 && Length(kColorNameKeys[17]) == 5 &&
              Length(kColorNameKeys[18]) == 6);
// The bitmap-font renderer meeting a sprite tag that names no sprite.
inline constexpr std::string_view kSpriteTagWithoutName = "A sprite tag needs the sprite's name: [sprite name]";

// ---- Gestures: messages to the gesture's own game object, "On" + the event's name ------------------------------
inline constexpr std::string_view kOnTapGesture = "OnTapGesture";
static_assert(Length(kOnTapGesture) == 12);
inline constexpr std::string_view kOnDoubleTapGesture = "OnDoubleTapGesture";
static_assert(Length(kOnDoubleTapGesture) == 18);
inline constexpr std::string_view kOnFlickGesture = "OnFlickGesture";
static_assert(Length(kOnFlickGesture) == 14);
inline constexpr std::string_view kOnHoldGestureStart = "OnHoldGestureStart";
static_assert(Length(kOnHoldGestureStart) == 18);
inline constexpr std::string_view kOnHoldGestureEnd = "OnHoldGestureEnd";
static_assert(Length(kOnHoldGestureEnd) == 16);
inline constexpr std::string_view kOnPanGestureStart = "OnPanGestureStart";
static_assert(Length(kOnPanGestureStart) == 17);
inline constexpr std::string_view kOnPanGestureMove = "OnPanGestureMove";
static_assert(Length(kOnPanGestureMove) == 16);
inline constexpr std::string_view kOnPanGestureEnd = "OnPanGestureEnd";
static_assert(Length(kOnPanGestureEnd) == 15);
inline constexpr std::string_view kOnResizeGestureStart = "OnResizeGestureStart";
static_assert(Length(kOnResizeGestureStart) == 20);
inline constexpr std::string_view kOnResizeGestureUpdate = "OnResizeGestureUpdate";
static_assert(Length(kOnResizeGestureUpdate) == 21);
inline constexpr std::string_view kOnResizeGestureEnd = "OnResizeGestureEnd";
static_assert(Length(kOnResizeGestureEnd) == 18);
inline constexpr std::string_view kOnRotateGestureStart = "OnRotateGestureStart";
static_assert(Length(kOnRotateGestureStart) == 20);
inline constexpr std::string_view kOnRotateGestureUpdate = "OnRotateGestureUpdate";
static_assert(Length(kOnRotateGestureUpdate) == 21);
inline constexpr std::string_view kOnRotateGestureEnd = "OnRotateGestureEnd";
static_assert(Length(kOnRotateGestureEnd) == 18);
// ---- Touch dispatch ---------------------------------------------------------------------------------------------

// The touch dispatcher's frame without its root, camera or touch source.
inline constexpr std::string_view kTouchProcessMissingPiece =
    "TouchInputManager.Process: the root transform, camera and touch source must not be null";

// ---- Input manager -----------------------------------------------------------------------------------------
// The navigation axes: the engine's default horizontal and vertical axes.
inline constexpr std::string_view kDefaultHorizontalAxis = "Horizontal";
static_assert(Length(kDefaultHorizontalAxis) == 10);
inline constexpr std::string_view kDefaultVerticalAxis = "Vertical";
static_assert(Length(kDefaultVerticalAxis) == 8);

// ---- Mouse input dispatch ----------------------------------------------------------------------------------
// The wheel axis the mouse dispatcher reads: the engine's default scroll-wheel axis (Runtime/Scene/InputManager.cpp).
inline constexpr std::string_view kMouseWheelAxis = "Mouse ScrollWheel";
static_assert(Length(kMouseWheelAxis) == 17);

// ---- Markup: tags, attributes, keywords, entities, patterns, messages ---------------------------------------

// Tag names (CSS 2.1 / HTML); br and img are always self-closing.
inline constexpr std::u16string_view kTagSpan = u"span";
inline constexpr std::u16string_view kTagAnchor = u"a";
inline constexpr std::u16string_view kTagUnorderedList = u"ul";
inline constexpr std::u16string_view kTagOrderedList = u"ol";
inline constexpr std::u16string_view kTagListItem = u"li";
inline constexpr std::u16string_view kTagParagraph = u"p";
inline constexpr std::u16string_view kTagBold = u"b";
inline constexpr std::u16string_view kTagHeadings[] = {u"h1", u"h2", u"h3", u"h4", u"h5", u"h6"};
inline constexpr std::u16string_view kTagItalic = u"i";
inline constexpr std::u16string_view kTagPreformatted = u"pre";
inline constexpr std::u16string_view kTagLineBreak = u"br";
inline constexpr std::u16string_view kTagImage = u"img";
inline constexpr std::u16string_view kTagFont = u"font";
static_assert(kTagSpan.size() == 4 && kTagAnchor.size() == 1 && kTagUnorderedList.size() == 2 &&
              kTagOrderedList.size() == 2 && kTagListItem.size() == 2 && kTagParagraph.size() == 1 &&
              kTagBold.size() == 1 && kTagItalic.size() == 1 && kTagPreformatted.size() == 3 &&
              kTagLineBreak.size() == 2 && kTagImage.size() == 3 && kTagFont.size() == 4);
static_assert(std::size(kTagHeadings) == 6 && kTagHeadings[0].size() == 2 && kTagHeadings[5].size() == 2);

// Attribute names (CSS 2.1 property names where CSS has one).
inline constexpr std::u16string_view kAttrFont = u"font";
inline constexpr std::u16string_view kAttrFontFamily = u"font-family";
inline constexpr std::u16string_view kAttrStyle = u"style";
inline constexpr std::u16string_view kAttrFontStyle = u"font-style";
inline constexpr std::u16string_view kAttrSize = u"size";
inline constexpr std::u16string_view kAttrFontSize = u"font-size";
inline constexpr std::u16string_view kAttrColor = u"color";
inline constexpr std::u16string_view kAttrAlign = u"align";
inline constexpr std::u16string_view kAttrTextAlign = u"text-align";
inline constexpr std::u16string_view kAttrVAlign = u"valign";
inline constexpr std::u16string_view kAttrVerticalAlign = u"vertical-align";
inline constexpr std::u16string_view kAttrLineHeight = u"line-height";
inline constexpr std::u16string_view kAttrTextDecoration = u"text-decoration";
inline constexpr std::u16string_view kAttrBackground = u"background";
inline constexpr std::u16string_view kAttrBackgroundColor = u"background-color";
inline constexpr std::u16string_view kAttrMargin = u"margin";
inline constexpr std::u16string_view kAttrPadding = u"padding";
inline constexpr std::u16string_view kAttrSource = u"src";
inline constexpr std::u16string_view kAttrWidth = u"width";
inline constexpr std::u16string_view kAttrHeight = u"height";
inline constexpr std::u16string_view kAttrHRef = u"href";
// The font tag's two font-name attributes.
inline constexpr std::u16string_view kAttrFontName = u"name";
inline constexpr std::u16string_view kAttrFontFace = u"face";
static_assert(kAttrFont.size() == 4 && kAttrFontFamily.size() == 11 && kAttrStyle.size() == 5 &&
              kAttrFontStyle.size() == 10 && kAttrSize.size() == 4 && kAttrFontSize.size() == 9 &&
              kAttrColor.size() == 5 && kAttrAlign.size() == 5 && kAttrTextAlign.size() == 10 &&
              kAttrVAlign.size() == 6 && kAttrVerticalAlign.size() == 14 && kAttrLineHeight.size() == 11 &&
              kAttrTextDecoration.size() == 15 && kAttrBackground.size() == 10 &&
              kAttrBackgroundColor.size() == 16 && kAttrMargin.size() == 6 && kAttrPadding.size() == 7 &&
              kAttrSource.size() == 3 && kAttrWidth.size() == 5 && kAttrHeight.size() == 6 && kAttrHRef.size() == 4 &&
              kAttrFontName.size() == 4 && kAttrFontFace.size() == 4);

// Keywords (CSS 2.1 values), compared case-sensitively with the whole value.
inline constexpr std::u16string_view kKeywordUnderline = u"underline";
inline constexpr std::u16string_view kKeywordOverline = u"overline";
inline constexpr std::u16string_view kKeywordLineThrough = u"line-through";
inline constexpr std::u16string_view kKeywordTop = u"top";
inline constexpr std::u16string_view kKeywordMiddle = u"middle";
inline constexpr std::u16string_view kKeywordCenter = u"center";
inline constexpr std::u16string_view kKeywordBottom = u"bottom";
inline constexpr std::u16string_view kKeywordRight = u"right";
inline constexpr std::u16string_view kKeywordJustify = u"justify";
inline constexpr std::u16string_view kKeywordNormal = u"normal";
inline constexpr std::u16string_view kKeywordBold = u"bold";
inline constexpr std::u16string_view kKeywordItalic = u"italic";
static_assert(kKeywordUnderline.size() == 9 && kKeywordOverline.size() == 8 && kKeywordLineThrough.size() == 12 &&
              kKeywordTop.size() == 3 && kKeywordMiddle.size() == 6 && kKeywordCenter.size() == 6 &&
              kKeywordBottom.size() == 6 && kKeywordRight.size() == 5 && kKeywordJustify.size() == 7 &&
              kKeywordNormal.size() == 6 && kKeywordBold.size() == 4 && kKeywordItalic.size() == 6);

// Sizes, list markers, remote images.
inline constexpr std::u16string_view kPixelSuffix = u"px";
inline constexpr char16_t kPercentSign = u'%';
inline constexpr std::u16string_view kBulletText = u"\u2022";
inline constexpr std::u16string_view kNumberSuffix = u".";
inline constexpr std::u16string_view kRemoteScheme = u"http://";
static_assert(kPixelSuffix.size() == 2 && kBulletText.size() == 1 && kNumberSuffix.size() == 1 &&
              kRemoteScheme.size() == 7);

// Character entities in table order, with their replacements (U+00A0 last).
inline constexpr std::u16string_view kEntityNames[] = {u"&nbsp;", u"&quot;", u"&amp;", u"&lt;", u"&gt;", u"&#39;",
                                                       u"&trade;", u"&copy;", u"\u00A0"};
inline constexpr char16_t kEntityChars[] = {u' ', u'"', u'&', u'<', u'>', u'\'', u'\u2122', u'\u00A9', u' '};
static_assert(std::size(kEntityNames) == 9 && std::size(kEntityChars) == 9);
static_assert(kEntityNames[0].size() == 6 && kEntityNames[1].size() == 6 && kEntityNames[2].size() == 5 &&
              kEntityNames[3].size() == 4 && kEntityNames[4].size() == 4 && kEntityNames[5].size() == 5 &&
              kEntityNames[6].size() == 7 && kEntityNames[7].size() == 6 && kEntityNames[8].size() == 1);

// The parser's patterns (ignore case, explicit capture, culture invariant) and their group names; the end-tag
// opener and the self-closing closer of the tag syntax; the whitespace-run pattern of text and borders.
inline constexpr std::u16string_view kTagPattern = uR"(</?(?<tag>[a-z][a-z0-9\-]*)(?<attr>(\s+[^<>]*?)?)\s*/?>)";
inline constexpr std::u16string_view kAttributePattern =
    uR"((?<=^|\s)(?<key>[a-z_][a-z0-9_\-:.]*)\s*=\s*(?<value>"[^"]*("|$)|'[^']*('|$)|[^\s"'<>=`]+))";
inline constexpr std::u16string_view kStylePattern = uR"((?<key>[a-z\-]+)\s*:\s*(?<value>[^;]*?)\s*(;|$))";
inline constexpr std::u16string_view kTagGroup = u"tag";
inline constexpr std::u16string_view kAttrGroup = u"attr";
inline constexpr std::u16string_view kKeyGroup = u"key";
inline constexpr std::u16string_view kValueGroup = u"value";
inline constexpr std::u16string_view kEndTagOpener = u"</";
inline constexpr std::u16string_view kClosedTagCloser = u"/>";
inline constexpr char16_t kTagOpen = u'<';
inline constexpr char16_t kTagClose = u'>';
inline constexpr char16_t kTagSlash = u'/';
inline constexpr std::u16string_view kWhitespacePattern = uR"(\s+)";
static_assert(kTagPattern.size() == 55 && kAttributePattern.size() == 90 && kStylePattern.size() == 47);
static_assert(kTagGroup.size() == 3 && kAttrGroup.size() == 4 && kKeyGroup.size() == 3 && kValueGroup.size() == 5);
static_assert(kEndTagOpener.size() == 2 && kClosedTagCloser.size() == 2 && kWhitespacePattern.size() == 3);
// An attribute's text form (name, value) and the borders' (top, right, left, bottom).
inline constexpr std::string_view kAttributeFormat = "{0}=\"{1}\"";
inline constexpr std::string_view kBordersFormat = "[T:{0},R:{1},L:{2},B:{3}]";
static_assert(Length(kAttributeFormat) == 9 && Length(kBordersFormat) == 25);
// Tags nested deeper than this are taken as self-closing: parse, layout and release recurse once per level.
inline constexpr int kMaxMarkupDepth = 256;

// Layout and box messages.
inline constexpr std::string_view kNoContainingBlock = "No containing block found.";
inline constexpr std::string_view kUnknownAlignPrefix = "Text align '";
inline constexpr std::string_view kUnknownAlignSuffix = "' is not supported.";
inline constexpr std::string_view kMissingMarkupSprite = "Missing sprite in markup atlas: ";
inline constexpr std::string_view kImageWithoutOwner = "No owner for image ";
static_assert(Length(kNoContainingBlock) == 26 && Length(kUnknownAlignPrefix) == 12 &&
              Length(kUnknownAlignSuffix) == 19 && Length(kMissingMarkupSprite) == 32 &&
              Length(kImageWithoutOwner) == 19);
// The texture box draws with the texture sprite's shader, message and material name (above).

// Rich-text label: default text and observer messages.
inline constexpr std::string_view kRichTextDefaultText = "Rich Text Label";
inline constexpr std::string_view kOnScrollPositionChanged = "OnScrollPositionChanged";
inline constexpr std::string_view kOnLinkClicked = "OnLinkClicked";
static_assert(Length(kRichTextDefaultText) == 15 &&
              Length(kOnScrollPositionChanged) == 23 && Length(kOnLinkClicked) == 13);
// The text message is the label's kTextChangedMessage, the wheel message the base control's kOnMouseWheel.

// Tweens and tween groups: notification messages (groups send the same four) and the playable's text form.
inline constexpr std::string_view kTweenStarted = "TweenStarted";
inline constexpr std::string_view kTweenStopped = "TweenStopped";
inline constexpr std::string_view kTweenPaused = "TweenPaused";
inline constexpr std::string_view kTweenResumed = "TweenResumed";
inline constexpr std::string_view kTweenReset = "TweenReset";
inline constexpr std::string_view kTweenCompleted = "TweenCompleted";
static_assert(Length(kTweenStarted) == 12 && Length(kTweenStopped) == 12 && Length(kTweenPaused) == 11 &&
              Length(kTweenResumed) == 12 && Length(kTweenReset) == 10 && Length(kTweenCompleted) == 14);
inline constexpr std::string_view kTweenTextSeparator = " - ";
static_assert(Length(kTweenTextSeparator) == 3);
// Frame-list tween messages.
inline constexpr std::string_view kAnimationStarted = "AnimationStarted";
inline constexpr std::string_view kAnimationStopped = "AnimationStopped";
inline constexpr std::string_view kAnimationPaused = "AnimationPaused";
inline constexpr std::string_view kAnimationResumed = "AnimationResumed";
inline constexpr std::string_view kAnimationReset = "AnimationReset";
inline constexpr std::string_view kAnimationCompleted = "AnimationCompleted";

// ---- Member references, member handles and data sources (Markup/Bindings/dfMemberRef.h, dfDataSource.h).
// Member reference: the member-type and handle errors, the missing-member format (type name, separator, member
// name), the text form and its two placeholders.
inline constexpr std::string_view kMemberTypeInvalidKind = "Invalid member type: ";
inline constexpr std::string_view kMissingMemberFormat = "Missing {0}{1}{2}.";
inline constexpr std::string_view kMemberSeparator = ".";
inline constexpr std::string_view kHandleKindPrefix = "Member ";
inline constexpr std::string_view kHandleKindSuffix = " is neither a field nor a property here";
inline constexpr std::string_view kMemberRefFormat = "{0}.{1}";
inline constexpr std::string_view kMissingComponentType = "[Missing ComponentType]";
inline constexpr std::string_view kMissingMemberName = "[Missing MemberName]";
static_assert(Length(kMemberTypeInvalidKind) == 21 && Length(kMissingMemberFormat) == 18 &&
              Length(kMemberSeparator) == 1 && Length(kHandleKindPrefix) == 7 && Length(kHandleKindSuffix) == 39 &&
              Length(kMemberRefFormat) == 7 && Length(kMissingComponentType) == 23 &&
              Length(kMissingMemberName) == 20);
// Member handle: no such member (then the name; the runtime's argument error has no parameter name to carry); a
// property read without a public getter (then the name).
inline constexpr std::string_view kNoPublicInstanceMember = "The object has no public field or property ";
inline constexpr std::string_view kNoPublicGetter = "Property has no public get accessor: ";
static_assert(Length(kNoPublicInstanceMember) == 43);
// Data source: no class of the data type name (then the name); the data-source binding's error (two references'
// text forms) and text form (source type and member, target type and member; the placeholder for a missing one);
// the retired binding's start-up error and text form (component type name, member name).
inline constexpr std::string_view kDataTypeNotFound = "dfDataSource: no script class found for data type: ";
inline constexpr std::string_view kDataSourceBindingError = "Data-source binding is misconfigured: source {0} target {1}";
inline constexpr std::string_view kDataSourceBindingFormat = "Data {0}.{1} -> {2}.{3}";
inline constexpr std::string_view kBindingPlaceholder = "[none]";
inline constexpr std::string_view kRetiredBindingError = "This binding component is retired; use a dfDataSourceBinding.";
inline constexpr std::string_view kRetiredBindingFormat =
    "Retired binding of {0}.{1}: replace it with one dfDataSourceBinding now";
static_assert(Length(kDataTypeNotFound) == 51 && Length(kDataSourceBindingError) == 59 &&
              Length(kDataSourceBindingFormat) == 23 && Length(kBindingPlaceholder) == 6 &&
              Length(kRetiredBindingError) == 61 && Length(kRetiredBindingFormat) == 71);
// The game's script image: the data source looks for its data type there after the kit's own image.
inline constexpr std::string_view kGameImageName = "DemoScripts";


// ---- Event, key and property bindings (Markup/Bindings/dfEventBinding.h, dfMemberBinding.h).
// A binding's text form: source type, source member, target type, target member; a missing component or name.
inline constexpr std::string_view kBindingTextFormat = "Bind {0}.{1} to {2}.{3}";
static_assert(Length(kBindingTextFormat) == 23);
inline constexpr std::string_view kBindingMissingPart = "[none]";
static_assert(Length(kBindingMissingPart) == 6);
// dfEventBinding: invalid references (both text forms), a target method not found (then the target's type name,
// kBindingNameSeparator and the member name), constant arguments for a method without parameters (then the
// binding's text form).
inline constexpr std::string_view kEventBindingInvalid = "Invalid event binding configuration - Source:{0}, Target:{1}";
static_assert(Length(kEventBindingInvalid) == 60);
inline constexpr std::string_view kEventBindingNoMethod = "Target method not found: ";
static_assert(Length(kEventBindingNoMethod) == 25);
inline constexpr std::string_view kBindingNameSeparator = ".";
static_assert(Length(kBindingNameSeparator) == 1);
inline constexpr std::string_view kEventBindingArgumentsWithoutParameters =
    "Constant arguments need a target method with parameters: ";
// Property bindings: invalid references (both text forms).
inline constexpr std::string_view kMemberBindingInvalid = "Invalid data binding configuration - Source:{0}, Target:{1}";
static_assert(Length(kMemberBindingInvalid) == 59);
// The event-driven binding's two handlers, named by its hidden event bindings.
inline constexpr std::string_view kSourceValueChangedHandler = "OnSourceValueChanged";
inline constexpr std::string_view kTargetValueChangedHandler = "OnTargetValueChanged";
static_assert(Length(kSourceValueChangedHandler) == 20 && Length(kTargetValueChangedHandler) == 20);


// ---- Member tweens and typed tweens (Markup/Tweens/dfTweenComponent.h, dfTweenTypes.h).
// Play's errors: a null target; an invalid one, followed by the tween's object path (names joined by the path
// separator, root first), the target separator and the target's text form. The text form of a tween with a valid
// target: name, target object's name, member name.
inline constexpr std::string_view kTweenTargetNull = "Tween target is null";
inline constexpr std::string_view kTweenTargetInvalid = "The tween target is not a valid member at ";
inline constexpr std::string_view kTweenPathSeparator = "/";
inline constexpr std::string_view kTweenTargetSeparator = " : ";
inline constexpr std::string_view kTweenTextFormat = "{0} ({1}.{2})";
static_assert(Length(kTweenTargetNull) == 20 && Length(kTweenTargetInvalid) == 42 &&
              Length(kTweenPathSeparator) == 1 && Length(kTweenTargetSeparator) == 3 &&
              Length(kTweenTextFormat) == 13);


// ---- Tween groups, the trigger binder, the frame-list tween (Markup/Tweens/dfTweenGroup.h, dfTweenTriggerBinder.h, dfFrameListTween.h).
static_assert(Length(kAnimationStarted) == 16 && Length(kAnimationStopped) == 16 && Length(kAnimationPaused) == 15 &&
              Length(kAnimationResumed) == 16 && Length(kAnimationReset) == 14 && Length(kAnimationCompleted) == 18);
// The frame-list tween's Play: a missing target; an invalid one, then the game object's path, the separator and
// the reference's text.
inline constexpr std::string_view kFrameListNoTarget = "Frame list has no target";
inline constexpr std::string_view kFrameListInvalidTarget = "The frame list's target is not valid, on: ";
inline constexpr std::string_view kFrameListPathSeparator = "/";
inline constexpr std::string_view kFrameListTargetSeparator = " - ";
static_assert(Length(kFrameListNoTarget) == 24 && Length(kFrameListInvalidTarget) == 42 &&
              Length(kFrameListPathSeparator) == 1 && Length(kFrameListTargetSeparator) == 3);
// dfFrameListTween.SetMemberValue: a null component; no member of the name (then the name); a member of another
// kind (then the kind).
inline constexpr std::string_view kSetMemberNullComponent = "Null component";
inline constexpr std::string_view kSetMemberUnknown = "Unknown member name ";
inline constexpr std::string_view kSetMemberWrongKind = "Not a field or a property: ";
static_assert(Length(kSetMemberNullComponent) == 14 && Length(kSetMemberUnknown) == 20 &&
              Length(kSetMemberWrongKind) == 27);
// The trigger binder: a tween without the operation (then the operation's name).
inline constexpr std::string_view kTriggerMissingOperation = "Missing operation ";
static_assert(Length(kTriggerMissingOperation) == 18);


// ---- Animated values (Markup/Tweens/dfAnimatedValue.h).
// None: animated values log nothing; an unknown easing style raises the easing library's error without a text.


} // namespace GuiKit::KitTexts
