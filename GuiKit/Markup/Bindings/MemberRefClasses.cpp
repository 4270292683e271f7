#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Markup/Bindings/dfDataSource.h"
#include "GuiKit/Markup/Bindings/dfMemberRef.h"
#include "GuiKit/Markup/Tweens/dfFrameClip.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

// The bindable interface, the member reference (held by value in scene data) and handle, the data source with its
// event's handler type, its bindings, then the frame clip.
void DeclareMemberRefClasses(managed::Image& image)
{
    managed::ClassBuilder<IDFBindable>(image, "", "IDFBindable", managed::kClassInterface).Members();
    managed::ClassBuilder<dfMemberRef>(image, "", "dfMemberRef", managed::kClassSerializable).Members();
    managed::DeclareScriptClasses<dfMemberHandle>(image);
    using Handler = dfDataSource::DataObjectChangedHandler;
    if (!managed::ClassOf<Handler>())
        managed::ClassBuilder<Handler>(image, "", "dfDataSource+DataObjectChangedHandler", managed::kClassSealed)
            .Parent<managed::MulticastDelegate>();
    managed::DeclareScriptClasses<dfDataSource, dfDataSourceBinding, dfRetiredBinding, dfFrameClip>(image);
}

} // namespace GuiKit
