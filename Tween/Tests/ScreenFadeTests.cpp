// The screen fade overlay over a fake engine: game objects made by name with a transform position, components
// added by class name (the GUI texture a recording stand-in), textures recording their size, format, pixels and
// uploads, a screen size, and destruction that is only asked for until the test carries it out.

#include "Tween/Tests/EngineStandIns.h"
#include "Tween/Tests/TweenTestSupport.h"

#include "Tween/Tweener.h"

#include "ScriptApi/Core/ComponentCalls.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/GameObjectCalls.h"
#include "ScriptApi/Core/ObjectCalls.h"
#include "ScriptApi/Device/ScreenCalls.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/Rendering/TextureCalls.h"

#include "Platform/Managed/Class.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using managed::Ref;
using Tween::Tweener;
using Tween::Tests::EngineStandIns;
using Tween::Tests::GUITextureStandIn;
using Tween::Tests::LoggedErrors;
using VelmoEngine::Color;
using VelmoEngine::GameObject;
using VelmoEngine::Texture2D;
using VelmoEngine::Vector3;

// The fake engine here is one static record of textures, game objects and destroy requests, and
// the tests read it after calling Tweener. The fixture registers engine calls that capture nothing
// and reach that record through Fake(), so a script call such as AddScreenFade ends up as entries
// in its maps, keyed by the script object's pointer. Making an object binds a native side to it,
// and destroying one takes two steps: a recorded request, then CarryOutDestruction.
// Tweener::screenFadeObject is the state outside the record; it has to be cleared together with
// it, or an overlay of one test would make the next test's calls answer null.
struct FakeTexture
{
    int32_t width = 0;
    int32_t height = 0;
    // The format -1 and mipmap true are values the texture test does not accept, so an entry that
    // never went through the create call fails its checks.
    int32_t format = -1;
    bool mipmap = true;
    std::vector<Color> pixels;
    int32_t uploads = 0;
};

struct FakeObject
{
    std::string name;
    Vector3 position;
    Ref<VelmoEngine::Transform> transform;
    // In the order they were added; OverlayOf expects exactly one.
    std::vector<Ref<VelmoEngine::Component>> components;
};

struct FadeEngine
{
    int32_t screenWidth = 4;
    int32_t screenHeight = 3;
    // Rises by one for each twin bound here. If a test makes a texture first it gets 100, the game
    // object made next 101 and that object's transform 102.
    int32_t nextId = 100;
    // The maps are read with operator[], which inserts a default entry for an unknown pointer: a
    // wrong key shows up as size 0 or an empty name, not as an error.
    std::map<managed::Object*, FakeTexture> textures;
    std::map<managed::Object*, FakeObject> objects;  // by game object twin
    // The position calls receive only the transform, so this leads back to the object that holds
    // the position.
    std::map<managed::Object*, managed::Object*> owners;  // transform twin -> game object twin
    std::vector<managed::Object*> destroyRequests;
    // Every game object made, counted to show that a refused call did not create one on the way.
    std::vector<Ref<GameObject>> made;
    // Points into the running fixture, so it is valid only between SetUp and TearDown.
    EngineStandIns* standIns = nullptr;
};

FadeEngine& Fake()
{
    static FadeEngine s_Engine;
    return s_Engine;
}

// An engine object can outlive its native side: the pointer is still there, but m_CachedPtr is
// null. Both that case and a null pointer count as not alive. The cast is unchecked, so only
// engine objects may be passed.
bool Alive(managed::Object* object)
{
    return object && static_cast<VelmoEngine::Object*>(object)->m_CachedPtr;
}

// Two lookups, transform to game object to record. A transform without an owner maps to null, so
// all such transforms would share the one entry under the null key.
FakeObject& ObjectOfTransform(managed::Object* transform)
{
    return Fake().objects[Fake().owners[transform]];
}

class ScreenFadeTest : public Tween::Tests::TweenTest
{
protected:
    void SetUp() override
    {
        TweenTest::SetUp();
        Fake() = FadeEngine();
        // Has to follow the reset above, which sets this pointer back to null.
        Fake().standIns = &standIns;
        // A static of Tweener, so it survives from test to test unless cleared.
        Tweener::screenFadeObject = nullptr;
        namespace ec = VelmoEngine::EngineCall;
        using managed::Object;
        ec::RegisterEngineCall(ec::Screen_get_width, [] { return Fake().screenWidth; });
        ec::RegisterEngineCall(ec::Screen_get_height, [] { return Fake().screenHeight; });
        ec::RegisterEngineCall(ec::Texture2D_Internal_Create,
                               [](Object* self, int32_t width, int32_t height, int32_t format, bool mipmap, bool,
                                  intptr_t) {
                                   Tween::Tests::BindTwin(*static_cast<VelmoEngine::Object*>(self), self,
                                                          Fake().nextId++);
                                   Fake().textures[self] = {width, height, format, mipmap, {}, 0};
                               });
        ec::RegisterEngineCall(ec::Texture_Internal_GetWidth, [](Object* self) { return Fake().textures[self].width; });
        ec::RegisterEngineCall(ec::Texture_Internal_GetHeight,
                               [](Object* self) { return Fake().textures[self].height; });
        ec::RegisterEngineCall(ec::Texture2D_SetPixels, [](Object* self, int32_t x, int32_t y, int32_t width,
                                                           int32_t height, Object* colors, int32_t miplevel) {
            // Only a write of the whole image is accepted: offset 0, mip level 0 and the full size
            // given at creation.
            EXPECT_EQ(x, 0);
            EXPECT_EQ(y, 0);
            EXPECT_EQ(miplevel, 0);
            FakeTexture& texture = Fake().textures[self];
            EXPECT_EQ(width, texture.width);
            EXPECT_EQ(height, texture.height);
            auto* array = dynamic_cast<Texture2D::ColorArray*>(colors);
            // ASSERT_NE returns from this lambda only, not from the test; the pixels then stay
            // empty and the test's own size check fails too.
            ASSERT_NE(array, nullptr);
            // Copied, so the record keeps what was handed over at the call whatever happens to the
            // array later.
            texture.pixels.assign(array->begin(), array->begin() + array->GetLength());
        });
        ec::RegisterEngineCall(ec::Texture2D_Apply,
                               [](Object* self, bool, bool) { ++Fake().textures[self].uploads; });
        ec::RegisterEngineCall(ec::GameObject_Internal_CreateGameObject, [](Object* self, const managed::String* name) {
            // Without a bound native side the new object would count as destroyed in Alive, and so
            // as equal to null.
            Tween::Tests::BindTwin(*static_cast<VelmoEngine::Object*>(self), self, Fake().nextId++);
            // The transform is made together with its object and stored, so each later
            // get_transform returns the same one and the owners entry stays right.
            Ref<VelmoEngine::Transform> transform = managed::New<VelmoEngine::Transform>();
            Tween::Tests::BindTwin(*transform, transform.Get(), Fake().nextId++);
            Fake().objects[self] = {name ? name->ToUtf8() : "", Vector3(), transform, {}};
            Fake().owners[transform.Get()] = self;
            Fake().made.push_back(Ref<GameObject>(static_cast<GameObject*>(self)));
        });
        ec::RegisterEngineCall(ec::GameObject_get_transform,
                               [](Object* self) { return Ref<Object>(Fake().objects[self].transform); });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_get_position,
                               [](Object* self, Vector3* value) { *value = ObjectOfTransform(self).position; });
        ec::RegisterEngineCall(ec::Transform_INTERNAL_set_position,
                               [](Object* self, const Vector3* value) { ObjectOfTransform(self).position = *value; });
        ec::RegisterEngineCall(ec::GameObject_AddComponent, [](Object* self, const managed::String* name) {
            Ref<VelmoEngine::Component> component = Fake().standIns->AddByName(name);
            if (component)
                Fake().objects[self].components.push_back(component);
            return Ref<Object>(component);
        });
        ec::RegisterEngineCall(ec::GameObject_GetComponent, [](Object* self, Object* type) {
            return Ref<Object>(EngineStandIns::FirstOfType(Fake().objects[self].components, type));
        });
        // The delay is ignored and the object stays alive; only the request is noted.
        ec::RegisterEngineCall(ec::Object_Destroy, [](Object* object, float) { Fake().destroyRequests.push_back(object); });
        // Null and destroyed objects are equal; live ones by identity.
        ec::RegisterEngineCall(ec::Object_CompareBaseObjectsInternal, [](Object* a, Object* b) {
            // With a destroyed overlay and null, neither is alive and the answer is true; with a
            // live overlay and null it is false. Two different destroyed objects are equal as
            // well.
            if (!Alive(a) || !Alive(b))
                return !Alive(a) && !Alive(b);
            return a == b;
        });
    }

    void TearDown() override
    {
        // Both resets also let go of the overlay and of the pointer to standIns before the fixture
        // is gone.
        Tweener::screenFadeObject = nullptr;
        Fake() = FadeEngine();
    }

    // The engine's delayed destruction carried out.
    static void CarryOutDestruction()
    {
        for (managed::Object* object : Fake().destroyRequests)
            Tween::Tests::DestroyTwin(*static_cast<VelmoEngine::Object*>(object));
        // Emptied so that a second call does not destroy the same twins again, and so that a test
        // can see whether new requests came in.
        Fake().destroyRequests.clear();
    }

    static Ref<Texture2D> NewTexture()
    {
        return Texture2D::Create(2, 2, VelmoEngine::TextureFormat::ARGB32, false);
    }

    // Null unless the object has exactly one component, so a missing or an additional component
    // fails the callers' checks.
    static GUITextureStandIn* OverlayOf(const Ref<GameObject>& object)
    {
        FakeObject& fake = Fake().objects[object.Get()];
        if (fake.components.size() != 1)
            return nullptr;
        return Tween::Tests::FakeNativeOf<GUITextureStandIn>(fake.components[0].Get());
    }

    // Compared exactly, because the colours are stored and read back without arithmetic.
    static void ExpectColor(Color actual, Color expected)
    {
        EXPECT_EQ(actual.r, expected.r);
        EXPECT_EQ(actual.g, expected.g);
        EXPECT_EQ(actual.b, expected.b);
        EXPECT_EQ(actual.a, expected.a);
    }

    EngineStandIns standIns;
};

TEST_F(ScreenFadeTest, AddScreenFadeMakesAnInvisibleOverlayOverTheScreen)
{
    Ref<Texture2D> texture = NewTexture();
    Ref<GameObject> overlay = Tweener::AddScreenFade(texture, 40);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay.Get(), Tweener::screenFadeObject.Get());
    const FakeObject& fake = Fake().objects[overlay.Get()];
    EXPECT_EQ(fake.name, "TweenCameraFade");
    EXPECT_EQ(fake.position.x, 0.5f);
    EXPECT_EQ(fake.position.y, 0.5f);
    // The depth argument, an integer, ends up as the z of the position.
    EXPECT_EQ(fake.position.z, 40.0f);
    GUITextureStandIn* element = OverlayOf(overlay);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->texture.Get(), texture.Get());
    // The alpha of 0 is what makes the new overlay invisible.
    ExpectColor(element->color, Color(0.5f, 0.5f, 0.5f, 0.0f));
    EXPECT_TRUE(LoggedErrors().empty());
}

// Without arguments: a black screen texture at the kit's default depth.
TEST_F(ScreenFadeTest, AddScreenFadeWithoutTextureIsBlackAtTheDefaultDepth)
{
    Ref<GameObject> overlay = Tweener::AddScreenFade();
    ASSERT_TRUE(overlay);
    // An exact comparison is fine: whole numbers up to 16777216 fit a float without rounding.
    EXPECT_EQ(Fake().objects[overlay.Get()].position.z, 999999.0f);
    GUITextureStandIn* element = OverlayOf(overlay);
    ASSERT_NE(element, nullptr);
    const FakeTexture& texture = Fake().textures[element->texture.Get()];
    EXPECT_EQ(texture.width, 4);
    // 4 × 3 = 12 pixels. An ASSERT, because index 11, the last one, is read next.
    ASSERT_EQ(texture.pixels.size(), 12u);
    ExpectColor(texture.pixels[11], Color(0.0f, 0.0f, 0.0f, 1.0f));

    Ref<Texture2D> other = NewTexture();
    EXPECT_EQ(Tweener::AddScreenFade(other).Get(), nullptr);
    // Forgets the first overlay without destroying it, so that the form with a texture but no
    // depth can be seen to use the default depth too.
    Tweener::screenFadeObject = nullptr;
    Ref<GameObject> second = Tweener::AddScreenFade(other);
    ASSERT_TRUE(second);
    EXPECT_EQ(Fake().objects[second.Get()].position.z, 999999.0f);
}

// One overlay at a time: further calls answer null and change nothing.
TEST_F(ScreenFadeTest, ASecondOverlayIsRefusedAndTheFirstStaysAsItWas)
{
    Ref<Texture2D> texture = NewTexture();
    Ref<GameObject> first = Tweener::AddScreenFade(texture, 7);
    const size_t objects = Fake().made.size();
    // The three forms are no argument, a texture, and a texture with a depth; each must refuse by
    // itself.
    for (int form = 0; form < 3; ++form)
    {
        Ref<GameObject> again = form == 0   ? Tweener::AddScreenFade()
                                : form == 1 ? Tweener::AddScreenFade(NewTexture())
                                            : Tweener::AddScreenFade(NewTexture(), 3);
        EXPECT_EQ(again.Get(), nullptr) << form;
    }
    EXPECT_EQ(Fake().made.size(), objects);
    EXPECT_EQ(Tweener::screenFadeObject.Get(), first.Get());
    EXPECT_EQ(OverlayOf(first)->texture.Get(), texture.Get());
    EXPECT_EQ(Fake().objects[first.Get()].position.z, 7.0f);
}

// The destruction is the engine's, later: until it is carried out the overlay is still there.
TEST_F(ScreenFadeTest, AnOverlayDestroyedCountsOnceTheEngineHasDestroyedIt)
{
    Ref<GameObject> first = Tweener::AddScreenFade(NewTexture(), 1);
    Tweener::DestroyScreenFade();
    ASSERT_EQ(Fake().destroyRequests.size(), 1u);
    EXPECT_EQ(Fake().destroyRequests[0], first.Get());
    // The request is noted but the first overlay is still alive, so a new one is refused.
    EXPECT_EQ(Tweener::AddScreenFade().Get(), nullptr);

    CarryOutDestruction();
    Ref<GameObject> second = Tweener::AddScreenFade();
    ASSERT_TRUE(second);
    EXPECT_NE(second.Get(), first.Get());
    EXPECT_EQ(Tweener::screenFadeObject.Get(), second.Get());

    // With no overlay left, destroying asks for nothing.
    Tweener::DestroyScreenFade();
    // This carries out the request of the call before and empties the list, so anything in it
    // afterwards could only come from the last call, which finds a destroyed overlay.
    CarryOutDestruction();
    Tweener::DestroyScreenFade();
    EXPECT_TRUE(Fake().destroyRequests.empty());
}

TEST_F(ScreenFadeTest, DepthAndTextureChangeThePresentOverlayOnly)
{
    // None yet, then a destroyed one: nothing happens and nothing is logged.
    for (int round = 0; round < 2; ++round)
    {
        // Round 0 runs with no overlay at all, round 1 with the one made and destroyed at the end
        // of round 0.
        Tweener::SetScreenFadeDepth(5);
        Tweener::SwapScreenFadeTexture(NewTexture());
        if (round == 0)
        {
            Tweener::AddScreenFade(NewTexture(), 1);
            Tweener::DestroyScreenFade();
            CarryOutDestruction();
        }
    }
    EXPECT_TRUE(LoggedErrors().empty());

    Tweener::screenFadeObject = nullptr;
    Ref<GameObject> overlay = Tweener::AddScreenFade(NewTexture(), 1);
    // Moved off the centre, so a depth change that also put x and y back to 0.5 would be noticed.
    Fake().objects[overlay.Get()].position = Vector3(0.25f, 0.75f, 1.0f);
    Tweener::SetScreenFadeDepth(-3);
    const Vector3 position = Fake().objects[overlay.Get()].position;
    EXPECT_EQ(position.x, 0.25f);
    EXPECT_EQ(position.y, 0.75f);
    EXPECT_EQ(position.z, -3.0f);
    Ref<Texture2D> swapped = NewTexture();
    Tweener::SwapScreenFadeTexture(swapped);
    EXPECT_EQ(OverlayOf(overlay)->texture.Get(), swapped.Get());
}

// Sized to the screen at the call, 32-bit ARGB without mip maps, every pixel the colour, uploaded once.
TEST_F(ScreenFadeTest, MakeScreenTextureFillsAScreenSizedTexture)
{
    // Four different components, so exchanged channels would show.
    const Color half(0.2f, 0.4f, 0.6f, 0.5f);
    // The second size, 7 × 1, shows that the screen is measured at each call and that width and
    // height are not exchanged.
    for (const auto& [width, height] : {std::pair{4, 3}, std::pair{7, 1}})
    {
        Fake().screenWidth = width;
        Fake().screenHeight = height;
        Ref<Texture2D> made = Tweener::MakeScreenTexture(half);
        const FakeTexture& texture = Fake().textures[made.Get()];
        EXPECT_EQ(texture.width, width);
        EXPECT_EQ(texture.height, height);
        EXPECT_EQ(texture.format, 5);
        EXPECT_FALSE(texture.mipmap);
        EXPECT_EQ(texture.uploads, 1);
        ASSERT_EQ(texture.pixels.size(), static_cast<size_t>(width * height));
        for (const Color& pixel : texture.pixels)
            ExpectColor(pixel, half);
    }
}

// The lookup goes by name, argument count and static-only, so each form of AddScreenFade, with 0,
// 1 or 2 arguments, needs its own entry in the class.
TEST_F(ScreenFadeTest, ScriptsReachTheOverlayOperationsByName)
{
    const managed::Class* klass = managed::ClassOf<Tweener>();
    EXPECT_NE(klass->FindMethod("MakeScreenTexture", 1, managed::kMethodStaticOnly), nullptr);
    for (int arguments = 0; arguments <= 2; ++arguments)
        EXPECT_NE(klass->FindMethod("AddScreenFade", arguments, managed::kMethodStaticOnly), nullptr) << arguments;
    EXPECT_NE(klass->FindMethod("SwapScreenFadeTexture", 1, managed::kMethodStaticOnly), nullptr);
    EXPECT_NE(klass->FindMethod("SetScreenFadeDepth", 1, managed::kMethodStaticOnly), nullptr);
    EXPECT_NE(klass->FindMethod("DestroyScreenFade", 0, managed::kMethodStaticOnly), nullptr);
}

} // namespace
