// A scene written by the content builder with the UI kit's components: a root, an atlas and one of each control,
// every one with fields off their defaults. It builds, dumps back to the same fields (and the dump builds the same
// bytes), and loads with those values, read back through each class's declared fields. Scripting starts with the
// kit's image "GuiKit" as the player starts it, so this is a program of its own.
//
// Adding a control is one row of kComponents: its class and the fields it stores, as the description writes them.

#include "GuiKit/GuiKitImage.h"
#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfLocalizationTable.h"
#include "ScriptApi/Animation/Animation.h"

#include "Platform/Managed/Box.h"
#include "Platform/Managed/Cast.h"
#include "Platform/Managed/Enumerator.h"
#include "Platform/Managed/Class.h"
#include "Platform/Managed/Image.h"
#include "Platform/Managed/String.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/IMGUI/Bindings/IMGUIScriptBindings.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Tools/ContentBuilder/ContentTextures.h"
#include "Tools/ContentBuilder/Tests/ContentRoundTrip.h"
#include "Tools/ContentBuilder/Tests/SceneTestSupport.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace guikitscene {

monotest::ScriptImageRegistration s_GuiKitImage(GuiKit::kGuiKitImageName,
                                                [](managed::Image&) { GuiKit::RegisterGuiKitImage(); });

// One component of the scene: its class, the fields the description gives it (JSON members: numbers, booleans,
// texts, enumerations by name, records as objects, arrays; a number for an object field is the local identifier of
// the component it references) and whether its game object hangs under the root.
struct Component
{
    const char* className;
    const char* fields;
    bool underRoot;
};

// The root first (its object is the controls' parent), then the atlas, then the controls. "$atlas" stands for the
// atlas component's local identifier.
const Component kComponents[] = {
    {"dfGUIManager", R"("uiScale": 1.5, "fixedWidth": 800, "fixedHeight": 2, "pixelPerfect": false,
      "defaultAtlas": $atlas)", false},
    {"dfAtlas", R"("items": [{"Name": "plain", "Region": {"x": 0, "y": 0, "width": 0.3125, "height": 0.3125},
      "SizeInPixels": {"x": 40, "y": 20}}], "textureSource": "Imported")", false},
    {"dfSprite", R"("size": {"x": 40, "y": 20}, "tabIndex": 4, "clipChildren": true, "atlas": $atlas,
      "spriteName": "plain", "flip": "FlipVertical", "fillAmount": 0.5, "invertFill": true)", true},
    {"dfNineSliceSprite", R"("size": {"x": 60, "y": 30}, "atlas": $atlas, "spriteName": "plain",
      "fillDirection": "Vertical", "fillAmount": 0.25)", true},
    {"dfRadialFillSprite", R"("size": {"x": 40, "y": 40}, "atlas": $atlas, "spriteName": "plain",
      "fillOrigin": "TopLeft", "fillAmount": 0.75)", true},
    {"dfTileSprite", R"("size": {"x": 80, "y": 40}, "atlas": $atlas, "spriteName": "plain",
      "tileScale": {"x": 2, "y": 0.5}, "tileScroll": {"x": 0.25, "y": 0})", true},
    {"dfTextureSprite", R"("size": {"x": 32, "y": 16}, "flip": "FlipHorizontal", "fillAmount": 0.5,
      "invertFill": true)", true},
    {"dfResizeHandle", R"("size": {"x": 8, "y": 8}, "atlas": $atlas, "spriteName": "plain", "edges": "Left")", true},
    {"dfPanel", R"("size": {"x": 200, "y": 120}, "atlas": $atlas, "backgroundSprite": "plain")", true},
    {"dfScrollbar", R"("size": {"x": 16, "y": 100}, "orientation": "Vertical", "maxValue": 200, "value": 50,
      "valueStep": 5, "pageSize": 20, "lineStep": 2, "autoHide": true)", true},
    {"dfSlider", R"("size": {"x": 100, "y": 16}, "maxValue": 50, "value": 12.5, "valueStep": 0.5, "lineStep": 2.5,
      "rightToLeft": true)", true},
    {"dfScrollPanel", R"("size": {"x": 120, "y": 80}, "autoLayout": true, "wrapLayout": true,
      "scrollWheelAmount": 20, "useScrollMomentum": true)", true},
    {"dfDownloadSprite", R"("size": {"x": 64, "y": 64}, "url": "http://127.0.0.1:1/none.png", "autoLoad": false)",
     true},
    {"dfButton", R"("size": {"x": 120, "y": 30}, "atlas": $atlas, "backgroundSprite": "plain", "text": "Play",
      "textScale": 1.25, "wordWrap": true)", true},
    {"dfDragHandle", R"("size": {"x": 100, "y": 12}, "tabIndex": 2)", true},
    {"dfLabel", R"("size": {"x": 90, "y": 20}, "text": "Score", "textScale": 2, "charSpacing": 3, "outline": true,
      "outlineWidth": 2, "tabSize": 16)", true},
    {"dfListbox", R"("size": {"x": 100, "y": 90}, "items": ["one", "two", "three"], "selectedIndex": 1,
      "itemHeight": 30, "itemTextScale": 1.5, "animateHover": true)", true},
    {"dfTextbox", R"("size": {"x": 100, "y": 24}, "text": "name", "maxLength": 12, "readOnly": true,
      "cursorWidth": 2, "cursorBlinkTime": 0.25, "displayAsPassword": true)", true},
    {"dfProgressBar", R"("size": {"x": 100, "y": 10}, "minValue": 10, "maxValue": 90, "rawValue": 40,
      "actAsSlider": true)", true},
    {"dfTabstrip", R"("size": {"x": 200, "y": 24}, "atlas": $atlas, "backgroundSprite": "plain",
      "allowKeyboardNavigation": false)", true},
    {"dfTabContainer", R"("size": {"x": 200, "y": 100}, "atlas": $atlas, "backgroundSprite": "plain")", true},
    {"dfCheckbox", R"("size": {"x": 100, "y": 20}, "isChecked": true, "clickWhenSpacePressed": false)", true},
    {"dfDropdown", R"("size": {"x": 100, "y": 24}, "atlas": $atlas, "items": ["a", "b"], "selectedIndex": 1,
      "itemHeight": 30, "maxListHeight": 120, "openOnMouseDown": false)", true},
    {"dfRichTextLabel", R"("size": {"x": 200, "y": 100}, "atlas": $atlas, "text": "<b>Hi</b> there",
      "blankTextureSprite": "plain", "fontSize": 20, "lineHeight": 24, "textScaleMode": "ControlSize",
      "fontStyle": "Bold", "preserveWhitespace": true, "align": "Center", "allowScrolling": true,
      "useScrollMomentum": true)", true},
    {"dfTweenVector3", R"("tweenName": "Slide", "target": {"Owner": $panel, "MemberName": "RelativePosition",
      "IntArgument": 3, "FloatArgument": 0.5, "BoolArgument": true}, "curve": {"m_Curve": [{"time": 0, "value": 0,
      "inSlope": 0, "outSlope": 2}, {"time": 1, "value": 1, "inSlope": 0.5, "outSlope": 0}]}, "easeStyle": "QuadInOut",
      "duration": 1.5, "syncStartWhenRun": true, "startIsOffset": true, "syncEndWhenRun": true, "endIsOffset": true,
      "repeatMode": "PingPong", "autoRun": true, "jumpToEndOnStop": true, "delay": 0.5,
      "startValue": {"x": 10, "y": 300, "z": 0}, "endValue": {"x": 170, "y": 300, "z": 0})", true},
    {"dfTweenGroup", R"("tweenName": "Panel moves", "Tweens": [$tween, $tween], "autoStart": true,
      "Mode": "Sequence")", true},
    {"dfTweenTriggerBinder", R"("EventSource": $panel, "StartEvent": "Click", "StopEvent": "DoubleClick",
      "ResetEvent": "MouseDown")", true},
    {"dfFrameListTween", R"("tweenName": "Frames", "target": {"Owner": $panel, "MemberName": "BackgroundSprite"},
      "repeatMode": "PingPong", "length": 0.5, "JumpToLastOnStop": true, "direction": "Reverse")", true},
    {"dfFont", R"("atlas": $atlas, "sprite": "plain", "glyphs": [{"id": 97, "x": 1, "y": 2, "width": 3, "height": 4,
      "xoffset": 1, "yoffset": 2, "xadvance": 5, "layer": 1}, {"id": 98, "x": 5, "y": 2, "width": 4, "height": 6,
      "xoffset": 0, "yoffset": 1, "xadvance": 6}], "kerning": [{"first": 97, "second": 98, "amount": -1}],
      "size": 12, "baseline": 9, "lineHeight": 14, "face": "Fixture", "bold": true, "padding": 2)", false},
};

// Local identifiers: the scripts 1..n, then per component its game object, transform and behaviour.
constexpr int kComponentCount = static_cast<int>(std::size(kComponents));
int ScriptLocal(int i) { return 1 + i; }
int GameObjectLocal(int i) { return kComponentCount + 1 + 3 * i; }
int TransformLocal(int i) { return GameObjectLocal(i) + 1; }
int BehaviourLocal(int i) { return GameObjectLocal(i) + 2; }

std::string SceneDescription()
{
    std::string objects;
    auto add = [&](const std::string& object) { objects += (objects.empty() ? "" : ",\n") + object; };
    for (int i = 0; i < kComponentCount; ++i)
        add(std::string(R"({"class": "MonoScript", "id": )") + std::to_string(ScriptLocal(i)) +
            R"(, "fields": {"m_Name": ")" + kComponents[i].className + R"(", "m_ClassName": ")" +
            kComponents[i].className + R"(", "m_Namespace": "", "m_AssemblyName": "GuiKit.dll"}})");
    std::string children;
    for (int i = 0; i < kComponentCount; ++i)
        if (kComponents[i].underRoot)
            children += (children.empty() ? "" : ", ") + std::to_string(TransformLocal(i));
    for (int i = 0; i < kComponentCount; ++i)
    {
        const std::string go = std::to_string(GameObjectLocal(i));
        const std::string transform = std::to_string(TransformLocal(i));
        const std::string behaviour = std::to_string(BehaviourLocal(i));
        add(R"({"class": "GameObject", "id": )" + go + R"(, "fields": {"m_Name": ")" + kComponents[i].className +
            R"(", "m_IsActive": true, "m_Component": [[4, )" + transform + "], [114, " + behaviour + "]]}}");
        std::string transformFields = R"("m_GameObject": )" + go;
        if (kComponents[i].underRoot)
            transformFields += R"(, "m_Father": )" + std::to_string(TransformLocal(0));
        else if (i == 0 && !children.empty())
            transformFields += R"(, "m_Children": [)" + children + "]";
        add(R"({"class": "Transform", "id": )" + transform + R"(, "fields": {)" + transformFields + "}}");
        add(R"({"class": "MonoBehaviour", "id": )" + behaviour + R"(, "fields": {"m_GameObject": )" + go +
            R"(, "m_Enabled": 1, "m_Script": )" + std::to_string(ScriptLocal(i)) + ", " + kComponents[i].fields + "}}");
    }
    std::string description = R"({"objects": [)" "\n" + objects + "\n]}";
    const std::string atlas = std::to_string(BehaviourLocal(1));
    for (size_t at = description.find("$atlas"); at != std::string::npos; at = description.find("$atlas", at))
        description.replace(at, 6, atlas);
    // "$panel": the panel's behaviour, which the tween's member reference names.
    int panel = 0;
    while (std::string(kComponents[panel].className) != "dfPanel")
        ++panel;
    for (size_t at = description.find("$panel"); at != std::string::npos; at = description.find("$panel", at))
        description.replace(at, 6, std::to_string(BehaviourLocal(panel)));
    // "$tween": the vector tween's behaviour, a member of the tween group.
    int tween = 0;
    while (std::string(kComponents[tween].className) != "dfTweenVector3")
        ++tween;
    for (size_t at = description.find("$tween"); at != std::string::npos; at = description.find("$tween", at))
        description.replace(at, 6, std::to_string(BehaviourLocal(tween)));
    return description;
}

std::string JsonText(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

// A dumped field against the description's: every member the description gives (the dump shows them all), a
// reference dumped as {"id": local}.
bool SameDumped(const rapidjson::Value& dumped, const rapidjson::Value& given)
{
    if (given.IsInt() && dumped.IsObject() && dumped.HasMember("id") && dumped.MemberCount() == 1)
        return dumped["id"] == given;
    if (given.IsObject() && dumped.IsObject())
    {
        for (const auto& member : given.GetObject())
        {
            const auto found = dumped.FindMember(member.name);
            if (found == dumped.MemberEnd() || !SameDumped(found->value, member.value))
                return false;
        }
        return true;
    }
    if (given.IsArray() && dumped.IsArray())
    {
        if (given.Size() != dumped.Size())
            return false;
        for (rapidjson::SizeType i = 0; i < given.Size(); ++i)
            if (!SameDumped(dumped[i], given[i]))
                return false;
        return true;
    }
    return dumped == given;
}

// An element of a list as a value: a boxed scalar as the scalar, a boxed record as the record in its box.
managed::Value ElementValue(const managed::IList& list, int32_t index)
{
    managed::Ref<managed::Object> element = list.GetItemObject(index);
    if (const managed::Value* scalar = managed::GetBoxedValue(element.Get()))
        return *scalar;
    if (void* record = managed::GetBoxedRecordAddress(element.Get()))
        return managed::Value::Record(record, element->GetClass());
    return managed::Value::FromObject(element);
}

class GuiKitSceneTest : public builderscene::SceneTest, public ContentRoundTrip
{
protected:
    void SetUp() override
    {
        builderscene::SceneTest::SetUp();
        RegisterIMGUIScriptBindings(); // offsets and styles in script fields, as in the player
        m_ScriptsBefore = ScriptIDs();
    }
    void TearDown() override
    {
        // The script assets the engine made for components the kit adds by type (the root's input manager, the
        // camera's set-up) stay after the scene: the fixture destroys them with it.
        for (SInt32 id : ScriptIDs())
            if (std::find(m_ScriptsBefore.begin(), m_ScriptsBefore.end(), id) == m_ScriptsBefore.end())
                KeepForTearDown(id);
        builderscene::SceneTest::TearDown();
    }
    static std::vector<SInt32> ScriptIDs()
    {
        std::vector<SInt32> ids;
        const Object::ObjectSpan scripts = Object::GetRegisteredObjectsOfClass(MonoScript::kClassID);
        for (size_t i = 0; i < scripts.size; ++i)
            if (!scripts.data[i]->IsPersistent())
                ids.push_back(scripts.data[i]->GetInstanceID());
        return ids;
    }
    std::vector<SInt32> m_ScriptsBefore;

    // The managed instance of a loaded behaviour.
    managed::Object* Instance(int local) const
    {
        auto* behaviour = dynamic_cast<MonoBehaviour*>(Loaded(local));
        return behaviour ? behaviour->GetInstance() : nullptr;
    }

    // How a loaded value differs from what the description gave; empty when it does not.
    std::string Difference(const managed::Value& got, const managed::Class* type, const rapidjson::Value& want) const
    {
        using managed::ValueKind;
        const std::string wanted = JsonText(want);
        if (want.IsBool())
            return got.kind == ValueKind::Boolean && got.boolean == want.GetBool() ? "" : "not " + wanted;
        if (want.IsString() && type && type->IsEnum())
        {
            int64_t value = 0;
            if (!type->FindEnumValue(want.GetString(), &value))
                return wanted + " is no value of " + type->GetFullName();
            const int64_t stored = got.kind == ValueKind::Int64 ? got.int64 : got.int32;
            return stored == value ? "" : "not " + wanted;
        }
        if (want.IsString())
        {
            const auto* text = got.kind == ValueKind::Object ? dynamic_cast<const managed::String*>(got.object.Get())
                                                             : nullptr;
            return text && text->ToUtf8() == want.GetString() ? "" : "not " + wanted;
        }
        if (want.IsNumber() && got.kind == ValueKind::Object)
            return got.object.Get() == Instance(want.GetInt()) ? "" : "not the component " + wanted;
        if (want.IsNumber())
        {
            double stored = 0.0;
            switch (got.kind)
            {
            case ValueKind::Int32: stored = got.int32; break;
            case ValueKind::Int64: stored = static_cast<double>(got.int64); break;
            case ValueKind::Float: stored = got.float32; break;
            case ValueKind::Double: stored = got.float64; break;
            default: return "not the number " + wanted;
            }
            return static_cast<float>(stored) == static_cast<float>(want.GetDouble()) ? "" : "not " + wanted;
        }
        if (want.IsObject() && want.HasMember("m_Curve") && got.kind == ValueKind::Object)
            return CurveDifference(got.object, want["m_Curve"]);
        if (want.IsObject())
        {
            if (got.kind != ValueKind::Record && got.kind != ValueKind::Object)
                return "not the record " + wanted;
            for (const auto& member : want.GetObject())
            {
                const managed::Class* klass = got.kind == ValueKind::Record ? got.recordClass : got.object->GetClass();
                const managed::Field* field = klass ? klass->FindField(member.name.GetString()) : nullptr;
                if (!field)
                    return std::string("no field ") + member.name.GetString();
                const managed::Value inner = got.kind == ValueKind::Record ? field->GetValueInRecord(got.record)
                                                                           : field->GetValue(got.object.Get());
                const std::string d = Difference(inner, field->GetTypeClass(), member.value);
                if (!d.empty())
                    return std::string(member.name.GetString()) + ": " + d;
            }
            return "";
        }
        if (want.IsArray())
        {
            // Arrays and lists alike, element by element.
            auto* list = got.kind == ValueKind::Object ? dynamic_cast<managed::IList*>(got.object.Get()) : nullptr;
            if (!list || list->GetCount() != static_cast<int32_t>(want.Size()))
                return "not a list of " + std::to_string(want.Size());
            for (rapidjson::SizeType i = 0; i < want.Size(); ++i)
            {
                const std::string d = Difference(ElementValue(*list, static_cast<int32_t>(i)), nullptr, want[i]);
                if (!d.empty())
                    return "[" + std::to_string(i) + "]: " + d;
            }
            return "";
        }
        return "not comparable: " + wanted;
    }

    // An animation curve against the description's keys (time, value, in and out slope).
    static std::string CurveDifference(const managed::Ref<managed::Object>& got, const rapidjson::Value& keys)
    {
        managed::Ref<VelmoEngine::AnimationCurve> curve = managed::As<VelmoEngine::AnimationCurve>(got);
        if (!curve)
            return "not an animation curve";
        managed::Ref<managed::Array<VelmoEngine::Keyframe>> loaded = curve->get_keys();
        if (!loaded || loaded->GetLength() != static_cast<int32_t>(keys.Size()))
            return "not a curve of " + std::to_string(keys.Size()) + " keys";
        for (rapidjson::SizeType i = 0; i < keys.Size(); ++i)
        {
            const VelmoEngine::Keyframe& key = (*loaded)[static_cast<int32_t>(i)];
            if (key.m_Time != keys[i]["time"].GetFloat() || key.m_Value != keys[i]["value"].GetFloat() ||
                key.m_InTangent != keys[i]["inSlope"].GetFloat() || key.m_OutTangent != keys[i]["outSlope"].GetFloat())
                return "key " + std::to_string(i) + " differs";
        }
        return "";
    }
};

TEST_F(GuiKitSceneTest, EveryComponentBuildsDumpsAndLoadsWithItsFields)
{
    LogCapture log;
    const std::string description = SceneDescription();
    ASSERT_TRUE(BuildAndDump(EngineString(description.c_str()))) << description;
    rapidjson::Document given;
    given.Parse(description.c_str());
    ASSERT_FALSE(given.HasParseError());

    // The dump shows each behaviour with the fields it was given.
    for (int i = 0; i < kComponentCount; ++i)
    {
        SCOPED_TRACE(kComponents[i].className);
        const rapidjson::Value* dumped = Dumped(BehaviourLocal(i));
        ASSERT_NE(dumped, nullptr);
        const rapidjson::Value& fields = given["objects"][static_cast<rapidjson::SizeType>(BehaviourLocal(i) - 1)]["fields"];
        for (const auto& member : fields.GetObject())
        {
            const auto found = (*dumped)["fields"].FindMember(member.name);
            ASSERT_NE(found, (*dumped)["fields"].MemberEnd()) << member.name.GetString();
            EXPECT_TRUE(SameDumped(found->value, member.value))
                << member.name.GetString() << ": " << JsonText(found->value) << " for " << JsonText(member.value);
        }
    }

    // Loaded as a level: each field of the instance holds what the description gave.
    LoadScene(description.c_str(), "guikit.level");
    int compared = 0;
    for (int i = 0; i < kComponentCount; ++i)
    {
        SCOPED_TRACE(kComponents[i].className);
        managed::Object* instance = Instance(BehaviourLocal(i));
        ASSERT_NE(instance, nullptr) << log.Console();
        EXPECT_EQ(instance->GetClass()->GetName(), kComponents[i].className);
        const rapidjson::Value& fields = given["objects"][static_cast<rapidjson::SizeType>(BehaviourLocal(i) - 1)]["fields"];
        for (const auto& member : fields.GetObject())
        {
            const std::string name = member.name.GetString();
            if (name.rfind("m_", 0) == 0)
                continue; // the behaviour's own fields
            const managed::Field* field = instance->GetClass()->FindField(name);
            ASSERT_NE(field, nullptr) << name;
            EXPECT_EQ(Difference(field->GetValue(instance), field->GetTypeClass(), member.value), "") << name;
            ++compared;
        }
    }
    EXPECT_GE(compared, 3 * kComponentCount); // every row gives fields of its own
}

// The kit's content as the bundle holds it: its two shaders under the names the kit looks up, and a language
// table whose data file is the demo's text asset, read at load in the column of the language the scene chose.
TEST_F(GuiKitSceneTest, TheKitsShadersAndLanguageTableBuildAndLoad)
{
    LogCapture log;
    SetContentSourceFolder(VELMO_CONTENT_FOLDER "/Shaders");
    ASSERT_TRUE(BuildAndDump(R"({"objects": [
      {"class": "Shader", "id": 1, "source": "GuiKit-UnlitTransparentColor.shader"},
      {"class": "Shader", "id": 2, "source": "GuiKit-DynamicFont.shader"}]})"));
    EXPECT_EQ(std::string((*Dumped(1))["fields"]["m_Name"].GetString()), GuiKit::KitTexts::kTextureSpriteShader);
    EXPECT_EQ(std::string((*Dumped(2))["fields"]["m_Name"].GetString()), GuiKit::KitTexts::kEngineFontShaderName);

    LoadScene(R"({"objects": [
      {"class": "MonoScript", "id": 1, "fields": {"m_Name": "dfLocalizationTable", "m_ClassName": "dfLocalizationTable",
        "m_Namespace": "", "m_AssemblyName": "GuiKit.dll"}},
      {"class": "GameObject", "id": 2, "fields": {"m_Name": "Language", "m_IsActive": true,
        "m_Component": [[4, 3], [114, 4]]}},
      {"class": "Transform", "id": 3, "fields": {"m_GameObject": 2}},
      {"class": "MonoBehaviour", "id": 4, "fields": {"m_GameObject": 2, "m_Enabled": 1, "m_Script": 1,
        "DataFile": 5, "CurrentLanguage": "Spanish"}},
      {"class": "TextAsset", "id": 5, "textFile": "../Text/ui-strings.csv", "fields": {"m_Name": "ui-strings"}}]})",
              "language.level");
    SetContentSourceFolder("");
    auto* table = Script<GuiKit::dfLocalizationTable>(4);
    ASSERT_NE(table, nullptr) << log.Console();
    EXPECT_EQ(table->get_CurrentLanguage(), GuiKit::dfLanguageId::Spanish);
    EXPECT_EQ(table->strings->GetCount(), 9);
    const std::pair<const char*, const char*> texts[] = {
        {"UI_TITLE", "Arena de torres"}, {"UI_WELCOME", "\xC2\xA1" "Bienvenido, comandante!"},
        {"UI_WAVE", "Oleada \"uno\""}, {"UI_MISSING", "UI_MISSING"}};
    for (const auto& [key, text] : texts)
        EXPECT_EQ(table->GetValue(managed::String::FromUtf8(key))->ToUtf8(), text) << key;
}

// A loaded design height or UI scale of 0 or below is refused with an error: the root keeps its defaults (the
// virtual screen would otherwise be empty or infinite).
TEST_F(GuiKitSceneTest, ARootLoadedWithAZeroHeightAndScaleKeepsItsDefaults)
{
    std::string description = SceneDescription();
    for (auto [from, to] : {std::pair<std::string, std::string>{R"("uiScale": 1.5)", R"("uiScale": -1)"},
                            {R"("fixedHeight": 2)", R"("fixedHeight": 0)"}})
    {
        const size_t at = description.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        description.replace(at, from.size(), to);
    }
    LogCapture log;
    LoadScene(description.c_str(), "refused.level");
    managed::Object* root = Instance(BehaviourLocal(0));
    ASSERT_NE(root, nullptr) << log.Console();
    const managed::Class* klass = root->GetClass();
    EXPECT_EQ(klass->FindField("fixedHeight")->GetValue(root).int32, 600);
    EXPECT_EQ(klass->FindField("uiScale")->GetValue(root).float32, 1.0f);
    EXPECT_TRUE(log.Contains(std::string(GuiKit::KitTexts::kFixedHeightRefused))) << log.Console();
    EXPECT_TRUE(log.Contains(std::string(GuiKit::KitTexts::kUIScaleRefused))) << log.Console();
}

} // namespace guikitscene
