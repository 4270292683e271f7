#include "ScriptApi/GUI/GUIScrollGroup.h"

namespace VelmoEngine {

using managed::Ref;

void ScrollLayoutGroup::Ctor()
{
    allowHorizontalScroll = true;
    allowVerticalScroll = true;
    LayoutGroup::Ctor();
}

Ref<ScrollLayoutGroup> ScrollLayoutGroup::Create()
{
    Ref<ScrollLayoutGroup> group = managed::New<ScrollLayoutGroup>();
    group->Ctor();
    return group;
}

void ScrollLayoutGroup::CalcWidth() { LayoutGroup::CalcWidth(); }
void ScrollLayoutGroup::ArrangeHorizontal(float x, float width) { LayoutGroup::ArrangeHorizontal(x, width); }
void ScrollLayoutGroup::CalcHeight() { LayoutGroup::CalcHeight(); }
void ScrollLayoutGroup::ArrangeVertical(float y, float height) { LayoutGroup::ArrangeVertical(y, height); }

} // namespace VelmoEngine
