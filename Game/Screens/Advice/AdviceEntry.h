#pragma once
// One advice window's content, set up in the scene: the objects shown with it, its texts and its picture.

#include "Game/Screens/Advice/AdviceKind.h"
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"
#include "Game/Sprites/MeshSprites/MeshTextSprite.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Math/Quaternion.h"
#include "ScriptApi/Math/Vector.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/MemberLists.h"
#include "Platform/Managed/Object.h"

namespace Game {

class AdviceEntry final : public managed::Object
{
    VELMO_MEMBERS(AdviceEntry)
    VELMO_FIELDS(managed::kFieldPublic, objects, title, caption, body, picture, entryKind)

public:
    using ObjectArray = managed::Array<managed::Ref<VelmoEngine::GameObject>>;

    AdviceEntry() = default;

    managed::Ref<ObjectArray> objects;
    managed::Ref<MeshTextSprite> title;
    managed::Ref<MeshTextSprite> caption;
    managed::Ref<MeshTextSprite> body;
    managed::Ref<MeshSpriteBase> picture;
    AdviceKind entryKind = AdviceKind::Question;
};

// An advice object's local pose as the scene had it at start-up.
class AdviceObjTransform final : public managed::Object
{
    VELMO_MEMBERS(AdviceObjTransform)
    VELMO_FIELDS(0, localPosition, localScale, localRotation)

public:
    AdviceObjTransform() = default;

    VelmoEngine::Vector3 localPosition;
    VelmoEngine::Vector3 localScale;
    VelmoEngine::Quaternion localRotation;
};

} // namespace Game
