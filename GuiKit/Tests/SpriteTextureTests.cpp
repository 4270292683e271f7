// The texture sprite's state: its size from the texture, TextureChanged and its message up the hierarchy, the
// default material and the private render copies; and the atlas sprite's name message to its own game object.
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/Controls/dfTextureSprite.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Tests/SpriteTestSupport.h"

#include "Platform/Managed/Delegate.h"
#include "Runtime/Core/Tests/LogCapture.h"

#include <gtest/gtest.h>

// Named: unity builds put test files into one translation unit.
namespace spritetexturetest {

using GuiKit::dfControl;
using GuiKit::dfTextureSprite;
using managed::Ref;
using managed::String;
using VelmoEngine::Material;
using VelmoEngine::Texture;
using VelmoEngine::Texture2D;
using VelmoEngine::Vector2;

std::vector<std::string> s_Heard;

// Hears the sprites' messages on its game object: the sender's name and what it sent.
class SpriteWatcher : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", SpriteWatcher, VelmoEngine::MonoBehaviour)
    VELMO_METHODS(OnSpriteNameChanged, OnTextureChanged)

public:
    void OnSpriteNameChanged(Ref<dfControl> sender, Ref<String> name)
    {
        s_Heard.push_back(sender->get_gameObject()->get_name()->ToUtf8() + " name " + name->ToUtf8());
    }
    void OnTextureChanged(Ref<dfControl> sender, Ref<Texture> texture)
    {
        s_Heard.push_back(sender->get_gameObject()->get_name()->ToUtf8() + " texture " +
                          (texture ? std::to_string(texture->get_width()) : std::string("none")));
    }
};
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    GuiKit::RegisterGuiKitImage();
    managed::DeclareScriptClasses<SpriteWatcher>(image);
});

class SpriteTexture : public spritetest::SpriteTest
{
protected:
    void TearDown() override
    {
        s_Heard.clear();
        spritetest::SpriteTest::TearDown();
    }
    Ref<SpriteWatcher> Watch(const Ref<VelmoEngine::Component>& on)
    {
        return managed::Cast<SpriteWatcher>(on->get_gameObject()->AddComponent(managed::TypeOf<SpriteWatcher>()));
    }
};

// A 128 x 64 texture sizes a control of no size; a sized control keeps its size.
TEST_F(SpriteTexture, TextureSizesAControlOfNoSize)
{
    struct Case
    {
        const char* name;
        Vector2 before;
        Vector2 after;
    };
    const Case cases[] = {{"no size", {0, 0}, {128, 64}}, {"sized", {30, 20}, {30, 20}}};
    Ref<Texture2D> texture = Texture2D::Create(128, 64);
    for (const Case& c : cases)
    {
        Ref<dfTextureSprite> sprite = AddControl<dfTextureSprite>();
        sprite->set_Size(c.before);
        sprite->set_Texture(texture);
        EXPECT_EQ(sprite->get_Size().x, c.after.x) << c.name;
        EXPECT_EQ(sprite->get_Size().y, c.after.y) << c.name;
        VelmoEngine::Object::DestroyImmediate(sprite->get_gameObject());
    }
}

// TextureChanged and the message up the hierarchy: once per change, also for none; the same texture is no change.
TEST_F(SpriteTexture, TextureChangedOncePerChange)
{
    Ref<dfControl> panel = AddControl<dfControl>(nullptr, "Panel");
    Ref<dfTextureSprite> sprite = AddControl<dfTextureSprite>(panel, "Picture");
    Watch(panel);
    std::vector<std::string> raised;
    sprite->add_TextureChanged(dfTextureSprite::TextureEvent::Handler::FromCallable(
        [&raised](Ref<dfControl>, Ref<Texture> texture) {
            raised.push_back(texture ? std::to_string(texture->get_width()) : "none");
        }));
    Ref<Texture2D> texture = Texture2D::Create(16, 8);
    sprite->set_Texture(texture);
    sprite->set_Texture(texture);
    sprite->set_Texture(nullptr);
    EXPECT_EQ(raised, (std::vector<std::string>{"16", "none"}));
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"Picture texture 16", "Picture texture none"}));
}

// The atlas sprite's name change goes to its own game object only.
TEST_F(SpriteTexture, SpriteNameMessageToItsOwnObject)
{
    Ref<dfControl> panel = AddControl<dfControl>(nullptr, "Panel");
    Ref<GuiKit::dfSprite> sprite = AddControl<GuiKit::dfSprite>(panel, "Icon");
    Watch(panel);
    Watch(sprite);
    sprite->set_Atlas(m_Atlas);
    sprite->set_SpriteName(String::FromUtf8("plain"));
    EXPECT_EQ(s_Heard, (std::vector<std::string>{"Icon name plain"}));
}

// Without a material the control makes the default one from the kit's shader, and draws through its own copy.
TEST_F(SpriteTexture, DefaultMaterialAndRenderCopy)
{
    Ref<dfTextureSprite> sprite = AddControl<dfTextureSprite>();
    Ref<Texture2D> texture = Texture2D::Create(16, 8);
    sprite->set_Texture(texture);
    Step();
    Ref<GuiKit::dfRenderData> data = RenderedBy(sprite);
    ASSERT_TRUE(data);
    Ref<Material> made = sprite->get_Material();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->get_name()->ToUtf8(), std::string(GuiKit::KitTexts::kTextureSpriteMaterialName));
    EXPECT_EQ(static_cast<int32_t>(made->get_hideFlags()), 4);
    Ref<Material> copy = sprite->get_RenderMaterial();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->get_name()->ToUtf8(), std::string(GuiKit::KitTexts::kTextureSpriteMaterialName) + " (Copy)");
    EXPECT_EQ(copy->get_mainTexture().Get(), texture.Get());
    EXPECT_EQ(data->Material.Get(), copy.Get());
    EXPECT_EQ(data->Vertices->get_Count(), 4);

    // A material from outside replaces it: the made one is destroyed, the copy made again at the next render.
    Ref<Material> given = Material::Create(spritetest::KitShader());
    sprite->set_Material(given);
    EXPECT_FALSE(made);
    EXPECT_FALSE(sprite->get_RenderMaterial());
    ASSERT_TRUE(RenderedBy(sprite));
    EXPECT_TRUE(sprite->get_RenderMaterial());
    EXPECT_NE(sprite->get_RenderMaterial().Get(), given.Get());
}

// Two sprites sharing a material each draw through a copy of their own; replacing the material of one leaves the
// other's alone.
TEST_F(SpriteTexture, SharedMaterialEachOwnCopy)
{
    Ref<Material> shared = Material::Create(spritetest::KitShader());
    Ref<Texture2D> texture = Texture2D::Create(16, 8);
    Ref<dfTextureSprite> first = AddControl<dfTextureSprite>(nullptr, "First");
    Ref<dfTextureSprite> second = AddControl<dfTextureSprite>(nullptr, "Second");
    for (const Ref<dfTextureSprite>& sprite : {first, second})
    {
        sprite->set_Material(shared);
        sprite->set_Texture(texture);
    }
    Step();
    RenderPass();
    Ref<Material> secondCopy = second->get_RenderMaterial();
    ASSERT_TRUE(first->get_RenderMaterial());
    ASSERT_TRUE(secondCopy);
    EXPECT_NE(first->get_RenderMaterial().Get(), secondCopy.Get());
    first->set_Material(Material::Create(spritetest::KitShader()));
    EXPECT_TRUE(shared);
    EXPECT_EQ(second->get_Material().Get(), shared.Get());
    EXPECT_EQ(second->get_RenderMaterial().Get(), secondCopy.Get());
}

// Without the kit's shader the default material is not made: an error, and nothing drawn.
TEST_F(SpriteTexture, MissingShaderDrawsNothing)
{
    spritetest::KitShader();
    spritetest::HiddenKitShader hidden;
    Ref<dfTextureSprite> sprite = AddControl<dfTextureSprite>();
    sprite->set_Texture(Texture2D::Create(16, 8));
    Step();
    LogCapture log;
    Ref<GuiKit::dfRenderData> data = RenderedBy(sprite);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Vertices->get_Count(), 0);
    EXPECT_FALSE(sprite->get_Material());
    EXPECT_TRUE(log.Contains(std::string(GuiKit::KitTexts::kTextureSpriteShaderMissing))) << log.Console();
}

// Without a texture nothing is drawn.
TEST_F(SpriteTexture, NoTextureDrawsNothing)
{
    Ref<dfTextureSprite> sprite = AddControl<dfTextureSprite>();
    sprite->set_Size(Vector2(10, 10));
    Step();
    Ref<GuiKit::dfRenderData> data = RenderedBy(sprite);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Vertices->get_Count(), 0);
    EXPECT_FALSE(sprite->get_Material());
}

} // namespace spritetexturetest
