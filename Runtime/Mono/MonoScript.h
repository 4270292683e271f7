#pragma once
// MonoScript (class 115, base TextAsset): the script asset naming one managed
// class (class name, namespace, assembly name). After load it resolves the
// class and holds one reference on the shared per-class method cache
// (MonoScriptCache). Script components refer to it through m_Script; the
// ScriptingManager keeps every script asset in m_Scripts. Main thread, except
// PostLoadThreaded (loading thread: the rebuild takes the bridge mutex).
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"

class MonoScriptCache;

class MonoScript : public TextAsset
{
    DECLARE_OBJECT_CLASS(MonoScript, TextAsset, kMonoScriptClassID)
public:
    MonoScript(MemLabelId label, int mode) : TextAsset(label, mode) {}
    // Releases the script cache.
    ~MonoScript() override;

    // Rebuilds unless the mode has bit value 2 (then the threaded step did).
    void PostLoad(int mode) override;
    void PostLoadThreaded() override;
    // Script assets are always kept with the scripts that use them.
    bool ClassFlagQuery() const override { return true; }
    const EngineString& GetScriptClassName() const override { return m_ClassName; }

    // The resolved class, or null (no cache, or the class was not found).
    ScriptingClassPtr GetClass() const;
    // The cache's script type; -1 without a cache.
    int GetScriptType() const;
    UInt32 GetPropertiesHash() const { return m_PropertiesHash; }
    // "Namespace.Class", or the class name without a namespace.
    EngineString GetScriptFullClassName() const;
    const EngineString& GetNameSpace() const { return m_Namespace; }
    const EngineString& GetAssemblyName() const { return m_AssemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    SInt32 GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(SInt32 order) { m_ExecutionOrder = order; }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }

    // Resolves the class (MonoManager::FindClassInAssembly) and replaces the cache.
    void Rebuild();
    // Sets text, names and flags, and enters the script into m_Scripts.
    void Init(const EngineString& text, const EngineString& className, const EngineString& nameSpace,
              const EngineString& assemblyName, bool isEditorScript);

    // NamedObject's fields, then the execution order, properties hash, the
    // three names and the editor flag (TextAsset's fields are not included).
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    void ReleaseScriptCache();

    SInt32 m_ExecutionOrder = 0;
    UInt32 m_PropertiesHash = 0;
    MonoScriptCache* m_ScriptCache = nullptr;
    EngineString m_ClassName;
    EngineString m_Namespace;
    EngineString m_AssemblyName;
    bool m_IsEditorScript = false;
};

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    TransferNamedObjectPart(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", 16);
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", 16);
    transfer.Transfer(m_ClassName, "m_ClassName", 16);
    transfer.Transfer(m_Namespace, "m_Namespace", 16);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", 16);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", 1);
}

// A script asset made at run time for a managed class without one: a new
// object, reset, initialised from the class (assembly "<image>.dll") and
// post-loaded with mode 4. Null for null.
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);
// "image:namespace:name" of the class (image name without extension).
EngineString MakeScriptClassKeyString(ScriptingClassPtr klass);
