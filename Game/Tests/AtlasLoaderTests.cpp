// The atlas registry over fake resources: slots in load order and after unloading (the first free one), the
// generation that tells cached slots they may be stale, loading failures and their two log lines, Register's
// checks, textures re-attached, and the small utilities (shader table, material by name, the four-character drop).
#include "Game/Tests/AtlasTestSupport.h"

#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Rendering/Material.h"

#include "Platform/Managed/Collections.h"

#include <string>
#include <vector>

namespace {

using Game::TPAtlas;
using Game::TPAtlasLoader;
using Game::Tests::AtlasEngine;
using Game::Tests::AtlasTest;
using managed::Ref;
using VelmoEngine::Debug;

// Its meta size of 64 by 64 need not agree with the texture's: Add pairs it with a 256 by 128
// texture and the atlas still loads.
const char* const kLoaderDocument =
    R"({"frames":{"a.png":{"frame":{"x":0,"y":0,"w":8,"h":8},"sourceSize":{"w":8,"h":8}}},
        "meta":{"size":{"w":64,"h":64},"scale":1}})";

// The helpers split preparing from loading. Add only stores resources in the fake engine, and an
// atlas enters the registry when Id, Load or a lookup by name first asks for it.
class AtlasLoaderTest : public AtlasTest
{
protected:
    static void Add(const std::string& name) { AddAtlasResources(name, kLoaderDocument); }
    // Loads the atlas if it is not known yet, so the order of Id calls in a test decides the
    // slots. A failed load comes back as -1.
    static int32_t Id(const std::string& name) { return TPAtlasLoader::GetAtlasId(S(name)); }
    // Gives the names in load order, which is not slot order once an atlas has been unloaded on
    // its own: a later one can sit in an earlier slot.
    static std::vector<std::string> Loaded()
    {
        std::vector<std::string> names;
        Ref<TPAtlasLoader::NameList> list = TPAtlasLoader::GetLoadedNames();
        for (const Ref<managed::String>& name : *list)
            names.push_back(name->ToUtf8());
        return names;
    }
};

// "shop" gets resources here but is first asked for after UnloadAll, which shows that slot 0 goes
// to whichever atlas is loaded first, not to the one that held it before.
TEST_F(AtlasLoaderTest, SlotsRunInLoadOrderAndAgainFromZeroAfterUnloadAll)
{
    for (const char* name : {"ui", "hud", "menu", "shop"})
        Add(name);
    EXPECT_FALSE(TPAtlasLoader::GetAtlas(0)) << "nothing loaded yet";
    EXPECT_EQ(Id("ui"), 0);
    EXPECT_EQ(Id("hud"), 1);
    EXPECT_EQ(Id("menu"), 2);
    EXPECT_EQ(Id("ui"), 0) << "a known atlas keeps its slot";
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"ui", "hud", "menu"}));
    // Using the slot as an index into Loaded() works only because nothing has been unloaded singly
    // up to here, so load order and slot order still agree.
    for (int32_t slot : {0, 1, 2})
        EXPECT_EQ(TPAtlasLoader::GetAtlas(slot).Get(), TPAtlasLoader::GetAtlas(S(Loaded()[size_t(slot)])).Get());
    // This reference keeps the atlas alive across UnloadAll. It also makes the address comparison
    // at the end meaningful, since a new atlas cannot reuse the address of an object that is still
    // held.
    Ref<TPAtlas> ui = TPAtlasLoader::GetAtlas(0);

    // UnloadAll raises the counter instead of resetting it, so the test compares with a value read
    // just before and not with a fixed number.
    const int32_t before = TPAtlasLoader::GetGeneration();
    TPAtlasLoader::UnloadAll();
    EXPECT_EQ(TPAtlasLoader::GetGeneration(), before + 1);
    EXPECT_TRUE(Loaded().empty());
    EXPECT_FALSE(TPAtlasLoader::GetAtlas(0));
    // The atlas a caller kept: its frame list, no name lookups, no texture.
    EXPECT_TRUE(ui->GetFrame(0));
    EXPECT_FALSE(ui->GetFrame(S("a")));
    EXPECT_FALSE(ui->get_texture());

    // UnloadAll empties the registry but leaves the fake resources alone, so both names can still
    // be loaded.
    EXPECT_EQ(Id("shop"), 0);
    EXPECT_EQ(Id("ui"), 1);
    EXPECT_NE(TPAtlasLoader::GetAtlas(1).Get(), ui.Get()) << "loaded afresh";
}

// With slots 0 "ui", 1 "hud" and 2 "menu", unloading "hud" leaves a hole at 1. "shop" fills it and
// "map", finding 0 to 2 taken, gets 3.
TEST_F(AtlasLoaderTest, AfterOneUnloadANewAtlasTakesTheFirstFreeSlot)
{
    for (const char* name : {"ui", "hud", "menu", "shop", "map"})
        Add(name);
    EXPECT_EQ(Id("ui"), 0);
    EXPECT_EQ(Id("hud"), 1);
    EXPECT_EQ(Id("menu"), 2);
    const int32_t before = TPAtlasLoader::GetGeneration();
    TPAtlasLoader::Unload(S("hud"));
    EXPECT_EQ(TPAtlasLoader::GetGeneration(), before + 1);
    EXPECT_FALSE(TPAtlasLoader::GetAtlas(1));
    // Not the count of known atlases (2, which "menu" holds): the first free slot.
    EXPECT_EQ(Id("shop"), 1);
    EXPECT_EQ(Id("map"), 3);
    // An atlas keeps its slot while others come and go; code that cached 2 for "menu" still
    // reaches the right one.
    EXPECT_EQ(Id("menu"), 2);
    // Lookup by slot and lookup by name must lead to the same object after the hole was refilled.
    for (const char* name : {"ui", "shop", "menu", "map"})
        EXPECT_EQ(TPAtlasLoader::GetAtlas(Id(name)).Get(), TPAtlasLoader::GetAtlas(S(name)).Get()) << name;
    // Unloading a name that is not known changes nothing, not even the generation.
    const int32_t now = TPAtlasLoader::GetGeneration();
    TPAtlasLoader::Unload(S("nothere"));
    TPAtlasLoader::Unload(nullptr);
    EXPECT_EQ(TPAtlasLoader::GetGeneration(), now);
    // "shop" comes after "menu" although it sits in slot 1 and "menu" in slot 2, because the list
    // follows loading and not slots.
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"ui", "menu", "shop", "map"}));
}

// An atlas needs both its texture and its document. With either one absent the answer is -1 or
// null without a log line, unlike resources that exist but cannot be used, which are reported.
TEST_F(AtlasLoaderTest, MissingResourcesAnswerNothingAndLogNothing)
{
    AtlasEngine().resources["tex only"] = MakeTexture(4, 4);
    AtlasEngine().resources["doc only.json"] = MakeText(kLoaderDocument);
    struct Row
    {
        const char* name;
    };
    for (const Row& row : {Row{""}, Row{"tex only"}, Row{"doc only"}, Row{"nothing"}})
    {
        SCOPED_TRACE(row.name);
        // Cleared for each row so that the check below sees only the paths requested for this
        // name.
        AtlasEngine().loadedPaths.clear();
        EXPECT_EQ(Id(row.name), -1);
        EXPECT_FALSE(TPAtlasLoader::GetAtlas(S(row.name)));
        // Only the empty name is turned away before any resource is requested. For the other rows
        // the test leaves the requested paths open.
        if (std::string(row.name).empty())
        {
            EXPECT_TRUE(AtlasEngine().loadedPaths.empty()) << "the empty name loads nothing";
        }
    }
    EXPECT_EQ(TPAtlasLoader::GetAtlasId(nullptr), -1);
    EXPECT_FALSE(TPAtlasLoader::GetAtlas(Ref<managed::String>()));
    EXPECT_TRUE(AtlasEngine().log.empty());
    EXPECT_TRUE(Loaded().empty());
    // Slots outside the table answer null instead of raising. With room for 100 atlases, 99 is the
    // last slot and 100 the first past the end; 0 and 99 are in range but empty.
    for (int32_t slot : {-1, -5, 0, 99, 100, 1000})
        EXPECT_FALSE(TPAtlasLoader::GetAtlas(slot)) << slot;
}

// Each row has both resources present, so loading gets past the silent case and fails on their
// content or kind. The first line is a fixed text plus the atlas name, and the second carries the
// reason.
TEST_F(AtlasLoaderTest, FailedLoadsLogTwoLinesAndRegisterNothing)
{
    struct Row
    {
        const char* name;
        const char* reason;  // in the second line
    };
    AddAtlasResources("broken", "{ not json");
    AddAtlasResources("nometa", R"({"frames":{}})");
    // A document resource that is no text asset.
    AtlasEngine().resources["wrongkind"] = MakeTexture(4, 4);
    AtlasEngine().resources["wrongkind.json"] = MakeTexture(4, 4);
    // A texture resource that is no texture.
    AtlasEngine().resources["notex"] = MakeText("x");
    AtlasEngine().resources["notex.json"] = MakeText(kLoaderDocument);
    for (const Row& row : {Row{"broken", "unreadable"}, Row{"nometa", "no meta"}, Row{"wrongkind", "document"},
                           Row{"notex", "texture"}})
    {
        SCOPED_TRACE(row.name);
        // Without clearing, lines from the previous row would add to the count of two and log[0]
        // would still name the previous atlas.
        AtlasEngine().log.clear();
        EXPECT_EQ(Id(row.name), -1);
        // An assertion that ends the test, because the next lines index the first two log entries.
        ASSERT_EQ(LinesAt(Debug::kLevelError), 2u);
        EXPECT_EQ(AtlasEngine().log[0].text, std::string(Game::SpriteStrings::kAtlasLoadFailed) + row.name);
        EXPECT_NE(AtlasEngine().log[1].text.find(row.reason), std::string::npos) << AtlasEngine().log[1].text;
        EXPECT_TRUE(Loaded().empty());
    }
    // Load itself never raises.
    AtlasEngine().log.clear();
    TPAtlasLoader::Load(S("broken"));
    EXPECT_EQ(LinesAt(Debug::kLevelError), 2u);
    // A null name is logged by Load, whereas GetAtlasId answers -1 for it in silence. The log was
    // not cleared in between, so the count goes from 2 to 4.
    TPAtlasLoader::Load(nullptr);
    EXPECT_EQ(LinesAt(Debug::kLevelError), 4u);
}

// The table holds 100 atlases in slots 0 to 99, and one more is refused like any failed load: -1
// and two error lines.
TEST_F(AtlasLoaderTest, TheHundredAndFirstAtlasIsRefused)
{
    // The bound is inclusive, giving 101 sets of resources from "a0" to "a100", one more than
    // there are slots.
    for (int i = 0; i <= 100; ++i)
        Add("a" + std::to_string(i));
    // Loading in number order puts each atlas in the slot of its own number, which is why
    // unloading "a42" later frees slot 42.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(Id("a" + std::to_string(i)), i);
    AtlasEngine().log.clear();
    EXPECT_EQ(Id("a100"), -1);
    EXPECT_EQ(LinesAt(Debug::kLevelError), 2u);
    EXPECT_EQ(Loaded().size(), 100u);
    // One unloaded makes room, in its slot.
    TPAtlasLoader::Unload(S("a42"));
    // The same call failed a moment ago. The refusal is not remembered, so the name can be tried
    // again once a slot is free.
    EXPECT_EQ(Id("a100"), 42);
}

// A second Load must neither replace the object, which callers may hold, nor enter the name twice.
TEST_F(AtlasLoaderTest, LoadOfAKnownAtlasChangesNothing)
{
    Add("ui");
    TPAtlasLoader::Load(S("ui"));
    Ref<TPAtlas> first = TPAtlasLoader::GetAtlas(S("ui"));
    AtlasEngine().log.clear();
    AtlasEngine().loadedPaths.clear();
    TPAtlasLoader::Load(S("ui"));
    EXPECT_EQ(TPAtlasLoader::GetAtlas(S("ui")).Get(), first.Get());
    EXPECT_TRUE(AtlasEngine().log.empty());
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"ui"}));
}

// Register takes the document text and the texture directly, so "made" needs no resources. Its
// failures are raised to the caller, where Load turns them into log lines.
TEST_F(AtlasLoaderTest, RegisterChecksTheNameBeforeItWritesAnything)
{
    Add("ui");
    Ref<VelmoEngine::Texture2D> texture = MakeTexture(64, 64);
    TPAtlasLoader::Register(S(kLoaderDocument), texture, S("made"));
    // Id finds the registered atlas as a known one; no resources exist under "made" from which it
    // could have been loaded.
    EXPECT_EQ(Id("made"), 0);
    EXPECT_EQ(TPAtlasLoader::GetAtlas(0)->get_texture().Get(), texture.Get());
    Ref<TPAtlas> made = TPAtlasLoader::GetAtlas(S("made"));

    // The class expected both for a name already taken and for a document that cannot be read.
    const managed::Class* argument = managed::ClassOf<managed::ArgumentException>();
    EXPECT_EQ(Game::Tests::RaisedClass([&] { TPAtlasLoader::Register(S(kLoaderDocument), MakeTexture(4, 4), S("made")); }),
              argument);
    EXPECT_EQ(TPAtlasLoader::GetAtlas(S("made")).Get(), made.Get()) << "the first one stays";
    // If the slot were written before the name was checked, the rejected atlas would turn up here,
    // reachable by slot but not by name.
    EXPECT_FALSE(TPAtlasLoader::GetAtlas(1)) << "no slot written";
    // A failing document or no texture: raised to the caller, nothing registered.
    EXPECT_EQ(Game::Tests::RaisedClass([&] { TPAtlasLoader::Register(S("{"), MakeTexture(4, 4), S("bad")); }), argument);
    // A missing texture and a missing name raise the null variant, which the test tells apart from
    // the plain argument error above.
    EXPECT_EQ(Game::Tests::RaisedClass([&] { TPAtlasLoader::Register(S(kLoaderDocument), nullptr, S("bad")); }),
              managed::ClassOf<managed::ArgumentNullException>());
    EXPECT_EQ(Game::Tests::RaisedClass([&] { TPAtlasLoader::Register(S(kLoaderDocument), MakeTexture(4, 4), nullptr); }),
              managed::ClassOf<managed::ArgumentNullException>());
    EXPECT_EQ(Loaded(), (std::vector<std::string>{"made"}));
    // "ui" gets 1, right after "made", so none of the failed registrations used up a slot.
    EXPECT_EQ(Id("ui"), 1);
}

// Only a lookup by name restores a lost texture. The atlas object and its slot stay the same, so
// references and cached slots remain valid.
TEST_F(AtlasLoaderTest, AGoneTextureIsLoadedAgainByTheNextLookupByName)
{
    Ref<VelmoEngine::Texture2D> first = AddAtlasResources("ui", kLoaderDocument);
    ASSERT_EQ(Id("ui"), 0);
    Ref<TPAtlas> atlas = TPAtlasLoader::GetAtlas(0);
    // Destroyed by the engine; the resource now answers a new texture.
    Destroy(*first);
    // A new handle with its own address, so the check below can tell it from the destroyed one.
    Ref<VelmoEngine::Texture2D> second = MakeTexture(64, 64);
    AtlasEngine().resources["ui"] = second;
    // This lookup does the reattaching, so it has to come before the texture is checked on the
    // next line.
    EXPECT_EQ(TPAtlasLoader::GetAtlas(S("ui")).Get(), atlas.Get());
    EXPECT_EQ(atlas->get_texture().Get(), second.Get());
    // Released, and the resource is gone too: the atlas comes back without a texture.
    atlas->ReleaseTexture();
    AtlasEngine().resources.erase("ui");
    // The failed attempt to fetch the texture does not unload the atlas: it still answers slot 0.
    EXPECT_EQ(Id("ui"), 0);
    EXPECT_FALSE(atlas->get_texture());
    // By slot, nothing is reloaded.
    AtlasEngine().resources["ui"] = second;
    // The resource is back, yet the texture stays empty, since a lookup by slot only reads the
    // table. Code that works with cached slots has to ask by name to get the texture again.
    EXPECT_FALSE(TPAtlasLoader::GetAtlas(0)->get_texture());
}

// The message names the frame first and the atlas second, the reverse of the argument order of
// DrawFrame. It is an ordinary log line, not an error.
TEST_F(AtlasLoaderTest, DrawingAFrameOfAnAtlasNotLoadedLogsOneLine)
{
    TPAtlasLoader::DrawFrame(VelmoEngine::Rect(0, 0, 10, 10), S("nothere"), S("hero.png"));
    ASSERT_EQ(AtlasEngine().log.size(), 1u);
    EXPECT_EQ(AtlasEngine().log[0].level, Debug::kLevelLog);
    EXPECT_EQ(AtlasEngine().log[0].text, std::string(Game::SpriteStrings::kDrawFrameNotLoadedStart) + "hero.png" +
                                             std::string(Game::SpriteStrings::kDrawFrameNotLoadedMiddle) + "nothere" +
                                             std::string(Game::SpriteStrings::kDrawFrameNotLoadedEnd));
}

// ---- utilities

class AtlasUtilitiesTest : public AtlasTest
{
protected:
    // The shader table and its names are static and filled once. They are dropped before and after
    // each test, or a table built from another test's fake shaders would be returned here.
    void SetUp() override
    {
        AtlasTest::SetUp();
        Game::TPShaders::shaders.Reset();
        Game::TPShaders::shaderNames.Reset();
    }
    void TearDown() override
    {
        Game::TPShaders::shaders.Reset();
        Game::TPShaders::shaderNames.Reset();
        AtlasTest::TearDown();
    }
    // Takes the name from the table under test, so the shader is stored under exactly the text the
    // code will search for. It must run before the first GetShaders call of a test to have an
    // effect on the table.
    static Ref<VelmoEngine::Shader> AddShader(int32_t kind)
    {
        Ref<VelmoEngine::Shader> shader = managed::New<VelmoEngine::Shader>();
        // An unbound handle has no native pointer and would compare equal to null, as if the
        // shader had been destroyed.
        Bind(*shader);
        const std::string name = Game::TPShaders::GetShaderName(kind)->ToUtf8();
        AtlasEngine().shaders[name] = shader;
        AtlasEngine().names[shader.Get()] = name;
        return shader;
    }
};

// Shaders 0, 2 and 4 exist, so the table has five entries with null at 1 and 3. The names list is
// packed: it skips those two and the hidden 4, leaving two names.
TEST_F(AtlasUtilitiesTest, TheShaderTableIsFilledOnceAndTheNamesLeaveOutGapsAndHiddenOnes)
{
    AddShader(0);
    AddShader(2);
    AddShader(4);  // hidden
    Ref<Game::TPShaders::ShaderArray> table = Game::TPShaders::GetShaders();
    ASSERT_EQ(table->GetLength(), 5);
    EXPECT_TRUE((*table)[0]);
    EXPECT_FALSE((*table)[1]);
    EXPECT_TRUE((*table)[2]);
    EXPECT_FALSE((*table)[3]);
    EXPECT_TRUE((*table)[4]);
    // A shader that appears later is not picked up; the same array comes back.
    AddShader(1);
    EXPECT_EQ(Game::TPShaders::GetShaders().Get(), table.Get());
    EXPECT_FALSE((*table)[1]);
    // Requested after shader 1 was added, yet still without it, because the names follow the table
    // as it was filled.
    Ref<Game::TPShaders::StringArray> names = Game::TPShaders::GetShaderNames();
    ASSERT_EQ(names->GetLength(), 2);
    EXPECT_EQ((*names)[0]->ToUtf8(), Game::TPShaders::GetShaderName(0)->ToUtf8());
    // Position 1 holds the name of shader 2, so an index into the names is not an index into the
    // shader table.
    EXPECT_EQ((*names)[1]->ToUtf8(), Game::TPShaders::GetShaderName(2)->ToUtf8());
    EXPECT_EQ(Game::TPShaders::GetShaderNames().Get(), names.Get());
    // Valid kinds run from 0 to 4, so 5 is the first one outside.
    EXPECT_EQ(Game::Tests::RaisedClass([] { Game::TPShaders::GetShaderName(5); }),
              managed::ClassOf<managed::IndexOutOfRangeException>());
}

// LoadMaterial appends "Material" to the name and answers null for a resource of another kind, a
// missing one or a destroyed one, in each case without logging.
TEST_F(AtlasUtilitiesTest, MaterialsAreFoundByNameAndSuffixOnlyWhenTheyAreMaterials)
{
    Ref<VelmoEngine::Material> material = managed::New<VelmoEngine::Material>();
    Bind(*material);
    AtlasEngine().resources["uiMaterial"] = material;
    AtlasEngine().resources["hudMaterial"] = MakeTexture(4, 4);
    EXPECT_EQ(Game::TPUtils::LoadMaterial(S("ui")).Get(), material.Get());
    EXPECT_FALSE(Game::TPUtils::LoadMaterial(S("hud")));
    EXPECT_FALSE(Game::TPUtils::LoadMaterial(S("nothere")));
    // The resource map still returns this handle, but with its pointer cleared it counts as null.
    Destroy(*material);
    EXPECT_FALSE(Game::TPUtils::LoadMaterial(S("ui")));
    EXPECT_TRUE(AtlasEngine().log.empty());
}

// Cuts by length without looking for a dot: "hero.png" keeps 8 - 4 = 4 characters, and "abcde"
// becomes "a" although it has no extension. Exactly four characters give an empty string, and
// fewer raise.
TEST_F(AtlasUtilitiesTest, DropLastFourChars)
{
    struct Row
    {
        const char* in;
        const char* out;
    };
    for (const Row& row : {Row{"hero.png", "hero"}, Row{".png", ""}, Row{"abcde", "a"}})
        EXPECT_EQ(Game::StringUtil::DropLastFourChars(S(row.in))->ToUtf8(), row.out) << row.in;
    EXPECT_EQ(Game::Tests::RaisedClass([] { Game::StringUtil::DropLastFourChars(S("abc")); }),
              managed::ClassOf<managed::ArgumentOutOfRangeException>());
    EXPECT_EQ(Game::Tests::RaisedClass([] { Game::StringUtil::DropLastFourChars(nullptr); }),
              managed::ClassOf<managed::NullReferenceException>());
}

} // namespace
