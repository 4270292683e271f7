// dfStringExtensions: the text from the marker on, and the pattern search with and without case.
#include <gtest/gtest.h>

#include <string>

#include "GuiKit/Render/dfStringExtensions.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "Platform/Managed/Exception.h"

namespace stringhelpertests {

using GuiKit::dfStringExtensions;
using managed::Ref;
using managed::String;

// Gives the tests plain C++ values to compare: Text makes a managed string from a C string and
// keeps null as a null reference, and Raised turns a managed exception into its class name. Null,
// empty and failing input can so sit in tables beside ordinary text.
class StringHelperTest : public guikittest::GuiKitTest
{
protected:
    static Ref<String> Text(const char* s) { return s ? String::FromUtf8(s) : Ref<String>(); }
    // The class name of what call raised; "" when it raised nothing.
    template <class F>
    static std::string Raised(F&& call)
    {
        try
        {
            call();
        }
        catch (const managed::ThrownException& e)
        {
            // Other C++ exceptions are not caught here and pass on to the caller.
            return e.GetException()->GetClass()->GetFullName();
        }
        // Matches no class name, so a call that wrongly succeeds fails the comparison.
        return "";
    }
};

TEST_F(StringHelperTest, SubstringFromMarkerKeepsTheRestAndFailsWithoutTheMarker)
{
    struct Case
    {
        const char* text;
        const char* rest;
    };
    // Null and empty text give an empty rest instead of raising. The rest keeps its own spelling:
    // in "Content/Assets/ui.png" the match is at index 8.
    const Case cases[] = {
        {nullptr, ""},
        {"", ""},
        {"Content/Assets/ui.png", "Assets/ui.png"},
        {"x/ASSETS/a/assets/b", "ASSETS/a/assets/b"},  // the first, case ignored
        {"assets/", "assets/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dfStringExtensions::SubstringFromMarker(Text(c.text))->ToUtf8(), c.rest) << (c.text ? c.text : "null");
    EXPECT_EQ(Raised([] { dfStringExtensions::SubstringFromMarker(Text("Content/ui.png")); }),
              "System.ArgumentOutOfRangeException");
    // One letter short of the marker: a near match must raise too.
    EXPECT_EQ(Raised([] { dfStringExtensions::SubstringFromMarker(Text("asset/")); }),
              "System.ArgumentOutOfRangeException");
}

TEST_F(StringHelperTest, ContainsComparesOrdinallyWithOrWithoutCase)
{
    struct Case
    {
        const char* text;
        const char* pattern;
        bool ignoreCase, found;
    };
    // An empty pattern is found in either mode. In "aaB" the first "a" matches but the second
    // letter does not, so the search must start again at index 1.
    const Case cases[] = {
        {"Hello World", "world", true, true},   {"Hello World", "world", false, false},
        {"Hello World", "World", false, true},  {"abc", "", false, true},
        {"abc", "", true, true},                {"abc", "ABCD", true, false},
        {"", "a", true, false},                 {"aaB", "AB", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dfStringExtensions::Contains(Text(c.text), Text(c.pattern), c.ignoreCase), c.found)
            << c.text << " / " << c.pattern << " / " << c.ignoreCase;
    // The two nulls raise different classes: the text as a missing object, the pattern as a bad
    // argument.
    EXPECT_EQ(Raised([] { dfStringExtensions::Contains(nullptr, Text("a"), true); }), "System.NullReferenceException");
    EXPECT_EQ(Raised([] { dfStringExtensions::Contains(Text("a"), nullptr, false); }), "System.ArgumentNullException");
}

} // namespace stringhelpertests
