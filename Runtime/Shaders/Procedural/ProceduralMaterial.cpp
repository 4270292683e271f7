/*
 * Loads a procedural material, keeps its input values and linked graph data in step, and asks the
 * generation queue for new textures when something changes. Post-load turns stored references into
 * pointers, completes alpha-source UIDs and, depending on the loading behaviour, queues linking or
 * generation. Later edits arrive through SetInputValue or, staged, through SetInputValueQueued,
 * and RebuildTextures requests the result. A clone shares its source's textures until its first
 * rebuild makes copies. Input values, texture pointers and linked data are shared with the worker
 * under one recursive mutex, so methods that hold it can call others that take it again.
 */
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/BaseClasses/GameObject.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Shaders/Procedural/PackSubstances.h"
#include "Runtime/Shaders/Procedural/ProceduralGenerationQueue.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Indexed by internal type. The zeros at 5, 6 and 7 mean no scalar components, so loops over
// components do nothing for those types.
constexpr int kSubstanceComponentCounts[11] = {1, 2, 3, 4, 1, 0, 0, 0, 2, 3, 4};

bool IsConstantLinkedInputName(const EngineString& name) { return name == "$outputsize" || name == "$randomseed"; }

// A reference by the thread's rule: mode 1 (loading thread) through the
// thread-safe lookup, accepted only for an object of the expected class;
// mode 0 the usual dereference.
Object* ResolveProceduralReference(SInt32 instanceID, int classID, int mode)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = mode == 1 ? FindOrLoadObjectThreadSafe(instanceID) : DereferenceObject(instanceID);
    // The class check is what makes the callers' static_casts valid; an object of another class is
    // treated like a missing one.
    return object != nullptr && IsDerivedFromClassID(object->GetClassID(), classID) ? object : nullptr;
}
} // namespace

int SubstanceInputComponentCount(SInt32 internalType)
{
    // Out-of-range types give 0, which keeps the table lookup in bounds: 8 gives 2 components,
    // while -1 and 11 give none.
    return internalType >= 0 && internalType < 11 ? kSubstanceComponentCounts[internalType] : 0;
}

bool SubstanceInputIsInteger(SInt32 internalType)
{
    return internalType == 4 || internalType == 8 || internalType == 9 || internalType == 10;
}

Mutex& ProceduralMaterial::GetInputMutex()
{
    // A function-local static is built on first use, and C++ makes that initialization
    // thread-safe, so whichever thread comes first may create it.
    static Mutex mutex;
    return mutex;
}

ProceduralMaterial::ProceduralMaterial(MemLabelId label, int mode) : Material(label, mode)
{
    // Without a queue the stamp keeps its default of 0.
    if (ProceduralGenerationQueue* queue = GetProceduralGenerationQueue())
        m_LoadStamp = queue->GetLoadStamp();
}

ProceduralMaterial::~ProceduralMaterial()
{
    // The registry lock stays held while the queue waits for the worker:
    // nothing the worker does takes it.
    if (ProceduralGenerationQueue* queue = GetProceduralGenerationQueue())
        queue->RemoveMaterial(*this);
    // Comes after leaving the queue, so the worker is finished with this material before its
    // linked data and image buffers go.
    ReleaseLinkedData();
    FreeImageInputs();
}

void ProceduralMaterial::FreeImageInputs()
{
    // Frees only what each record owns; the source texture is merely referenced. Each buffer is
    // released under its own memory label: the converted pixels use kMemNewDelete, unlike the
    // rest.
    for (ProceduralImageInput& record : m_ImageInputs)
    {
        VELMO_FREE(kMemSubstance, record.descriptor);
        if (record.converted != nullptr)
        {
            VELMO_FREE(kMemNewDelete, record.converted->pixels);
            VELMO_DELETE(record.converted, kMemSubstance);
        }
        VELMO_FREE(kMemSubstance, record.pixels);
    }
    m_ImageInputs.clear();
}

void ProceduralMaterial::PostLoad(int mode)
{
    Super::PostLoad(mode);
    ProceduralGenerationQueue* queue = GetProceduralGenerationQueue();
    // With bit 2 set, resolving and queueing are skipped here; PostLoadThreaded has its own
    // resolve and alpha steps.
    if ((mode & 2) == 0)
    {
        ResolveReferences(0);
        LinkAlphaSources();
        // Behaviours 1 to 4 pass, baked included; 0 and 5 generate nothing at load. The references
        // must be resolved first, because the worker reads the texture pointers.
        if (queue != nullptr && m_LoadingBehavior != kProceduralLoadNothing &&
            m_LoadingBehavior != kProceduralLoadLazyTrackChanges)
            queue->QueueGeneration(*this);
    }
    if (queue != nullptr)
        queue->RegisterAnimated(*this);
}

void ProceduralMaterial::PostLoadThreaded()
{
    Super::PostLoadThreaded();
    ResolveReferences(1);
    LinkAlphaSources();
    // Only behaviours 1 and 4 link from the loading thread.
    if (m_LoadingBehavior == kProceduralLoadLinkAndGenerate ||
        m_LoadingBehavior == kProceduralLoadLinkGenerateTrackChanges)
        if (ProceduralGenerationQueue* queue = GetProceduralGenerationQueue())
            queue->QueueForLinking(*this);
}

void ProceduralMaterial::ResolveReferences(int mode)
{
    // Returns before anything else is touched, so the package and texture pointers keep their
    // earlier values.
    if (m_Textures.empty())
    {
        AddFlags(ProceduralBroken);
        return;
    }
    SubstanceArchive* package = static_cast<SubstanceArchive*>(
        ResolveProceduralReference(m_SubstancePackage.GetInstanceID(), kSubstanceArchiveClassID, mode));
    {
        // The worker reads it while it links.
        MutexLock lock(GetInputMutex());
        m_Package = package;
    }
    if (package == nullptr)
    {
        m_SubstancePackage = PPtr<SubstanceArchive>();
        // A baked material carries on with a null package and still gets its textures resolved.
        // Any other behaviour stops here, leaving image inputs and textures unresolved.
        if (m_LoadingBehavior != kProceduralLoadBaked)
        {
            AddFlags(ProceduralBroken);
            return;
        }
    }

    // Counts image inputs only, so it differs from the position in m_Inputs. With internal types
    // 0, 5, 1, 5, the second input uses record 0 and the fourth uses record 1.
    size_t imageIndex = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        if (input.internalType != kSubstanceInternalTypeImage)
            continue;
        // Records are added only when short, so resolving again reuses the existing ones and their
        // buffers instead of allocating a second descriptor.
        if (m_ImageInputs.size() < imageIndex + 1)
        {
            ProceduralImageInput record;
            record.descriptor = static_cast<UInt8*>(VELMO_MALLOC(kMemSubstance, 24));
            std::memset(record.descriptor, 0, 24);
            m_ImageInputs.push_back(record);
        }
        Object* texture = ResolveProceduralReference(input.value.texture.GetInstanceID(), kTexture2DClassID, mode);
        // A missing image only clears the reference and leaves a null in the record; unlike a
        // missing output texture, it does not mark the material broken.
        if (texture == nullptr)
            input.value.texture = PPtr<Texture2D>();
        m_ImageInputs[imageIndex].texture = static_cast<Texture2D*>(texture);
        ++imageIndex;
    }

    // Resolved aside (no lock while objects load), handed over under the input
    // mutex: the worker reads the pointers under it.
    std::vector<ProceduralTexture*> textures(m_Textures.size(), nullptr);
    bool broken = false;
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = static_cast<ProceduralTexture*>(
            ResolveProceduralReference(m_Textures[i].GetInstanceID(), kProceduralTextureClassID, mode));
        if (texture == nullptr)
        {
            m_Textures[i] = PPtr<ProceduralTexture>();
            broken = true;
            // The first missing texture ends the loop, yet the full-length list is still
            // published. If the second of three is missing, the pointers are the first texture,
            // null, null, so readers must check for null.
            break;
        }
        textures[i] = texture;
        texture->SetMaterial(this);
    }
    {
        MutexLock lock(GetInputMutex());
        // The old list ends up in the local vector and is freed after the lock is released.
        m_TexturePointers.swap(textures);
    }
    if (broken)
        AddFlags(ProceduralBroken);
}

void ProceduralMaterial::LinkAlphaSources()
{
    // The linking pass writes these UIDs too.
    MutexLock lock(GetInputMutex());
    for (ProceduralTexture* texture : m_TexturePointers)
    {
        // A UID whose upper half is already set counts as complete, so running this again leaves
        // it alone.
        if (texture == nullptr || texture->GetAlphaSource() == 0 || (texture->GetAlphaSourceUID() >> 32) != 0)
            continue;
        for (ProceduralTexture* source : m_TexturePointers)
        {
            if (source == nullptr || source->GetOutputType() != texture->GetAlphaSource())
                continue;
            // The upper 32 bits come from the source and the lower 32 stay the texture's own. A
            // source UID of 0x0000000500000002 and an alpha UID of 0x7 give 0x0000000500000007.
            // The first output of the matching type wins; without a match the upper half stays
            // zero.
            const UInt64 high = source->GetSubstanceTextureUID() & 0xFFFFFFFF00000000ull;
            texture->SetAlphaSourceUID(high | (texture->GetAlphaSourceUID() & 0xFFFFFFFFull));
            break;
        }
    }
}

void ProceduralMaterial::RebuildTextures()
{
    // A clone's first rebuild goes this way, and CloneTextures queues linking in place of the
    // generation request below.
    if (HasFlag(ProceduralCloneTextures))
    {
        CloneTextures();
        return;
    }
    if (m_LoadingBehavior == kProceduralLoadBaked)
        return;
    if (ProceduralGenerationQueue* queue = GetProceduralGenerationQueue())
        queue->QueueGeneration(*this);
}

void ProceduralMaterial::CloneTextures()
{
    // Cleared even for a baked material, which goes on sharing its textures because the next line
    // returns before any copying.
    ClearFlags(ProceduralCloneTextures);
    if (m_LoadingBehavior == kProceduralLoadBaked)
        return;
    for (PPtr<ProceduralTexture>& entry : m_Textures)
    {
        ProceduralTexture* texture = entry.Dereference();
        ProceduralTexture* copy = texture != nullptr ? texture->CloneForMaterial(*this) : nullptr;
        // A failed copy becomes a null reference, which ResolveReferences below turns into the
        // broken flag.
        entry = PPtr<ProceduralTexture>(copy != nullptr ? copy->GetInstanceID() : 0);
    }
    {
        MutexLock lock(GetInputMutex());
        for (SubstanceInput& input : m_Inputs)
            input.flags |= kSubstanceInputNeedsPush;
    }
    // Must follow the replacement above: it publishes pointers to the copies and attaches each one
    // to this material.
    ResolveReferences(0);
    // Set before queueing, so the flag is in place when the worker picks the material up.
    if (m_LoadingBehavior == kProceduralLoadNothing || m_LoadingBehavior == kProceduralLoadLazyTrackChanges)
        AddFlags(ProceduralLinkQueuedLazily);
    if (ProceduralGenerationQueue* queue = GetProceduralGenerationQueue())
        queue->QueueForLinking(*this);
}

ProceduralMaterial* ProceduralMaterial::Clone()
{
    // Linked data and image-input records are not copied: the clone starts unlinked, and
    // ResolveReferences builds records of its own, since each record owns its buffers.
    ProceduralMaterial* copy = CreateObjectFromCode<ProceduralMaterial>(4, kMemBaseObject);
    if (copy == nullptr)
        return nullptr;
    copy->m_SubstancePackage = m_SubstancePackage;
    copy->m_PrototypeName = m_PrototypeName;
    copy->m_Width = m_Width;
    copy->m_Height = m_Height;
    copy->m_Textures = m_Textures;
    copy->m_AnimationUpdateRate = m_AnimationUpdateRate;
    {
        MutexLock lock(GetInputMutex());
        copy->m_Inputs = m_Inputs;
    }
    copy->m_LoadingBehavior = m_LoadingBehavior;
    // Source flags 0x24 become 0x8C: 0x20 is dropped, 0x80 and 0x08 are added. This has to precede
    // ResolveReferences, which may add the broken flag that a later plain store would wipe out.
    // The loading behaviour is copied earlier because resolving depends on it.
    copy->SetFlags((GetFlags() & ~UInt32(ProceduralConstantSizeSeed)) | ProceduralCachedLink | ProceduralCloneTextures);
    copy->ResolveReferences(0);
    return copy;
}

SubstanceInput* ProceduralMaterial::FindInput(const EngineString& name)
{
    // The first match wins if names repeat. The result points into m_Inputs, so it is valid only
    // until that vector changes, and callers should hold the input mutex while using it.
    for (SubstanceInput& input : m_Inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

void ProceduralMaterial::ClampInputValue(const SubstanceInput& input, SubstanceValue& value)
{
    // An enumeration without items falls through to the numeric rules below.
    if (input.type == kSubstanceInputTypeEnum && !input.enumValues.empty())
    {
        const SInt32 wanted = FloatToIntSaturated(value.scalar[0]);
        for (const SubstanceEnumItem& item : input.enumValues)
            if (item.value == wanted)
                return;
        // A value matching no item falls back to the first one: with items 1, 2 and 4, a request
        // for 3 gives 1. A match returns earlier and leaves the value as passed.
        value.scalar[0] = float(input.enumValues.front().value);
        return;
    }
    const int count = SubstanceInputComponentCount(input.internalType);
    const bool integer = SubstanceInputIsInteger(input.internalType);
    const bool clamp = (input.flags & kSubstanceInputClamp) != 0;
    for (int i = 0; i < count; ++i)
    {
        float& component = value.scalar[i];
        if (integer)
        {
            // Adding one half rounds to nearest for positive values: 2.6 becomes 3.1, then 3. With
            // clamping and a maximum of 2, the result is 2.
            SInt32 rounded = FloatToIntSaturated(component + 0.5f);
            if (clamp)
            {
                const SInt32 minimum = FloatToIntSaturated(input.minimum);
                const SInt32 maximum = FloatToIntSaturated(input.maximum);
                rounded = rounded < minimum ? minimum : std::min(rounded, maximum);
            }
            component = float(rounded);
        }
        else if (clamp)
        {
            if (component < input.minimum)
                component = input.minimum;
            else if (component > input.maximum)
                component = input.maximum;
        }
    }
}

void ProceduralMaterial::SetInputValue(const EngineString& name, const SubstanceValue& value)
{
    MutexLock lock(GetInputMutex());
    SubstanceInput* input = FindInput(name);
    if (input == nullptr)
        return;
    SubstanceValue clamped = value;
    // Clamping comes before the comparison, so a request that lands on the current value is no
    // change: with a clamped maximum of 1 and a stored 1, setting 5 alters nothing.
    ClampInputValue(*input, clamped);

    bool changed = false;
    if (input->type == kSubstanceInputTypeTexture)
    {
        if (clamped.texture != input->value.texture)
        {
            input->value.texture = clamped.texture;
            changed = true;
        }
    }
    else
    {
        const int count = SubstanceInputComponentCount(input->internalType);
        for (int i = 0; i < count; ++i)
            changed = changed || clamped.scalar[i] != input->value.scalar[i];
        if (changed)
            std::copy(clamped.scalar, clamped.scalar + count, input->value.scalar);
    }
    if (changed)
    {
        input->flags |= kSubstanceInputChanged;
        // Only the two change-tracking behaviours record the edit on the material itself; the
        // input's own changed bit is set for all of them.
        if (m_LoadingBehavior == kProceduralLoadLinkGenerateTrackChanges ||
            m_LoadingBehavior == kProceduralLoadLazyTrackChanges)
            AddFlags(ProceduralInputsChanged);
    }

    // A constant-linked built-in input is part of the linked graph: relink alone.
    if (HasFlag(ProceduralConstantSizeSeed) && IsConstantLinkedInputName(name))
    {
        // Once cleared, later size or seed edits skip this immediate relink unless the flag is set
        // again. The old linked data is dropped first, which also marks the inputs for pushing if
        // there was any.
        ClearFlags(ProceduralConstantSizeSeed);
        ReleaseLinkedData();
        PackSubstances({this});
    }
}

void ProceduralMaterial::SetInputValueQueued(const EngineString& name, const float value[4])
{
    MutexLock lock(GetInputMutex());
    if (FindInput(name) == nullptr)
        return;
    SubstanceValue staged;
    std::copy(value, value + 4, staged.scalar);
    // The raw value is staged here without clamping or comparison. The input mutex is still held,
    // in keeping with the rule that it comes before the queue's locks.
    if (ProceduralGenerationQueue* queue = GetProceduralGenerationQueue())
        queue->QueueInputValue(*this, name, staged);
}

void ProceduralMaterial::UpdateTime(float time)
{
    if (m_AnimationUpdateRate < 1)
        return;
    const float due = m_LastAnimationTime + float(m_AnimationUpdateRate) / 1000.0f;
    // With the default rate of 42 and a last update at 10.0, times up to 10.042 are skipped. A
    // time below 10.0, such as after a clock restart, updates at once.
    if (time >= m_LastAnimationTime && time <= due)
        return;
    m_LastAnimationTime = time;
    const float value[4] = {time, 0, 0, 0};
    // Staged before the rebuild request, so that request can carry the new time.
    SetInputValueQueued("$time", value);
    RebuildTextures();
}

void ProceduralMaterial::TakeLinkedData(ProceduralLinkedData* data)
{
    MutexLock lock(GetInputMutex());
    // Taking the same data again must stop here: releasing first could drop the last reference and
    // free the record just before its count is raised.
    if (m_LinkedData.load() == data)
        return;
    ReleaseLinkedData();
    ++data->referenceCount;
    m_LinkedData.store(data);
}

void ProceduralMaterial::ReleaseLinkedData()
{
    MutexLock lock(GetInputMutex());
    // The exchange empties the pointer before the record is released, so from then on
    // GetLinkedHandle, which reads without the mutex, gets null.
    ProceduralLinkedData* data = m_LinkedData.exchange(nullptr);
    if (data == nullptr)
        return;
    // The record knows whether its bytes are its own: a cached-link material
    // packed with others, or whose package refused the copy, has a private copy.
    ReleaseProceduralLinkedData(data);
    for (SubstanceInput& input : m_Inputs)
        input.flags |= kSubstanceInputNeedsPush;
}

procedural::RenderHandle* ProceduralMaterial::GetLinkedHandle() const
{
    ProceduralLinkedData* data = m_LinkedData.load();
    return data != nullptr ? data->renderHandle : nullptr;
}

void ProceduralMaterial::ReloadAll(bool unload, bool reload)
{
    dynamic_array<SInt32> ids(kMemTempAlloc);
    FindAllDerivedObjects(kProceduralMaterialClassID, &ids, true);
    ProceduralGenerationQueue* queue = GetProceduralGenerationQueue();
    if (ids.empty() || queue == nullptr)
        return;
    // Lets outstanding work finish before the upload states are read; the second wait, after the
    // loop, covers the rebuilds queued in it.
    queue->WaitForLoadCompletion(nullptr);
    for (SInt32 id : ids)
    {
        ProceduralMaterial* material = dynamic_cast<ProceduralMaterial*>(Object::IDToPointer(id));
        if (material == nullptr)
            continue;
        std::vector<ProceduralTexture*> textures;
        bool marked = false;
        for (const PPtr<ProceduralTexture>& entry : material->m_Textures)
        {
            ProceduralTexture* texture = entry.Dereference();
            if (texture == nullptr)
                continue;
            textures.push_back(texture);
            const SInt32 state = texture->GetUploadState();
            if (state == ProceduralTexture::kUploadBaked || state == ProceduralTexture::kUploadGenerated)
            {
                texture->ForgetLastUpload();
                marked = true;
            }
        }
        // Baked textures, and all textures on a pure unload, are handled directly on the device.
        // Otherwise a material is rebuilt only if one of its textures was baked or generated:
        // unload with reload regenerates such a material and re-uploads a baked one.
        if (material->m_LoadingBehavior == kProceduralLoadBaked || (unload && !reload))
        {
            for (ProceduralTexture* texture : textures)
            {
                if (unload)
                    texture->UnloadFromGfxDevice(false);
                if (reload)
                    texture->UploadToGfxDevice();
            }
        }
        else if (marked)
            material->RebuildTextures();
    }
    queue->WaitForLoadCompletion(nullptr);
}

IMPLEMENT_OBJECT_CLASS(ProceduralMaterial)
