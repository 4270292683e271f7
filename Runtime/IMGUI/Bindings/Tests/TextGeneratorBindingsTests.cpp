// The text generator's bindings: the record in the managed generator's first
// field, "GetRef" without one, the counts and copies, and the managed
// generator laying a static font's text out through them.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Testing/CallByName.h"
#include "Platform/Managed/GC.h"
#include "Platform/Managed/InternalCall.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/FontsRegistration.h"
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"
#include "Runtime/IMGUI/TextGeneratorData.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Textures/TexturesRegistration.h"
#include "ScriptApi/Rendering/FontCalls.h"
#include "ScriptApi/Rendering/TextGenerator.h"
#include "ScriptApi/Rendering/TextGeneratorCalls.h"

using managed::Ref;
namespace ec = VelmoEngine::EngineCall;

namespace textgeneratorbindingstests
{
// The constructor does the work: the namespace-scope object below runs it during static
// initialization, so both declaration functions are in the shared table before a test's SetUp can
// look them up.
struct FontClassesForScripts
{
    FontClassesForScripts()
    {
        scenetest::TestClassDeclarations().emplace(kTexture2DClassID, &DeclareTexturesClasses);
        scenetest::TestClassDeclarations().emplace(kFontClassID, &DeclareFontsClasses);
    }
};
FontClassesForScripts s_FontClasses;

using monotest::Raised;
using monotest::RaisedBy;

// Gives each test a fresh static font whose metrics are round numbers, so the expected positions
// below can be worked out by hand. The font is owned here, created in SetUp and destroyed in
// TearDown.
class TextGeneratorBindingsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        MonoTest::SetUp();
        RegisterIMGUIScriptBindings();
        // The font's own bindings are another library's.
        ec::RegisterEngineCall(ec::Font_get_dynamic, [](managed::Object*) { return false; });
        // A static font: size 10, line spacing 10, 'A'..'C' 8 wide with an advance of 10.
        m_Font = CreateObjectFromCode<Font>();
        m_Font->SetFontSize(10);
        m_Font->SetLineSpacing(10.0f);
        dynamic_array<CharacterInfo> entries;
        // The space gets the same box and advance as the letters. Characters outside these four
        // have no entry, so new test texts should keep to them or extend this list.
        for (UInt32 code : {UInt32('A'), UInt32('B'), UInt32('C'), UInt32(' ')})
        {
            CharacterInfo entry;
            entry.index = code;
            // The negative height makes the box hang down from y 0 to y -10, while width below is
            // the advance: 8 units of glyph, then 2 units of gap before the next character.
            entry.vert = Rectf(0.0f, 0.0f, 8.0f, -10.0f);
            entry.uv = Rectf(0.0f, 0.0f, 0.5f, 0.5f);
            entry.width = 10.0f;
            entries.push_back(entry);
        }
        m_Font->SetCharacterInfo(entries);
    }
    void TearDown() override
    {
        // The order matters: the font goes first, then finalizers of objects the test dropped run
        // while the managed runtime is still up, and only then does the base class tear down.
        DestroyObjectChecked(m_Font);
        managed::RunPendingFinalizers();
        MonoTest::TearDown();
    }
    // Returns the managed object paired with m_Font, creating it on first use; later calls give
    // the same pairing.
    managed::Object* FontTwin() { return GetOrCreateScriptingObject(m_Font); }
    // Calls the binding directly, bypassing the managed generator's own Populate. Colour, extents
    // and pivot go by address, so they are locals that live until the call returns. The result is
    // the binding's own answer, true when the layout is valid.
    static bool Populate(managed::Object* generator, const char* text, managed::Object* font,
                         VelmoEngine::Color color = VelmoEngine::Color(1.0f, 1.0f, 1.0f, 1.0f))
    {
        const VelmoEngine::Vector2 extents(100.0f, 50.0f), pivot(0.5f, 0.5f);
        return ec::TextGenerator_INTERNAL_CALL_Populate_Internal(generator, managed::String::FromUtf8(text).Get(),
                                                                 font, &color, 0, 0, false, 0, 0, &extents, &pivot);
    }

    Font* m_Font = nullptr;
};

TEST_F(TextGeneratorBindingsTest, RegistersTheRowsWithTheirSignatures)
{
    // The count is fixed on purpose: a row added to or removed from the table fails here until
    // this number is changed with it.
    EXPECT_EQ(std::size(ec::kTextGeneratorCalls), 10u);
    for (const ec::CallRow& row : ec::kTextGeneratorCalls)
    {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.boundLater);
        // The lookup goes by name and gives null for a name that was not registered, so the
        // assertion has to come before the dereference. The type_info objects are then compared by
        // value, since their addresses need not be unique.
        const std::type_info* signature = managed::GetInternalCallSignature(row.name);
        ASSERT_NE(signature, nullptr);
        EXPECT_TRUE(*signature == *row.signature);
    }
}

TEST_F(TextGeneratorBindingsTest, EveryCallButInitAndDisposeNeedsTheRecord)
{
    // New allocates the object without setting up a record, unlike Create in the later tests, so
    // its first field is still null. The loop runs the same calls on this object and on a null
    // one, and both must fail alike.
    Ref<VelmoEngine::TextGenerator> bare = managed::New<VelmoEngine::TextGenerator>();
    auto verts = managed::Array<VelmoEngine::UIVertex>::Create(4);
    for (managed::Object* self : {static_cast<managed::Object*>(bare.Get()), static_cast<managed::Object*>(nullptr)})
    {
        // std::function gives lambdas of different types one array type. The vertex array is
        // passed even to the character and line copies: GetRef is expected to raise before the
        // array's element type can matter.
        const std::function<void()> calls[] = {
            [&] { Populate(self, "A", FontTwin()); },
            [&] {
                VelmoEngine::Rect rect;
                ec::TextGenerator_get_rectExtents(self, &rect);
            },
            [&] { ec::TextGenerator_get_vertexCount(self); },
            [&] { ec::TextGenerator_get_characterCount(self); },
            [&] { ec::TextGenerator_get_lineCount(self); },
            [&] { ec::TextGenerator_GetVerts(self, verts.Get()); },
            [&] { ec::TextGenerator_GetCharacters(self, verts.Get()); },
            [&] { ec::TextGenerator_GetLines(self, verts.Get()); },
        };
        for (size_t i = 0; i < std::size(calls); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(RaisedBy(calls[i]), Raised("NullReferenceException", "GetRef"));
        }
        // Dispose accepts both a missing record and a null object without raising.
        EXPECT_EQ(RaisedBy([&] { ec::TextGenerator_Dispose(self); }), Raised());
    }

    // Init stores a record in the first field and Dispose resets that field to null. The second
    // Dispose therefore finds nothing to release, which makes repeated disposal harmless.
    ec::TextGenerator_Init(bare.Get());
    ASSERT_NE(bare->m_Ptr, nullptr);
    ec::TextGenerator_Dispose(bare.Get());
    EXPECT_EQ(bare->m_Ptr, nullptr);
    ec::TextGenerator_Dispose(bare.Get());
}

TEST_F(TextGeneratorBindingsTest, CountsAndCopiesFollowTheLastPopulate)
{
    Ref<VelmoEngine::TextGenerator> generator = VelmoEngine::TextGenerator::Create();
    auto verts = managed::Array<VelmoEngine::UIVertex>::Create(5);
    auto characters = managed::Array<VelmoEngine::UICharInfo>::Create(10);
    auto lines = managed::Array<VelmoEngine::UILineInfo>::Create(10);
    // Besides returning three counts and three copied amounts, each call refills the arrays.
    // Braced initializers evaluate left to right, so the results stay in this order. The element
    // checks further down read what the latest counts() call copied.
    const auto counts = [&] {
        return std::vector<int32_t>{ec::TextGenerator_get_vertexCount(generator.Get()),
                                    ec::TextGenerator_get_characterCount(generator.Get()),
                                    ec::TextGenerator_get_lineCount(generator.Get()),
                                    ec::TextGenerator_GetVerts(generator.Get(), verts.Get()),
                                    ec::TextGenerator_GetCharacters(generator.Get(), characters.Get()),
                                    ec::TextGenerator_GetLines(generator.Get(), lines.Get())};
    };
    EXPECT_EQ(counts(), (std::vector<int32_t>{0, 0, 0, 0, 0, 0})); // never populated

    // Colour channels clamped and rounded to bytes.
    EXPECT_TRUE(Populate(generator.Get(), "AB", FontTwin(), VelmoEngine::Color(1.0f, 0.5f, 2.0f, -1.0f)));
    // "AB" yields three characters, the two letters and one closing entry, and each takes four
    // vertices: 3 x 4 = 12.
    EXPECT_EQ(counts(), (std::vector<int32_t>{12, 3, 1, 5, 3, 1})); // five vertices fit the shorter array
    const TextGeneratorData& data = *static_cast<TextGeneratorData*>(generator->m_Ptr);
    // Comparing raw bytes with the native record's vertices also checks that the managed and
    // native vertex structs share one layout.
    EXPECT_EQ(std::memcmp(verts->begin(), data.vertices.data(), 5 * sizeof(TextVertex)), 0);
    EXPECT_EQ((*verts)[0].color.r, 255);
    // 0.5 x 255 = 127.5, which rounds up to 128; truncation would give 127. The 2.0 and -1.0
    // channels show the clamp at either end.
    EXPECT_EQ((*verts)[0].color.g, 128);
    EXPECT_EQ((*verts)[0].color.b, 255);
    EXPECT_EQ((*verts)[0].color.a, 0);
    // Box 100 x 50, pivot in its middle, anchor upper left: the text starts
    // at x -50 with its top at y 25.
    EXPECT_EQ((*characters)[0].cursorPos.x, -50.0f);
    EXPECT_EQ((*characters)[0].cursorPos.y, 25.0f);
    // One advance of 10 to the right of the first character: -50 + 10 = -40.
    EXPECT_EQ((*characters)[1].cursorPos.x, -40.0f);
    EXPECT_EQ((*characters)[0].charWidth, 10.0f);
    EXPECT_EQ((*lines)[0].startCharIdx, 0);
    EXPECT_EQ((*lines)[0].height, 10);
    VelmoEngine::Rect rect;
    ec::TextGenerator_get_rectExtents(generator.Get(), &rect);
    EXPECT_EQ(rect.x, 0.0f);
    // The rectangle reports the box that was asked for, not the bounds of the text: two letters
    // advance only 20 units.
    EXPECT_EQ(rect.width, 100.0f);
    EXPECT_EQ(rect.height, 50.0f);

    // No font (null, or an object that is not a font): nothing valid.
    EXPECT_FALSE(Populate(generator.Get(), "AB", nullptr));
    // A failed Populate also clears the earlier result, so the previous 12, 3 and 1 must not show
    // through.
    EXPECT_EQ(counts(), (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));
    // Populating successfully again first makes the next zero count meaningful: it has to come
    // from the failed call, not from the state left by the one before.
    EXPECT_TRUE(Populate(generator.Get(), "AB", FontTwin()));
    EXPECT_FALSE(Populate(generator.Get(), "AB", generator.Get()));
    EXPECT_EQ(counts()[0], 0);
    // Only the exception's class is compared here; its message is left open.
    EXPECT_EQ(RaisedBy([&] { ec::TextGenerator_GetVerts(generator.Get(), nullptr); }).first,
              "NullReferenceException");
}

TEST_F(TextGeneratorBindingsTest, TheManagedGeneratorReadsTheLayout)
{
    Ref<VelmoEngine::TextGenerator> generator = VelmoEngine::TextGenerator::Create();
    VelmoEngine::TextGenerationSettings settings;
    settings.color = VelmoEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    settings.extents = VelmoEngine::Vector2(100.0f, 50.0f);
    // The cast gives null if the twin is not a managed font, and the assertion after it stops the
    // test before a layout without a font is attempted.
    settings.font = Ref<VelmoEngine::Font>(dynamic_cast<VelmoEngine::Font*>(FontTwin()));
    ASSERT_TRUE(settings.font);
    generator->Populate(managed::String::FromUtf8("ABC"), settings);
    // "ABC" plus the closing entry makes four characters, hence 4 x 4 = 16 vertices.
    EXPECT_EQ(generator->get_verts()->get_Count(), 16);
    EXPECT_EQ(generator->get_characters()->get_Count(), 4);
    EXPECT_EQ(generator->get_lines()->get_Count(), 1);
    // The pivot is left at its default, so the text starts at x 0 here instead of -50, and the
    // third character sits two advances along: 2 x 10 = 20.
    EXPECT_EQ(generator->get_characters()->get_Item(2).cursorPos.x, 20.0f);
    EXPECT_EQ(generator->get_extentsSize().x, 100.0f);

    // The record members through their declarations, called by name, answer as the C++ members.
    using managed::testing::BytesOf;
    using managed::testing::CallForBytes;
    EXPECT_EQ(CallForBytes(generator.Get(), "get_extentsSize", {}), BytesOf(generator->get_extentsSize()));
    const std::vector<std::byte> rect = CallForBytes(generator.Get(), "get_rectExtents", {});
    ASSERT_FALSE(rect.empty());
    EXPECT_EQ(rect, BytesOf(generator->get_rectExtents()));
    // The output lists' indexer through its declaration; outside the count the call fails with the exception.
    auto* characters = generator->get_characters().Get();
    // First, middle and last valid index: with a count of 4, index 3 is the closing entry and
    // index 4, tried below, is the first one outside.
    for (int32_t i : {0, 2, 3})
    {
        const managed::Value index[] = {managed::Value::Int32(i)};
        EXPECT_EQ(CallForBytes(characters, "get_Item", index), BytesOf(characters->get_Item(i))) << i;
    }
    const managed::Value outside[] = {managed::Value::Int32(4)};
    managed::Ref<managed::Exception> exception;
    managed::Value result;
    // Invoke reports a managed exception by returning false and filling its last argument, so
    // nothing is thrown through this test.
    EXPECT_FALSE(managed::testing::FindDeclared(characters->GetClass(), "get_Item", outside)
                     ->Invoke(managed::Value::FromObject(managed::Ref<managed::Object>(characters)), outside, &result,
                              &exception));
    ASSERT_TRUE(exception);
    EXPECT_EQ(exception->GetClass()->GetName(), "IndexOutOfRangeException");
}

// TextGenerationSettings.Equals through its two declarations (typed and object), on the record's address and on
// a box of the record.
TEST_F(TextGeneratorBindingsTest, SettingsEqualsByNameAnswersAsTheMember)
{
    using managed::Value;
    // The three records differ in fontSize alone, 12 against 13, so that field decides every
    // comparison between them.
    VelmoEngine::TextGenerationSettings settings, same, other;
    settings.fontSize = same.fontSize = 12;
    other.fontSize = 13;
    const managed::Class* klass = managed::ClassOf<VelmoEngine::TextGenerationSettings>();
    const Value receiver = managed::testing::RecordArg(settings);
    struct Row
    {
        Value argument;
        bool expected;
    };
    // The first four expectations come from calling the C++ members directly, so the rows check
    // agreement between the two routes. A string and an empty value can never equal the settings,
    // so those are plain false.
    const Row rows[] = {
        {managed::testing::RecordArg(same), settings.Equals(same)},
        {managed::testing::RecordArg(other), settings.Equals(other)},
        {Value::FromObject(managed::BoxRecord(same)), settings.Equals(managed::BoxRecord(same))},
        {Value::FromObject(managed::BoxRecord(other)), settings.Equals(managed::BoxRecord(other))},
        {Value::FromObject(managed::String::FromUtf8("x")), false},
        {Value(), false},
    };
    // Pins one true and one false answer; otherwise a member that gave the same result for
    // everything would still agree with itself in the loop.
    EXPECT_TRUE(rows[0].expected);
    EXPECT_FALSE(rows[1].expected);
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(i);
        const managed::Method* m = nullptr;
        // Picks the overload that fits the argument: the two tests must agree, so a record goes to
        // the Equals whose parameter is the settings class, while a box, string or empty value
        // goes to the one taking an object.
        for (const managed::Method& candidate : klass->GetMethods())
            if (candidate.GetName() == "Equals" && candidate.GetParameterCount() == 1 &&
                (rows[i].argument.kind == managed::ValueKind::Record) ==
                    (candidate.GetParameterClass(0) == klass))
                m = &candidate;
        ASSERT_NE(m, nullptr);
        Value result;
        ASSERT_TRUE(m->Invoke(receiver, {&rows[i].argument, 1}, &result, nullptr));
        EXPECT_EQ(result.boolean, rows[i].expected);
        // An empty difference means that calling on the record's address and on a box of it gave
        // matching outcomes.
        EXPECT_EQ(managed::testing::CallOnRecordAndBox(m, &settings, {&rows[i].argument, 1}).difference, "");
    }
}
} // namespace textgeneratorbindingstests
