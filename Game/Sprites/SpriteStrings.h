#pragma once
// The sprite kit's literal texts, in one place: the kit, the content and the tests spell each one through these.
// Each length is asserted, as the code that uses a text relies on it.

#include <string_view>

namespace Game::SpriteStrings {

// Byte reader: a key/value line starting with this is a comment.
inline constexpr std::u16string_view kCommentPrefix = u"//";
static_assert(kCommentPrefix.size() == 2);
// Byte reader: this escape in a value stands for a line break.
inline constexpr std::u16string_view kLineBreakEscape = u"\\n";
static_assert(kLineBreakEscape.size() == 2);
inline constexpr char16_t kLineBreak = u'\n';
// Byte reader: the separator of key and value.
inline constexpr char16_t kKeyValueSeparator = u'=';

// Atlas documents.
// Keys, case-sensitive.
inline constexpr std::u16string_view kAtlasFramesKey = u"frames";
static_assert(kAtlasFramesKey.size() == 6);
inline constexpr std::u16string_view kAtlasMetaKey = u"meta";
static_assert(kAtlasMetaKey.size() == 4);
inline constexpr std::u16string_view kAtlasSizeKey = u"size";
static_assert(kAtlasSizeKey.size() == 4);
inline constexpr std::u16string_view kAtlasScaleKey = u"scale";
static_assert(kAtlasScaleKey.size() == 5);
inline constexpr std::u16string_view kAtlasFormatKey = u"format";
static_assert(kAtlasFormatKey.size() == 6);
inline constexpr std::u16string_view kAtlasFrameKey = u"frame";
static_assert(kAtlasFrameKey.size() == 5);
inline constexpr std::u16string_view kAtlasSourceSizeKey = u"sourceSize";
static_assert(kAtlasSourceSizeKey.size() == 10);
inline constexpr std::u16string_view kAtlasSpriteSourceSizeKey = u"spriteSourceSize";
static_assert(kAtlasSpriteSourceSizeKey.size() == 16);
inline constexpr std::u16string_view kAtlasTrimmedKey = u"trimmed";
static_assert(kAtlasTrimmedKey.size() == 7);
inline constexpr std::u16string_view kAtlasRotatedKey = u"rotated";
static_assert(kAtlasRotatedKey.size() == 7);
inline constexpr std::u16string_view kAtlasXKey = u"x";
static_assert(kAtlasXKey.size() == 1);
inline constexpr std::u16string_view kAtlasYKey = u"y";
static_assert(kAtlasYKey.size() == 1);
inline constexpr std::u16string_view kAtlasWKey = u"w";
static_assert(kAtlasWKey.size() == 1);
inline constexpr std::u16string_view kAtlasHKey = u"h";
static_assert(kAtlasHKey.size() == 1);
// A Boolean's text form; a flag reads either word in any letter case.
inline constexpr std::u16string_view kAtlasTrueText = u"True";
static_assert(kAtlasTrueText.size() == 4);
inline constexpr std::u16string_view kAtlasFalseText = u"False";
static_assert(kAtlasFalseText.size() == 5);

// Bitmap font data: the managed class names (the stored data names them).
inline constexpr std::string_view kFontClassName = "sBMFont";
static_assert(kFontClassName.size() == 7);
inline constexpr std::string_view kGlyphClassName = "sBMGlyph";
static_assert(kGlyphClassName.size() == 8);
inline constexpr std::string_view kKerningClassName = "sBMGlyph+Kerning";
static_assert(kKerningClassName.size() == 16);
inline constexpr std::string_view kSymbolClassName = "sBMSymbol";
static_assert(kSymbolClassName.size() == 9);

// Atlases, frames, the registry, shaders and the frame components on meshes.
// Frame-name endings a lookup by name tries after the bare name, and the separator a short name needs.
inline constexpr std::u16string_view kFrameEndingPng = u".png";
static_assert(kFrameEndingPng.size() == 4);
inline constexpr std::u16string_view kFrameEndingJpg = u".jpg";
static_assert(kFrameEndingJpg.size() == 4);
inline constexpr std::u16string_view kFrameEndingTga = u".tga";
static_assert(kFrameEndingTga.size() == 4);
inline constexpr char16_t kFrameNameSeparator = u'.';
// Registry: an atlas's document is the text asset at the atlas name plus this.
inline constexpr std::u16string_view kAtlasDocumentSuffix = u".json";
static_assert(kAtlasDocumentSuffix.size() == 5);
// Registry log lines: a failed load (followed directly by the atlas name), and a frame drawn from an atlas that
// is not loaded (pieces around the frame key and the atlas name).
inline constexpr std::string_view kAtlasLoadFailed = "TPAtlasLoader: could not load the atlas ";
static_assert(kAtlasLoadFailed.size() == 40);
inline constexpr std::string_view kDrawFrameNotLoadedStart = "TPAtlasLoader: cannot draw the frame '";
static_assert(kDrawFrameNotLoadedStart.size() == 38);
inline constexpr std::string_view kDrawFrameNotLoadedMiddle = "': the atlas '";
static_assert(kDrawFrameNotLoadedMiddle.size() == 14);
inline constexpr std::string_view kDrawFrameNotLoadedEnd = "' is not loaded";
static_assert(kDrawFrameNotLoadedEnd.size() == 15);
// Atlas: GetFrameIndex's miss (the frame, then the atlas name).
inline constexpr std::string_view kFrameNotFoundStart = "TPAtlas: no frame '";
static_assert(kFrameNotFoundStart.size() == 19);
inline constexpr std::string_view kFrameNotFoundMiddle = "' in the atlas '";
static_assert(kFrameNotFoundMiddle.size() == 16);
inline constexpr std::string_view kFrameNotFoundEnd = "'";
static_assert(kFrameNotFoundEnd.size() == 1);
// Shaders: the five sprite shaders by kind (0 to 4), and the prefix the name list leaves out.
inline constexpr std::u16string_view kSpriteShaderName0 = u"TP/Sprite Opaque";
static_assert(kSpriteShaderName0.size() == 16);
inline constexpr std::u16string_view kSpriteShaderName1 = u"TP/Sprite Cutout";
static_assert(kSpriteShaderName1.size() == 16);
inline constexpr std::u16string_view kSpriteShaderName2 = u"TP/Sprite Transparent";
static_assert(kSpriteShaderName2.size() == 21);
inline constexpr std::u16string_view kSpriteShaderName3 = u"TP/Sprite Additive";
static_assert(kSpriteShaderName3.size() == 18);
inline constexpr std::u16string_view kSpriteShaderName4 = u"Hidden/TP/Sprite Tinted";
static_assert(kSpriteShaderName4.size() == 23);
inline constexpr std::u16string_view kHiddenShaderPrefix = u"Hidden/";
static_assert(kHiddenShaderPrefix.size() == 7);
// Materials: an atlas's material resource is its name plus this.
inline constexpr std::u16string_view kMaterialSuffix = u"Material";
static_assert(kMaterialSuffix.size() == 8);
// Frame components: the marker ending the name of a component's own mesh copy.
inline constexpr std::u16string_view kMeshCopyMarker = u"(cp)";
static_assert(kMeshCopyMarker.size() == 4);
// The name of the centred quad mesh asset (origin at its centre, not its top-left corner).
inline constexpr std::u16string_view kCentredQuadMeshName = u"QuadCentered";
static_assert(kCentredQuadMeshName.size() == 12);
// Frame animation: the name the timer routine is started and stopped by.
inline constexpr std::u16string_view kFrameRoutineName = u"FrameRoutine";
static_assert(kFrameRoutineName.size() == 12);
// (end of atlas texts)

// Quad sprites, frame players, frame-name tables, switchers and variants.
// Material colour properties a sprite tints: the main colour, else the tint colour.
inline constexpr std::u16string_view kMainColorProperty = u"_Color";
static_assert(kMainColorProperty.size() == 6);
inline constexpr std::u16string_view kTintColorProperty = u"_TintColor";
static_assert(kTintColorProperty.size() == 10);
// Quad sprite: a frame index past the list (index, count, object name), then the atlas of entry 0.
inline constexpr std::string_view kSpriteFrameOutOfRangeStart = "TPSprite.SetFrame: frame ";
static_assert(kSpriteFrameOutOfRangeStart.size() == 25);
inline constexpr std::string_view kSpriteFrameOutOfRangeMiddle = " is out of range: ";
static_assert(kSpriteFrameOutOfRangeMiddle.size() == 18);
inline constexpr std::string_view kSpriteFrameOutOfRangeObject = " frames on '";
static_assert(kSpriteFrameOutOfRangeObject.size() == 12);
inline constexpr std::string_view kSpriteFrameOutOfRangeEnd = "'";
static_assert(kSpriteFrameOutOfRangeEnd.size() == 1);
inline constexpr std::string_view kSpriteAtlasOfFramesStart = "TPSprite.SetFrame: the frames' atlas is '";
static_assert(kSpriteAtlasOfFramesStart.size() == 41);
inline constexpr std::string_view kSpriteAtlasOfFramesEnd = "'";
static_assert(kSpriteAtlasOfFramesEnd.size() == 1);
// Quad sprite: the frame shown is not in the mesh component's atlas (frame name, atlas name).
inline constexpr std::string_view kSpriteNoFrameStart = "TPSprite.SetFrame: no frame '";
static_assert(kSpriteNoFrameStart.size() == 29);
inline constexpr std::string_view kSpriteNoFrameMiddle = "' in the atlas '";
static_assert(kSpriteNoFrameMiddle.size() == 16);
inline constexpr std::string_view kSpriteNoFrameEnd = "'; the sprite keeps its size and place";
static_assert(kSpriteNoFrameEnd.size() == 38);
// Frame players: the name their timer routine is started and stopped by.
inline constexpr std::string_view kFramePlayerRoutineName = "FrameTimer";
static_assert(kFramePlayerRoutineName.size() == 10);
// TPAnimation.Create: the name of the game object it makes.
inline constexpr std::u16string_view kFrameAnimationObjectName = u"TPAnimation";
static_assert(kFrameAnimationObjectName.size() == 11);
// (end of frames texts)

// Sprite tools, colour codes, the text font component and its geometry buffer.
// Colour codes: "[RRGGBB]" opens, "[-]" closes.
inline constexpr char16_t kColorCodeOpen = u'[';
inline constexpr char16_t kColorCodeClose = u']';
inline constexpr char16_t kColorCodePop = u'-';
inline constexpr int kColorCodeLength = 8;
inline constexpr int kColorPopLength = 3;
// TypeLabel drops the first of these that a class's full name starts with.
inline constexpr std::u16string_view kTypeLabelPrefix = u"Sys.";
static_assert(kTypeLabelPrefix.size() == 4);
inline constexpr std::u16string_view kTypeLabelEnginePrefix = u"VelmoEngine.";
static_assert(kTypeLabelEnginePrefix.size() == 12);
// HierarchyPath: between names, and around the whole path.
inline constexpr char16_t kHierarchySeparator = u'/';
inline constexpr char16_t kHierarchyQuote = u'"';
// The font's default high-quality page (at most 36 characters; the quality suffix is added at load).
inline constexpr std::u16string_view kFontTextureName = u"Fonts/SpriteFont";
static_assert(kFontTextureName.size() <= 36);
// MeshTextFont.LogNotice's line (at most 13 characters).
inline constexpr std::string_view kFontNotice = "MeshTextFont";
static_assert(kFontNotice.size() <= 13);
// EmitGlyphs over font data without glyphs.
inline constexpr std::string_view kFontInvalidError = "MeshTextFont.EmitGlyphs: the bitmap font has no glyphs";
static_assert(kFontInvalidError.size() == 54);
// Managed class names declared by name (the script classes name themselves).
inline constexpr std::string_view kSpriteMathClassName = "SpriteMath";
static_assert(kSpriteMathClassName.size() == 10);
inline constexpr std::string_view kTextFontUserClassName = "IMeshTextFontUser";
static_assert(kTextFontUserClassName.size() == 17);
inline constexpr std::string_view kLineAlignmentClassName = "MeshTextFont+LineAlignment";
static_assert(kLineAlignmentClassName.size() == 26);
inline constexpr std::string_view kSymbolTintClassName = "MeshTextFont+SymbolTint";
static_assert(kSymbolTintClassName.size() == 23);
inline constexpr std::string_view kTextGeometryClassName = "MeshTextGeometry";
static_assert(kTextGeometryClassName.size() == 16);
// (end of text texts)

// Mesh sprites and their screen layout.
// The tag of the object that carries the sprite camera (the touch picker finds it by the same tag).
inline constexpr std::u16string_view kSpriteCameraTag = u"SpriteCamera";
static_assert(kSpriteCameraTag.size() == 12);
// The texture resource a mesh sprite shows when it was given none.
inline constexpr std::u16string_view kDefaultSpriteTexture = u"SpriteDefault";
static_assert(kDefaultSpriteTexture.size() == 13);
// Edit mode: a sprite's material and mesh resources are these prefixes + its object's name.
inline constexpr std::u16string_view kSpriteMaterialPrefix = u"Materials/";
static_assert(kSpriteMaterialPrefix.size() == 10);
inline constexpr std::u16string_view kSpriteMeshPrefix = u"Meshes/";
static_assert(kSpriteMeshPrefix.size() == 7);
// Component class names the sprites look their parts up by.
inline constexpr std::u16string_view kMeshFilterClassName = u"MeshFilter";
static_assert(kMeshFilterClassName.size() == 10);
inline constexpr std::u16string_view kBoxColliderClassName = u"BoxCollider";
static_assert(kBoxColliderClassName.size() == 11);
inline constexpr std::u16string_view kTouchPickerClassName = u"TouchPicker";
static_assert(kTouchPickerClassName.size() == 11);
// Log lines (each followed by the object's name where it ends in a space).
inline constexpr std::string_view kNoSpriteMaterialLog = "Mesh sprite: no material resource for ";
static_assert(kNoSpriteMaterialLog.size() == 38);
inline constexpr std::string_view kNoSpriteMeshLog = "Mesh sprite: no mesh resource for ";
static_assert(kNoSpriteMeshLog.size() == 34);
inline constexpr std::string_view kNoSpriteTextureWarning = "Mesh sprite: no texture and no default sprite texture";
static_assert(kNoSpriteTextureWarning.size() == 53);
inline constexpr std::string_view kNoSpriteCameraError = "Mesh sprite: no object tagged SpriteCamera, layout skipped for ";
static_assert(kNoSpriteCameraError.size() == 63);
inline constexpr std::string_view kBadScreenKindError = "Screen size table: unknown screen kind ";
static_assert(kBadScreenKindError.size() == 39);
// (end of meshsprite texts)

// Touchable sprites, touch picking and tween event buttons.
// Class names (the picker's is the mesh sprites' kTouchPickerClassName).
inline constexpr std::string_view kTouchableSpriteClassName = "TouchableSprite";
static_assert(kTouchableSpriteClassName.size() == 15);
// A touch event's stored record.
inline constexpr std::string_view kTouchEventClassName = "TouchableSprite+TouchEvent";
static_assert(kTouchEventClassName.size() == 26);
inline constexpr std::string_view kWaitOneSecondClassName = "TouchableSprite+WaitOneSecondRoutine";
static_assert(kWaitOneSecondClassName.size() == 36);
inline constexpr std::string_view kResumeAfterDelayClassName = "TouchPicker+ResumeAfterDelayRoutine";
static_assert(kResumeAfterDelayClassName.size() == 35);
// The six touch events' state keys (stateName) and message suffixes (object name + suffix), in event order
// Hold, Up, Down, Hover, Exit, Drag.
inline constexpr std::u16string_view kTouchHoldKey = u"hold";
static_assert(kTouchHoldKey.size() == 4);
inline constexpr std::u16string_view kTouchUpKey = u"up";
static_assert(kTouchUpKey.size() == 2);
inline constexpr std::u16string_view kTouchDownKey = u"down";
static_assert(kTouchDownKey.size() == 4);
inline constexpr std::u16string_view kTouchHoverKey = u"hover";
static_assert(kTouchHoverKey.size() == 5);
inline constexpr std::u16string_view kTouchExitKey = u"exit";
static_assert(kTouchExitKey.size() == 4);
inline constexpr std::u16string_view kTouchDragKey = u"drag";
static_assert(kTouchDragKey.size() == 4);
inline constexpr std::u16string_view kTouchHoldSuffix = u"_Hold";
static_assert(kTouchHoldSuffix.size() == 5);
inline constexpr std::u16string_view kTouchUpSuffix = u"_Up";
static_assert(kTouchUpSuffix.size() == 3);
inline constexpr std::u16string_view kTouchDownSuffix = u"_Down";
static_assert(kTouchDownSuffix.size() == 5);
inline constexpr std::u16string_view kTouchHoverSuffix = u"_Hover";
static_assert(kTouchHoverSuffix.size() == 6);
inline constexpr std::u16string_view kTouchExitSuffix = u"_Exit";
static_assert(kTouchExitSuffix.size() == 5);
inline constexpr std::u16string_view kTouchDragSuffix = u"_Drag";
static_assert(kTouchDragSuffix.size() == 5);
// A touchable sprite without a countdown timer completes its events at once; said once at start-up.
inline constexpr std::string_view kTouchNoTimerWarning =
    "Touchable sprite: no CountdownTimer, events complete at once on ";
static_assert(kTouchNoTimerWarning.size() == 64);
// A clip whose animation component could not be added; followed by the clip's name.
inline constexpr std::string_view kTouchNoAnimationError = "Touchable sprite: no Animation to play the clip ";
static_assert(kTouchNoAnimationError.size() == 48);
// Tween event buttons: the two tween events they drive and the four labels (play, stop; play, stop).
inline constexpr std::u16string_view kTweenButtonsFirstEvent = u"show";
static_assert(kTweenButtonsFirstEvent.size() <= 6);
inline constexpr std::u16string_view kTweenButtonsSecondEvent = u"highlight";
static_assert(kTweenButtonsSecondEvent.size() <= 10);
inline constexpr std::u16string_view kTweenButtonsPlayFirst = u"Play show";
static_assert(kTweenButtonsPlayFirst.size() <= 12);
inline constexpr std::u16string_view kTweenButtonsStopFirst = u"Stop show";
static_assert(kTweenButtonsStopFirst.size() <= 11);
inline constexpr std::u16string_view kTweenButtonsPlaySecond = u"Play highlight";
static_assert(kTweenButtonsPlaySecond.size() <= 16);
inline constexpr std::u16string_view kTweenButtonsStopSecond = u"Stop highlight";
static_assert(kTweenButtonsStopSecond.size() <= 15);
// (end of touch texts)

// Text sprites.
// The escape a text may hold for a line break, and what processing expands it to.
inline constexpr std::u16string_view kTextSpriteEscape = u"\\n";
static_assert(kTextSpriteEscape.size() == 2);
inline constexpr std::u16string_view kTextSpriteEscapeExpansion = u"\n";
static_assert(kTextSpriteEscapeExpansion.size() == 1);
// A password text shows this once per character.
inline constexpr std::u16string_view kTextSpritePasswordMask = u"*";
static_assert(kTextSpritePasswordMask.size() == 1);
// Broadcast to the text's object and its children after each glyph emission (no receiver required).
inline constexpr std::u16string_view kTextSpriteFilledMessage = u"OnTextFilled";
static_assert(kTextSpriteFilledMessage.size() == 12 && kTextSpriteFilledMessage.size() <= 14);
// The screen layout's line: a text is placed by its centring and anchoring instead.
inline constexpr std::string_view kTextSpriteLayoutNotice = "Text sprite: not laid out by the screen layout";
static_assert(kTextSpriteLayoutNotice.size() == 46);
// Followed by the vertex count.
inline constexpr std::string_view kTextSpriteTooManyVertices = "Text sprite: too many vertices for one mesh: ";
static_assert(kTextSpriteTooManyVertices.size() == 45);
// (end of textsprite texts)

// The engine API members the kit calls.
// (end of api texts)

} // namespace Game::SpriteStrings
