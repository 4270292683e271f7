/*
 * Looks up a content's image and resets all three parts together.
 */
#include "Runtime/IMGUI/GUIContent.h"

#include "Runtime/Textures/Texture.h"

Texture* GUIContent::GetImage() const
{
    return image;
}

void GUIContent::Clear()
{
    text.Clear();
    tooltip.Clear();
    image = PPtr<Texture>();
}
