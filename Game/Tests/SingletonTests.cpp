// The single-instance base on a small fake scene: the cached lookup, creation on demand, an object without the
// component, the shut-down flag across destroy and level reset, and the manager never made on demand.
#include "Game/Tests/GameSceneFake.h"

#include "Game/Core/GameStrings.h"
#include "Game/Core/Singleton.h"

#include "ScriptApi/ScriptClass.h"

#include "Platform/Managed/Image.h"

#include <mutex>
#include <string>

namespace {

using Game::Tests::GameScene;
using Game::Tests::SceneNode;
using managed::Ref;

// The template takes the class itself as its argument, so the static instance, holder and
// shut-down flag of this class are separate from those of SfxStandIn. The lookup goes by the
// script name, which is why the tests name their scene objects "ScoreKeeper".
class ScoreKeeper : public Game::Singleton<ScoreKeeper>
{
    VELMO_SCRIPT("GameTests", ScoreKeeper, Game::Singleton<ScoreKeeper>)
};

// Named as the manager on the never-made list.
class SfxStandIn : public Game::Singleton<SfxStandIn>
{
    // The script name differs from the C++ name, and lookup and error text both use the script
    // name: the tests search for "SFXManager", never for "SfxStandIn".
    VELMO_SCRIPT_AS("GameTests", "SFXManager", SfxStandIn, Game::Singleton<SfxStandIn>)
};

// The three statics exist once per T and outlive a test. They have to be cleared together: a flag
// or a stale holder carried over would change what the next test's first read does.
template <class T>
void ForgetInstance()
{
    Game::Singleton<T>::instance = nullptr;
    Game::Singleton<T>::holder = nullptr;
    Game::Singleton<T>::shutDown = false;
}

class SingletonTest : public Game::Tests::SpritesTest
{
protected:
    void SetUp() override
    {
        SpritesTest::SetUp();
        static std::once_flag s_Once;
        // SetUp runs before each test of the fixture, while the image and its classes need
        // declaring once per process.
        std::call_once(s_Once, [] {
            managed::Image& image = managed::Image::Register("GameSingletonTestScripts");
            managed::DeclareScriptClasses<ScoreKeeper, SfxStandIn>(image);
        });
        scene = std::make_unique<GameScene>();
        // Cleared here as well as in TearDown, so the first read of a test starts from nothing
        // even if code outside this fixture has used the statics.
        ForgetInstance<ScoreKeeper>();
        ForgetInstance<SfxStandIn>();
    }
    void TearDown() override
    {
        // The statics let go of their objects before the scene that holds them is released.
        ForgetInstance<ScoreKeeper>();
        ForgetInstance<SfxStandIn>();
        scene.reset();
    }

    std::unique_ptr<GameScene> scene;
};

TEST_F(SingletonTest, TheBaseIsDeclaredPerManagerWithItsMessages)
{
    const managed::Class* base = managed::ClassOf<Game::Singleton<ScoreKeeper>>();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetName(), "Singleton`1[GameTests.ScoreKeeper]");
    EXPECT_EQ(managed::ClassOf<ScoreKeeper>()->GetParent(), base);
    // The second argument of FindMethod is the parameter count: these three messages take none,
    // while OnLevelWasLoaded takes the level.
    for (const char* message : {"OnDisable", "OnDestroy", "OnApplicationQuit"})
        EXPECT_NE(base->FindMethod(message, 0), nullptr) << message;
    EXPECT_NE(base->FindMethod("OnLevelWasLoaded", 1), nullptr);
}

TEST_F(SingletonTest, TwoInstanceReadsMakeOneLookup)
{
    SceneNode& node = scene->Add("ScoreKeeper");
    const Ref<ScoreKeeper> keeper = scene->AddComponent<ScoreKeeper>(node);
    EXPECT_EQ(ScoreKeeper::get_Instance(), keeper);
    EXPECT_EQ(ScoreKeeper::get_Instance(), keeper);
    // Counts searches of the scene. The first read makes the single search; the second read and
    // get_Holder are served from the statics.
    EXPECT_EQ(scene->finds, 1);
    EXPECT_EQ(ScoreKeeper::get_Holder(), node.gameObject);
    EXPECT_EQ(scene->finds, 1);
    EXPECT_TRUE(ScoreKeeper::get_IsAvailable());
}

TEST_F(SingletonTest, AHolderTheEngineDestroyedSendsTheNextReadBackToTheLookup)
{
    SceneNode& node = scene->Add("ScoreKeeper");
    scene->AddComponent<ScoreKeeper>(node);
    ASSERT_TRUE(ScoreKeeper::get_Instance());
    // The statics still refer to the destroyed object here. The next read has to notice that and
    // search again, which makes two searches in all, and it has to pass over the old object of the
    // same name.
    VelmoEngine::Object::Destroy(node.gameObject);
    SceneNode& next = scene->Add("ScoreKeeper");
    const Ref<ScoreKeeper> nextKeeper = scene->AddComponent<ScoreKeeper>(next);
    EXPECT_EQ(ScoreKeeper::get_Instance(), nextKeeper);
    EXPECT_EQ(scene->finds, 2);
    // The flag is the messages' business: the engine's destruction alone leaves it.
    EXPECT_TRUE(ScoreKeeper::get_IsAvailable());
}

TEST_F(SingletonTest, WithoutItsObjectTheFirstReadMakesOneCarryingANewComponent)
{
    const Ref<ScoreKeeper> made = ScoreKeeper::get_Instance();
    ASSERT_TRUE(made);
    // A read on an empty scene adds the object itself, and the second read below must return the
    // same component without adding another object.
    EXPECT_EQ(scene->CountNamed("ScoreKeeper"), 1u);
    SceneNode* node = scene->Find("ScoreKeeper");
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->components.size(), 1u);
    EXPECT_EQ(node->components[0], made);
    EXPECT_EQ(ScoreKeeper::get_Instance(), made);
    EXPECT_EQ(scene->CountNamed("ScoreKeeper"), 1u);
    EXPECT_EQ(scene->ErrorLines(), 0u);
}

TEST_F(SingletonTest, AnObjectOfTheNameWithoutTheComponentGivesNoneAndMakesNothing)
{
    scene->Add("ScoreKeeper");
    EXPECT_FALSE(ScoreKeeper::get_Instance());
    // The second read does not search again: finds stays at 1 although neither read gave an
    // instance. An object of the name also rules out creation, so the count of objects stays at 1.
    EXPECT_FALSE(ScoreKeeper::get_Instance());
    EXPECT_EQ(scene->CountNamed("ScoreKeeper"), 1u);
    EXPECT_EQ(scene->finds, 1);
}

TEST_F(SingletonTest, DestroyShutsDownAndALevelResetSearchesAgain)
{
    SceneNode& node = scene->Add("ScoreKeeper");
    const Ref<ScoreKeeper> keeper = scene->AddComponent<ScoreKeeper>(node);
    ASSERT_EQ(ScoreKeeper::get_Instance(), keeper);

    // Unlike a destruction by the engine alone, this path also sets the flag and clears both
    // statics.
    keeper->DestroyInstance();
    EXPECT_EQ(scene->destroyed, std::vector<std::string>{"ScoreKeeper"});
    EXPECT_FALSE(ScoreKeeper::get_IsAvailable());
    EXPECT_FALSE(ScoreKeeper::instance);
    EXPECT_FALSE(ScoreKeeper::holder);

    // Clears the flag and triggers one unload in the scene. The call goes through the old
    // component, which the local reference still holds.
    keeper->ResetForLevel(3);
    EXPECT_TRUE(ScoreKeeper::get_IsAvailable());
    EXPECT_EQ(scene->unloads, 1);
    SceneNode& next = scene->Add("ScoreKeeper");
    const Ref<ScoreKeeper> nextKeeper = scene->AddComponent<ScoreKeeper>(next);
    // Only the difference matters: the reset must lead to exactly one new search, whatever was
    // counted before.
    const int32_t findsBefore = scene->finds;
    EXPECT_EQ(ScoreKeeper::get_Instance(), nextKeeper);
    EXPECT_EQ(scene->finds, findsBefore + 1);
}

// Each case sends its message to a component on "Stray" while the holder is the "ScoreKeeper"
// object. The flag is set and the instance dropped in all three, yet no object may be destroyed,
// since the receiver does not sit on the holder.
TEST_F(SingletonTest, ReleaseAndDestroyOfAnotherObjectsComponentLeaveTheHolderStanding)
{
    struct Case
    {
        const char* name;
        void (*act)(ScoreKeeper&);
    };
    const Case cases[] = {
        {"release (disable)", [](ScoreKeeper& k) { k.OnDisable(); }},
        {"destroy of a component elsewhere", [](ScoreKeeper& k) { k.OnDestroy(); }},
        {"application quit elsewhere", [](ScoreKeeper& k) { k.OnApplicationQuit(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ForgetInstance<ScoreKeeper>();
        SceneNode& node = scene->Add("ScoreKeeper");
        scene->AddComponent<ScoreKeeper>(node);
        SceneNode& stray = scene->Add("Stray");
        const Ref<ScoreKeeper> other = scene->AddComponent<ScoreKeeper>(stray);
        // Fills the statics first; without this read the check for an empty instance below would
        // pass even if the message did nothing.
        ASSERT_TRUE(ScoreKeeper::get_Instance());
        c.act(*other);
        EXPECT_FALSE(ScoreKeeper::get_IsAvailable());
        EXPECT_FALSE(ScoreKeeper::instance);
        EXPECT_TRUE(scene->destroyed.empty());
        // A level load clears the flag again.
        other->OnLevelWasLoaded(0);
        EXPECT_TRUE(ScoreKeeper::get_IsAvailable());
        // Marks the node directly instead of calling Destroy. The next round's lookup then skips
        // it, and scene->destroyed stays empty for that round's check.
        node.destroyed = true;
    }
}

TEST_F(SingletonTest, TheManagerNeverMadeOnDemandLogsOneErrorAndGivesNone)
{
    const Ref<Game::SingletonSupport::NameList>& list = Game::SingletonSupport::GetNoAutoCreateList();
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ((*list)[0]->ToUtf8(), Game::GameStrings::kSfxManagerName);

    // The same read that made an object for ScoreKeeper gives none here, because the script name
    // is on the list. It adds nothing to the scene and logs one error.
    EXPECT_FALSE(SfxStandIn::get_Instance());
    EXPECT_EQ(scene->CountNamed("SFXManager"), 0u);
    ASSERT_EQ(scene->log.size(), 1u);
    EXPECT_EQ(scene->log[0].level, VelmoEngine::Debug::kLevelError);
    EXPECT_EQ(scene->log[0].text, std::string(Game::GameStrings::kSingletonNotMadePrefix) + "SFXManager" +
                                      std::string(Game::GameStrings::kSingletonNotMadeSuffix));

    // Placed in the scene, it is found.
    SceneNode& node = scene->Add("SFXManager");
    // The statics are not cleared in between, so this also shows that the failed read is not
    // remembered: an object added later is still found.
    const Ref<SfxStandIn> placed = scene->AddComponent<SfxStandIn>(node);
    EXPECT_EQ(SfxStandIn::get_Instance(), placed);
}

} // namespace
