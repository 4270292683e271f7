/*
 * Tests the kit's atlases, padding, clipboard, message send and engine font notifications on the
 * kit's common fixture. MakeAtlas builds an atlas with a material of its own and records it in
 * m_Made, and TearDown destroys those materials before the base fixture shuts down. Look-ups are
 * mostly checked by object identity, comparing the returned item with the entries of an atlas's
 * own list. Message tests let SignalListener write to a shared static list, which must be cleared
 * between sends and after the test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/GuiKitImage.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfClipboardHelper.h"
#include "GuiKit/Render/dfRectExtensions.h"
#include "GuiKit/Render/dfReflectionExtensions.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "GuiKit/Tests/RenderTestSupport.h"
#include "Platform/Managed/Routine.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Object.h"

namespace renderatlas_tests {

using namespace GuiKit;
using managed::Ref;
using managed::String;
using VelmoEngine::GameObject;
using VelmoEngine::Rect;
using VelmoEngine::RectOffset;

std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

// Listeners of the kit's message send.
class SignalListener : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", SignalListener, VelmoEngine::MonoBehaviour)
    VELMO_OVERLOADS(OnNamed, void(Ref<String>), void())
    VELMO_METHODS(OnBare, OnObject, OnRoutine, OnCount)

public:
    // Reads text without a null test and so depends on a null argument being sent to the
    // parameterless overload.
    void OnNamed(Ref<String> text) { Heard().push_back("OnNamed(" + text->ToUtf8() + ")"); }
    void OnNamed() { Heard().push_back("OnNamed()"); }
    void OnBare() { Heard().push_back("OnBare()"); }
    void OnCount(int32_t count) { Heard().push_back("OnCount(" + std::to_string(count) + ")"); }
    void OnObject(Ref<managed::Object> value) { Heard().push_back(value ? "OnObject(object)" : "OnObject(null)"); }
    // Only the first entry is expected in this file: the test that starts the routine does not
    // step the engine, so the part after co_yield stays unheard.
    Ref<managed::IEnumerator> OnRoutine()
    {
        Heard().push_back("OnRoutine started");
        co_yield nullptr;
        Heard().push_back("OnRoutine resumed");
    }
};

// The kit's own image is registered before the test classes are declared. The listener and the
// classes of the render test support then go into the same test scripts image.
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    RegisterGuiKitImage();
    managed::DeclareScriptClasses<SignalListener>(image);
    RenderTest::DeclareRenderTestClasses(image);
});

// On the kit's fixture (engine, device, a root with the fixture's atlas); these tests make atlases of their own.
class RenderAtlasTest : public guikittest::GuiKitTest
{
protected:
    void TearDown() override
    {
        // Get() looks at the held pointer alone. This skips a null entry, which the fixture test
        // could leave by recording its atlas before asserting on it, yet still reaches an atlas
        // whose game object is already gone.
        for (const Ref<dfAtlas>& atlas : m_Made)
            if (atlas.Get())  // also an atlas whose object a test destroyed: its material stays
                RenderTest::DestroyAtlasMaterial(atlas.Get()->material);
        m_Made.clear();
        Heard().clear();
        guikittest::GuiKitTest::TearDown();
    }
    Ref<GameObject> MakeObject(const char* name) { return MakeGameObject(name); }
    // Items get an empty region and no border, since these tests care about names and order only.
    // Names are added as given, repeats included, so the index in items matches the index in the
    // argument.
    Ref<dfAtlas> MakeAtlas(const char* name, std::vector<const char*> items)
    {
        Ref<dfAtlas> atlas = MakeObject(name)->AddComponent<dfAtlas>();
        atlas->material = RenderTest::MakeAtlasMaterial();
        m_Made.push_back(atlas);
        for (const char* item : items)
            atlas->AddItem(dfAtlas::ItemInfo::Create(item, Rect(), {}));
        return atlas;
    }
    std::vector<Ref<dfAtlas>> m_Made;  // their materials are destroyed in TearDown
};

TEST_F(RenderAtlasTest, TheFixtureHoldsAPlainAndABorderedItem)
{
    Ref<dfAtlas> atlas = RenderTest::AddAtlasFixture(*MakeObject("atlas"));
    // Recorded before the assertions, so the material is destroyed in TearDown even if one of them
    // ends the test early.
    m_Made.push_back(atlas);
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->get_Count(), 2);
    Ref<dfAtlas::ItemInfo> plain = atlas->GetItem(RenderTest::kPlainItem);
    Ref<dfAtlas::ItemInfo> bordered = atlas->GetItem(RenderTest::kBorderedItem);
    ASSERT_TRUE(plain && bordered);
    // Adds all four sides, so a plain item is one with no border on any side.
    EXPECT_EQ(plain->Border->get_horizontal() + plain->Border->get_vertical(), 0);
    EXPECT_EQ(bordered->Border->get_left(), 4);
    EXPECT_EQ(bordered->Border->get_bottom(), 4);
    EXPECT_EQ(bordered->SizeInPixels.x, 40.0f);
    // Half of the 80 pixel wide texture is pixel 40, and the item is 40 pixels wide, so the
    // bordered item reaches to the right edge.
    EXPECT_EQ(bordered->Region.x, 0.5f);
    ASSERT_TRUE(atlas->get_Texture());
    EXPECT_EQ(atlas->get_Texture()->get_width(), 80);
}

TEST_F(RenderAtlasTest, LookupsFollowTheReplacementChain)
{
    Ref<dfAtlas> a = MakeAtlas("a", {"shared", "only-a"});
    Ref<dfAtlas> b = MakeAtlas("b", {"shared", "only-b"});
    Ref<dfAtlas> c = MakeAtlas("c", {"shared", "only-c"});
    struct Case
    {
        const char* name;
        const char* from;  // the atlas answering, "" for none
    };
    // Always asks atlas a, then finds which atlas owns the returned item by comparing pointers
    // with each own list. Names cannot tell this, as "shared" is in all three. A null result
    // matches no entry and gives the empty label.
    const auto answering = [&](const char* name) -> std::string {
        Ref<dfAtlas::ItemInfo> item = a->get_Item(name ? String::FromUtf8(name) : nullptr);
        for (const auto& [atlas, label] : {std::pair{a, "a"}, std::pair{b, "b"}, std::pair{c, "c"}})
            for (const Ref<dfAtlas::ItemInfo>& own : *atlas->items)
                if (own.Get() == item.Get())
                    return label;
        return "";
    };
    // Without a replacement, a answers only from its own items. Names are case-sensitive, and an
    // empty or null name finds nothing instead of failing.
    for (const Case& x : {Case{"shared", "a"}, Case{"only-a", "a"}, Case{"only-b", ""}, Case{"", ""},
                          Case{nullptr, ""}, Case{"Shared", ""}})
        EXPECT_EQ(answering(x.name), x.from) << (x.name ? x.name : "null");

    // The chain is now a to b to c, and only its end answers. "shared" comes from c, and "only-a"
    // is no longer found although a still holds it.
    a->set_Replacement(b);
    b->set_Replacement(c);
    for (const Case& x : {Case{"shared", "c"}, Case{"only-a", ""}, Case{"only-c", "c"}})
        EXPECT_EQ(answering(x.name), x.from) << x.name;
    EXPECT_EQ(a->get_Count(), 2);
    EXPECT_EQ(a->get_Material().Get(), c->material.Get());

    // Adding changes the atlas's own list, still answered from the chain's end.
    a->AddItem(dfAtlas::ItemInfo::Create("added", Rect(), {}));
    // The new item makes 2 + 1 = 3 entries in a's own list, but asking a for "added" goes on to c,
    // which does not have it.
    EXPECT_EQ(a->items->GetCount(), 3);
    EXPECT_EQ(answering("added"), "");

    // A destroyed replacement counts as none.
    VelmoEngine::Object::DestroyImmediate(b->get_gameObject());
    EXPECT_EQ(answering("only-a"), "a");
}

// A small index is scanned, a large one hashed: both find every name, the first of two items of one name, and
// nothing for a name that only shares a prefix or differs in case.
TEST_F(RenderAtlasTest, LookupsAgreeOnSmallAndLargeIndexes)
{
    for (const int count : {3, 40})
    {
        SCOPED_TRACE(count);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back("item-" + std::to_string(i));
        // Goes to the end of the list, at index count, while the first "item-1" is at index 1. A
        // look-up has to return the one at index 1.
        names.push_back("item-1");  // a second item of a name
        // These pointers refer into the strings of names, so names must not be changed after this
        // point while chars is in use.
        std::vector<const char*> chars;
        for (const std::string& name : names)
            chars.push_back(name.c_str());
        Ref<dfAtlas> atlas = MakeAtlas("a", chars);
        // Runs to count and not to names.size(), leaving out the repeated name at the end: looking
        // that one up gives the entry at index 1, not its own.
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(atlas->GetItem(names[i]).Get(), (*atlas->items)[i].Get()) << names[i];
        for (const char* missing : {"item-", "Item-0", "item-1x", "x"})
            EXPECT_FALSE(atlas->GetItem(missing)) << missing;
    }
}

TEST_F(RenderAtlasTest, RemoveTakesEveryItemOfTheNameAndEqualityFollowsTheMaterial)
{
    // The name sits at indexes 0, 2 and 3. The neighbours at 2 and 3 matter, because a removal
    // that moves on after each erase would skip the second of them.
    Ref<dfAtlas> atlas = MakeAtlas("a", {"x", "y", "x", "x"});
    atlas->Remove(String::FromUtf8("x"));
    ASSERT_EQ(atlas->get_Count(), 1);
    EXPECT_FALSE(atlas->GetItem("x"));
    EXPECT_TRUE(atlas->GetItem("y"));

    Ref<dfAtlas> other = MakeAtlas("b", {});
    // Each atlas from MakeAtlas has a separate material, so the two differ. Once they share one
    // they are equal, although one holds "y" and the other is empty.
    EXPECT_FALSE(dfAtlas::Equals(atlas, other));
    other->material = atlas->material;
    EXPECT_TRUE(dfAtlas::Equals(atlas, other));
    EXPECT_TRUE(dfAtlas::Equals(nullptr, nullptr));
    EXPECT_FALSE(dfAtlas::Equals(atlas, nullptr));

    // Made without MakeAtlas, so it has no material and is not in m_Made. Asking for its texture
    // must give null, not fail.
    Ref<dfAtlas> bare = MakeObject("bare")->AddComponent<dfAtlas>();
    EXPECT_FALSE(bare->get_Texture());  // reported, no texture
}

// Equality, hash code and order all go by the name: a and b are equal despite different regions
// and borders, and "same" sorts before "zzz". A string with the same text is still not equal to an
// item.
TEST_F(RenderAtlasTest, ItemsAreTheirNames)
{
    Ref<dfAtlas::ItemInfo> a = dfAtlas::ItemInfo::Create("same", Rect(0, 0, 1, 1), {});
    Ref<dfAtlas::ItemInfo> b = dfAtlas::ItemInfo::Create("same", Rect(0.5f, 0, 1, 1), {4, 4});
    Ref<dfAtlas::ItemInfo> c = dfAtlas::ItemInfo::Create("zzz", Rect(), {});
    EXPECT_TRUE(dfAtlas::ItemInfo::op_Equality(a, b));
    EXPECT_TRUE(a->Equals(b));
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
    EXPECT_TRUE(dfAtlas::ItemInfo::op_Inequality(a, c));
    EXPECT_LT(a->CompareTo(c), 0);
    EXPECT_FALSE(dfAtlas::ItemInfo::op_Equality(a, nullptr));
    EXPECT_TRUE(dfAtlas::ItemInfo::op_Equality(nullptr, nullptr));
    EXPECT_FALSE(a->Equals(Ref<managed::Object>(String::FromUtf8("same"))));
}

TEST_F(RenderAtlasTest, ConstrainPaddingClampsInPlace)
{
    Ref<RectOffset> offset = RectOffset::Create();
    RenderTest::SetBorder(*offset, -2, 3, -1, 0);
    // Returns the very object passed in, changed in place, so callers holding that offset see the
    // clamped values: left goes from -2 to 0 and top from -1 to 0, while right keeps its 3.
    EXPECT_EQ(dfRectExtensions::ConstrainPadding(offset).Get(), offset.Get());
    EXPECT_EQ(offset->get_left(), 0);
    EXPECT_EQ(offset->get_right(), 3);
    EXPECT_EQ(offset->get_top(), 0);
    EXPECT_EQ(offset->get_bottom(), 0);
    // Null gives a new offset of zeros, so the result can be used without a null test.
    Ref<RectOffset> zero = dfRectExtensions::ConstrainPadding(nullptr);
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->get_horizontal() + zero->get_vertical(), 0);
}

TEST_F(RenderAtlasTest, TheClipboardCarriesText)
{
    dfClipboardHelper::set_Clipboard(String::FromUtf8("copied"));
    EXPECT_EQ(dfClipboardHelper::get_Clipboard()->ToUtf8(), "copied");
    // Setting null clears the text. Reading it back gives an empty string and not null, which the
    // direct call to ToUtf8 relies on.
    dfClipboardHelper::set_Clipboard(nullptr);
    EXPECT_EQ(dfClipboardHelper::get_Clipboard()->ToUtf8(), "");
}

TEST_F(RenderAtlasTest, SignalCallsEveryEnabledBehaviourThatHasTheMethod)
{
    Ref<GameObject> object = MakeObject("listeners");
    Ref<SignalListener> first = object->AddComponent<SignalListener>();
    // A second listener of the same class, switched off. Were it called too, each handled message
    // would be heard twice, and the comparison with a single entry would fail.
    Ref<SignalListener> disabled = object->AddComponent<SignalListener>();
    disabled->set_enabled(false);
    const managed::Value text[] = {managed::Value::FromObject(String::FromUtf8("x"))};
    const managed::Value none[] = {managed::Value()};
    struct Case
    {
        const char* message;
        std::span<const managed::Value> args;
        bool handled;
        std::vector<std::string> heard;
    };
    const std::vector<Case> cases = {
        {"OnNamed", text, true, {"OnNamed(x)"}},           // the matching one only
        {"OnBare", text, true, {"OnBare()"}},               // the parameterless fallback
        {"OnObject", none, true, {"OnObject(null)"}},       // a null argument fits an Object parameter
        {"OnNamed", none, true, {"OnNamed()"}},             // a null fits no string: the fallback
        {"OnMissing", text, false, {}},
        {"OnRoutine", {}, true, {"OnRoutine started"}},     // started as a coroutine of the behaviour
    };
    for (const Case& c : cases)
    {
        Heard().clear();
        EXPECT_EQ(dfReflectionExtensions::Signal(object.Get(), c.message, c.args), c.handled) << c.message;
        EXPECT_EQ(Heard(), c.heard) << c.message;
    }

    // The script form takes objects: a boxed number reaches a parameter of its type.
    Heard().clear();
    Ref<dfReflectionExtensions::ObjectArray> boxed = dfReflectionExtensions::ObjectArray::Create(1);
    (*boxed)[0] = managed::Box(int32_t(3));
    // The box holds an Int32, the class of OnCount's parameter, so the number is unpacked and
    // heard as 3.
    EXPECT_TRUE(dfReflectionExtensions::Signal(object, String::FromUtf8("OnCount"), boxed));
    EXPECT_EQ(Heard(), std::vector<std::string>{"OnCount(3)"});
}

// What the engine font draws with changes: every root redraws; an unchanged value changes nothing.
TEST_F(RenderAtlasTest, AnEngineFontsChangeInvalidatesTheRoots)
{
    Ref<RenderTest::RecordingEngineFont> font = MakeObject("font")->AddComponent<RenderTest::RecordingEngineFont>();
    // A root redraws by invalidating its controls, once its meshes are made (its first frame).
    AddControl<dfSprite>();
    // Runs the first frame so that the root has its meshes. Without it a font change would not
    // mark the root dirty, and the cases expecting true would fail.
    Step();
    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool dirty;
    };
    // Each pair sets a value equal to the current one or a different one. The values 24 and 30
    // count as changes only while the font starts with others, and the fixture's atlas material
    // has to differ from the font's.
    const std::vector<Case> cases = {
        {"same size", [&] { font->set_FontSize(font->get_FontSize()); }, false},
        {"size", [&] { font->set_FontSize(24); }, true},
        {"line height", [&] { font->set_LineHeight(30); }, true},
        {"same material", [&] { font->set_Material(font->material); }, false},
        {"material", [&] { font->set_Material(m_Atlas->material); }, true},
    };
    for (const Case& c : cases)
    {
        // Reset before each change, so a flag left by the step above or by an earlier case cannot
        // pass for the effect of this one.
        m_Root->isDirty = false;
        c.change();
        EXPECT_EQ(m_Root->isDirty, c.dirty) << c.what;
    }
}

} // namespace renderatlas_tests
