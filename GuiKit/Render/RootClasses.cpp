/*
 * Registers the classes around the UI root with the managed image, in an order where a type exists
 * before the one that names it. The control host interface and the language enum come first, then
 * the render callback delegate, and last the root together with the localization table. The host
 * interface and the callback may already be declared when this runs, so each is guarded against a
 * second declaration; the language enum has no such guard here.
 */
#include "GuiKit/GuiKitImage.h"

#include "GuiKit/Controls/dfControl.h"
#include "GuiKit/Markup/dfList.h"
#include "GuiKit/Render/IDFControlHost.h"
#include "GuiKit/Render/dfAbstractFont.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Input/dfInputManager.h"
#include "GuiKit/Render/dfGUIManager.h"
#include "GuiKit/Render/dfLocalizationTable.h"
#include "GuiKit/Render/dfUICameraSetup.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Mesh.h"
#include "ScriptApi/Rendering/MeshFilter.h"
#include "ScriptApi/Rendering/MeshRenderer.h"
#include "GuiKit/Render/dfRenderData.h"
#include "Platform/Managed/Collections.h"
#include "ScriptApi/Rendering/Camera.h"

#include "Platform/Managed/Class.h"
#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Image.h"

namespace GuiKit {

namespace rootclasses {

// Builds the managed enum from a table of name and value pairs, one EnumValue call per row.
void DeclareLanguageId(managed::Image& image)
{
    // Local to this function because only the table below uses it.
    struct Member
    {
        const char* name;
        dfLanguageId value;
    };
    using L = dfLanguageId;
    // The names are string literals and do not follow the C++ enum by themselves: a language added
    // to dfLanguageId needs a row here to be declared, and changing a string changes the managed
    // name. The values come from the enum, so they cannot drift apart from it.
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
    // One builder serves the whole table, so all rows end up in the same enum class.
    managed::ClassBuilder<dfLanguageId> builder(image, "", "dfLanguageId");
    for (const Member& member : kMembers)
        builder.EnumValue(member.name, member.value);
}

} // namespace rootclasses

// The UI root and its language table.
void DeclareRootClasses(managed::Image& image)
{
    // Returns without effect when the control group has already declared the interface, so this
    // call is harmless in either order.
    DeclareControlHost(image);
    rootclasses::DeclareLanguageId(image);
    // The render callback comes before the root that names it (the input manager is among the input classes, the
    // camera set-up among the render classes).
    if (!managed::ClassOf<dfRenderCallback>())
        managed::ClassBuilder<dfRenderCallback>(image, "", "dfRenderCallback", managed::kClassSealed)
            .Parent<managed::MulticastDelegate>();
    // Stays last: the root refers to the callback type declared just above.
    managed::DeclareScriptClasses<dfGUIManager, dfLocalizationTable>(image);
}

} // namespace GuiKit
