#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Tests/AnimatorTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"

namespace
{
using namespace ctrltest;

class AnimatorOverrideTest : public AnimatorTest
{
public:
    void SetUp() override
    {
        // The base comes first: it brings up the module runtime and the constant services before
        // any object is made here.
        AnimatorTest::SetUp();
        m_Source = &MakeObject<StandInController>();
        m_Source->m_Constant = &m_Constant;
        m_Override = &MakeObject<AnimatorOverrideController>();
        m_Override->SetSourceController(m_Source);
        for (AnimationClip*& clip : m_Clips)
            clip = &MakeObject<AnimationClip>();
        // Clips 3 and 4 stay out of the list, so they can serve as replacements or as an original
        // that is not played.
        m_Source->m_Clips = {m_Clips[0], m_Clips[1], m_Clips[2]};
    }

    // Takes the override as a bare instance ID, so a case can name 0 or an ID that belongs to no
    // object.
    void Pair(AnimationClip* original, SInt32 overrideID)
    {
        AnimationClipOverride pair;
        pair.m_OriginalClip = original;
        pair.m_OverrideClip = PPtr<AnimationClip>(overrideID);
        m_Override->GetClips().push_back(pair);
    }
    static SInt32 ID(AnimationClip* clip) { return clip->GetInstanceID(); }
    // Lists are compared by ID because a reference that resolves to no clip, such as 999999, still
    // shows up that way.
    static std::vector<SInt32> IDs(const AnimationClipVector& clips)
    {
        std::vector<SInt32> ids;
        for (const PPtr<AnimationClip>& clip : clips)
            ids.push_back(clip.GetInstanceID());
        return ids;
    }

    // The source only points at this constant. It outlives the source because TearDown destroys
    // the objects before the fixture's members go.
    AnimatorControllerConstant m_Constant;
    StandInController* m_Source = nullptr;
    AnimatorOverrideController* m_Override = nullptr;
    AnimationClip* m_Clips[5] = {};
};

TEST_F(AnimatorOverrideTest, PairsRewriteThePlayedAndTheDependencyLists)
{
    AnimationClip* c0 = m_Clips[0];
    AnimationClip* c1 = m_Clips[1];
    AnimationClip* c2 = m_Clips[2];
    AnimationClip* replacement = m_Clips[3];
    AnimationClip* other = m_Clips[4];
    struct Case
    {
        const char* name;
        std::vector<std::pair<AnimationClip*, SInt32>> pairs;
        // The two lists differ where an override does not resolve: the played list falls back on
        // the original, the dependency list keeps the stored ID. The pair {c2, 999999} gives a
        // played list ending in c2 and a dependency list ending in 999999.
        std::vector<SInt32> played, dependencies;
    };
    const Case cases[] = {
        {"no pairs", {}, {ID(c0), ID(c1), ID(c2)}, {ID(c0), ID(c1), ID(c2)}},
        {"one override", {{c1, ID(replacement)}}, {ID(c0), ID(replacement), ID(c2)}, {ID(c0), ID(replacement), ID(c2)}},
        {"override 0 keeps the original", {{c1, 0}}, {ID(c0), ID(c1), ID(c2)}, {ID(c0), 0, ID(c2)}},
        {"missing override keeps the original", {{c2, 999999}}, {ID(c0), ID(c1), ID(c2)}, {ID(c0), ID(c1), 999999}},
        {"first pair of an original counts", {{c0, ID(replacement)}, {c0, ID(other)}},
         {ID(replacement), ID(c1), ID(c2)}, {ID(replacement), ID(c1), ID(c2)}},
        {"original not played", {{other, ID(replacement)}}, {ID(c0), ID(c1), ID(c2)}, {ID(c0), ID(c1), ID(c2)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Override->GetClips().clear();
        for (const auto& pair : c.pairs)
            Pair(pair.first, pair.second);
        EXPECT_EQ(IDs(m_Override->GetAnimationClips()), c.played);
        EXPECT_EQ(IDs(m_Override->GetDependencyClips()), c.dependencies);
    }
}

TEST_F(AnimatorOverrideTest, WithoutSourceThereIsNothingAndARebuildEmptiesThePairs)
{
    Pair(m_Clips[0], ID(m_Clips[3]));
    EXPECT_EQ(m_Override->GetControllerConstant(), &m_Constant);
    EXPECT_EQ(m_Override->StringFromID(5), EngineString("id5"));

    m_Source->m_Constant = nullptr; // a source without constant
    // The request finds no constant to build from, returns null and empties the pairs. Capacity 0
    // shows that their storage is given back too.
    EXPECT_EQ(m_Override->GetAnimationSetBindings(), nullptr);
    EXPECT_EQ(m_Override->GetClips().size(), 0u);
    EXPECT_EQ(m_Override->GetClips().capacity(), 0u);

    m_Override->SetSourceController(PPtr<RuntimeAnimatorController>());
    // The list was emptied above, so a pair is added again; without a source there is no clip list
    // for it to rewrite.
    Pair(m_Clips[0], ID(m_Clips[3]));
    EXPECT_EQ(m_Override->GetControllerConstant(), nullptr);
    EXPECT_TRUE(m_Override->GetAnimationClips().empty());
    EXPECT_EQ(m_Override->StringFromID(5), EngineString());
    EXPECT_EQ(m_Override->GetAnimationSetBindings(), nullptr);
    EXPECT_TRUE(m_Override->GetClips().empty());
}

TEST_F(AnimatorOverrideTest, BindingsAreBuiltOnceFromTheRewrittenClipsAndLinkTheirClips)
{
    Pair(m_Clips[1], ID(m_Clips[3]));
    AnimationSetBindings* set = m_Override->GetAnimationSetBindings();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(m_Override->GetAnimationSetBindings(), set);
    EXPECT_EQ(set->animationSet->clipCount, 3u);
    // Linked with the played clips: the override's clip hears it, the replaced one does not.
    EXPECT_EQ(m_Override->GetDependencyCount(), 3u);
    EXPECT_EQ(m_Clips[1]->GetUserList().GetSize(), 0u);
    EXPECT_EQ(m_Clips[3]->GetUserList().GetSize(), 1u);

    // A clip in two slots is linked once; references that do not resolve are not linked.
    m_Source->m_Clips = {m_Clips[0], m_Clips[0], PPtr<AnimationClip>(999999)};
    // The source's list was replaced without a notice, so the links have to be redone by hand.
    m_Override->RebuildDependencies();
    EXPECT_EQ(m_Override->GetDependencyCount(), 1u);
    EXPECT_EQ(m_Clips[0]->GetUserList().GetSize(), 1u);
    EXPECT_EQ(m_Clips[3]->GetUserList().GetSize(), 0u);
}

TEST_F(AnimatorOverrideTest, ChangesOfSourceOrClipDropTheSetAndRebindTheUsers)
{
    StandInAnimatorUser& user = MakeObject<StandInAnimatorUser>();
    user.Play(*m_Override);
    // The user is linked before this call and so hears its notice. It fetches the set while
    // handling it, which fills m_LastSet.
    m_Override->PostLoad(0);
    EXPECT_TRUE(m_Override->IsLinkedToSource());
    EXPECT_EQ(user.m_Notices, 1);
    AnimationSetBindings* first = user.m_LastSet;
    ASSERT_NE(first, nullptr);

    struct Case
    {
        const char* name;
        // The lambdas capture nothing and get the fixture as an argument, so a plain function
        // pointer is enough. The fixture's members are public for this: the derived test class
        // could not reach protected ones through a base reference.
        void (*change)(AnimatorOverrideTest&);
    };
    const Case cases[] = {
        {"the source changes", [](AnimatorOverrideTest& t) { t.m_Source->NotifyUsers(kOnDidModifyAnimatorController); }},
        {"a played clip changes", [](AnimatorOverrideTest& t) { t.m_Clips[2]->ClipWasModified(); }},
    };
    int notices = user.m_Notices;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.change(*this);
        // Each change must bring exactly one notice. The count goes on from the 1 of PostLoad, so
        // the cases expect 2 and 3.
        EXPECT_EQ(user.m_Notices, ++notices);
        // The user fetched a fresh set while rebinding.
        EXPECT_NE(user.m_LastSet, nullptr);
        // The user must hold the set that the override holds now. Comparing with the earlier
        // pointer would prove nothing, as a new set may lie at the old address.
        EXPECT_EQ(m_Override->PeekAnimationSetBindings(), user.m_LastSet);
    }
}

TEST_F(AnimatorOverrideTest, LoadingAfterTheSourceIsReplacedLinksTheNewSource)
{
    StandInAnimatorUser& user = MakeObject<StandInAnimatorUser>();
    user.Play(*m_Override);
    m_Override->PostLoad(0);
    ASSERT_EQ(m_Source->GetUserList().GetSize(), 1u);

    StandInController& replacement = MakeObject<StandInController>();
    replacement.m_Constant = &m_Constant;
    m_Override->SetSourceController(&replacement);
    m_Override->PostLoad(0);
    // The link has moved: the old source loses its one user and the new source gains it.
    EXPECT_EQ(m_Source->GetUserList().GetSize(), 0u);
    EXPECT_EQ(replacement.GetUserList().GetSize(), 1u);
    EXPECT_EQ(user.m_Notices, 2);

    // The source going away tells the override, which tells its users.
    DestroyObjectChecked(&replacement);
    EXPECT_FALSE(m_Override->IsLinkedToSource());
    EXPECT_EQ(user.m_Notices, 3);
}

TEST_F(AnimatorOverrideTest, OverridesThatComeBackToThemselvesPlayNothing)
{
    AnimatorOverrideController& other = MakeObject<AnimatorOverrideController>();
    other.SetSourceController(m_Override);
    // Each of the two now has the other as its source, so a query that just followed sources would
    // go round without end.
    m_Override->SetSourceController(&other);
    m_Override->SetName("loop");
    LogCapture log;
    EXPECT_EQ(m_Override->GetControllerConstant(), nullptr);
    EXPECT_TRUE(m_Override->GetAnimationClips().empty());
    EXPECT_TRUE(other.GetDependencyClips().empty());
    EXPECT_EQ(m_Override->GetAnimationSetBindings(), nullptr);
    EXPECT_EQ(m_Override->StringFromID(1), EngineString());
    ASSERT_EQ(log.Count(), 2u); // once for each of the two
    EXPECT_NE(log.Entries()[0].message.find("overrides itself"), std::string::npos);
}

TEST_F(AnimatorOverrideTest, StoredFormKeepsTheSourceAndThePairs)
{
    Pair(m_Clips[0], ID(m_Clips[3]));
    // A pair with override 0 must survive storing as a pair of its own, which is why two pairs are
    // expected back.
    Pair(m_Clips[1], 0);
    m_Override->SetName("override");
    const dynamic_array<UInt8> bytes = WriteObjectToBytes(*m_Override);
    AnimatorOverrideController& copy = MakeObject<AnimatorOverrideController>();
    ReadObjectFromBytes(copy, bytes);
    EXPECT_EQ(std::string(copy.GetName()), "override");
    EXPECT_EQ(copy.GetSourceControllerReference().GetInstanceID(), m_Source->GetInstanceID());
    ASSERT_EQ(copy.GetClips().size(), 2u);
    EXPECT_EQ(copy.GetClips()[0].m_OriginalClip.GetInstanceID(), ID(m_Clips[0]));
    EXPECT_EQ(copy.GetClips()[0].m_OverrideClip.GetInstanceID(), ID(m_Clips[3]));
    EXPECT_EQ(copy.GetClips()[1].m_OverrideClip.GetInstanceID(), 0);
}
} // namespace
