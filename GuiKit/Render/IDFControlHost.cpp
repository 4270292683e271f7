#include "GuiKit/Render/IDFControlHost.h"

#include "GuiKit/Controls/dfControl.h"

#include "ScriptApi/Core/GameObject.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

void DeclareControlHost(managed::Image& image)
{
    // Both the base control's group and the root's ask for it; the first declares it.
    if (image.FindClass("", "IDFControlHost") != nullptr)
        return;
    using H = IDFControlHost;
    managed::ClassBuilder<H>(image, "", "IDFControlHost", managed::kClassInterface)
        .Method<managed::Ref<dfControl>(managed::Ref<managed::Type>), &H::AddControl>("AddControl")
        .Method<void(managed::Ref<dfControl>), &H::AddControl>("AddControl")
        .Method<&H::AddPrefab>("AddPrefab");
}

} // namespace GuiKit
