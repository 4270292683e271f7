#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Controls/IDFMultiBufferControl.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

// Label, list box, text box and progress bar, after the multi-buffer interface they implement.
void DeclareTextControls(managed::Image& image)
{
    managed::ClassBuilder<IDFMultiBufferControl>(image, "", "IDFMultiBufferControl")
        .Method<&IDFMultiBufferControl::RenderBuffers>("RenderBuffers");
}

} // namespace GuiKit
