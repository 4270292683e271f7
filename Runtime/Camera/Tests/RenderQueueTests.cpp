// Render queue records: the five sort orders with their tie-breaks, the batch
// tests with their tolerances, and the per-object scale and LOD-fade set-up.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Camera/LightSelection.h"
#include "Runtime/Camera/RenderQueue.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/Testing/RecordingGfxDevice.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Zero-initialised baseline that the cases vary one field at a time; lightmapIndex 255 stands for
// no lightmap. Two unchanged copies tie on their fields, so a case that alters one of them tests
// that field's comparison and nothing else.
RenderQueueNode QueueRecord()
{
    RenderQueueNode node{};
    node.renderQueue = 2000;
    node.subshaderIndex = -1;
    node.lightmapIndex = 255;
    return node;
}

// The records of queue in the order the sort leaves their elements (one element each).
std::vector<int> SortedOrder(void (*sort)(RenderQueueSortElement*, size_t, const RenderQueue&),
                             const RenderQueue& queue, const std::vector<UInt32>& keys)
{
    // Each element carries the position of its record, so a result of {1, 0} means that the second
    // record is drawn first. An empty keys vector stands for key 0 throughout; otherwise it needs
    // one entry per record, because keys[i] is read without a bounds check.
    std::vector<RenderQueueSortElement> elements;
    for (size_t i = 0; i < queue.size(); ++i)
        elements.push_back({SInt32(i), keys.empty() ? 0u : keys[i]});
    sort(elements.data(), elements.size(), queue);
    std::vector<int> order;
    for (const RenderQueueSortElement& e : elements)
        order.push_back(e.index);
    return order;
}

typedef void (*SortFunction)(RenderQueueSortElement*, size_t, const RenderQueue&);

class RenderQueueTest : public ::testing::Test
{
protected:
    void SetUp() override { cameratest::EnsureCameraRuntime(); }
    void TearDown() override
    {
        for (Material* material : m_Materials)
            DeleteObject(material);
    }
    // The fixture owns the material and deletes it in TearDown, so a test must not delete it
    // itself.
    Material* MakeMaterial()
    {
        Material* material = Material::CreateForShader(nullptr, 0);
        m_Materials.push_back(material);
        return material;
    }
    RenderQueue Queue(std::initializer_list<RenderQueueNode> nodes)
    {
        RenderQueue queue(kMemTempAlloc);
        for (const RenderQueueNode& node : nodes)
            queue.push_back(node);
        return queue;
    }
    std::vector<Material*> m_Materials;
};

// Takes the record by value, so the base of a variant stays unchanged and variants can be stacked,
// as layer1 does on far. The change is a plain function pointer, which rules out lambdas with
// captures.
RenderQueueNode With(RenderQueueNode node, void (*change)(RenderQueueNode&))
{
    change(node);
    return node;
}

// Apart from the last two rows, the record expected first is passed second. A comparison that
// fails to tell the two apart falls back to index order and gives {0, 1}, so a missing key shows
// up as a failure. The last two rows hold equal records and expect exactly that fallback.
TEST_F(RenderQueueTest, EveryElementOrderComparesItsKeysInTurn)
{
    const SortFunction forwardOpaque = &SortForwardOpaque;
    const SortFunction forwardTransparent = &SortForwardTransparent;
    const SortFunction vertexOpaque = &SortVertexLitOpaque;
    const SortFunction vertexTransparent = &SortVertexLitTransparent;
    struct Case
    {
        const char* what;
        SortFunction sort;
        RenderQueueNode a, b;
        UInt32 keyA, keyB;
        std::vector<int> expected;
    };
    const RenderQueueNode base = QueueRecord();
    // Distances are negative, and -1 is nearer than -9. Opaque orders sort them descending, -1
    // before -9; transparent orders ascending, -9 before -1.
    auto near = With(base, [](RenderQueueNode& n) { n.sortDistance = -1.0f; });
    auto far = With(base, [](RenderQueueNode& n) { n.sortDistance = -9.0f; });
    auto batched5 = With(base, [](RenderQueueNode& n) { n.staticBatchKey = 5; });
    auto batched9 = With(base, [](RenderQueueNode& n) { n.staticBatchKey = 9; });
    auto slot2 = With(base, [](RenderQueueNode& n) { n.materialSlot = 2; });
    auto slot1 = With(base, [](RenderQueueNode& n) { n.materialSlot = 1; });
    // Built on far, so the transparent distance rule alone would put it ahead of near. Its row
    // expects near first, which shows that the layer is compared before the distance.
    auto layer1 = With(far, [](RenderQueueNode& n) { n.sortingLayer = 1; });
    auto orderMinus = With(base, [](RenderQueueNode& n) { n.sortingOrder = -3; });
    auto queue2450 = With(base, [](RenderQueueNode& n) { n.renderQueue = 2450; });
    // 0 has to sort ahead of the 255 in base. Read as a signed byte, 255 would be -1 and come
    // first instead.
    auto lightmap0 = With(base, [](RenderQueueNode& n) { n.lightmapIndex = 0; });
    // The key rows pass base twice, so the element key decides. Keys 1 and
    // kSortForwardFirstPassBit | 1 share pass index 1 and differ in the bit alone. In the
    // vertex-lit row with bit 24, that key would be the larger one as a whole number and come
    // last; it is expected first because its pass index is 0 against 1.
    const Case cases[] = {
        {"nearer first, opaque", forwardOpaque, far, near, 0, 0, {1, 0}},
        {"farther first, transparent", forwardTransparent, near, far, 0, 0, {1, 0}},
        {"nearer first, vertex-lit opaque", vertexOpaque, far, near, 0, 0, {1, 0}},
        {"farther first, vertex-lit transparent", vertexTransparent, near, far, 0, 0, {1, 0}},
        {"static batch 9 before 5, forward", forwardOpaque, batched5, batched9, 0, 0, {1, 0}},
        {"static batch 5 before 9, vertex-lit", vertexOpaque, batched9, batched5, 0, 0, {1, 0}},
        {"slot 1 before 2 without static batches", forwardOpaque, slot2, slot1, 0, 0, {1, 0}},
        {"slot 1 before 2, vertex-lit transparent", vertexTransparent, slot2, slot1, 0, 0, {1, 0}},
        {"first-pass bit first", forwardOpaque, base, base, 1, kSortForwardFirstPassBit | 1, {1, 0}},
        {"vertex-lit first-pass bit 16", vertexOpaque, base, base, 0, kVertexLitFirstPassBit, {1, 0}},
        {"bit 24 means nothing to vertex-lit", vertexOpaque, base, base, 1, kSortForwardFirstPassBit, {1, 0}},
        {"pass index ascending", forwardOpaque, base, base, 2, 1, {1, 0}},
        {"sorting layer before distance", forwardTransparent, layer1, near, 0, 0, {1, 0}},
        {"sorting order signed", forwardOpaque, base, orderMinus, 0, 0, {1, 0}},
        {"render queue ascending", forwardTransparent, queue2450, base, 0, 0, {1, 0}},
        {"lightmap 0 before none (unsigned)", forwardOpaque, base, lightmap0, 0, 0, {1, 0}},
        {"equal records keep index order", forwardOpaque, base, base, 0, 0, {0, 1}},
        {"equal transparent records keep index order", forwardTransparent, base, base, 0, 0, {0, 1}},
    };
    for (const Case& c : cases)
    {
        const RenderQueue queue = Queue({c.a, c.b});
        EXPECT_EQ(SortedOrder(c.sort, queue, {c.keyA, c.keyB}), c.expected) << c.what;
    }
}

TEST_F(RenderQueueTest, TransparentOrdersPutDistanceBeforeTheFirstPassBit)
{
    RenderQueueNode nearer = QueueRecord();
    nearer.sortDistance = -1.0f;
    RenderQueueNode farther = QueueRecord();
    farther.sortDistance = -5.0f;
    const RenderQueue queue = Queue({nearer, farther});
    // The nearer one carries the bit, yet the farther is drawn first.
    EXPECT_EQ(SortedOrder(&SortForwardTransparent, queue, {kSortForwardFirstPassBit, 0}), (std::vector<int>{1, 0}));
    // In the opaque order the bit wins over distance.
    EXPECT_EQ(SortedOrder(&SortForwardOpaque, queue, {0, kSortForwardFirstPassBit}), (std::vector<int>{1, 0}));
}

// A plain < finds NaN neither below nor above any number, which breaks the strict weak ordering
// std::sort requires and can send it outside the array. NaN is therefore mixed with ordinary
// distances here, and each result has to be a permutation of the input.
TEST_F(RenderQueueTest, NaNDistancesKeepEveryOrderStrictAndInBounds)
{
    // Objects at a non-finite position: NaN counts as one value above every number.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    RenderQueue queue(kMemTempAlloc);
    for (int i = 0; i < 64; ++i)
    {
        RenderQueueNode node = QueueRecord();
        // Indices 0, 3, up to 63 get NaN, 22 of the 64. The others get distinct distances, so ties
        // occur among the NaN records alone.
        node.sortDistance = i % 3 == 0 ? nan : -float(i);
        queue.push_back(node);
    }
    const SortFunction sorts[] = {&SortForwardOpaque, &SortForwardTransparent, &SortVertexLitOpaque,
                                  &SortVertexLitTransparent};
    for (SortFunction sort : sorts)
    {
        std::vector<int> order = SortedOrder(sort, queue, {});
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        // An ASSERT, because the indices are used to read the queue below: a result that is not
        // exactly 0 to 63 has to end the test first.
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(sorted[size_t(i)], i);
        // The NaN records stay together, in index order.
        std::vector<int> nans;
        for (int index : order)
            if (std::isnan(queue[size_t(index)].sortDistance))
                nans.push_back(index);
        EXPECT_TRUE(std::is_sorted(nans.begin(), nans.end()));
        // nans was gathered from order itself, so at least nans.size() entries follow its first
        // one and std::equal stays in range. It succeeds only if those entries are the NaN records
        // with no finite distance in between.
        const auto first = std::find(order.begin(), order.end(), nans.front());
        EXPECT_TRUE(std::equal(nans.begin(), nans.end(), first));
    }
    RenderQueueNode a = QueueRecord(), b = QueueRecord();
    a.sortDistance = nan;
    b.sortDistance = 1.0f;
    // Descending in the opaque orders: NaN first; ascending in the transparent ones: last.
    const RenderQueue pair = Queue({b, a});
    EXPECT_EQ(SortedOrder(&SortForwardOpaque, pair, {}), (std::vector<int>{1, 0}));
    EXPECT_EQ(SortedOrder(&SortForwardTransparent, pair, {}), (std::vector<int>{0, 1}));
    // The deferred sort reorders the records themselves and not index elements, so it needs a
    // queue that is not const and the result is read from the records.
    RenderQueue records = Queue({b, a});
    SortDeferredBasePass(records);
    EXPECT_TRUE(std::isnan(records[0].sortDistance));
}

TEST_F(RenderQueueTest, ShadersAndMaterialsCompareByInstanceIdentifier)
{
    Material* first = MakeMaterial();
    Material* second = MakeMaterial();
    // The test does not rely on the order in which identifiers are handed out. Swapping the local
    // pointers leaves m_Materials, and so the clean-up, untouched.
    if (second->GetInstanceID() < first->GetInstanceID())
        std::swap(first, second); // first: the smaller identifier
    RenderQueueNode a = QueueRecord();
    a.material = second;
    a.sortDistance = -1.0f; // nearer: would come first by distance
    RenderQueueNode b = QueueRecord();
    b.material = first;
    b.sortDistance = -8.0f;
    const RenderQueue queue = Queue({a, b});
    EXPECT_EQ(SortedOrder(&SortForwardOpaque, queue, {}), (std::vector<int>{1, 0}));
    EXPECT_EQ(SortedOrder(&SortVertexLitOpaque, queue, {}), (std::vector<int>{1, 0}));

    // The deferred base pass: material first, distance only within one material.
    RenderQueue deferred = Queue({a, b, With(b, [](RenderQueueNode& n) { n.sortDistance = -2.0f; })});
    // The records go in as second at -1, first at -8, first at -2 and must come out as first at
    // -2, first at -8, second at -1: the nearest one ends up last because its material has the
    // larger identifier.
    SortDeferredBasePass(deferred);
    EXPECT_EQ(deferred[0].material, first);
    EXPECT_FLOAT_EQ(deferred[0].sortDistance, -2.0f);
    EXPECT_FLOAT_EQ(deferred[1].sortDistance, -8.0f);
    EXPECT_EQ(deferred[2].material, second);
}

// The third record has batch key 0, which a descending batch comparison alone would put last. It
// comes out first because lightmap 3 is below 255 and is compared before the batch; 9 and 5 then
// follow.
TEST_F(RenderQueueTest, DeferredBasePassKeepsStaticBatchesDescending)
{
    RenderQueue queue = Queue({With(QueueRecord(), [](RenderQueueNode& n) { n.staticBatchKey = 5; }),
                               With(QueueRecord(), [](RenderQueueNode& n) { n.staticBatchKey = 9; }),
                               With(QueueRecord(), [](RenderQueueNode& n) { n.lightmapIndex = 3; })});
    SortDeferredBasePass(queue);
    EXPECT_EQ(queue[0].lightmapIndex, 3);
    EXPECT_EQ(queue[1].staticBatchKey, 9);
    EXPECT_EQ(queue[2].staticBatchKey, 5);
}

// A light block with its light list in one buffer.
struct LightBlockBuffer
{
    // A batch key carries just the block's address, so the light pointers have to start directly
    // behind the block, where Lights() places them. There is room for four, and the zero
    // initialiser makes two fresh buffers equal.
    alignas(16) UInt8 bytes[sizeof(ForwardLightsBlock) + 4 * sizeof(const ActiveLight*)] = {};
    ForwardLightsBlock& Block() { return *reinterpret_cast<ForwardLightsBlock*>(bytes); }
    const ActiveLight** Lights() { return reinterpret_cast<const ActiveLight**>(bytes + sizeof(ForwardLightsBlock)); }
};

// Fields not set here are zero, so lightmapST is {1, 1, 0, 0}. The key keeps the pointer it is
// given: the buffer has to outlive it.
ForwardBatchKey ForwardKey(const ForwardLightsBlock* lights)
{
    ForwardBatchKey key{};
    key.rendererType = 1;
    key.inverseScale = 1.0f;
    key.lodFade = 0.5f;
    key.lightSetup = lights;
    key.lightmapIndex = -1;
    key.lightmapST[0] = key.lightmapST[1] = 1.0f;
    return key;
}

TEST_F(RenderQueueTest, ForwardBatchTestsAndTolerances)
{
    // Two buffers at different addresses with equal contents, so the "equal" row would fail if
    // setups were compared by address. The list entries are cast addresses that serve as
    // identities; there is no ActiveLight behind them.
    LightBlockBuffer a, b;
    a.Block().lightCount = b.Block().lightCount = 1;
    a.Lights()[0] = b.Lights()[0] = reinterpret_cast<const ActiveLight*>(&a);
    struct Case
    {
        const char* what;
        void (*change)(ForwardBatchKey&);
        bool batches;
    };
    // Against the baseline fade of 0.5, 0.56 differs by 0.06 and batches, while 0.5625 differs by
    // exactly 1/16 and no longer does. An inverse scale 5e-7 away from 1 batches, one 2e-6 away
    // does not. The rows below those change one field each and expect a refusal.
    const Case cases[] = {
        {"equal", [](ForwardBatchKey&) {}, true},
        {"lod fade 0.56", [](ForwardBatchKey& k) { k.lodFade = 0.56f; }, true},
        {"lod fade 0.5625", [](ForwardBatchKey& k) { k.lodFade = 0.5625f; }, false},
        {"inverse scale 1.0000005", [](ForwardBatchKey& k) { k.inverseScale = 1.0000005f; }, true},
        {"inverse scale 1.000002", [](ForwardBatchKey& k) { k.inverseScale = 1.000002f; }, false},
        {"renderer type", [](ForwardBatchKey& k) { k.rendererType = 4; }, false},
        {"transform type", [](ForwardBatchKey& k) { k.transformType = kNonUniformScaleTransform; }, false},
        {"pass index", [](ForwardBatchKey& k) { k.passIndex = 1; }, false},
        {"pass type", [](ForwardBatchKey& k) { k.passType = 5; }, false},
        {"subshader", [](ForwardBatchKey& k) { k.subshaderIndex = 1; }, false},
        {"receives shadows", [](ForwardBatchKey& k) { k.receivesShadows = 1; }, false},
        {"lightmap index", [](ForwardBatchKey& k) { k.lightmapIndex = 0; }, false},
        {"lightmap offset", [](ForwardBatchKey& k) { k.lightmapST[3] = 0.5f; }, false},
        {"property block", [](ForwardBatchKey& k) { k.propertyBlockHash = 7; }, false},
        {"no light setup", [](ForwardBatchKey& k) { k.lightSetup = nullptr; }, false},
    };
    for (const Case& c : cases)
    {
        const ForwardBatchKey previous = ForwardKey(&a.Block());
        ForwardBatchKey key = ForwardKey(&b.Block());
        c.change(key);
        EXPECT_EQ(CanBatchForward(key, previous), c.batches) << c.what;
    }
    // The same key object batches whatever it holds.
    const ForwardBatchKey lonely = ForwardKey(nullptr);
    EXPECT_TRUE(CanBatchForward(lonely, lonely));
}

TEST_F(RenderQueueTest, ForwardLightSetupsMustMatch)
{
    struct Case
    {
        const char* what;
        void (*change)(LightBlockBuffer&);
        bool batches;
    };
    // Changes go to b while a stays the baseline. The vertex count row turns the one light from
    // lightCount into vertexLightCount, so the total stays 1 and the split alone has to prevent
    // the batch.
    const Case cases[] = {
        {"equal", [](LightBlockBuffer&) {}, true},
        {"sh byte", [](LightBlockBuffer& l) { l.Block().sh[4][1] = 0.25f; }, false},
        {"pixel fade within 1e-6", [](LightBlockBuffer& l) { l.Block().lastAddLightBlend += 5e-7f; }, true},
        {"pixel fade beyond", [](LightBlockBuffer& l) { l.Block().lastAddLightBlend += 2e-6f; }, false},
        {"vertex fade beyond", [](LightBlockBuffer& l) { l.Block().lastVertexLightBlend += 2e-6f; }, false},
        {"main light", [](LightBlockBuffer& l) { l.Block().mainLight = reinterpret_cast<const ActiveLight*>(&l); }, false},
        {"light count", [](LightBlockBuffer& l) { l.Block().lightCount = 2; }, false},
        {"vertex count", [](LightBlockBuffer& l) { l.Block().vertexLightCount = 1; l.Block().lightCount = 0; }, false},
        {"another light", [](LightBlockBuffer& l) { l.Lights()[0] = reinterpret_cast<const ActiveLight*>(&l); }, false},
    };
    for (const Case& c : cases)
    {
        LightBlockBuffer a, b;
        a.Block().lightCount = b.Block().lightCount = 1;
        a.Block().lastAddLightBlend = b.Block().lastAddLightBlend = 1.0f;
        a.Block().lastVertexLightBlend = b.Block().lastVertexLightBlend = 1.0f;
        a.Lights()[0] = b.Lights()[0] = nullptr;
        c.change(b);
        EXPECT_EQ(CanBatchForward(ForwardKey(&b.Block()), ForwardKey(&a.Block())), c.batches) << c.what;
    }
}

TEST_F(RenderQueueTest, VertexLitBatchTests)
{
    // With 8-byte pointers this is 1 + 16 / 4 = 5 integers, the first 1 and the rest zero. The
    // lists are equal but lie at different addresses, so the first expectation needs a comparison
    // by content.
    alignas(8) SInt32 listA[1 + 2 * sizeof(void*) / sizeof(SInt32)] = {1};
    alignas(8) SInt32 listB[1 + 2 * sizeof(void*) / sizeof(SInt32)] = {1};
    auto key = [](const SInt32* lights) {
        VertexLitBatchKey k{};
        k.rendererType = 1;
        k.inverseScale = 1.0f;
        k.lodFade = 0.5f;
        k.vertexLights = lights;
        return k;
    };
    EXPECT_TRUE(CanBatchVertexLit(key(listB), key(listA)));
    VertexLitBatchKey fade = key(listB);
    fade.lodFade = 0.5625f;
    EXPECT_FALSE(CanBatchVertexLit(fade, key(listA)));
    // Has to come after the fade check: the keys point at listB, so an earlier change would make
    // that check pass because of the lists and no longer test the fade.
    listB[0] = 0;
    EXPECT_FALSE(CanBatchVertexLit(key(listB), key(listA)));
    EXPECT_FALSE(CanBatchVertexLit(key(nullptr), key(listA)));
}

TEST_F(RenderQueueTest, ScaleAndLODFadeSetUp)
{
    ScopedRecordingGfxDevice device;
    const int keyword = ShaderKeywordRegistry::GetKeywordIndex("ENABLE_LOD_FADE");
    const struct
    {
        float fade;
        bool keywordOn;
    } cases[] = {{0.999f, false}, {1.0f, true}, {0.5f, true}};
    for (const auto& c : cases)
    {
        SetupObjectScaleAndLODFade(*device, c.fade, 0.5f);
        EXPECT_EQ(g_ShaderKeywords.IsEnabled(keyword), c.keywordOn) << c.fade;
        const Vector4f& scale = device->GetBuiltinParamValues().GetScaleParam();
        EXPECT_EQ(scale, Vector4f(0.0f, 0.0f, c.fade, 0.5f));
    }
    // g_ShaderKeywords outlives the test and the last row leaves the keyword on, so it is switched
    // off for whatever runs next.
    g_ShaderKeywords.Disable(keyword);
}
} // namespace
