#include "ScriptApi/GUI/GUI.h"

namespace VelmoEngine {

int32_t GUI::Toolbar(Rect position, int32_t selected, Texts texts) { return selected; }
int32_t GUI::Toolbar(Rect position, int32_t selected, Images images) { return selected; }
int32_t GUI::Toolbar(Rect position, int32_t selected, Contents contents) { return selected; }
int32_t GUI::Toolbar(Rect position, int32_t selected, Texts texts, Style style) { return selected; }
int32_t GUI::Toolbar(Rect position, int32_t selected, Images images, Style style) { return selected; }
int32_t GUI::Toolbar(Rect position, int32_t selected, Contents contents, Style style) { return selected; }
int32_t GUI::SelectionGrid(Rect position, int32_t selected, Texts texts, int32_t xCount) { return selected; }
int32_t GUI::SelectionGrid(Rect position, int32_t selected, Images images, int32_t xCount) { return selected; }
int32_t GUI::SelectionGrid(Rect position, int32_t selected, Contents contents, int32_t xCount) { return selected; }
int32_t GUI::SelectionGrid(Rect position, int32_t selected, Texts texts, int32_t xCount, Style style)
{
    return selected;
}
int32_t GUI::SelectionGrid(Rect position, int32_t selected, Images images, int32_t xCount, Style style)
{
    return selected;
}
int32_t GUI::SelectionGrid(Rect position, int32_t selected, Contents contents, int32_t xCount, Style style)
{
    return selected;
}
int32_t GUI::DoButtonGrid(Rect position, int32_t selected, Contents contents, int32_t xCount, Style style,
                          Style firstStyle, Style midStyle, Style lastStyle)
{
    return selected;
}
void GUI::FindStyles(Style& style, Style& firstStyle, Style& midStyle, Style& lastStyle, Str firstSuffix,
                     Str midSuffix, Str lastSuffix)
{
    firstStyle = midStyle = lastStyle = style;
}
int32_t GUI::CalcTotalHorizSpacing(int32_t xCount, Style style, Style firstStyle, Style midStyle, Style lastStyle)
{
    return 0;
}
GUI::Rects GUI::CalcMouseRects(Rect position, int32_t count, int32_t xCount, float elemWidth, float elemHeight,
                               Style style, Style firstStyle, Style midStyle, Style lastStyle, bool addBorders)
{
    return managed::Array<Rect>::Create(0);
}
int32_t GUI::GetButtonGridMouseSelection(Rects buttonRects, Vector2 mousePos, bool findNearest) { return -1; }

} // namespace VelmoEngine
