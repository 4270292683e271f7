/*
 * Stores package bytes by copy and caches linked bytes per name in raw blocks, allocated by
 * SaveLinkedData and freed only in the destructor. Since entries are neither replaced nor erased
 * before then, a pointer from GetLinkedData stays valid as long as the archive lives.
 * ClearLinkingPass leaves this cache alone.
 */
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include <cstring>
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Shaders/Procedural/Internal/ProceduralReport.h"

SubstanceArchive::SubstanceArchive(MemLabelId label, int mode) : NamedObject(label, mode) {}

SubstanceArchive::~SubstanceArchive()
{
    for (auto& entry : m_LinkedData)
        VELMO_FREE(kMemSubstance, entry.second);
}

void SubstanceArchive::SetData(const void* data, size_t size)
{
    const UInt8* bytes = static_cast<const UInt8*>(data);
    // Replaces the earlier bytes and may reallocate, so pointers taken from GetData before this
    // call must not be used afterwards.
    m_PackageData.assign(bytes, bytes + size);
}

void SubstanceArchive::ClearLinkingPass()
{
    m_Pushed = false;
    m_PackedNames.clear();
}

const UInt8* SubstanceArchive::GetLinkedData(const EngineString& name) const
{
    auto found = m_LinkedData.find(name);
    return found != m_LinkedData.end() ? found->second : nullptr;
}

bool SubstanceArchive::SaveLinkedData(const EngineString& name, const void* bytes, size_t size)
{
    // Checked before allocating: emplace would keep the old entry for a known name, and the new
    // copy would leak.
    if (m_LinkedData.count(name) != 0)
    {
        ReportProceduralWarning("Trying to save linked substance data to a package that already has it", this);
        return false;
    }
    UInt8* copy = static_cast<UInt8*>(
        MallocWithLabel(size, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (copy == nullptr)
    {
        ReportProceduralWarning("Could not allocate memory for a Substance package linked data", this);
        return false;
    }
    std::memcpy(copy, bytes, size);
    m_LinkedData.emplace(name, copy);
    return true;
}

IMPLEMENT_OBJECT_CLASS(SubstanceArchive)
