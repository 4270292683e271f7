#pragma once
// SubstanceArchive (class 184, base NamedObject): a procedural package, the
// graph bytes that procedural materials link (PackSubstances). Besides its
// serialized data it keeps the bookkeeping of one linking pass (pushed flag,
// packed prototype names) and a cache of linked bytes per prototype name,
// which it owns for its whole life. The linking pass runs on one thread at a
// time (the generation worker or the main thread under the input mutex).
//
// Registered only when procedural materials are enabled.
#include <map>
#include <set>
#include <vector>
#include "Runtime/Core/BaseClasses/NamedObject.h"
#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/EngineString.h"

class SubstanceArchive : public NamedObject
{
    DECLARE_OBJECT_CLASS(SubstanceArchive, NamedObject, kSubstanceArchiveClassID)
public:
    SubstanceArchive(MemLabelId label, int mode);
    // Frees the cached linked bytes.
    ~SubstanceArchive() override;

    // m_Name, then "m_PackageData" (the graph bytes).
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // The graph bytes (the archive keeps them).
    const UInt8* GetData() const { return m_PackageData.data(); }
    size_t GetDataSize() const { return m_PackageData.size(); }
    void SetData(const void* data, size_t size);

    // ---- One linking pass ----
    bool IsPushed() const { return m_Pushed; }
    void SetPushed(bool pushed) { m_Pushed = pushed; }
    std::set<EngineString>& GetPackedNames() { return m_PackedNames; }
    // The pushed flag cleared and the packed names emptied.
    void ClearLinkingPass();

    // ---- Linked-data cache (the archive owns the bytes) ----
    bool HasLinkedData(const EngineString& name) const { return m_LinkedData.count(name) != 0; }
    // The cached bytes for name, or null.
    const UInt8* GetLinkedData(const EngineString& name) const;
    // Caches a copy of size bytes under name: false with a warning when the name
    // has an entry already or the copy cannot be allocated.
    bool SaveLinkedData(const EngineString& name, const void* bytes, size_t size);

private:
    std::vector<UInt8> m_PackageData;
    bool m_Pushed = false;
    std::set<EngineString> m_PackedNames;
    std::map<EngineString, UInt8*> m_LinkedData; // 32-byte aligned, kMemSubstance
};

template<class TransferFunction>
void SubstanceArchive::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_PackageData, "m_PackageData");
        transfer.Align();
    }
}
