#pragma once
// ProceduralMaterial (class 185, base Material): a material whose textures
// are the outputs of a procedural graph. The graph is in a package
// (SubstanceArchive); the material holds the graph's inputs (SubstanceInput),
// its output textures (ProceduralTexture, referenced, not owned), its
// loading behaviour and the animation rate of a time-driven graph. Changed
// inputs and rebuilds go to the worker through the generation queue; the
// material holds one reference to the linked data it was linked into
// (PackSubstances.h).
//
// Main thread, except PostLoadThreaded (the loading thread, this material and
// the queue) and the worker's input changes. Every read and write of the
// inputs' values goes under the process-wide input mutex (recursive), which
// comes before every queue lock. Registered only when procedural materials
// are enabled; the constructor needs the generation queue.
#include <atomic>
#include <cfloat>
#include <set>
#include <vector>
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Shaders/Material.h"

class Mutex;
class ProceduralTexture;
class SubstanceArchive;
class Texture2D;
struct ProceduralLinkedData;
namespace procedural
{
struct RenderHandle;
}

// m_Flags bits.
enum ProceduralMaterialFlags : UInt32
{
    kProceduralStoredBit0 = 0x1, // cleared when read
    ProceduralAnimated = 0x4,
    ProceduralCloneTextures = 0x8,
    ProceduralConstantSizeSeed = 0x20,
    ProceduralLinkQueuedLazily = 0x40,
    ProceduralCachedLink = 0x80,
    ProceduralBroken = 0x800,
    ProceduralKeepPixels = 0x1000,
    ProceduralRemoved = 0x4000,
    ProceduralInputsChanged = 0x10000,
};

// m_LoadingBehavior values.
enum ProceduralLoadingBehavior : SInt32
{
    kProceduralLoadNothing = 0,
    kProceduralLoadLinkAndGenerate = 1,
    kProceduralLoadGenerate = 2,
    kProceduralLoadBaked = 3,
    kProceduralLoadLinkGenerateTrackChanges = 4,
    kProceduralLoadLazyTrackChanges = 5,
};

// SubstanceInput flags bits.
enum SubstanceInputFlags : UInt32
{
    kSubstanceInputChanged = 0x2,
    kSubstanceInputClearedOnRead = 0x4,
    kSubstanceInputNeedsPush = 0x8,
    kSubstanceInputClamp = 0x10,
};

// SubstanceInput types with a meaning here.
constexpr SInt32 kSubstanceInputTypeEnum = 7;
constexpr SInt32 kSubstanceInputTypeTexture = 8;
// The internal type of image inputs.
constexpr SInt32 kSubstanceInternalTypeImage = 5;

// Components of an input's internal type (0: takes no scalar value).
int SubstanceInputComponentCount(SInt32 internalType);
// Integer kinds: internal types 4, 8, 9 and 10.
bool SubstanceInputIsInteger(SInt32 internalType);

struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct SubstanceEnumItem
{
    SInt32 value = 0;
    EngineString text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
        transfer.Align();
    }
};

struct SubstanceInput
{
    EngineString name;
    EngineString label;
    EngineString group;
    SInt32 type = 1;
    SubstanceValue value;
    SInt32 internalType = 0;
    UInt32 internalIndex = 0; // 0xFFFFFFFF: the linked graph lacks the input
    UInt32 internalIdentifier = 0;
    UInt32 linkedIdentifier = 0; // not serialized
    std::vector<EngineString> componentLabels;
    float minimum = -FLT_MAX;
    float maximum = FLT_MAX;
    float step = 0;
    UInt32 flags = kSubstanceInputNeedsPush;
    std::set<UInt32> alteredTexturesUID;
    std::vector<SubstanceEnumItem> enumValues;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

// A 128-bit content hash, serialized as "Hash128": "bytes[0]" to "bytes[15]".
struct ProceduralHash
{
    UInt8 bytes[16] = {};

    static const char* GetTypeString() { return "Hash128"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                               "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                               "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }
    bool operator==(const ProceduralHash&) const = default;
};

// One per input of internal type 5, in input order. The record owns the
// last three (the worker fills them); the texture is referenced.
struct ProceduralImageInput
{
    struct ConvertedImage
    {
        UInt8* pixels = nullptr; // kMemNewDelete
        SInt32 width = 0;
        SInt32 height = 0;
    };

    Texture2D* texture = nullptr;
    ConvertedImage* converted = nullptr;
    UInt8* descriptor = nullptr; // 24 bytes, zeroed when made
    UInt8* pixels = nullptr;     // kMemSubstance
};

class ProceduralMaterial : public Material
{
    DECLARE_OBJECT_CLASS(ProceduralMaterial, Material, kProceduralMaterialClassID)
public:
    // Material's construction, the defaults, the queue's load stamp.
    ProceduralMaterial(MemLabelId label, int mode);
    // Leaves the queue (with the object registry unlocked: it may wait for the
    // worker), releases the linked data, frees the image-input records.
    ~ProceduralMaterial() override;

    // Material's post-load; unless mode bit 2: references, alpha sources, and
    // generation by loading behaviour; always the animated registration.
    void PostLoad(int mode) override;
    // Loading thread: references, alpha sources, linking for behaviours 1 and 4.
    void PostLoadThreaded() override;

    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // The copy GetInstantiatedMaterial makes (the caller's; Material's fields are
    // the caller's to copy). It shares the textures until its first rebuild.
    ProceduralMaterial* Clone();
    // Package, image inputs and textures: mode 1 on the loading thread, 0 on the main thread.
    // A missing texture, no textures or a missing package (unless baked) marks the material broken.
    void ResolveReferences(int mode);
    // Alpha-feeding outputs found by Type complete the textures' alpha-source UIDs.
    void LinkAlphaSources();
    // Asks for the textures again (first gives the material its own copies after Clone).
    void RebuildTextures();
    // The material's own copies of its textures, then linking is queued.
    void CloneTextures();

    // Changes an input now (clamped; may relink a constant-linked built-in input).
    // An unknown name changes nothing.
    void SetInputValue(const EngineString& name, const SubstanceValue& value);
    // Changes a scalar input through the queue (staged for the next request).
    void SetInputValueQueued(const EngineString& name, const float value[4]);
    // Brings value into the input's range: enumeration items, integer rounding, limits.
    static void ClampInputValue(const SubstanceInput& input, SubstanceValue& value);
    // The $time step: at most one update per m_AnimationUpdateRate milliseconds.
    void UpdateTime(float time);

    // Drops the material's reference to its linked data (the last one frees it);
    // every input then needs pushing again.
    void ReleaseLinkedData();
    // The kit handle of the linked data; null when not linked.
    procedural::RenderHandle* GetLinkedHandle() const;
    ProceduralLinkedData* GetLinkedData() const { return m_LinkedData.load(); }
    // Takes one reference to data (PackSubstances).
    void TakeLinkedData(ProceduralLinkedData* data);

    // Process-wide, after Texture::SetMasterTextureLimit and Texture::ReloadAll:
    // generated textures are made again, baked ones re-uploaded.
    static void ReloadAll(bool unload, bool reload);
    // The input mutex (recursive, process-wide).
    static Mutex& GetInputMutex();

    // ---- Fields ----
    // The flags change on the main, loading and worker threads: each access is atomic.
    UInt32 GetFlags() const { return FlagsWord().load(); }
    bool HasFlag(UInt32 flag) const { return (GetFlags() & flag) != 0; }
    void SetFlags(UInt32 flags) { FlagsWord().store(flags); }
    void AddFlags(UInt32 flags) { FlagsWord().fetch_or(flags); }
    void ClearFlags(UInt32 flags) { FlagsWord().fetch_and(~flags); }
    SInt32 GetLoadingBehavior() const { return m_LoadingBehavior; }
    void SetLoadingBehavior(SInt32 behavior) { m_LoadingBehavior = behavior; }
    SInt32 GetLoadStamp() const { return m_LoadStamp; }
    SInt32 GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(SInt32 rate) { m_AnimationUpdateRate = rate; }
    float GetLastAnimationTime() const { return m_LastAnimationTime; }
    void SetLastAnimationTime(float time) { m_LastAnimationTime = time; }
    SubstanceArchive* GetPackage() const { return m_Package; }
    const PPtr<SubstanceArchive>& GetPackageReference() const { return m_SubstancePackage; }
    void SetPackageReference(PPtr<SubstanceArchive> package) { m_SubstancePackage = package; }
    const EngineString& GetPrototypeName() const { return m_PrototypeName; }
    void SetPrototypeName(const EngineString& name) { m_PrototypeName = name; }
    SInt32 GetWidth() const { return m_Width; }
    SInt32 GetHeight() const { return m_Height; }
    void SetSize(SInt32 width, SInt32 height)
    {
        m_Width = width;
        m_Height = height;
    }
    bool GetGenerateMipmaps() const { return m_GenerateMipmaps; }
    void SetGenerateMipmaps(bool generate) { m_GenerateMipmaps = generate; }
    const ProceduralHash& GetHash() const { return m_Hash; }
    void SetHash(const ProceduralHash& hash) { m_Hash = hash; }
    // The serialized references and the resolved textures (same order and length after
    // ResolveReferences; null entries before).
    std::vector<PPtr<ProceduralTexture>>& GetTextureReferences() { return m_Textures; }
    const std::vector<ProceduralTexture*>& GetTextures() const { return m_TexturePointers; }
    // Callers hold the input mutex while they read or write the values.
    std::vector<SubstanceInput>& GetInputs() { return m_Inputs; }
    const std::vector<SubstanceInput>& GetInputs() const { return m_Inputs; }
    // The input of that exact name, or null.
    SubstanceInput* FindInput(const EngineString& name);
    const std::vector<ProceduralImageInput>& GetImageInputs() const { return m_ImageInputs; }

protected:
    // GetInstantiatedMaterial's copy of a procedural material: Clone.
    Material* CreateInstanceObject() override { return Clone(); }

private:
    void FreeImageInputs();
    std::atomic_ref<UInt32> FlagsWord() const { return std::atomic_ref<UInt32>(const_cast<UInt32&>(m_Flags)); }

    PPtr<SubstanceArchive> m_SubstancePackage;
    SubstanceArchive* m_Package = nullptr;
    std::atomic<ProceduralLinkedData*> m_LinkedData{nullptr};
    EngineString m_PrototypeName;
    SInt32 m_Width = 9;
    SInt32 m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    std::vector<ProceduralTexture*> m_TexturePointers;
    std::vector<SubstanceInput> m_Inputs;
    ProceduralHash m_Hash;
    std::vector<ProceduralImageInput> m_ImageInputs;
    SInt32 m_AnimationUpdateRate = 42;
    float m_LastAnimationTime = 0;
    UInt32 m_Flags = 0;
    SInt32 m_LoadingBehavior = kProceduralLoadLinkAndGenerate;
    SInt32 m_LoadStamp = 0;
};

template<class TransferFunction>
void SubstanceValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    transfer.Transfer(texture, "texture");
}

template<class TransferFunction>
void SubstanceInput::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapping())
    {
        transfer.Transfer(value, "value");
        return;
    }
    else
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(label, "label");
        transfer.Transfer(group, "group");
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(internalIdentifier, "internalIdentifier");
        transfer.Transfer(componentLabels, "componentLabels");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        // The set travels as its ascending elements (the stream form of a set).
        std::vector<UInt32> altered;
        if constexpr (!TransferFunction::IsReading())
            altered.assign(alteredTexturesUID.begin(), alteredTexturesUID.end());
        if constexpr (TransferFunction::IsTypeTree())
        {
            transfer.BeginTransfer("alteredTexturesUID", "set", &alteredTexturesUID, 0);
            transfer.TransferSTLStyleArray(altered);
            transfer.EndTransfer();
        }
        else
            transfer.Transfer(altered, "alteredTexturesUID");
        if constexpr (TransferFunction::IsReading())
            alteredTexturesUID = std::set<UInt32>(altered.begin(), altered.end());
        transfer.Transfer(enumValues, "enumValues");
    }
}

template<class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapping())
    {
        for (PPtr<ProceduralTexture>& texture : m_Textures)
            transfer.Transfer(texture, "data");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        for (SubstanceInput& input : m_Inputs)
            transfer.Transfer(input, "data");
        m_Flags &= ~UInt32(ProceduralInputsChanged);
    }
    else
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
        transfer.Align();
        transfer.Transfer(m_Textures, "m_Textures");
        transfer.Transfer(m_Flags, "m_Flags");
        if constexpr (TransferFunction::IsReading())
            m_Flags &= ~UInt32(kProceduralStoredBit0 | ProceduralInputsChanged);
        else
            m_Flags &= ~UInt32(ProceduralInputsChanged); // written as it was, then cleared
        transfer.Transfer(m_LoadingBehavior, "m_LoadingBehavior");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        transfer.Transfer(m_Inputs, "m_Inputs");
        if constexpr (TransferFunction::IsReading())
            for (SubstanceInput& input : m_Inputs)
                input.flags = (input.flags & ~UInt32(kSubstanceInputClearedOnRead)) | kSubstanceInputNeedsPush;
        transfer.Transfer(m_PrototypeName, "m_PrototypeName");
        transfer.Align();
        transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
        transfer.Transfer(m_Hash, "m_Hash");
    }
    if (m_PrototypeName.empty())
        m_PrototypeName = GetName();
}
