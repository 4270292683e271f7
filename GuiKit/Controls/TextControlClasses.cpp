#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Controls/IDFMultiBufferControl.h"
#include "GuiKit/Controls/dfLabel.h"
#include "GuiKit/Controls/dfListbox.h"
#include "GuiKit/Controls/dfProgressBar.h"
#include "GuiKit/Controls/dfTextbox.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

// Label, list box, text box and progress bar, after the multi-buffer interface they implement.
void DeclareTextControls(managed::Image& image)
{
    managed::ClassBuilder<IDFMultiBufferControl>(image, "", "IDFMultiBufferControl").Members();
    // The text events' handler type (the sprite's name event shares it).
    if (!managed::ClassOf<dfPropertyChangedEventHandler<managed::Ref<managed::String>>>())
        managed::ClassBuilder<dfPropertyChangedEventHandler<managed::Ref<managed::String>>>(
            image, "", "dfPropertyChangedEventHandler`1[System.String]", managed::kClassSealed)
            .Parent<managed::MulticastDelegate>();
    managed::DeclareScriptClasses<dfLabel, dfListbox, dfTextbox, dfProgressBar>(image);
}

} // namespace GuiKit
