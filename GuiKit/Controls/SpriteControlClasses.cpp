#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Controls/dfDownloadSprite.h"
#include "GuiKit/Controls/dfInteractiveBase.h"
#include "GuiKit/Controls/dfNineSliceSprite.h"
#include "GuiKit/Controls/dfRadialFillSprite.h"
#include "GuiKit/Controls/dfResizeHandle.h"
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/Controls/dfTextureSprite.h"
#include "GuiKit/Controls/dfTileSprite.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Delegate.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

namespace spriteclasses {

// A handler type another group may declare too: whoever comes first declares it.
template <class D>
void DeclareSpriteHandler(managed::Image& image, const char* name)
{
    if (!managed::ClassOf<D>())
        managed::ClassBuilder<D>(image, "", name, managed::kClassSealed).template Parent<managed::MulticastDelegate>();
}

} // namespace spriteclasses

// Sprites of every kind, the interactive base and the resize handle; the nested types first, as the classes'
// members name them.
void DeclareSpriteControls(managed::Image& image)
{
    spriteclasses::DeclareSpriteHandler<dfSprite::SpriteNameHandler>(image, "dfPropertyChangedEventHandler`1[System.String]");
    spriteclasses::DeclareSpriteHandler<dfTextureSprite::TextureEvent::Handler>(image,
                                                                 "dfPropertyChangedEventHandler`1[VelmoEngine.Texture]");
    dfSprite::DeclareRenderOptions(image);
    dfResizeHandle::DeclareEdge(image);
    managed::DeclareScriptClasses<dfSprite, dfNineSliceSprite, dfRadialFillSprite, dfTileSprite, dfTextureSprite,
                                  dfDownloadSprite, dfInteractiveBase, dfResizeHandle>(image);
}

} // namespace GuiKit
