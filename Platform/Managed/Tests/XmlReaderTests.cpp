/*
 * Drives XmlReader over documents held in strings and checks the entries it yields, where it
 * stands after each call and what it raises on bad input. Most tests are tables run through
 * ReadEntries, which finds the next "entry" element, walks its attributes, goes back to the
 * element and reads its text. RaisedAt and ReadEntriesUntilRaised do the same work for input that
 * fails, recording the position or the entries gathered so far. The last tests cover the reflected
 * class names and the current culture, which is derived from environment variables and so needs a
 * fixture that restores them.
 */
#include "Platform/Managed/Class.h"
#include "Platform/Managed/CultureInfo.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/XmlReader.h"
#include "Platform/Managed/Tests/ExceptionTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace managed;
using namespace std::literals;

namespace {

using testsupport::RaisedName;

// The view carries its own length, so a document with a NUL inside reaches the reader whole.
Ref<String> Str(std::string_view utf8)
{
    return String::FromUtf8(utf8);
}

struct Entry
{
    std::vector<std::pair<std::string, std::string>> attributes;  // name, value in document order
    std::string text;
    // Compares member by member, so the order of the attributes counts as well as their names and
    // values.
    bool operator==(const Entry&) const = default;
};

// GoogleTest picks this up when it prints the entries of a failed comparison.
std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    out << "{";
    for (const auto& [name, value] : e.attributes)
        out << name << "=\"" << value << "\" ";
    return out << "text \"" << e.text << "\"}";
}

// Every "entry" element the way the localisation tables read them: attributes, back to the element, its text.
std::vector<Entry> ReadEntries(Ref<XmlReader> reader)
{
    std::vector<Entry> entries;
    // Reading an entry's text leaves the reader on the node behind it, which may already be the
    // next entry. ReadToFollowing must accept that node and not step over it; the case with
    // adjacent entries depends on this.
    while (reader->ReadToFollowing(Str("entry")))
    {
        Entry entry;
        // Taken while the reader is still on the element, then compared with the number of
        // attributes actually visited.
        const int32_t count = reader->get_AttributeCount();
        for (bool on = reader->MoveToFirstAttribute(); on; on = reader->MoveToNextAttribute())
            entry.attributes.emplace_back(reader->get_Name()->ToUtf8(), reader->get_Value()->ToUtf8());
        EXPECT_EQ(static_cast<size_t>(count), entry.attributes.size());
        // The result is ignored on purpose: it is false for an entry without attributes, where the
        // reader never left the element.
        reader->MoveToElement();
        entry.text = reader->ReadElementContentAsString()->ToUtf8();
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<Entry> ReadEntries(std::string_view document)
{
    return ReadEntries(XmlReader::Create(Str(document)));
}

struct WalkCase
{
    // Goes into SCOPED_TRACE, so that a failure inside the loop names its case.
    const char* label;
    std::string document;
    std::vector<Entry> entries;
};

TEST(XmlReaderTest, EntriesAreFoundAtAnyDepthInDocumentOrder)
{
    // In the expected values the braces nest as the list of entries, one entry, its attribute list
    // and one name and value pair. Names must match exactly and by case, which is why entryX and
    // Entry yield nothing.
    const WalkCase cases[] = {
        {"nested at several depths",
         R"(<r><entry k="a">1</entry><g><h><entry k="b">2</entry></h></g><entry k="c">3</entry></r>)",
         {{{{"k", "a"}}, "1"}, {{{"k", "b"}}, "2"}, {{{"k", "c"}}, "3"}}},
        {"adjacent entries, none skipped",
         R"(<r><entry k="a">x</entry><entry k="b"/><entry k="c">z</entry></r>)",
         {{{{"k", "a"}}, "x"}, {{{"k", "b"}}, ""}, {{{"k", "c"}}, "z"}}},
        {"the root itself", R"(<entry k="only">t</entry>)", {{{{"k", "only"}}, "t"}}},
        {"other elements ignored",
         R"(<entries><entryX k="no">n</entryX><Entry k="no"/><entry k="yes">v</entry></entries>)",
         {{{{"k", "yes"}}, "v"}}},
        {"no entry at all", "<r><a/><b>t</b></r>", {}},
    };
    for (const WalkCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ReadEntries(c.document), c.entries);
    }
}

TEST(XmlReaderTest, AttributesComeInDocumentOrder)
{
    // Document order has one exception: namespace declarations move to the front, so k="v"
    // xmlns:a="u" a:b="c" is reported as xmlns:a, k, a:b. References in values arrive decoded,
    // &#65; as A and &#x263A; as U+263A.
    const WalkCase cases[] = {
        {"none", "<r><entry>t0</entry></r>", {{{}, "t0"}}},
        {"one", R"(<r><entry key="a">t1</entry></r>)", {{{{"key", "a"}}, "t1"}}},
        {"two", R"(<r><entry z="b" a="0.5-7">t2</entry></r>)", {{{{"z", "b"}, {"a", "0.5-7"}}, "t2"}}},
        {"three", R"(<r><entry k='c' n="1" m="2">t3</entry></r>)", {{{{"k", "c"}, {"n", "1"}, {"m", "2"}}, "t3"}}},
        {"namespace declarations before the others", R"(<r><entry k="v" xmlns:a="u" a:b="c">t</entry></r>)",
         {{{{"xmlns:a", "u"}, {"k", "v"}, {"a:b", "c"}}, "t"}}},
        {"entities in values", R"(<r><entry k="&quot;q&quot; &lt;&amp;&gt; &apos;&#65;&#x263A;">t</entry></r>)",
         {{{{"k", "\"q\" <&> 'A\u263A"}}, "t"}}},
    };
    for (const WalkCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ReadEntries(c.document), c.entries);
    }
}

TEST(XmlReaderTest, ElementTextIsDecodedAndKeptWhole)
{
    // Decoding happens exactly once: &amp;lt; becomes the four characters &lt; and is not decoded
    // again to a bracket. Inside CDATA nothing is decoded, so the &amp; there stays as written,
    // while the comment between x and y leaves no gap.
    const WalkCase cases[] = {
        {"empty element", R"(<r><entry k="a"/></r>)", {{{{"k", "a"}}, ""}}},
        {"start and end tag only", R"(<r><entry k="a"></entry></r>)", {{{{"k", "a"}}, ""}}},
        {"escaped escapes stay for the game", "<r><entry k=\"a\">&amp;lt;b&amp;gt; &amp;amp;</entry></r>",
         {{{{"k", "a"}}, "&lt;b&gt; &amp;"}}},
        {"predefined entities and references", "<r><entry k=\"a\">&lt;&#65;&#x42;&gt; &quot;&apos;</entry></r>",
         {{{{"k", "a"}}, "<AB> \"'"}}},
        {"white space kept", "<r><entry k=\"a\">  padded\n\tline </entry></r>", {{{{"k", "a"}}, "  padded\n\tline "}}},
        {"comments skipped, CDATA joined", "<r><entry k=\"a\">x<!-- no -->y<![CDATA[<z>&amp;]]></entry></r>",
         {{{{"k", "a"}}, "xy<z>&amp;"}}},
        {"non-ASCII both ways", "<r><entry k=\"\u00fc\">Sch\u00f6n \u263A \U0001D11E</entry></r>",
         {{{{"k", "\u00fc"}}, "Sch\u00f6n \u263A \U0001D11E"}}},
        {"declared encoding ignored: the text is decoded already",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><entry k=\"a\">\u00e4</entry></r>",
         {{{{"k", "a"}}, "\u00e4"}}},
        {"byte order mark", "\uFEFF<?xml version=\"1.0\"?><r><entry k=\"a\">b</entry></r>", {{{{"k", "a"}}, "b"}}},
    };
    for (const WalkCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ReadEntries(c.document), c.entries);
    }
}

TEST(XmlReaderTest, ReaderStandsPastTheElementReadWhole)
{
    Ref<XmlReader> reader = XmlReader::Create(Str("<r><entry k=\"a\">x</entry><after/></r>"));
    ASSERT_TRUE(reader->ReadToFollowing(Str("entry")));
    EXPECT_EQ(reader->get_Name()->ToUtf8(), "entry");
    EXPECT_EQ(reader->ReadElementContentAsString()->ToUtf8(), "x");
    // The reader has moved beyond the end tag and stands on the next node, here the empty element
    // after.
    EXPECT_EQ(reader->get_Name()->ToUtf8(), "after");
    // From an attribute: the element's text all the same.
    reader = XmlReader::Create(Str("<r><entry k=\"a\" n=\"1\">y</entry></r>"));
    ASSERT_TRUE(reader->ReadToFollowing(Str("entry")));
    ASSERT_TRUE(reader->MoveToFirstAttribute());
    EXPECT_EQ(reader->get_AttributeCount(), 2);
    // There are two attributes, k and n, so the third step of the chain is the one that fails.
    EXPECT_FALSE(reader->MoveToFirstAttribute() && reader->MoveToNextAttribute() && reader->MoveToNextAttribute());
    EXPECT_EQ(reader->ReadElementContentAsString()->ToUtf8(), "y");
    // Reading the text took the reader off the attribute and past the element, so there is no
    // owning element to go back to.
    EXPECT_FALSE(reader->MoveToElement());
    EXPECT_FALSE(reader->ReadToFollowing(Str("entry")));
}

TEST(XmlReaderTest, ElementValueIsEmptyAndNoAttributeMeansNone)
{
    Ref<XmlReader> reader = XmlReader::Create(Str("<r><entry>t</entry></r>"));
    ASSERT_TRUE(reader->ReadToFollowing(Str("entry")));
    EXPECT_EQ(reader->get_AttributeCount(), 0);
    EXPECT_FALSE(reader->MoveToFirstAttribute());
    // The value of an element is empty even though it holds the text t; that text comes only from
    // ReadElementContentAsString.
    EXPECT_EQ(reader->get_Value()->ToUtf8(), "");
    // False because the reader is already on the element and did not have to move.
    EXPECT_FALSE(reader->MoveToElement());
}

// The line and column of the XmlException f raises; (-1, -1) when it raises none.
template <class F>
std::pair<int32_t, int32_t> RaisedAt(F&& f)
{
    try
    {
        f();
    }
    catch (const ThrownException& e)
    {
        // The C++ exception wraps a managed one. If that is something other than an XmlException,
        // the check fails and the function falls through to (-1, -1).
        auto* xml = dynamic_cast<XmlException*>(e.GetException().Get());
        EXPECT_NE(xml, nullptr) << e.what();
        if (xml)
            return {xml->get_LineNumber(), xml->get_LinePosition()};
    }
    return {-1, -1};
}

TEST(XmlReaderTest, TextOnlyContentRaisesOtherwise)
{
    struct Case
    {
        const char* label;
        std::string document;
        std::pair<int32_t, int32_t> at;  // just past the offending node
    };
    // Nine thousand characters behind the offending node let the parser run well ahead of the
    // reader. The position raised must still be that of the node and not the one the parser has
    // reached.
    const std::string farAhead = "\n<entry k=\"later\">" + std::string(9000, 'x') + "</entry>";
    // Columns count from 1. In the first case the second line has 13 characters of start tag, then
    // x at column 14 and <b> at 15 to 17, so the position just past it is 18.
    const Case cases[] = {
        {"child element", "<r>\n<entry k=\"a\">x<b>child</b></entry></r>", {2, 18}},
        {"empty child element", "<r><entry k=\"a\">\n\n  <b/></entry></r>", {3, 7}},
        {"nested entry", "<r><entry k=\"a\"><entry k=\"b\">x</entry></entry></r>", {1, 30}},
        {"child element, the parser far ahead", "<r>\n<entry k=\"a\">x<b>child</b></entry>" + farAhead + "</r>",
         {2, 18}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Ref<XmlReader> reader = XmlReader::Create(Str(c.document));
        ASSERT_TRUE(reader->ReadToFollowing(Str("entry")));
        EXPECT_EQ(RaisedAt([&] { reader->ReadElementContentAsString(); }), c.at);
    }
    // Not on an element: before the first node.
    Ref<XmlReader> reader = XmlReader::Create(Str("<r/>"));
    // A fresh reader stands on no element yet, and asking for content there raises rather than
    // giving an empty string.
    EXPECT_EQ(RaisedName([&] { reader->ReadElementContentAsString(); }), "System.Xml.XmlException");
}

TEST(XmlReaderTest, DeclaredEntityInAValueRaisesAndTheReaderStaysOnTheAttribute)
{
    const std::string document = "<!DOCTYPE r [<!ENTITY e \"v\">]>\n<r>\n<entry k=\"a\" n=\"x&e;\">t</entry>" +
                                 std::string(9000, ' ') + "</r>";
    Ref<XmlReader> reader = XmlReader::Create(Str(document));
    ASSERT_TRUE(reader->ReadToFollowing(Str("entry")));
    ASSERT_TRUE(reader->MoveToFirstAttribute() && reader->MoveToNextAttribute());
    // Moving onto the attribute succeeds and only reading its value raises. Unlike malformed
    // input, this does not finish the reader: the name, the count, the other attribute and the
    // element's text can still be read afterwards.
    EXPECT_EQ(RaisedAt([&] { reader->get_Value(); }).first, 3);
    EXPECT_EQ(reader->get_Name()->ToUtf8(), "n");
    EXPECT_EQ(reader->get_AttributeCount(), 2);
    EXPECT_FALSE(reader->MoveToNextAttribute());
    ASSERT_TRUE(reader->MoveToFirstAttribute());
    EXPECT_EQ(reader->get_Value()->ToUtf8(), "a");
    EXPECT_EQ(reader->ReadElementContentAsString()->ToUtf8(), "t");
}

TEST(XmlReaderTest, MalformedInputRaisesWithLineAndColumn)
{
    struct Case
    {
        const char* label;
        std::string_view document;
        // Only the line is fixed for each case. The column just has to be positive and agree with
        // the number quoted in the message.
        int32_t line;
        std::string_view says = {};  // part of the message, when the parser's own would mislead
    };
    const Case cases[] = {
        {"mismatched end tag", "<r>\n  <entry k=\"a\">x</entyr>\n</r>", 2},
        {"unclosed at the end", "<r>\n<entry k=\"a\">x</entry>\n\n", 4, "ended before its root element was closed"},
        {"duplicate attribute", "<r>\n\n<entry k=\"a\" k=\"b\"/></r>", 3},
        {"unquoted attribute", "<r><entry k=a/></r>", 1},
        {"undeclared entity", "<r>\n<entry k=\"a\">&nbsp;</entry></r>", 2},
        {"bad character reference", "<r><entry k=\"a\">&#0;</entry></r>", 1},
        {"text outside the root", "<r/>\ntrailing", 2},
        {"two roots", "<r/><r/>", 1},
        {"empty document", "", 1, "no root element"},
        {"comment only", "<!-- c -->\n", 2, "no root element"},
        {"lone ampersand", "<r>\n\n\n<entry k=\"a\">salt & pepper</entry></r>", 4},
        {"NUL character in text", "<r>\n<entry k=\"a\">x\0y</entry></r>"sv, 2, "NUL"},
        {"NUL character first", "\0<r/>"sv, 1, "NUL"},
        {"NUL character after the root", "<r/>\n\n\0"sv, 3, "NUL"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        Ref<XmlReader> reader = XmlReader::Create(Str(c.document));
        // Stays empty when nothing is raised, which lets the assertion below tell a missing
        // exception from a wrong position.
        std::optional<std::pair<int32_t, int32_t>> where;
        std::string message;
        try
        {
            // The entries are discarded, since this test is about the exception alone.
            ReadEntries(reader);
        }
        catch (const ThrownException& e)
        {
            auto* xml = dynamic_cast<XmlException*>(e.GetException().Get());
            ASSERT_NE(xml, nullptr) << e.what();
            where = {xml->get_LineNumber(), xml->get_LinePosition()};
            message = xml->GetMessageUtf8();
        }
        ASSERT_TRUE(where.has_value());
        EXPECT_EQ(where->first, c.line) << message;
        EXPECT_GT(where->second, 0) << message;
        // An empty fragment is found at position 0 of whatever message there is, so cases that
        // leave says out pass this check.
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_NE(message.find("Line " + std::to_string(where->first) + ", position " +
                               std::to_string(where->second)),
                  std::string::npos)
            << message;
        // The reader is done: further calls answer nothing.
        EXPECT_FALSE(reader->ReadToFollowing(Str("entry")));
        EXPECT_EQ(reader->get_AttributeCount(), 0);
    }
}

// The entries read until the reader raises, and whether it did.
std::pair<std::vector<Entry>, bool> ReadEntriesUntilRaised(std::string_view document)
{
    // ReadEntries would lose its entries when the reader raises. Here the vector lives outside the
    // try block, so what was gathered up to then can be returned.
    Ref<XmlReader> reader = XmlReader::Create(Str(document));
    std::vector<Entry> entries;
    try
    {
        while (reader->ReadToFollowing(Str("entry")))
        {
            Entry entry;
            for (bool on = reader->MoveToFirstAttribute(); on; on = reader->MoveToNextAttribute())
                entry.attributes.emplace_back(reader->get_Name()->ToUtf8(), reader->get_Value()->ToUtf8());
            // There is no MoveToElement before this call: the reader is still on the last
            // attribute, and reading the content works from there as well.
            entry.text = reader->ReadElementContentAsString()->ToUtf8();
            // Reached only when the whole text has been read, so an entry whose text fails is left
            // out altogether.
            entries.push_back(std::move(entry));
        }
    }
    catch (const ThrownException& e)
    {
        EXPECT_NE(dynamic_cast<XmlException*>(e.GetException().Get()), nullptr) << e.what();
        return {entries, true};
    }
    return {entries, false};
}

TEST(XmlReaderTest, EntriesBeforeAnErrorAreRead)
{
    const Entry a{{{"k", "a"}}, "A"};
    const Entry b{{{"k", "b"}}, "B"};
    std::string longPrefix = "<r>\n";
    std::vector<Entry> many;
    // Four hundred entries put the error far behind the start of the document, so the parser has
    // to deliver many good entries before it meets the bad one.
    for (int i = 0; i < 400; ++i)
    {
        longPrefix += "  <entry k=\"" + std::to_string(i) + "\">text " + std::to_string(i) + "</entry>\n";
        many.push_back({{{"k", std::to_string(i)}}, "text " + std::to_string(i)});
    }
    const std::string longText(10000, 'x');
    // An entry counts only once its end tag is complete: in the first case the text C is there in
    // full, but its end tag is cut off, so only a and b are expected.
    const WalkCase cases[] = {
        {"unclosed last entry", R"(<r><entry k="a">A</entry><entry k="b">B</entry><entry k="c">C</entry)", {a, b}},
        {"mismatched end after the entries", R"(<r><entry k="a">A</entry><entry k="b">B</entry></x>)", {a, b}},
        {"bad attribute in a later entry", R"(<r><entry k="a">A</entry><entry k="b">B</entry><entry k="c" k="d"/></r>)",
         {a, b}},
        {"error in the text of a later entry", "<r><entry k=\"a\">A</entry><entry k=\"c\">x & y</entry></r>", {a}},
        {"error far past the parser's first pieces", longPrefix + "<entry k=\"bad\">&undeclared;</entry></r>", many},
        {"long texts before the error",
         "<r><entry k=\"long\">" + longText + "</entry><entry k=\"b\">B</entry><entry k=\"c\">" + longText + "</r>",
         {{{{"k", "long"}}, longText}, b}},
    };
    for (const WalkCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        auto [entries, raised] = ReadEntriesUntilRaised(c.document);
        EXPECT_TRUE(raised);
        EXPECT_EQ(entries, c.entries);
    }
}

// An internal subset whose last entity would expand to ten to the tenth copies of text.
std::string NestedEntities(const std::string& text)
{
    // e0 holds the text itself and each later entity refers ten times to the one before: e1 stands
    // for ten copies, e2 for a hundred, and e9, the last one declared, for ten to the ninth.
    std::string subset = "<!DOCTYPE r [<!ENTITY e0 \"" + text + "\">";
    for (int i = 1; i < 10; ++i)
    {
        subset += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            subset += "&e" + std::to_string(i - 1) + ";";
        subset += "\">";
    }
    return subset + "]>";
}

// A file outside the document whose text must never show up.
class OutsideFile
{
public:
    // The process id in the name keeps test processes running at the same time from using the same
    // file.
    OutsideFile(const char* name, std::string_view text)
        : m_Path(std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid())))
    {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before a document refers to the file.
        std::ofstream(m_Path) << text;
    }
    ~OutsideFile() { std::filesystem::remove(m_Path); }
    std::string Url() const { return "file://" + m_Path.string(); }

private:
    std::filesystem::path m_Path;
};

TEST(XmlReaderTest, NothingOutsideTheDocumentIsFetchedOrExpanded)
{
    // Appears in the files and entity declarations but never directly in an entry, so finding it
    // in a result means that a reference was followed or expanded.
    const std::string secret = "SECRET-OUTSIDE-TEXT";
    // These objects live until the end of the test. The files must exist while the documents are
    // read, or a fetch would fail and the checks would prove nothing.
    OutsideFile text("velmo-xml-text-", secret);
    OutsideFile entities("velmo-xml-entities-", "<!ENTITY leak \"" + secret + "\">");
    OutsideFile dtd("velmo-xml-dtd-",
                    "<!ENTITY leak \"" + secret + "\"><!ATTLIST entry extra CDATA \"" + secret + "\">");
    struct Case
    {
        const char* label;
        std::string document;
    };
    // The external subset is tried twice: once with a reference to an entity it declares, and once
    // with plain content, where the only visible effect would be the default attribute extra.
    const Case cases[] = {
        {"external general entity",
         "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + text.Url() + "\">]><r><entry k=\"a\">&e;</entry></r>"},
        {"external general entity, system file", "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                                                 "<r><entry k=\"a\">&e;</entry></r>"},
        {"external parameter entity",
         "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + entities.Url() + "\"> %p;]><r><entry k=\"a\">&leak;</entry></r>"},
        {"external subset with defaults",
         "<!DOCTYPE r SYSTEM \"" + dtd.Url() + "\"><r><entry k=\"a\">&leak;</entry></r>"},
        {"external subset, attributes only",
         "<!DOCTYPE r SYSTEM \"" + dtd.Url() + "\"><r><entry k=\"a\">t</entry></r>"},
        {"network entity",
         "<!DOCTYPE r [<!ENTITY e SYSTEM \"http://127.0.0.1:9/x\">]><r><entry k=\"a\">&e;</entry></r>"},
        {"internal entity", "<!DOCTYPE r [<!ENTITY e \"" + secret + "\">]><r><entry k=\"a\">&e;</entry></r>"},
        {"entities nested ten deep, ten wide", NestedEntities(secret) + "<r><entry k=\"a\">&e9;</entry></r>"},
        {"nested entities in an attribute", NestedEntities(secret) + "<r><entry k=\"&e9;\">t</entry></r>"},
        {"internal entity in an attribute",
         "<!DOCTYPE r [<!ENTITY e \"" + secret + "\">]><r><entry k=\"x&e;y\">t</entry></r>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::string raised;
        std::vector<Entry> entries;
        Ref<XmlReader> reader = XmlReader::Create(Str(c.document));
        // The assignment happens only if the whole walk succeeds. After a raise the vector is
        // empty and the loop below has nothing to check.
        raised = RaisedName([&] { entries = ReadEntries(reader); });
        // Either the reference is refused or it reads as nothing; never the outside text, never a default
        // attribute the outside declarations add.
        EXPECT_TRUE(raised.empty() || raised == "System.Xml.XmlException") << raised;
        for (const Entry& e : entries)
        {
            EXPECT_EQ(e.attributes.at(0).second.find(secret), std::string::npos);
            EXPECT_EQ(e.text.find(secret), std::string::npos);
            // Text typical of /etc/passwd, for the case that points an entity at that file.
            EXPECT_EQ(e.text.find("root:"), std::string::npos);
            // Just the k written in the document; a second attribute could only be the default
            // from the external subset.
            EXPECT_EQ(e.attributes.size(), 1u);
        }
    }
}

TEST(XmlReaderTest, ClosedReaderAnswersNothing)
{
    Ref<XmlReader> reader = XmlReader::Create(Str("<r><entry k=\"a\" n=\"1\">x</entry><entry k=\"b\"/></r>"));
    ASSERT_TRUE(reader->ReadToFollowing(Str("entry")));
    // Closing while the reader is on an attribute shows that Close drops the position as well,
    // since the name and value read below are empty.
    ASSERT_TRUE(reader->MoveToFirstAttribute());
    reader->Close();
    EXPECT_FALSE(reader->ReadToFollowing(Str("entry")));
    EXPECT_EQ(reader->get_AttributeCount(), 0);
    EXPECT_FALSE(reader->MoveToFirstAttribute());
    EXPECT_FALSE(reader->MoveToNextAttribute());
    EXPECT_FALSE(reader->MoveToElement());
    // The text getters still return a string object after Close, an empty one and not null, so
    // callers can go on using the result.
    EXPECT_EQ(reader->get_Value()->ToUtf8(), "");
    EXPECT_EQ(reader->get_Name()->ToUtf8(), "");
    EXPECT_EQ(reader->ReadElementContentAsString()->ToUtf8(), "");
    // Closing a second time is allowed and has no effect that a caller would notice.
    reader->Close();
}

TEST(XmlReaderTest, NullArgumentsRaise)
{
    EXPECT_EQ(RaisedName([] { XmlReader::Create(nullptr); }), "System.ArgumentNullException");
    // The argument is checked on an open reader too, so a null name raises and is not treated as
    // one that matches nothing.
    Ref<XmlReader> reader = XmlReader::Create(Str("<r/>"));
    EXPECT_EQ(RaisedName([&] { reader->ReadToFollowing(nullptr); }), "System.ArgumentNullException");
}

TEST(XmlReaderTest, ClassesAreDeclaredInTheClassLibrary)
{
    EXPECT_EQ(ClassOf<XmlReader>()->GetFullName(), "System.Xml.XmlReader");
    EXPECT_EQ(ClassOf<XmlException>()->GetFullName(), "System.Xml.XmlException");
    // Being a child of SystemException in the managed hierarchy lets code that handles that class
    // receive XML errors as well.
    EXPECT_EQ(ClassOf<XmlException>()->GetParent(), ClassOf<SystemException>());
    EXPECT_EQ(ClassOf<CultureInfo>()->GetFullName(), "System.Globalization.CultureInfo");
}

// Sets the locale variables for one test and puts the old values back.
class LocaleEnvironmentTest : public ::testing::Test
{
protected:
    // Listed in order of precedence. TearDown pairs these names by index with m_Saved, so both
    // have to keep the same order.
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

    void SetUp() override
    {
        for (const char* name : kVariables)
        {
            const char* value = std::getenv(name);
            // An unset variable is saved as nullopt and a variable set to nothing as an empty
            // string, so each can be restored as it was.
            m_Saved.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so values left behind would reach later
        // tests.
        for (size_t i = 0; i < m_Saved.size(); ++i)
            Set(kVariables[i], m_Saved[i] ? m_Saved[i]->c_str() : nullptr);
    }
    // A null value removes the variable, which is different from setting it to an empty string.
    static void Set(const char* name, const char* value)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

private:
    std::vector<std::optional<std::string>> m_Saved;
};

TEST_F(LocaleEnvironmentTest, CurrentCultureFollowsTheLocaleVariables)
{
    struct Case
    {
        const char* all;
        const char* messages;
        const char* lang;
        const char* language;
        const char* name;
    };
    // The encoding and the @ modifier are dropped and the underscore becomes a hyphen:
    // pt_BR.UTF-8@variant gives pt-BR. The language is lowered but the region keeps its case, so
    // EN_us gives en-us. Languages of two and three letters are accepted; x, german and 12_34 give
    // the invariant culture, iv with an empty name. An empty variable counts as unset and the next
    // one is asked.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "iv", ""},
        {nullptr, nullptr, "de_DE.UTF-8", "de", "de-DE"},
        {nullptr, nullptr, "", "iv", ""},
        {nullptr, nullptr, "C", "iv", ""},
        {nullptr, nullptr, "POSIX", "iv", ""},
        {nullptr, nullptr, "C.UTF-8", "iv", ""},
        {nullptr, nullptr, "fr", "fr", "fr"},
        {nullptr, nullptr, "EN_us", "en", "en-us"},
        {nullptr, nullptr, "pt_BR.UTF-8@variant", "pt", "pt-BR"},
        {nullptr, nullptr, "sr@latin", "sr", "sr"},
        {nullptr, nullptr, "fil_PH.UTF-8", "fil", "fil-PH"},
        {nullptr, nullptr, "x", "iv", ""},
        {nullptr, nullptr, "german", "iv", ""},
        {nullptr, nullptr, "12_34", "iv", ""},
        {nullptr, nullptr, "/etc/passwd", "iv", ""},
        {"fr_FR.UTF-8", "it_IT", "de_DE", "fr", "fr-FR"},
        {"", "it_IT.UTF-8", "de_DE", "it", "it-IT"},
        {"", "", "de_DE", "de", "de-DE"},
        {"C", "it_IT", "de_DE", "iv", ""},  // the first set one decides, even when it names no language
    };
    for (const Case& c : cases)
    {
        // In the trace a dash stands for an unset variable, and an empty one prints as nothing.
        SCOPED_TRACE(std::string(c.all ? c.all : "-") + " " + (c.messages ? c.messages : "-") + " " +
                     (c.lang ? c.lang : "-"));
        Set("LC_ALL", c.all);
        Set("LC_MESSAGES", c.messages);
        Set("LANG", c.lang);
        // Asked for again after each change, so the culture has to follow the variables as they
        // are now and not keep the first answer.
        Ref<CultureInfo> culture = CultureInfo::get_CurrentCulture();
        EXPECT_EQ(culture->get_TwoLetterISOLanguageName()->ToUtf8(), c.language);
        EXPECT_EQ(culture->get_Name()->ToUtf8(), c.name);
    }
    EXPECT_EQ(CultureInfo::get_InvariantCulture()->get_TwoLetterISOLanguageName()->ToUtf8(), "iv");
}

} // namespace
