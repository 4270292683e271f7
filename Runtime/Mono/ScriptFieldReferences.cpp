// Script fields and arrays that hold engine objects: in a stream a reference
// is (file ID, path ID) with transfer flag bit 0, else (instance ID, 0); in
// the field it is the object's twin, looked up again after every read or
// remap (on the loading thread without loading on the main thread's path).
#include "Runtime/Core/Transfer/BinaryStreamReader.h"
#include "Runtime/Core/Transfer/BinaryStreamWriter.h"
#include "Runtime/Core/Transfer/ReferenceRemapper.h"
#include "Runtime/Mono/ScriptFieldArrays.h"
#include "Runtime/Mono/ScriptingObjects.h"

namespace
{
template<class Backend>
bool IsLoadingThread(const Backend& backend)
{
    return (backend.GetFlags() & kTransferLoadingThread) != 0;
}

SInt32 GetReferenceID(const void* slot)
{
    return GetInstanceIDFromScriptingObject(LoadScriptReference(slot));
}

// The twin of instanceID into the slot. A slot that holds the live twin of
// that ID keeps it: the look-up would answer the same twin.
void StoreReference(void* slot, ScriptingClassPtr slotClass, SInt32 instanceID, bool loadingThread)
{
    managed::Object* current = LoadScriptReference(slot);
    if (current != nullptr && instanceID != 0 && GetInstanceIDFromScriptingObject(current) == instanceID &&
        GetCachedPtrFromScriptingObject(current) != nullptr)
        return;
    StoreScriptReference(slot, slotClass, InstanceIDToScriptingObjectThreaded(instanceID, loadingThread));
}

} // namespace

void ReadScriptReferenceField(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    BinaryStreamReader& reader = state.Backend<BinaryStreamReader>();
    SInt32 instanceID = 0;
    reader.TransferPPtrData(instanceID);
    StoreReference(GetScriptFieldAddress(data, state.target), data.valueClass, instanceID, IsLoadingThread(reader));
}

void WriteScriptReferenceField(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    SInt32 instanceID = GetReferenceID(GetScriptFieldAddress(data, state.target));
    state.Backend<BinaryStreamWriter>().TransferPPtrData(instanceID);
}

void ReadScriptReferenceArray(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    BinaryStreamReader& reader = state.Backend<BinaryStreamReader>();
    int count = 0;
    ReadScriptArrayCount(reader, 8, count);
    ScriptArrayView& view = *state.arrayView;
    ResizeScriptArrayForRead(view, data.valueClass, count);
    const int slots = GetScriptReferenceSlotCount(view);
    const bool loadingThread = IsLoadingThread(reader);
    for (int i = 0; i < count; ++i)
    {
        SInt32 instanceID = 0;
        reader.TransferPPtrData(instanceID);
        if (i < slots)
            StoreReference(GetScriptArraySlot(view, i), data.valueClass, instanceID, loadingThread);
    }
}

void WriteScriptReferenceArray(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    BinaryStreamWriter& writer = state.Backend<BinaryStreamWriter>();
    const ScriptArrayView& view = *state.arrayView;
    const int count = GetScriptReferenceSlotCount(view);
    ScriptArrayView written;
    written.count = count;
    WriteScriptArrayCount(writer, written);
    for (int i = 0; i < count; ++i)
    {
        SInt32 instanceID = GetReferenceID(GetScriptArraySlot(view, i));
        writer.TransferPPtrData(instanceID);
    }
}

void RemapScriptReferenceField(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    ReferenceRemapper& remapper = state.Backend<ReferenceRemapper>();
    void* slot = GetScriptFieldAddress(data, state.target);
    SInt32 instanceID = GetReferenceID(slot);
    {
        ScriptRemapFlagsScope flags(remapper, data.metaFlags);
        remapper.TransferPPtrData(instanceID);
    }
    StoreReference(slot, data.valueClass, instanceID, IsLoadingThread(remapper));
}

void RemapScriptReferenceArray(const ScriptFieldCommandData& data, ScriptTransferState& state)
{
    ReferenceRemapper& remapper = state.Backend<ReferenceRemapper>();
    const ScriptArrayView& view = *state.arrayView;
    const int count = GetScriptReferenceSlotCount(view);
    const bool loadingThread = IsLoadingThread(remapper);
    ScriptRemapFlagsScope flags(remapper, data.metaFlags);
    for (int i = 0; i < count; ++i)
    {
        void* slot = GetScriptArraySlot(view, i);
        SInt32 instanceID = GetReferenceID(slot);
        remapper.TransferPPtrData(instanceID);
        StoreReference(slot, data.valueClass, instanceID, loadingThread);
    }
}
