#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Markup/Bindings/dfMemberRef.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// The member reference and handle, the bindable interface, then the data source.
void DeclareMemberRefClasses(managed::Image& image)
{
    managed::ClassBuilder<IDFBindable>(image, "", "IDFBindable").Members();
    managed::DeclareScriptClasses<dfMemberRef, dfMemberHandle>(image);
}

} // namespace GuiKit
