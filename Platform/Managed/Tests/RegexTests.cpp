/*
 * Runs patterns against UTF-16 input and compares the matches, named groups, replacements and
 * exceptions with tables of expected results. Positions and lengths are counted in UTF-16 units
 * throughout, so a character beyond the first plane counts as two. ExpectMatches carries out the
 * rows of the matching table, including those for the shared markup patterns; the other tests loop
 * over small tables of their own.
 */
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Regex.h"
#include "Platform/Managed/Testing/MarkupPatterns.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/Tests/ExceptionTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace managed;

namespace {

using managed::testsupport::kAttributePattern;
using managed::testsupport::kMarkupOptions;
using managed::testsupport::kStylePattern;
using managed::testsupport::kTagPattern;

using testsupport::RaisedName;

// Where one named group must lie, counted from the start of the input and not from the start of
// its match.
struct GroupWant
{
    std::u16string_view name;
    int32_t index;  // -1: the group takes no part
    int32_t length;
};

struct MatchWant
{
    int32_t index;
    int32_t length;
    // Only the groups listed here are checked; an empty list checks the match alone.
    std::vector<GroupWant> groups;
};

struct MatchCase
{
    const char* label;
    std::u16string_view pattern;
    RegexOptions options;
    std::u16string_view input;
    // All matches in order. An empty list means there must be none, and IsMatch must then be
    // false.
    std::vector<MatchWant> matches;
};

// The checks compare text as UTF-8 in std::string, which gtest prints in its failure messages.
std::string Utf8(std::u16string_view text)
{
    return String::Utf16ToUtf8(text);
}

// Runs one row: finds all matches, then compares each with its expected range and groups. The
// expected text is cut out of the input by that range, so the table need not repeat it: {1, 2} in
// "abb" stands for "bb".
void ExpectMatches(const MatchCase& c)
{
    SCOPED_TRACE(c.label);
    Ref<String> input = String::FromUtf16(c.input);
    Regex regex(c.pattern, c.options);
    std::vector<Ref<Match>> matches = regex.Matches(input);
    EXPECT_EQ(regex.IsMatch(input), !c.matches.empty());
    // Has to stop here on a difference, because the loop uses the same index for both lists and
    // would read past the end of the shorter one.
    ASSERT_EQ(matches.size(), c.matches.size());
    for (size_t m = 0; m < matches.size(); ++m)
    {
        SCOPED_TRACE("match " + std::to_string(m));
        const Match& got = *matches[m];
        const MatchWant& want = c.matches[m];
        EXPECT_TRUE(got.get_Success());
        EXPECT_EQ(got.get_Index(), want.index);
        EXPECT_EQ(got.get_Length(), want.length);
        EXPECT_EQ(Utf8(got.get_Value()->GetChars()), Utf8(c.input.substr(want.index, want.length)));
        for (const GroupWant& g : want.groups)
        {
            SCOPED_TRACE(Utf8(g.name));
            Ref<Group> group = got.GetGroup(String::FromUtf16(g.name));
            // A group object comes back even for a name the pattern doesn't have; such a group
            // just reports no success.
            ASSERT_TRUE(group);
            EXPECT_EQ(group->get_Success(), g.index >= 0);
            // For a group that takes no part only the empty length and text are fixed; its index
            // is not compared.
            if (g.index < 0)
            {
                EXPECT_EQ(group->get_Length(), 0);
                EXPECT_TRUE(group->get_Value()->GetChars().empty());
                continue;
            }
            EXPECT_EQ(group->get_Index(), g.index);
            EXPECT_EQ(group->get_Length(), g.length);
            EXPECT_EQ(Utf8(group->get_Value()->GetChars()), Utf8(c.input.substr(g.index, g.length)));
        }
    }
}

} // namespace

// Covers folding, optional groups, surrogates and empty matches, then the markup patterns. In a
// row, -1 marks a group that takes no part, while a length of 0 at a real index is a group that
// matched nothing: the attr of "<p>" lies at 2 with length 0.
TEST(ManagedRegex, MatchesGiveNamedGroupsInUtf16Units)
{
    // Pairs shift what follows by two units. In the row for symbols, a is at 0, the first pair at
    // 1 and 2, b at 3 and the second pair at 4 and 5, which gives matches at 1 and 4. A lone
    // surrogate takes up one unit but is never part of a match, so "cd" after it starts at 3.
    const MatchCase cases[] = {
        {"words, letters beyond ASCII", uR"((?<word>\w+))", RegexOptions::None, u"h\u00E9llo w\u00F6rld",
         {{0, 5, {{u"word", 0, 5}}}, {6, 5, {{u"word", 6, 5}}}}},
        {"ignore case folds beyond ASCII", u"\u00C9COLE|\u03C9", RegexOptions::IgnoreCase, u"\u00E9cole \u03A9",
         {{0, 5, {}}, {6, 1, {}}}},
        {"case kept without the option", u"\u00C9COLE|\u03C9", RegexOptions::None, u"\u00E9cole \u03A9", {}},
        {"an optional group that takes no part", uR"((?<o>x)?y)", RegexOptions::None, u"y xy",
         {{0, 1, {{u"o", -1, 0}}}, {2, 2, {{u"o", 2, 1}}}}},
        {"an unknown name takes no part", u"a", RegexOptions::None, u"a", {{0, 1, {{u"nope", -1, 0}}}}},
        {"group 0 is the match", u"b+", RegexOptions::None, u"abb", {{1, 2, {{u"0", 1, 2}}}}},
        {"a pair is one character", u".", RegexOptions::None, u"\U0001F600x", {{0, 2, {}}, {2, 1, {}}}},
        {"symbols beyond the first plane", uR"((?<e>\p{So}))", RegexOptions::None, u"a\U0001F600b\U0001F600",
         {{1, 2, {{u"e", 1, 2}}}, {4, 2, {{u"e", 4, 2}}}}},
        {"an empty match steps over a whole pair", u"x*", RegexOptions::None, u"\U0001F600", {{0, 0, {}}, {2, 0, {}}}},
        {"empty matches between units and at the end", u"a*", RegexOptions::None, u"baa",
         {{0, 0, {}}, {1, 2, {}}, {3, 0, {}}}},
        {"matching goes on past a lone high surrogate", u"[a-z]+", RegexOptions::None, u"ab\xD800" u"cd",
         {{0, 2, {}}, {3, 2, {}}}},
        {"a lone surrogate is no character", u".", RegexOptions::None, u"\xDC00" u"a\xD800", {{1, 1, {}}}},
        {"nor is it matched across", u"a.b", RegexOptions::None, u"a\xD800" u"b", {}},

        {"tags: open, close, self-closing", kTagPattern, kMarkupOptions, u"<p>Hi <b>x</b><br/></p>",
         {{0, 3, {{u"tag", 1, 1}, {u"attr", 2, 0}}},
          {6, 3, {{u"tag", 7, 1}, {u"attr", 8, 0}}},
          {10, 4, {{u"tag", 12, 1}, {u"attr", 13, 0}}},
          {14, 5, {{u"tag", 15, 2}, {u"attr", 17, 0}}},
          {19, 4, {{u"tag", 21, 1}, {u"attr", 22, 0}}}}},
        {"tags: attributes, upper case", kTagPattern, kMarkupOptions, u"<FONT Color=\"red\" size=12>",
         {{0, 26, {{u"tag", 1, 4}, {u"attr", 5, 20}}}}},
        {"tags: attributes end before a closing slash", kTagPattern, kMarkupOptions, u"<img src=\"icon\" />",
         {{0, 18, {{u"tag", 1, 3}, {u"attr", 4, 11}}}}},
        {"tags: no tag without a letter", kTagPattern, kMarkupOptions, u"a < b <1> <> </ p>", {}},
        {"attributes: quoted, bare, unterminated", kAttributePattern, kMarkupOptions,
         u" src=\"icon\" width=20 alt='a b' title=\"open",
         {{1, 10, {{u"key", 1, 3}, {u"value", 5, 6}}},
          {12, 8, {{u"key", 12, 5}, {u"value", 18, 2}}},
          {21, 9, {{u"key", 21, 3}, {u"value", 25, 5}}},
          {31, 11, {{u"key", 31, 5}, {u"value", 37, 5}}}}},
        {"attributes: at the start, spaced, upper case", kAttributePattern, kMarkupOptions, u"HREF = 'x'",
         {{0, 10, {{u"key", 0, 4}, {u"value", 7, 3}}}}},
        {"attributes: none inside a word", kAttributePattern, kMarkupOptions, u"a\"b=c\"", {}},
        {"styles: spaced, last without a semicolon", kStylePattern, kMarkupOptions,
         u"color: red; font-size : 12px;background:none",
         {{0, 11, {{u"key", 0, 5}, {u"value", 7, 3}}},
          {12, 17, {{u"key", 12, 9}, {u"value", 24, 4}}},
          {29, 15, {{u"key", 29, 10}, {u"value", 40, 4}}}}},
        {"styles: upper case, blank before the semicolon", kStylePattern, kMarkupOptions, u"COLOR:Navy ;",
         {{0, 12, {{u"key", 0, 5}, {u"value", 6, 4}}}}},
    };
    for (const MatchCase& c : cases)
        ExpectMatches(c);
}

// The count leaves out group 0, the match itself: "(a)(?<n>b)" has two groups, and one with
// ExplicitCapture. The attribute pattern shows the difference as well, with four groups under
// IgnoreCase alone and two under the markup options.
TEST(ManagedRegex, ExplicitCaptureKeepsOnlyNamedGroups)
{
    struct Case
    {
        std::u16string_view pattern;
        RegexOptions options;
        int32_t groups;
    } const cases[] = {
        {u"(a)(?<n>b)", RegexOptions::None, 2},
        {u"(a)(?<n>b)", RegexOptions::ExplicitCapture, 1},
        {kTagPattern, kMarkupOptions, 2},
        {kAttributePattern, kMarkupOptions, 2},
        {kStylePattern, kMarkupOptions, 2},
        {kAttributePattern, RegexOptions::IgnoreCase, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Regex(c.pattern, c.options).GetGroupCount(), c.groups) << Utf8(c.pattern);

    // The unnamed group captured nothing: "$1" is the named group.
    Regex regex(u"(a)(?<n>b)", RegexOptions::ExplicitCapture);
    EXPECT_EQ(regex.Replace(std::u16string_view(u"ab"), u"[$1]"), u"[b]");
}

// A reference to a group that doesn't exist stays in the output as written. For "a1" the
// replacement "$2$1$$$3" gives 1, a, one dollar sign for "$$" and then the literal "$3", so
// "1a$$3". Empty matches are replaced too: "x*" on "ab" matches before a, before b and at the end,
// which gives "-a-b-", and a surrogate pair is never split by such an insertion.
TEST(ManagedRegex, ReplaceSubstitutesGroupsAndKeepsOtherText)
{
    struct Case
    {
        std::u16string_view pattern;
        std::u16string_view replacement;
        std::u16string_view input;
        std::u16string_view expected;
    } const cases[] = {
        {uR"(\s+)", u" ", u"  a \t\n b\u00A0\u2003c  ", u" a b c "},
        {uR"(\s+)", u" ", u"", u""},
        {uR"((?<k>\w+)=(?<v>\w+))", u"${v}=${k}", u"a=1, b=2", u"1=a, 2=b"},
        {uR"((\w)(\d))", u"$2$1$$$3", u"a1", u"1a$$3"},
        {u"b", u"<$0>", u"abc", u"a<b>c"},
        {u"a", u"${nope}$", u"a", u"${nope}$"},
        {uR"((?<o>x)?y)", u"[${o}]", u"y xy", u"[] [x]"},
        {u"x*", u"-", u"ab", u"-a-b-"},
        {u"x*", u"-", u"\U0001F600", u"-\U0001F600-"},
        {u"[a-z]", u"_", u"a\xD800" u"b", u"_\xD800_"},
    };
    for (const Case& c : cases)
    {
        Regex regex(c.pattern);
        EXPECT_EQ(Utf8(regex.Replace(c.input, c.replacement)), Utf8(c.expected)) << Utf8(c.pattern);
        // The overload that takes managed strings must give the same result as the one for views.
        Ref<String> replaced = regex.Replace(String::FromUtf16(c.input), String::FromUtf16(c.replacement));
        EXPECT_EQ(Utf8(replaced->GetChars()), Utf8(c.expected));
    }
}

TEST(ManagedRegex, BadPatternsAndArgumentsRaise)
{
    struct Case
    {
        std::u16string_view pattern;
        // Only this piece has to occur in the message; the rest of the wording is free.
        const char* part;  // of the message
    } const cases[] = {
        {u"(a", "missing closing parenthesis"},
        {u"[a", "missing terminating ]"},
        {u"(?<n>a)(?<n>b)", "same name"},
        {u"a{2,1}", "out of order"},
        {u"\xD800", "UTF-16"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.part);
        try
        {
            // Patterns are checked on construction, so the exception must come from here.
            // ADD_FAILURE does not throw, so it can't be mistaken for the expected exception.
            Regex regex(c.pattern);
            ADD_FAILURE() << "no exception";
        }
        catch (const ThrownException& e)
        {
            EXPECT_EQ(e.GetException()->GetClass()->GetFullName(), "System.ArgumentException");
            EXPECT_NE(e.GetException()->GetMessageUtf8().find(c.part), std::string::npos)
                << e.GetException()->GetMessageUtf8();
        }
    }
    // Braces are needed: with parentheses the line would declare a function instead of making a
    // Regex from a null string.
    EXPECT_EQ(RaisedName([] { Regex regex{Ref<String>()}; }), "System.ArgumentNullException");
    // The cast forces an option value that the constructor must refuse.
    EXPECT_EQ(RaisedName([] { Regex(u"a", static_cast<RegexOptions>(64)); }),
              "System.ArgumentOutOfRangeException");
    Regex regex(u"a");
    EXPECT_EQ(RaisedName([&] { regex.Matches(Ref<String>()); }), "System.ArgumentNullException");
    EXPECT_EQ(RaisedName([&] { regex.IsMatch(Ref<String>()); }), "System.ArgumentNullException");
    // The input is valid here, so it is the null replacement that raises.
    EXPECT_EQ(RaisedName([&] { regex.Replace(String::FromUtf16(u"a"), Ref<String>()); }),
              "System.ArgumentNullException");
}

TEST(ManagedRegex, ClassesAreDeclared)
{
    EXPECT_EQ(ClassOf<Regex>()->GetFullName(), "System.Text.RegularExpressions.Regex");
    EXPECT_EQ(ClassOf<Group>()->GetFullName(), "System.Text.RegularExpressions.Group");
    // A match is itself a group, which is why index, length and value can be read from it
    // directly.
    EXPECT_EQ(ClassOf<Match>()->GetParent(), ClassOf<Group>());
    EXPECT_EQ(ClassOf<RegexOptions>()->GetFullName(), "System.Text.RegularExpressions.RegexOptions");
}
