#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Controls/dfFlowLayout.h"
#include "GuiKit/Controls/dfPanel.h"
#include "GuiKit/Controls/dfScrollPanel.h"
#include "GuiKit/Controls/dfScrollbar.h"
#include "GuiKit/Controls/dfSlider.h"
#include "GuiKit/KitTexts.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

namespace ScrollClassesLocal {
constexpr uint32_t kSaved = managed::kFieldSerializeField;
constexpr uint32_t kRuntime = managed::kFieldNotSerialized;
} // namespace ScrollClassesLocal

void dfScrollbar::ScriptMembers(managed::ClassBuilder<dfScrollbar>& c)
{
    using S = dfScrollbar;
    c.Field<&S::atlas>("atlas", ScrollClassesLocal::kSaved)
        .Field<&S::thumb>("thumb", ScrollClassesLocal::kSaved)
        .Field<&S::track>("track", ScrollClassesLocal::kSaved)
        .Field<&S::incrementButton>("incrementButton", ScrollClassesLocal::kSaved)
        .Field<&S::decrementButton>("decrementButton", ScrollClassesLocal::kSaved)
        .Field<&S::thumbInset>("thumbInset", ScrollClassesLocal::kSaved)
        .Field<&S::ValueChanged>("ValueChanged", ScrollClassesLocal::kRuntime)
        .Field<&S::orientation>("orientation", ScrollClassesLocal::kSaved)
        .Field<&S::value>("value", ScrollClassesLocal::kSaved)
        .Field<&S::minValue>("minValue", ScrollClassesLocal::kSaved)
        .Field<&S::maxValue>("maxValue", ScrollClassesLocal::kSaved)
        .Field<&S::valueStep>("valueStep", ScrollClassesLocal::kSaved)
        .Field<&S::pageSize>("pageSize", ScrollClassesLocal::kSaved)
        .Field<&S::lineStep>("lineStep", ScrollClassesLocal::kSaved)
        .Field<&S::autoHide>("autoHide", ScrollClassesLocal::kSaved)
        .Field<&S::grabOffset>("grabOffset", ScrollClassesLocal::kRuntime)
        .Event<&S::add_ValueChanged, &S::remove_ValueChanged>("ValueChanged")
        .Property<&S::get_Atlas, &S::set_Atlas>("Atlas")
        .Property<&S::get_Thumb, &S::set_Thumb>("Thumb")
        .Property<&S::get_Track, &S::set_Track>("Track")
        .Property<&S::get_IncrementButton, &S::set_IncrementButton>("IncrementButton")
        .Property<&S::get_DecrementButton, &S::set_DecrementButton>("DecrementButton")
        .Property<&S::get_Orientation, &S::set_Orientation>("Orientation")
        .Property<&S::get_MinValue, &S::set_MinValue>("MinValue")
        .Property<&S::get_MaxValue, &S::set_MaxValue>("MaxValue")
        .Property<&S::get_ValueStep, &S::set_ValueStep>("ValueStep")
        .Property<&S::get_PageSize, &S::set_PageSize>("PageSize")
        .Property<&S::get_LineStep, &S::set_LineStep>("LineStep")
        .Property<&S::get_Value, &S::set_Value>("Value")
        .Property<&S::get_ThumbInset, &S::set_ThumbInset>("ThumbInset")
        .Property<&S::get_AutoHide, &S::set_AutoHide>("AutoHide")
        .Method<&S::OnValueChanged>("OnValueChanged")
        .Method<&S::ClosestPointOnSegment>("ClosestPointOnSegment");
}

void dfSlider::ScriptMembers(managed::ClassBuilder<dfSlider>& c)
{
    using S = dfSlider;
    c.Field<&S::atlas>("atlas", ScrollClassesLocal::kSaved)
        .Field<&S::backgroundSprite>("backgroundSprite", ScrollClassesLocal::kSaved)
        .Field<&S::thumb>("thumb", ScrollClassesLocal::kSaved)
        .Field<&S::valueBar>("valueBar", ScrollClassesLocal::kSaved)
        .Field<&S::barInset>("barInset", ScrollClassesLocal::kSaved)
        .Field<&S::ValueChanged>("ValueChanged", ScrollClassesLocal::kRuntime)
        .Field<&S::orientation>("orientation", ScrollClassesLocal::kSaved)
        .Field<&S::value>("value", ScrollClassesLocal::kSaved)
        .Field<&S::minValue>("minValue", ScrollClassesLocal::kSaved)
        .Field<&S::maxValue>("maxValue", ScrollClassesLocal::kSaved)
        .Field<&S::valueStep>("valueStep", ScrollClassesLocal::kSaved)
        .Field<&S::lineStep>("lineStep", ScrollClassesLocal::kSaved)
        .Field<&S::barMode>("barMode", ScrollClassesLocal::kSaved)
        .Field<&S::thumbOffset>("thumbOffset", ScrollClassesLocal::kSaved)
        .Field<&S::rightToLeft>("rightToLeft", ScrollClassesLocal::kSaved)
        .Event<&S::add_ValueChanged, &S::remove_ValueChanged>("ValueChanged")
        .Property<&S::get_Atlas, &S::set_Atlas>("Atlas")
        .Property<&S::get_BackgroundSprite, &S::set_BackgroundSprite>("BackgroundSprite")
        .Property<&S::get_Thumb, &S::set_Thumb>("Thumb")
        .Property<&S::get_ValueBar, &S::set_ValueBar>("ValueBar")
        .Property<&S::get_Orientation, &S::set_Orientation>("Orientation")
        .Property<&S::get_MinValue, &S::set_MinValue>("MinValue")
        .Property<&S::get_MaxValue, &S::set_MaxValue>("MaxValue")
        .Property<&S::get_ValueStep, &S::set_ValueStep>("ValueStep")
        .Property<&S::get_LineStep, &S::set_LineStep>("LineStep")
        .Property<&S::get_BarMode, &S::set_BarMode>("BarMode")
        .Property<&S::get_BarInset, &S::set_BarInset>("BarInset")
        .Property<&S::get_ThumbOffset, &S::set_ThumbOffset>("ThumbOffset")
        .Property<&S::get_RightToLeft, &S::set_RightToLeft>("RightToLeft")
        .Property<&S::get_Value, &S::set_Value>("Value")
        .Method<&S::DrawBackground>("DrawBackground")
        .Method<&S::OnValueChanged>("OnValueChanged")
        .Method<&S::ClosestPointOnSegment>("ClosestPointOnSegment");
}

void dfPanel::ScriptMembers(managed::ClassBuilder<dfPanel>& c)
{
    using S = dfPanel;
    c.Field<&S::atlas>("atlas", ScrollClassesLocal::kSaved)
        .Field<&S::backgroundSprite>("backgroundSprite", ScrollClassesLocal::kSaved)
        .Field<&S::padding>("padding", ScrollClassesLocal::kSaved)
        .Field<&S::backgroundColor>("backgroundColor", ScrollClassesLocal::kSaved)
        .Property<&S::get_Atlas, &S::set_Atlas>("Atlas")
        .Property<&S::get_BackgroundSprite, &S::set_BackgroundSprite>("BackgroundSprite")
        .Property<&S::get_BackgroundColor, &S::set_BackgroundColor>("BackgroundColor")
        .Property<&S::get_Padding, &S::set_Padding>("Padding")
        .Method<&S::SizeToChildren>("SizeToChildren")
        .Method<&S::CenterChildren>("CenterChildren");
}

void dfFlowLayout::ScriptMembers(managed::ClassBuilder<dfFlowLayout>& c)
{
    using S = dfFlowLayout;
    c.Field<&S::padding>("padding", ScrollClassesLocal::kSaved)
        .Field<&S::excludedChildren>("excludedChildren", ScrollClassesLocal::kSaved)
        .Field<&S::panel>("panel", ScrollClassesLocal::kRuntime)
        .Field<&S::spacing>("spacing", ScrollClassesLocal::kSaved)
        .Field<&S::direction>("direction", ScrollClassesLocal::kSaved)
        .Field<&S::hideClippedChildren>("hideClippedChildren", ScrollClassesLocal::kSaved)
        .Field<&S::maxLineLength>("maxLineLength", ScrollClassesLocal::kSaved)
        .Property<&S::get_Padding, &S::set_Padding>("Padding")
        .Property<&S::get_ExcludedChildren, nullptr>("ExcludedChildren")
        .Property<&S::get_Spacing, &S::set_Spacing>("Spacing")
        .Property<&S::get_Direction, &S::set_Direction>("Direction")
        .Property<&S::get_HideClippedChildren, &S::set_HideClippedChildren>("HideClippedChildren")
        .Property<&S::get_MaxLineLength, &S::set_MaxLineLength>("MaxLineLength")
        .Method<&S::PerformLayout>("PerformLayout")
        .Method<&S::CanShowChild>("CanShowChild")
        // The panel's child messages, received by name.
        .Method<&S::OnControlAdded>(KitTexts::kOnControlAdded)
        .Method<&S::OnControlRemoved>(KitTexts::kOnControlRemoved);
}

void dfScrollPanel::ScriptMembers(managed::ClassBuilder<dfScrollPanel>& c)
{
    using S = dfScrollPanel;
    c.Field<&S::atlas>("atlas", ScrollClassesLocal::kSaved)
        .Field<&S::backgroundSprite>("backgroundSprite", ScrollClassesLocal::kSaved)
        .Field<&S::scrollInset>("scrollInset", ScrollClassesLocal::kSaved)
        .Field<&S::flowMargin>("flowMargin", ScrollClassesLocal::kSaved)
        .Field<&S::horzScroll>("horzScroll", ScrollClassesLocal::kSaved)
        .Field<&S::vertScroll>("vertScroll", ScrollClassesLocal::kSaved)
        .Field<&S::ScrollPositionChanged>("ScrollPositionChanged", ScrollClassesLocal::kRuntime)
        .Field<&S::backgroundColor>("backgroundColor", ScrollClassesLocal::kSaved)
        .Field<&S::autoReset>("autoReset", ScrollClassesLocal::kSaved)
        .Field<&S::autoLayout>("autoLayout", ScrollClassesLocal::kSaved)
        .Field<&S::flowDirection>("flowDirection", ScrollClassesLocal::kSaved)
        .Field<&S::wrapLayout>("wrapLayout", ScrollClassesLocal::kSaved)
        .Field<&S::scrollPosition>("scrollPosition", ScrollClassesLocal::kSaved)
        .Field<&S::scrollWheelAmount>("scrollWheelAmount", ScrollClassesLocal::kSaved)
        .Field<&S::wheelScrollDirection>("wheelScrollDirection", ScrollClassesLocal::kSaved)
        .Field<&S::scrollWithArrowKeys>("scrollWithArrowKeys", ScrollClassesLocal::kSaved)
        .Field<&S::useScrollMomentum>("useScrollMomentum", ScrollClassesLocal::kSaved)
        .Field<&S::initialized>("initialized", ScrollClassesLocal::kRuntime)
        .Field<&S::resetNeeded>("resetNeeded", ScrollClassesLocal::kRuntime)
        .Field<&S::scrolling>("scrolling", ScrollClassesLocal::kRuntime)
        .Field<&S::isMouseDown>("isMouseDown", ScrollClassesLocal::kRuntime)
        .Field<&S::touchStartPosition>("touchStartPosition", ScrollClassesLocal::kRuntime)
        .Field<&S::scrollMomentum>("scrollMomentum", ScrollClassesLocal::kRuntime)
        .Event<&S::add_ScrollPositionChanged, &S::remove_ScrollPositionChanged>("ScrollPositionChanged")
        .Property<&S::get_Atlas, &S::set_Atlas>("Atlas")
        .Property<&S::get_BackgroundSprite, &S::set_BackgroundSprite>("BackgroundSprite")
        .Property<&S::get_BackgroundColor, &S::set_BackgroundColor>("BackgroundColor")
        .Property<&S::get_ScrollInset, &S::set_ScrollInset>("ScrollInset")
        .Property<&S::get_FlowMargin, &S::set_FlowMargin>("FlowMargin")
        .Property<&S::get_HorizontalScrollbar, &S::set_HorizontalScrollbar>("HorizontalScrollbar")
        .Property<&S::get_VerticalScrollbar, &S::set_VerticalScrollbar>("VerticalScrollbar")
        .Property<&S::get_AutoReset, &S::set_AutoReset>("AutoReset")
        .Property<&S::get_AutoLayout, &S::set_AutoLayout>("AutoLayout")
        .Property<&S::get_FlowDirection, &S::set_FlowDirection>("FlowDirection")
        .Property<&S::get_WrapLayout, &S::set_WrapLayout>("WrapLayout")
        .Property<&S::get_ScrollPosition, &S::set_ScrollPosition>("ScrollPosition")
        .Property<&S::get_ScrollWheelAmount, &S::set_ScrollWheelAmount>("ScrollWheelAmount")
        .Property<&S::get_WheelScrollDirection, &S::set_WheelScrollDirection>("WheelScrollDirection")
        .Property<&S::get_ScrollWithArrowKeys, &S::set_ScrollWithArrowKeys>("ScrollWithArrowKeys")
        .Property<&S::get_UseScrollMomentum, &S::set_UseScrollMomentum>("UseScrollMomentum")
        .Method<&S::ScrollToTop>("ScrollToTop")
        .Method<&S::ScrollToBottom>("ScrollToBottom")
        .Method<&S::ScrollToLeft>("ScrollToLeft")
        .Method<&S::ScrollToRight>("ScrollToRight")
        .Method<&S::ScrollIntoView>("ScrollIntoView")
        .Method<&S::FitToContents>("FitToContents")
        .Method<&S::CenterChildControls>("CenterChildControls")
        .Method<&S::Reset>("Reset")
        .Method<&S::AutoArrange>("AutoArrange");
}

// Scroll bar, slider, scroll panel, panel and flow layout.
void DeclareScrollControls(managed::Image& image)
{
    using Direction = dfScrollPanel::LayoutDirection;
    managed::ClassBuilder<Direction>(image, "", "dfScrollPanel+LayoutDirection")
        .EnumValue("Horizontal", Direction::Horizontal)
        .EnumValue("Vertical", Direction::Vertical);
    managed::DeclareScriptClasses<dfScrollbar, dfSlider, dfPanel, dfFlowLayout, dfScrollPanel>(image);
}

} // namespace GuiKit
