// The managed GUIContent: constructors, the hash the control IDs combine, the shared temporaries and the arrays.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include "ScriptApi/GUI/GUIContent.h"

namespace guicontenttest
{
using managed::Ref;
using managed::String;
using Content = VelmoEngine::GUIContent;

class GUIContentTest : public monotest::MonoTest
{
protected:
    // The temporaries are static and outlive a test, so they are cleared to keep one test's text
    // out of the next.
    void TearDown() override { Content::ClearTemps(); }
};

// Keeps a null text apart from an empty one, which converting to UTF-8 alone could not do.
std::string TextOf(const Ref<Content>& content)
{
    return content->get_text().Get() ? content->get_text()->ToUtf8() : "(null)";
}

TEST_F(GUIContentTest, ConstructorsStartEmptyAndANullTextStaysNull)
{
    Ref<Content> plain = managed::New<Content>();
    // The typed null picks the text constructor; the copying constructor takes a content, and
    // raises on null as checked below.
    plain->Ctor(Ref<String>());
    EXPECT_EQ(TextOf(plain), "(null)");
    ASSERT_TRUE(plain->get_tooltip());
    EXPECT_EQ(plain->get_tooltip()->ToUtf8(), "");
    EXPECT_FALSE(plain->get_image());

    Ref<Content> copy = managed::New<Content>();
    plain->set_text(String::FromUtf8("Play"));
    copy->Ctor(plain);
    EXPECT_EQ(TextOf(copy), "Play");
    EXPECT_EQ(monotest::RaisedBy([copy] { copy->Ctor(Ref<Content>()); }).first, "NullReferenceException");
}

TEST_F(GUIContentTest, ContentHashIsZeroWithoutTextAndOtherwiseTheStringHashTimes37)
{
    struct Case
    {
        const char* text;  // null: a null text
        int32_t hash;
    };
    // "a" hashes to 97, "ab" to 97 * 31 + 98 = 3105; "Velmo" to 82538975, whose product wraps negative.
    for (const Case& c : {Case{nullptr, 0}, Case{"", 0}, Case{"a", 97 * 37}, Case{"ab", 3105 * 37},
                          Case{"Velmo", -1241025221}})
    {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        Ref<Content> content = managed::New<Content>(c.text != nullptr ? String::FromUtf8(c.text) : Ref<String>());
        EXPECT_EQ(content->get_ContentHash(), c.hash);
    }
}

TEST_F(GUIContentTest, TemporariesAreSharedAndClearedToNull)
{
    Ref<Content> first = Content::TempText(String::FromUtf8("one"));
    Ref<Content> second = Content::TempText(String::FromUtf8("two"));
    // Both calls return one object, so the second text replaces the first and a caller cannot keep
    // a temporary across another call. Text with image has a separate object.
    EXPECT_EQ(first, second);
    EXPECT_EQ(TextOf(first), "two");
    EXPECT_NE(Content::TempTextImage(String::FromUtf8("both"), nullptr), first);

    Content::ClearTemps();
    // Clearing empties the shared object itself, so a reference taken earlier loses its text as
    // well.
    EXPECT_EQ(TextOf(first), "(null)");
    EXPECT_EQ(TextOf(Content::TempTextImage(nullptr, nullptr)), "(null)");
}

TEST_F(GUIContentTest, ArraysHoldANewContentPerElement)
{
    // Unlike TempText, each element is its own object. A null string gives a content with null
    // text, not a null element.
    Ref<Content::ContentArray> contents =
        Content::TempArray(managed::StringArray::Create({String::FromUtf8("a"), Ref<String>()}));
    ASSERT_EQ(contents->GetLength(), 2);
    EXPECT_EQ(TextOf((*contents)[0]), "a");
    EXPECT_EQ(TextOf((*contents)[1]), "(null)");
    EXPECT_NE((*contents)[0], (*contents)[1]);

    // No strings give an empty array, whereas a null array raises.
    EXPECT_EQ(Content::TempArray(managed::StringArray::Create(0))->GetLength(), 0);
    EXPECT_EQ(monotest::RaisedBy([] { Content::TempArray(Ref<managed::StringArray>()); }).first,
              "NullReferenceException");
}
} // namespace guicontenttest
