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

// Unordered ("ul") and ordered ("ol") lists: only their list-item children are laid out.
class dfMarkupTagList : public dfMarkupTag
{
    VELMO_SCRIPT("", dfMarkupTagList, dfMarkupTag)
    VELMO_FIELDS(managed::kFieldNotSerialized, BulletWidth)

public:
    dfMarkupTagList();
    explicit dfMarkupTagList(managed::Ref<dfMarkupTag> source);

    int32_t BulletWidth = 0;

protected:
    void OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style) override;

private:
    void CalculateBulletWidth(const dfMarkupStyle& style);
};

class dfMarkupTagListItem : public dfMarkupTag
{
    VELMO_SCRIPT("", dfMarkupTagListItem, dfMarkupTag)

public:
    dfMarkupTagListItem();
    explicit dfMarkupTagListItem(managed::Ref<dfMarkupTag> source);

protected:
    void OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style) override;
};

class dfMarkupTagParagraph : public dfMarkupTag
{
    VELMO_SCRIPT("", dfMarkupTagParagraph, dfMarkupTag)

public:
    dfMarkupTagParagraph();
    explicit dfMarkupTagParagraph(managed::Ref<dfMarkupTag> source);

protected:
    void OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style) override;
};

class dfMarkupTagBold : public dfMarkupTag
{
    VELMO_SCRIPT("", dfMarkupTagBold, dfMarkupTag)

public:
    dfMarkupTagBold();
    explicit dfMarkupTagBold(managed::Ref<dfMarkupTag> source);

protected:
    void OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style) override;
};

// h1 (largest) to h6.
class dfMarkupTagHeading : public dfMarkupTag
{
    VELMO_SCRIPT("", dfMarkupTagHeading, dfMarkupTag)

public:
    dfMarkupTagHeading();
    explicit dfMarkupTagHeading(managed::Ref<dfMarkupTag> source);

protected:
    void OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style) override;

private:
    dfMarkupStyle ApplyHeadingStyle(dfMarkupStyle style, dfMarkupBorders& margins) const;
};

class dfMarkupTagItalic : public dfMarkupTag
{
    VELMO_SCRIPT("", dfMarkupTagItalic, dfMarkupTag)

public:
    dfMarkupTagItalic();
    explicit dfMarkupTagItalic(managed::Ref<dfMarkupTag> source);

protected:
    void OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style) override;
};

class dfMarkupTagPreformatted : public dfMarkupTag
{
    VELMO_SCRIPT("", dfMarkupTagPreformatted, dfMarkupTag)

public:
    dfMarkupTagPreformatted();
    explicit dfMarkupTagPreformatted(managed::Ref<dfMarkupTag> source);

protected:
    void OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style) override;
};

// Always self-closing.
class dfMarkupTagLineBreak : public dfMarkupTag
{
    VELMO_SCRIPT("", dfMarkupTagLineBreak, dfMarkupTag)

public:
    dfMarkupTagLineBreak();
    explicit dfMarkupTagLineBreak(managed::Ref<dfMarkupTag> source);

protected:
    void OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style) override;
};

// An atlas sprite or a cached texture; always self-closing. Remote sources are skipped.
class dfMarkupTagImage : public dfMarkupTag
{
    VELMO_SCRIPT("", dfMarkupTagImage, dfMarkupTag)

public:
    dfMarkupTagImage();
    explicit dfMarkupTagImage(managed::Ref<dfMarkupTag> source);

protected:
    void OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style) override;
};

// Its own attributes (name/face, size, color, style), not the text-style ones.
class dfMarkupTagFont : public dfMarkupTag
{
    VELMO_SCRIPT("", dfMarkupTagFont, dfMarkupTag)

public:
    dfMarkupTagFont();
    explicit dfMarkupTagFont(managed::Ref<dfMarkupTag> source);

protected:
    void OnPerformLayout(managed::Ref<dfMarkupBox> container, dfMarkupStyle style) override;
};

} // namespace GuiKit
