// The scripts' text generator on a fake engine: regeneration only for changed input, the corrections a static
// font needs (with their warnings), the output lists read once per generation, and the read-only list itself.
#include "ScriptApi/Rendering/FontCalls.h"
#include "ScriptApi/Rendering/TextGenerator.h"
#include "ScriptApi/Rendering/TextGeneratorCalls.h"
#include "ScriptApi/Tests/FakeEngine.h"

#include "Platform/Managed/GC.h"
#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VelmoEngine;
using namespace VelmoEngine::Tests;
using managed::Ref;
namespace ec = VelmoEngine::EngineCall;

namespace textgen_tests {

// One generation request as the engine would see it, copied out of the call's pointers so that a
// test can check it after Populate has returned. These are the values after any correction for a
// static font, which is how the corrections become visible.
struct PopulateCall
{
    // UTF-8 copy of the script string. A null string is recorded as "<null>", so it can be told
    // from an empty one.
    std::string text;
    // Compared by identity and not owned; the test's Ref keeps the font alive.
    managed::Object* font;
    Color color;
    int32_t fontSize, fontStyle;
    bool richText;
    int32_t wrapMode, anchor;
    Vector2 extents, pivot;
};

// The fake engine calls capture nothing, so what they record and what they answer lives at
// namespace scope. SetUp puts it back to a known state before a test, since the values would
// otherwise carry over from the test before.
std::vector<PopulateCall> s_Populates;
int s_Inits = 0;
int s_Disposes = 0;
// Calls of the vertex count getter. It is the sign that a generator has gone back to the engine
// for its vertices instead of handing out the list it already filled.
int s_VertexCountCalls = 0;
// Characters the fake claims to have generated, at four vertices each: 3 gives 12 vertices, 60
// gives 240. It is independent of the text passed to Populate.
int32_t s_Count = 0;
// The answer to whether a font is dynamic. False makes a generator strip the size, style and wrap
// settings a static font cannot take.
bool s_Dynamic = false;
// Only the address matters: it stands for the engine's record, so a non-null m_Ptr equal to it
// shows that Init ran.
int s_Marker = 0;

class TextGeneratorTest : public ::testing::Test
{
protected:
    // The engine calls are registered before the font is made and before a test creates its first
    // generator, because the generator's constructor already calls Init.
    void SetUp() override
    {
        RegisterEngineApiImage();
        s_Populates.clear();
        s_Inits = s_Disposes = s_VertexCountCalls = 0;
        s_Count = 3;
        s_Dynamic = false;
        // Init and Dispose act as a pair on m_Ptr: one stores the marker, the other clears it. The
        // counters let a test match records made against records handed back.
        ec::RegisterEngineCall(ec::TextGenerator_Init, [](managed::Object* self) {
            ++s_Inits;
            dynamic_cast<TextGenerator*>(self)->m_Ptr = &s_Marker;
        });
        ec::RegisterEngineCall(ec::TextGenerator_Dispose, [](managed::Object* self) {
            ++s_Disposes;
            dynamic_cast<TextGenerator*>(self)->m_Ptr = nullptr;
        });
        // The colour, extents and pivot arrive as pointers and are dereferenced here, so the
        // recorded call does not depend on the caller's storage. Answering true reports a
        // successful generation.
        ec::RegisterEngineCall(ec::TextGenerator_INTERNAL_CALL_Populate_Internal,
                               [](managed::Object*, const managed::String* text, managed::Object* font,
                                  const Color* color, int32_t size, int32_t style, bool rich, int32_t wrap,
                                  int32_t anchor, const Vector2* extents, const Vector2* pivot) {
                                   s_Populates.push_back({text ? text->ToUtf8() : "<null>", font, *color, size,
                                                          style, rich, wrap, anchor, *extents, *pivot});
                                   return true;
                               });
        // The one count getter that keeps a tally; the caching test relies on this number alone.
        ec::RegisterEngineCall(ec::TextGenerator_get_vertexCount, [](managed::Object*) {
            ++s_VertexCountCalls;
            return s_Count * 4;
        });
        ec::RegisterEngineCall(ec::TextGenerator_get_characterCount, [](managed::Object*) { return s_Count; });
        ec::RegisterEngineCall(ec::TextGenerator_get_lineCount, [](managed::Object*) { return int32_t(1); });
        // Writes the vertex index into x, so a test can tell that element 11 really came from slot
        // 11. The loop stops at the shorter of the claimed count and the array, while the returned
        // number is the claimed count.
        ec::RegisterEngineCall(ec::TextGenerator_GetVerts, [](managed::Object*, managed::Object* array) {
            auto& verts = dynamic_cast<managed::Array<UIVertex>&>(*array);
            for (int32_t i = 0; i < s_Count * 4 && i < verts.GetLength(); ++i)
                verts[i].position = Vector3(float(i), 0.0f, 0.0f);
            return s_Count * 4;
        });
        // Characters and lines are reported by number only. Nothing is written to their arrays, so
        // tests look at counts and capacities and not at contents.
        ec::RegisterEngineCall(ec::TextGenerator_GetCharacters, [](managed::Object*, managed::Object*) {
            return s_Count;
        });
        ec::RegisterEngineCall(ec::TextGenerator_GetLines, [](managed::Object*, managed::Object*) {
            return int32_t(1);
        });
        ec::RegisterEngineCall(ec::TextGenerator_get_rectExtents, [](managed::Object*, Rect* value) {
            *value = Rect(0.0f, 0.0f, 120.0f, 30.0f);
        });
        ec::RegisterEngineCall(ec::Font_get_dynamic, [](managed::Object*) { return s_Dynamic; });
        // The font is bound to an object of the fake engine so that it counts as a living one. A
        // font that is destroyed compares as null, which the equality test makes use of.
        m_Font = managed::New<Font>();
        m_Engine.Bind(*m_Font, &m_Engine.AddGameObject("font"));
        // The starting point for the settings tests. Green sits at 0.5 so that a change of 0.001
        // stays in the same 8-bit step (127.5 to about 127.8 on a scale of 255), while a further
        // 0.01 moves it to about 130.3.
        m_Settings.color = Color(1.0f, 0.5f, 0.25f, 1.0f);
        m_Settings.extents = Vector2(100.0f, 50.0f);
        m_Settings.pivot = Vector2(0.5f, 0.5f);
        m_Settings.font = m_Font;
    }

    // The logged texts in order of arrival. Entries are not filtered by kind, so an unexpected
    // message of another sort also breaks a comparison with the expected warnings.
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> texts;
        for (const LogEntry& entry : m_Engine.logs)
            texts.push_back(entry.message);
        return texts;
    }

    // Declared first and therefore destroyed last: the font and the settings release their
    // references while the fake engine still exists.
    FakeEngine m_Engine;
    Ref<Font> m_Font;
    TextGenerationSettings m_Settings;
};

// A capacity of n asks for (n + 1) * 4 vertices and n + 1 characters, neither going below 1, and
// 20 lines whatever n is. For 50 that is 204 and 51. For -1 both products are 0 and become 1, and
// for -5 the negative results become 1 as well.
TEST_F(TextGeneratorTest, ConstructorsSizeTheListsAndMakeTheRecord)
{
    struct Case
    {
        int32_t capacity;
        int32_t verts, characters, lines;
    } cases[] = {{TextGenerator::kDefaultCapacity, 204, 51, 20}, {0, 4, 1, 20}, {-1, 1, 1, 20}, {-5, 1, 1, 20}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.capacity);
        Ref<TextGenerator> generator = TextGenerator::Create(c.capacity);
        EXPECT_EQ(generator->m_Verts->GetCapacity(), c.verts);
        EXPECT_EQ(generator->m_Characters->GetCapacity(), c.characters);
        EXPECT_EQ(generator->m_Lines->GetCapacity(), c.lines);
        EXPECT_EQ(generator->m_Ptr, &s_Marker);
    }
    // One Init per case. The generators' Refs end with their loop pass, so no test code disposes
    // of them, and the count of disposals is compared after the pending finalizers have run.
    EXPECT_EQ(s_Inits, 4);
    managed::RunPendingFinalizers(); // the finalizers hand the records back
    EXPECT_EQ(s_Disposes, 4);
    // Scripts reach the constructors by name and parameter count, so the one without arguments and
    // the one with a capacity must both be declared.
    const managed::Class* klass = managed::ClassOf<TextGenerator>();
    EXPECT_NE(klass->FindMethod(".ctor", 0, 0), nullptr);
    EXPECT_NE(klass->FindMethod(".ctor", 1, 0), nullptr);
}

// Ties two separately written formulas together: the room a generator reserves for n characters
// must equal what the font class says a string of n characters can need. Both come to (n + 1) * 4.
TEST_F(TextGeneratorTest, VertexRoomIsWhatAFontNeedsForTheText)
{
    for (int32_t n : {0, 10, 50})
    {
        SCOPED_TRACE(n);
        const Ref<managed::String> text = managed::String::FromUtf8(std::string(size_t(n), 'x'));
        EXPECT_EQ(TextGenerator::Create(n)->m_Verts->GetCapacity(), Font::MaxVerticesForString(text));
    }
    // The fixed numbers keep the loop honest, as two formulas changed in the same way would still
    // agree. Empty text needs 4 vertices, ten characters need 44.
    EXPECT_EQ(Font::MaxVerticesForString(S("")), 4);
    EXPECT_EQ(Font::MaxVerticesForString(S("0123456789")), 44);
}

// Follows one generator through a chain of inputs and counts how often the engine is asked. What
// counts is the change against the previous input, judged with the settings' own tolerances.
TEST_F(TextGeneratorTest, PopulateRegeneratesOnlyForChangedInput)
{
    Ref<TextGenerator> generator = TextGenerator::Create();
    // With a dynamic font the settings reach the engine uncorrected.
    s_Dynamic = true;
    generator->Populate(S("Hello"), m_Settings);
    // Asserted, because the next line takes the first element.
    ASSERT_EQ(s_Populates.size(), 1u);
    // A reference into the vector. It holds until the next call is recorded, as push_back may move
    // the elements, so it is read before the steps start.
    const PopulateCall& call = s_Populates[0];
    EXPECT_EQ(call.text, "Hello");
    EXPECT_EQ(call.font, m_Font.Get());
    EXPECT_EQ(call.extents.x, 100.0f);
    EXPECT_EQ(call.pivot.y, 0.5f);

    // The steps build on each other. A change is applied to the settings left by the step before,
    // so the order of the table matters and a step that does not regenerate still leaves its small
    // change behind.
    struct Step
    {
        const char* what;
        void (*change)(TextGenerationSettings&);
        bool regenerates;
    } steps[] = {
        {"same input", [](TextGenerationSettings&) {}, false},
        {"colour within one 8-bit step", [](TextGenerationSettings& s) { s.color.g += 0.001f; }, false},
        {"colour by a step", [](TextGenerationSettings& s) { s.color.g += 0.01f; }, true},
        {"extents beyond Approximately", [](TextGenerationSettings& s) { s.extents.x += 0.01f; }, true},
        {"extents within Approximately", [](TextGenerationSettings& s) { s.extents.x += 1e-6f; }, false},
        {"anchor", [](TextGenerationSettings& s) { s.textAnchor = 4; }, true},
        {"rich text", [](TextGenerationSettings& s) { s.richText = true; }, true},
        {"font", [](TextGenerationSettings& s) { s.font = nullptr; }, true},
    };
    // A copy, so the fixture's settings keep their original values while the steps pile up
    // changes.
    TextGenerationSettings settings = m_Settings;
    // Starts at the generation made above. Later checks compare totals, so a surplus generation in
    // one step also shows in the steps that follow.
    size_t expected = 1;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change(settings);
        generator->Populate(S("Hello"), settings);
        expected += step.regenerates ? 1 : 0;
        EXPECT_EQ(s_Populates.size(), expected);
    }
    // The settings stay as the last step left them, so the longer text alone has to cause this
    // generation.
    generator->Populate(S("Hello!"), settings);
    EXPECT_EQ(s_Populates.size(), ++expected);
    // Invalidate drops the remembered input: the identical call that follows must reach the engine
    // again.
    generator->Invalidate();
    generator->Populate(S("Hello!"), settings);
    EXPECT_EQ(s_Populates.size(), ++expected);
    // Null text is an input of its own. The first call differs from "Hello!" and regenerates, the
    // second matches the remembered null and does not, so two calls add one generation.
    generator->Populate(nullptr, settings);
    generator->Populate(nullptr, settings);
    EXPECT_EQ(s_Populates.size(), ++expected);
    EXPECT_EQ(s_Populates.back().text, "<null>");
}

// A font that is not dynamic gets size 0 and style 0, and wrap modes 2, 3 and 4 become 0, while 1
// and 5 pass through. Size and style share one warning: 12 with style 2 logs it once, and wrap
// mode 4 adds the second one after it.
TEST_F(TextGeneratorTest, StaticFontsLoseTheOverridesWithAWarningOnce)
{
    // The given settings, whether the font is dynamic, the warnings in the order expected, and
    // what the engine should receive.
    struct Case
    {
        int32_t fontSize, fontStyle, wrapMode;
        bool dynamic;
        std::vector<std::string> warnings;
        int32_t sentSize, sentStyle, sentWrap;
    } cases[] = {
        {14, 0, 0, false, {"Font size and style overrides are only supported for dynamic fonts."}, 0, 0, 0},
        {0, 1, 1, false, {"Font size and style overrides are only supported for dynamic fonts."}, 0, 0, 1},
        {0, 0, 3, false, {"Wrap modes 2, 3 and 4 need a dynamic font."}, 0, 0, 0},
        {12, 2, 4, false,
         {"Font size and style overrides are only supported for dynamic fonts.",
          "Wrap modes 2, 3 and 4 need a dynamic font."},
         0, 0, 0},
        {0, 0, 5, false, {}, 0, 0, 5},
        {14, 1, 2, true, {}, 14, 1, 2},
    };
    for (const Case& c : cases)
    {
        // Packs the three settings into one number for the failure output: size 12, style 2 and
        // wrap mode 4 show as 1224.
        SCOPED_TRACE(c.fontSize * 100 + c.fontStyle * 10 + c.wrapMode);
        s_Dynamic = c.dynamic;
        s_Populates.clear();
        m_Engine.logs.clear();
        // A new generator per case starts without remembered input, so the first Populate must
        // generate even if the case before used equal settings.
        Ref<TextGenerator> generator = TextGenerator::Create();
        TextGenerationSettings settings = m_Settings;
        settings.fontSize = c.fontSize;
        settings.fontStyle = c.fontStyle;
        settings.wrapMode = c.wrapMode;
        generator->Populate(S("text"), settings);
        generator->Populate(S("text"), settings); // the last settings are the given ones
        // One generation for two calls. Together with the warnings compared below, it shows that
        // the second call neither asks the engine nor warns again.
        ASSERT_EQ(s_Populates.size(), 1u);
        EXPECT_EQ(s_Populates[0].fontSize, c.sentSize);
        EXPECT_EQ(s_Populates[0].fontStyle, c.sentStyle);
        EXPECT_EQ(s_Populates[0].wrapMode, c.sentWrap);
        // The generator remembers the settings as given and not as corrected. If it kept the
        // corrected size 0, a second call with size 14 would look like a change, regenerate and
        // repeat the warning.
        EXPECT_EQ(generator->m_LastSettings.fontSize, c.fontSize);
        EXPECT_EQ(Warnings(), c.warnings);
    }
    // No font at all is treated as a static one.
    s_Populates.clear();
    m_Engine.logs.clear();
    // The last case left s_Dynamic true, so the fake would call a font dynamic if asked. The
    // correction seen here must come from the font being null.
    m_Settings.font = nullptr;
    m_Settings.fontSize = 3;
    TextGenerator::Create()->Populate(S("x"), m_Settings);
    EXPECT_EQ(s_Populates.at(0).fontSize, 0);
    EXPECT_EQ(Warnings().size(), 1u);
}

// After a generation the first read of a list asks the engine and later reads return the same
// list. A new generation makes the next read refill that same object, so a reference held by a
// script shows the new content.
TEST_F(TextGeneratorTest, ListsAreReadOncePerGeneration)
{
    Ref<TextGenerator> generator = TextGenerator::Create();
    generator->Populate(S("abc"), m_Settings);
    Ref<OutputList<UIVertex>> verts = generator->get_verts();
    // Three characters at four vertices; item 11 is the last one and carries its own index in x.
    EXPECT_EQ(verts->get_Count(), 12);
    EXPECT_EQ(verts->get_Item(11).position.x, 11.0f);
    EXPECT_EQ(generator->get_verts(), verts);
    // get_verts has been called twice by now, but the engine was asked for its count once.
    EXPECT_EQ(s_VertexCountCalls, 1);
    EXPECT_EQ(generator->get_characters()->get_Count(), 3);
    EXPECT_EQ(generator->get_lines()->get_Count(), 1);

    s_Count = 60; // more than the storage holds: it doubles
    // The text has to differ: a changed engine count alone would go unseen, as equal input does
    // not start a new generation.
    generator->Populate(S("longer"), m_Settings);
    EXPECT_EQ(generator->get_verts(), verts);
    EXPECT_EQ(s_VertexCountCalls, 2);
    // Read through the reference taken before the second generation. 240 vertices exceed the
    // capacity of 204, so it doubles once to 408; 60 characters likewise take 51 to 102.
    EXPECT_EQ(verts->get_Count(), 240);
    EXPECT_EQ(verts->GetCapacity(), 408);
    EXPECT_EQ(generator->get_characters()->GetCapacity(), 102);

    // The size comes from the width and height of the rectangle the engine fills in.
    EXPECT_EQ(generator->get_extentsSize().x, 120.0f);
    EXPECT_EQ(generator->get_extentsSize().y, 30.0f);
}

// Each case changes one thing in a copy of the settings and states whether the two still count as
// equal.
TEST_F(TextGeneratorTest, SettingsEqualityFollowsItsOrderOfTests)
{
    Ref<Font> other = managed::New<Font>();
    m_Engine.Bind(*other, &m_Engine.AddGameObject("other"));
    Ref<Font> dead = managed::New<Font>();
    m_Engine.Bind(*dead, &m_Engine.AddGameObject("dead"));
    // The Ref still points to a managed object afterwards, but the font it stands for is gone, and
    // such a font must compare equal to no font.
    m_Engine.Destroy(*dead);
    struct Case
    {
        const char* what;
        // Both fonts are passed in because a plain function pointer cannot capture them; most
        // cases ignore them.
        void (*change)(TextGenerationSettings&, Ref<Font> other, Ref<Font> dead);
        bool equal;
    } cases[] = {
        {"copy", [](TextGenerationSettings&, Ref<Font>, Ref<Font>) {}, true},
        {"green below a step", [](TextGenerationSettings& s, Ref<Font>, Ref<Font>) { s.color.g += 0.001f; }, true},
        {"size", [](TextGenerationSettings& s, Ref<Font>, Ref<Font>) { s.fontSize = 1; }, false},
        {"style", [](TextGenerationSettings& s, Ref<Font>, Ref<Font>) { s.fontStyle = 1; }, false},
        {"wrap", [](TextGenerationSettings& s, Ref<Font>, Ref<Font>) { s.wrapMode = 1; }, false},
        {"pivot", [](TextGenerationSettings& s, Ref<Font>, Ref<Font>) { s.pivot.y = 0.51f; }, false},
        {"another font", [](TextGenerationSettings& s, Ref<Font> o, Ref<Font>) { s.font = o; }, false},
        {"dead font against null", [](TextGenerationSettings& s, Ref<Font>, Ref<Font> d) { s.font = d; }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TextGenerationSettings base = m_Settings;
        // This case needs a null font on the base side. Against the fixture's living font, the
        // dead one would be a real difference.
        if (std::string(c.what) == "dead font against null")
            base.font = nullptr;
        TextGenerationSettings changed = base;
        c.change(changed, other, dead);
        EXPECT_EQ(base.Equals(changed), c.equal);
    }
}

// Goes through one list from fill to growth. Read-only here concerns the list's shape: items
// within the count can be replaced, but adding, inserting, removing and clearing raise an
// exception. Only SetCount changes the length.
TEST_F(TextGeneratorTest, OutputListIsReadOnlyAndGrowsByDoubling)
{
    Ref<OutputList<UILineInfo>> list = managed::New<OutputList<UILineInfo>>(3);
    // The second argument tells whether the items survive when the storage has to grow. It plays
    // no part here, as 2 fits into the capacity of 3.
    list->SetCount(2, false);
    list->set_Item(0, UILineInfo{5, 7});
    list->GetStorage()->begin()[2] = UILineInfo{9, 9}; // beyond the count
    // Searches end at the count. The {9, 9} stored in slot 2 is present in the storage but not
    // part of a list of two items.
    EXPECT_EQ(list->IndexOf(UILineInfo{5, 7}), 0);
    EXPECT_EQ(list->IndexOf(UILineInfo{9, 9}), -1);
    EXPECT_FALSE(list->Contains(UILineInfo{9, 9}));
    EXPECT_TRUE(list->get_IsReadOnly());

    // Index errors and unsupported changes raise different exceptions. The count itself, 2, is
    // already out of range even though the capacity of 3 has a slot there.
    struct Misuse
    {
        const char* what;
        void (*call)(OutputList<UILineInfo>&);
        const char* exception;
    } misuses[] = {
        {"get -1", [](OutputList<UILineInfo>& l) { l.get_Item(-1); }, "IndexOutOfRangeException"},
        {"get count", [](OutputList<UILineInfo>& l) { l.get_Item(2); }, "IndexOutOfRangeException"},
        {"set count", [](OutputList<UILineInfo>& l) { l.set_Item(2, {}); }, "IndexOutOfRangeException"},
        {"add", [](OutputList<UILineInfo>& l) { l.Add({}); }, "NotSupportedException"},
        {"insert", [](OutputList<UILineInfo>& l) { l.Insert(0, {}); }, "NotSupportedException"},
        {"remove", [](OutputList<UILineInfo>& l) { l.Remove({}); }, "NotSupportedException"},
        {"remove at", [](OutputList<UILineInfo>& l) { l.RemoveAt(0); }, "NotSupportedException"},
        {"clear", [](OutputList<UILineInfo>& l) { l.Clear(); }, "NotSupportedException"},
    };
    for (const Misuse& m : misuses)
    {
        SCOPED_TRACE(m.what);
        // CatchManaged hands back the exception, or null if the call went through, hence the
        // assertion before its class is read.
        Ref<managed::Exception> thrown = CatchManaged([&] { m.call(*list); });
        ASSERT_TRUE(thrown);
        EXPECT_EQ(thrown->GetClass()->GetName(), m.exception);
    }
    EXPECT_EQ(CatchManaged([&] { list->get_Item(2); })->GetMessageUtf8(), "Index 2 is out of range.");

    // Kept for an identity check only: the same array afterwards means nothing was allocated.
    const managed::Array<UILineInfo>* storage = list->GetStorage();
    list->SetCount(3, true); // the current capacity: nothing allocated
    EXPECT_EQ(list->GetStorage(), storage);
    // Doubles until the count fits: 3, 6, 12. With true the old items are copied over, so the
    // height of 7 is still there.
    list->SetCount(7, true);
    EXPECT_EQ(list->GetCapacity(), 12);
    EXPECT_EQ(list->get_Item(0).height, 7);
    // 13 exceeds 12, so the capacity goes to 24. With false the new storage starts out zeroed and
    // the old items are dropped.
    list->SetCount(13, false);
    EXPECT_EQ(list->GetCapacity(), 24);
    EXPECT_EQ(list->get_Item(0).height, 0);

    Ref<OutputList<UILineInfo>> empty = managed::New<OutputList<UILineInfo>>(0);
    empty->SetCount(5, false); // growth from capacity 0 starts at 1
    EXPECT_EQ(empty->GetCapacity(), 8);
    // A negative count is taken as 0.
    empty->SetCount(-3, false);
    EXPECT_EQ(empty->get_Count(), 0);

    // The index given to CopyTo counts on both sides: item 1 of the list lands in slot 1 of the
    // target. That is why 13 slots are enough for a list of 13 although the copy starts at 1, and
    // slot 0 keeps its zero.
    auto target = managed::Array<UILineInfo>::Create(13);
    list->set_Item(1, UILineInfo{1, 2});
    list->CopyTo(target, 1);
    EXPECT_EQ((*target)[1].height, 2);
    EXPECT_EQ((*target)[0].height, 0);
}

// Takes the route of a script: an instance made from the class, its constructor invoked by name,
// then Populate and a getter found by name and parameter count.
TEST_F(TextGeneratorTest, ScriptsConstructAndPopulateByReflection)
{
    const managed::Class* klass = managed::ClassOf<TextGenerator>();
    // This gives an object whose capacity constructor has not run; it is invoked as a separate
    // step below.
    Ref<managed::Object> object = klass->CreateInstance();
    const managed::Value capacity[] = {managed::Value::Int32(9)};
    ASSERT_TRUE(klass->FindMethod(".ctor", 1, 0)->Invoke(object.Get(), capacity));
    auto* generator = dynamic_cast<TextGenerator*>(object.Get());
    // (9 + 1) * 4, so the argument really reached the constructor.
    EXPECT_EQ(generator->m_Verts->GetCapacity(), 40);

    // Without this the size of 22 would be corrected to 0 and could not show that the record was
    // passed on intact.
    s_Dynamic = true;
    m_Settings.fontSize = 22;
    // The settings go in as a pointer to the fixture's record together with its class, so that
    // record must stay in place during the call.
    const managed::Value args[] = {managed::Value::FromObject(S("by name")),
                                   managed::Value::Record(&m_Settings, managed::ClassOf<TextGenerationSettings>())};
    ASSERT_TRUE(klass->FindMethod("Populate", 2, 0)->Invoke(object.Get(), args));
    ASSERT_EQ(s_Populates.size(), 1u);
    EXPECT_EQ(s_Populates[0].text, "by name");
    EXPECT_EQ(s_Populates[0].fontSize, 22);
    managed::Value count;
    ASSERT_TRUE(klass->FindMethod("get_vertexCount", 0, 0)->Invoke(object.Get(), {}, &count));
    EXPECT_EQ(count.int32, 12);
}

// The engine side writes straight into arrays of these records, so their sizes have to agree with
// it: a different size would shift the elements after the first. The rest checks that the names
// scripts look up are declared.
TEST_F(TextGeneratorTest, RecordsHaveTheEngineLayouts)
{
    managed::Image* image = managed::Image::Find("VelmoEngine");
    ASSERT_NE(image, nullptr);
    struct Case
    {
        const char* name;
        size_t size;
    } cases[] = {{"UIVertex", 24}, {"UICharInfo", 12}, {"UILineInfo", 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(image->FindClass("VelmoEngine", c.name), nullptr);
        EXPECT_EQ(image->FindClass("VelmoEngine", c.name)->GetRecordSize(), c.size);
    }
    // A parameter count of -1 leaves the count open, which lets one loop look up Populate with two
    // parameters and the getters with none.
    for (const char* member : {"Populate", "Invalidate", "get_verts", "get_characters", "get_lines",
                               "get_vertexCount", "get_characterCount", "get_lineCount"})
        EXPECT_NE(managed::ClassOf<TextGenerator>()->FindMethod(member, -1, 0), nullptr) << member;
    EXPECT_NE(image->FindClass("VelmoEngine", "TextGenerationSettings"), nullptr);
    EXPECT_NE(image->FindClass("VelmoEngine", "OutputList`1"), nullptr);
}

} // namespace textgen_tests
