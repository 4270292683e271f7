/*
 * Does the work of the menu panels that does not depend on the button type. Populate in the header
 * calls CloneTemplate once per button and DeactivateTemplate only after the last one, so the
 * copies are taken from a template not yet switched off by it. MeasureSprite gives the row and
 * column layouts their item size.
 */
#include "Game/Screens/Widgets/MenuPanelBase.h"

#include "Game/Screens/ScreenTexts.h"
#include "Game/Sprites/MeshSprites/MeshSpriteBase.h"

#include "ScriptApi/Core/Debug.h"
#include "ScriptApi/Core/Object.h"

#include "Platform/Managed/Cast.h"
#include "Platform/Managed/String.h"

#include <cmath>
#include <string>

namespace Game::MenuPanelSupport {

managed::Ref<VelmoEngine::GameObject> CloneTemplate(const managed::Ref<VelmoEngine::Component>& templateItem)
{
    if (VelmoEngine::IsNone(templateItem))
        return nullptr;
    const managed::Ref<VelmoEngine::GameObject> original = templateItem->get_gameObject();
    managed::Ref<VelmoEngine::GameObject> clone =
        managed::As<VelmoEngine::GameObject>(VelmoEngine::Object::Instantiate(managed::Ref<VelmoEngine::Object>(original)));
    if (VelmoEngine::IsNone(clone))
        return nullptr;
    clone->set_name(original->get_name());
    // As siblings of the template, not children, the clones are not hidden when the template is
    // switched off.
    clone->get_transform()->set_parent(templateItem->get_transform()->get_parent());
    return clone;
}

void DeactivateTemplate(const managed::Ref<VelmoEngine::Component>& templateItem)
{
    if (VelmoEngine::IsSome(templateItem))
        templateItem->get_gameObject()->SetActive(false);
}

bool MeasureSprite(const managed::Ref<VelmoEngine::Component>& templateItem, bool vertical, float& size)
{
    if (VelmoEngine::IsNone(templateItem))
        return false;
    const managed::Ref<MeshSpriteBase> sprite = templateItem->get_gameObject()->GetComponent<MeshSpriteBase>();
    if (VelmoEngine::IsNone(sprite))
        return false;
    // The mesh's vertices, else the fitted ones it was made from.
    managed::Ref<managed::Array<VelmoEngine::Vector3>> corners = sprite->vertices;
    if (!corners || corners->GetLength() == 0)
        corners = sprite->fittedVertices;
    // A width needs two vertices and a height three, so the array must be longer than this index.
    const int32_t other = vertical ? 2 : 1;
    if (!corners || corners->GetLength() <= other)
        return false;
    const managed::Ref<VelmoEngine::Transform> frame = templateItem->get_transform();
    // Measured in world space, the size includes the scale of the template and its parents.
    // Corners at x -1.5 and 1.5 give a width of 3, in whichever order they come.
    const VelmoEngine::Vector3 first = frame->TransformPoint((*corners)[0]);
    const VelmoEngine::Vector3 second = frame->TransformPoint((*corners)[other]);
    size = vertical ? std::fabs(first.y - second.y) : std::fabs(first.x - second.x);
    return true;
}

void ReportMissingTemplate(const managed::Ref<VelmoEngine::Component>& panel)
{
    std::string text(ScreenTexts::kPanelWithoutTemplate);
    if (VelmoEngine::IsSome(panel))
        text += panel->get_gameObject()->get_name()->ToUtf8();
    VelmoEngine::Debug::LogError(managed::String::FromUtf8(text), panel);
}

} // namespace Game::MenuPanelSupport
