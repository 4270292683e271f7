// A scene written by the content builder with the kit's components, loaded and run as the player runs a level:
// the path registers on enabling, the stored tween rebuilds its values from the serialized arrays and launches at
// its start, with the path's points found by name. Scripting starts with the kit's image "Tween" as the player
// starts it, so this is a program of its own beside the builder's tests, which start it with theirs.

#include "Tween/EventParamMappings.h"
#include "Tween/TableAccess.h"
#include "Tween/TweenNames.h"
#include "Tween/Tweener.h"
#include "Tween/TweenerEvent.h"
#include "Tween/TweenerPath.h"

#include "ScriptApi/Core/GameObject.h"

#include "Runtime/Core/Misc/RuntimeStartup.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Tools/ContentBuilder/Tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using managed::Ref;
using Tween::Tweener;
using Tween::TweenerEvent;
namespace P = Tween::Params;

// The kit's image is one of the scripts' assemblies, "Tween.dll", as in the player.
monotest::ScriptImageRegistration s_TweenImage(Tween::kTweenImageName, [](managed::Image&) { Tween::RegisterTweenImage(); });

struct Launched
{
    std::string target;
    Ref<VelmoEngine::GameObject> object;
    Ref<managed::Hashtable> table;
};

std::vector<Launched>& LaunchedMoves()
{
    static std::vector<Launched> s_Launched;
    return s_Launched;
}

// The MoveTo slot: recorded, then the kit's own operation.
void RecordMoveTo(Ref<VelmoEngine::GameObject> target, Ref<managed::Hashtable> table)
{
    Ref<managed::String> name = target ? target->get_name() : Ref<managed::String>();
    LaunchedMoves().push_back({name ? name->ToUtf8() : std::string(), target, table});
    TweenerEvent::KitOperations()[static_cast<size_t>(TweenerEvent::TweenType::MoveTo)](target, table);
}

constexpr SInt32 kEventLocal = 8;
constexpr SInt32 kPathLocal = 5;

// A path "Intro" of two nodes 10 units apart, and an object whose stored tween (MoveTo, 3 s) follows the path by
// its name, written as the serialized arrays hold it: key i's value at indexes[i] of its type's array, the path
// name marked "P".
const char* kScene = R"({"objects": [
  {"class": "MonoScript", "id": 1, "fields": {"m_Name": "TweenerPath", "m_ClassName": "TweenerPath",
    "m_Namespace": "", "m_AssemblyName": "Tween.dll"}},
  {"class": "MonoScript", "id": 2, "fields": {"m_Name": "TweenerEvent", "m_ClassName": "TweenerEvent",
    "m_Namespace": "", "m_AssemblyName": "Tween.dll"}},
  {"class": "GameObject", "id": 3, "fields": {"m_Name": "Lane", "m_IsActive": true, "m_Component": [[4, 4], [114, 5]]}},
  {"class": "Transform", "id": 4, "fields": {"m_GameObject": 3}},
  {"class": "MonoBehaviour", "id": 5, "fields": {"m_GameObject": 3, "m_Enabled": 1, "m_Script": 1,
    "pathName": "Intro", "nodes": [{"x": 0, "y": 0, "z": 0}, {"x": 10, "y": 0, "z": 0}],
    "pathColor": {"r": 1, "g": 0, "b": 0, "a": 1}}},
  {"class": "GameObject", "id": 6, "fields": {"m_Name": "Mover", "m_IsActive": true, "m_Component": [[4, 7], [114, 8]]}},
  {"class": "Transform", "id": 7, "fields": {"m_GameObject": 6}},
  {"class": "MonoBehaviour", "id": 8, "fields": {"m_GameObject": 6, "m_Enabled": 1, "m_Script": 2,
    "tweenName": "walk", "keys": ["waypoints", "duration", "easing"], "indexes": [0, 0, 0],
    "metadatas": ["P", "", ""], "floats": [3], "strings": ["intro"], "easeTypes": ["Linear"],
    "playAutomatically": true, "delay": 0, "type": "MoveTo", "showIcon": false}}
]})";

using builderscene::RunFrame;

class TweenSceneTest : public builderscene::SceneTest
{
protected:
    void SetUp() override
    {
        builderscene::SceneTest::SetUp();
        Tween::TweenerPath::ResetRegistry();
        LaunchedMoves().clear();
        TweenerEvent::Operations()[static_cast<size_t>(TweenerEvent::TweenType::MoveTo)] = &RecordMoveTo;
    }
    void TearDown() override
    {
        TweenerEvent::Operations() = TweenerEvent::KitOperations();
        builderscene::SceneTest::TearDown();
        Tween::TweenerPath::ResetRegistry();
        Tweener::tweenList->Clear();
        LaunchedMoves().clear();
    }
};

TEST_F(TweenSceneTest, StoredTweenFollowsThePathOfTheScene)
{
    LogCapture log;
    LoadScene(kScene, "tween.level");
    Tween::TweenerPath* path = Script<Tween::TweenerPath>(kPathLocal);
    TweenerEvent* event = Script<TweenerEvent>(kEventLocal);
    ASSERT_NE(path, nullptr) << log.Console();
    ASSERT_NE(event, nullptr) << log.Console();

    // Read from the scene: the path's fields, the event's arrays and settings.
    EXPECT_EQ(path->pathName->ToUtf8(), "Intro");
    EXPECT_EQ(event->tweenName->ToUtf8(), "walk");
    EXPECT_EQ(event->type, TweenerEvent::TweenType::MoveTo);
    EXPECT_FALSE(event->showIcon);
    ASSERT_TRUE(event->keys && event->keys->GetLength() == 3);
    // Enabled with the scene: found by its name in any case.
    Ref<Tweener::Vector3Array> registered = Tween::TweenerPath::GetPath(managed::String::FromUtf8("INTRO"));
    ASSERT_TRUE(registered && registered->GetLength() == 2) << log.Console();
    EXPECT_EQ((*registered)[1].x, 10.0f);

    // The first frame starts the event, which launches its tween on its own object.
    RunFrame();
    ASSERT_EQ(LaunchedMoves().size(), 1u) << log.Console();
    const Launched& launched = LaunchedMoves()[0];
    EXPECT_EQ(launched.target, "Mover");
    auto* points = dynamic_cast<Tweener::Vector3Array*>(
        launched.table->Get(Tween::Table::Key(P::kWaypoints)).Get());
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->GetLength(), 2);
    EXPECT_EQ((*points)[0].x, 0.0f);
    EXPECT_EQ((*points)[1].x, 10.0f);
    EXPECT_EQ(Tween::Table::Read<float>(launched.table, P::kDuration), 3.0f);
    EXPECT_EQ(Tween::Table::Read<Tweener::EaseType>(launched.table, P::kEasing), Tweener::EaseType::Linear);
    Ref<managed::String> label = Tween::Table::ReadString(launched.table, P::kLabel);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->ToUtf8().rfind(std::string(TweenerEvent::kRunningNamePrefix) + "walk", 0), 0u);
    EXPECT_TRUE(Tween::Table::SameText(event->runningName, label));

    // Launched once: later frames start nothing more.
    RunFrame();
    EXPECT_EQ(LaunchedMoves().size(), 1u);
    EXPECT_EQ(log.Console().find("missing"), std::string::npos) << log.Console();

    // Frames of 0.02 s: the 3 s move ends on the path's last node and the tween is gone.
    Ref<VelmoEngine::GameObject> mover = launched.object;
    for (int frame = 0; frame < 160; ++frame)
    {
        GetTimeManager().ResyncNextFrame();
        RunFrame();
    }
    const VelmoEngine::Vector3 end = mover->get_transform()->get_position();
    EXPECT_NEAR(end.x, 10.0f, 1e-4f);
    EXPECT_NEAR(end.y, 0.0f, 1e-4f);
    EXPECT_NEAR(end.z, 0.0f, 1e-4f);
    EXPECT_EQ(Tweener::Count(mover), 0) << log.Console();
    EXPECT_FALSE(log.Contains("Tweener.")) << log.Console();
}

// The kit's component added by type to a scene object (as a launch must: by name the engine finds only the classes
// of script assets) wakes with the table that names the object, starts in the next frame and, stopped by its
// label, is gone once the engine destroys it.
TEST_F(TweenSceneTest, TheKitsComponentAddedByTypeRunsOnASceneObject)
{
    LogCapture log;
    LoadScene(kScene, "tween.level");
    RunFrame();
    ASSERT_EQ(LaunchedMoves().size(), 1u) << log.Console();
    Ref<VelmoEngine::GameObject> mover = LaunchedMoves()[0].object;
    ASSERT_TRUE(mover);
    // The stored tween's own move goes first: this test adds one of its own.
    Tweener::Stop(mover);
    RunFrame();
    ASSERT_EQ(Tweener::Count(mover), 0);

    Ref<managed::Hashtable> table = managed::New<managed::Hashtable>();
    Tween::Table::Set(table, P::kKind, Ref<managed::Object>(managed::String::FromUtf8(Tween::Kinds::kNumeric)));
    Tween::Table::Set(table, P::kVariant, Ref<managed::Object>(managed::String::FromUtf8(Tween::Kinds::kScalar)));
    Tween::Table::Write(table, P::kOrigin, 0.0f);
    Tween::Table::Write(table, P::kToward, 1.0f);
    Tween::Table::Write(table, P::kDuration, 1.0f);
    Tween::Table::Set(table, P::kLabel, Ref<managed::Object>(managed::String::FromUtf8("fade")));
    Tween::Table::Set(table, P::kUid, Ref<managed::Object>(Tweener::NewId(mover)));
    Tween::Table::Set(table, P::kHost, Ref<managed::Object>(mover));
    Tweener::tweenList->Insert(0, table);
    mover->AddComponent(managed::TypeOf<Tweener>());
    Ref<Tweener> tween = mover->GetComponent<Tweener>();
    ASSERT_TRUE(tween) << log.Console();
    EXPECT_EQ(tween->arguments.Get(), table.Get());
    EXPECT_TRUE(Tween::Table::IsText(tween->tweenName, "fade"));
    EXPECT_EQ(Tweener::Count(mover), 1);
    // The script asset the engine made for the class stays after the scene: the fixture destroys it.
    if (auto* native = static_cast<MonoBehaviour*>(static_cast<VelmoEngine::Object*>(tween.Get())->m_CachedPtr))
        if (native->GetScript() != nullptr)
            KeepForTearDown(native->GetScript()->GetInstanceID());

    RunFrame();
    EXPECT_TRUE(tween->running);
    Tweener::StopByLabel(mover, managed::String::FromUtf8("fade"));
    RunFrame();
    EXPECT_EQ(Tweener::Count(mover), 0) << log.Console();
    EXPECT_FALSE(VelmoEngine::Object::op_Implicit(tween.Get()));
    EXPECT_FALSE(log.Contains("Tweener.")) << log.Console();
}

} // namespace

// The engine as the player starts it: the main thread recorded, the runtime's initialise pass done. Scripting
// starts in the fixture on first use.
int main(int argc, char** argv)
{
    RuntimeInitialize();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
