#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Render/dfMarkupToken.h"
#include "GuiKit/Render/dfMarkupTokenizer.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Tests/ExceptionTestSupport.h"

namespace texttoken_tests {

using namespace GuiKit;
using managed::Ref;
using managed::testsupport::RaisedName;
using Type = dfTextTokenType;

// One token as a test states it: kind, offsets, and for tags the value of each attribute.
struct Expected
{
    Type type;
    int32_t start, end;
    std::vector<std::u16string> attributes = {};
};

std::string Describe(const Ref<dfTextTokenList>& tokens)
{
    std::string out;
    for (int32_t i = 0; i < tokens->GetCount(); ++i)
    {
        const dfTextToken& t = *(*tokens)[i];
        out += "(" + std::to_string(static_cast<int>(t.TokenType)) + " " + std::to_string(t.StartOffset) + ".." +
               std::to_string(t.EndOffset) + " attrs " + std::to_string(t.AttributeCount) + ") ";
    }
    return out;
}

void ExpectTokens(const Ref<dfTextTokenList>& tokens, const std::vector<Expected>& expected, const char* source)
{
    ASSERT_EQ(tokens->GetCount(), static_cast<int32_t>(expected.size())) << source << ": " << Describe(tokens);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const Ref<dfTextToken>& t = (*tokens)[static_cast<int32_t>(i)];
        const Expected& e = expected[i];
        EXPECT_EQ(t->TokenType, e.type) << source << " token " << i;
        EXPECT_EQ(t->StartOffset, e.start) << source << " token " << i;
        EXPECT_EQ(t->EndOffset, e.end) << source << " token " << i;
        ASSERT_EQ(t->AttributeCount, static_cast<int32_t>(e.attributes.size())) << source << " token " << i;
        for (size_t a = 0; a < e.attributes.size(); ++a)
        {
            const Ref<dfTextTokenAttribute> attribute = t->GetAttribute(static_cast<int32_t>(a));
            ASSERT_TRUE(attribute);
            EXPECT_EQ(attribute->Value->get_Value()->GetChars(), e.attributes[a]) << source << " token " << i;
        }
    }
}

class TextTokenTest : public testing::Test
{
protected:
    void SetUp() override { RegisterGuiKitImage(); }
};

TEST_F(TextTokenTest, ThePlainTokenizerCutsTextWhiteSpaceAndLineFeedsAndDropsCarriageReturns)
{
    struct Case
    {
        const char* source;
        std::vector<Expected> tokens;
    } cases[] = {
        {"ab  cd\r\nx",
         {{Type::Text, 0, 1}, {Type::Whitespace, 2, 3}, {Type::Text, 4, 5}, {Type::Newline, 7, 7}, {Type::Text, 8, 8}}},
        // Brackets are text here; a text run ends exactly at its last character.
        {"[color red]x", {{Type::Text, 0, 5}, {Type::Whitespace, 6, 6}, {Type::Text, 7, 11}}},
        {"\n\n", {{Type::Newline, 0, 0}, {Type::Newline, 1, 1}}},
        {" \t", {{Type::Whitespace, 0, 1}}},
        {"\r\r", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        ExpectTokens(dfPlainTextTokenizer::Tokenize(managed::String::FromUtf8(c.source)), c.tokens, c.source);
}

TEST_F(TextTokenTest, TheMarkupTokenizerFindsColourAndSpriteTagsWithOneAttribute)
{
    struct Case
    {
        const char* source;
        std::vector<Expected> tokens;
    } cases[] = {
        // Text before a tag ends exactly at its last character; the attribute covers '#' and the six digits.
        {"a[color #FF0000]b[/color]",
         {{Type::Text, 0, 0}, {Type::StartTag, 2, 6, {u"#FF0000"}}, {Type::Text, 16, 16}, {Type::EndTag, 19, 23}}},
        // No supported tag starts like it: text, running one past the source's end.
        {"[x]", {{Type::Text, 0, 3}}},
        // A bracketed prefix of a supported name is a tag.
        {"[c]", {{Type::StartTag, 1, 1}}},
        {"[sprite]", {{Type::StartTag, 1, 6}}},
        // The value runs to the closing bracket, spaces included.
        {"[sprite a b]", {{Type::StartTag, 1, 6, {u"a b"}}}},
        {"[sprite \"x y\"]z", {{Type::StartTag, 1, 6, {u"x y"}}, {Type::Text, 14, 15}}},
        // An empty pair of quotes runs on to the next quote character.
        {"[sprite \"\"]a\"", {{Type::StartTag, 1, 6, {u"\"]a"}}}},
        // The name test folds case; the tag's name is any run of letters and digits.
        {"[COLOR red]", {{Type::StartTag, 1, 5, {u"red"}}}},
        {"[colour2 red]", {{Type::StartTag, 1, 7, {u"red"}}}},
        // An unterminated tag ends at the source's end (its value one past it, cut when read).
        {"[color red", {{Type::StartTag, 1, 5, {u"red"}}}},
        // White space, line feeds and carriage returns as the plain tokenizer has them.
        {"a \r\nb", {{Type::Text, 0, 0}, {Type::Whitespace, 1, 1}, {Type::Newline, 3, 3}, {Type::Text, 4, 5}}},
        // An end tag needs a letter after the slash; '[' before a digit is text.
        {"[/1]", {{Type::Text, 0, 4}}},
        {"[/c", {{Type::EndTag, 2, 2}}},
    };
    for (const Case& c : cases)
        ExpectTokens(dfMarkupTokenizer::Tokenize(managed::String::FromUtf8(c.source)), c.tokens, c.source);
}

TEST_F(TextTokenTest, ATextRunAtTheEndReachesOnePastItAndReadsTheNullCharacterThere)
{
    const Ref<dfTextTokenList> tokens = dfMarkupTokenizer::Tokenize(managed::String::FromUtf8("abc"));
    ASSERT_EQ(tokens->GetCount(), 1);
    const Ref<dfTextToken> token = (*tokens)[0];
    EXPECT_EQ(token->StartOffset, 0);
    EXPECT_EQ(token->EndOffset, 3);
    EXPECT_EQ(token->get_Length(), 4);
    EXPECT_EQ(token->get_Value()->GetChars(), u"abc");
    EXPECT_EQ(token->get_Item(2), u'c');
    EXPECT_EQ(token->get_Item(3), 0);
    EXPECT_EQ(token->get_Item(-1), 0);
    // Matches compares the token's length, so the one-past end makes "abc" differ.
    EXPECT_FALSE(token->Matches(managed::String::FromUtf8("abc")));
}

TEST_F(TextTokenTest, MatchesFoldsCaseAndTheIndexerIsNotBoundedByTheTokensLength)
{
    const Ref<dfTextTokenList> tokens = dfMarkupTokenizer::Tokenize(managed::String::FromUtf8("[CoLoR x]"));
    ASSERT_EQ(tokens->GetCount(), 1);
    const Ref<dfTextToken> tag = (*tokens)[0];
    EXPECT_TRUE(tag->Matches(managed::String::FromUtf8("color")));
    EXPECT_FALSE(tag->Matches(managed::String::FromUtf8("colo")));
    EXPECT_FALSE(tag->Matches(managed::String::FromUtf8("sprite")));
    EXPECT_EQ(tag->get_Item(5), u' ');  // past the name, still the source
    EXPECT_EQ(tag->get_Value()->GetChars(), u"CoLoR");
}

TEST_F(TextTokenTest, ATagWithoutAttributesAnswersNoneAndANegativeIndexRaises)
{
    const Ref<dfTextTokenList> tokens = dfMarkupTokenizer::Tokenize(managed::String::FromUtf8("[sprite]"));
    ASSERT_EQ(tokens->GetCount(), 1);
    EXPECT_EQ((*tokens)[0]->AttributeCount, 0);
    EXPECT_FALSE((*tokens)[0]->GetAttribute(0));
    EXPECT_EQ(RaisedName([&] { (*tokens)[0]->GetAttribute(-1); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedName([] { dfTextTokenAttribute::GetAttribute(-1); }), "System.ArgumentOutOfRangeException");
}

TEST_F(TextTokenTest, EveryCallAnswersTheSameListAndReusesTheFirstCallsRecords)
{
    const Ref<dfTextTokenList> first = dfMarkupTokenizer::Tokenize(managed::String::FromUtf8("one two"));
    ASSERT_EQ(first->GetCount(), 3);
    const Ref<dfTextToken> firstToken = (*first)[0];
    const Ref<dfTextTokenList> second = dfMarkupTokenizer::Tokenize(managed::String::FromUtf8("[color red]x"));
    EXPECT_EQ(first.Get(), second.Get());
    ASSERT_EQ(second->GetCount(), 2);
    // The pools were rewound: the first call's first token is this call's first record.
    EXPECT_EQ((*second)[0].Get(), firstToken.Get());
    EXPECT_EQ(firstToken->TokenType, Type::StartTag);
    EXPECT_EQ(firstToken->get_Value()->GetChars(), u"color");
    // A tokenizer of another kind rewinds the same pools.
    dfPlainTextTokenizer::Tokenize(managed::String::FromUtf8("zz"));
    EXPECT_EQ(firstToken->TokenType, Type::Text);
    EXPECT_EQ(firstToken->get_Value()->GetChars(), u"zz");
}

TEST_F(TextTokenTest, ANullSourceRaisesANullReference)
{
    EXPECT_EQ(RaisedName([] { dfMarkupTokenizer::Tokenize(nullptr); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedName([] { dfPlainTextTokenizer::Tokenize(nullptr); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedName([] { dfAngleBracketTokenizer::Tokenize(nullptr); }), "System.NullReferenceException");
}

TEST_F(TextTokenTest, TheAngleBracketTokenizerTakesAnyTagWithNamedAttributes)
{
    struct Case
    {
        const char* source;
        std::vector<Expected> tokens;
    } cases[] = {
        {"<a href='x y' b=c d>t</a>",
         {{Type::StartTag, 1, 1, {u"x y", u"c", u"d"}}, {Type::Text, 20, 20}, {Type::EndTag, 23, 23}}},
        {"<b>", {{Type::StartTag, 1, 1}}},
        // No name test: any letter after '<' opens a tag; '<' before a digit is text.
        {"<zz e=>", {{Type::StartTag, 1, 2, {u"e"}}}},
        {"<1>", {{Type::Text, 0, 3}}},
    };
    for (const Case& c : cases)
        ExpectTokens(dfAngleBracketTokenizer::Tokenize(managed::String::FromUtf8(c.source)), c.tokens, c.source);
}

} // namespace texttoken_tests
