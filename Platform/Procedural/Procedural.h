#pragma once
// The procedural texture kit: a linker that joins packages (JSON graphs of
// numbered inputs and generator outputs) into linked data, and a renderer that
// draws the linked outputs as RGBA8 images with their mip chains.
// Every call answers 0 or an error code below; on an error nothing changed and
// the out arguments are untouched. Handles are made by their create call and
// released only by their release call. One thread at a time uses a handle.
#include <cstddef>
#include <cstdint>

namespace procedural
{
// Error codes.
enum : int
{
    kOk = 0,
    kErrorInvalidArgument = 1,   // null pointer, unknown mode or constant, bad call order
    kErrorMalformedPackage = 2,  // not JSON, or not the shape of a package or of linked data
    kErrorUnknownGenerator = 3,
    kErrorOutOfRange = 4,        // a value outside its input's limits, a size, a channel or an index
    kErrorUnsupportedFormat = 5, // a pixel format other than kPixelFormatRGBA8
    kErrorUnknownIdentifier = 6, // no output or input has the identifier
    kErrorNotRendered = 7,       // an output asked for before the handle rendered
};

// The interface version a caller is built for (LinkerCreateContext checks it).
constexpr uint32_t kLinkerVersion = 65537;
// LinkerSetRenameCallback's callback kind: identifier renames.
constexpr int kCallbackRename = 4;
// LinkerCreateShuffledOutput's output kind: built from the record's channels.
constexpr int kOutputShuffled = 2;
// The one pixel format rendered: 8-bit red, green, blue, alpha in byte order.
constexpr int kPixelFormatRGBA8 = 0;
// Rename kinds passed to the callback.
constexpr int kRenameOutput = 0, kRenameInput = 1;
// substanceLinkerHandleSelectOutputs modes.
constexpr int kSelectOne = 1, kSelectClear = 2;

// Input value types (the value type of a graph input and its components).
enum : int
{
    kInputFloat = 0, kInputFloat2 = 1, kInputFloat3 = 2, kInputFloat4 = 3,
    kInputInt = 4, kInputImage = 5,
    kInputInt2 = 8, kInputInt3 = 9, kInputInt4 = 10,
};

struct LinkerContext;
struct LinkerHandle;
struct RenderContext;
struct RenderHandle;

// Called while a push renames an identifier that clashes with one already in the
// handle: kind kRenameOutput or kRenameInput, the package's identifier, the new one.
using RenameCallback = void (*)(int kind, uint32_t oldIdentifier, uint32_t newIdentifier);

// One destination channel of a shuffled output: a channel (0-3) of a package output.
// With the record's levels flag, a value v (0..1) becomes first + v * (second - first).
struct ShuffleChannel
{
    uint32_t sourceOutput;
    int32_t sourceChannel;
    float firstLevel;
    float secondLevel;
};
struct ShuffleRecord
{
    ShuffleChannel channels[4];
    int32_t levelsFlag;
};
static_assert(sizeof(ShuffleRecord) == 68);

// What the renderer tells of an input; the identifier comes first.
struct SubstanceInputDesc
{
    uint32_t identifier;
    int32_t type;
    float value[4];
    float minimum;
    float maximum;
};

// A rendered output: level 0 then each smaller level, 4 bytes a pixel, row 0
// first. The handle owns the pixels until its next render or its release.
struct RenderedOutput
{
    const uint8_t* pixels;
    size_t size;
    uint16_t width;
    uint16_t height;
    uint8_t mipCount;
};

// The linker.
// version must be kLinkerVersion; platform is stored only.
int LinkerCreateContext(LinkerContext** context, uint32_t version, uint32_t platform);
// The callback reaches every push of the context's handles; null stops the notices.
int LinkerSetRenameCallback(LinkerContext* context, int callbackKind, RenameCallback callback);
// The context must outlive the handle.
int LinkerCreateHandle(LinkerHandle** handle, LinkerContext* context);
// Adds every graph of a package (JSON text, size bytes; the caller keeps it).
// Identifiers that clash with the handle's are renumbered and told to the callback.
int substanceLinkerHandlePushAssemblyMemory(LinkerHandle* handle, const void* data, size_t size);
// A new output whose channels come from the record's package outputs; mipmaps 0
// asks for the full chain, n for at most n levels.
int LinkerCreateShuffledOutput(LinkerHandle* handle, uint32_t* outputIdentifier, int pixelFormat, int mipmaps,
                               int outputKind, const ShuffleRecord* record);
// The input leaves the linked graph's inputs; its value is fixed to the four values.
int LinkerSetConstantInput(LinkerHandle* handle, uint32_t inputIdentifier, const int32_t values[4]);
// kSelectClear (identifier 0) empties the selection; kSelectOne keeps an output and
// the shuffled outputs built from it. Linking with nothing selected keeps every output.
int substanceLinkerHandleSelectOutputs(LinkerHandle* handle, int mode, uint32_t outputIdentifier);
// The linked data: text ending in a zero byte, counted in size. The handle owns
// it until its next link or its release.
int substanceLinkerHandleLink(LinkerHandle* handle, const void** bytes, size_t* size);
int LinkerReleaseHandle(LinkerHandle* handle);
int LinkerReleaseContext(LinkerContext* context);

// The renderer.
int RenderContextCreate(RenderContext** context);
int RenderContextRelease(RenderContext* context);
// A render handle on linked data; size 0 reads up to the zero byte. The bytes are
// read here and not kept. reserved must be null. The context must outlive the handle.
int substanceHandleInit(RenderHandle** handle, RenderContext* context, const void* bytes, size_t size,
                        void* reserved);
// Input index 0 up to the last; past it kErrorOutOfRange.
int RenderHandleInputDescription(RenderHandle* handle, uint32_t index, SubstanceInputDesc* description);
// Sets an input's components (integer types truncate); a value outside the
// input's limits is refused. Image inputs take no value.
int RenderHandleSetInput(RenderHandle* handle, uint32_t index, const float values[4]);
// Renders every output with the current input values.
int RenderHandleCompute(RenderHandle* handle);
int RenderHandleGetOutput(RenderHandle* handle, uint32_t outputIdentifier, RenderedOutput* output);
int RenderHandleRelease(RenderHandle* handle);
} // namespace procedural
