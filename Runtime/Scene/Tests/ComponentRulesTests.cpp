/*
 * Checks the rule tables that say which components a class needs, which it cannot share an object
 * with, and which may appear more than once. The first tests query the tables directly by class
 * ID, including IDs that have no rules. The last two go through the shared scene hooks, by which a
 * game object reaches the conflict rules, and check that removing the rule hooks leaves the
 * transform hooks working. Since those hooks are shared, the test that removes them has to put
 * them back.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/BaseClasses/SceneHooks.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Scene/ComponentRules.h"
#include "Runtime/Scene/GameObjectUtility.h"
#include "Runtime/Scene/SceneHooksInstall.h"
#include "Runtime/Scene/Tests/StandInComponents.h"
#include "Runtime/Scene/Transform.h"

namespace
{
static scenetest::SceneTestClass<Transform> s_RulesTransform;

// Copied into a standard vector, so that results can be compared with the expected lists. Equality
// covers order too, so each expected list must be in the sorted order.
std::vector<SInt32> ToVector(const dynamic_array<SInt32>& list) { return std::vector<SInt32>(list.begin(), list.end()); }

class ComponentRulesTest : public scenetest::SceneTest
{
};

TEST_F(ComponentRulesTest, RequirementsAreExpandedToDerivedClassesAndSorted)
{
    struct Case
    {
        int classID;
        std::vector<SInt32> expected;
    };
    // Some rows have no rule of their own and show what a base class passes down, such as
    // HingeJoint needing a Rigidbody. Classes without requirements and the IDs -1 and 5000 give an
    // empty list rather than an error.
    const Case cases[] = {
        {TextMesh::kClassID, {Transform::kClassID, MeshRenderer::kClassID}},
        {HingeJoint::kClassID, {Rigidbody::kClassID}},                 // from Joint
        {BoxCollider::kClassID, {Transform::kClassID}},                 // from Collider
        {Joint2D::kClassID, {Transform::kClassID, Rigidbody2D::kClassID}},
        {AudioLowPassFilter::kClassID, {AudioBehaviour::kClassID}},
        {MeshRenderer::kClassID, {Transform::kClassID}},                // from Renderer
        {Camera::kClassID, {Transform::kClassID}},
        {Transform::kClassID, {}},
        {GameObject::kClassID, {}},
        {-1, {}},
        {5000, {}},
    };
    // The class ID is added to the message because a failure in a loop would not otherwise show
    // which row it came from.
    for (const Case& c : cases)
        EXPECT_EQ(ToVector(GetComponentRequirements(c.classID)), c.expected) << "class " << c.classID;
}

TEST_F(ComponentRulesTest, ConflictsAreExpandedToDerivedClassesAndSorted)
{
    // The class asked about inherits its base's conflicts, but the answer names base classes:
    // Collider2D is listed, CircleCollider2D is not.
    EXPECT_EQ(ToVector(GetComponentConflicts(HingeJoint::kClassID)),
              (std::vector<SInt32>{Rigidbody2D::kClassID, Collider2D::kClassID, Joint2D::kClassID}));
    EXPECT_EQ(ToVector(GetComponentConflicts(CircleCollider2D::kClassID)),
              (std::vector<SInt32>{Rigidbody::kClassID, Collider::kClassID, Joint::kClassID, ConstantForce::kClassID}));
    // This conflict holds in both directions: SpriteRenderer lists MeshRenderer, and the next
    // check finds the reverse.
    EXPECT_EQ(ToVector(GetComponentConflicts(SpriteRenderer::kClassID)),
              (std::vector<SInt32>{MeshRenderer::kClassID, MeshFilter::kClassID}));
    EXPECT_EQ(ToVector(GetComponentConflicts(MeshRenderer::kClassID)), (std::vector<SInt32>{SpriteRenderer::kClassID}));
    EXPECT_TRUE(GetComponentConflicts(Transform::kClassID).empty());
}

TEST_F(ComponentRulesTest, MultipleInclusionIsForExactClassesOnly)
{
    // Unlike requirements and conflicts, this permission is not passed between a base class and
    // its subclasses. BoxCollider has it and Collider does not, so a new subclass needs an entry
    // of its own.
    EXPECT_TRUE(DoesComponentAllowMultipleInclusion(BoxCollider::kClassID));
    EXPECT_TRUE(DoesComponentAllowMultipleInclusion(HingeJoint::kClassID));
    EXPECT_TRUE(DoesComponentAllowMultipleInclusion(AudioSource::kClassID));
    EXPECT_TRUE(DoesComponentAllowMultipleInclusion(MonoBehaviour::kClassID));
    EXPECT_FALSE(DoesComponentAllowMultipleInclusion(Collider::kClassID));  // only its listed subclasses
    EXPECT_FALSE(DoesComponentAllowMultipleInclusion(Rigidbody::kClassID));
    EXPECT_FALSE(DoesComponentAllowMultipleInclusion(AudioListener::kClassID));
    EXPECT_FALSE(DoesComponentAllowMultipleInclusion(-1));
}

TEST_F(ComponentRulesTest, GameObjectFindsConflictsThroughTheInstalledHook)
{
    dynamic_array<SInt32> installed(kMemTempAlloc);
    GetSceneHooks().GetConflictingClasses(HingeJoint::kClassID, installed);
    // Confirms that the hook is installed; with an empty list the search below could find no
    // conflict at all.
    ASSERT_FALSE(installed.empty());
    GameObject* go = CreateGameObject("Body", "Rigidbody2D", nullptr);
    ASSERT_NE(go, nullptr);
    Component* body2D = go->QueryComponent(Rigidbody2D::kClassID);
    // HingeJoint's conflict list contains Rigidbody2D, so the search returns that very component.
    // MeshRenderer conflicts only with SpriteRenderer, which this object lacks, so the result is
    // null.
    EXPECT_EQ(go->FindConflictingComponent(HingeJoint::kClassID), body2D);
    EXPECT_EQ(go->FindConflictingComponent(MeshRenderer::kClassID), nullptr);

    scenetest::DeleteGameObjectForTest(go);
}

TEST_F(ComponentRulesTest, InstallingTwiceAndUninstallingKeepsOtherHooks)
{
    GameObject* parent = CreateGameObject("Parent", "Transform", nullptr);
    GameObject* child = CreateGameObject("Child", "Transform", nullptr);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(child, nullptr);
    Transform* parentTransform = parent->QueryComponent<Transform>();
    Transform* childTransform = child->QueryComponent<Transform>();
    childTransform->SetParent(parentTransform);

    // A repeated install must not disturb hooks that belong to others, so the transform parent
    // lookup still has to work.
    InstallComponentRuleHooks();
    EXPECT_EQ(GetSceneHooks().GetTransformParent(*childTransform), parentTransform);
    // From here the rule hooks fall back to doing nothing: no conflicts are reported and no
    // component is added. The child lookup is not one of them and still answers.
    UninstallComponentRuleHooks();
    dynamic_array<SInt32> conflicts(kMemTempAlloc);
    GetSceneHooks().GetConflictingClasses(HingeJoint::kClassID, conflicts);
    EXPECT_TRUE(conflicts.empty());
    EXPECT_EQ(GetSceneHooks().AddComponentForClass(*parent, MeshRenderer::kClassID), nullptr);
    EXPECT_EQ(GetSceneHooks().GetTransformChild(*parentTransform, 0), childTransform);
    // Puts the shared hooks back for the tests that follow. The checks since the uninstall are all
    // EXPECT, which does not leave the test on failure, so this line is still reached.
    InstallComponentRuleHooks();

    scenetest::DeleteGameObjectForTest(parent);
}
} // namespace
