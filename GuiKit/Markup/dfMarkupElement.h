#pragma once
// The parsed markup tree: elements (tags and text nodes), tag attributes, the entity table, the tag-name
// declaration that tag classes carry, and the parser that turns a label's text into top-level elements.
// Text nodes are pooled; the parser never rejects input.

#include <cstdint>
#include <string_view>

#include "GuiKit/Markup/dfMarkupStyle.h"
#include "Platform/Managed/Type.h"
#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/ScriptClass.h"

namespace managed { class Class; }

namespace GuiKit {

class dfMarkupBox;
class dfMarkupTag;
class dfMarkupTagSpan;
class dfRichTextLabel;

class dfMarkupElement : public managed::Object
{
    VELMO_SCRIPT("", dfMarkupElement, managed::Object)
    VELMO_FIELDS(managed::kFieldNotSerialized, Parent, ChildNodes)
    VELMO_METHODS(AddChildNode, PerformLayout, Release)

public:
    using ElementList = managed::List<managed::Ref<dfMarkupElement>>;

    dfMarkupElement();

    void AddChildNode(managed::Ref<dfMarkupElement> node);
    // The element's layout into container with a copy of style.
    void PerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style);
    // Clears Parent and ChildNodes; the children are not released.
    virtual void Release();

    managed::Ref<dfMarkupElement> Parent;
    managed::Ref<ElementList> ChildNodes;

protected:
    virtual void OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style) = 0;
};

class dfMarkupText : public dfMarkupElement
{
    VELMO_SCRIPT("", dfMarkupText, dfMarkupElement)
    VELMO_FIELDS(managed::kFieldNotSerialized, Text, IsWhitespace)
    VELMO_METHODS(Obtain, SplitWords, ToString)

public:
    // Entities replaced, CR LF and CR made LF, tabs made four spaces.
    explicit dfMarkupText(managed::Ref<managed::String> text);
    // The oldest pooled node set up as a new one would be, else a new node.
    static managed::Ref<dfMarkupText> Obtain(managed::Ref<managed::String> text);
    // A pooled span whose children are the word, whitespace and line-feed nodes of Text.
    managed::Ref<dfMarkupTagSpan> SplitWords();
    // Base release, then back to the pool.
    void Release() override;
    managed::Ref<managed::String> ToString() const { return Text; }
    // Nodes waiting in the pool (tests).
    static int32_t GetPooledCount();

    managed::Ref<managed::String> Text;
    bool IsWhitespace = false;

protected:
    void OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style) override;

private:
    void Initialize(managed::Ref<managed::String> text);
};

class dfMarkupAttribute : public managed::Object
{
    VELMO_SCRIPT("", dfMarkupAttribute, managed::Object)
    VELMO_FIELDS(managed::kFieldNotSerialized, Name, Value)
    VELMO_METHODS(ToString)

public:
    dfMarkupAttribute(managed::Ref<managed::String> name, managed::Ref<managed::String> value)
        : Name(std::move(name)), Value(std::move(value)) {}
    // name="value"
    managed::Ref<managed::String> ToString() const;

    managed::Ref<managed::String> Name;
    managed::Ref<managed::String> Value;
};

class dfMarkupCharEntity : public managed::Object
{
    VELMO_SCRIPT("", dfMarkupCharEntity, managed::Object)
    VELMO_FIELDS(managed::kFieldNotSerialized, EntityName, EntityChar)
    VELMO_OVERLOADS(Replace, managed::Ref<managed::String>(managed::Ref<managed::String>))

public:
    // Every entity of the table replaced, in table order over one buffer (a replacement may complete a later one).
    static managed::Ref<managed::String> Replace(managed::Ref<managed::String> text);
    static std::u16string Replace(std::u16string_view text);

    managed::Ref<managed::String> EntityName;
    managed::Ref<managed::String> EntityChar;
};

// Declared on a tag class (ClassBuilder::Attribute): the markup tag name the class handles.
class dfMarkupTagNameAttribute : public managed::Attribute
{
    VELMO_SCRIPT("", dfMarkupTagNameAttribute, managed::Attribute)
    VELMO_FIELDS(managed::kFieldNotSerialized, TagName)

public:
    explicit dfMarkupTagNameAttribute(managed::Ref<managed::String> tagName) : TagName(std::move(tagName)) {}

    managed::Ref<managed::String> TagName;
};

class dfMarkupParser : public managed::Object
{
    VELMO_SCRIPT("", dfMarkupParser, managed::Object)
    VELMO_METHODS(Parse)

public:
    using ElementList = dfMarkupElement::ElementList;

    // Makes a registered tag class's instance from the generic tag (the runtime's CreateInstance takes no
    // arguments).
    using TagFactory = managed::Ref<dfMarkupTag> (*)(managed::Ref<dfMarkupTag> source);

    // The top-level elements of source in document order, each tag given owner. Tags nested deeper than
    // KitTexts::kMaxMarkupDepth are taken as self-closing: everything on the tree recurses once per level.
    static managed::Ref<ElementList> Parse(dfRichTextLabel* owner, managed::Ref<managed::String> source);
    // Called by the class declarations: the factory of a class derived from dfMarkupTag.
    static void RegisterTagFactory(const managed::Class* tagClass, TagFactory factory);

    dfRichTextLabel* Owner = nullptr;  // the label being parsed for, kept until the next parse
};

} // namespace GuiKit
