// The font bindings from managed code: the rows and their signatures, fonts
// made by scripts, the dynamic flag, character records in and out, glyph
// queries before and after a request into a dynamic font's texture, names,
// material, the rebuild callback reaching a script, null receivers and the
// logged messages.
#include "Runtime/Mono/Tests/MonoTestSupport.h"

#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include "Platform/Managed/Exception.h"
#include "Platform/Managed/Testing/CallByName.h"
#include "Runtime/Core/BaseClasses/ClassIDs.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Fonts/Bindings/FontsScriptBindings.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/FontsRegistration.h"
#include "Runtime/Fonts/Tests/FontTestSupport.h"
#include "Runtime/Fonts/TextMesh.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/MeshRegistration.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/PlayerFrameCounter.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShadersRegistration.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesRegistration.h"
#include "ScriptApi/Rendering/FontCalls.h"
#include "ScriptApi/Rendering/Text.h"
#include "ScriptApi/Rendering/TextMeshCalls.h"

using managed::Ref;
using managed::String;
namespace ec = VelmoEngine::EngineCall;

namespace fontscriptbindingstests
{
// Adds the declaration functions of the texture, shader, mesh and font modules to the table the
// scene tests use. The work sits in the constructor so that a static object can do it before any
// test starts.
struct FontClassesForScripts
{
    FontClassesForScripts()
    {
        scenetest::TestClassDeclarations().emplace(kTexture2DClassID, &DeclareTexturesClasses);
        scenetest::TestClassDeclarations().emplace(kShaderClassID, &DeclareShadersClasses);
        scenetest::TestClassDeclarations().emplace(kMeshClassID, &DeclareMeshClasses);
        scenetest::TestClassDeclarations().emplace(kFontClassID, &DeclareFontsClasses);
    }
};
// Exists only for its constructor's effect.
FontClassesForScripts s_FontClasses;

// A script that listens to a font: its method runs through the runtime.
class FontListener : public managed::Object
{
public:
    // Counts the calls, so a test can tell one rebuild from none or from several.
    void OnFontRebuilt() { ++calls; }
    int32_t calls = 0;
};
// Declares the listener in the test script image with an empty namespace. The strings are what
// tests look up later: FindScriptClass takes the class name and FindMethod the method name, so
// they have to change together.
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::ClassBuilder<FontListener>(image, "", "FontListener")
        .Field<&FontListener::calls>("calls")
        .Method<&FontListener::OnFontRebuilt>("OnFontRebuilt");
});

using monotest::Raised;
using monotest::RaisedBy;

std::vector<std::string> Errors(LogCapture& log) { return fonttest::Errors(log); }

Ref<String> Text(const std::u16string& text) { return String::FromUtf16(text); }

// Codes past the direct table that no face draws: each takes a box of spacing.
std::u16string Codes(int count, char16_t first = 0x4E00)
{
    // The codes run on from first, so a longer text starts with the shorter one: Codes(16) ends at
    // 0x4E0F, and Codes(17) adds just 0x4E10. The rebuild tests rely on this to bring in a single
    // new character.
    std::u16string text;
    for (int i = 0; i < count; ++i)
        text.push_back(char16_t(first + i));
    return text;
}

// Gives each test registered bindings, a recording graphics device and a list of the native
// objects it made. Objects are made through Make, or handed over through Native when a script
// created them, so that TearDown can destroy them while the device still exists.
class FontScriptBindingsTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first because the bindings are to be registered after the scripting
        // runtime has started. Registering again for each test is harmless, since a second call
        // changes nothing.
        MonoTest::SetUp();
        RegisterFontsScriptBindings();
        m_State = std::make_unique<texturetest::TextureStateGuard>();
        m_Device = std::make_unique<ScopedRecordingGfxDevice>();
        // Leaves ample room for the font textures, which the rebuild tests grow from 256 to 512.
        gGraphicsCaps.maxTextureSize = 4096;
    }
    void TearDown() override
    {
        // Goes backwards, so later objects are destroyed before those made earlier. Each
        // identifier is looked up again because a test may have destroyed its object already, or
        // listed it twice; both simply find nothing.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectChecked(object, true);
        // The device goes only after the objects, and the state guard last, the reverse of SetUp.
        m_Device.reset();
        m_State.reset();
    }
    template<class T>
    T& Make()
    {
        // The instance ID is recorded rather than the pointer, which would dangle if the test
        // destroyed the object itself.
        T* object = CreateObjectFromCode<T>();
        m_Made.push_back(object->GetInstanceID());
        return *object;
    }
    // A dynamic font over a fresh texture; with a path, its data opened as after a file read.
    Font& MakeDynamicFont(int fontSize, int spacing = 1, const char* path = nullptr)
    {
        // Without a path the font has no face data, so its characters take up only their spacing
        // in the texture. That makes the fill level easy to compute from the spacing alone.
        Font& font = Make<Font>();
        font.SetConvertCase(kDynamicFontConvertCase);
        font.SetFontSize(fontSize);
        font.SetCharacterSpacing(spacing);
        font.SetTexture(&Make<Texture2D>());
        if (path != nullptr)
        {
            // Written directly into the font, past SetFontNames, so the names are in place before
            // PostLoad opens the data.
            FontTestAccess::Names(font) = {"Liberation Sans"};
            font.SetFontData(fonttest::ReadFile(path));
            font.PostLoad(1);
        }
        return font;
    }
    template<class R, class T>
    static Ref<R> TwinOf(T* object)
    {
        // Makes the managed object if there is none yet. The cast gives null when that object is
        // not an R, so a wrong pairing shows up as a null reference.
        return Ref<R>(dynamic_cast<R*>(GetOrCreateScriptingObject(object)));
    }
    static Ref<VelmoEngine::Font> Script(Font& font) { return TwinOf<VelmoEngine::Font>(&font); }
    // The native font behind a script-made handle (and destroyed after the test).
    Font* Native(const Ref<VelmoEngine::Font>& handle)
    {
        // Null when the handle has no native font behind it, in which case nothing is recorded for
        // TearDown.
        Font* font = ScriptingObjectToObject<Font>(handle.Get());
        if (font != nullptr)
            m_Made.push_back(font->GetInstanceID());
        return font;
    }

    std::unique_ptr<texturetest::TextureStateGuard> m_State;
    std::unique_ptr<ScopedRecordingGfxDevice> m_Device;
    // Instance IDs in the order of making; TearDown walks them from the end.
    std::vector<SInt32> m_Made;
};

// Checks the tables against what was really registered: each name must be known to the runtime
// with the very function type its row declares.
TEST_F(FontScriptBindingsTest, RegistersTheRowsWithTheirSignatures)
{
    // One row for each binding in RegisterFontCalls; a new call has to raise this number.
    EXPECT_EQ(std::size(ec::kFontCalls), 11u);
    EXPECT_EQ(std::size(ec::kTextMeshCalls), 2u);
    EXPECT_STREQ(ec::kTextMeshCalls[0].name, "VelmoEngine.TextMesh::get_text");
    EXPECT_STREQ(ec::kTextMeshCalls[1].name, "VelmoEngine.TextMesh::set_text");
    for (std::span<const ec::CallRow> table :
         {std::span<const ec::CallRow>(ec::kFontCalls), std::span<const ec::CallRow>(ec::kTextMeshCalls)})
        for (const ec::CallRow& row : table)
        {
            SCOPED_TRACE(row.name);
            // Null here means that no function was registered under the row's name, so the
            // comparison below would have nothing to read.
            const std::type_info* signature = managed::GetInternalCallSignature(row.name);
            ASSERT_NE(signature, nullptr);
            // Compares the type descriptions themselves, not their addresses.
            EXPECT_TRUE(*signature == *row.signature);
        }
}

// Covers creation with and without a name. The accented letter is two bytes in UTF-8, C3 A9, so
// the first case also shows that the name survives the trip through the managed string.
TEST_F(FontScriptBindingsTest, ScriptsMakeNamedStaticFonts)
{
    const std::pair<Ref<VelmoEngine::Font>, std::string> made[] = {
        {VelmoEngine::Font::Create(String::FromUtf8("Headline \xC3\xA9")), "Headline \xC3\xA9"},
        {VelmoEngine::Font::Create(), ""},
    };
    for (const auto& [handle, name] : made)
    {
        // Also hands the font to TearDown, since it was made by a script and not by Make.
        Font* font = Native(handle);
        ASSERT_NE(font, nullptr) << name;
        EXPECT_LT(font->GetInstanceID(), 0) << name; // a run-time identifier
        EXPECT_EQ(std::string(font->GetName()), name);
        // The native font must lead back to the same managed object that created it, not to a
        // second one.
        EXPECT_EQ(GetOrCreateScriptingObject(font), handle.Get()) << name;
        // A font made by a script starts out static and without character records.
        EXPECT_FALSE(handle->get_dynamic()) << name;
        EXPECT_EQ(handle->get_characterInfo()->GetLength(), 0) << name;
    }
}

// Tries the neighbours -1 and -3 as well, so a test for any negative value would fail here.
TEST_F(FontScriptBindingsTest, DynamicIsTrueExactlyForConvertCaseMinusTwo)
{
    Font& font = Make<Font>();
    Ref<VelmoEngine::Font> script = Script(font);
    for (const auto& [convertCase, dynamic] :
         std::vector<std::pair<int, bool>>{{-2, true}, {0, false}, {1, false}, {2, false}, {-1, false}, {-3, false}})
    {
        // The managed object stays the same throughout, so the flag has to be read from the font
        // at each call.
        font.SetConvertCase(convertCase);
        EXPECT_EQ(script->get_dynamic(), dynamic) << convertCase;
    }
}

TEST_F(FontScriptBindingsTest, CharacterRecordsGoInAndComeBackFieldByField)
{
    Font& font = Make<Font>();
    Ref<VelmoEngine::Font> script = Script(font);
    // The two records differ in flipped and in every rectangle, so swapped records or mixed-up uv
    // and vert fields would be noticed.
    auto records = VelmoEngine::Font::CharacterInfoArray::Create(2);
    (*records)[0] = VelmoEngine::CharacterInfo{'A', {0.0f, 0.5f, 0.25f, 0.125f}, {1, -2, 9, -12}, 10.0f, 0, 0, true};
    (*records)[1] = VelmoEngine::CharacterInfo{0x4E00, {0.5f, 0.5f, 0.25f, 0.25f}, {0, -1, 12, -12}, 13.0f, 0, 0, false};
    // The baseline: without records the font does not know the character, so the later true answer
    // comes from the setter.
    EXPECT_FALSE(script->HasCharacter(u'A'));
    script->set_characterInfo(records);

    // The lookup is rebuilt: both characters answer, the first from the direct table.
    EXPECT_TRUE(script->HasCharacter(u'A'));
    EXPECT_TRUE(script->HasCharacter(char16_t(0x4E00)));
    EXPECT_FALSE(script->HasCharacter(u'B'));
    // The width of the first record, 10, is what the rebuilt lookup answers for size and style 0.
    EXPECT_EQ(font.GetAdvanceWidth('A', 0, 0), 10.0f);
    ASSERT_EQ(font.GetCharacterInfo().size(), 2u);
    // The managed record has no such field, so the entry must start at 0 rather than at some
    // leftover value.
    EXPECT_EQ(font.GetCharacterInfo()[0].lastUsedInFrame, 0);

    Ref<VelmoEngine::Font::CharacterInfoArray> back = script->get_characterInfo();
    ASSERT_EQ(back->GetLength(), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        const VelmoEngine::CharacterInfo& a = (*records)[i];
        const VelmoEngine::CharacterInfo& b = (*back)[i];
        // Turning the integers into floats loses nothing here: the largest, 0x4E00 or 19968, is
        // well within what a float holds exactly. The flag is compared separately below.
        EXPECT_EQ(std::vector<float>({float(b.index), b.uv.x, b.uv.y, b.uv.width, b.uv.height, b.vert.x, b.vert.y,
                                      b.vert.width, b.vert.height, b.width, float(b.size), float(b.style)}),
                  std::vector<float>({float(a.index), a.uv.x, a.uv.y, a.uv.width, a.uv.height, a.vert.x, a.vert.y,
                                      a.vert.width, a.vert.height, a.width, float(a.size), float(a.style)}))
            << i;
        EXPECT_EQ(b.flipped, a.flipped) << i;
    }

    // A null array empties the records.
    script->set_characterInfo(nullptr);
    // The empty set must reach the lookup too, which is why the character is asked for again
    // below.
    EXPECT_EQ(font.GetCharacterInfo().size(), 0u);
    EXPECT_FALSE(script->HasCharacter(u'A'));
}

// Separates two questions: whether the face has a character, and whether its glyph already lies in
// the texture at a given size and style.
TEST_F(FontScriptBindingsTest, GetCharacterInfoAnswersOnlyForGlyphsInTheTexture)
{
    Font& font = MakeDynamicFont(16, 1, fonttest::kLiberationSans);
    Ref<VelmoEngine::Font> script = Script(font);
    VelmoEngine::CharacterInfo info;
    // A marker that no successful query for this character would leave, as success writes 65.
    info.index = 77;
    // True although the query below fails: the face can draw the letter, but nothing has requested
    // it yet.
    EXPECT_TRUE(script->HasCharacter(u'A'));
    EXPECT_FALSE(script->GetCharacterInfo(u'A', info));
    EXPECT_EQ(info.index, 77); // untouched
    EXPECT_FALSE(script->GetCharacterInfo(u'A', info, 24, 1));
    // No record to fill: raised before any work, not written through null.
    EXPECT_EQ(RaisedBy([&] { ec::Font_GetCharacterInfo(script.Get(), u'A', nullptr, 0, 0); }),
              Raised("NullReferenceException", "(null)"));

    // Each size and style pair needs a request of its own. The first call passes 0 and 0, the
    // second 24 and 1, matching the two queries in the loop.
    script->RequestCharactersInTexture(Text(u"A"));
    script->RequestCharactersInTexture(Text(u"A"), 24, 1);
    for (const auto& [size, style] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {24, 1}})
    {
        SCOPED_TRACE(size);
        ASSERT_TRUE(script->GetCharacterInfo(u'A', info, size, style));
        Rectf vert, uv;
        bool flipped = true;
        // Asks the font directly for the expected values, so the test depends on no particular
        // texture layout or glyph metrics.
        font.GetCharacterRenderInfo('A', size, UInt32(style), vert, uv, flipped);
        // The record must show 65 for the letter and the size and style as passed. For the first
        // pair that means 0, although the glyph is drawn at the font's size 16.
        EXPECT_EQ(std::vector<float>({float(info.index), float(info.size), float(info.style), info.width, info.uv.x,
                                      info.uv.y, info.uv.width, info.uv.height, info.vert.x, info.vert.y,
                                      info.vert.width, info.vert.height}),
                  std::vector<float>({65.0f, float(size), float(style), font.GetAdvanceWidth('A', size, UInt32(style)),
                                      uv.x, uv.y, uv.width, uv.height, vert.x, vert.y, vert.width, vert.height}));
        EXPECT_EQ(info.flipped, flipped);
        // Guards against both sides agreeing on an empty result.
        EXPECT_GT(info.width, 0.0f);
    }
    // Size 16 is the font's own: the default overload's entry.
    EXPECT_TRUE(script->GetCharacterInfo(u'A', info, 16));
    // A request marks the glyph used this frame; so does the query.
    for (const CharacterInfo& entry : font.GetCharacterInfo())
        EXPECT_EQ(entry.lastUsedInFrame, GetPlayerFrameCounter());
}

// Gathers the fields into a tuple so that two records compare by value, one field at a time, and
// not by their raw bytes.
auto Fields(const VelmoEngine::CharacterInfo& c)
{
    return std::make_tuple(c.index, c.uv.x, c.uv.y, c.uv.width, c.uv.height, c.vert.x, c.vert.y, c.vert.width,
                           c.vert.height, c.width, c.size, c.style, c.flipped);
}

// GetCharacterInfo called by name through its declarations fills the caller's record as the C++ member does; a
// glyph not in the texture answers false and leaves it untouched.
TEST_F(FontScriptBindingsTest, GetCharacterInfoByNameFillsTheCallersRecord)
{
    using managed::Value;
    Font& font = MakeDynamicFont(16, 1, fonttest::kLiberationSans);
    Ref<VelmoEngine::Font> script = Script(font);
    script->RequestCharactersInTexture(Text(u"A"));
    script->RequestCharactersInTexture(Text(u"A"), 24, 1);
    struct Row
    {
        char16_t ch;
        // Holds zero, one or two numbers, which selects the overload with two, three or four
        // parameters.
        std::vector<int32_t> sizeAndStyle;
        bool found;
    };
    // The last two rows must miss: Z was never requested, and A was requested at the default size
    // and at 24 but not at 30.
    const Row rows[] = {{u'A', {}, true}, {u'A', {16}, true}, {u'A', {24, 1}, true}, {u'Z', {}, false},
                        {u'A', {30}, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << char(row.ch) << "/" << row.sizeAndStyle.size());
        VelmoEngine::CharacterInfo declared, member;
        // Both records start with the same marker, so they still compare equal when a miss leaves
        // each of them alone.
        declared.index = member.index = 77;
        // The record argument refers to declared itself, so what the callee writes can be read
        // from it after the call.
        std::vector<Value> args = {Value::Int32(row.ch), managed::testing::RecordArg(declared)};
        for (int32_t n : row.sizeAndStyle)
            args.push_back(Value::Int32(n));
        // Chooses among the overloads by the arguments given, so a missing declaration shows up as
        // null.
        const managed::Method* m = managed::testing::FindDeclared(script->GetClass(), "GetCharacterInfo", args);
        ASSERT_NE(m, nullptr);
        Value result;
        ASSERT_TRUE(m->Invoke(script.Get(), args, &result));
        // Calls the C++ overload with the same number of arguments, so both routes rest on the
        // same defaults.
        const bool answer = row.sizeAndStyle.empty()       ? script->GetCharacterInfo(row.ch, member)
                            : row.sizeAndStyle.size() == 1 ? script->GetCharacterInfo(row.ch, member, row.sizeAndStyle[0])
                                                           : script->GetCharacterInfo(row.ch, member, row.sizeAndStyle[0],
                                                                                      row.sizeAndStyle[1]);
        EXPECT_EQ(result.boolean, row.found);
        EXPECT_EQ(answer, row.found);
        // Field by field: the record's tail padding holds whatever the stack held.
        EXPECT_EQ(Fields(declared), Fields(member));
        if (!row.found)
            EXPECT_EQ(declared.index, 77);
    }
}

TEST_F(FontScriptBindingsTest, FontNamesRoundTripOnADynamicFont)
{
    // The font has to be dynamic, because names are refused on a static one.
    Font& font = MakeDynamicFont(16);
    Ref<VelmoEngine::Font> script = Script(font);
    auto names = VelmoEngine::Font::StringArray::Create(3);
    (*names)[0] = String::FromUtf8("DejaVu Sans");
    (*names)[1] = nullptr; // the empty name
    (*names)[2] = String::FromUtf8("Caf\xC3\xA9");
    script->set_fontNames(names);
    // The null element keeps its place as an empty name, so the later names do not move up.
    EXPECT_EQ(font.GetFontNames(), (std::vector<EngineString>{"DejaVu Sans", "", "Caf\xC3\xA9"}));
    Ref<VelmoEngine::Font::StringArray> back = script->get_fontNames();
    ASSERT_EQ(back->GetLength(), 3);
    EXPECT_EQ((*back)[0]->ToUtf8(), "DejaVu Sans");
    // What went in as null comes back as an empty string object, not as null.
    EXPECT_EQ((*back)[1]->ToUtf8(), "");
    EXPECT_EQ((*back)[2]->ToUtf8(), "Caf\xC3\xA9");
}

TEST_F(FontScriptBindingsTest, MaterialIsStoredByIdentity)
{
    Font& font = Make<Font>();
    Material& material = Make<Material>();
    Ref<VelmoEngine::Font> script = Script(font);
    // A fresh font has no material, so the non-null answer further down can only come from the
    // setter.
    EXPECT_EQ(script->get_material().Get(), nullptr);
    Ref<VelmoEngine::Material> twin = TwinOf<VelmoEngine::Material>(&material);
    script->set_material(twin);
    EXPECT_EQ(font.GetMaterial().GetInstanceID(), material.GetInstanceID());
    // Reading gives back the same managed object that was set, because the stored identifier leads
    // to the material and from there to its one twin.
    EXPECT_EQ(script->get_material().Get(), twin.Get());
    script->set_material(nullptr);
    // Zero is the identifier of no object.
    EXPECT_EQ(font.GetMaterial().GetInstanceID(), 0);
}

TEST_F(FontScriptBindingsTest, TheRebuildCallbackReachesAScript)
{
    // Boxes of 60: sixteen fill a 256 texture, the seventeenth rebuilds it.
    Font& font = MakeDynamicFont(16, 60);
    // Builds the starting texture. Four boxes of 60 take 240 of the 256 pixels in a row, and a
    // fifth would need 300, so four rows of four make sixteen.
    ASSERT_TRUE(font.ResetCachedTexture());
    Ref<VelmoEngine::Font> script = Script(font);
    managed::Class* klass = monotest::FindScriptClass("FontListener");
    ASSERT_NE(klass, nullptr);
    Ref<FontListener> listener = managed::New<FontListener>();
    using Callback = VelmoEngine::Font::FontTextureRebuildCallback;
    // Built from the declared method rather than from a C++ function, so the call has to pass
    // through the script runtime.
    Ref<Callback> callback = Callback::FromMethod(listener, klass->FindMethod("OnFontRebuilt"));
    ASSERT_NE(callback.Get(), nullptr);
    script->add_textureRebuilt(callback);

    // Sixteen boxes just fit, so no rebuild may be reported yet.
    script->RequestCharactersInTexture(Text(Codes(16)));
    EXPECT_EQ(listener->calls, 0);
    // Sixteen of these codes are already in the texture; only the seventeenth is new, and it
    // forces exactly one rebuild.
    script->RequestCharactersInTexture(Text(Codes(17)));
    EXPECT_EQ(listener->calls, 1);
    EXPECT_EQ(font.GetTexHeight(), 512u);

    // Unsubscribed, nothing runs; a handle-less call on the managed side does nothing either.
    script->remove_textureRebuilt(callback);
    // Removing the only listener leaves the callback null, not an empty list.
    EXPECT_EQ(script->get_textureRebuildCallback().Get(), nullptr);
    // Starting at 0x5000, these forty codes share none with the earlier texts, so all of them are
    // new to the texture. The unchanged count shows that the removed listener stays silent.
    script->RequestCharactersInTexture(Text(Codes(40, 0x5000)));
    EXPECT_EQ(listener->calls, 1);
}

// Starts from a font no script has seen. Script is not called here on purpose, since it would
// create the managed object whose creation is being tested.
TEST_F(FontScriptBindingsTest, TheRebuildCallbackMakesTheFontsTwin)
{
    Font& font = MakeDynamicFont(16, 60);
    ASSERT_TRUE(font.ResetCachedTexture());
    ASSERT_EQ(font.GetCachedScriptingObject(), nullptr);
    const std::u16string text = Codes(17);
    // Seventeen boxes overflow the 256 texture, and the resulting rebuild runs the hook, which
    // makes the managed object before invoking its method.
    ASSERT_TRUE(font.CacheFontForText(reinterpret_cast<const UInt16*>(text.data()), int(text.size())));
    EXPECT_NE(font.GetCachedScriptingObject(), nullptr);
}

TEST_F(FontScriptBindingsTest, AnExceptionInTheCallbackIsLoggedAndStaysInTheScript)
{
    Font& font = MakeDynamicFont(16, 60);
    ASSERT_TRUE(font.ResetCachedTexture());
    Ref<VelmoEngine::Font> script = Script(font);
    using Callback = VelmoEngine::Font::FontTextureRebuildCallback;
    // Set directly on the property, so this one callable is all that runs at the rebuild.
    script->set_textureRebuildCallback(Callback::FromCallable(
        [] { managed::Throw(managed::New<managed::NullReferenceException>("raised by the listener")); }));
    LogCapture log;
    const std::u16string text = Codes(17);
    // Called on the native side, where an escaping exception would end the test. The text must
    // still be cached successfully although the listener raised.
    EXPECT_TRUE(font.CacheFontForText(reinterpret_cast<const UInt16*>(text.data()), int(text.size())));
    int reports = 0;
    // Searches for the text inside each message, so whatever else the report contains does not
    // matter.
    for (const LogCapture::Entry& entry : log.Entries())
        reports += entry.message.find("raised by the listener") != std::string::npos ? 1 : 0;
    // Exactly one: the exception is neither swallowed nor reported twice.
    EXPECT_EQ(reports, 1);
}

TEST_F(FontScriptBindingsTest, NullAndDestroyedReceiversRaiseNullReferenceException)
{
    Font& doomed = Make<Font>();
    Ref<VelmoEngine::Font> destroyed = Script(doomed);
    // The managed object outlives its font here. TearDown later finds nothing under the recorded
    // identifier and skips it.
    DestroyObjectChecked(&doomed, true);
    // The two ways to have no native font: a handle that was never bound, and one whose font is
    // gone.
    const Ref<VelmoEngine::Font> receivers[] = {managed::New<VelmoEngine::Font>(), destroyed};
    for (const Ref<VelmoEngine::Font>& font : receivers)
    {
        VelmoEngine::CharacterInfo info;
        // Holds every font call except creation, which expects an unbound object. Null is a valid
        // argument for the setters, so the exception can come only from the receiver.
        const std::vector<std::pair<const char*, std::function<void()>>> calls = {
            {"get_material", [&] { font->get_material(); }},
            {"set_material", [&] { font->set_material(nullptr); }},
            {"HasCharacter", [&] { font->HasCharacter(u'A'); }},
            {"get_fontNames", [&] { font->get_fontNames(); }},
            {"set_fontNames", [&] { font->set_fontNames(nullptr); }},
            {"get_characterInfo", [&] { font->get_characterInfo(); }},
            {"set_characterInfo", [&] { font->set_characterInfo(nullptr); }},
            {"RequestCharactersInTexture", [&] { font->RequestCharactersInTexture(Text(u"A")); }},
            {"GetCharacterInfo", [&] { font->GetCharacterInfo(u'A', info); }},
            {"get_dynamic", [&] { font->get_dynamic(); }},
        };
        for (const auto& [name, call] : calls)
            EXPECT_EQ(RaisedBy(call), Raised("NullReferenceException", "")) << name;
    }
}

TEST_F(FontScriptBindingsTest, MisusesLogTheirMessagesAndChangeNothing)
{
    // Two fonts are needed: the first two cases are errors only on a static font, the others are
    // array mistakes on a font that would accept names.
    Font& staticFont = Make<Font>();
    Font& dynamicFont = MakeDynamicFont(16);
    // Set beforehand so that a refused assignment can be told from one that emptied the list.
    FontTestAccess::Names(dynamicFont) = {"Kept"};
    Ref<VelmoEngine::Font> plain = Script(staticFont);
    Ref<VelmoEngine::Font> dynamic = Script(dynamicFont);
    auto names = VelmoEngine::Font::StringArray::Create(1);
    (*names)[0] = String::FromUtf8("Other");
    // An array of plain integers, which fails the check on the array itself.
    auto foreign = managed::Array<int32_t>::Create(1);
    // An array that does hold references, so it passes the first check and fails only at its
    // element, a listener object instead of a string.
    auto mixed = managed::Array<Ref<managed::Object>>::Create(1);
    (*mixed)[0] = managed::New<FontListener>();
    VelmoEngine::CharacterInfo info;
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"Font size and style overrides are only supported for dynamic fonts.",
         [&] { plain->GetCharacterInfo(u'A', info, 12); }},
        {"Font.names can only be set for dynamic fonts.", [&] { plain->set_fontNames(names); }},
        {"Font.fontNames: the names must be a string array.", [&] { ec::Font_set_fontNames(dynamic.Get(), foreign.Get()); }},
        {"Font.fontNames: the names must be a string array.", [&] { ec::Font_set_fontNames(dynamic.Get(), mixed.Get()); }},
        {"Font.characterInfo: the records must be a CharacterInfo array.",
         [&] { ec::Font_set_characterInfo(dynamic.Get(), foreign.Get()); }},
    };
    for (const auto& [message, call] : cases)
    {
        // A fresh capture for each case, so the comparison sees the messages of that call alone.
        LogCapture log;
        call();
        // Compares the whole list, so a second message would fail the test as well as a missing
        // one.
        EXPECT_EQ(Errors(log), std::vector<std::string>{message});
    }
    // All three refused assignments aimed at this font left its earlier name in place.
    EXPECT_EQ(dynamicFont.GetFontNames(), std::vector<EngineString>{"Kept"});
    EXPECT_TRUE(staticFont.GetFontNames().empty());
    // The default overloads pass size and style 0: no override message.
    LogCapture log;
    // Both calls go to the static font, which objects to a size or style override but not to 0 and
    // 0.
    plain->GetCharacterInfo(u'A', info);
    plain->RequestCharactersInTexture(Text(u"A"));
    EXPECT_TRUE(Errors(log).empty());
}

TEST_F(FontScriptBindingsTest, TextMeshTextArrivesAsUtf8AndReadsBack)
{
    TextMesh& textMesh = Make<TextMesh>();
    Ref<VelmoEngine::TextMesh> script = TwinOf<VelmoEngine::TextMesh>(&textMesh);
    ASSERT_NE(script.Get(), nullptr);
    LogCapture log; // no layout here: the text mesh reports its empty mesh
    // U+00E9 becomes the two bytes C3 A9 and U+4E00 the three bytes E4 B8 80, so the text covers
    // one, two and three byte forms.
    script->set_text(String::FromUtf16(u"Caf\u00e9 \u4e00"));
    EXPECT_EQ(textMesh.GetText(), "Caf\xC3\xA9 \xE4\xB8\x80");
    EXPECT_EQ(script->get_text()->ToUtf8(), "Caf\xC3\xA9 \xE4\xB8\x80"); // and back
    // Null is taken as the empty text and reads back as an empty string, not as null.
    script->set_text(nullptr);
    EXPECT_EQ(textMesh.GetText(), "");
    EXPECT_EQ(script->get_text()->ToUtf8(), "");

    // Made without a native text mesh behind it, so the call has to fail at the receiver.
    Ref<VelmoEngine::TextMesh> unbound = managed::New<VelmoEngine::TextMesh>();
    EXPECT_EQ(RaisedBy([&] { unbound->set_text(String::FromUtf8("x")); }), Raised("NullReferenceException", ""));
}

TEST(FontScriptApi, MaxVerticesForStringIsFourPerCharacterAndFourMore)
{
    // This test has no fixture, so it registers the API image itself before using managed strings
    // and exceptions.
    VelmoEngine::RegisterEngineApiImage();
    // Four for each character plus four: ten digits give 4 * 10 + 4 = 44, and the empty text still
    // gives 4. The accented letter counts as one character, not as its two UTF-8 bytes, and gives
    // 8.
    for (const auto& [text, vertices] :
         std::vector<std::pair<std::u16string, int32_t>>{{u"", 4}, {u"0123456789", 44}, {u"\u00e9", 8}})
        EXPECT_EQ(VelmoEngine::Font::MaxVerticesForString(String::FromUtf16(text)), vertices);
    // Only the exception's type is compared, not its message.
    EXPECT_EQ(RaisedBy([] { VelmoEngine::Font::MaxVerticesForString(nullptr); }).first, "NullReferenceException");
}
} // namespace fontscriptbindingstests

namespace fontscriptbindingstests
{
// Checks the declarations alone, without creating a font, so a member missing from the image is
// reported by name.
TEST(FontScriptApi, TheImageDeclaresTheMembersScriptsCanCall)
{
    VelmoEngine::RegisterEngineApiImage();
    const managed::Image* image = managed::Image::Find(VelmoEngine::kEngineApiImageName);
    ASSERT_NE(image, nullptr);
    const managed::Class* font = image->FindClass("VelmoEngine", "Font");
    const managed::Class* textMesh = image->FindClass("VelmoEngine", "TextMesh");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(textMesh, nullptr);
    // The parent must be the very Component class of the same image.
    EXPECT_EQ(textMesh->GetParent(), image->FindClass("VelmoEngine", "Component"));
    // The C++ type and the lookup by name have to lead to one and the same class object.
    EXPECT_EQ(managed::ClassOf<VelmoEngine::Font>(), font);
    struct Member
    {
        const managed::Class* klass;
        const char* name;
        int parameters;
        // The expected answer of the lookup; a row with false would demand that the member is
        // absent.
        bool declared;
    };
    // Overloads appear once for each parameter count: GetCharacterInfo with 2, 3 and 4, for
    // instance, where size and style are the optional ones. A new overload that scripts may call
    // needs a row of its own.
    for (const Member& m : {Member{font, ".ctor", 0, true}, Member{font, ".ctor", 1, true},
                            Member{font, "get_material", 0, true}, Member{font, "set_material", 1, true},
                            Member{font, "HasCharacter", 1, true}, Member{font, "get_fontNames", 0, true},
                            Member{font, "set_fontNames", 1, true}, Member{font, "get_characterInfo", 0, true},
                            Member{font, "set_characterInfo", 1, true},
                            Member{font, "RequestCharactersInTexture", 1, true},
                            Member{font, "RequestCharactersInTexture", 2, true},
                            Member{font, "RequestCharactersInTexture", 3, true}, Member{font, "get_dynamic", 0, true},
                            Member{font, "add_textureRebuilt", 1, true}, Member{font, "remove_textureRebuilt", 1, true},
                            Member{font, "get_textureRebuildCallback", 0, true},
                            Member{font, "set_textureRebuildCallback", 1, true},
                            Member{font, "InvokeFontTextureRebuildCallback_Internal", 0, true},
                            Member{font, "MaxVerticesForString", 1, true}, Member{font, "GetCharacterInfo", 2, true},
                            Member{font, "GetCharacterInfo", 3, true},
                            Member{font, "GetCharacterInfo", 4, true}, Member{textMesh, "get_text", 0, true},
                            Member{textMesh, "set_text", 1, true}})
        EXPECT_EQ(m.klass->FindMethod(m.name, m.parameters) != nullptr, m.declared) << m.name << "/" << m.parameters;
}
} // namespace fontscriptbindingstests
