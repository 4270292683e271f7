#pragma once
// ScriptMapper (class 94, context slot 4): the table from shader names to
// shaders for the whole player, read from the main data file: its stored
// table, the name index rebuilt from it and the lookups by name (hidden
// shaders, the legacy names). Main thread.
#include <map>
#include <utility>
#include <vector>
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Shaders/Shader.h"

typedef PPtr<Shader> ShaderReference;

// Shaders by reference (ordered by instance ID) with their names, and the
// names' index (equal names in the order of their references).
class NameToObjectMap
{
public:
    typedef std::map<ShaderReference, EngineString> ObjectToName;
    typedef std::multimap<EngineString, ShaderReference> NameToObject;

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

    // Adds or renames the entry of the reference.
    void Add(const ShaderReference& shader, const EngineString& name);
    // The shader of that name: the last of its entries that resolves, unless
    // it is hidden and unsaved (hide flags 13) and an earlier one resolved.
    // Shaders whose parse is under way do not count. Null when none.
    Shader* Find(const char* name) const;
    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }
    const NameToObject& GetNameIndex() const { return m_NameToObject; }

private:
    void RebuildNameIndex();

    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

class ScriptMapper : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager, kScriptMapperClassID)
public:
    ScriptMapper(MemLabelId label, int mode) : GlobalGameManager(label, mode) {}
    ~ScriptMapper() override;

    // The shader registered under name, else under its current name when
    // name is a legacy one; null when none.
    Shader* LookupShader(const char* name) const;

    template<class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Shaders, "m_Shaders");
    }

    NameToObjectMap m_Shaders;
};

template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    // The map goes through an array of its pairs: same stream layout.
    typedef std::pair<ShaderReference, EngineString> Entry;
    std::vector<Entry> entries;
    if constexpr (!TransferFunction::IsReading())
        entries.assign(m_ObjectToName.begin(), m_ObjectToName.end());
    if constexpr (TransferFunction::IsTypeTree())
    {
        transfer.BeginTransfer("m_ObjectToName", "map", &m_ObjectToName, 0);
        transfer.TransferSTLStyleArray(entries);
        transfer.EndTransfer();
    }
    else
        transfer.Transfer(entries, "m_ObjectToName");
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapping())
    {
        // A reference read twice keeps its first name.
        m_ObjectToName.clear();
        m_ObjectToName.insert(entries.begin(), entries.end());
        RebuildNameIndex();
    }
}

// The manager in slot 4, or null.
ScriptMapper* GetScriptMapperPtr();
ScriptMapper* GetScriptMapper();
