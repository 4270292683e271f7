#pragma once
// Small pieces the text controls (label, list box, text box, progress bar) share.

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Controls/dfPropertyCompare.h"
#include "GuiKit/Controls/dfNineSliceSprite.h"
#include "GuiKit/Controls/dfSprite.h"
#include "GuiKit/Render/dfFontRendererBase.h"
#include "ScriptApi/Math/Color.h"
#include "Platform/Managed/String.h"

#include <initializer_list>
#include <span>
#include <string_view>

namespace GuiKit::TextControls {

using GuiKit::SameColor;
using GuiKit::SameText;

inline bool IsEmpty(const managed::Ref<managed::String>& text) { return !text || text->GetLength() == 0; }

inline std::u16string_view Chars(const managed::Ref<managed::String>& text)
{
    return text ? std::u16string_view(text->GetChars()) : std::u16string_view();
}


// An item with any border is drawn nine-sliced, any other as one quad.
inline void DrawItem(const managed::Ref<dfRenderData>& buffer, const dfSprite::RenderOptions& options)
{
    const managed::Ref<VelmoEngine::RectOffset>& border = options.SpriteInfo->Border;
    if (border && (border->get_horizontal() > 0 || border->get_vertical() > 0))
        dfNineSliceSprite::RenderSprite(buffer, options);
    else
        dfSprite::RenderSprite(buffer, options);
}

// An observer message by one of the kit's names: to the control's own game object, or up the hierarchy.
inline bool SignalOwn(dfControl& control, std::string_view message, std::initializer_list<managed::Value> args)
{
    return control.Signal(managed::String::FromUtf8(message), std::span<const managed::Value>(args.begin(), args.size()));
}
inline bool SignalUp(dfControl& control, std::string_view message, std::initializer_list<managed::Value> args)
{
    return control.SignalHierarchy(managed::String::FromUtf8(message),
                                   std::span<const managed::Value>(args.begin(), args.size()));
}
inline managed::Value ObjectValue(managed::Ref<managed::Object> value) { return managed::Value::FromObject(std::move(value)); }

} // namespace GuiKit::TextControls
