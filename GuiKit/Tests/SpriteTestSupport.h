#pragma once
// The sprite tests' own atlas, on the kit fixture: a material on a 100 x 100 builder texture (as the atlas fixture's),
// so border texture coordinates are whole hundredths, with items whose borders the tests name:
//   "plain"  region (0.25, 0.5, 0.5, 0.25), 40 x 20, no border
//   "frame"  region (0, 0, 1, 1), 100 x 50, border 10 on every side
//   "uneven" region (0, 0, 1, 1), 40 x 20, border left 4, right 8, top 2, bottom 6
//   "tile"   region (0, 0, 0.5, 0.5), 32 x 32, no border
//   "empty"  region (0, 0, 0.5, 0.5), 0 x 0, no border
//   "button" region (0, 0, 1, 1), 40 x 20, border left 12, right 12, top 3, bottom 3
// and a text form of buffers for golden comparisons (vertices, texture coordinates, indices; colours apart).

#include "GuiKit/KitTexts.h"
#include "GuiKit/Render/dfAtlas.h"
#include "GuiKit/Render/dfRenderData.h"
#include "GuiKit/Tests/GuiKitTestSupport.h"
#include "GuiKit/Tests/RenderTestSupport.h"

#include "ScriptApi/GUI/GUI.h"
#include "ScriptApi/Rendering/Material.h"
#include "ScriptApi/Rendering/Shader.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace spritetest {

using managed::Ref;
using VelmoEngine::Vector2;
using VelmoEngine::Vector3;

// The kit's texture-sprite shader (a main texture, one plain pass), made once and found by its name through the
// script mapper (one is made when the runtime has none): atlas materials are made with it, and Shader.Find of the
// texture sprite's default material finds it. It lives for the process.
inline ::Shader* KitShaderObject()
{
    static ::Shader* shader = [] {
        ScriptMapper* mapper = GetScriptMapperPtr();
        if (mapper == nullptr)
        {
            mapper = CreateObjectFromCode<ScriptMapper>();
            SetManagerPtrInContext(kScriptMapperSlot, mapper);
        }
        ::Shader* made = static_cast<::Shader*>(ProduceObject(kShaderClassID, 0, kMemShader, 0));
        // A main texture property, so that the material keeps its texture.
        made->SetScript(EngineString("Shader \"" + std::string(GuiKit::KitTexts::kTextureSpriteShader) +
                                     "\" { Properties { _MainTex (\"Texture\", 2D) = \"white\" {} } "
                                     "SubShader { Pass { Color (1,1,1,1) } } }"));
        mapper->m_Shaders.Add(PPtr<::Shader>(made), made->GetShaderName());
        return made;
    }();
    return shader;
}
inline Ref<VelmoEngine::Shader> KitShader()
{
    return managed::Cast<VelmoEngine::Shader>(Ref<managed::Object>(GetOrCreateScriptingObject(KitShaderObject())));
}

// While alive, Shader.Find does not find the kit's shader (its entry goes by another name).
class HiddenKitShader
{
public:
    HiddenKitShader() { GetScriptMapperPtr()->m_Shaders.Add(PPtr<::Shader>(KitShaderObject()), "GuiKit/Hidden"); }
    ~HiddenKitShader()
    {
        GetScriptMapperPtr()->m_Shaders.Add(PPtr<::Shader>(KitShaderObject()),
                                            EngineString(std::string(GuiKit::KitTexts::kTextureSpriteShader)));
    }
};

struct Border
{
    int32_t left, right, top, bottom;
};

inline Ref<GuiKit::dfAtlas::ItemInfo> MakeItem(const char* name, VelmoEngine::Rect region, Vector2 size, Border border)
{
    Ref<GuiKit::dfAtlas::ItemInfo> item = GuiKit::dfAtlas::ItemInfo::Create(name, region, size);
    item->Border->set_left(border.left);
    item->Border->set_right(border.right);
    item->Border->set_top(border.top);
    item->Border->set_bottom(border.bottom);
    return item;
}

// One decimal place less than a float holds: golden texts read the same on every machine.
inline std::string Number(float value)
{
    std::ostringstream out;
    const float rounded = std::round(value * 10000.0f) / 10000.0f;
    out << (rounded == 0.0f ? 0.0f : rounded);
    return out.str();
}

inline std::string Vertices(const std::vector<Vector3>& v)
{
    std::string out;
    for (const Vector3& p : v)
        out += " (" + Number(p.x) + "," + Number(p.y) + (p.z != 0.0f ? "," + Number(p.z) : "") + ")";
    return out;
}

inline std::string Coordinates(const std::vector<Vector2>& uv)
{
    std::string out;
    for (const Vector2& p : uv)
        out += " (" + Number(p.x) + "," + Number(p.y) + ")";
    return out;
}

inline std::string Indices(const std::vector<int32_t>& indices)
{
    std::string out;
    for (int32_t i : indices)
        out += " " + std::to_string(i);
    return out;
}

inline std::vector<Vector3> VerticesOf(const Ref<GuiKit::dfRenderData>& data)
{
    return std::vector<Vector3>(data->Vertices->begin(), data->Vertices->end());
}
inline std::vector<Vector2> CoordinatesOf(const Ref<GuiKit::dfRenderData>& data)
{
    return std::vector<Vector2>(data->UV->begin(), data->UV->end());
}
inline std::vector<int32_t> IndicesOf(const Ref<GuiKit::dfRenderData>& data)
{
    return std::vector<int32_t>(data->Triangles->begin(), data->Triangles->end());
}

class SpriteTest : public guikittest::GuiKitTest
{
protected:
    void SetUp() override
    {
        guikittest::GuiKitTest::SetUp();
        Ref<VelmoEngine::GameObject> go = MakeGameObject("Sprite test atlas");
        m_Atlas = go->AddComponent<GuiKit::dfAtlas>();
        Ref<VelmoEngine::Material> material = VelmoEngine::Material::Create(KitShader());
        m_Texture = VelmoEngine::Texture2D::Create(100, 100);
        material->set_mainTexture(m_Texture);
        m_Atlas->set_Material(material);
        m_Atlas->AddItem(MakeItem("plain", {0.25f, 0.5f, 0.5f, 0.25f}, {40, 20}, {0, 0, 0, 0}));
        m_Atlas->AddItem(MakeItem("frame", {0, 0, 1, 1}, {100, 50}, {10, 10, 10, 10}));
        m_Atlas->AddItem(MakeItem("uneven", {0, 0, 1, 1}, {40, 20}, {4, 8, 2, 6}));
        m_Atlas->AddItem(MakeItem("tile", {0, 0, 0.5f, 0.5f}, {32, 32}, {0, 0, 0, 0}));
        m_Atlas->AddItem(MakeItem("empty", {0, 0, 0.5f, 0.5f}, {0, 0}, {0, 0, 0, 0}));
        m_Atlas->AddItem(MakeItem("button", {0, 0, 1, 1}, {40, 20}, {12, 12, 3, 3}));
    }

    void TearDown() override
    {
        m_Atlas.Reset();
        m_Texture.Reset();
        guikittest::GuiKitTest::TearDown();
    }

    // The control's buffer of a render pass; null when it drew nothing.
    Ref<GuiKit::dfRenderData> RenderedBy(const Ref<GuiKit::dfControl>& control)
    {
        for (const guikittest::Rendered& rendered : RenderPass())
            if (rendered.control.Get() == control.Get())
                return rendered.data;
        return nullptr;
    }

    Ref<GuiKit::dfAtlas> m_Atlas;
    Ref<VelmoEngine::Texture2D> m_Texture;
};

} // namespace spritetest
