/*
 * Tests the two-way bookkeeping between ObjectUserList and its users, which are either single
 * links or other lists. Each side stores where its counterpart sits, so a removal that moves an
 * entry must also correct the index held at the other end; most tests here provoke such moves and
 * then check both directions. The message tests send through a list while receivers unlink
 * themselves or others, and compare the order recorded in a static journal. The fixture resets
 * that journal and deletes the objects it made.
 */
#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Scene/ObjectUserList.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"

namespace
{
// An object that uses assets (one link) and is used (one list); it records
// every OnDidModifyMotion it receives.
class UserListTestObject : public Object
{
    DECLARE_OBJECT_CLASS(UserListTestObject, Object, 85)
public:
    UserListTestObject(MemLabelId label, int mode) : Object(label, mode) {}

    static void InitializeClass()
    {
        // Only this message gets a handler, which lets a test send a different one and expect
        // silence.
        RegisterMessageHandler(kClassID, kOnDidModifyMotion, &UserListTestObject::OnModified, 0);
    }
    static void OnModified(Object& receiver, int, MessageData&)
    {
        UserListTestObject& self = static_cast<UserListTestObject&>(receiver);
        // Recorded before the hook runs, so a receiver that unlinks itself or clears the list
        // still appears in the journal.
        s_Received.push_back(&self);
        if (s_OnReceive)
            s_OnReceive(self);
    }

    ObjectUserLink m_Link{this};
    ObjectUserList m_Users{this};

    // Static because the handler is a static function shared by all instances; the contents
    // therefore survive from test to test until SetUp clears them.
    static inline std::vector<UserListTestObject*> s_Received;
    static inline std::function<void(UserListTestObject&)> s_OnReceive;
};
IMPLEMENT_OBJECT_CLASS_INLINE(UserListTestObject)

scenetest::SceneTestClass<UserListTestObject> s_UserListTestObject;

class ObjectUserListTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        // The runtime has to be up first, since Make produces objects by class ID and needs the
        // class registered.
        SceneTest::SetUp();
        UserListTestObject::s_Received.clear();
        UserListTestObject::s_OnReceive = nullptr;
    }
    void TearDown() override
    {
        // A hook may hold references to locals of the test body, which are gone by now, so it is
        // dropped before any object is deleted.
        UserListTestObject::s_OnReceive = nullptr;
        // Objects go in creation order, so a list can be deleted while users are still linked to
        // it; this relies on lists and links unlinking themselves on destruction.
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    UserListTestObject* Make()
    {
        auto* object = static_cast<UserListTestObject*>(ProduceObject(UserListTestObject::kClassID, 0, kMemBaseObject, 0));
        m_Objects.push_back(object);
        return object;
    }
    std::vector<Object*> m_Objects;
};

// Every link of users points at its entry in list, and the entries at them.
void ExpectLinked(const ObjectUserList& list, const std::vector<UserListTestObject*>& users)
{
    // The order of users does not matter, as each is looked up through its own index. A failed
    // ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(users.size(), list.GetSize());
    for (UserListTestObject* user : users)
    {
        ASSERT_EQ(&list, user->m_Link.GetList());
        // An unlinked link reports -1, which would turn into a huge value in the size_t casts
        // below, so the sign is checked first.
        ASSERT_GE(user->m_Link.GetIndex(), 0);
        ASSERT_LT(static_cast<size_t>(user->m_Link.GetIndex()), list.GetSize());
        EXPECT_EQ(user, list.GetUserOwner(static_cast<size_t>(user->m_Link.GetIndex())));
    }
}
} // namespace

TEST_F(ObjectUserListTest, LinkingAppendsAndRelinkingMovesTheLink)
{
    UserListTestObject* clip = Make();
    UserListTestObject* other = Make();
    UserListTestObject* user = Make();
    EXPECT_FALSE(user->m_Link.IsLinked());
    EXPECT_EQ(-1, user->m_Link.GetIndex());

    user->m_Link.Set(clip->m_Users);
    ExpectLinked(clip->m_Users, {user});
    EXPECT_EQ(0, user->m_Link.GetIndex());

    // Set on a link already in use takes it out of the old list first; a link is in at most one
    // list at a time.
    user->m_Link.Set(other->m_Users);
    EXPECT_EQ(0u, clip->m_Users.GetSize());
    ExpectLinked(other->m_Users, {user});

    user->m_Link.Clear();
    EXPECT_FALSE(user->m_Link.IsLinked());
    EXPECT_EQ(nullptr, user->m_Link.GetList());
    EXPECT_EQ(-1, user->m_Link.GetIndex());
    EXPECT_EQ(0u, other->m_Users.GetSize());
    user->m_Link.Clear(); // unlinked: nothing
}

// The list starts as a, b, c. Clearing a fills place 0 with c, giving c, b, so the index stored in
// c's link must change from 2 to 0 while b keeps 1.
TEST_F(ObjectUserListTest, RemovingTheFirstOfThreeMovesTheLastIntoItsPlace)
{
    UserListTestObject* clip = Make();
    UserListTestObject* a = Make();
    UserListTestObject* b = Make();
    UserListTestObject* c = Make();
    a->m_Link.Set(clip->m_Users);
    b->m_Link.Set(clip->m_Users);
    c->m_Link.Set(clip->m_Users);
    a->m_Link.Clear();
    ExpectLinked(clip->m_Users, {b, c});
    EXPECT_EQ(0, c->m_Link.GetIndex());
    EXPECT_EQ(1, b->m_Link.GetIndex());
    // Removing the last needs no move.
    b->m_Link.Clear();
    ExpectLinked(clip->m_Users, {c});
}

TEST_F(ObjectUserListTest, EntriesGrowByDoubling)
{
    UserListTestObject* clip = Make();
    std::vector<size_t> capacities;
    for (int i = 0; i < 5; ++i)
    {
        Make()->m_Link.Set(clip->m_Users);
        capacities.push_back(clip->m_Users.GetCapacity());
    }
    // The capacity doubles only when the list is full: the fourth user still fits in 4, and the
    // fifth takes it to 8.
    EXPECT_EQ((std::vector<size_t>{1, 2, 4, 4, 8}), capacities);
    clip->m_Users.Clear();
    clip->m_Users.Reserve(10);
    EXPECT_GE(clip->m_Users.GetCapacity(), 10u);
}

TEST_F(ObjectUserListTest, ListsLinkedToEachOther)
{
    UserListTestObject* a = Make();
    UserListTestObject* b = Make();
    UserListTestObject* c = Make();
    // AddUser makes an entry on both sides and allows the same pair twice. Afterwards A holds B,
    // C, B, while B holds A twice and C holds A once.
    a->m_Users.AddUser(b->m_Users);
    a->m_Users.AddUser(c->m_Users);
    a->m_Users.AddUser(b->m_Users);
    ASSERT_EQ(3u, a->m_Users.GetSize());
    ASSERT_EQ(2u, b->m_Users.GetSize());
    EXPECT_EQ(b, a->m_Users.GetUserOwner(0));
    EXPECT_EQ(c, a->m_Users.GetUserOwner(1));
    EXPECT_EQ(a, b->m_Users.GetUserOwner(1));

    // B's removals move entries of A whose counterparts are B's own entries.
    b->m_Users.Clear();
    EXPECT_EQ(0u, b->m_Users.GetSize());
    EXPECT_EQ(0u, b->m_Users.GetCapacity());
    ASSERT_EQ(1u, a->m_Users.GetSize());
    EXPECT_EQ(c, a->m_Users.GetUserOwner(0));
    ASSERT_EQ(1u, c->m_Users.GetSize());
    EXPECT_EQ(a, c->m_Users.GetUserOwner(0));

    // C's entry in A moved from place 1 to place 0 when B was cleared. Clearing from C's side
    // finds it only if C's stored index followed that move.
    c->m_Users.Clear();
    EXPECT_EQ(0u, a->m_Users.GetSize());
}

TEST_F(ObjectUserListTest, ClearingUnlinksEveryUser)
{
    UserListTestObject* clip = Make();
    UserListTestObject* peer = Make();
    UserListTestObject* a = Make();
    UserListTestObject* b = Make();
    a->m_Link.Set(clip->m_Users);
    // Puts a list between two links, so that Clear meets both kinds of counterpart: the links must
    // be reset and the peer list must lose its entry.
    clip->m_Users.AddUser(peer->m_Users);
    b->m_Link.Set(clip->m_Users);
    clip->m_Users.Clear();
    EXPECT_EQ(0u, clip->m_Users.GetSize());
    EXPECT_EQ(0u, clip->m_Users.GetCapacity());
    for (UserListTestObject* user : {a, b})
    {
        EXPECT_FALSE(user->m_Link.IsLinked());
        EXPECT_EQ(-1, user->m_Link.GetIndex());
    }
    EXPECT_EQ(0u, peer->m_Users.GetSize());
}

TEST_F(ObjectUserListTest, DestroyedListsAndLinksUnlinkThemselves)
{
    UserListTestObject* clip = Make();
    UserListTestObject* user = Make();
    {
        // The scoped link takes place 0 and the user's link place 1, so the destruction at the end
        // of the block also moves the surviving entry.
        ObjectUserLink scoped(user);
        scoped.Set(clip->m_Users);
        user->m_Link.Set(clip->m_Users);
        EXPECT_EQ(2u, clip->m_Users.GetSize());
    }
    ExpectLinked(clip->m_Users, {user});
    {
        ObjectUserList scoped(nullptr);
        clip->m_Users.AddUser(scoped);
    }
    ExpectLinked(clip->m_Users, {user});
}

TEST_F(ObjectUserListTest, AListCannotUseItself)
{
    UserListTestObject* clip = Make();
    // Must exist before the call, as it has to catch the message logged by the rejected AddUser.
    LogCapture log;
    clip->m_Users.AddUser(clip->m_Users);
    EXPECT_EQ(0u, clip->m_Users.GetSize());
    EXPECT_TRUE(log.Contains("An object user list cannot be linked to itself"));
}

TEST_F(ObjectUserListTest, MessageReachesEveryUserOnceFromLastToFirst)
{
    UserListTestObject* clip = Make();
    std::vector<UserListTestObject*> users;
    for (int i = 0; i < 4; ++i)
    {
        users.push_back(Make());
        users.back()->m_Link.Set(clip->m_Users);
    }
    clip->m_Users.SendMessage(kOnDidModifyMotion);
    EXPECT_EQ((std::vector<UserListTestObject*>{users[3], users[2], users[1], users[0]}), UserListTestObject::s_Received);

    // Receivers that unlink themselves.
    UserListTestObject::s_Received.clear();
    // Going from last to first, each receiver removes the entry at the end, so nothing moves. A
    // forward walk would pull the last entry into a place already passed and miss it.
    UserListTestObject::s_OnReceive = [](UserListTestObject& self) { self.m_Link.Clear(); };
    clip->m_Users.SendMessage(kOnDidModifyMotion);
    EXPECT_EQ((std::vector<UserListTestObject*>{users[3], users[2], users[1], users[0]}), UserListTestObject::s_Received);
    EXPECT_EQ(0u, clip->m_Users.GetSize());
}

TEST_F(ObjectUserListTest, ReceiversMayUnlinkOthers)
{
    struct Case
    {
        const char* name;
        std::function<void(UserListTestObject&, std::vector<UserListTestObject*>&)> onReceive;
        std::vector<int> expected; // indices of users in receive order
    };
    // In the first case, simply moving users[3] into place 0 would give 3, 2, 1, 3. The expected
    // 3, 1, 2 fits the gap being filled by users[2], the last one not yet visited, so that visited
    // entries stay behind the walk. In the third case users[2] must likewise not be heard again
    // after users[1] goes.
    const Case cases[] = {
        // The last unlinks the first: the first is skipped and the last is not visited again.
        {"first", [](UserListTestObject& self, std::vector<UserListTestObject*>& users) {
             if (&self == users[3]) users[0]->m_Link.Clear(); }, {3, 1, 2}},
        // The last clears the whole list: nobody else hears it.
        {"all", [](UserListTestObject& self, std::vector<UserListTestObject*>& users) {
             if (&self == users[3]) users[3]->m_Link.GetList()->Clear(); }, {3}},
        // The third unlinks the last (already visited) and the second.
        {"two", [](UserListTestObject& self, std::vector<UserListTestObject*>& users) {
             if (&self == users[2]) { users[3]->m_Link.Clear(); users[1]->m_Link.Clear(); } }, {3, 2, 0}},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own list and users, because the receivers leave the links changed;
        // the objects stay alive until TearDown.
        UserListTestObject* clip = Make();
        std::vector<UserListTestObject*> users;
        for (int i = 0; i < 4; ++i)
        {
            users.push_back(Make());
            users.back()->m_Link.Set(clip->m_Users);
        }
        UserListTestObject::s_Received.clear();
        UserListTestObject::s_OnReceive = [&](UserListTestObject& self) { c.onReceive(self, users); };
        clip->m_Users.SendMessage(kOnDidModifyMotion);
        std::vector<UserListTestObject*> expected;
        for (int index : c.expected)
            expected.push_back(users[index]);
        EXPECT_EQ(expected, UserListTestObject::s_Received) << c.name;
        // The hook refers to this iteration's users vector, so it must be gone before the vector
        // is.
        UserListTestObject::s_OnReceive = nullptr;
    }
}

TEST_F(ObjectUserListTest, MessageSkipsOwnersThatDoNotHandleIt)
{
    UserListTestObject* clip = Make();
    UserListTestObject* user = Make();
    // A link may have no owner; sending has to pass over its entry. Being a local, it is destroyed
    // before TearDown deletes the list it is linked to.
    ObjectUserLink ownerless(nullptr);
    ownerless.Set(clip->m_Users);
    user->m_Link.Set(clip->m_Users);
    clip->m_Users.SendMessage(kOnDidModifyAvatar); // no handler for this one
    EXPECT_TRUE(UserListTestObject::s_Received.empty());
    clip->m_Users.SendMessage(kOnDidModifyMotion);
    EXPECT_EQ((std::vector<UserListTestObject*>{user}), UserListTestObject::s_Received);
}
