// The renderer-or-mesh bounds slot: without a provider the callers' fallback
// (false, a zero box); with one, its answer, and a zero box when it declines.
#include <gtest/gtest.h>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/RendererOrMeshBounds.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"

namespace rendererormeshboundstests
{
bool s_Answer = false;

bool Provider(GameObject&, AABB& bounds)
{
    // Writes even when declining: the slot must not hand that on.
    bounds = AABB(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.5f, 0.25f, 1.0f));
    return s_Answer;
}

class RendererOrMeshBoundsTest : public scenetest::SceneTest
{
protected:
    void TearDown() override { SetRendererOrMeshBoundsFunction(nullptr); }
};

TEST_F(RendererOrMeshBoundsTest, FallbackAndProviderAnswers)
{
    GameObject* go = CreateObjectFromCode<GameObject>();
    const AABB zero(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    const AABB provided(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.5f, 0.25f, 1.0f));
    struct Case
    {
        const char* name;
        RendererOrMeshBoundsFunction provider;
        bool answer;
        GameObject* gameObject;
        bool expect;
        AABB expectBounds;
    };
    const Case cases[] = {
        {"no provider", nullptr, true, go, false, zero},
        {"provider answers", &Provider, true, go, true, provided},
        {"provider declines", &Provider, false, go, false, zero},
        {"no game object", &Provider, true, nullptr, false, zero},
    };
    for (const Case& c : cases)
    {
        SetRendererOrMeshBoundsFunction(c.provider);
        s_Answer = c.answer;
        AABB bounds(Vector3f(7.0f, 7.0f, 7.0f), Vector3f(7.0f, 7.0f, 7.0f));
        EXPECT_EQ(CalculateLocalAABBFromRendererOrMesh(c.gameObject, bounds), c.expect) << c.name;
        EXPECT_EQ(bounds, c.expectBounds) << c.name;
    }
    DestroyObjectChecked(go);
}
} // namespace rendererormeshboundstests
