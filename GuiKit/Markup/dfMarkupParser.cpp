/*
 * Turns a label's text into a tree of elements in two steps. TokenizeSource cuts the source into a
 * flat queue of text nodes, start tags and end tags; ParseElement then takes elements from the
 * front and nests them by recursion. A finished start tag goes through Resolve, which swaps the
 * generic tag for an instance of the class declared for its name, if there is one. The patterns,
 * the parser instance and the tag tables are created once and shared, so two parses must not run
 * at the same time.
 */
#include "GuiKit/Markup/dfMarkupElement.h"

#include <deque>
#include <string>
#include <unordered_map>

#include "GuiKit/KitTexts.h"
#include "GuiKit/Markup/dfMarkupTag.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Regex.h"

namespace GuiKit {

namespace markupparserfile {

using ElementQueue = std::deque<managed::Ref<dfMarkupElement>>;

constexpr managed::RegexOptions kPatternOptions = managed::RegexOptions::IgnoreCase |
                                                  managed::RegexOptions::ExplicitCapture |
                                                  managed::RegexOptions::CultureInvariant;

struct ParserState
{
    managed::Ref<dfMarkupParser> instance = managed::New<dfMarkupParser>();
    managed::Ref<managed::Regex> tagPattern = managed::New<managed::Regex>(KitTexts::kTagPattern, kPatternOptions);
    managed::Ref<managed::Regex> attributePattern =
        managed::New<managed::Regex>(KitTexts::kAttributePattern, kPatternOptions);
    managed::Ref<managed::Regex> stylePattern = managed::New<managed::Regex>(KitTexts::kStylePattern, kPatternOptions);
};

// Never destroyed: the patterns and the shared instance live for the whole run.
ParserState& ParserStatics()
{
    static auto* state = new ParserState;
    return *state;
}

// Created on first use, so classes can register while statics are still being initialized, in
// whatever order that happens.
std::unordered_map<const managed::Class*, dfMarkupParser::TagFactory>& Factories()
{
    static auto* factories = new std::unordered_map<const managed::Class*, dfMarkupParser::TagFactory>;
    return *factories;
}

struct TagType
{
    const managed::Class* tagClass = nullptr;
    dfMarkupParser::TagFactory factory = nullptr;
};

// Tag name to class, built on the first start tag: every class of the kit's image derived from dfMarkupTag,
// with the names declared on it and its parents; the first class declared keeps a name.
const std::unordered_map<std::u16string, TagType>& TagTypes()
{
    // Runs once and copies each factory into the map, so a factory registered after the first
    // lookup is not seen. Names are stored as declared while lookups use lower case, so a declared
    // name must be in lower case to be found.
    static const auto* types = [] {
        auto* map = new std::unordered_map<std::u16string, TagType>;
        const managed::Class* tagBase = managed::ClassOf<dfMarkupTag>();
        const managed::Image* image = tagBase ? tagBase->GetImage() : nullptr;
        const size_t count = image ? image->GetClassCount() : 0;
        for (size_t i = 0; i < count; ++i)
        {
            const managed::Class* klass = image->GetClass(i);
            if (!klass->IsSubclassOf(tagBase, false))
                continue;
            const auto found = Factories().find(klass);
            const dfMarkupParser::TagFactory factory = found == Factories().end() ? nullptr : found->second;
            // Walking up the parents lets a class answer to inherited names. emplace keeps an
            // existing entry, so a parent's name goes to a subclass if that subclass comes first
            // in the image.
            for (const managed::Class* level = klass; level; level = level->GetParent())
            {
                for (const managed::Ref<managed::Attribute>& attribute : level->GetAttributes())
                {
                    const auto* declared = managed::AsPointer<dfMarkupTagNameAttribute>(attribute.Get());
                    if (declared && declared->TagName.Get())
                        map->emplace(declared->TagName->GetChars(), TagType{klass, factory});
                }
            }
        }
        return map;
    }();
    return *types;
}

std::u16string_view SourceChars(const managed::Ref<managed::String>& text)
{
    return text.Get() ? std::u16string_view(text->GetChars()) : std::u16string_view();
}

std::u16string LowerInvariant(std::u16string_view text)
{
    std::u16string lower(text);
    for (char16_t& c : lower)
        c = managed::String::ToLowerChar(c);
    return lower;
}

// Strips every leading and trailing quote of the given kind, not just one pair, so a value made
// only of such quotes ends up empty.
std::u16string_view TrimAll(std::u16string_view text, char16_t quote)
{
    while (!text.empty() && text.front() == quote)
        text.remove_prefix(1);
    while (!text.empty() && text.back() == quote)
        text.remove_suffix(1);
    return text;
}

// Declarations become ordinary attributes, in place of the style attribute.
void AddStyleDeclarations(dfMarkupTag& tag, const managed::Ref<managed::String>& value)
{
    for (const managed::Ref<managed::Match>& declaration : ParserStatics().stylePattern->Matches(value))
    {
        tag.Attributes->Add(managed::New<dfMarkupAttribute>(
            managed::String::FromUtf16(LowerInvariant(declaration->GetGroup(KitTexts::kKeyGroup)->GetChars())),
            declaration->GetGroup(KitTexts::kValueGroup)->get_Value()));
    }
}

// Builds a generic dfMarkupTag from one match; Resolve picks the real class later. An end tag
// returns early without attributes, since ParseElement only needs it as a closing mark.
managed::Ref<dfMarkupTag> MakeTag(const managed::Match& match)
{
    const std::u16string_view text = match.GetChars();
    managed::Ref<managed::String> name =
        managed::String::FromUtf16(LowerInvariant(match.GetGroup(KitTexts::kTagGroup)->GetChars()));
    managed::Ref<dfMarkupTag> tag = managed::New<dfMarkupTag>(name);
    if (text.starts_with(KitTexts::kEndTagOpener))
    {
        tag->set_IsEndTag(true);
        return tag;
    }
    const managed::Ref<managed::String> attributes = match.GetGroup(KitTexts::kAttrGroup)->get_Value();
    for (const managed::Ref<managed::Match>& attribute : ParserStatics().attributePattern->Matches(attributes))
    {
        // value is a view into replaced, which therefore has to live until valueText has been
        // made. Quotes are trimmed after the entities are replaced, and an attribute left with no
        // value is dropped.
        const std::u16string replaced = dfMarkupCharEntity::Replace(attribute->GetGroup(KitTexts::kValueGroup)->GetChars());
        std::u16string_view value = replaced;
        if (value.starts_with(u'"'))
            value = TrimAll(value, u'"');
        else if (value.starts_with(u'\''))
            value = TrimAll(value, u'\'');
        if (value.empty())
            continue;
        managed::Ref<managed::String> key = attribute->GetGroup(KitTexts::kKeyGroup)->get_Value();
        managed::Ref<managed::String> valueText = managed::String::FromUtf16(value);
        if (key->GetChars() == KitTexts::kAttrStyle)
            AddStyleDeclarations(*tag, valueText);
        else
            tag->Attributes->Add(managed::New<dfMarkupAttribute>(std::move(key), std::move(valueText)));
    }
    const std::u16string_view lower = name->GetChars();
    // Line breaks and images count as closed even when written without the closer; otherwise they
    // would take the elements after them as children, up to the next end tag.
    tag->set_IsClosedTag(text.ends_with(KitTexts::kClosedTagCloser) || lower == KitTexts::kTagLineBreak ||
                         lower == KitTexts::kTagImage);
    return tag;
}

// previousEnd marks how much of the source is already queued; whatever lies between two matches
// becomes text. For "a<b>c</b>", with matches at 1 and 5, the queue is text "a", tag b, text "c",
// end tag b. Adjacent tags leave no empty text node between them.
void TokenizeSource(const managed::Ref<managed::String>& source, ElementQueue& queue)
{
    const std::u16string_view chars = SourceChars(source);
    int32_t previousEnd = 0;
    for (const managed::Ref<managed::Match>& match : ParserStatics().tagPattern->Matches(source))
    {
        if (match->get_Index() > previousEnd)
            queue.push_back(dfMarkupText::Obtain(
                managed::String::FromUtf16(chars.substr(previousEnd, match->get_Index() - previousEnd))));
        previousEnd = match->get_Index() + match->get_Length();
        queue.push_back(MakeTag(*match));
    }
    if (previousEnd < static_cast<int32_t>(chars.size()))
        queue.push_back(dfMarkupText::Obtain(managed::String::FromUtf16(chars.substr(previousEnd))));
}

// Called once a tag's children are in place, so the factory receives the complete tag and has to
// carry over its attributes and children. An unknown name keeps the generic tag; a declared class
// without a factory throws.
managed::Ref<dfMarkupElement> Resolve(managed::Ref<dfMarkupTag> tag)
{
    if (tag->get_IsEndTag())
        return tag;
    const auto& types = TagTypes();
    const auto found = types.find(tag->TagName->GetChars());
    if (found == types.end())
        return tag;
    if (!found->second.factory)
        managed::Throw(managed::New<managed::MissingMethodException>(found->second.tagClass->GetFullName()));
    return found->second.factory(std::move(tag));
}

// depth is the element's nesting level, 1 at the top: past the limit an open tag takes no children, so nothing
// on the tree recurses deeper than that.
managed::Ref<dfMarkupElement> ParseElement(ElementQueue& queue, int32_t depth)
{
    managed::Ref<dfMarkupElement> element = std::move(queue.front());
    queue.pop_front();
    if (dfMarkupText* text = managed::AsPointer<dfMarkupText>(element.Get()))
    {
        // The split must come before the release: SplitWords takes nodes from the pool, and if
        // this one were already there it could be handed out and overwritten while its text is
        // being read.
        managed::Ref<dfMarkupElement> words = text->SplitWords();
        text->Release();  // the run itself is in no tree: its node serves the next parse
        return words;
    }
    // The queue holds only text nodes and tags, so what is not text must be a tag. The new
    // reference is taken before element lets go of its own.
    managed::Ref<dfMarkupTag> tag(static_cast<dfMarkupTag*>(element.Get()));
    element = nullptr;
    if (tag->get_IsEndTag() || tag->get_IsClosedTag())
        return Resolve(std::move(tag));
    if (depth > KitTexts::kMaxMarkupDepth)
    {
        // Its content stays in the queue, so the elements after it go to the parent.
        tag->set_IsClosedTag(true);
        return Resolve(std::move(tag));
    }
    // The end of the queue also closes a tag. In "<b>x<i>y</b>z" the </b> closes i, z then joins
    // b, and b ends with the input. The end tag itself is dropped here and does not become a
    // child.
    while (!queue.empty())
    {
        managed::Ref<dfMarkupElement> child = ParseElement(queue, depth + 1);
        const dfMarkupTag* childTag = managed::AsPointer<dfMarkupTag>(child.Get());
        // Any end tag closes the innermost open tag.
        if (childTag && childTag->get_IsEndTag())
            break;
        tag->AddChildNode(std::move(child));
    }
    return Resolve(std::move(tag));
}

} // namespace markupparserfile

using namespace markupparserfile;

managed::Ref<dfMarkupParser::ElementList> dfMarkupParser::Parse(dfRichTextLabel* owner,
                                                                managed::Ref<managed::String> source)
{
    ParserState& state = ParserStatics();
    state.instance->Owner = owner;
    ElementQueue queue;
    if (source.Get())
        TokenizeSource(source, queue);
    managed::Ref<ElementList> result = managed::New<ElementList>();
    // An end tag with no open tag before it is not dropped at this level; it joins the result as
    // an element.
    while (!queue.empty())
        result->Add(ParseElement(queue, 1));
    const int32_t count = result->GetCount();
    for (int32_t i = 0; i < count; ++i)
    {
        if (dfMarkupTag* tag = managed::AsPointer<dfMarkupTag>((*result)[i].Get()))
            tag->SetOwner(state.instance->Owner);
    }
    return result;
}

// A second registration for the same class replaces the first. It has to happen before the first
// start tag is resolved, when TagTypes copies the factories.
void dfMarkupParser::RegisterTagFactory(const managed::Class* tagClass, TagFactory factory)
{
    Factories()[tagClass] = factory;
}

} // namespace GuiKit
