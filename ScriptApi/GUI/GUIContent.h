#pragma once

// What a control shows.

#include "ScriptApi/Rendering/Texture.h"

#include "Platform/Managed/Array.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>
#include <utility>

namespace VelmoEngine {

// What a control shows: a text, an image and a tooltip.
class GUIContent : public managed::Object
{
    VELMO_MEMBERS(GUIContent)
    VELMO_FIELDS(0, m_Text, m_Image, m_Tooltip)
    VELMO_STATIC_FIELDS(managed::kFieldPublic, none)

public:
    managed::Ref<managed::String> m_Text;
    managed::Ref<Texture> m_Image;
    managed::Ref<managed::String> m_Tooltip;

    // The empty content (empty text, no image or tooltip), made when the image is declared.
    static managed::Ref<GUIContent> none;
};

} // namespace VelmoEngine
