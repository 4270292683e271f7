/*
 * Registers the markup document classes and the concrete tag classes in a managed image, and gives
 * the parser what it needs to build them. Each concrete tag class carries its tag names as
 * attributes, and a factory is filed under its managed class. A generic tag can then be turned
 * into the class that handles its name. The shared element classes go in before the tags.
 */
#include "GuiKit/GuiKitImage.h"

#include <initializer_list>
#include <string_view>

#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfMarkupTag.h"
#include "GuiKit/Markup/dfRichTextLabel.h"  // the parser's owner parameter
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

namespace markupelementclasses {

// One instantiation per tag class gives the parser a plain function pointer of a single type. The
// source tag is moved into T's constructor, and the result is returned as a dfMarkupTag, so T must
// derive from it.
template <class T>
managed::Ref<dfMarkupTag> MakeFromGeneric(managed::Ref<dfMarkupTag> source)
{
    return managed::New<T>(std::move(source));
}

// A tag class with the names it handles (read back by the parser through reflection) and its factory from the
// generic tag.
template <class T>
void DeclareTagClass(managed::Image& image, std::initializer_list<std::u16string_view> names)
{
    managed::ClassBuilder<T> builder(image, T::kScriptNamespace, T::kScriptName);
    builder.template Parent<typename T::ScriptParent>().Members();
    // One attribute per name, so a class that handles several tags carries several attributes.
    for (std::u16string_view name : names)
        builder.Attribute(managed::New<dfMarkupTagNameAttribute>(managed::String::FromUtf16(name)));
    managed::detail::ScriptDeclarer::DeclareMessageMethods(builder);
    // The factory is keyed by the class the builder made, so it is registered once the builder
    // exists.
    dfMarkupParser::RegisterTagFactory(builder.GetClass(), &MakeFromGeneric<T>);
}

} // namespace markupelementclasses

using namespace markupelementclasses;

void DeclareMarkupElementClasses(managed::Image& image)
{
    // This call comes first because it declares dfMarkupTagNameAttribute, which every
    // DeclareTagClass call below instantiates.
    managed::DeclareScriptClasses<dfMarkupElement, dfMarkupText, dfMarkupAttribute, dfMarkupCharEntity,
                                  dfMarkupTagNameAttribute, dfMarkupParser, dfMarkupTag>(image);
    DeclareTagClass<dfMarkupTagSpan>(image, {KitTexts::kTagSpan});
    DeclareTagClass<dfMarkupTagAnchor>(image, {KitTexts::kTagAnchor});
    DeclareTagClass<dfMarkupTagList>(image, {KitTexts::kTagUnorderedList, KitTexts::kTagOrderedList});
    DeclareTagClass<dfMarkupTagListItem>(image, {KitTexts::kTagListItem});
    DeclareTagClass<dfMarkupTagParagraph>(image, {KitTexts::kTagParagraph});
    DeclareTagClass<dfMarkupTagBold>(image, {KitTexts::kTagBold});
    DeclareTagClass<dfMarkupTagHeading>(image, {KitTexts::kTagHeadings[0], KitTexts::kTagHeadings[1],
                                                KitTexts::kTagHeadings[2], KitTexts::kTagHeadings[3],
                                                KitTexts::kTagHeadings[4], KitTexts::kTagHeadings[5]});
    DeclareTagClass<dfMarkupTagItalic>(image, {KitTexts::kTagItalic});
    DeclareTagClass<dfMarkupTagPreformatted>(image, {KitTexts::kTagPreformatted});
    DeclareTagClass<dfMarkupTagLineBreak>(image, {KitTexts::kTagLineBreak});
    DeclareTagClass<dfMarkupTagImage>(image, {KitTexts::kTagImage});
    DeclareTagClass<dfMarkupTagFont>(image, {KitTexts::kTagFont});
}

} // namespace GuiKit
