// The sprite renderer on the recording device: the tint's vertex colour in
// both colour spaces, a single draw through one chunk, batches of at most
// 2048 indices (3 x 6 in one, 341 + 1, a large sprite alone), the texture
// properties, bounds with the scale kept, the default material, the sprite
// curve binding and the serialized fields.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Transfer/TypeTreeBuilder.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Mesh/Tests/MeshTestSupport.h"
#include "Runtime/Mesh/SpriteRenderer.h"
#include "Runtime/Scene/BuiltinResourceHooks.h"
#include "Runtime/Scene/Tests/ModuleTestSupport.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"

namespace spriterenderertests
{
// Checks what the sprite renderer sends to a graphics device by drawing into a device that records
// calls and buffer contents. The helpers build synthetic sprites and renderers. A test clears the
// call log, draws through Render or RenderMultiple, then reads back the drawn chunks, the vertex
// bytes or the indices. Other tests skip drawing and look at bounds, the property block, the
// default material, the animation binding and the type tree. Objects made through the fixture are
// destroyed in TearDown, before the device member goes away.
class SpriteRendererTest : public scenetest::ModuleTest
{
protected:
    void SetUp() override { meshtest::EnsureMeshRuntime(); }
    void TearDown() override { DestroyObjects(); }
    void RunFrame() override {}

    RecordingGfxDevice& Device() { return static_cast<RecordingGfxDevice&>(GetGfxDevice()); }

    // A sprite of quadCount quads (6 indices, 4 vertices each).
    Sprite& MakeSprite(int quadCount, Texture2D* texture = nullptr)
    {
        // Size and geometry are independent here: the rectangle gives 1 x 0.5 units (100 x 50
        // pixels at 100 per unit), while the quads all lie on the same unit square. Indices are
        // 16-bit, so at most 16384 quads can be addressed (16383 * 4 + 3 = 65535).
        Sprite& sprite = MakeObject<Sprite>();
        sprite.GetRenderData().texture = texture;
        sprite.SetRect(Rectf(0, 0, 100, 50));
        sprite.SetPixelsToUnits(100.0f);
        SpriteRenderMesh& rd = sprite.GetRenderData();
        for (int q = 0; q < quadCount; ++q)
        {
            for (int i = 0; i < 4; ++i)
            {
                SpriteVertexRecord v;
                // Bit 0 of i is x and bit 1 is y, so the corners run (0,0), (1,0), (0,1), (1,1).
                v.position = Vector3f(float(i & 1), float(i >> 1), 0.0f);
                v.uv = Vector2f(float(i & 1), float(i >> 1));
                rd.vertices.push_back(v);
            }
            // Both triangles, 0-2-1 and 1-2-3, wind clockwise with y up. They share the edge
            // between corners 1 and 2.
            for (int index : {0, 2, 1, 1, 2, 3})
                rd.indices.push_back(UInt16(q * 4 + index));
        }
        return sprite;
    }
    // A null sprite is allowed and gives a renderer with nothing to draw.
    SpriteRenderer& MakeRenderer(Sprite* sprite)
    {
        SpriteRenderer& renderer = MakeObject<SpriteRenderer>();
        renderer.SetSprite(sprite);
        return renderer;
    }
    // Colour is left out on purpose: the draw has to add it by itself, which the channel mask in
    // the single-draw test relies on.
    ChannelAssigns PositionAndUv()
    {
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, ChannelAssigns::GetStandardComponent(kShaderChannelVertex));
        channels.Bind(kShaderChannelTexCoord0, ChannelAssigns::GetStandardComponent(kShaderChannelTexCoord0));
        return channels;
    }
    // The index counts of the drawn chunks, in order.
    std::vector<int> DrawnIndexCounts()
    {
        std::vector<int> counts;
        // The count is the number after the first comma of the recorded argument text, so this
        // parsing depends on how the recording device formats a chunk draw.
        for (const RecordedCall& call : Device().GetCalls())
            if (call.name == "DynamicVBO.DrawChunk")
                counts.push_back(std::stoi(call.arguments.substr(call.arguments.find(',') + 1)));
        return counts;
    }

    // As a member it is constructed before SetUp runs and destroyed after TearDown, so the
    // static_cast in Device() holds for the whole body of a test.
    ScopedRecordingGfxDevice m_Device;
};

TEST_F(SpriteRendererTest, TintBecomesTheVertexColour)
{
    struct Case
    {
        ColorRGBAf color;
        bool linear;
        ColorRGBA32 expected;
    };
    // In linear space 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4 = 0.214, times 255 is 54.6, which
    // rounds to 55. In gamma space 0.5 * 255 = 127.5 rounds up to 128, and so does alpha in both.
    for (const Case& c : {Case{ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), true, ColorRGBA32(55, 55, 55, 128)},
                          Case{ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), false, ColorRGBA32(128, 128, 128, 128)},
                          // 0.04045 / 12.92 * 255 = 0.8: 1 after the half is added.
                          Case{ColorRGBAf(0.04045f, 0.0f, 1.0f, 1.0f), true, ColorRGBA32(1, 0, 255, 255)},
                          // 2^2.4 clamps to 1; alpha is never converted.
                          Case{ColorRGBAf(2.0f, -1.0f, 0.2f, 0.2f), true, ColorRGBA32(255, 0, 8, 51)},
                          Case{ColorRGBAf(2.0f, -1.0f, 0.2f, 0.2f), false, ColorRGBA32(255, 0, 51, 51)}})
    {
        // Components outside 0..1 must be clamped before they become bytes: 2 gives 255 and -1
        // gives 0 in both colour spaces, where a bare cast would wrap or be undefined.
        ColorRGBA32 got = ConvertSpriteColor(c.color, c.linear);
        EXPECT_EQ(got.r, c.expected.r) << c.color.r << (c.linear ? " linear" : " gamma");
        EXPECT_EQ(got.g, c.expected.g) << c.color.g;
        EXPECT_EQ(got.b, c.expected.b) << c.color.b;
        EXPECT_EQ(got.a, c.expected.a) << c.color.a;
    }
}

TEST_F(SpriteRendererTest, OneSpriteDrawsThroughOneChunk)
{
    SpriteRenderer& renderer = MakeRenderer(&MakeSprite(1));
    renderer.SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    // Cleared after the set-up, so that the count below covers this one Render and nothing
    // recorded while the objects were made.
    Device().ClearCalls();
    renderer.Render(0, PositionAndUv());
    RecordingDynamicVBO& vbo = Device().GetRecordingDynamicVBO();
    EXPECT_EQ(Device().CountCalls("DynamicVBO.DrawChunk"), 1u);
    // 0x0D is 1 + 4 + 8. The caller bound just position and uv0, so the 4 for colour comes from
    // the sprite code.
    EXPECT_EQ(vbo.channelMask, 0x0Du); // position, colour, uv0
    EXPECT_EQ(vbo.releasedVertices, 4u);
    EXPECT_EQ(vbo.releasedIndices, 6u);
    // The sprite's second index is 2 (order 0, 2, 1), which shows that the indices were copied
    // unchanged.
    EXPECT_EQ(vbo.indices[1], 2);
    // Position (12 bytes), then the colour.
    const UInt8* colour = vbo.vertices.data() + 12;
    EXPECT_EQ(colour[0], 255);
    EXPECT_EQ(colour[1], 0);
    EXPECT_EQ(colour[3], 255);

    // No chunk, no sprite, or a sprite without indices: nothing drawn.
    Device().ClearCalls();
    // The failure flag is cleared again before the next two renders, so that those draw nothing
    // because of their sprites and not because a chunk was refused. One count at the end covers
    // all three cases.
    vbo.failChunks = true;
    renderer.Render(0, PositionAndUv());
    vbo.failChunks = false;
    MakeRenderer(nullptr).Render(0, PositionAndUv());
    MakeRenderer(&MakeSprite(0)).Render(0, PositionAndUv());
    EXPECT_EQ(Device().CountCalls("DynamicVBO.DrawChunk"), 0u);
}

TEST_F(SpriteRendererTest, BatchesHoldAtMost2048Indices)
{
    struct Case
    {
        const char* name;
        std::vector<int> quads; // per sprite; -1: no sprite
        std::vector<int> batches; // index count per drawn chunk
    };
    // 341 quads make 2046 indices. One more would make 2052, above the limit, so the last quad has
    // to open a second batch of 6.
    std::vector<int> many(342, 1);
    // Entries with no sprite or no indices add nothing and must not split the batch: three quads
    // remain, 3 * 6 = 18.
    std::vector<int> withGaps = {1, -1, 1, 0, 1};
    // A sprite above the limit cannot share a batch. The pending 6 indices are drawn first, then
    // the 3000 alone, then the 6 that follow, which keeps the drawing order.
    std::vector<int> large = {1, 500, 1}; // 3000 indices in the middle
    // With the large sprite in front there is nothing pending to flush, so the first recorded draw
    // must be the 3000 and not an empty chunk. The two small ones then share a batch of 12.
    for (const Case& c : {Case{"three", {1, 1, 1}, {18}}, Case{"342", many, {2046, 6}},
                          Case{"empty entries", withGaps, {18}}, Case{"large", large, {6, 3000, 6}},
                          Case{"large first", {500, 1, 1}, {3000, 12}}})
    {
        std::vector<BatchInstanceData> entries;
        for (int quads : c.quads)
        {
            SpriteRenderer& renderer = MakeRenderer(quads < 0 ? nullptr : &MakeSprite(quads));
            BatchInstanceData entry;
            entry.renderer = &renderer;
            entry.subsetIndex = 0;
            entry.transformType = kNoScaleTransform;
            entries.push_back(entry);
        }
        Device().ClearCalls();
        // The call goes to the first entry's renderer, which is also part of the array. The
        // renderer that receives the call does not add itself a second time, or the counts would
        // be 6 too high.
        static_cast<SpriteRenderer*>(entries[0].renderer)->RenderMultiple(entries.data(), entries.size(),
                                                                          PositionAndUv());
        EXPECT_EQ(DrawnIndexCounts(), c.batches) << c.name;
        // Frees this case's sprites and renderers before the next one. The entries hold raw
        // pointers to them and must not be used after this.
        DestroyObjects();
    }
}

TEST_F(SpriteRendererTest, BatchedSpritesAreInWorldSpaceAndRecordTheirBatch)
{
    Sprite& sprite = MakeSprite(1);
    SpriteRenderer& a = MakeRenderer(&sprite);
    SpriteRenderer& b = MakeRenderer(&sprite);
    BatchInstanceData entries[2];
    entries[0].renderer = &a;
    entries[1].renderer = &b;
    // Just the second entry is moved, so its offset can be told apart in the shared buffer. Both
    // renderers use the same sprite.
    entries[1].world.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    Device().ClearCalls();
    a.RenderMultiple(entries, 2, PositionAndUv());
    // 12 indices in a single chunk show that the two sprites were merged, and the buffer reads
    // below depend on that.
    ASSERT_EQ(DrawnIndexCounts(), std::vector<int>{12});
    EXPECT_TRUE(sprite.IsUsedByBatch());
    RecordingDynamicVBO& vbo = Device().GetRecordingDynamicVBO();
    // A vertex is position (12 bytes), colour (4) and uv0 (8), 24 bytes in all. Vertex 5 is the
    // second sprite's vertex 1, at byte 120.
    const int stride = 12 + 4 + 8;
    float x;
    std::memcpy(&x, vbo.vertices.data() + 5 * stride, 4); // the second sprite's vertex 1 at x = 1 + 10
    EXPECT_EQ(x, 11.0f);
    // The second sprite's first index is 0 in its own mesh and is raised by the 4 vertices already
    // in the chunk.
    EXPECT_EQ(vbo.indices[6], 4); // its indices follow its vertices
}

TEST_F(SpriteRendererTest, TextureProperties)
{
    Texture2D& texture = MakeObject<Texture2D>();
    ASSERT_TRUE(texture.InitTexture(64, 32, kTexFormatRGBA32, 0));
    // The texture is attached before the sprite is assigned. The properties are then read without
    // any draw, so assigning the sprite is what has to write them.
    SpriteRenderer& renderer = MakeRenderer(&MakeSprite(1, &texture));
    MaterialPropertyBlock* block = renderer.GetCustomProperties();
    ASSERT_NE(block, nullptr);
    // The vector is laid out as 1/width, 1/height, width, height, here 1/64, 1/32, 64, 32.
    const float* texel = block->Find(FastPropertyName("_MainTex_TexelSize").index, 1, 4);
    ASSERT_NE(texel, nullptr);
    EXPECT_FLOAT_EQ(texel[0], 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(texel[1], 1.0f / 32.0f);
    EXPECT_EQ(texel[2], 64.0f);
    EXPECT_EQ(texel[3], 32.0f);
    const float* tex = block->FindFloat(FastPropertyName("_MainTex").index);
    ASSERT_NE(tex, nullptr);
    // The float slot carries the bits of a texture ID, not a number. They are copied out with
    // memcpy because a float conversion would change them.
    TextureID id;
    std::memcpy(&id, tex, sizeof(id));
    EXPECT_EQ(id, texture.GetTextureID());
    const UInt32 hash = renderer.GetPropertyBlockHash();
    EXPECT_NE(hash, 0u);

    // Set to none: the old properties stay and nothing is drawn.
    renderer.SetSprite(nullptr);
    // The block must be the same object as before, so clearing the sprite neither frees nor
    // replaces it.
    EXPECT_EQ(renderer.GetCustomProperties(), block);
    EXPECT_NE(block->Find(FastPropertyName("_MainTex_TexelSize").index, 1, 4), nullptr);
    Device().ClearCalls();
    renderer.Render(0, PositionAndUv());
    EXPECT_EQ(Device().CountCalls("DynamicVBO.DrawChunk"), 0u);

    // A sprite without a texture writes 0 and zeros.
    renderer.SetSprite(&MakeSprite(1));
    texel = block->Find(FastPropertyName("_MainTex_TexelSize").index, 1, 4);
    ASSERT_NE(texel, nullptr);
    // The width slot held 64 from the first sprite, so a 0 here shows that the old values were
    // overwritten and not just left behind.
    EXPECT_EQ(texel[2], 0.0f);
}

TEST_F(SpriteRendererTest, APropertyOfAnotherKindKeepsItsValue)
{
    SpriteRenderer& renderer = MakeRenderer(nullptr);
    const float v[4] = {1, 2, 3, 4};
    // Puts a vector under the name that the sprite code uses for its texture, so the next
    // SetSprite meets an entry of a different kind.
    renderer.GetOrCreatePropertyBlock().SetPropertyVector(FastPropertyName("_MainTex").index, v);
    // Starts capturing after the vector is stored, so the messages belong to SetSprite alone.
    LogCapture log;
    renderer.SetSprite(&MakeSprite(1));
    std::vector<std::string> errors;
    for (const LogCapture::Entry& e : log.Entries())
        if (e.type == kLogTypeError)
            errors.push_back(e.message);
    // Exactly one error is expected: the conflict is on _MainTex, while the texel size has no
    // earlier entry to clash with.
    EXPECT_EQ(errors, std::vector<std::string>{"The material property is different from already stored property."});
    const float* kept = renderer.GetCustomProperties()->Find(FastPropertyName("_MainTex").index, 1, 4);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept[2], 3.0f);
}

TEST_F(SpriteRendererTest, BoundsKeepTheScale)
{
    GameObject& go = MakeGameObject("Sprite", Vector3f(1, 2, 3));
    TransformOf(go).SetLocalScale(Vector3f(2, 2, 2));
    SpriteRenderer& renderer = AddComponent<SpriteRenderer>(go);
    renderer.SetSprite(&MakeSprite(1));
    // The local extent is half of 1 x 0.5 units, with 0.1 in z. It comes from the rectangle: the
    // vertices span a full unit in y and would give 0.5. The scale of 2 then doubles it to 1 and
    // 0.5 in world space.
    const AABB& world = renderer.GetWorldBounds();
    EXPECT_EQ(renderer.GetLocalBounds().m_Extent, Vector3f(0.5f, 0.25f, 0.1f));
    EXPECT_NEAR(world.m_Center.x, 1.0f, 1e-5f);
    EXPECT_NEAR(world.m_Extent.x, 1.0f, 1e-5f);
    EXPECT_NEAR(world.m_Extent.y, 0.5f, 1e-5f);
    // Even a uniform scale of 2 is reported as non-uniform, with an inverse scale of 1. The mask
    // keeps the two low bits, which hold the scale kind compared here.
    EXPECT_EQ(renderer.GetTransformType() & 3, kNonUniformScaleTransform);
    EXPECT_EQ(renderer.GetInverseScale(), 1.0f);
    EXPECT_FALSE(renderer.GetCastShadows());
    EXPECT_FALSE(renderer.GetReceiveShadows());
    EXPECT_EQ(renderer.GetRendererType(), kRendererSprite);
    // Without a sprite: a zero box.
    renderer.SetSprite(nullptr);
    // The world box is requested before the local one is read, as in the first half of the test.
    // Its return value is not needed.
    renderer.GetWorldBounds();
    EXPECT_EQ(renderer.GetLocalBounds().m_Extent, Vector3f(0, 0, 0));
}

// Answers for one class and one exact file name and gives null for everything else, so a lookup
// under another name shows up as an empty slot. It does not own the material.
class FakeSpriteMaterialResources final : public BuiltinResourceHooks
{
public:
    Object* GetBuiltinResource(int classID, const char* fileName) override
    {
        return classID == kMaterialClassID && std::strcmp(fileName, "Sprites-Default.mat") == 0 ? material : nullptr;
    }
    Material* material = nullptr;
};

TEST_F(SpriteRendererTest, ResetTakesTheDefaultMaterial)
{
    FakeSpriteMaterialResources resources;
    resources.material = &MakeObject<Material>();
    // Not loaded yet: the slot stays empty, even though the resource exists.
    SetBuiltinResourceHooks(nullptr);
    SpriteRenderer::LoadDefaultSpriteMaterial();
    SetBuiltinResourceHooks(&resources);
    SpriteRenderer& early = MakeObject<SpriteRenderer>();
    early.ContextualReset();
    ASSERT_EQ(early.GetMaterialCount(), 1);
    EXPECT_EQ(early.GetMaterial(0).GetInstanceID(), 0);
    SpriteRenderer::LoadDefaultSpriteMaterial();
    SpriteRenderer& renderer = MakeObject<SpriteRenderer>();
    renderer.ContextualReset();
    ASSERT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterial(0).GetInstanceID(), resources.material->GetInstanceID());
    // The hooks object is a local of this test, so it is uninstalled before it goes out of scope.
    SetBuiltinResourceHooks(nullptr);
    DestroyObjects();
    // Absent: the slot stays empty.
    SpriteRenderer& bare = MakeObject<SpriteRenderer>();
    // The default is not loaded again after its material was destroyed, so a reset must cope with
    // a default that no longer exists and give instance ID 0.
    bare.ContextualReset();
    ASSERT_EQ(bare.GetMaterialCount(), 1);
    EXPECT_EQ(bare.GetMaterial(0).GetInstanceID(), 0);
}

TEST_F(SpriteRendererTest, SpriteCurveBinding)
{
    const SpriteRendererAnimationBinding& binding = *GetSpriteRendererAnimationBinding();
    GenericBinding out;
    // 99 is a marker: reading 0 afterwards proves that GenerateBinding wrote the attribute.
    out.attribute = 99;
    EXPECT_TRUE(binding.GenerateBinding("m_Sprite", true, out));
    EXPECT_EQ(out.attribute, 0u);
    // The same name is refused when the flag is false, and the colour is refused with either
    // value. The binding covers the sprite reference alone.
    EXPECT_FALSE(binding.GenerateBinding("m_Sprite", false, out));
    EXPECT_FALSE(binding.GenerateBinding("m_Color", true, out));
    EXPECT_FALSE(binding.GenerateBinding("m_Color", false, out));

    Sprite& first = MakeSprite(1);
    Sprite& second = MakeSprite(2);
    SpriteRenderer& renderer = MakeRenderer(&first);
    BoundProperty bound;
    bound.targetObject = &renderer;
    EXPECT_EQ(binding.GetValueTypeID(renderer, out, bound), kSpriteClassID);
    EXPECT_EQ(binding.GetPPtrValue(bound), first.GetInstanceID());
    // The value travels as an instance ID. The index and vertex counts read below must follow the
    // new sprite (two quads, 12 and 8), so a write that changed just the reference would fail.
    binding.SetPPtrValue(bound, second.GetInstanceID());
    EXPECT_EQ(renderer.GetSprite().GetInstanceID(), second.GetInstanceID());
    int indices, vertices;
    renderer.GetSpriteCounts(indices, vertices);
    EXPECT_EQ(indices, 12);
    EXPECT_EQ(vertices, 8);
    // The bound value is an object reference, so reading it as a float gives 0.
    EXPECT_EQ(binding.GetFloatValue(bound), 0.0f);
}

TEST_F(SpriteRendererTest, SerializedFields)
{
    SpriteRenderer& renderer = MakeObject<SpriteRenderer>();
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    // The tree is built from a freshly made renderer, so the field names and type strings are
    // checked without any sprite or colour set. The last two checks read the defaults of the same
    // object: red at 1 and no sprite.
    renderer.TransferTypeTree(builder);
    const TypeTree* sprite = TypeTree::FindByPath(tree, "m_Sprite");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->m_Type, "PPtr<Sprite>");
    const TypeTree* color = TypeTree::FindByPath(tree, "m_Color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->m_Type, "ColorRGBA");
    EXPECT_NE(TypeTree::FindByPath(tree, "m_Materials"), nullptr);
    EXPECT_EQ(renderer.GetColor().r, 1.0f);
    EXPECT_EQ(renderer.GetSprite().GetInstanceID(), 0);
}
} // namespace spriterenderertests
