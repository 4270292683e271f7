/*
 * Merges packages of graph declarations into one linked text, and renders images from such a text.
 * On the linker side, each push reads a package, renames clashing identifiers and adds its graphs
 * to the handle's merged graph; shuffled outputs, constants and a selection then shape what
 * linking writes. On the render side, a handle parses linked bytes into a graph of its own, takes
 * input values, computes all outputs and hands them out by identifier. Handles point to their
 * context, so a context can be released only after its handles.
 */
#include "Platform/Procedural/Procedural.h"
#include <algorithm>
#include <cmath>
#include <cfloat>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <tuple>
#include "Platform/Procedural/ProceduralGraph.h"

namespace procedural
{
struct LinkerContext
{
    uint32_t platform = 0;
    RenameCallback callback = nullptr;
    // Number of live handles; the context cannot be released until it is back to zero.
    int handles = 0;
};

struct LinkerHandle
{
    LinkerContext* context = nullptr;
    Graph merged;  // every pushed graph, renamed, and the shuffled outputs
    // Identifiers of all merged inputs, outputs and shuffled outputs; one set serves all three
    // kinds.
    std::set<uint32_t> used;
    // Keyed by the identifier after renaming. Applied only while linking, so merged keeps its
    // inputs and a constant can still be changed for the next link.
    std::map<uint32_t, std::array<int32_t, 4>> constants;
    // Outputs to keep when linking; empty means all of them.
    std::vector<uint32_t> selected;
    // Backs the pointer that linking hands out, which therefore holds until the next link or the
    // handle's release.
    std::string linked;
};

struct RenderContext
{
    int handles = 0;
};

struct RenderHandle
{
    RenderContext* context = nullptr;
    Graph graph;
    std::map<uint32_t, Image> rendered;
    // Set by the first successful compute; from then on rendered has an image for every output.
    bool hasRendered = false;
};

namespace
{
// The smallest identifier above every one in use, else the first free one.
uint32_t AllocateIdentifier(std::set<uint32_t>& used)
{
    // With 1 and 5 in use the result is 6. If 4294967295 is in use the sum wraps to 0, and the
    // search restarts at 1. Zero is never given out, because linking uses it to mark a parameter
    // that has no input.
    uint32_t id = used.empty() ? 1 : *used.rbegin() + 1;
    if (id == 0)
        for (id = 1; used.count(id); ++id)
        {
        }
    used.insert(id);
    return id;
}

// The pointer goes into the vector and is good only until inputs are added.
InputDecl* FindInput(Graph& graph, uint32_t id)
{
    for (auto& input : graph.inputs)
        if (input.id == id)
            return &input;
    return nullptr;
}

bool HasOutput(const Graph& graph, uint32_t id)
{
    for (auto& output : graph.outputs)
        if (output.id == id)
            return true;
    for (auto& shuffled : graph.shuffled)
        if (shuffled.id == id)
            return true;
    return false;
}

bool Contains(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
} // namespace

int LinkerCreateContext(LinkerContext** context, uint32_t version, uint32_t platform)
{
    if (!context || version != kLinkerVersion)
        return kErrorInvalidArgument;
    *context = new LinkerContext;
    (*context)->platform = platform;
    return kOk;
}

int LinkerSetRenameCallback(LinkerContext* context, int callbackKind, RenameCallback callback)
{
    if (!context || callbackKind != kCallbackRename)
        return kErrorInvalidArgument;
    // A null callback is accepted and turns the notices off.
    context->callback = callback;
    return kOk;
}

int LinkerCreateHandle(LinkerHandle** handle, LinkerContext* context)
{
    if (!handle || !context)
        return kErrorInvalidArgument;
    *handle = new LinkerHandle;
    (*handle)->context = context;
    ++context->handles;
    return kOk;
}

// The package is read completely before the handle is touched, so a failed read leaves the earlier
// pushes as they were.
int substanceLinkerHandlePushAssemblyMemory(LinkerHandle* handle, const void* data, size_t size)
{
    if (!handle || !data)
        return kErrorInvalidArgument;
    std::vector<Graph> graphs;
    if (int r = ReadPackage(static_cast<const char*>(data), size, graphs))
        return r;
    // New identifiers avoid both the handle's and the package's own.
    std::set<uint32_t> taken = handle->used;
    // Suppose the handle uses 1 and 2 and the package brings 2 and 3. The 2 clashes, and with 1, 2
    // and 3 all taken it becomes 4; looking at the handle alone would give 3 and collide with the
    // package.
    for (auto& graph : graphs)
    {
        for (auto& input : graph.inputs)
            taken.insert(input.id);
        for (auto& output : graph.outputs)
            taken.insert(output.id);
    }
    std::map<uint32_t, uint32_t> renamed;
    std::vector<std::tuple<int, uint32_t, uint32_t>> notices;
    // Changes an identifier only if an earlier push or shuffled output has it. The handle's set is
    // not extended until the merge below, so the package is not compared with itself.
    auto rename = [&](int kind, uint32_t& id) {
        if (!handle->used.count(id))
            return;
        const uint32_t fresh = AllocateIdentifier(taken);
        notices.emplace_back(kind, id, fresh);
        renamed[id] = fresh;
        id = fresh;
    };
    for (auto& graph : graphs)
    {
        for (auto& input : graph.inputs)
            rename(kRenameInput, input.id);
        for (auto& output : graph.outputs)
            rename(kRenameOutput, output.id);
    }
    // Parameters name their inputs by identifier, so they are rewritten only once all renames are
    // known.
    for (auto& graph : graphs)
    {
        for (auto& output : graph.outputs)
            for (auto& param : output.params)
                if (auto it = renamed.find(param.input); it != renamed.end())
                    param.input = it->second;
        for (auto& input : graph.inputs)
        {
            handle->used.insert(input.id);
            handle->merged.inputs.push_back(std::move(input));
        }
        for (auto& output : graph.outputs)
        {
            handle->used.insert(output.id);
            handle->merged.outputs.push_back(output);
        }
    }
    // Called after the merge, so the new identifiers are already valid on the handle when the
    // caller hears of them.
    if (RenameCallback callback = handle->context->callback)
        for (auto& [kind, from, to] : notices)
            callback(kind, from, to);
    return kOk;
}

// Adds an output whose four channels are picked from plain outputs already pushed. It is built in
// a local and added only when all channels pass, so an error leaves the handle unchanged. With the
// levels flag set, infinite levels are refused, and so is NaN, because the range test is written
// as a negation.
int LinkerCreateShuffledOutput(LinkerHandle* handle, uint32_t* outputIdentifier, int pixelFormat, int mipmaps,
                               int outputKind, const ShuffleRecord* record)
{
    if (!handle || !outputIdentifier || !record || outputKind != kOutputShuffled)
        return kErrorInvalidArgument;
    if (pixelFormat != kPixelFormatRGBA8)
        return kErrorUnsupportedFormat;
    if (mipmaps < 0 || record->levelsFlag < 0 || record->levelsFlag > 1)
        return kErrorOutOfRange;
    ShuffledDecl shuffled;
    // Zero survives the cap and later means a full mip chain.
    shuffled.mipmaps = std::min(mipmaps, kMaxSizeLog2 + 1);
    shuffled.record = *record;
    for (auto& channel : shuffled.record.channels)
    {
        if (channel.sourceChannel < 0 || channel.sourceChannel > 3)
            return kErrorOutOfRange;
        bool found = false;
        // Only plain outputs are searched, so one shuffled output cannot feed another.
        for (auto& output : handle->merged.outputs)
            found |= output.id == channel.sourceOutput;
        if (!found)
            return kErrorUnknownIdentifier;
        // Without the flag the levels are not read: whatever the caller left there is dropped.
        if (!record->levelsFlag)
        {
            channel.firstLevel = 0;
            channel.secondLevel = 1;
        }
        else if (!(std::fabs(channel.firstLevel) <= FLT_MAX && std::fabs(channel.secondLevel) <= FLT_MAX))
            return kErrorOutOfRange;
    }
    // Taken from the handle's set, so a later package that brings the same identifier is the one
    // renamed.
    shuffled.id = AllocateIdentifier(handle->used);
    handle->merged.shuffled.push_back(shuffled);
    *outputIdentifier = shuffled.id;
    return kOk;
}

int LinkerSetConstantInput(LinkerHandle* handle, uint32_t inputIdentifier, const int32_t values[4])
{
    if (!handle || !values)
        return kErrorInvalidArgument;
    if (!FindInput(handle->merged, inputIdentifier))
        return kErrorUnknownIdentifier;
    // Setting the same input again replaces the earlier constant.
    handle->constants[inputIdentifier] = {values[0], values[1], values[2], values[3]};
    return kOk;
}

int substanceLinkerHandleSelectOutputs(LinkerHandle* handle, int mode, uint32_t outputIdentifier)
{
    if (!handle)
        return kErrorInvalidArgument;
    if (mode == kSelectClear)
    {
        // An empty selection links all outputs, so clearing widens the result rather than emptying
        // it.
        handle->selected.clear();
        return kOk;
    }
    if (mode != kSelectOne)
        return kErrorInvalidArgument;
    if (!HasOutput(handle->merged, outputIdentifier))
        return kErrorUnknownIdentifier;
    if (!Contains(handle->selected, outputIdentifier))
        handle->selected.push_back(outputIdentifier);
    return kOk;
}

int substanceLinkerHandleLink(LinkerHandle* handle, const void** bytes, size_t* size)
{
    if (!handle || !bytes || !size)
        return kErrorInvalidArgument;
    const Graph& merged = handle->merged;
    const std::vector<uint32_t>& selected = handle->selected;
    Graph linked;
    // Shuffled outputs are chosen first, because those kept decide which plain outputs must stay.
    // If one reads outputs 1 and 2 and only 1 is selected, the shuffled output is kept for reading
    // 1, and it then keeps 2 as well.
    for (auto& shuffled : merged.shuffled)
    {
        bool keep = selected.empty() || Contains(selected, shuffled.id);
        for (auto& channel : shuffled.record.channels)
            keep |= Contains(selected, channel.sourceOutput);
        if (keep)
            linked.shuffled.push_back(shuffled);
    }
    for (auto& output : merged.outputs)
    {
        bool keep = selected.empty() || Contains(selected, output.id);
        for (auto& shuffled : linked.shuffled)
            for (auto& channel : shuffled.record.channels)
                keep |= channel.sourceOutput == output.id;
        if (!keep)
            continue;
        // A copy, so turning parameters into literals leaves the merged graph ready for another
        // link.
        OutputDecl& kept = linked.outputs.emplace_back(output);
        // Constant inputs become literals of the outputs that read them.
        for (auto& param : kept.params)
            if (auto it = handle->constants.find(param.input); it != handle->constants.end())
            {
                param.input = 0;
                for (int i = 0; i < 4; ++i)
                    param.literal[i] = it->second[i];
            }
    }
    // Nothing refers to a constant input any more, so it is left out. The others stay, even when
    // no kept output reads them.
    for (auto& input : merged.inputs)
        if (!handle->constants.count(input.id))
            linked.inputs.push_back(input);
    handle->linked = WriteLinked(linked);
    // The terminator counts in the reported size and lets the renderer find the end itself when it
    // is given size 0.
    handle->linked.push_back('\0');
    *bytes = handle->linked.data();
    *size = handle->linked.size();
    return kOk;
}

int LinkerReleaseHandle(LinkerHandle* handle)
{
    if (!handle)
        return kErrorInvalidArgument;
    --handle->context->handles;
    delete handle;
    return kOk;
}

int LinkerReleaseContext(LinkerContext* context)
{
    // Refused while handles live, since releasing one writes to its context.
    if (!context || context->handles)
        return kErrorInvalidArgument;
    delete context;
    return kOk;
}

int RenderContextCreate(RenderContext** context)
{
    if (!context)
        return kErrorInvalidArgument;
    *context = new RenderContext;
    return kOk;
}

int RenderContextRelease(RenderContext* context)
{
    if (!context || context->handles)
        return kErrorInvalidArgument;
    delete context;
    return kOk;
}

// Size 0 means a zero-terminated text that is measured here. The handle is created only after the
// text has been read, so on failure the caller's pointer is left alone.
int substanceHandleInit(RenderHandle** handle, RenderContext* context, const void* bytes, size_t size, void* reserved)
{
    if (!handle || !context || !bytes || reserved)
        return kErrorInvalidArgument;
    const char* text = static_cast<const char*>(bytes);
    Graph graph;
    if (int r = ReadLinked(text, size ? size : std::strlen(text), graph))
        return r;
    *handle = new RenderHandle;
    (*handle)->context = context;
    (*handle)->graph = std::move(graph);
    ++context->handles;
    return kOk;
}

// Index is the position in the linked graph, not an identifier. Callers can count up from 0 until
// they get kErrorOutOfRange.
int RenderHandleInputDescription(RenderHandle* handle, uint32_t index, SubstanceInputDesc* description)
{
    if (!handle || !description)
        return kErrorInvalidArgument;
    if (index >= handle->graph.inputs.size())
        return kErrorOutOfRange;
    const InputDecl& input = handle->graph.inputs[index];
    *description = {input.id, input.type, {}, input.minimum, input.maximum};
    std::copy(input.value.begin(), input.value.end(), description->value);
    return kOk;
}

int RenderHandleSetInput(RenderHandle* handle, uint32_t index, const float values[4])
{
    if (!handle || !values)
        return kErrorInvalidArgument;
    if (index >= handle->graph.inputs.size())
        return kErrorOutOfRange;
    InputDecl& input = handle->graph.inputs[index];
    const int count = InputComponents(input.type);
    // An input type without numeric components cannot be set through this function.
    if (!count)
        return kErrorInvalidArgument;
    // Filled apart from the input, so that a bad later component leaves the old value whole.
    // Components beyond the type's count become zero.
    std::array<float, 4> value{};
    for (int i = 0; i < count; ++i)
    {
        value[i] = IsIntegerInput(input.type) ? static_cast<float>(ToInt32(values[i])) : values[i];
        // Integer inputs are converted first, so the limits apply to the value that is stored. The
        // negated test also refuses NaN.
        if (!(value[i] >= input.minimum && value[i] <= input.maximum))
            return kErrorOutOfRange;
    }
    input.value = value;
    return kOk;
}

int RenderHandleCompute(RenderHandle* handle)
{
    if (!handle)
        return kErrorInvalidArgument;
    const Graph& graph = handle->graph;
    // Runs parallel to graph.outputs, and is drawn first because shuffled outputs read these
    // images.
    std::vector<Image> sources(graph.outputs.size());
    for (size_t i = 0; i < graph.outputs.size(); ++i)
        if (int r = DrawOutput(graph, graph.outputs[i], sources[i]))
            return r;
    // Collected apart from the handle, so a failed compute keeps the previous images.
    std::map<uint32_t, Image> rendered;
    for (auto& shuffled : graph.shuffled)
    {
        Image& image = rendered[shuffled.id];
        if (int r = DrawShuffled(graph, sources, shuffled, image))
            return r;
        const int full = FullMipCount(image.width, image.height);
        // With a full chain of 9 levels, a request for 0 gives 9, 3 gives 3 and 12 gives 9.
        BuildMips(image, shuffled.mipmaps == 0 ? full : std::min(shuffled.mipmaps, full));
    }
    // Moves the sources away, so it must come after the last shuffled output has been drawn.
    for (size_t i = 0; i < graph.outputs.size(); ++i)
    {
        Image& image = rendered[graph.outputs[i].id] = std::move(sources[i]);
        BuildMips(image, FullMipCount(image.width, image.height));
    }
    handle->rendered = std::move(rendered);
    handle->hasRendered = true;
    return kOk;
}

int RenderHandleGetOutput(RenderHandle* handle, uint32_t outputIdentifier, RenderedOutput* output)
{
    if (!handle || !output)
        return kErrorInvalidArgument;
    if (!HasOutput(handle->graph, outputIdentifier))
        return kErrorUnknownIdentifier;
    if (!handle->hasRendered)
        return kErrorNotRendered;
    // The output points into this image without copying it. The pointer is good until the next
    // successful compute or the handle's release.
    const Image& image = handle->rendered.at(outputIdentifier);
    *output = {image.pixels.data(), image.pixels.size(), static_cast<uint16_t>(image.width),
               static_cast<uint16_t>(image.height), static_cast<uint8_t>(image.mipCount)};
    return kOk;
}

int RenderHandleRelease(RenderHandle* handle)
{
    if (!handle)
        return kErrorInvalidArgument;
    --handle->context->handles;
    delete handle;
    return kOk;
}
} // namespace procedural
