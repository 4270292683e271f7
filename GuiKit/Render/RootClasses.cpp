#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/IDFControlHost.h"
#include "GuiKit/Render/dfAbstractFont.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfLocalizationTable.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

void dfGUIManager::ScriptMembers(managed::ClassBuilder<dfGUIManager>& c)
{
    using M = dfGUIManager;
    using managed::Ref;
    constexpr uint32_t kSetting = managed::kFieldSerializeField;
    constexpr uint32_t kState = managed::kFieldNotSerialized;
    c.Interface<IDFControlHost>()
        .Field<&M::defaultAtlas>("defaultAtlas", kSetting)
        .Field<&M::defaultFont>("defaultFont", kSetting)
        .Field<&M::renderCamera>("renderCamera", kSetting)
        .Field<&M::corners>("corners", kState)
        .Field<&M::uiScale>("uiScale", kSetting)
        .Field<&M::fixedWidth>("fixedWidth", kSetting)
        .Field<&M::fixedHeight>("fixedHeight", kSetting)
        .Field<&M::pixelPerfect>("pixelPerfect", kSetting)
        .Field<&M::isDirty>("isDirty", kState)
        .StaticField<&M::FocusedControl>("FocusedControl")
        .StaticField<&M::clipPlanes>("clipPlanes")
        .Property<&M::get_RenderCamera, &M::set_RenderCamera>("RenderCamera")
        .Property<&M::get_UIScale, &M::set_UIScale>("UIScale")
        .Property<&M::get_FixedWidth, &M::set_FixedWidth>("FixedWidth")
        .Property<&M::get_FixedHeight, &M::set_FixedHeight>("FixedHeight")
        .Property<&M::get_PixelPerfect, &M::set_PixelPerfect>("PixelPerfect")
        .Property<&M::get_DefaultAtlas, &M::set_DefaultAtlas>("DefaultAtlas")
        .Property<&M::get_DefaultFont, &M::set_DefaultFont>("DefaultFont")
        .Property<&M::get_FocusedControl>("FocusedControl")
        .Method<&M::Invalidate>("Invalidate")
        .Method<&M::GetTopLevelControls>("GetTopLevelControls")
        .Method<void(), &M::UpdateRenderOrder>("UpdateRenderOrder")
        .Method<void(Ref<ControlList>), &M::UpdateRenderOrder>("UpdateRenderOrder")
        .Method<&M::SetFocus>("SetFocus")
        .Method<&M::HasFocus>("HasFocus")
        .Method<&M::ContainsFocus>("ContainsFocus")
        .Method<&M::PushModal>("PushModal")
        .Method<&M::PopModal>("PopModal")
        .Method<&M::GetModalControl>("GetModalControl")
        .Method<&M::BringToFront>("BringToFront")
        .Method<&M::SendToBack>("SendToBack")
        .Method<&M::GetMaxZOrder>("GetMaxZOrder")
        .Method<Ref<dfControl>(Ref<managed::Type>), &M::AddControl>("AddControl")
        .Method<void(Ref<dfControl>), &M::AddControl>("AddControl")
        .Method<&M::AddPrefab>("AddPrefab")
        .Method<&M::GetScreenSize>("GetScreenSize")
        .Method<&M::PixelsToUnits>("PixelsToUnits")
        .Method<&M::GetCorners>("GetCorners")
        .Method<&M::GetClippingPlanes>("GetClippingPlanes");
}

void dfLocalizationTable::ScriptMembers(managed::ClassBuilder<dfLocalizationTable>& c)
{
    using L = dfLocalizationTable;
    c.Field<&L::DataFile>("DataFile", managed::kFieldSerializeField)
        .Field<&L::strings>("strings", managed::kFieldNotSerialized)
        .Field<&L::CurrentLanguage>("CurrentLanguage", managed::kFieldSerializeField)
        .Property<&L::get_DataFile, &L::set_DataFile>("DataFile")
        .Property<&L::get_CurrentLanguage>("CurrentLanguage")
        .Method<&L::GetValue>("GetValue");
}

namespace rootclasses {

void DeclareLanguageId(managed::Image& image)
{
    struct Member
    {
        const char* name;
        dfLanguageId value;
    };
    using L = dfLanguageId;
    static constexpr Member kMembers[] = {
        {"Unset", L::Unset}, {"Afrikaans", L::Afrikaans},   {"Arabic", L::Arabic},
        {"Basque", L::Basque},           {"Belarusian", L::Belarusian}, {"Bulgarian", L::Bulgarian},
        {"Catalan", L::Catalan},         {"Chinese", L::Chinese},       {"Czech", L::Czech},
        {"Danish", L::Danish},           {"Dutch", L::Dutch},           {"English", L::English},
        {"Estonian", L::Estonian},       {"Faroese", L::Faroese},       {"Finnish", L::Finnish},
        {"French", L::French},           {"German", L::German},         {"Greek", L::Greek},
        {"Hebrew", L::Hebrew},           {"Hungarian", L::Hungarian},   {"Icelandic", L::Icelandic},
        {"Indonesian", L::Indonesian},   {"Italian", L::Italian},       {"Japanese", L::Japanese},
        {"Korean", L::Korean},           {"Latvian", L::Latvian},       {"Lithuanian", L::Lithuanian},
        {"Norwegian", L::Norwegian},     {"Polish", L::Polish},         {"Portuguese", L::Portuguese},
        {"Romanian", L::Romanian},       {"Russian", L::Russian},       {"SerboCroatian", L::SerboCroatian},
        {"Slovak", L::Slovak},           {"Slovenian", L::Slovenian},   {"Spanish", L::Spanish},
        {"Swedish", L::Swedish},         {"Thai", L::Thai},             {"Turkish", L::Turkish},
        {"Ukrainian", L::Ukrainian},     {"Vietnamese", L::Vietnamese},
    };
    managed::ClassBuilder<dfLanguageId> builder(image, "", "dfLanguageId");
    for (const Member& member : kMembers)
        builder.EnumValue(member.name, member.value);
}

} // namespace rootclasses

// The UI root and its language table.
void DeclareRootClasses(managed::Image& image)
{
    DeclareControlHost(image);
    rootclasses::DeclareLanguageId(image);
    managed::DeclareScriptClasses<dfGUIManager, dfLocalizationTable>(image);
}

} // namespace GuiKit
