/*
 * Decides the order of a camera's draws and which neighbouring draws may share a batch.
 * ElementOrder holds the one comparison chain behind the forward and vertex-lit orders; the public
 * sorts and the matching Before tests only pick its two flags, so they agree with each other. Sort
 * elements name their records by index, so the queue must stay unchanged from the building of the
 * elements to their last use. The deferred order has its own chain and moves the records
 * themselves. The batch tests and the scale and fade set-up keep no state of their own here.
 */
#include "Runtime/Camera/RenderQueue.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Camera/LightSelection.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// -1 before, 1 after, 0 equal on this key.
template<class T> int Compare(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A NaN distance (an object at a non-finite position) counts as above every number,
// so the orders stay strict weak orderings and the sort stays in bounds.
int Compare(float a, float b)
{
    // Two NaNs tie, so the decision passes to the next key of the order.
    const bool nanA = std::isnan(a), nanB = std::isnan(b);
    if (nanA || nanB)
        return nanA == nanB ? 0 : (nanA ? 1 : -1);
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Objects compare by instance identifier, and only when the pointers differ.
int CompareObjects(const Object* a, const Object* b)
{
    if (a == b)
        return 0;
    // A null pointer ranks as identifier 0. Comparing identifiers rather than addresses keeps the
    // order independent of where the objects were allocated.
    const SInt32 idA = a ? a->GetInstanceID() : 0;
    const SInt32 idB = b ? b->GetInstanceID() : 0;
    return Compare(idA, idB);
}

UInt16 LightmapKey(const RenderQueueNode& node)
{
    // The cast moves negative indices to the top of the range: -1 becomes 65535 and sorts after
    // 255, while 0 to 32767 keep their value.
    return static_cast<UInt16>(node.lightmapIndex);
}

// The keys every order starts with.
int CompareSortingAndQueue(const RenderQueueNode& a, const RenderQueueNode& b)
{
    if (int c = Compare(a.sortingLayer, b.sortingLayer))
        return c;
    if (int c = Compare(a.sortingOrder, b.sortingOrder))
        return c;
    return Compare(a.renderQueue, b.renderQueue);
}

// Set first.
int CompareFirstPass(UInt32 keyA, UInt32 keyB, UInt32 bit)
{
    // The operands are swapped to put the set bit first: with the bit in keyA only, this is
    // Compare(0, bit), which gives -1, so a goes first.
    return Compare(keyB & bit, keyA & bit);
}

// Lightmap, static batch (descending or ascending) and the slot when neither is batched.
int CompareBatchingKeys(const RenderQueueNode& a, const RenderQueueNode& b, bool staticDescending)
{
    if (int c = Compare(LightmapKey(a), LightmapKey(b)))
        return c;
    // Descending order puts positive batch keys ahead of the unbatched 0; ascending order puts
    // them after it.
    if (int c = staticDescending ? Compare(b.staticBatchKey, a.staticBatchKey) : Compare(a.staticBatchKey, b.staticBatchKey))
        return c;
    // The keys are equal by now, so this asks whether both records are unbatched. Two records of
    // the same static batch return 0 and leave the decision to the caller's later keys.
    if (a.staticBatchKey == 0 && b.staticBatchKey == 0)
        return Compare(a.materialSlot, b.materialSlot);
    return 0;
}

// The comparison chain shared by four sort orders. Each step decides only when its keys differ, so
// an earlier step outranks all later ones; moving a step changes both the draw order and how often
// neighbours can batch.
struct ElementOrder
{
    bool forward; // forward: bit 24 and a shader step; vertex-lit: bit 16, none
    bool transparent;

    bool Before(const RenderQueueSortElement& ea, const RenderQueueSortElement& eb, const RenderQueue& queue) const
    {
        const RenderQueueNode& a = queue[size_t(ea.index)];
        const RenderQueueNode& b = queue[size_t(eb.index)];
        if (int c = CompareSortingAndQueue(a, b))
            return c < 0;
        if (transparent)
        {
            // Smaller sortDistance goes first, ahead of the pass, lightmap and material keys,
            // because blended results depend on draw order. Those keys only separate records at
            // exactly equal distances.
            if (int c = Compare(a.sortDistance, b.sortDistance))
                return c < 0;
        }
        // The bit must match the loop that packed the key: bit 16 has no meaning in a forward key,
        // nor bit 24 in a vertex-lit one.
        const UInt32 firstBit = forward ? kSortForwardFirstPassBit : kVertexLitFirstPassBit;
        if (int c = CompareFirstPass(ea.key, eb.key, firstBit))
            return c < 0;
        if (int c = CompareBatchingKeys(a, b, forward))
            return c < 0;
        if (forward)
        {
            if (int c = CompareObjects(reinterpret_cast<const Object*>(a.shader), reinterpret_cast<const Object*>(b.shader)))
                return c < 0;
        }
        if (int c = CompareObjects(reinterpret_cast<const Object*>(a.material), reinterpret_cast<const Object*>(b.material)))
            return c < 0;
        // The low byte is the pass index in both packings, so passes of one material that tie so
        // far run in ascending order: 0x01000001 goes before 0x01000002.
        if (int c = Compare(ea.key & 0xFFu, eb.key & 0xFFu))
            return c < 0;
        if (!transparent)
        {
            // Distance comes this late for opaque records so that equal state stays together, and
            // it runs the other way from the transparent step: larger sortDistance goes first.
            if (int c = Compare(b.sortDistance, a.sortDistance))
                return c < 0;
        }
        // std::sort is not stable, so the record index settles the remaining ties and gives the
        // same result on each run.
        return ea.index < eb.index;
    }
};

void SortElements(RenderQueueSortElement* elements, size_t count, const RenderQueue& queue, ElementOrder order)
{
    std::sort(elements, elements + count,
              [&](const RenderQueueSortElement& a, const RenderQueueSortElement& b) { return order.Before(a, b, queue); });
}

bool Near(float a, float b, float tolerance)
{
    // The strict test also rejects NaN, and a difference equal to the tolerance fails: LOD fades
    // 0.5 and 0.5625 differ by exactly 0.0625 and do not batch.
    return std::fabs(a - b) < tolerance;
}

bool SameLightmapST(const float a[4], const float b[4])
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

bool SameLightSetup(const ForwardLightsBlock* a, const ForwardLightsBlock* b)
{
    // A missing setup matches nothing, not even another missing one.
    if (!a || !b)
        return false;
    if (a == b)
        return true;
    // The counts must agree before the lists are compared, since the length taken from a is also
    // used to read b.
    if (a->mainLight != b->mainLight || a->lightCount != b->lightCount ||
        a->vertexLightCount != b->vertexLightCount)
        return false;
    const int lights = a->lightCount + a->vertexLightCount;
    // Compares pointers position by position, so the same lights in a different order count as a
    // different setup.
    if (lights > 0 && std::memcmp(a->GetLights(), b->GetLights(), sizeof(ActiveLight*) * size_t(lights)) != 0)
        return false;
    // A bytewise test with no tolerance: even 0.0 and -0.0 differ here.
    if (std::memcmp(a->sh, b->sh, sizeof(a->sh)) != 0)
        return false;
    return Near(a->lastAddLightBlend, b->lastAddLightBlend, kBatchLightFadeTolerance) &&
           Near(a->lastVertexLightBlend, b->lastVertexLightBlend, kBatchLightFadeTolerance);
}
} // namespace

bool ForwardOpaqueBefore(const RenderQueueSortElement& a, const RenderQueueSortElement& b, const RenderQueue& queue)
{
    return ElementOrder{true, false}.Before(a, b, queue);
}

bool ForwardTransparentBefore(const RenderQueueSortElement& a, const RenderQueueSortElement& b,
                              const RenderQueue& queue)
{
    return ElementOrder{true, true}.Before(a, b, queue);
}

bool VertexLitOpaqueBefore(const RenderQueueSortElement& a, const RenderQueueSortElement& b, const RenderQueue& queue)
{
    return ElementOrder{false, false}.Before(a, b, queue);
}

bool VertexLitTransparentBefore(const RenderQueueSortElement& a, const RenderQueueSortElement& b,
                                const RenderQueue& queue)
{
    return ElementOrder{false, true}.Before(a, b, queue);
}

bool DeferredBasePassBefore(const RenderQueueNode& a, const RenderQueueNode& b)
{
    if (int c = CompareSortingAndQueue(a, b))
        return c < 0;
    if (int c = Compare(LightmapKey(a), LightmapKey(b)))
        return c < 0;
    if (int c = Compare(b.staticBatchKey, a.staticBatchKey))
        return c < 0;
    // Distance is compared only between records that share a material; differing materials are
    // decided by identifier alone.
    if (a.material != b.material)
        return CompareObjects(reinterpret_cast<const Object*>(a.material), reinterpret_cast<const Object*>(b.material)) < 0;
    return Compare(b.sortDistance, a.sortDistance) < 0;
}

void SortForwardOpaque(RenderQueueSortElement* elements, size_t count, const RenderQueue& queue)
{
    SortElements(elements, count, queue, ElementOrder{true, false});
}

void SortForwardTransparent(RenderQueueSortElement* elements, size_t count, const RenderQueue& queue)
{
    SortElements(elements, count, queue, ElementOrder{true, true});
}

void SortVertexLitOpaque(RenderQueueSortElement* elements, size_t count, const RenderQueue& queue)
{
    SortElements(elements, count, queue, ElementOrder{false, false});
}

void SortVertexLitTransparent(RenderQueueSortElement* elements, size_t count, const RenderQueue& queue)
{
    SortElements(elements, count, queue, ElementOrder{false, true});
}

void SortDeferredBasePass(RenderQueue& queue)
{
    // This reorders the records in place, so any sort elements built from the queue earlier would
    // point at the wrong records afterwards.
    std::sort(queue.begin(), queue.end(), DeferredBasePassBefore);
}

bool CanBatchForward(const ForwardBatchKey& key, const ForwardBatchKey& previous)
{
    // Needed for a key compared with itself: a null light setup or a NaN scale would otherwise
    // fail the tests below.
    if (&key == &previous)
        return true;
    if (key.rendererType != previous.rendererType || key.transformType != previous.transformType ||
        key.material != previous.material || key.shader != previous.shader)
        return false;
    if (!SameLightSetup(key.lightSetup, previous.lightSetup))
        return false;
    if (key.subshaderIndex != previous.subshaderIndex || key.passType != previous.passType ||
        key.passIndex != previous.passIndex)
        return false;
    // Each test is against the previous key only, so closeness does not carry along a run: fades
    // 0.50, 0.55 and 0.60 match pairwise, but 0.50 and 0.60 do not.
    if (!Near(key.inverseScale, previous.inverseScale, kBatchInverseScaleTolerance))
        return false;
    if (!Near(key.lodFade, previous.lodFade, kBatchLODFadeTolerance))
        return false;
    // Property blocks are compared by their hash, not their contents; the lightmap scale and
    // offset must match exactly.
    return key.receivesShadows == previous.receivesShadows && key.lightmapIndex == previous.lightmapIndex &&
           SameLightmapST(key.lightmapST, previous.lightmapST) && key.propertyBlockHash == previous.propertyBlockHash;
}

bool CanBatchVertexLit(const VertexLitBatchKey& key, const VertexLitBatchKey& previous)
{
    if (&key == &previous)
        return true;
    if (key.rendererType != previous.rendererType || key.transformType != previous.transformType ||
        key.material != previous.material || key.shader != previous.shader)
        return false;
    // As in the forward test, a draw without a light list joins no other draw's batch; a list with
    // count 0 can.
    if (!key.vertexLights || !previous.vertexLights)
        return false;
    const SInt32 count = key.vertexLights[0];
    if (count != previous.vertexLights[0])
        return false;
    // The count is followed by the light pointers.
    const ActiveLight* const* lightsA = reinterpret_cast<const ActiveLight* const*>(key.vertexLights + 1);
    const ActiveLight* const* lightsB = reinterpret_cast<const ActiveLight* const*>(previous.vertexLights + 1);
    // The counts are equal here, so one length serves both lists; pointer order matters as well.
    if (count > 0 && std::memcmp(lightsA, lightsB, sizeof(ActiveLight*) * size_t(count)) != 0)
        return false;
    if (key.subshaderIndex != previous.subshaderIndex || key.passIndex != previous.passIndex)
        return false;
    if (!Near(key.inverseScale, previous.inverseScale, kBatchInverseScaleTolerance))
        return false;
    if (!Near(key.lodFade, previous.lodFade, kBatchLODFadeTolerance))
        return false;
    return key.lightmapIndex == previous.lightmapIndex && SameLightmapST(key.lightmapST, previous.lightmapST) &&
           key.propertyBlockHash == previous.propertyBlockHash;
}

void SetupObjectScaleAndLODFade(GfxDevice& device, float lodFade, float inverseScale)
{
    device.SetInverseScale(inverseScale);
    // A fade of 0.5 with inverse scale 2 gives (0, 0, 0.5, 2).
    device.GetBuiltinParamValues().GetScaleParam() = Vector4f(0.0f, 0.0f, lodFade, inverseScale);
    // Looked up each time: tests and shutdown may clear the registry.
    const int lodFadeKeyword = ShaderKeywordRegistry::GetKeywordIndex("ENABLE_LOD_FADE");
    // Both branches set the keyword because it is global and would otherwise leak from the
    // previous draw. The test is exact, so a fade of 1.0 still enables it.
    if (lodFade == 0.999f)
        g_ShaderKeywords.Disable(lodFadeKeyword);
    else
        g_ShaderKeywords.Enable(lodFadeKeyword);
}
