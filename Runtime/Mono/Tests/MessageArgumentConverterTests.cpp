// A message whose data word is a module's native report reaches the script
// as whatever the kind's registered converter makes of it.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Mono/MessageArgumentConverters.h"
#include "Runtime/Mono/Tests/BehaviourTestScripts.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Physics/Collision.h"

using managed::Ref;
using namespace behaviourtest;

namespace
{
// Stands in for a module's native report.
struct FakeReport
{
    float speed;
};

class CollisionArgumentScript : public VelmoEngine::MonoBehaviour
{
    VELMO_SCRIPT("", CollisionArgumentScript, VelmoEngine::MonoBehaviour)
    void OnCollisionEnter(Ref<VelmoEngine::Collision> collision)
    {
        // Casting x to int keeps the logged text short, "3" rather than "3.000000". A null
        // argument logs "null", which also proves that the method was called without a collision.
        Log(collision ? std::to_string(static_cast<int>(collision->get_relativeVelocity().x)) : "null");
    }
};
monotest::ScriptImageRegistration s_Scripts(monotest::kTestScriptsImage, [](managed::Image& image) {
    managed::DeclareScriptClasses<CollisionArgumentScript>(image);
});

// Puts the speed in x, the component the script logs, and leaves y and z at zero.
Ref<managed::Object> Make(float speed)
{
    Ref<VelmoEngine::Collision> collision = managed::New<VelmoEngine::Collision>();
    collision->m_RelativeVelocity = VelmoEngine::Vector3(speed, 0.0f, 0.0f);
    return collision;
}
// Reads the data word back as the address of the FakeReport the test passed, so the report must
// stay alive until the send returns.
Ref<managed::Object> ReportSpeed(const MessageData& data) { return Make(data.GetPointer<const FakeReport>()->speed); }
Ref<managed::Object> TenTimesReportSpeed(const MessageData& data)
{
    return Make(10.0f * data.GetPointer<const FakeReport>()->speed);
}

class MessageArgumentConverterTest : public monotest::MonoTest
{
protected:
    void SetUp() override
    {
        monotest::MonoTest::SetUp();
        // Converters are registered per message kind outside the fixture, so the one found here is
        // put back in TearDown; otherwise a test's converter would stay registered for later
        // tests.
        m_Before = GetMessageArgumentConverter(kMessageParameterCollision);
        Events().clear();
    }
    void TearDown() override
    {
        SetMessageArgumentConverter(kMessageParameterCollision, m_Before);
        Events().clear();
    }
    MessageArgumentConverter m_Before = nullptr;
};

TEST_F(MessageArgumentConverterTest, TheScriptGetsTheRegisteredConvertersObjectOrNull)
{
    GameObject* go = MakeGameObject("Receiver");
    MonoBehaviour* behaviour = AddScript(*go, "CollisionArgumentScript");
    ASSERT_NE(behaviour, nullptr);
    FakeReport report{3.0f};
    const struct
    {
        MessageArgumentConverter converter;
        const char* received;
    } cases[] = {
        {nullptr, "null"},
        {&ReportSpeed, "3"},
        {&TenTimesReportSpeed, "30"},  // re-registering replaces
        {nullptr, "null"},
    };
    // The rows run in order on one behaviour and build on each other: no converter, one, its
    // replacement, then none again. The last row shows that setting null takes a converter out.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.received);
        Events().clear();
        SetMessageArgumentConverter(kMessageParameterCollision, c.converter);
        MessageData data = MessageData::Pointer(&report, kMessageParameterCollision);
        SendMessageToObject(*behaviour, kOnCollisionEnter, data);
        // The report holds 3, so ReportSpeed gives "3" and TenTimesReportSpeed gives 10 * 3 =
        // "30".
        EXPECT_EQ(Joined(), c.received);
    }
    Destroy(go);
}
} // namespace
