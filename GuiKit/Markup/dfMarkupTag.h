#pragma once
// Markup tags: the generic tag (unregistered names lay their children out unchanged) and the twelve tag classes
// the parser maps names to. Each tag copies the style it is given, changes it from its attributes, makes its
// own boxes when it is a block and lays its children out into them.

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "GuiKit/Markup/dfMarkupElement.h"
#include "GuiKit/Markup/dfMarkupStyle.h"

namespace GuiKit {

class dfMarkupTag : public dfMarkupElement
{
    VELMO_SCRIPT("", dfMarkupTag, dfMarkupElement)
    VELMO_FIELDS(managed::kFieldNotSerialized, Attributes, TagName, isEndTag, isClosedTag)
    VELMO_PROPERTIES(IsClosedTag, IsEndTag)
    VELMO_METHODS(ApplyTextStyleAttributes, ToString)

public:
    using AttributeList = managed::List<managed::Ref<dfMarkupAttribute>>;

    explicit dfMarkupTag(managed::Ref<managed::String> tagName);
    // Takes over name, flags and the attribute list itself, and re-parents every child of source.
    explicit dfMarkupTag(managed::Ref<dfMarkupTag> source);

    // The first attribute in markup order whose name equals one of names exactly.
    managed::Ref<dfMarkupAttribute> FindAttribute(std::initializer_list<std::u16string_view> names) const;
    dfMarkupStyle ApplyTextStyleAttributes(dfMarkupStyle style) const;

    dfRichTextLabel* get_Owner() const { return owner; }
    // Also on every descendant tag.
    void set_Owner(dfRichTextLabel* value);
    void SetOwner(dfRichTextLabel* value) { set_Owner(value); }
    virtual bool get_IsClosedTag() const { return isClosedTag; }
    virtual void set_IsClosedTag(bool value) { isClosedTag = value; }
    virtual bool get_IsEndTag() const { return isEndTag; }
    virtual void set_IsEndTag(bool value) { isEndTag = value; }

    void Release() override;
    // The tag's markup: <name attr="v"...>children</name>, or <name .../> when self-closing.
    managed::Ref<managed::String> ToString() const;

    managed::Ref<AttributeList> Attributes;
    dfRichTextLabel* owner = nullptr;  // the label outlives its tree
    managed::Ref<managed::String> TagName;
    bool isEndTag = false;
    bool isClosedTag = false;

protected:
    // End tag: nothing; else each child laid out with the style unchanged.
    void OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style) override;
    void LayoutChildren(const managed::Ref<dfMarkupBox>& container, const dfMarkupStyle& style);
};

class dfMarkupTagSpan : public dfMarkupTag
{
    VELMO_SCRIPT("", dfMarkupTagSpan, dfMarkupTag)
    VELMO_METHODS(Obtain)

public:
    dfMarkupTagSpan();
    explicit dfMarkupTagSpan(managed::Ref<dfMarkupTag> source);
    // A pooled span (empty attribute list), else a new one.
    static managed::Ref<dfMarkupTagSpan> Obtain();
    // Base release, then back to the pool.
    void Release() override;
    static int32_t GetPooledCount();

protected:
    void OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style) override;
};

class dfMarkupTagAnchor : public dfMarkupTag
{
    VELMO_SCRIPT("", dfMarkupTagAnchor, dfMarkupTag)
    VELMO_GETTERS(HRef)

public:
    dfMarkupTagAnchor();
    explicit dfMarkupTagAnchor(managed::Ref<dfMarkupTag> source);
    // The href attribute's value, else empty.
    managed::Ref<managed::String> get_HRef() const;

protected:
    void OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style) override;
};

// The other tag classes.
class dfMarkupTagList;
class dfMarkupTagListItem;
class dfMarkupTagParagraph;
class dfMarkupTagBold;
class dfMarkupTagHeading;
class dfMarkupTagItalic;
class dfMarkupTagPreformatted;
class dfMarkupTagLineBreak;
class dfMarkupTagImage;
class dfMarkupTagFont;

} // namespace GuiKit
