// The program's sprite outline for 2D physics: a polygon collider's reset
// takes the outline of its game object's sprite; without a sprite it keeps
// its own fallback.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include "Classes/SpriteColliderOutline.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mesh/Sprite.h"
#include "Runtime/Mesh/SpriteRenderer.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Tests/SceneTestSupport.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Textures/Texture2D.h"

namespace spritecollideroutlinetests
{
// The tests build a game object with a half-opaque sprite, reset its polygon collider and measure
// the path that comes out. The collider knows nothing of sprites: its reset calls an installed
// global function, which finds the sprite renderer on the game object and traces the texture's
// alpha. TearDown removes that function again, since it would otherwise stay in force for later
// tests.
scenetest::SceneTestClass<Transform> s_TransformClass;
scenetest::SceneTestClass<Texture2D> s_TextureClass;
scenetest::SceneTestClass<Sprite> s_SpriteClass;
scenetest::SceneTestClass<SpriteRenderer> s_SpriteRendererClass;
scenetest::SceneTestClass<PolygonCollider2D> s_PolygonColliderClass;

class SpriteColliderOutlineTest : public scenetest::SceneTest
{
protected:
    void TearDown() override
    {
        SetCollider2DSpriteOutlineFunction(nullptr);
        // Objects are kept by instance id, so one that is already gone gives a null pointer and is
        // skipped.
        for (SInt32 id : m_Objects)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectChecked(object, true);
    }
    template<class T> T& Make()
    {
        T* object = CreateObjectFromCode<T>();
        m_Objects.push_back(object->GetInstanceID());
        return *object;
    }
    std::vector<SInt32> m_Objects;
};

TEST_F(SpriteColliderOutlineTest, PolygonColliderResetTakesTheSpriteOutline)
{
    // Without this call the reset below would keep the collider's own pentagon.
    InstallSpriteColliderOutline();
    // A 32 x 32 texture, opaque in its left half, shown at 32 pixels per unit.
    Texture2D& texture = Make<Texture2D>();
    ASSERT_TRUE(texture.InitTexture(32, 32, kTexFormatRGBA32, 0));
    UInt8* pixels = texture.GetRawImageData();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            UInt8* p = pixels + (size_t(y) * 32 + x) * 4;
            p[0] = p[1] = p[2] = 255;
            // Columns 0 to 15 are opaque and 16 to 31 clear, so the outline has to stop in the
            // middle of the texture.
            p[3] = x < 16 ? 255 : 0;
        }
    Sprite& sprite = Make<Sprite>();
    sprite.GetRenderData().texture = &texture;
    sprite.SetRect(Rectf(0, 0, 32, 32));
    // 32 pixels at 32 per unit make the sprite one unit wide and high, from -0.5 to 0.5 around its
    // centre.
    sprite.SetPixelsToUnits(32.0f);

    GameObject& go = Make<GameObject>();
    go.AttachComponent(*CreateObjectFromCode<Transform>());
    SpriteRenderer* renderer = CreateObjectFromCode<SpriteRenderer>();
    go.AttachComponent(*renderer);
    renderer->SetSprite(&sprite);
    PolygonCollider2D* collider = CreateObjectFromCode<PolygonCollider2D>();
    go.AttachComponent(*collider);
    collider->ContextualReset();

    ASSERT_EQ(collider->m_Poly.GetPathCount(), 1);
    const Polygon2D::Path& path = collider->m_Poly.GetPath(0);
    ASSERT_GE(path.size(), 4u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Vector2f& p : path)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // The left half around the centre: x from -0.5 to about 0, y from -0.5 to 0.5.
    EXPECT_NEAR(minX, -0.5f, 1e-5f);
    // The opaque part ends at column 16, which is 16 / 32 - 0.5 = 0. The outline may lie up to 0.1
    // units, about three pixels, outside it but must not cut into it.
    EXPECT_GE(maxX, 0.0f);
    EXPECT_LE(maxX, 0.1f);
    EXPECT_NEAR(minY, -0.5f, 1e-5f);
    EXPECT_NEAR(maxY, 0.5f, 1e-5f);

    // Without a sprite the collider keeps its pentagon.
    renderer->SetSprite(nullptr);
    collider->ContextualReset();
    ASSERT_EQ(collider->m_Poly.GetPathCount(), 1);
    // The same collider still held the sprite's path, so five points show that the reset replaced
    // it.
    EXPECT_EQ(collider->m_Poly.GetPath(0).size(), 5u);
}

TEST_F(SpriteColliderOutlineTest, NoSpriteRendererNoOutline)
{
    GameObject& go = Make<GameObject>();
    Polygon2D out;
    out.Clear();
    // Called directly on a bare game object, the function reports false and adds no path, which
    // tells the collider to use its fallback.
    EXPECT_FALSE(GetSpriteColliderOutline(go, out));
    EXPECT_EQ(out.GetPathCount(), 0);
}
} // namespace spritecollideroutlinetests
