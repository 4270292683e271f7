// The marker behaviours on the real engine: objects carrying them, cloned as a prefab is, play on as they would
// without them; adding, enabling, disabling and destroying a marker changes nothing else.
#include "Game/Core/CountdownTimer.h"
#include "Game/Markers/Markers.h"
#include "Game/Tests/GameLevelTestSupport.h"

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Prelude.h"

#include "Platform/Managed/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

// Named, so that its using-directives stay here in a jumbo batch.
namespace markers_tests {
namespace {

using namespace VelmoEngine::prelude;
// The engine API's, not the native class of the same name the fixture sees.
using VelmoEngine::GameObject;
// Ours over any file-local helper of the same name in the batch.
using VelmoEngine::prelude::Str;
using VelmoEngine::prelude::Utf8;
using Game::Tests::GameLevelTest;
using VelmoEngine::Vector3;

using AllMarkers = std::tuple<Game::EditorNote, Game::BackdropLayer, Game::DecorProp, Game::TileShadow,
                              Game::WaterSurface, Game::CameraBounds, Game::PathGuide, Game::HudAnchor,
                              Game::GoalArea, Game::SpawnArea, Game::AmbientLoop, Game::ParallaxLayer,
                              Game::SafeAreaFrame>;

template <class F>
void ForEachMarker(F&& f)
{
    [&]<class... M>(std::tuple<M...>*) { (f.template operator()<M>(), ...); }(static_cast<AllMarkers*>(nullptr));
}

class MarkersTest : public GameLevelTest
{
protected:
    // A small scene that plays: a timer on a parent counting 1 s, a child placed under it. Answers the parent.
    Ref<GameObject> MakePlayingScene(const std::string& name)
    {
        Ref<GameObject> root = MakeGameObject(name);
        root->get_transform()->set_position(Vector3(1.0f, 2.0f, 3.0f));
        Ref<GameObject> child = MakeChild(root, name + " child");
        child->get_transform()->set_localPosition(Vector3(0.0f, 1.0f, 0.0f));
        Ref<Game::CountdownTimer> timer = Add<Game::CountdownTimer>(root);
        int* count = &finished[name];
        timer->StartCountdown(1.0f, Game::CountdownTimer::Callback::FromCallable([count] { ++*count; }));
        return root;
    }
    std::map<std::string, int> finished;
};

TEST_F(MarkersTest, EveryMarkerIsAGameBehaviourTheSceneDataCanName)
{
    ForEachMarker([&]<class M>() {
        managed::Class* klass = managed::ClassOf<M>();
        ASSERT_NE(klass, nullptr);
        EXPECT_EQ(klass->GetFullName(), std::string("Game.") + M::kScriptName);
        EXPECT_EQ(klass->GetImage()->GetName(), Game::kGameImageName);
    });
}

TEST_F(MarkersTest, AScenePlaysTheSameWithMarkersAddedEnabledDisabledAndDestroyed)
{
    Ref<GameObject> plain = MakePlayingScene("Plain");
    Ref<GameObject> marked = MakePlayingScene("Marked");
    Ref<GameObject> markedChild = marked->get_transform()->GetChild(0)->get_gameObject();
    std::vector<Ref<VelmoEngine::Behaviour>> markers;
    ForEachMarker([&]<class M>() {
        markers.push_back(Add<M>(marked));
        markers.push_back(Add<M>(markedChild));
    });
    Step(10);
    for (const Ref<VelmoEngine::Behaviour>& marker : markers)
        marker->set_enabled(false);
    Step(5);
    for (const Ref<VelmoEngine::Behaviour>& marker : markers)
        marker->set_enabled(true);
    // A prefab's load: the clone carries every marker.
    Ref<GameObject> clone =
        VelmoEngine::As<GameObject>(VelmoEngine::Object::Instantiate(Ref<VelmoEngine::Object>(marked)));
    ASSERT_TRUE(IsSome(clone));
    m_Objects.push_back(clone);
    ForEachMarker([&]<class M>() { EXPECT_TRUE(IsSome(clone->GetComponent<M>())) << M::kScriptName; });
    Step(5);
    for (const Ref<VelmoEngine::Behaviour>& marker : markers)
        VelmoEngine::Object::Destroy(Ref<VelmoEngine::Object>(marker));
    Step(20);

    EXPECT_EQ(finished["Plain"], 1);
    EXPECT_EQ(finished["Marked"], 1);
    EXPECT_TRUE(Vector3::op_Equality(marked->get_transform()->get_position(), plain->get_transform()->get_position()));
    EXPECT_TRUE(Vector3::op_Equality(markedChild->get_transform()->get_localPosition(), Vector3(0.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(marked->get_activeInHierarchy());
    EXPECT_TRUE(markedChild->get_activeInHierarchy());
    EXPECT_EQ(marked->get_transform()->get_childCount(), 1);
    ForEachMarker([&]<class M>() { EXPECT_TRUE(IsNone(marked->GetComponent<M>())) << M::kScriptName; });
    EXPECT_EQ(log.Count(), 0u) << log.Console();
}

} // namespace
} // namespace markers_tests
