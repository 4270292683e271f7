/*
 * Finds the sprite a game object draws, traces it into a polygon and gives 2D physics that lookup
 * as a function pointer.
 */
#include "Classes/SpriteColliderOutline.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/Polygon2D.h"
#include "Runtime/Mesh/Sprite.h"
#include "Runtime/Mesh/SpriteRenderer.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"

bool GetSpriteColliderOutline(GameObject& gameObject, Polygon2D& out)
{
    SpriteRenderer* renderer = gameObject.QueryComponent<SpriteRenderer>();
    Sprite* sprite = renderer != nullptr ? renderer->GetSprite().Dereference() : nullptr;
    // A missing renderer and an unset sprite end alike, with out left untouched.
    if (sprite == nullptr)
        return false;
    GenerateFromSprite(out, *sprite, Vector2f(0.0f, 0.0f), 0.25f, 200, true);
    return out.GetPathCount() > 0;
}

void InstallSpriteColliderOutline() { SetCollider2DSpriteOutlineFunction(&GetSpriteColliderOutline); }
