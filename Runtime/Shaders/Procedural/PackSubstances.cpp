/*
 * Links the packages of a batch of procedural materials into one block of bytes, opens one render
 * handle on it and shares the resulting record among the materials. PackSubstances leads the pass:
 * it pushes packages into one linker, has ShuffleOutputs create the outputs, selects them, takes
 * the linked bytes and looks up the input indices. Meanwhile the linker reports changed
 * identifiers to OnLinkerRename, which finds its material through a file-level pointer, so passes
 * must not overlap. A material that fails alone is flagged ProceduralBroken and left out, while a
 * failure of a shared step flags all those still taking part.
 */
#include "Runtime/Shaders/Procedural/PackSubstances.h"
#include <cstring>
#include <new>
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Shaders/Procedural/Internal/ProceduralReport.h"
#include "Runtime/Shaders/Procedural/ProceduralGenerationQueue.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"

namespace
{
// The platform number the linker context is made for (stored by the kit).
constexpr UInt32 kPackLinkerPlatform = 19;
// Stands for "no index": IndexInputs stores it before its search and tests for it afterwards.
constexpr UInt32 kPackMissingInput = 0xFFFFFFFFu;

// The material the linker's rename notices apply to (one pass at a time).
ProceduralMaterial* s_PackingMaterial = nullptr;

UInt32 PackLow(UInt64 uid) { return UInt32(uid); }
UInt32 PackHigh(UInt64 uid) { return UInt32(uid >> 32); }
// Texture identifiers are kept in two halves. The high half stays as the package has it, and the
// low half follows what the linker calls the output now: 0x0000000700000007 with low 12 gives
// 0x000000070000000C.
UInt64 PackWithLow(UInt64 uid, UInt32 low) { return (uid & 0xFFFFFFFF00000000ull) | low; }

// For a material with ProceduralConstantSizeSeed these two inputs are fixed at link time, so they
// may be absent from the linked graph.
bool IsPackConstantInput(const EngineString& name) { return name == "$outputsize" || name == "$randomseed"; }

void MarkBroken(const std::vector<ProceduralMaterial*>& materials)
{
    for (ProceduralMaterial* material : materials)
        material->AddFlags(ProceduralBroken);
}

// The linker's shared handle and context of one pass, released on every way out.
struct PackLinker
{
    procedural::LinkerContext* context = nullptr;
    procedural::LinkerHandle* handle = nullptr;

    ~PackLinker() { Release(); }
    void Release()
    {
        // The handle was created from the context, so it is released before it.
        if (handle != nullptr)
            procedural::LinkerReleaseHandle(handle);
        if (context != nullptr)
            procedural::LinkerReleaseContext(context);
        // Clearing both makes a second call do nothing: PackSubstances releases early, and the
        // destructor still runs at the end.
        handle = nullptr;
        context = nullptr;
    }
};

// Learns the package identifiers of the material's inputs from a link of the
// package alone; false when that link cannot be made.
bool LearnInputIdentifiers(ProceduralMaterial& material, SubstanceArchive& package,
                           procedural::RenderContext* kitContext)
{
    // A linker of its own keeps this link apart from the batch. It has no rename callback, so
    // OnLinkerRename is not involved and the identifiers read below are those of the package
    // alone.
    PackLinker linker;
    const void* bytes = nullptr;
    size_t size = 0;
    if (procedural::LinkerCreateContext(&linker.context, procedural::kLinkerVersion, kPackLinkerPlatform) != 0 ||
        procedural::LinkerCreateHandle(&linker.handle, linker.context) != 0 ||
        procedural::substanceLinkerHandlePushAssemblyMemory(linker.handle, package.GetData(), package.GetDataSize()) !=
            0 ||
        procedural::substanceLinkerHandleLink(linker.handle, &bytes, &size) != 0)
        return false;
    procedural::RenderHandle* render = nullptr;
    if (procedural::substanceHandleInit(&render, kitContext, bytes, size, nullptr) == 0)
    {
        for (SubstanceInput& input : material.GetInputs())
        {
            // Here internalIndex must still be the input's index in the package's own graph;
            // IndexInputs later replaces it with the index in the linked graph.
            procedural::SubstanceInputDesc description{};
            if (procedural::RenderHandleInputDescription(render, input.internalIndex, &description) == 0)
                input.internalIdentifier = description.identifier;
        }
        // Released before the linker, whose bytes the handle was opened on, goes at the end of the
        // function.
        procedural::RenderHandleRelease(render);
    }
    return true;
}

// The linked-graph index of every input; false when one the graph needs is missing.
bool IndexInputs(ProceduralMaterial& material, procedural::RenderHandle* render)
{
    bool complete = true;
    for (SubstanceInput& input : material.GetInputs())
    {
        // Drops the index of an earlier graph, so that an input not found below cannot keep a
        // stale one.
        input.internalIndex = kPackMissingInput;
        procedural::SubstanceInputDesc description{};
        // The search ends when the kit has no description for the next index. If the graph lists
        // identifiers 70, 20 and 50, an input with linkedIdentifier 20 gets index 1.
        for (UInt32 i = 0; procedural::RenderHandleInputDescription(render, i, &description) == 0; ++i)
        {
            if (description.identifier == input.linkedIdentifier)
            {
                input.internalIndex = i;
                break;
            }
        }
        // A constant input is excused only if the material asked for constants. The loop goes on
        // after a missing input, so the others still get their indices.
        const bool excused = material.HasFlag(ProceduralConstantSizeSeed) && IsPackConstantInput(input.name);
        if (input.internalIndex == kPackMissingInput && !excused)
            complete = false;
    }
    return complete;
}

// The linked bytes the record gets, or false (reported, materials broken).
bool TakeLinkedBytes(const std::vector<ProceduralMaterial*>& packed, PackLinker& linker, ProceduralLinkedData& record,
                     size_t& size)
{
    ProceduralMaterial& first = *packed.front();
    SubstanceArchive* package = first.GetPackage();
    // The archive stores linked bytes under a single prototype name, so the cache is used only
    // when one material is packed; a link of several would not belong to one name.
    const bool singleCached = packed.size() == 1 && first.HasFlag(ProceduralCachedLink) && package != nullptr;
    if (singleCached && package->HasLinkedData(first.GetPrototypeName()))
    {
        // These bytes stay with the archive. privateCopy is not set, so FreeLinkedRecord leaves
        // them alone.
        record.bytes = package->GetLinkedData(first.GetPrototypeName());
        size = 0; // up to the zero byte
        return true;
    }
    const void* linked = nullptr;
    size_t linkedSize = 0;
    if (procedural::substanceLinkerHandleLink(linker.handle, &linked, &linkedSize) != 0)
    {
        ReportProceduralError("Failed to pack substances (substanceLinkerHandleLink)", &first);
        MarkBroken(packed);
        return false;
    }
    if (singleCached)
    {
        if (package->SaveLinkedData(first.GetPrototypeName(), linked, linkedSize))
        {
            // Read back from the archive instead of keeping the linker's pointer, because the
            // linker is released before the record is used.
            record.bytes = package->GetLinkedData(first.GetPrototypeName());
            size = linkedSize;
            return true;
        }
        // A failed save is not fatal: the material goes on with a private copy, as an uncached one
        // does.
        ReportProceduralWarning(
            FormatString("Failed to save SBSBIN data for material %s", first.GetName()).c_str(), &first);
    }
    UInt8* copy = static_cast<UInt8*>(
        MallocWithLabel(linkedSize, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (copy == nullptr)
    {
        ReportProceduralError("Could not allocate memory for Substance linked data", &first);
        MarkBroken(packed);
        return false;
    }
    std::memcpy(copy, linked, linkedSize);
    record.bytes = copy;
    // Tells FreeLinkedRecord that the bytes belong to the record and must be freed with it.
    record.privateCopy = true;
    size = linkedSize;
    return true;
}

// Frees the record and any private bytes, but not the render handle: callers release that first,
// or have not opened one yet.
void FreeLinkedRecord(ProceduralLinkedData* record)
{
    if (record->privateCopy)
        VELMO_FREE(kMemSubstance, const_cast<UInt8*>(record->bytes));
    // The record was built by placement new in labelled memory, so its destructor is called by
    // hand and the memory is returned under the same label.
    record->~ProceduralLinkedData();
    VELMO_FREE(kMemSubstance, record);
}
} // namespace

// Formats not listed fall back to RGBA8. ARGB32 is among them, and ShuffleOutputs makes up for its
// channel order.
int ProceduralKitPixelFormat(int textureFormat)
{
    switch (textureFormat)
    {
    case kTexFormatDXT1: return 1;
    case kTexFormatDXT5: return 17;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4: return 7;
    case kTexFormatETC_RGB4: return 11;
    default: return procedural::kPixelFormatRGBA8;
    }
}

// Called by the linker, with the package's identifier as the old one. Matching uses the high half,
// which never changes during a pass, and only the low half is rewritten. With a rename from 7 to
// 12, a texture at 0x0000000700000007 becomes 0x000000070000000C. All textures are checked, as
// several may use one output, while the input search stops at its first match.
void OnLinkerRename(int kind, UInt32 oldIdentifier, UInt32 newIdentifier)
{
    // Null outside a pass; a notice that comes then has no material to apply to and is ignored.
    ProceduralMaterial* material = s_PackingMaterial;
    if (material == nullptr)
        return;
    if (kind == procedural::kRenameOutput)
    {
        for (ProceduralTexture* texture : material->GetTextures())
        {
            if (texture == nullptr)
                continue;
            if (PackHigh(texture->GetSubstanceTextureUID()) == oldIdentifier)
                texture->SetSubstanceTextureUID(PackWithLow(texture->GetSubstanceTextureUID(), newIdentifier));
            if (PackHigh(texture->GetAlphaSourceUID()) == oldIdentifier)
                texture->SetAlphaSourceUID(PackWithLow(texture->GetAlphaSourceUID(), newIdentifier));
        }
    }
    else if (kind == procedural::kRenameInput)
    {
        for (SubstanceInput& input : material->GetInputs())
        {
            if (input.internalIdentifier == oldIdentifier)
            {
                input.linkedIdentifier = newIdentifier;
                break;
            }
        }
    }
}

// Creates one linker output per texture, in the texture's format and channel order, and points the
// texture at it. Returns 0, or the linker's first failing result; textures handled before the
// failure keep their new identifiers. Rename notices must already have been applied, since the low
// halves are used as sources.
int ShuffleOutputs(procedural::LinkerHandle* handle, const std::vector<ProceduralTexture*>& textures,
                   std::vector<SubstanceInput>& inputs)
{
    for (ProceduralTexture* texture : textures)
    {
        if (texture == nullptr)
            continue;
        // Saved because the low half is overwritten with the new output below, and PackSubstances
        // still needs the source to select it.
        const UInt32 source = PackLow(texture->GetSubstanceTextureUID());
        texture->SetShuffleSourceID(source);

        // Destination channels of red, green, blue and alpha.
        const bool argb = texture->GetTextureFormat() == kTexFormatARGB32;
        // ARGB32 holds alpha first, so red goes to slot 1, green to 2, blue to 3 and alpha to 0.
        // Other formats keep the order 0, 1, 2, 3.
        const int destination[4] = {argb ? 1 : 0, argb ? 2 : 1, argb ? 3 : 2, argb ? 0 : 3};
        procedural::ShuffleRecord record{};
        auto set = [&](int channel, UInt32 output, int sourceChannel, float first, float second) {
            record.channels[destination[channel]] = {output, sourceChannel, first, second};
        };
        switch (texture->GetUsageMode())
        {
        // Red, green and blue all read source channel 1 with the pair (1, 0), and alpha reads
        // channel 0 with (0, 1).
        case 3:
            set(0, source, 1, 1.0f, 0.0f);
            set(1, source, 1, 1.0f, 0.0f);
            set(2, source, 1, 1.0f, 0.0f);
            set(3, source, 0, 0.0f, 1.0f);
            record.levelsFlag = 1;
            break;
        // Each channel reads its own source channel; only green has the reversed pair (1, 0).
        case 4:
            set(0, source, 0, 0.0f, 1.0f);
            set(1, source, 1, 1.0f, 0.0f);
            set(2, source, 2, 0.0f, 1.0f);
            set(3, source, 3, 0.0f, 1.0f);
            record.levelsFlag = 1;
            break;
        default:
        {
            const UInt32 alphaLow = PackLow(texture->GetAlphaSourceUID());
            // A separate alpha output is used only if the texture names one and its low half is
            // not zero; otherwise alpha comes from the texture's own output. A grayscale alpha
            // source is read from channel 0, others from channel 3. With source 12 and grayscale
            // alpha 15, alpha reads output 15, channel 0.
            const UInt32 alpha = texture->GetAlphaSource() != 0 && alphaLow != 0 ? alphaLow : source;
            set(0, source, 0, 0.0f, 0.0f);
            set(1, source, 1, 0.0f, 0.0f);
            set(2, source, 2, 0.0f, 0.0f);
            set(3, alpha, texture->GetAlphaSourceIsGrayscale() ? 0 : 3, 0.0f, 0.0f);
            record.levelsFlag = 0;
            break;
        }
        }
        UInt32 output = 0;
        const int result = procedural::LinkerCreateShuffledOutput(
            handle, &output, ProceduralKitPixelFormat(texture->GetTextureFormat()), texture->GetMipmaps(),
            procedural::kOutputShuffled, &record);
        if (result != 0)
            return result;
        // Only the low half moves to the new output, so later matches on the high half still work.
        texture->SetSubstanceTextureUID(PackWithLow(texture->GetSubstanceTextureUID(), output));
        if (texture->GetAlphaSource() != 0)
        {
            // An input that alters the alpha source now alters this texture too. If the alpha
            // source is 4 and the texture 9, a set holding 4 becomes {4, 9}.
            const UInt32 alphaHigh = PackHigh(texture->GetAlphaSourceUID());
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.count(alphaHigh) != 0)
                    input.alteredTexturesUID.insert(PackHigh(texture->GetSubstanceTextureUID()));
        }
    }
    return 0;
}

// Gives up one reference; null is accepted. With a count of 3, two calls bring it to 1 and the
// third frees the record.
void ReleaseProceduralLinkedData(ProceduralLinkedData* data)
{
    if (data == nullptr)
        return;
    if (data->referenceCount > 1)
    {
        --data->referenceCount;
        return;
    }
    // The handle was opened on the record's bytes, so it must go before they are freed.
    if (data->renderHandle != nullptr)
        procedural::RenderHandleRelease(data->renderHandle);
    FreeLinkedRecord(data);
}

// Reports its outcome through the materials: those that succeed receive the record by
// TakeLinkedData, those that fail get ProceduralBroken. Materials already broken or without a
// package are passed over.
void PackSubstances(const std::vector<ProceduralMaterial*>& materials)
{
    if (materials.empty())
        return;
    ProceduralGenerationQueue* queue = GetProceduralGenerationQueue();
    procedural::RenderContext* kitContext = queue != nullptr ? queue->GetKitContext() : nullptr;

    PackLinker linker;
    // The rename callback is set before the handle exists, and so before any push can cause a
    // notice. If a step fails, PackLinker releases whatever was created.
    if (procedural::LinkerCreateContext(&linker.context, procedural::kLinkerVersion, kPackLinkerPlatform) != 0 ||
        procedural::LinkerSetRenameCallback(linker.context, procedural::kCallbackRename, &OnLinkerRename) != 0 ||
        procedural::LinkerCreateHandle(&linker.handle, linker.context) != 0)
    {
        ReportProceduralError("Failed to initialize substance linker");
        MarkBroken(materials);
        return;
    }

    // The packages' pass bookkeeping ends with the pass on every way out, so
    // that a failed pass cannot make the next one skip a push.
    struct PassEnd
    {
        const std::vector<ProceduralMaterial*>& materials;
        ~PassEnd()
        {
            for (ProceduralMaterial* material : materials)
                if (SubstanceArchive* package = material->GetPackage())
                    package->ClearLinkingPass();
            // PassEnd is declared after the linker and so ends first: the pointer is already null
            // when the linker is released on an early return.
            s_PackingMaterial = nullptr;
        }
    } passEnd{materials};

    std::vector<ProceduralMaterial*> packed;
    for (ProceduralMaterial* material : materials)
    {
        SubstanceArchive* package = material->GetPackage();
        if (material->HasFlag(ProceduralBroken) || package == nullptr)
            continue;
        // Set before the push and the shuffle, so that notices raised there reach this material.
        s_PackingMaterial = material;
        // Undoes the low halves left by an earlier pass: 0x000000070000000C returns to
        // 0x0000000700000007. Done before the push, whose rename notices would otherwise be
        // overwritten.
        for (ProceduralTexture* texture : material->GetTextures())
            if (texture != nullptr)
                texture->SetSubstanceTextureUID(
                    PackWithLow(texture->GetSubstanceTextureUID(), PackHigh(texture->GetSubstanceTextureUID())));

        std::vector<SubstanceInput>& inputs = material->GetInputs();
        // The identifiers are learnt for all inputs together, so a zero in the first one means
        // they are still to be learnt.
        if (!inputs.empty() && inputs.front().internalIdentifier == 0 &&
            !LearnInputIdentifiers(*material, *package, kitContext))
        {
            ReportProceduralError("Failed to initialize substance linker", material);
            material->AddFlags(ProceduralBroken);
            continue;
        }
        // Starts from the package's own identifiers, which remain valid for inputs that get no
        // rename notice.
        for (SubstanceInput& input : inputs)
            input.linkedIdentifier = input.internalIdentifier;
        // The same reset for alpha sources. An identifier of 0 stays 0, which ShuffleOutputs takes
        // as no separate alpha output.
        for (ProceduralTexture* texture : material->GetTextures())
            if (texture != nullptr)
                texture->SetAlphaSourceUID(
                    PackWithLow(texture->GetAlphaSourceUID(), PackHigh(texture->GetAlphaSourceUID())));

        std::set<EngineString>& packedNames = package->GetPackedNames();
        // One push serves different prototypes of a package, but a prototype that comes up again
        // needs another. For materials A, B, A of one package, the first A pushes, B shares that
        // push and the second A pushes again.
        const bool servedByEarlierPush = package->IsPushed() && packedNames.count(material->GetPrototypeName()) == 0;
        if (!servedByEarlierPush)
        {
            if (procedural::substanceLinkerHandlePushAssemblyMemory(linker.handle, package->GetData(),
                                                                   package->GetDataSize()) != 0)
            {
                ReportProceduralError("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", material);
                material->AddFlags(ProceduralBroken);
                continue;
            }
            package->SetPushed(true);
        }
        // Recorded after the test above; earlier, each material would find its own name and never
        // share a push.
        packedNames.insert(material->GetPrototypeName());

        const int shuffled = ShuffleOutputs(linker.handle, material->GetTextures(), inputs);
        if (shuffled != 0)
        {
            ReportProceduralError(FormatString("Failed to pack substance (ShuffleOutputs, %d)", shuffled).c_str(),
                                  material);
            material->AddFlags(ProceduralBroken);
            continue;
        }
        if (material->HasFlag(ProceduralConstantSizeSeed))
        {
            for (const SubstanceInput& input : inputs)
            {
                if (!IsPackConstantInput(input.name))
                    continue;
                // The linker takes integers, so the float scalars are converted: 10.0 is passed as
                // 10.
                const SInt32 values[4] = {FloatToIntSaturated(input.value.scalar[0]),
                                          FloatToIntSaturated(input.value.scalar[1]),
                                          FloatToIntSaturated(input.value.scalar[2]),
                                          FloatToIntSaturated(input.value.scalar[3])};
                if (procedural::LinkerSetConstantInput(linker.handle, input.linkedIdentifier, values) != 0)
                    break;
            }
        }
        packed.push_back(material);
    }
    if (packed.empty())
        return;

    // Empties the selection first, so that only the outputs picked below are selected for the
    // link.
    if (procedural::substanceLinkerHandleSelectOutputs(linker.handle, procedural::kSelectClear, 0) != 0)
    {
        ReportProceduralError("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
        MarkBroken(packed);
        return;
    }
    // Runs from the back so that erasing does not disturb the entries still to come: if entry 1 of
    // 3 fails, entry 2 moves into its place but has already been handled. Testing before the
    // decrement keeps the unsigned index from wrapping at 0.
    for (size_t m = packed.size(); m-- > 0;)
    {
        for (ProceduralTexture* texture : packed[m]->GetTextures())
        {
            if (texture == nullptr)
                continue;
            const int result = procedural::substanceLinkerHandleSelectOutputs(linker.handle, procedural::kSelectOne,
                                                                              texture->GetShuffleSourceID());
            if (result != 0)
            {
                ReportProceduralError(
                    FormatString("Failed to pack substance (Substance_Linker_Select_Select, %d)", result).c_str(),
                    packed[m]);
                packed[m]->AddFlags(ProceduralBroken);
                packed.erase(packed.begin() + m);
                // After the erase packed[m] is another material or past the end, so the texture
                // loop must stop here.
                break;
            }
        }
    }
    if (packed.empty())
        return;

    void* memory = MallocWithLabel(sizeof(ProceduralLinkedData), 32, kMemSubstance,
                                   kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
    {
        ReportProceduralError("Could not allocate memory for Substance data (PackSubstances)");
        MarkBroken(packed);
        return;
    }
    ProceduralLinkedData* record = new (memory) ProceduralLinkedData();
    size_t size = 0;
    if (!TakeLinkedBytes(packed, linker, *record, size))
    {
        // TakeLinkedBytes has already reported the failure and marked the materials, and no render
        // handle is open yet; only the record is left to free.
        FreeLinkedRecord(record);
        return;
    }
    // The linker's bytes were copied (or cached) above: it may go now.
    for (ProceduralMaterial* material : materials)
        if (SubstanceArchive* package = material->GetPackage())
            package->ClearLinkingPass();
    linker.Release();

    bool taken = false;
    if (procedural::substanceHandleInit(&record->renderHandle, kitContext, record->bytes, size, nullptr) != 0)
    {
        // Makes sure the cleanup below does not release a handle that failed to open.
        record->renderHandle = nullptr;
        ReportProceduralError("Failed to pack substances (substanceHandleInit)", packed.front());
        MarkBroken(packed);
    }
    else
    {
        for (ProceduralMaterial* material : packed)
        {
            // A missing input breaks only its own material; the others can still take the same
            // record. A material without inputs has nothing to index.
            if (!material->GetInputs().empty() && !IndexInputs(*material, record->renderHandle))
            {
                ReportProceduralError("Failed to pack substances (SubstanceInputDesc)", material);
                material->AddFlags(ProceduralBroken);
                continue;
            }
            material->TakeLinkedData(record);
            taken = true;
        }
    }
    // Reached with nothing taken when the render handle failed or every material lacked an input.
    // No material holds the record then, so it is freed here; otherwise it must stay alive for
    // those that took it.
    if (!taken)
    {
        if (record->renderHandle != nullptr)
            procedural::RenderHandleRelease(record->renderHandle);
        FreeLinkedRecord(record);
    }
}
