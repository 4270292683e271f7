#include "ScriptApi/GUI/GUILayoutGroup.h"

namespace VelmoEngine {

void LayoutGroup::Ctor()
{
    entries = managed::New<EntryList>();
    LayoutEntry::Ctor(0.0f, 0.0f, 0.0f, 0.0f, GUIStyle::get_none());
}

managed::Ref<LayoutGroup> LayoutGroup::Create()
{
    managed::Ref<LayoutGroup> group = managed::New<LayoutGroup>();
    group->Ctor();
    return group;
}

void LayoutGroup::Add(managed::Ref<LayoutEntry> entry)
{
    entries->Add(std::move(entry));
}

managed::Ref<LayoutEntry> LayoutGroup::NextEntry()
{
    return nullptr;
}

void LayoutGroup::CalcWidth() {}
void LayoutGroup::CalcHeight() {}

void LayoutGroup::ArrangeHorizontal(float x, float width)
{
    LayoutEntry::ArrangeHorizontal(x, width);
}

void LayoutGroup::ArrangeVertical(float y, float height)
{
    LayoutEntry::ArrangeVertical(y, height);
}

void LayoutGroup::ApplyStyle(managed::Ref<GUIStyle> groupStyle)
{
    LayoutEntry::ApplyStyle(std::move(groupStyle));
}

void LayoutGroup::ApplyOptions(managed::Ref<GUILayoutOptionArray> options)
{
    LayoutEntry::ApplyOptions(std::move(options));
}

managed::Ref<managed::String> LayoutGroup::ToString()
{
    return LayoutEntry::ToString();
}

} // namespace VelmoEngine
