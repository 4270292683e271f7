/*
 * Builds path components, enables them and asks for their points by name, to pin down how the
 * registry behind GetPath treats names. MakePath prepares a component without enabling it; a test
 * then calls OnEnable directly, or through EnableByEngine when it wants to see whether an
 * exception came out. GetPath is static and reads a registry shared by the whole process, so
 * TearDown has to clear what a test enabled. HoldsPoints compares the answers, and the log helpers
 * tell a plain message from an error.
 */
#include "Tween/Tests/PathTestSupport.h"

#include "Tween/TweenerPath.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/Testing/CallByName.h"

using managed::Ref;
using managed::String;
using managed::Value;
using Tween::TweenerPath;
using Tween::Tests::LoggedErrors;
using Tween::Tests::PathLogs;
using Tween::Tests::PathSceneTest;
using VelmoEngine::Vector3;

namespace {

Ref<String> PathText(const char* utf8)
{
    return String::FromUtf8(utf8);
}

// The registry outlives its components: each test starts with it empty.
class TweenerPathTest : public PathSceneTest
{
protected:
    void TearDown() override
    {
        // Clearing after the test also covers one that stopped early at an ASSERT, because gtest
        // still runs TearDown then.
        TweenerPath::ResetRegistry();
        PathSceneTest::TearDown();
    }

    Ref<TweenerPath> MakePath(const char* name, std::initializer_list<Vector3> points)
    {
        Ref<TweenerPath> path = managed::New<TweenerPath>();
        path->pathName = PathText(name);
        // A new path already holds two points at the origin, so without the Clear a path made from
        // two points would hold four.
        path->nodes->Clear();
        for (const Vector3& p : points)
            path->nodes->Add(p);
        m_Paths.push_back(path);
        return path;
    }

    // OnEnable as the engine sends it: through the declared message, its exception caught at the call.
    static Ref<managed::Exception> EnableByEngine(const Ref<TweenerPath>& path)
    {
        const managed::Method* onEnable =
            managed::ClassOf<TweenerPath>()->FindMethod("OnEnable", 0, managed::kMethodInstanceOnly);
        // This function returns a value, so the fatal ASSERT macros can't be used here; the check
        // records a failure and the if below keeps a null method from being called.
        EXPECT_NE(onEnable, nullptr);
        Ref<managed::Exception> thrown;
        if (onEnable)
            onEnable->Invoke(path.Get(), {}, nullptr, &thrown);
        // An empty reference means that OnEnable finished without throwing, which is why callers
        // write EXPECT_FALSE for success.
        return thrown;
    }

    // Compares length, order and coordinates exactly, which works because the points are carried
    // over as they are. A null array counts as a mismatch, so a refused lookup fails the
    // expectation instead of being dereferenced.
    static bool HoldsPoints(const Ref<TweenerPath::Vector3Array>& array, std::initializer_list<Vector3> points)
    {
        if (!array || array->GetLength() != static_cast<int32_t>(points.size()))
            return false;
        int32_t i = 0;
        for (const Vector3& p : points)
        {
            const Vector3& q = (*array)[i++];
            if (p.x != q.x || p.y != q.y || p.z != q.z)
                return false;
        }
        return true;
    }

    // The test's own references to its paths.
    std::vector<Ref<TweenerPath>> m_Paths;
};

} // namespace

TEST_F(TweenerPathTest, DeclaresItsSerializedFieldsInOrder)
{
    const managed::Class* klass = managed::Image::Find(Tween::kTweenImageName)->FindClass("", "TweenerPath");
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(klass, managed::ClassOf<TweenerPath>());
    EXPECT_EQ(klass->GetParent(), managed::ClassOf<VelmoEngine::MonoBehaviour>());
    const char* names[] = {"pathName", "nodes", "initialName", "pathColor"};
    ASSERT_EQ(klass->GetFields().size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
    {
        const managed::Field& field = klass->GetFields()[i];
        EXPECT_EQ(field.GetName(), names[i]);
        EXPECT_TRUE(field.GetFlags() & managed::kFieldPublic) << names[i];
        EXPECT_FALSE(field.GetFlags() & managed::kFieldNotSerialized) << names[i];
    }
    EXPECT_EQ(klass->GetFields()[3].GetTypeClass(), managed::ClassOf<VelmoEngine::Color>());
    const managed::Method* getPath = klass->FindMethod("GetPath", 1, managed::kMethodStaticOnly);
    ASSERT_NE(getPath, nullptr);
    EXPECT_EQ(getPath->GetParameterClass(0), managed::ClassOf<String>());
    EXPECT_NE(klass->FindMethod("OnEnable", 0, managed::kMethodInstanceOnly), nullptr);
}

TEST_F(TweenerPathTest, NewPathIsTwoPointsAtTheOriginInCyan)
{
    Ref<TweenerPath> path = managed::New<TweenerPath>();
    ASSERT_TRUE(path->pathName && path->initialName && path->nodes);
    EXPECT_EQ(path->pathName->ToUtf8(), "");
    EXPECT_EQ(path->initialName->ToUtf8(), "");
    ASSERT_EQ(path->nodes->GetCount(), 2);
    for (const Vector3& p : *path->nodes)
        EXPECT_TRUE(p.x == 0.0f && p.y == 0.0f && p.z == 0.0f);
    const VelmoEngine::Color color = path->pathColor;
    EXPECT_TRUE(color.r == 0.0f && color.g == 1.0f && color.b == 1.0f && color.a == 1.0f);
    // A zero-length curve: every point of it is the origin.
    EXPECT_EQ(Tween::Tweener::MeasurePath(path->nodes->ToArray()), 0.0f);
}

TEST_F(TweenerPathTest, NamesMatchWithoutRegardToCase)
{
    // The rows cover ASCII, accented Latin, Cyrillic and Greek, so case folding limited to A to Z
    // would fail from the third row on.
    const struct
    {
        const char* registered;
        std::vector<const char*> asked;
    } cases[] = {
        {"intro", {"intro", "Intro", "INTRO", "iNtRo"}},
        {"Boss Lane 2", {"boss lane 2", "BOSS LANE 2"}},
        {"Étape", {"étape", "ÉTAPE"}},
        {"Путь", {"путь", "ПУТЬ"}},
        {"Πύλη", {"πύλη", "ΠΎΛΗ"}},
    };
    // Gives each row its own points: row one gets (1,0,0) and (1,1,0), row two (2,0,0) and
    // (2,1,0). The paths are registered side by side, so an answer taken from another row's entry
    // would not match.
    float x = 1.0f;
    for (const auto& c : cases)
    {
        const Vector3 first(x, 0.0f, 0.0f), second(x, 1.0f, 0.0f);
        x += 1.0f;
        Ref<TweenerPath> path = MakePath(c.registered, {first, second});
        EXPECT_FALSE(EnableByEngine(path)) << c.registered;
        for (const char* asked : c.asked)
            EXPECT_TRUE(HoldsPoints(TweenerPath::GetPath(PathText(asked)), {first, second}))
                << c.registered << " asked as " << asked;
    }
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(TweenerPathTest, GetPathAnswersACopy)
{
    Ref<TweenerPath> path = MakePath("copied", {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}});
    path->OnEnable();
    Ref<TweenerPath::Vector3Array> points = TweenerPath::GetPath(PathText("Copied"));
    ASSERT_TRUE(HoldsPoints(points, {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}}));
    (*points)[0] = Vector3(9.0f, 9.0f, 9.0f);
    // The node still has its old x of 1 after 9 was written to the answer, so the array doesn't
    // share storage with the component.
    EXPECT_EQ((*path->nodes)[0].x, 1.0f);
    // Later edits of the nodes show in the next answer.
    path->nodes->Add({7.0f, 8.0f, 9.0f});
    EXPECT_TRUE(HoldsPoints(TweenerPath::GetPath(PathText("copied")),
                            {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, {7.0f, 8.0f, 9.0f}}));
}

TEST_F(TweenerPathTest, UnknownOrNullNameAnswersNull)
{
    EXPECT_FALSE(TweenerPath::GetPath(PathText("nowhere")));
    // An unknown name is an ordinary outcome: it is logged at the plain level, so the error list
    // stays empty while PathLogs holds one entry.
    EXPECT_TRUE(LoggedErrors().empty());
    ASSERT_EQ(PathLogs().size(), 1u);
    EXPECT_EQ(PathLogs()[0].level, VelmoEngine::Debug::kLevelLog);
    EXPECT_NE(PathLogs()[0].message.find("'nowhere'"), std::string::npos) << PathLogs()[0].message;

    EXPECT_FALSE(TweenerPath::GetPath(nullptr));
    ASSERT_EQ(LoggedErrors().size(), 1u);
    EXPECT_EQ(LoggedErrors()[0], "TweenerPath.GetPath: the name is null");
}

TEST_F(TweenerPathTest, SecondPathOfANameIsRefusedAndTheFirstStays)
{
    Ref<TweenerPath> first = MakePath("lane", {{1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}});
    Ref<TweenerPath> second = MakePath("LANE", {{5.0f, 0.0f, 0.0f}, {6.0f, 0.0f, 0.0f}});
    EXPECT_FALSE(EnableByEngine(first));
    // Two ways to collide: another component whose name differs only in case, then the registered
    // component enabled a second time. Both must be refused, so enabling isn't idempotent.
    for (const Ref<TweenerPath>& again : {second, first})
    {
        Ref<managed::Exception> refused = EnableByEngine(again);
        ASSERT_TRUE(refused);
        EXPECT_TRUE(managed::Is<managed::ArgumentException>(refused));
        // The message carries the lower-cased key, 'lane', even when the refused component is
        // called LANE.
        EXPECT_EQ(refused->GetMessage()->ToUtf8(), "TweenerPath.OnEnable: a path named 'lane' is already registered");
    }
    EXPECT_TRUE(HoldsPoints(TweenerPath::GetPath(PathText("lane")), {{1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}}));
}

TEST_F(TweenerPathTest, APathStaysRegisteredWhenItsComponentGoes)
{
    {
        Ref<TweenerPath> path = MakePath("Gate", {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 2.0f}});
        path->OnEnable();
        // A later rename changes nothing: the entry keeps the name it was enabled with.
        path->pathName = PathText("renamed");
        // Drops the fixture's reference, and the end of the block drops the local one, so the
        // lookups below no longer lean on anything the test holds.
        m_Paths.clear();
    }
    EXPECT_FALSE(TweenerPath::GetPath(PathText("renamed")));
    EXPECT_TRUE(HoldsPoints(TweenerPath::GetPath(PathText("gate")), {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 2.0f}}));
    // Another path of the name, as a reloaded level would make, is refused; the first one's points stay.
    Ref<TweenerPath> other = MakePath("gate", {{3.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}});
    EXPECT_TRUE(EnableByEngine(other));
    EXPECT_TRUE(HoldsPoints(TweenerPath::GetPath(PathText("Gate")), {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 2.0f}}));
    // The refusal was thrown, and the miss on 'renamed' was logged below error level, so neither
    // shows up here.
    EXPECT_TRUE(LoggedErrors().empty());
}

TEST_F(TweenerPathTest, NullNameIsNotRegistered)
{
    Ref<TweenerPath> path = MakePath("", {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}});
    path->pathName = nullptr;
    // Unlike a duplicate name, a null one raises nothing; it leaves one logged error.
    EXPECT_FALSE(EnableByEngine(path));
    ASSERT_EQ(LoggedErrors().size(), 1u);
    EXPECT_EQ(LoggedErrors()[0], "TweenerPath.OnEnable: the path's name is null; it is not registered");
}

TEST_F(TweenerPathTest, GetPathIsCalledByNameFromScripts)
{
    Ref<TweenerPath> path = MakePath("scripted", {{1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f}});
    path->OnEnable();
    const Value args[] = {Value::FromObject(PathText("SCRIPTED"))};
    // The empty Value stands where an instance would go, as GetPath is static.
    const Value answer = managed::testing::CallOn(managed::ClassOf<TweenerPath>(), Value(), "GetPath", args);
    ASSERT_EQ(answer.kind, managed::ValueKind::Object);
    EXPECT_TRUE(HoldsPoints(managed::As<TweenerPath::Vector3Array>(answer.object),
                            {{1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f}}));
}

TEST(TweenerPathNames, LowerCasingTable)
{
    // Besides plain pairs, the rows hold characters that must pass through unchanged, such as
    // digits, ×, ß and 日本, and pairs whose code points lie far apart, such as Ÿ (U+0178) and ÿ
    // (U+00FF). İ becomes a single plain i without a combining dot.
    const struct
    {
        const char* given;
        const char* lowered;
    } cases[] = {
        {"", ""},
        {"ABC xyz 09_-", "abc xyz 09_-"},
        {"ÀÉÎÕÜÝÞ×ß", "àéîõüýþ×ß"},
        {"ĀĂĄĆŁŃŒŠŸŹŽ", "āăąćłńœšÿźž"},
        {"İ", "i"},
        {"ΑΒΓΆΈΌΏ", "αβγάέόώ"},
        {"АБВЁЂЯ", "абвёђя"},
        {"日本", "日本"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tween::LowerPathName(*String::FromUtf8(c.given))->ToUtf8(), c.lowered) << c.given;
}
