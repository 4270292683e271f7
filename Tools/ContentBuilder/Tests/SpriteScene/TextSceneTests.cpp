// The text font component and the sprite tools against the real engine, headless: the refresh of the text
// sprites that use a font, the engine's find-all query, hierarchy paths, and the high-quality font page loaded by
// resource name from a resources file, on devices of either class.

#include "Game/Core/Quality.h"
#include "Game/Sprites/Kit/SpriteTools.h"
#include "Game/Sprites/MeshSprites/MeshTextFont.h"
#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Device/DeviceCalls.h"
#include "ScriptApi/EngineCallTable.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Platform/Managed/Exception.h"

#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Misc/ModuleRegistry.h"
#include "Runtime/GfxDevice/ShaderProperties/PropertyNameHooks.h"
#include "Runtime/Player/Bindings/PlayerScriptBindings.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Player/PlayerScriptBindingHooks.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Tools/ContentBuilder/Tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace TextSceneTests {

using Game::MeshTextFont;
using Game::SpriteTools;
using managed::Ref;
using managed::String;

// A text sprite's stand-in: a behaviour that uses a font and counts its font writes (each one a rebuild).
class TextProbe : public VelmoEngine::MonoBehaviour, public Game::IMeshTextFontUser
{
    VELMO_SCRIPT("Tests", TextProbe, VelmoEngine::MonoBehaviour)
    VELMO_INTERFACES(Game::IMeshTextFontUser)
    VELMO_FIELDS(managed::kFieldPublic, font)

    int32_t GetLayoutLineHeight() override { return 10; }
    Ref<MeshTextFont> get_Font() override { return font; }
    // Keeps every write in order, so a test can tell a forced rebuild (null, then the font) from a
    // single assignment.
    void set_Font(Ref<MeshTextFont> value) override
    {
        // The pointer is taken before the move below, which may leave value empty.
        writes.push_back(value.Get());
        font = std::move(value);
    }

    // Tests assign this field directly to set up a probe: that bypasses set_Font, so nothing is
    // added to writes.
    Ref<MeshTextFont> font;
    // Raw pointers kept for comparing identity; they own nothing and must not be followed.
    std::vector<MeshTextFont*> writes;
};

// A static object, so the image is registered before main starts and the probe can later be added
// to objects by its type.
monotest::ScriptImageRegistration s_TextSceneScripts("TextSceneScripts", [](managed::Image& image) {
    managed::DeclareScriptClasses<TextProbe>(image);
});

// The resource manager is the player's: declared with the engine's classes.
scenetest::SceneTestClass<ResourceManager> s_TextSceneResourceManager;

// Returned by reference so that a test can change the device in the middle of its run.
int32_t& TextSceneGeneration()
{
    static int32_t s_Generation = 0;
    return s_Generation;
}

constexpr int32_t kOlderDevice = 8;   // an iPhone 4
constexpr int32_t kHighEndDevice = 20;

using builderscene::RunFrame;

// Base fixture for the tests here: objects come from Make and components from Add, so that
// TearDown can remove whatever a test created.
class TextSceneTest : public builderscene::SceneTest
{
protected:
    void SetUp() override
    {
        builderscene::SceneTest::SetUp();
        namespace ec = VelmoEngine::EngineCall;
        // Set again for each test, because the value is static and a test that chose the older
        // device would otherwise leave it to the next one.
        TextSceneGeneration() = kHighEndDevice;
        // The lambda reads the variable at call time, so a later change of generation takes effect
        // without registering again.
        ec::RegisterEngineCall(ec::iPhone_get_generation, [] { return TextSceneGeneration(); });
    }
    void TearDown() override
    {
        // Test objects go before the base class tears down. A font left behind would be counted by
        // the find-all test, which expects to start from zero.
        for (Ref<VelmoEngine::GameObject>& object : m_Made)
            if (object)
                VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(object));
        m_Made.clear();
        builderscene::SceneTest::TearDown();
    }

    // Use this rather than GameObject::Create in tests: the reference kept in m_Made is what gets
    // the object destroyed.
    Ref<VelmoEngine::GameObject> Make(const char* name)
    {
        Ref<VelmoEngine::GameObject> object = VelmoEngine::GameObject::Create(String::FromUtf8(name));
        m_Made.push_back(object);
        return object;
    }

    // The component added by type; the script asset the engine makes for the class is destroyed after the test.
    template <class T>
    Ref<T> Add(const Ref<VelmoEngine::GameObject>& object)
    {
        // AddComponent answers a general component; the cast gives null when the result is not a
        // T, so callers check it before use.
        Ref<T> added = VelmoEngine::As<T>(object->AddComponent(managed::TypeOf<T>()));
        // Goes from the script object to the native one behind it. The unqualified MonoBehaviour
        // is the engine's native class, not VelmoEngine::MonoBehaviour, hence the two casts.
        if (added)
            if (auto* native = static_cast<MonoBehaviour*>(static_cast<VelmoEngine::Object*>(added.Get())->m_CachedPtr))
                if (native->GetScript() != nullptr)
                    KeepForTearDown(native->GetScript()->GetInstanceID());
        return added;
    }

    std::vector<Ref<VelmoEngine::GameObject>> m_Made;
};

// ---- RefreshTextSprites ----

TEST_F(TextSceneTest, ChangedPropertiesRebuildTheEnabledActiveSpritesOfTheFont)
{
    // Opened before the first component is added, so the failure messages and the exception check
    // at the end cover the whole test.
    LogCapture log;
    Ref<MeshTextFont> font = Add<MeshTextFont>(Make("Font"));
    Ref<MeshTextFont> other = Add<MeshTextFont>(Make("OtherFont"));
    ASSERT_TRUE(font && other) << log.Console();

    // One case per row; rebuilt is the expected result, true just where the sprite is enabled,
    // active and uses the changed font.
    struct Sprite
    {
        const char* name;
        bool enabled;
        bool active;
        bool usesFont;
        bool rebuilt;
    };
    const Sprite sprites[] = {
        {"uses it", true, true, true, true},
        {"disabled", false, true, true, false},
        {"inactive", true, false, true, false},
        {"another font", true, true, false, false},
    };
    // Parallel to sprites: probes[i] was built from sprites[i], and the checks below rely on that
    // index.
    std::vector<Ref<TextProbe>> probes;
    for (const Sprite& s : sprites)
    {
        Ref<VelmoEngine::GameObject> object = Make(s.name);
        Ref<TextProbe> probe = Add<TextProbe>(object);
        ASSERT_TRUE(probe) << log.Console();
        probe->font = s.usesFont ? font : other;
        probe->set_enabled(s.enabled);
        // Deactivates the object, while set_enabled above switches off the component alone; either
        // one must keep the sprite out of the refresh.
        object->SetActive(s.active);
        probes.push_back(probe);
    }
    // A sprite with a null font, which no refresh may touch.
    Ref<TextProbe> none = Add<TextProbe>(Make("no font"));

    struct Write
    {
        const char* what;
        std::function<void()> write;
        bool changes;
    };
    // The rows run in order on one font and build on each other. Setting spacingX to 0 is no
    // change on a fresh font, but placed after the row that sets 2 it would be one, and its
    // expectation would be wrong.
    const Write writes[] = {
        {"spacingX unchanged", [&] { font->set_spacingX(0); }, false},
        {"spacingX", [&] { font->set_spacingX(2); }, true},
        {"spacingY unchanged", [&] { font->set_spacingY(0); }, false},
        {"spacingY", [&] { font->set_spacingY(-1); }, true},
        {"uvRect unchanged", [&] { font->set_uvRect(VelmoEngine::Rect(0, 0, 1, 1)); }, false},
        {"uvRect height", [&] { font->set_uvRect(VelmoEngine::Rect(0, 0, 1, 0.5f)); }, true},
        {"material none again", [&] { font->set_material(nullptr); }, false},
    };
    for (const Write& w : writes)
    {
        // Cleared per row so that the expected count is 2 for one change and not a running total.
        for (Ref<TextProbe>& p : probes)
            p->writes.clear();
        w.write();
        for (size_t i = 0; i < probes.size(); ++i)
        {
            // Two conditions meet here: the write must alter the font, and the sprite must be one
            // that a refresh reaches.
            const bool rebuilt = w.changes && sprites[i].rebuilt;
            if (rebuilt)
            {
                // None first, then the font again: the forced rebuild.
                ASSERT_EQ(probes[i]->writes.size(), 2u) << w.what << " / " << sprites[i].name;
                EXPECT_EQ(probes[i]->writes[0], nullptr);
                EXPECT_EQ(probes[i]->writes[1], font.Get());
            }
            else
                EXPECT_TRUE(probes[i]->writes.empty()) << w.what << " / " << sprites[i].name;
            // Passing through null must not lose anything: the sprite ends with the font it had.
            EXPECT_EQ(probes[i]->font.Get(), sprites[i].usesFont ? font.Get() : other.Get());
        }
        // Never cleared in the loop, so a stray write in an earlier row would still show here.
        EXPECT_TRUE(none->writes.empty()) << w.what;
    }
    // The setters must store their values as well as refresh the sprites.
    EXPECT_EQ(font->get_spacingX(), 2);
    EXPECT_EQ(font->get_spacingY(), -1);
    EXPECT_FALSE(log.Contains("Exception")) << log.Console();
}

TEST_F(TextSceneTest, FontsMatchTreatsADestroyedFontAsAbsent)
{
    Ref<MeshTextFont> a = Add<MeshTextFont>(Make("A"));
    Ref<MeshTextFont> b = Add<MeshTextFont>(Make("B"));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(MeshTextFont::FontsMatch(a, a));
    EXPECT_FALSE(MeshTextFont::FontsMatch(a, nullptr));
    EXPECT_FALSE(MeshTextFont::FontsMatch(nullptr, a));
    EXPECT_FALSE(MeshTextFont::FontsMatch(a, b));
    EXPECT_TRUE(a->IsSameFont(a));
    EXPECT_FALSE(a->IsSameFont(b));
    // Destroys the component but not its game object, which stays in m_Made for TearDown. The
    // reference b itself is still held.
    VelmoEngine::Object::DestroyImmediate(Ref<VelmoEngine::Object>(b));
    // The same reference on both sides, yet no match: being alive counts as well as being
    // identical.
    EXPECT_FALSE(MeshTextFont::FontsMatch(b, b));
    EXPECT_FALSE(a->IsSameFont(b));
}

TEST_F(TextSceneTest, FreshFontDefaults)
{
    Ref<MeshTextFont> font = Add<MeshTextFont>(Make("Font"));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->get_uvRect().width, 1.0f);
    EXPECT_EQ(font->get_uvRect().height, 1.0f);
    EXPECT_EQ(font->get_spacingX(), 0);
    EXPECT_EQ(font->get_spacingY(), 0);
    // A new font has a bitmap font object, but one without usable data, so its texture size reads
    // 0; that differs from the case of no object, further down.
    ASSERT_TRUE(font->get_bitmapFont());
    EXPECT_FALSE(font->get_bitmapFont()->get_isValid());
    EXPECT_EQ(font->get_textureWidth(), 0);
    EXPECT_EQ(font->get_textureHeight(), 0);
    ASSERT_TRUE(font->colorStack);
    EXPECT_EQ(font->colorStack->GetCount(), 0);
    EXPECT_EQ(font->textureName->GetChars(), std::u16string(Game::SpriteStrings::kFontTextureName));
    EXPECT_FALSE(font->get_texture());  // no material
    // Without bitmap font data: the texture size answers 1.
    font->bitmapFont = nullptr;
    EXPECT_EQ(font->get_textureWidth(), 1);
    EXPECT_EQ(font->get_textureHeight(), 1);

    // Opened this late so that it captures the notice and not the output of the setup above.
    LogCapture log;
    font->LogNotice();
    EXPECT_TRUE(log.Contains(std::string(Game::SpriteStrings::kFontNotice))) << log.Console();
}

// A font as the scene stores it: its bitmap data (glyphs with kerning, a symbol), the page's rectangle, spacings
// and material, read into the component's stored fields.
const char* kFontScene = R"json({"objects": [
  {"class": "MonoScript", "id": 1, "fields": {"m_Name": "MeshTextFont", "m_ClassName": "MeshTextFont",
    "m_Namespace": "Game", "m_AssemblyName": "Sprites.dll"}},
  {"class": "GameObject", "id": 2, "fields": {"m_Name": "Font", "m_IsActive": true, "m_Component": [[4, 3], [114, 4]]}},
  {"class": "Transform", "id": 3, "fields": {"m_GameObject": 2}},
  {"class": "MonoBehaviour", "id": 4, "fields": {"m_GameObject": 2, "m_Enabled": 1, "m_Script": 1,
    "material": 5, "textureName": "Fonts/Stored",
    "bitmapFont": {"size": 10, "baseOffset": 8, "textureWidth": 100, "textureHeight": 50,
      "glyphs": [
        {"index": 97, "x": 0, "y": 0, "width": 8, "height": 10, "offsetX": 1, "offsetY": 0, "advance": 10,
         "channel": 0},
        {"index": 118, "x": 10, "y": 0, "width": 8, "height": 10, "offsetX": 1, "offsetY": 0, "advance": 10,
         "channel": 2, "kerning": [{"previousChar": 97, "amount": -2}]}],
      "symbols": [{"sequence": ":)", "x": 50, "y": 20, "width": 12, "height": 10}]},
    "uvRect": {"x": 0, "y": 0.5, "width": 1, "height": 0.5}, "spacingX": 2, "spacingY": 3}},
  {"class": "Material", "id": 5, "fields": {"m_Name": "FontMaterial"}}
]})json";

TEST_F(TextSceneTest, StoredFontIsReadFromTheScene)
{
    LogCapture log;
    LoadScene(kFontScene, "text-font.level");
    // 4 is the id of the MonoBehaviour in kFontScene.
    MeshTextFont* font = Script<MeshTextFont>(4);
    ASSERT_NE(font, nullptr) << log.Console();
    EXPECT_TRUE(font->get_material()) << log.Console();
    EXPECT_EQ(font->textureName->ToUtf8(), "Fonts/Stored");
    EXPECT_EQ(font->get_size(), 10);
    EXPECT_EQ(font->get_textureWidth(), 100);
    EXPECT_EQ(font->get_textureHeight(), 50);
    EXPECT_EQ(font->get_spacingX(), 2);
    EXPECT_EQ(font->get_spacingY(), 3);
    EXPECT_EQ(font->get_uvRect().y, 0.5f);
    EXPECT_EQ(font->get_uvRect().height, 0.5f);
    ASSERT_TRUE(font->get_bitmapFont()->get_isValid());
    // The symbol is stored apart and does not count as a glyph.
    EXPECT_EQ(font->get_bitmapFont()->get_glyphCount(), 2);
    // The run-time fields start empty, the colour stack made.
    EXPECT_FALSE(font->owner);
    EXPECT_FALSE(font->loadedTexture);
    ASSERT_TRUE(font->colorStack);

    // Laid out with the stored data: 'v' kerned after 'a' and spaced by 2; the symbol matched.
    Ref<TextProbe> probe = Add<TextProbe>(Make("Sprite"));
    ASSERT_TRUE(probe);
    font->owner = Ref<Game::IMeshTextFontUser>(probe.Get());
    const VelmoEngine::Vector2 size =
        font->MeasureText(String::FromUtf8("av:)"), true, MeshTextFont::SymbolTint::Plain);
    // 'a' takes its advance 10 plus spacing 2, 12; 'v' takes 10 plus 2 less kerning 2, 10; the
    // symbol takes its width 12 plus 2, 14. The sum is 36, so spacing is counted after the last
    // item too.
    EXPECT_EQ(size.x, 12.0f + 10.0f + 14.0f);
    // A single line: spacingY, 3 here, is not added.
    EXPECT_EQ(size.y, 10.0f);
    // TearDown destroys the probe's object, so the font must not go on referring to it.
    font->owner = nullptr;
}

// ---- SpriteTools against the engine ----

TEST_F(TextSceneTest, FindAllAnswersTheLoadedActiveObjectsOfTheType)
{
    // With nothing found the answer is an empty array, not null.
    EXPECT_EQ(SpriteTools::FindAll<MeshTextFont>()->GetLength(), 0);
    Ref<MeshTextFont> a = Add<MeshTextFont>(Make("A"));
    Ref<VelmoEngine::GameObject> hidden = Make("B");
    Ref<MeshTextFont> b = Add<MeshTextFont>(hidden);
    ASSERT_TRUE(a && b);
    auto found = SpriteTools::FindAll<MeshTextFont>();
    ASSERT_EQ(found->GetLength(), 2);
    hidden->SetActive(false);
    // Queried again because the earlier array is a result of its moment and does not follow the
    // change.
    found = SpriteTools::FindAll<MeshTextFont>();
    ASSERT_EQ(found->GetLength(), 1);
    EXPECT_EQ((*found)[0].Get(), a.Get());
    EXPECT_EQ(SpriteTools::FindAllOfType(nullptr)->GetLength(), 0);
}

TEST_F(TextSceneTest, HierarchyPathAndTypeLabel)
{
    Ref<VelmoEngine::GameObject> root = Make("Root");
    Ref<VelmoEngine::GameObject> mid = Make("Mid");
    Ref<VelmoEngine::GameObject> leaf = Make("Leaf");
    mid->get_transform()->set_parent(root->get_transform());
    leaf->get_transform()->set_parent(mid->get_transform());
    // The path runs from the topmost parent down to the object, and the quotation marks are part
    // of the string.
    EXPECT_EQ(SpriteTools::HierarchyPath(leaf)->ToUtf8(), "\"Root/Mid/Leaf\"");
    EXPECT_EQ(SpriteTools::HierarchyPath(root)->ToUtf8(), "\"Root\"");
    bool raised = false;
    try
    {
        SpriteTools::HierarchyPath(nullptr);
    }
    catch (const managed::ThrownException&)
    {
        // Any managed exception will do; its kind is not checked. A different C++ exception would
        // escape the catch and fail the test.
        raised = true;
    }
    EXPECT_TRUE(raised);

    EXPECT_EQ(SpriteTools::TypeLabel<MeshTextFont>()->ToUtf8(), "Game.MeshTextFont");
    // The engine's class is labelled without its namespace, whereas the game's class above keeps
    // its own.
    EXPECT_EQ(SpriteTools::TypeLabel<VelmoEngine::MonoBehaviour>()->ToUtf8(), "MonoBehaviour");
}

// ---- The high-quality font page ----

// A resources file: the manager's container names the page with its quality suffix, and a text asset under the
// name of a page that is no texture.
const char* kResourcesScene = R"({"objects": [
  {"class": "ResourceManager", "id": 1, "fields": {"m_Container": [
    ["fonts/spritefont@2x", 2], ["fonts/notatexture@2x", 3], ["fonts/spritefont", 4]]}},
  {"class": "Texture2D", "id": 2, "size": [8, 8], "format": "Alpha8", "mipmaps": false,
    "fields": {"m_Name": "SpriteFont@2x"}},
  {"class": "TextAsset", "id": 3, "fields": {"m_Name": "NotATexture@2x"}},
  {"class": "Texture2D", "id": 4, "size": [4, 4], "format": "Alpha8", "mipmaps": false,
    "fields": {"m_Name": "SpriteFont"}},
  {"class": "Texture2D", "id": 5, "size": [4, 4], "format": "Alpha8", "mipmaps": false,
    "fields": {"m_Name": "OwnPage"}},
  {"class": "Material", "id": 6, "fields": {"m_Name": "FontMaterial",
    "m_SavedProperties": {"m_TexEnvs": [["_MainTex", {"m_Texture": 5}]]}}}
]})";

// These ids must match the objects in kResourcesScene.
constexpr SInt32 kHighPage = 2;
constexpr SInt32 kOwnPage = 5;
constexpr SInt32 kFontMaterial = 6;

// Puts the loaded scene's resource manager into the engine's slot for the length of a test, with a
// font whose material starts on its own page.
class TextFontPageTest : public TextSceneTest
{
protected:
    void SetUp() override
    {
        TextSceneTest::SetUp();
        LogCapture quiet;
        LoadScene(kResourcesScene, "text-resources.level");
        auto* manager = dynamic_cast<ResourceManager*>(Loaded(1));
        ASSERT_NE(manager, nullptr) << quiet.Console();
        // Read before the slot is overwritten, so that TearDown can put the former manager back.
        m_Saved = GetManagerPtrFromContext(kResourceManagerSlot);
        SetManagerPtrInContext(kResourceManagerSlot, manager);
        m_Font = Add<MeshTextFont>(Make("Font"));
        ASSERT_TRUE(m_Font);
        // Assigned to the field and not through set_material, so the setup triggers no refresh.
        m_Font->material = Twin<VelmoEngine::Material>(kFontMaterial);
        ASSERT_TRUE(m_Font->material) << quiet.Console();
    }
    void TearDown() override
    {
        m_Font = nullptr;
        // Must come before the base TearDown: the manager in the slot belongs to the loaded scene
        // and must not stay there once that is gone.
        SetManagerPtrInContext(kResourceManagerSlot, m_Saved);
        TextSceneTest::TearDown();
    }

    template <class T>
    Ref<T> Twin(SInt32 local)
    {
        // Gives the script object for a native one, or null when the id is not loaded or the kind
        // is wrong. Tests compare the resulting pointers, which relies on repeated calls answering
        // the same script object.
        Object* object = Loaded(local);
        return object ? VelmoEngine::As<T>(Ref<managed::Object>(GetOrCreateScriptingObject(object))) : nullptr;
    }

    GameManager* m_Saved = nullptr;
    Ref<MeshTextFont> m_Font;
};

TEST_F(TextFontPageTest, HighEndDeviceLoadsThePageWithTheQualitySuffixOnce)
{
    const Ref<VelmoEngine::Texture> high = Twin<VelmoEngine::Texture>(kHighPage);
    ASSERT_TRUE(high);
    EXPECT_EQ(m_Font->LoadTexture().Get(), high.Get());
    EXPECT_FALSE(m_Font->loadedTexture);  // LoadTexture stores nothing

    // Reading the texture is what triggers the load: the page is then kept in loadedTexture and
    // also set on the material.
    EXPECT_EQ(m_Font->get_texture().Get(), high.Get());
    EXPECT_EQ(m_Font->loadedTexture.Get(), high.Get());
    EXPECT_EQ(m_Font->material->get_mainTexture().Get(), high.Get());
    // Loaded once: a page set on the material afterwards stays.
    const Ref<VelmoEngine::Texture> own = Twin<VelmoEngine::Texture>(kOwnPage);
    m_Font->material->set_mainTexture(own);
    // With loadedTexture already filled, the getter answers the material's current page and does
    // not put the loaded one back.
    EXPECT_EQ(m_Font->get_texture().Get(), own.Get());
}

TEST_F(TextFontPageTest, OlderDeviceKeepsTheMaterialsOwnPage)
{
    // Has to precede the first get_texture, since the device is consulted at that point.
    TextSceneGeneration() = kOlderDevice;
    const Ref<VelmoEngine::Texture> own = Twin<VelmoEngine::Texture>(kOwnPage);
    // On this device the getter leaves the material alone and loads nothing, although LoadTexture
    // still works when called directly.
    EXPECT_EQ(m_Font->get_texture().Get(), own.Get());
    EXPECT_FALSE(m_Font->loadedTexture);
    // Without the suffix the plain name is loaded.
    EXPECT_EQ(m_Font->LoadTexture().Get(), Twin<VelmoEngine::Texture>(4).Get());
}

TEST_F(TextFontPageTest, MissingOrWrongKindOfPageLeavesTheMaterialWithoutOne)
{
    // The first name has no entry in the container; the second, with the suffix added, leads to a
    // text asset, which is no texture.
    for (const char* name : {"Fonts/Missing", "Fonts/NotATexture"})
    {
        m_Font->textureName = String::FromUtf8(name);
        // Set anew in each round, so that an empty main texture afterwards shows that the failed
        // load removed it.
        m_Font->material->set_mainTexture(Twin<VelmoEngine::Texture>(kOwnPage));
        EXPECT_FALSE(m_Font->LoadTexture()) << name;
        EXPECT_FALSE(m_Font->get_texture()) << name;
        EXPECT_FALSE(m_Font->material->get_mainTexture()) << name;
        // Staying empty is what lets the next read try again.
        EXPECT_FALSE(m_Font->loadedTexture) << name;
    }
    // Tried again on the next read: now found.
    m_Font->textureName = String::FromUtf16(Game::SpriteStrings::kFontTextureName);
    EXPECT_EQ(m_Font->get_texture().Get(), Twin<VelmoEngine::Texture>(kHighPage).Get());
}

} // namespace TextSceneTests

namespace TextSceneTests {

TEST_F(TextFontPageTest, MaterialWritesRefreshOnlyWhenTheMaterialDiffers)
{
    Ref<TextProbe> probe = Add<TextProbe>(Make("Sprite"));
    ASSERT_TRUE(probe);
    probe->font = m_Font;
    const Ref<VelmoEngine::Material> material = m_Font->get_material();
    m_Font->set_material(material);
    // Writing the material it already has is no change, so the sprite is left alone.
    EXPECT_TRUE(probe->writes.empty());
    m_Font->set_material(nullptr);
    ASSERT_EQ(probe->writes.size(), 2u);
    EXPECT_EQ(probe->writes[1], m_Font.Get());
    EXPECT_FALSE(m_Font->get_material());
    EXPECT_FALSE(m_Font->get_texture());  // without a material
    m_Font->set_material(material);
    // The list was not cleared: two writes from removing the material and two from setting it
    // again.
    EXPECT_EQ(probe->writes.size(), 4u);
    EXPECT_EQ(m_Font->get_material().Get(), material.Get());
    probe->font = nullptr;
}

} // namespace TextSceneTests
