#pragma once
// Test support of rect transforms, canvases and the canvas manager, over the
// UI renderer fixture: game objects with a RectTransform (and a Canvas or a
// UIRenderer), a probe that records the rect transform messages, and a screen
// of a fixed size.
#include <memory>
#include <string>
#include <vector>
#include <cstdio>
#include <cstring>
#include "Runtime/Core/BaseClasses/MessageHandler.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Core/Transfer/TransferFlags.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Scene/FixedSizeScreen.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Tests/UIRendererTestSupport.h"

namespace canvastest
{
// Records "<message> <game object>" for both rect transform messages.
class RectMessageProbe : public Component
{
    DECLARE_OBJECT_CLASS(RectMessageProbe, Component, 227)
public:
    RectMessageProbe(MemLabelId label, int mode) : Component(label, mode) {}
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnRectTransformDimensionsChange, &OnDimensionsChange, kMessageParameterNone);
        RegisterMessageHandler(kClassID, kOnRectTransformRemoved, &OnRemoved, kMessageParameterNone);
    }
    static void OnDimensionsChange(Object& receiver, int, MessageData&) { Record("Dimensions", receiver); }
    static void OnRemoved(Object& receiver, int, MessageData&) { Record("Removed", receiver); }
    static void Record(const char* message, Object& receiver)
    {
        GameObject* go = static_cast<Component&>(receiver).GetGameObjectOrNull();
        s_Log.push_back(std::string(message) + " " + (go != nullptr ? go->GetName() : "?"));
    }
    static inline std::vector<std::string> s_Log;
};
IMPLEMENT_OBJECT_CLASS_INLINE(RectMessageProbe)
inline scenetest::SceneTestClass<RectMessageProbe> s_RectMessageProbeClass;

class CanvasTest : public uirenderertest::UIRendererTest
{
protected:
    static constexpr int kScreenWidth = 320;
    static constexpr int kScreenHeight = 240;

    void SetUp() override
    {
        UIRendererTest::SetUp();
        m_Screen = std::make_unique<FixedSizeScreen>(kScreenWidth, kScreenHeight);
        RectMessageProbe::s_Log.clear();
    }
    void TearDown() override
    {
        UIRendererTest::TearDown();
        m_Screen.reset();
    }

    // A game object with a RectTransform and the probe, below parent when given.
    GameObject& MakeRect(const char* name, GameObject* parent = nullptr, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject& go = MakeGameObject(name, position, Quaternionf::identity(),
                                        parent != nullptr ? &TransformOf(*parent) : nullptr);
        AddComponent<UI::RectTransform>(go);
        AddComponent<RectMessageProbe>(go);
        return go;
    }
    static UI::RectTransform& RectOf(GameObject& go) { return *go.QueryComponent<UI::RectTransform>(); }

    // A canvas of the render mode on a new rect object.
    UI::Canvas& MakeCanvas(const char* name, GameObject* parent = nullptr, int renderMode = UI::Canvas::kWorldSpace,
                           const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject& go = MakeRect(name, parent, position);
        UI::Canvas* canvas = CreateObjectFromCode<UI::Canvas>();
        canvas->SetRenderMode(renderMode);
        go.AttachComponent(*canvas);
        return *canvas;
    }
    // A renderer with one quad (or none) on a new rect object.
    UI::UIRenderer& MakeRenderer(const char* name, GameObject& parent, Material* material,
                                 const std::vector<UI::CanvasVertex>& vertices = {}, bool mask = false)
    {
        GameObject& go = MakeRect(name, &parent);
        UI::UIRenderer& renderer = AddComponent<UI::UIRenderer>(go);
        renderer.SetMask(mask);
        renderer.SetMaterial(material, nullptr);
        if (!vertices.empty())
            renderer.SetVertices(vertices.data(), static_cast<int>(vertices.size()));
        return renderer;
    }
    static GameObject& GameObjectOf(Component& component) { return *component.GetGameObject(); }

    std::unique_ptr<FixedSizeScreen> m_Screen;
};

// "name:type:size:flags" for each node below tree, depth first (alignment flags shown as "+align").
inline void DumpTree(const TypeTree& tree, std::vector<std::string>& out, const std::string& prefix = "")
{
    for (const TypeTree& child : tree.m_Children)
    {
        char flags[32];
        std::snprintf(flags, sizeof(flags), "%X%s", child.m_MetaFlag & ~UInt32(kFieldFlagAlignAfter | kFieldFlagDescendantAligns),
                      (child.m_MetaFlag & kFieldFlagAlignAfter) != 0 ? "+align" : "");
        out.push_back(prefix + child.m_Name.c_str() + ":" + child.m_Type.c_str() + ":" + std::to_string(child.m_ByteSize) +
                      ":" + flags);
        DumpTree(child, out, prefix + "  ");
    }
}
// The stream size the tree describes: its leaves' sizes, padded to 4 after a node marked to align.
inline size_t TreeStreamSize(const TypeTree& tree, size_t at = 0)
{
    if (tree.m_Children.empty())
        at += size_t(tree.m_ByteSize);
    for (const TypeTree& child : tree.m_Children)
        at = TreeStreamSize(child, at);
    if ((tree.m_MetaFlag & kFieldFlagAlignAfter) != 0)
        at = (at + 3) & ~size_t(3);
    return at;
}

// Reads bytes into copy and writes it again: the same bytes.
inline void ExpectRewrittenTheSame(Object& copy, const dynamic_array<UInt8>& bytes)
{
    ReadObjectFromBytes(copy, bytes);
    const dynamic_array<UInt8> again = WriteObjectToBytes(copy);
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
}
// The object's type tree below its root "Base" of type typeName (DumpTree), which
// describes a stream of streamSize bytes.
inline std::vector<std::string> FieldDump(Object& object, const char* typeName, size_t streamSize)
{
    TypeTree tree;
    GenerateTypeTree(object, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, typeName);
    EXPECT_EQ(TreeStreamSize(tree), streamSize);
    std::vector<std::string> dump;
    DumpTree(tree, dump);
    return dump;
}
} // namespace canvastest
