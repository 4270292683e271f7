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
    managed::ClassBuilder<H>(image, "", "IDFControlHost", managed::kClassInterface).Members();
}

} // namespace GuiKit
