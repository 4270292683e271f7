// The quad sprite's colours and materials over a fake engine: which colour property a tint reads and writes, and
// the material policy a frame animation on the parent sets (the atlas's asset, or the sprite's own copies).

#include "Game/Tests/AtlasTestSupport.h"

#include "Game/Sprites/Atlas/TPSprite.h"
#include "Game/Sprites/Atlas/TPSpriteAnimation.h"
#include "Game/Sprites/SpriteStrings.h"

#include "ScriptApi/Core/ComponentCalls.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/MaterialCalls.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "ScriptApi/Rendering/RendererCalls.h"

#include <map>
#include <set>
#include <string>

namespace {

using Game::TPSprite;
using managed::Object;
using managed::Ref;
using managed::String;
using VelmoEngine::Color;
using VelmoEngine::Material;

struct FrameFakeMaterial
{
    // IDs from FramePropertyID; a property can be present here without having a colour stored.
    std::set<int32_t> properties;
    std::map<int32_t, Color> colors;
    // Null for a material not made from another one, which is how the tests tell a true copy from
    // a material built of a shader alone.
    const Object* copiedFrom = nullptr;
    const Object* shader = nullptr;
};

// The state that the registered engine calls and the test bodies share. The maps are keyed by
// object address, and indexing one with an unknown object quietly adds an empty entry.
struct FrameFakeRendering
{
    std::map<std::string, int32_t> propertyIDs;
    std::map<const Object*, FrameFakeMaterial> materials;
    std::map<const Object*, Ref<VelmoEngine::Renderer>> renderers;     // component -> its renderer
    std::map<const Object*, Ref<Material>> sharedMaterials;             // renderer -> its material
    // Counts both ways of constructing a material, from a source material and from a shader, so a
    // test must check it before it triggers the other kind.
    int copies = 0;
};

FrameFakeRendering& FrameRendering()
{
    // The handlers below capture nothing, so they reach the state through this one static, which
    // outlives each test and therefore has to be reset.
    static FrameFakeRendering s_Rendering;
    return s_Rendering;
}

int32_t FramePropertyID(const std::u16string_view name)
{
    auto& ids = FrameRendering().propertyIDs;
    const std::string key = String::Utf16ToUtf8(name);
    // The new ID is worked out from the size before insertion: the first name gets 1, the second
    // 2. For a known name emplace changes nothing and returns the existing entry, so IDs stay
    // stable within a test.
    return ids.emplace(key, static_cast<int32_t>(ids.size()) + 1).first->second;
}

class FrameMaterialTest : public Game::Tests::AtlasTest
{
protected:
    void SetUp() override
    {
        AtlasTest::SetUp();
        // Starts from empty maps, so property IDs, copies and materials of an earlier test can't
        // leak into this one.
        FrameRendering() = FrameFakeRendering();
        namespace ec = VelmoEngine::EngineCall;
        ec::RegisterEngineCall(ec::Shader_PropertyToID, [](const String* name) {
            return name ? FramePropertyID(name->GetChars()) : -1;
        });
        ec::RegisterEngineCall(ec::Component_get_renderer, [](Object* self) -> Ref<Object> {
            auto& renderers = FrameRendering().renderers;
            // Looks up with find so that a component without a renderer yields an empty reference,
            // the case MakeSprite builds with withRenderer false.
            auto it = renderers.find(self);
            return it != renderers.end() ? Ref<Object>(it->second) : Ref<Object>();
        });
        ec::RegisterEngineCall(ec::Renderer_get_sharedMaterial, [](Object* self) -> Ref<Object> {
            // A renderer that was given no material yields an empty reference.
            return Ref<Object>(FrameRendering().sharedMaterials[self]);
        });
        ec::RegisterEngineCall(ec::Material_HasProperty, [](Object* self, int32_t id) {
            return FrameRendering().materials[self].properties.count(id) != 0;
        });
        // A colour that was never set reads as transparent black, unlike the white a sprite
        // reports when it has no usable property.
        ec::RegisterEngineCall(ec::Material_GetColor, [](Object* self, int32_t id, Color* out) {
            auto& colors = FrameRendering().materials[self].colors;
            *out = colors.count(id) ? colors[id] : Color(0.0f, 0.0f, 0.0f, 0.0f);
        });
        ec::RegisterEngineCall(ec::Material_INTERNAL_CALL_SetColor, [](Object* self, int32_t id, const Color* color) {
            FrameRendering().materials[self].colors[id] = *color;
        });
        ec::RegisterEngineCall(ec::Material_Internal_CreateWithMaterial, [](Object* self, Object* source) {
            Bind(*static_cast<VelmoEngine::Object*>(self));
            // Taken by value, so the new material inherits the source's properties, colours and
            // shader but later changes to either leave the other alone. The origin is then
            // overwritten, so a copy of a copy names its immediate source.
            FrameFakeMaterial copy = FrameRendering().materials[source];
            copy.copiedFrom = source;
            FrameRendering().materials[self] = copy;
            ++FrameRendering().copies;
        });
        ec::RegisterEngineCall(ec::Material_Internal_CreateWithShader, [](Object* self, Object* shader) {
            Bind(*static_cast<VelmoEngine::Object*>(self));
            FrameRendering().materials[self].shader = shader;
            ++FrameRendering().copies;
        });
        ec::RegisterEngineCall(ec::Material_get_shader, [](Object* self) -> Ref<Object> {
            // The shader is stored as a const pointer because the fake only compares it; the cast
            // is needed to hand it back as a reference.
            return Ref<Object>(const_cast<Object*>(FrameRendering().materials[self].shader));
        });
        ec::RegisterEngineCall(ec::Material_set_shader, [](Object* self, Object* shader) {
            FrameRendering().materials[self].shader = shader;
        });
    }
    void TearDown() override
    {
        // Drops the renderer and material references held by the fake before the base fixture
        // tears down.
        FrameRendering() = FrameFakeRendering();
        AtlasTest::TearDown();
    }

    // A material with the named colour properties.
    static Ref<Material> MakeMaterial(std::initializer_list<std::u16string_view> properties)
    {
        Ref<Material> material = managed::New<Material>();
        Bind(*material);
        for (std::u16string_view name : properties)
            FrameRendering().materials[material.Get()].properties.insert(FramePropertyID(name));
        return material;
    }
    // A sprite whose renderer shares material (none: a sprite without a renderer).
    static Ref<TPSprite> MakeSprite(const Ref<Material>& material, bool withRenderer = true)
    {
        Ref<TPSprite> sprite = managed::New<TPSprite>();
        Bind(*sprite);
        if (withRenderer)
        {
            Ref<VelmoEngine::Renderer> renderer = managed::New<VelmoEngine::MeshRenderer>();
            Bind(*renderer);
            FrameRendering().renderers[sprite.Get()] = renderer;
            FrameRendering().sharedMaterials[renderer.Get()] = material;
        }
        return sprite;
    }
    static Color ColorOf(const Ref<Material>& material, std::u16string_view property)
    {
        auto& colors = FrameRendering().materials[material.Get()].colors;
        const int32_t id = FramePropertyID(property);
        // Negative components match no colour used in these tests, so a property that was never
        // written can't pass for a written one.
        return colors.count(id) ? colors[id] : Color(-1.0f, -1.0f, -1.0f, -1.0f);
    }
};

constexpr std::u16string_view kFrameMainColor = Game::SpriteStrings::kMainColorProperty;
constexpr std::u16string_view kFrameTintColor = Game::SpriteStrings::kTintColorProperty;

TEST_F(FrameMaterialTest, TheTintGoesToTheMainColourElseTheTintColourElseNowhere)
{
    // One sprite setup and its expected outcome; the two writes flags say which property must hold
    // the new colour after SetColor, and at most one of them is true.
    struct Case
    {
        const char* label;
        std::vector<std::u16string_view> properties;
        bool withMaterial;
        bool withRenderer;
        bool writesMain;
        bool writesTint;
    };
    const Case cases[] = {
        {"both", {kFrameMainColor, kFrameTintColor}, true, true, true, false},
        {"main only", {kFrameMainColor}, true, true, true, false},
        {"tint only", {kFrameTintColor}, true, true, false, true},
        {"neither", {}, true, true, false, false},
        {"no material", {}, false, true, false, false},
        {"no renderer", {}, false, false, false, false},
    };
    // The two colours differ, so in the "both" case the tint property still holding the stored
    // colour proves that only the main one was written.
    const Color stored(0.2f, 0.4f, 0.6f, 0.8f);
    const Color written(1.0f, 0.0f, 0.0f, 0.5f);
    for (const Case& c : cases)
    {
        Ref<Material> material;
        if (c.withMaterial)
        {
            material = MakeMaterial({});
            for (std::u16string_view name : c.properties)
            {
                // Registers the property and gives it a colour; the fake tracks the two
                // separately, and both are needed for the read to return the stored value.
                FrameRendering().materials[material.Get()].properties.insert(FramePropertyID(name));
                FrameRendering().materials[material.Get()].colors[FramePropertyID(name)] = stored;
            }
        }
        Ref<TPSprite> sprite = MakeSprite(material, c.withRenderer);
        // Read: the property written is also the one read; white without one.
        const Color read = TPSprite::ColorOf(Ref<VelmoEngine::Component>(sprite));
        EXPECT_TRUE(read.Equals(c.writesMain || c.writesTint ? stored : Color::get_white())) << c.label;
        sprite->RefreshColor();
        EXPECT_TRUE(sprite->tint.Equals(read)) << c.label;
        // Called before the material check on purpose of coverage: the cases without a material or
        // renderer must also get through a write, though there is nothing to inspect afterwards.
        sprite->SetColor(written);
        if (!material)
            continue;
        // Compares for equality with the flag, so it checks both directions: "tint only" expects
        // the main colour to be missing, which reads as -1 and so counts as not written.
        EXPECT_EQ(ColorOf(material, kFrameMainColor).Equals(written), c.writesMain) << c.label;
        EXPECT_EQ(ColorOf(material, kFrameTintColor).Equals(written), c.writesTint) << c.label;
    }
    // A null component also reads as white.
    EXPECT_TRUE(TPSprite::ColorOf(nullptr).Equals(Color::get_white()));
}

// Adds what MaterialFor consults: a shader table, a parent animation carrying the copy flag and
// shader index, and one atlas asset. Tests change the animation's fields and then ask the sprite
// for a material by atlas name.
class FrameMaterialPolicyTest : public FrameMaterialTest
{
protected:
    void SetUp() override
    {
        FrameMaterialTest::SetUp();
        // The five sprite shaders, found by their names (the table is filled afresh from them).
        Game::TPShaders::shaders = nullptr;
        // All the shaders must be registered under their names before a test first asks for the
        // table, since it is filled by looking them up.
        for (int32_t kind = 0; kind < Game::TPShaders::kShaderCount; ++kind)
        {
            Ref<VelmoEngine::Shader> shader = managed::New<VelmoEngine::Shader>();
            Bind(*shader);
            Game::Tests::AtlasEngine().shaders[Game::TPShaders::GetShaderName(kind)->ToUtf8()] = shader;
        }
        // The renderer starts without a material, so what the tests get comes from MaterialFor and
        // not from something already on the sprite.
        m_Sprite = MakeSprite(nullptr);
        m_Animation = managed::New<Game::TPSpriteAnimation>();
        Bind(*m_Animation);
        m_Sprite->parentAnimation = m_Animation;
        // The atlases' material assets: "ui" has one, "hud" has none.
        m_Asset = MakeMaterial({kFrameMainColor});
        const std::string suffix = String::Utf16ToUtf8(Game::SpriteStrings::kMaterialSuffix);
        // The key is the atlas name plus the material suffix, so asking for "ui" finds this asset
        // and asking for "hud" finds nothing.
        Game::Tests::AtlasEngine().resources["ui" + suffix] = m_Asset;
    }

    void TearDown() override
    {
        // The table is static and would otherwise carry this test's shaders into the next one.
        Game::TPShaders::shaders = nullptr;
        FrameMaterialTest::TearDown();
    }

    Ref<TPSprite> m_Sprite;
    Ref<Game::TPSpriteAnimation> m_Animation;
    Ref<Material> m_Asset;
};

// Runs with the animation's copyMaterials left at its initial value, so the asset itself is handed
// out and not a duplicate.
TEST_F(FrameMaterialPolicyTest, WithoutCopiesEveryFrameOfAnAtlasSharesItsAsset)
{
    EXPECT_EQ(m_Sprite->MaterialFor(S("ui")).Get(), m_Asset.Get());
    // Taken after the first request, so the comparison below isolates what the second request
    // adds.
    const size_t loads = Game::Tests::AtlasEngine().loadedPaths.size();
    // The next frame of the same atlas loads nothing again.
    EXPECT_EQ(m_Sprite->MaterialFor(S("ui")).Get(), m_Asset.Get());
    EXPECT_EQ(Game::Tests::AtlasEngine().loadedPaths.size(), loads);
    // An atlas without an asset: none.
    EXPECT_FALSE(m_Sprite->MaterialFor(S("hud")));
    EXPECT_EQ(FrameRendering().copies, 0);
    // The sprite's own material cache stays empty, since it holds only materials made for that
    // sprite.
    EXPECT_EQ(m_Sprite->materials->GetCount(), 0);
}

// Walks one sprite through the life of its copies in order: creation, reuse with another shader,
// the fallback without an asset, replacement and a bad index. Each step relies on the cache left
// by the one before.
TEST_F(FrameMaterialPolicyTest, WithCopiesEachAtlasGetsOneCopyWithTheChosenShader)
{
    m_Animation->copyMaterials = true;
    m_Animation->shaderIndex = 1;
    // Fetched from the same table by the same index the animation holds, so the check below
    // compares shader identity.
    Ref<VelmoEngine::Shader> cutout = (*Game::TPShaders::GetShaders())[1];
    Ref<Material> copy = m_Sprite->MaterialFor(S("ui"));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), m_Asset.Get());
    EXPECT_EQ(FrameRendering().materials[copy.Get()].copiedFrom, m_Asset.Get());
    EXPECT_EQ(FrameRendering().materials[copy.Get()].shader, cutout.Get());
    // Kept per atlas name: the same copy again, its shader set back to the chosen one when it changed.
    m_Animation->shaderIndex = 3;
    EXPECT_EQ(m_Sprite->MaterialFor(S("ui")).Get(), copy.Get());
    EXPECT_EQ(FrameRendering().materials[copy.Get()].shader, (*Game::TPShaders::GetShaders())[3].Get());
    // Still one after two requests: the shader was swapped on the existing copy. This has to
    // precede the "hud" request, which raises the counter too.
    EXPECT_EQ(FrameRendering().copies, 1);
    // An atlas without an asset: a material of the shader alone.
    Ref<Material> plain = m_Sprite->MaterialFor(S("hud"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(FrameRendering().materials[plain.Get()].copiedFrom, nullptr);
    EXPECT_EQ(FrameRendering().materials[plain.Get()].shader, (*Game::TPShaders::GetShaders())[3].Get());
    // One entry each for "ui" and "hud".
    EXPECT_EQ(m_Sprite->materials->GetCount(), 2);
    // A copy the engine destroyed is made again.
    Destroy(*copy);
    Ref<Material> again = m_Sprite->MaterialFor(S("ui"));
    ASSERT_TRUE(again);
    EXPECT_NE(again.Get(), copy.Get());
    // The replacement takes over the "ui" entry, so the count stays at 2 and doesn't grow to 3.
    EXPECT_EQ(m_Sprite->materials->GetCount(), 2);
    // A kind outside the five: the shader table's index error.
    m_Animation->shaderIndex = 5;
    // Valid indices run from 0 to 4, so 5 is the first one outside. The error is raised even
    // though a live copy for "ui" is already cached, because the shader is looked up on a repeated
    // request as well.
    EXPECT_EQ(Game::Tests::RaisedClass([&] { m_Sprite->MaterialFor(S("ui")); }),
              managed::ClassOf<managed::IndexOutOfRangeException>());
}

} // namespace
