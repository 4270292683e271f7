/*
 * Cuts a source string into tokens in one forward pass, either with bracketed tags or as plain
 * text. The two tag tokenizers differ only in their brackets and in the name test; BracketScan
 * does the work for both and keeps its position in the tokenizer's index. Run looks for a tag
 * first, then white space, then text, and each parse step leaves the index on the first character
 * it did not take. Tokens for attribute names and values come from the same pool as the others but
 * hang on their tag and are not put in the list. Carriage returns between tokens are dropped.
 */
#include "GuiKit/Render/dfMarkupTokenizer.h"

#include <string_view>

#include "GuiKit/KitTexts.h"
#include "Platform/Managed/Char.h"
#include "Platform/Managed/Exception.h"

namespace GuiKit {

namespace markuptokenizerfile {

constexpr char16_t kLineFeed = 10;
constexpr char16_t kCarriageReturn = 13;
constexpr char16_t kDoubleQuote = 34;
constexpr char16_t kSingleQuote = 39;

bool IsWhite(char16_t c) { return managed::Char::IsWhiteSpace(c); }
bool IsLetter(char16_t c) { return managed::Char::IsLetter(c); }
bool IsLetterOrDigit(char16_t c) { return managed::Char::IsLetterOrDigit(c); }

// The bracket scan both tag tokenizers share, over the tokenizer's own source, index and token list. Square
// brackets test the tag name against the supported names; angle brackets take any name.
template <class Tokenizer>
class BracketScan
{
public:
    // Binds to the characters of the tokenizer's source, so source must be assigned before the
    // scan is built and must not be replaced while it runs.
    BracketScan(Tokenizer& tokenizer, char16_t open, char16_t close, bool nameTest)
        : t(tokenizer), chars(tokenizer.source->GetChars()), length(static_cast<int32_t>(chars.size())), m_Open(open),
          m_Close(close), m_NameTest(nameTest)
    {
    }

    // Every turn has to move the index, or the loop would not end. For "a", carriage return, line
    // feed, "b" the tokens are Text, Newline, Text: the carriage return yields no token and is
    // stepped over by the single Advance.
    void Run()
    {
        t.index = 0;
        while (t.index < length)
        {
            const char16_t ch = Peek(0);
            if (AtTagPosition())
            {
                t.tokens->Add(ParseTag());
                continue;
            }
            managed::Ref<dfTextToken> token;
            if (IsWhite(ch))
            {
                if (ch != kCarriageReturn)
                    token = ParseWhitespace();
            }
            else
                token = ParseText();
            if (!token)
                Advance(1);
            else
                t.tokens->Add(std::move(token));
        }
    }

private:
    // The U+0000 past the end is no bracket, quote, letter or white space, so callers can look
    // ahead without a bounds test of their own.
    char16_t Peek(int32_t k) const
    {
        const int64_t at = static_cast<int64_t>(t.index) + k;
        return at < length ? chars[static_cast<size_t>(at)] : char16_t(0);
    }
    // Moves first and then answers the character at the new position, so loops built on it take
    // the character they start on untested.
    char16_t Advance(int32_t n)
    {
        t.index += n;
        return Peek(0);
    }
    managed::Ref<dfTextToken> Make(dfTextTokenType type, int32_t start, int32_t end) const
    {
        return dfTextToken::Obtain(t.source, type, start, end);
    }

    // A bracket with no letter after it, or after its slash, is ordinary text: "<1" opens no tag.
    bool AtTagPosition() const
    {
        if (Peek(0) != m_Open)
            return false;
        if (Peek(1) == u'/')
            return IsLetter(Peek(2)) && (!m_NameTest || NameMatches(t.index + 2, true));
        return IsLetter(Peek(1)) && (!m_NameTest || NameMatches(t.index + 1, false));
    }

    // Compares at most a name's length minus one characters and stops early, still matched, at a space (start
    // tags), the closing bracket or near the source's end: a bracketed prefix of a supported name is a tag.
    bool NameMatches(int32_t start, bool endTag) const
    {
        for (std::string_view name : {KitTexts::kColorTagName, KitTexts::kSpriteTagName})
        {
            const int32_t nameLength = static_cast<int32_t>(name.size());
            bool matched = true;
            // For a name of five letters j runs from 0 to 3, so the fifth letter is not looked at.
            // The second bound likewise leaves the source's last character uncompared.
            for (int32_t j = 0; j < nameLength - 1 && start + j < length - 1; ++j)
            {
                const char16_t c = chars[static_cast<size_t>(start + j)];
                if ((!endTag && c == u' ') || c == m_Close)
                    break;
                if (managed::String::ToLowerChar(static_cast<char16_t>(name[static_cast<size_t>(j)])) !=
                    managed::String::ToLowerChar(c))
                {
                    matched = false;
                    break;
                }
            }
            if (matched)
                return true;
        }
        return false;
    }

    // From the current index over letters and digits: the last offset of the run.
    int32_t NameEnd()
    {
        int32_t end = t.index;
        // The first character is taken untested, which AtTagPosition allows by having found a
        // letter there. For "<b2>" the index goes from 1 to 3 and the answer is 2.
        while (t.index < length && IsLetterOrDigit(Advance(1)))
            ++end;
        return end;
    }

    managed::Ref<dfTextToken> ParseTag()
    {
        if (Peek(1) == u'/')
        {
            Advance(2);
            const int32_t start = t.index;
            const int32_t end = NameEnd();
            // Anything else before the bracket is left to Run: "</b x>" gives the end tag, then
            // white space, then the text "x>".
            if (Peek(0) == m_Close)
                Advance(1);
            return Make(dfTextTokenType::EndTag, start, end);
        }
        Advance(1);
        const int32_t start = t.index;
        const int32_t end = NameEnd();
        // Obtained before its attributes, whose tokens come from the same pool. Tags do not nest
        // inside attributes, so the attribute records of one tag stay next to each other as
        // AddAttribute needs.
        managed::Ref<dfTextToken> tag = Make(dfTextTokenType::StartTag, start, end);
        if (m_NameTest)
            ParseOneAttribute(*tag);
        else
            ParseNamedAttributes(*tag);
        if (Peek(0) == m_Close)
            Advance(1);
        return tag;
    }

    // Square brackets: everything up to the closing bracket is one value, spaces included.
    void ParseOneAttribute(dfTextToken& tag)
    {
        if (t.index >= length || Peek(0) == m_Close)
            return;
        // Called only to move the index; the token it makes is not used.
        if (IsWhite(Peek(0)))
            ParseWhitespace();
        int32_t valueEnd = t.index;
        const int32_t valueStart = t.index;
        if (Peek(0) == kDoubleQuote)
        {
            managed::Ref<dfTextToken> quoted = ParseQuotedString();
            // The value has no name, so one token serves as both key and value.
            tag.AddAttribute(quoted, quoted);
            return;
        }
        // With "ab" at offsets 8 and 9 and the bracket at 10, valueEnd goes from 8 to 9 and the
        // loop stops on the bracket, which ParseTag passes. Only white space is skipped before a
        // value, so an equals sign right after the tag name would be its first character.
        while (t.index < length && Advance(1) != m_Close)
            ++valueEnd;
        managed::Ref<dfTextToken> text = Make(dfTextTokenType::Text, valueStart, valueEnd);
        tag.AddAttribute(text, text);
    }

    // Angle brackets: letters name an attribute, '=' gives it a quoted or bare value.
    void ParseNamedAttributes(dfTextToken& tag)
    {
        while (t.index < length && Peek(0) != m_Close)
        {
            // Steps over spaces, digits, slashes and other signs between attributes; "<br/>" thus
            // becomes a start tag without attributes.
            if (!IsLetter(Peek(0)))
            {
                Advance(1);
                continue;
            }
            const int32_t nameStart = t.index;
            int32_t nameEnd = t.index;
            // Only letters belong to a name. In "x1=2" the name is "x", and the rest is skipped as
            // it holds no letter.
            while (t.index < length && IsLetter(Advance(1)))
                ++nameEnd;
            managed::Ref<dfTextToken> name = Make(dfTextTokenType::Text, nameStart, nameEnd);
            managed::Ref<dfTextToken> attributeValue;
            if (Peek(0) == u'=')
            {
                Advance(1);
                const char16_t c = Peek(0);
                if (c == kDoubleQuote || c == kSingleQuote)
                    attributeValue = ParseQuotedString();
                else if (t.index < length && c != m_Close && !IsWhite(c))
                {
                    const int32_t valueStart = t.index;
                    int32_t valueEnd = t.index;
                    // The index test comes before the count, so a bare value cut off by the
                    // source's end still ends on its last character.
                    for (char16_t next = Advance(1); t.index < length && next != m_Close && !IsWhite(next);
                         next = Advance(1))
                        ++valueEnd;
                    attributeValue = Make(dfTextTokenType::Text, valueStart, valueEnd);
                }
            }
            // An attribute without a value, such as "d" in "<a b=c d>", gets its own name token as
            // value.
            tag.AddAttribute(name, attributeValue ? attributeValue : name);
        }
    }

    // The characters between the quotes. The first one is passed before it is tested, so an empty pair runs on
    // to the next quote character or the end.
    managed::Ref<dfTextToken> ParseQuotedString()
    {
        const char16_t quote = Peek(0);
        if (quote != kDoubleQuote && quote != kSingleQuote)
            return nullptr;
        Advance(1);
        const int32_t start = t.index;
        int32_t end = t.index;
        // With the opening quote at 5, "ab" at 6 and 7 and the closing quote at 8, the token
        // covers 6 to 7 and the index ends at 9.
        while (t.index < length && Advance(1) != quote)
            ++end;
        if (Peek(0) == quote)
            Advance(1);
        return Make(dfTextTokenType::Text, start, end);
    }

    // At the source's end the U+0000 that Advance answers passes once more: the last token ends one past it.
    managed::Ref<dfTextToken> ParseText()
    {
        const int32_t start = t.index;
        int32_t end = t.index;
        while (t.index < length)
        {
            const char16_t ch = Advance(1);
            // Testing for a tag at each character keeps an opening bracket that starts none inside
            // the text, so "a<1" is one token.
            if (IsWhite(ch) || AtTagPosition())
                break;
            ++end;
        }
        return Make(dfTextTokenType::Text, start, end);
    }

    managed::Ref<dfTextToken> ParseWhitespace()
    {
        const int32_t start = t.index;
        int32_t end = t.index;
        // Each line feed is a token of its own; two in a row give two Newline tokens.
        if (Peek(0) == kLineFeed)
        {
            Advance(1);
            return Make(dfTextTokenType::Newline, start, start);
        }
        while (t.index < length)
        {
            const char16_t ch = Advance(1);
            // Also stops at the source's end, since U+0000 is not white space, so this token does
            // not run past it.
            if (ch == kLineFeed || ch == kCarriageReturn || !IsWhite(ch))
                break;
            ++end;
        }
        return Make(dfTextTokenType::Whitespace, start, end);
    }

    Tokenizer& t;
    const std::u16string& chars;
    const int32_t length;
    const char16_t m_Open;
    const char16_t m_Close;
    const bool m_NameTest;
};

// One instance for each tokenizer type, made on first use and never destroyed.
template <class Tokenizer>
Tokenizer& Instance()
{
    static auto* instance = new managed::Ref<Tokenizer>(managed::New<Tokenizer>());
    return **instance;
}

// Rewinds both pools and empties the instance's list; a null source raises.
template <class Tokenizer>
Tokenizer& Begin(const managed::Ref<managed::String>& source)
{
    Tokenizer& tokenizer = Instance<Tokenizer>();
    // The pools are shared by the tokenizers, so this also makes the tokens in the other
    // tokenizers' lists reusable.
    dfTextToken::Reset();
    dfTextTokenAttribute::Reset();
    tokenizer.tokens->Clear();
    // Tested after the rewind: a call with a null source has already emptied the list when it
    // raises.
    if (!source)
        managed::Raise(managed::New<managed::NullReferenceException>());
    return tokenizer;
}

} // namespace markuptokenizerfile

using namespace markuptokenizerfile;

managed::Ref<dfTextTokenList> dfMarkupTokenizer::Tokenize(managed::Ref<managed::String> source)
{
    dfMarkupTokenizer& tokenizer = Begin<dfMarkupTokenizer>(source);
    // Has to come before the scan is built, which binds to this string's characters.
    tokenizer.source = std::move(source);
    BracketScan<dfMarkupTokenizer>(tokenizer, u'[', u']', true).Run();
    return tokenizer.tokens;
}

managed::Ref<dfTextTokenList> dfAngleBracketTokenizer::Tokenize(managed::Ref<managed::String> source)
{
    dfAngleBracketTokenizer& tokenizer = Begin<dfAngleBracketTokenizer>(source);
    tokenizer.source = std::move(source);
    BracketScan<dfAngleBracketTokenizer>(tokenizer, u'<', u'>', false).Run();
    return tokenizer.tokens;
}

managed::Ref<dfTextTokenList> dfPlainTextTokenizer::Tokenize(managed::Ref<managed::String> source)
{
    dfPlainTextTokenizer& tokenizer = Begin<dfPlainTextTokenizer>(source);
    // Refers into source, which the add lambda also uses for each token; source must therefore not
    // be moved from here.
    const std::u16string& chars = source->GetChars();
    const int32_t n = static_cast<int32_t>(chars.size());
    auto at = [&](int32_t i) { return chars[static_cast<size_t>(i)]; };
    auto add = [&](dfTextTokenType type, int32_t start, int32_t end) {
        tokenizer.tokens->Add(dfTextToken::Obtain(source, type, start, end));
    };
    int32_t i = 0;
    int32_t start = 0;
    // At the top of each turn start equals i. For "a", carriage return, line feed, space, "b" the
    // tokens are Text 0 to 0, Newline 2, Whitespace 3 to 3 and Text 4 to 4.
    while (i < n)
    {
        if (at(i) == kCarriageReturn)
        {
            start = ++i;
            continue;
        }
        while (i < n && !IsWhite(at(i)))
            ++i;
        if (i > start)
        {
            add(dfTextTokenType::Text, start, i - 1);
            start = i;
        }
        if (i < n && at(i) == kLineFeed)
        {
            add(dfTextTokenType::Newline, i, i);
            start = ++i;
        }
        // Leaves a line feed or carriage return for the next turn, which makes a Newline of the
        // one and skips the other.
        while (i < n && IsWhite(at(i)) && at(i) != kLineFeed && at(i) != kCarriageReturn)
            ++i;
        if (i > start)
        {
            add(dfTextTokenType::Whitespace, start, i - 1);
            start = i;
        }
    }
    return tokenizer.tokens;
}

} // namespace GuiKit
