#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/dfAbstractFont.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfChecksum.h"
#include "GuiKit/Render/dfClipRegion.h"
#include "GuiKit/Render/dfClippingUtil.h"
#include "GuiKit/Render/dfBitmapTextRenderer.h"
#include "GuiKit/Render/dfClipboardHelper.h"
#include "GuiKit/Render/dfDynamicFontRenderer.h"
#include "GuiKit/Markup/dfMarkupStyle.h"
#include "GuiKit/Render/dfEngineFont.h"
#include "GuiKit/Render/dfFont.h"
#include "GuiKit/Render/dfFontRendererBase.h"
#include "GuiKit/Render/dfMaterialCache.h"
#include "GuiKit/Render/dfLineRenderInfo.h"
#include "GuiKit/Render/dfMarkupToken.h"
#include "GuiKit/Render/dfMarkupTokenizer.h"
#include "GuiKit/Render/dfNumberExtensions.h"
#include "GuiKit/Render/dfRectExtensions.h"
#include "GuiKit/Render/dfReflectionExtensions.h"
#include "GuiKit/Render/dfRenderData.h"
#include "GuiKit/Render/dfStringExtensions.h"
#include "GuiKit/Render/dfStringListComponent.h"
#include "GuiKit/Render/dfUICameraSetup.h"
#include "GuiKit/Render/dfVectorExtensions.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Rect.h"

namespace GuiKit {

// Pooled lists, render buffers, the atlas, fonts and the kit's helpers.
void DeclareRenderClasses(managed::Image& image)
{
    using namespace VelmoEngine;
    managed::DeclareScriptClasses<dfList<Vector3>, dfList<Vector2>, dfList<Vector4>, dfList<int32_t>, dfList<Color32>,
                                  dfList<Rect>, dfList<Plane>>(image);
    managed::ClassBuilder<dfIntersectionType>(image, "", "dfIntersectionType")
        .EnumValue("Outside", dfIntersectionType::Outside)
        .EnumValue("Inside", dfIntersectionType::Inside)
        .EnumValue("Intersecting", dfIntersectionType::Intersecting);
    managed::DeclareScriptClasses<dfRenderData, dfList<managed::Ref<dfRenderData>>>(image);
    managed::ClassBuilder<dfAtlas::TextureSource>(image, "", "dfAtlas+TextureSource")
        .EnumValue("Packed", dfAtlas::TextureSource::Packed)
        .EnumValue("Imported", dfAtlas::TextureSource::Imported);
    // Items are stored by value in the atlas's list: a serializable class.
    managed::ClassBuilder<dfAtlas::ItemInfo>(image, "", dfAtlas::ItemInfo::kScriptName, managed::kClassSerializable)
        .Members();
    managed::DeclareScriptClasses<dfAtlas, dfAbstractFont, dfFontRendererBase, dfEngineFont,
                                  dfNumberExtensions, dfVectorExtensions, dfRectExtensions,
                                  dfClipboardHelper, dfReflectionExtensions>(image);
    managed::DeclareScriptClasses<dfStringExtensions>(image);
    // Clipping, the checksum, the material cache, the UI camera's set-up and the data-only types.
    // The checksum's Update and the cache's Reset are no engine messages: those classes get their member lists
    // only, no message scan.
    managed::ClassBuilder<dfChecksum>(image, "", dfChecksum::kScriptName).Members();
    managed::DeclareScriptClasses<dfClippingUtil, dfClipRegion>(image);
    using MaterialSet = dfMaterialCache::MaterialSet;
    managed::ClassBuilder<MaterialSet>(image, "", MaterialSet::kScriptName).Members();
    managed::ClassBuilder<dfMaterialCache>(image, "", dfMaterialCache::kScriptName).Members();
    managed::DeclareScriptClasses<dfUICameraSetup, dfStringListComponent>(image);
    // Annotations, read by nothing in the kit.
    managed::ClassBuilder<dfNoteAttribute>(image, "", "dfNoteAttribute").Parent<managed::Attribute>().Members();
    managed::ClassBuilder<dfTypeHintAttribute>(image, "", "dfTypeHintAttribute").Parent<managed::Attribute>().Members();
    managed::ClassBuilder<dfOrderAttribute>(image, "", "dfOrderAttribute").Parent<managed::Attribute>().Members();

    // Text tokens, their tokenizers and the colour parsing of the text renderers.
    managed::ClassBuilder<dfTextTokenType>(image, "", "dfTextTokenType")
        .EnumValue("Text", dfTextTokenType::Text)
        .EnumValue("Whitespace", dfTextTokenType::Whitespace)
        .EnumValue("Newline", dfTextTokenType::Newline)
        .EnumValue("StartTag", dfTextTokenType::StartTag)
        .EnumValue("EndTag", dfTextTokenType::EndTag);
    managed::DeclareScriptClasses<dfTextTokenAttribute, dfTextToken, dfMarkupTokenizer, dfPlainTextTokenizer,
                                  dfAngleBracketTokenizer>(image);
    // The bitmap font (its glyph and kerning records are stored by value in its lists) and its text renderer.
    managed::ClassBuilder<dfFont::GlyphDefinition>(image, "", dfFont::GlyphDefinition::kScriptName,
                                                   managed::kClassSerializable)
        .Members();
    managed::ClassBuilder<dfFont::GlyphKerning>(image, "", dfFont::GlyphKerning::kScriptName,
                                                managed::kClassSerializable)
        .Members();
    managed::DeclareScriptClasses<dfFont::GlyphKerningList, dfFont, dfTextLineRecord,
                                  dfList<managed::Ref<dfTextLineRecord>>, dfBitmapTextRenderer>(image);

    // The dynamic-font renderer after the tokens and line records it lists.
    managed::DeclareScriptClasses<dfLineRenderInfo, dfList<managed::Ref<dfLineRenderInfo>>, dfDynamicFontRenderer>(
        image);
}

} // namespace GuiKit
