// The UI renderer: its vertices, colour and material copies, its listing by
// a canvas, the refreshes of its items and its serialized form.
#include <gtest/gtest.h>
#include <cstdio>
#include <vector>
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Tests/TransferTestSupport.h"
#include "Runtime/Core/Transfer/TypeTree.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/UI/Tests/UIRendererTestSupport.h"

using namespace UI;
using uirenderertest::Quad;

namespace
{
class UIRendererTest : public uirenderertest::UIRendererTest
{
protected:
    // A canvas at the origin with a renderer on a child object at position.
    UIRenderer& MakeRendererUnder(Canvas& canvas, const Vector3f& position = Vector3f(0, 0, 0))
    {
        return MakeWith<UIRenderer>("Renderer", canvas.GetGameObjectOrNull(), position);
    }
    static void SetQuad(UIRenderer& renderer, float x, float y, float w, float h)
    {
        const std::vector<CanvasVertex> quad = Quad(x, y, w, h);
        renderer.SetVertices(quad.data(), int(quad.size()));
    }
    static CanvasItem& MainItem(UIRenderer& renderer)
    {
        const CanvasItemHandle& handle = renderer.GetMainHandle();
        return handle.list->items[size_t(handle.index)];
    }
    static void Clean(Canvas& canvas)
    {
        canvas.GetRenderData().batchesDirty = false;
        canvas.GetRenderData().itemsDirty = false;
    }
    static float StencilValue(SInt32 materialID, const char* name)
    {
        return PPtr<Material>(materialID)->GetFloat(FastPropertyName(name).index);
    }
};

TEST_F(UIRendererTest, VertexArrayFollowsTheCount)
{
    UIRenderer& renderer = MakeWith<UIRenderer>("Renderer");
    EXPECT_EQ(renderer.GetVertices(), nullptr);
    std::vector<CanvasVertex> eight = Quad(0, 0, 1, 1);
    const std::vector<CanvasVertex> second = Quad(2, 0, 1, 1);
    eight.insert(eight.end(), second.begin(), second.end());
    renderer.SetVertices(eight.data(), 8);
    ASSERT_EQ(renderer.GetVertexCount(), 8);
    EXPECT_NE(renderer.GetVertices(), eight.data());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(renderer.GetVertices()) % 16, 0u);

    // A new count makes a new array; the same count copies into it.
    renderer.SetVertices(second.data(), 4);
    const CanvasVertex* four = renderer.GetVertices();
    ASSERT_EQ(renderer.GetVertexCount(), 4);
    EXPECT_EQ(four[0].position, Vector3f(2, 0, 0));
    renderer.SetVertices(eight.data(), 4);
    EXPECT_EQ(renderer.GetVertices(), four);
    EXPECT_EQ(four[0].position, Vector3f(0, 0, 0));

    renderer.SetVertices(nullptr, 0);
    EXPECT_EQ(renderer.GetVertexCount(), 0);
    EXPECT_EQ(renderer.GetVertices(), nullptr);
    EXPECT_EQ(CountLogged(kLogTypeError) + CountLogged(kLogTypeWarning), 0);
}

struct BadVerticesCase
{
    const char* name;
    bool withData;
    int count;
    int expectedCount; // afterwards (it held 4)
    LogType logged;
};

TEST_F(UIRendererTest, VerticesThatAreNotWholeQuadsAreCutOrRefused)
{
    const std::vector<BadVerticesCase> cases = {
        {"a negative count is refused", true, -4, 4, kLogTypeError},
        {"null data with a count is refused", false, 8, 4, kLogTypeError},
        {"six vertices keep one quad", true, 6, 4, kLogTypeWarning},
        {"three vertices keep none", true, 3, 0, kLogTypeWarning},
        {"nine vertices keep two quads", true, 9, 8, kLogTypeWarning},
    };
    std::vector<CanvasVertex> data = Quad(5, 5, 1, 1);
    for (int i = 0; i < 2; ++i)
        data.insert(data.end(), data.begin(), data.begin() + 4);
    for (const BadVerticesCase& c : cases)
    {
        UIRenderer& renderer = MakeWith<UIRenderer>("Renderer");
        renderer.SetVertices(data.data(), 4);
        Log().Clear();
        renderer.SetVertices(c.withData ? data.data() : nullptr, c.count);
        EXPECT_EQ(renderer.GetVertexCount(), c.expectedCount) << c.name;
        ASSERT_EQ(Log().Count(), 1u) << c.name;
        EXPECT_EQ(Log().Entries()[0].type, c.logged) << c.name;
    }
}

TEST_F(UIRendererTest, RegisteringFillsTheItemFromTheRenderer)
{
    Canvas& canvas = MakeWith<Canvas>("Canvas");
    UIRenderer& renderer = MakeRendererUnder(canvas, Vector3f(10, 20, 0));
    Material& material = MakeMaterial(uirenderertest::kPlainShader);
    Texture2D& texture = MakeObject<Texture2D>();
    SetQuad(renderer, 0, 0, 4, 2);
    renderer.SetColor(ColorRGBA32(1, 2, 3, 4));
    renderer.SetMaterial(&material, &texture);
    EXPECT_EQ(renderer.GetRegistrationFlags(), 0);

    EXPECT_EQ(renderer.RegisterWithCanvas(&canvas, 0), &canvas);
    EXPECT_EQ(renderer.GetRegistrationFlags(), int(kUIRendererMainHandle));
    const CanvasItemHandle& handle = renderer.GetMainHandle();
    EXPECT_EQ(handle.list, &canvas.GetRenderData());
    const CanvasItem& item = MainItem(renderer);
    EXPECT_EQ(item.mode, kCanvasItemNormal);
    EXPECT_EQ(item.material, material.GetInstanceID());
    EXPECT_EQ(item.texture, texture.GetInstanceID());
    EXPECT_EQ(item.tint, ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(item.vertices, renderer.GetVertices());
    EXPECT_EQ(item.vertexCount, 4);
    EXPECT_EQ(item.boundsMin, Vector3f(0, 0, 0));
    EXPECT_EQ(item.boundsMax, Vector3f(4, 2, 0));
    EXPECT_EQ(item.matrix.GetPosition(), Vector3f(10, 20, 0));
    EXPECT_EQ(item.rect, Rectf(10, 20, 4, 2));
    EXPECT_TRUE(canvas.GetRenderData().batchesDirty);
}

TEST_F(UIRendererTest, RectIsTheBoundsCarriedByTheirCorners)
{
    Canvas& canvas = MakeWith<Canvas>("Canvas");
    UIRenderer& renderer = MakeRendererUnder(canvas, Vector3f(7, -3, 2));
    Transform& transform = TransformOf(*renderer.GetGameObjectOrNull());
    transform.SetRotation(Quaternionf(0.1f, 0.2f, 0.3f, 0.927362f));
    transform.SetLocalScale(Vector3f(1.5f, 0.75f, 2.0f));
    std::vector<CanvasVertex> vertices = Quad(-1.25f, 0.5f, 3.1f, 2.3f);
    vertices[2].position.z = 0.8f;
    renderer.SetVertices(vertices.data(), 4);
    renderer.RegisterWithCanvas(&canvas, 0);
    const CanvasItem& item = MainItem(renderer);
    AABB moved;
    TransformBoundsByCorners(AABB((item.boundsMin + item.boundsMax) * 0.5f, (item.boundsMax - item.boundsMin) * 0.5f),
                             item.matrix, moved);
    const Vector3f lo = moved.m_Center - moved.m_Extent, hi = moved.m_Center + moved.m_Extent;
    EXPECT_EQ(item.rect, Rectf(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y));
}

TEST_F(UIRendererTest, MaskIsListedTwiceWithItsStencilCopies)
{
    Canvas& canvas = MakeWith<Canvas>("Canvas");
    UIRenderer& renderer = MakeRendererUnder(canvas);
    Material& material = MakeMaterial(uirenderertest::kStencilShader);
    renderer.SetMaterial(&material, nullptr);
    renderer.SetMask(true);
    EXPECT_EQ(renderer.RegisterWithCanvas(&canvas, 1), &canvas);
    EXPECT_EQ(renderer.RegisterWithCanvas(&canvas, 2), &canvas);
    EXPECT_EQ(renderer.GetRegistrationFlags(), int(kUIRendererMainHandle | kUIRendererMaskEndHandle));
    const CanvasRenderData& list = canvas.GetRenderData();
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[0].mode, kCanvasItemMask);
    EXPECT_EQ(list.items[0].material, renderer.GetMaskMaterialID());
    EXPECT_EQ(list.items[1].mode, kCanvasItemMaskEnd);
    EXPECT_EQ(list.items[1].material, renderer.GetMaskEndMaterialID());
    EXPECT_EQ(renderer.GetMaskEndHandle().index, 1);
}

TEST_F(UIRendererTest, MaterialCopiesWriteAndRestoreTheStencil)
{
    UIRenderer& renderer = MakeWith<UIRenderer>("Renderer");
    Material& stencil = MakeMaterial(uirenderertest::kStencilShader);
    renderer.SetMaterial(&stencil, nullptr);
    ASSERT_NE(renderer.GetMaskMaterialID(), 0);
    ASSERT_NE(renderer.GetMaskEndMaterialID(), 0);
    Material* write = PPtr<Material>(renderer.GetMaskMaterialID());
    Material* restore = PPtr<Material>(renderer.GetMaskEndMaterialID());
    ASSERT_NE(write, nullptr);
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(write->GetHideFlags(), 13);
    EXPECT_EQ(restore->GetHideFlags(), 13);
    EXPECT_EQ(StencilValue(renderer.GetMaskMaterialID(), "_StencilOp"), 3.0f);
    EXPECT_EQ(StencilValue(renderer.GetMaskMaterialID(), "_Stencil"), 1.0f);
    EXPECT_EQ(StencilValue(renderer.GetMaskEndMaterialID(), "_StencilOp"), 4.0f);
    EXPECT_EQ(StencilValue(renderer.GetMaskEndMaterialID(), "_ColorMask"), 0.0f);
    EXPECT_EQ(StencilValue(renderer.GetMaskEndMaterialID(), "_Stencil"), 2.0f);

    // The same material with a new texture keeps the copies.
    const SInt32 writeID = renderer.GetMaskMaterialID(), restoreID = renderer.GetMaskEndMaterialID();
    Texture2D& texture = MakeObject<Texture2D>();
    renderer.SetMaterial(&stencil, &texture);
    EXPECT_EQ(renderer.GetMaskMaterialID(), writeID);
    EXPECT_EQ(renderer.GetMaskEndMaterialID(), restoreID);
    EXPECT_EQ(renderer.GetTextureID(), texture.GetInstanceID());

    // A material without "_Stencil": the restoring copy gets none; the old copies go.
    Material& plain = MakeMaterial(uirenderertest::kPlainShader);
    renderer.SetMaterial(&plain, &texture);
    EXPECT_EQ(Object::IDToPointer(writeID), nullptr);
    EXPECT_EQ(Object::IDToPointer(restoreID), nullptr);
    Material* plainRestore = PPtr<Material>(renderer.GetMaskEndMaterialID());
    ASSERT_NE(plainRestore, nullptr);
    EXPECT_FALSE(plainRestore->HasProperty(FastPropertyName("_Stencil").index));
    EXPECT_EQ(StencilValue(renderer.GetMaskEndMaterialID(), "_StencilOp"), 4.0f);

    // A copy destroyed elsewhere is forgotten quietly.
    DestroyObjectChecked(PPtr<Material>(renderer.GetMaskMaterialID()));
    Log().Clear();
    renderer.SetMaterial(&stencil, &texture);
    EXPECT_EQ(CountLogged(kLogTypeError), 0);
    ASSERT_NE(Object::IDToPointer(renderer.GetMaskMaterialID()), nullptr);

    // No material: no copies; destroying the renderer destroys the last ones.
    const SInt32 lastWrite = renderer.GetMaskMaterialID();
    renderer.SetMaterial(nullptr, nullptr);
    EXPECT_EQ(renderer.GetMaskMaterialID(), 0);
    EXPECT_EQ(renderer.GetMaskEndMaterialID(), 0);
    EXPECT_EQ(Object::IDToPointer(lastWrite), nullptr);
    renderer.SetMaterial(&plain, nullptr);
    const SInt32 copy = renderer.GetMaskMaterialID();
    ASSERT_NE(Object::IDToPointer(copy), nullptr);
    DestroyObjectChecked(&renderer);
    EXPECT_EQ(Object::IDToPointer(copy), nullptr);
}

TEST_F(UIRendererTest, UnchangedDataMarksNothingDirty)
{
    Canvas& canvas = MakeWith<Canvas>("Canvas");
    UIRenderer& renderer = MakeRendererUnder(canvas);
    Material& material = MakeMaterial(uirenderertest::kPlainShader);
    renderer.SetMaterial(&material, nullptr);
    renderer.SetColor(ColorRGBA32(10, 20, 30, 40));
    renderer.RegisterWithCanvas(&canvas, 0);

    Clean(canvas);
    renderer.SetColor(ColorRGBA32(10, 20, 30, 40));
    renderer.SetMaterial(&material, nullptr);
    EXPECT_FALSE(canvas.GetRenderData().batchesDirty);

    renderer.SetColor(ColorRGBA32(10, 20, 30, 41));
    EXPECT_TRUE(canvas.GetRenderData().batchesDirty);
    EXPECT_EQ(MainItem(renderer).tint, ColorRGBA32(10, 20, 30, 41));
    EXPECT_FALSE(canvas.GetRenderData().itemsDirty);

    // New vertices go straight to the listed item.
    Clean(canvas);
    SetQuad(renderer, 1, 1, 2, 2);
    EXPECT_TRUE(canvas.GetRenderData().batchesDirty);
    EXPECT_FALSE(canvas.GetRenderData().itemsDirty);
    EXPECT_EQ(MainItem(renderer).vertices, renderer.GetVertices());
    EXPECT_EQ(MainItem(renderer).rect, Rectf(1, 1, 2, 2));
}

TEST_F(UIRendererTest, OnlyTheEnclosingCanvasListsTheRenderer)
{
    Canvas& outer = MakeWith<Canvas>("Outer");
    Canvas& inner = MakeWith<Canvas>("Inner", outer.GetGameObjectOrNull());
    UIRenderer& renderer = MakeRendererUnder(inner);
    EXPECT_EQ(renderer.RegisterWithCanvas(&outer, 0), &inner);
    EXPECT_EQ(renderer.GetRegistrationFlags(), 0);
    EXPECT_TRUE(outer.GetRenderData().items.empty());

    UIRenderer& loose = MakeWith<UIRenderer>("Loose");
    EXPECT_EQ(loose.RegisterWithCanvas(&outer, 0), nullptr);
    EXPECT_EQ(loose.GetRegistrationFlags(), 0);
}

TEST_F(UIRendererTest, ReparentingMarksBothCanvasesAndMovingRefreshesTheItem)
{
    Canvas& x = MakeWith<Canvas>("X");
    Canvas& y = MakeWith<Canvas>("Y");
    UIRenderer& renderer = MakeRendererUnder(x);
    SetQuad(renderer, 0, 0, 1, 1);
    renderer.RegisterWithCanvas(&x, 0);

    Clean(x);
    TransformOf(*renderer.GetGameObjectOrNull()).SetPosition(Vector3f(3, 4, 0));
    EXPECT_EQ(MainItem(renderer).rect, Rectf(3, 4, 1, 1));
    EXPECT_TRUE(x.GetRenderData().batchesDirty);
    EXPECT_FALSE(x.GetRenderData().itemsDirty);

    Clean(x);
    Clean(y);
    TransformOf(*renderer.GetGameObjectOrNull()).SetParent(&TransformOf(*y.GetGameObjectOrNull()));
    EXPECT_TRUE(x.GetRenderData().itemsDirty);
    EXPECT_TRUE(y.GetRenderData().itemsDirty);

    // Out of every canvas: the one that still lists it lets it go.
    Clean(x);
    TransformOf(*renderer.GetGameObjectOrNull()).SetParent(nullptr);
    EXPECT_TRUE(x.GetRenderData().itemsDirty);
}

TEST_F(UIRendererTest, LoadingAnUnlistedRendererAsksForARebuild)
{
    Canvas& canvas = MakeWith<Canvas>("Canvas");
    UIRenderer& renderer = MakeRendererUnder(canvas);
    Clean(canvas);
    renderer.PostLoad(1);
    EXPECT_FALSE(canvas.GetRenderData().itemsDirty);
    renderer.PostLoad(0);
    EXPECT_TRUE(canvas.GetRenderData().itemsDirty);

    // Once listed, loading again changes nothing.
    renderer.RegisterWithCanvas(&canvas, 0);
    Clean(canvas);
    renderer.PostLoad(0);
    EXPECT_FALSE(canvas.GetRenderData().itemsDirty);
}

TEST_F(UIRendererTest, DestroyedRendererLeavesItsSlotEmpty)
{
    Canvas& canvas = MakeWith<Canvas>("Canvas");
    UIRenderer& renderer = MakeRendererUnder(canvas);
    Material& material = MakeMaterial(uirenderertest::kStencilShader);
    renderer.SetMaterial(&material, nullptr);
    const SInt32 write = renderer.GetMaskMaterialID(), restore = renderer.GetMaskEndMaterialID();
    renderer.SetMask(true);
    renderer.RegisterWithCanvas(&canvas, 1);
    renderer.RegisterWithCanvas(&canvas, 2);
    Clean(canvas);
    DestroyObjectChecked(renderer.GetGameObjectOrNull());
    // The copies go with it, without a complaint.
    EXPECT_EQ(Object::IDToPointer(write), nullptr);
    EXPECT_EQ(Object::IDToPointer(restore), nullptr);
    EXPECT_EQ(CountLogged(kLogTypeError), 0);
    const CanvasRenderData& list = canvas.GetRenderData();
    ASSERT_EQ(list.handles.size(), 2u);
    EXPECT_EQ(list.handles[0], nullptr);
    EXPECT_EQ(list.handles[1], nullptr);
    EXPECT_TRUE(list.itemsDirty);
    EXPECT_TRUE(list.batchesDirty);
}

TEST_F(UIRendererTest, CanvasGoingFirstUnlinksTheRenderer)
{
    Canvas& canvas = MakeWith<Canvas>("Canvas");
    UIRenderer& renderer = MakeRendererUnder(canvas);
    renderer.RegisterWithCanvas(&canvas, 0);
    DestroyCanvasRenderData(canvas.GetRenderData());
    EXPECT_EQ(renderer.GetRegistrationFlags(), 0);
    // Later changes touch no item.
    SetQuad(renderer, 0, 0, 1, 1);
    renderer.SetColor(ColorRGBA32(0, 0, 0, 0));
    EXPECT_TRUE(canvas.GetRenderData().items.empty());
}

TEST_F(UIRendererTest, SerializedFormIsTheComponentsAndRoundTrips)
{
    UIRenderer& source = MakeWith<UIRenderer>("Renderer");
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    source.TransferTypeTree(builder);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "UIRenderer");
    ASSERT_EQ(tree.m_Children.size(), 1u);
    EXPECT_EQ(tree.m_Children.front().m_Name, "m_GameObject");
    EXPECT_EQ(tree.m_Children.front().m_Type, "PPtr<GameObject>");

    const dynamic_array<UInt8> bytes = WriteObjectToBytes(source);
    EXPECT_EQ(bytes.size(), 8u);
    // The tree describes those bytes: the reference's two words.
    const TypeTree& reference = tree.m_Children.front();
    size_t described = 0;
    for (const TypeTree& word : reference.m_Children)
        described += size_t(word.m_ByteSize);
    EXPECT_EQ(described, bytes.size());
    UIRenderer& target = MakeObject<UIRenderer>();
    ReadObjectFromBytes(target, bytes);
    EXPECT_EQ(target.GetGameObjectInstanceID(), source.GetGameObjectInstanceID());
    const dynamic_array<UInt8> again = WriteObjectToBytes(target);
    EXPECT_EQ(std::vector<UInt8>(again.begin(), again.end()), std::vector<UInt8>(bytes.begin(), bytes.end()));
    EXPECT_EQ(target.GetClassID(), kUIRendererClassID);
}
} // namespace
