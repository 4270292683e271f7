/*
 * Checks how a message finds its handlers on the components of a game object. A process-wide
 * registry numbers the messages and keeps, per class and message, whether there is something to
 * call; sending to a game object goes through its components and skips those without a handler.
 * The test components write each call into a shared journal, which tests clear just before sending
 * so that only the delivery under test is compared. The registry is finalised once and shared by
 * the tests, so a test that changes it has to put it back.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Core/Tests/GameObjectTestSupport.h"

using gotest::CountInJournal;
using gotest::GameObjectTest;

typedef GameObjectTest MessageTest;

TEST_F(MessageTest, IdentifiersAreAlphabeticalPositions)
{
    const MessageHandlerRegistry& registry = GetMessageHandlers();
    // The ids are positions in the sorted list of names, so registering a new message shifts every
    // id after it, and the numbers below must then be updated.
    EXPECT_EQ(0, kForceRecreateCollider.messageID);
    EXPECT_EQ(1, kOnAnimatorIK.messageID);
    EXPECT_EQ(17, kOnDidAddComponent.messageID);
    EXPECT_EQ(31, kOnLayersChanged.messageID);
    EXPECT_EQ(44, kOnTransformChanged.messageID);
    EXPECT_EQ(54, kShiftLightmapIndex.messageID);
    // This identifier exists but was never registered, so it keeps -1 and is not among the 55
    // counted messages, whose ids run from 0 to 54.
    EXPECT_EQ(-1, kOnDestroyedComponent.messageID);
    EXPECT_EQ(55, registry.GetMessageCount());
    // The comparison is strict, so it rules out duplicate names as well as a wrong order.
    for (int id = 1; id < registry.GetMessageCount(); ++id)
        EXPECT_LT(std::strcmp(registry.GetMessageName(id - 1), registry.GetMessageName(id)), 0) << id;
    EXPECT_EQ(-1, registry.MessageNameToID("OnDestroyedComponent"));
    EXPECT_EQ(54, registry.MessageNameToID("ShiftLightmapIndex"));

    MessageIdentifier record = registry.GetMessageIdentifier(kOnServerInitialized.messageID);
    EXPECT_STREQ("NetworkPlayer", record.parameterTypeName);
    EXPECT_EQ(kMessageParameterInt, record.parameterKind);
    EXPECT_EQ(MessageIdentifier::kSendToScripts, record.options);
    EXPECT_EQ(5, registry.GetMessageIdentifier(kOnPreCull.messageID).options);
    EXPECT_EQ(4, registry.GetMessageIdentifier(kOnDidVelocityChange.messageID).options);
    EXPECT_EQ(56, registry.GetMessageParameterKind(kOnTriggerEnter.messageID));
    // 55 is one past the last id; the lookup answers with a record whose id is -1 instead of
    // reading beyond the table.
    EXPECT_EQ(-1, registry.GetMessageIdentifier(55).messageID);
}

TEST_F(MessageTest, SupportBitsFollowInheritanceWithOwnHandlerWinning)
{
    const MessageHandlerRegistry& registry = GetMessageHandlers();
    const int base = MessageTestComponent::kClassID;
    const int derived = DerivedMessageTestComponent::kClassID;
    EXPECT_TRUE(registry.HasHandler(base, kOnLayersChanged.messageID));
    EXPECT_TRUE(registry.HasHandler(derived, kOnDidAddComponent.messageID)); // inherited
    EXPECT_TRUE(registry.HasHandler(derived, kOnLayersChanged.messageID));
    EXPECT_FALSE(registry.HasHandler(base, kOnBecameVisible.messageID));
    EXPECT_FALSE(registry.HasHandler(Component::kClassID, kOnLayersChanged.messageID));
    // Out of range never reads another message's bits.
    EXPECT_FALSE(registry.HasHandler(registry.GetClassCount() + base, kOnLayersChanged.messageID));
    EXPECT_FALSE(registry.HasHandler(-1, 0));

    GameObject* go = MakeGameObject("Node");
    go->AttachComponent(*MakeComponent<MessageTestComponent>());
    go->AttachComponent(*MakeComponent<DerivedMessageTestComponent>());
    gotest::Journal().clear();
    MessageData data;
    go->SendMessageAny(kOnLayersChanged, data);
    // The derived component contributes a single line: its own handler replaces the inherited one
    // and does not run in addition to it. The lines follow the order in which the components were
    // attached.
    EXPECT_EQ((std::vector<std::string>{"OnLayersChanged Node", "Derived OnLayersChanged Node"}), gotest::Journal());
}

TEST_F(MessageTest, HandlerBitSwitchesOneClassOffAndOnAgain)
{
    MessageHandlerRegistry& registry = GetMessageHandlers();
    const int base = MessageTestComponent::kClassID;
    const int derived = DerivedMessageTestComponent::kClassID;
    const int message = kOnLayersChanged.messageID;
    GameObject* go = MakeGameObject("Switched");
    go->AttachComponent(*MakeComponent<MessageTestComponent>());
    go->AttachComponent(*MakeComponent<DerivedMessageTestComponent>());

    // This changes the shared registry, not a copy. The bit is switched on again below because
    // other tests in this file expect MessageTestComponent to handle OnLayersChanged. The checks
    // in between are EXPECTs, which do not leave the test on failure, so the restoring call is
    // still reached.
    registry.SetHandlerBit(base, message, false);
    EXPECT_FALSE(registry.HasHandler(base, message));
    EXPECT_TRUE(registry.HasHandler(derived, message)); // one class only
    gotest::Journal().clear();
    MessageData data;
    go->SendMessageAny(kOnLayersChanged, data);
    EXPECT_EQ((std::vector<std::string>{"Derived OnLayersChanged Switched"}), gotest::Journal());
    registry.SetHandlerBit(base, message, true);
    EXPECT_TRUE(registry.HasHandler(base, message));

    // A class with nothing to call stays off; out of range does nothing.
    registry.SetHandlerBit(Component::kClassID, message, true);
    EXPECT_FALSE(registry.HasHandler(Component::kClassID, message));
    registry.SetHandlerBit(-1, message, true);
    registry.SetHandlerBit(base, registry.GetMessageCount(), false);
    EXPECT_TRUE(registry.HasHandler(base, message));
}

TEST_F(MessageTest, ParameterKindMismatchIsReportedAndExcluded)
{
    // Parameter kinds are compared while the registry is finalised, which happens once per
    // process, so the report is looked up in the log saved at that time and not in a LogCapture
    // opened here.
    const gotest::RuntimeState& state = gotest::EnsureGameObjectRuntime();
    EXPECT_NE(std::string::npos,
              state.finalizeLog.find("The message: OnTriggerEnter in the class with classID: 173 uses a parameter type that is "
                                     "different from the message's parameter type: 100000 != 56."));
    const MessageHandlerRegistry& registry = GetMessageHandlers();
    EXPECT_FALSE(registry.HasHandler(MismatchTestComponent::kClassID, kOnTriggerEnter.messageID));
    // Only the mismatching pair of class and message is dropped; the other handler of the same
    // class stays registered.
    EXPECT_TRUE(registry.HasHandler(MismatchTestComponent::kClassID, kOnTriggerExit.messageID));

    GameObject* go = MakeGameObject("Trigger");
    go->AttachComponent(*MakeComponent<MismatchTestComponent>());
    gotest::Journal().clear();
    // The data carries kind 56, the kind registered for OnTriggerEnter, so the missing journal
    // line is due to the excluded handler and not to the data sent.
    MessageData data = MessageData::Pointer(nullptr, 56);
    go->SendMessageAny(kOnTriggerEnter, data);
    go->SendMessageAny(kOnTriggerExit, data);
    EXPECT_EQ((std::vector<std::string>{"Mismatch OnTriggerExit"}), gotest::Journal());
}

TEST_F(MessageTest, GeneralHandlerGetsOnlyScriptMessages)
{
    const MessageHandlerRegistry& registry = GetMessageHandlers();
    const int cls = GeneralHandlerTestComponent::kClassID;
    // A general handler sets the bit for script messages without regard to what a single component
    // would accept. WillHandleMessage then asks the component too, which is why OnApplicationQuit
    // has its bit here and is still answered with no below.
    EXPECT_TRUE(registry.HasHandler(cls, kOnBecameVisible.messageID));
    EXPECT_TRUE(registry.HasHandler(cls, kOnApplicationQuit.messageID));
    EXPECT_FALSE(registry.HasHandler(cls, kOnTransformChanged.messageID)); // engine-only

    GameObject* go = MakeGameObject("Script");
    go->AttachComponent(*MakeComponent<GeneralHandlerTestComponent>());
    EXPECT_TRUE(go->WillHandleMessage(kOnBecameVisible));
    EXPECT_FALSE(go->WillHandleMessage(kOnApplicationQuit)); // the can-handle answer says no
    EXPECT_FALSE(go->WillHandleMessage(kOnTransformChanged));

    gotest::Journal().clear();
    MessageData data;
    go->SendMessageAny(kOnBecameVisible, data);
    MessageData changed = MessageData::Int(1);
    go->SendMessageAny(kOnTransformChanged, changed);
    EXPECT_EQ((std::vector<std::string>{"General OnBecameVisible"}), gotest::Journal());
}

TEST_F(MessageTest, ComponentAddedDuringDeliveryReceivesTheMessage)
{
    GameObject* go = MakeGameObject("Growing");
    auto* first = MakeComponent<MessageTestComponent>();
    go->AttachComponent(*first);
    // Static so that the lambda can use it without a capture. It is reset on the next line because
    // a static keeps its value when the test is repeated in one process.
    static MessageTestComponent* s_Added;
    s_Added = nullptr;
    first->m_OnTransformChanged = [](MessageTestComponent& self) {
        // The hook removes itself first, so a further delivery to this component would not attach
        // yet another one.
        self.m_OnTransformChanged = nullptr;
        s_Added = static_cast<MessageTestComponent*>(ProduceObject(MessageTestComponent::kClassID, 0, kMemBaseObject, 0));
        self.GetGameObject()->AttachComponent(*s_Added);
    };
    MessageData data = MessageData::Int(0x2B);
    go->SendMessageAny(kOnTransformChanged, data);
    ASSERT_NE(nullptr, s_Added);
    EXPECT_EQ(1, first->m_TransformChangedSeen);
    // The component attached in the middle of the delivery is still reached by the same pass, with
    // the same data, while the first one is not called again. The sending loop therefore must not
    // rely on a component count taken before it started.
    EXPECT_EQ(1, s_Added->m_TransformChangedSeen);
    EXPECT_EQ(0x2B, s_Added->m_LastTransformChange);
    // This component was produced directly by the test, which therefore disposes of it. It is
    // detached first so that the game object is not left holding a pointer to a deleted component.
    go->RemoveComponentAtIndex(go->GetComponentIndex(s_Added));
    DeleteObject(s_Added);
}

TEST_F(MessageTest, SendToOneObjectAndUnattachedComponent)
{
    auto* loose = MakeComponent<MessageTestComponent>();
    MessageData data = MessageData::Int(7);
    // SendMessageToObject addresses the component itself and needs no game object, whereas the
    // component's own SendMessageAny goes through the game object it is attached to. Hence the
    // count stays at 1 until the attachment below, after which the same call raises it to 2.
    SendMessageToObject(*loose, kOnTransformChanged, data);
    EXPECT_EQ(7, loose->m_LastTransformChange);
    loose->SendMessageAny(kOnTransformChanged, data); // unattached: nothing
    EXPECT_EQ(1, loose->m_TransformChangedSeen);

    GameObject* go = MakeGameObject("G");
    go->AttachComponent(*loose);
    loose->SendMessageAny(kOnTransformChanged, data);
    EXPECT_EQ(2, loose->m_TransformChangedSeen);
}

TEST_F(MessageTest, UnregisteredMessageIsNotSent)
{
    GameObject* go = MakeGameObject("G");
    go->AttachComponent(*MakeComponent<MessageTestComponent>());
    gotest::Journal().clear();
    // Opened after the component is attached, so the single entry expected below can only come
    // from the send, which reports the unregistered message and calls nobody.
    LogCapture log;
    MessageData data;
    go->SendMessageAny(kOnDestroyedComponent, data);
    EXPECT_TRUE(gotest::Journal().empty());
    EXPECT_EQ(1u, log.Count());
}

TEST_F(MessageTest, RegistrationsAfterFinalisationAreRefused)
{
    LogCapture log;
    RegisterMessageHandler(MessageTestComponent::kClassID, kOnBecameVisible, &MessageTestComponent::OnLayersChanged, 0);
    FinalizeMessageHandlers(); // a second finalisation keeps the registry
    EXPECT_EQ(1u, log.Count());
    // Neither call may alter the table: the late pair stays off, and a handler registered in time
    // stays on.
    EXPECT_FALSE(GetMessageHandlers().HasHandler(MessageTestComponent::kClassID, kOnBecameVisible.messageID));
    EXPECT_TRUE(GetMessageHandlers().HasHandler(MessageTestComponent::kClassID, kOnLayersChanged.messageID));
}

TEST(MessageData, ValuesRoundTripThroughThePointerSizedWord)
{
    static_assert(sizeof(MessageData::data) == sizeof(void*), "the data word holds pointers");
    // A negative value shows that the sign survives the way into the wider, pointer-sized word and
    // back.
    EXPECT_EQ(-5, MessageData::Int(-5).GetInt());
    EXPECT_EQ(kMessageParameterInt, MessageData::Int(1).kind);
    EXPECT_TRUE(MessageData::Bool(true).GetBool());
    EXPECT_EQ(1u, MessageData::Bool(true).data);
    EXPECT_FLOAT_EQ(2.5f, MessageData::Float(2.5f).GetFloat());
    int value = 0;
    MessageData pointer = MessageData::Pointer(&value, kMessageParameterVelocity);
    EXPECT_EQ(&value, pointer.GetPointer<int>());
}
