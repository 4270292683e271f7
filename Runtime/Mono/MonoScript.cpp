/*
 * Ties a script asset to its managed class: the stored assembly, namespace and class names are
 * looked up, and the result is held as one counted reference to a method cache shared by scripts
 * of the same class. Loading reaches Rebuild through PostLoadThreaded or PostLoad, and the class
 * queries then answer from that cache.
 */
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Core/Transfer/TransferBackends.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingRuntime.h"

MonoScript::~MonoScript()
{
    ReleaseScriptCache();
}

void MonoScript::ReleaseScriptCache()
{
    MutexLock lock(GetScriptingCacheMutex());
    if (m_ScriptCache != nullptr)
    {
        // The member is cleared before Release, which may delete the cache, so the script is not
        // left pointing at a dead one.
        MonoScriptCache* cache = m_ScriptCache;
        m_ScriptCache = nullptr;
        cache->Release();
    }
}

void MonoScript::PostLoad(int mode)
{
    TextAsset::PostLoad(mode);
    if ((mode & 2) == 0)
        Rebuild();
}

void MonoScript::PostLoadThreaded()
{
    Rebuild();
}

ScriptingClassPtr MonoScript::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr;
}

int MonoScript::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptType() : -1;
}

EngineString MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    return m_Namespace + "." + m_ClassName;
}

void MonoScript::Rebuild()
{
    ScriptingClassPtr klass = nullptr;
    // A failed look-up does not stop the rebuild: klass stays null and the script gets the cache
    // for a class not found.
    if (MonoManager* manager = GetMonoManagerPtr())
        klass = manager->FindClassInAssembly(GetScriptClassName().c_str(), m_Namespace.c_str(), m_AssemblyName.c_str());

    // ReleaseScriptCache locks this mutex again, so it must allow nested locking by one thread.
    // Holding it until the end keeps another script from releasing the fetched cache before
    // Retain.
    MutexLock lock(GetScriptingCacheMutex());
    ReleaseScriptCache();
    if (GetScriptingManagerPtr() == nullptr)
        return;
    MonoScriptCache* cache = BuildScriptMethodCache(klass, m_IsEditorScript, this);
    if (cache == nullptr)
        return;
    cache->Retain();
    m_ScriptCache = cache;
    GetScriptingManager().RegisterScriptCache(cache);
}

void MonoScript::Init(const EngineString& text, const EngineString& className, const EngineString& nameSpace,
                      const EngineString& assemblyName, bool isEditorScript)
{
    SetScript(text);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_PropertiesHash = 0;
    m_IsEditorScript = isEditorScript;
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->AddScript(this);
}

MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    MonoScript* script = static_cast<MonoScript*>(ProduceObject(MonoScript::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (script == nullptr)
        return nullptr;
    script->Reset();
    EngineString assembly = EngineString(GetScriptingClassImageName(klass)) + ".dll";
    script->Init(EngineString(), GetScriptingClassName(klass), GetScriptingClassNamespace(klass), assembly, false);
    // Mode 4 lacks bit value 2 (4 & 2 is 0), so PostLoad resolves the class at once.
    script->PostLoad(4);
    return script;
}

EngineString MakeScriptClassKeyString(ScriptingClassPtr klass)
{
    EngineString image = GetScriptingClassImageName(klass);
    // Only a final ".dll" is cut: "Game.Core.dll" becomes "Game.Core", while "Game.Core" stays
    // whole.
    size_t dot = image.rfind('.');
    if (dot != EngineString::npos && image.compare(dot, EngineString::npos, ".dll") == 0)
        image.erase(dot);
    return image + ":" + GetScriptingClassNamespace(klass) + ":" + GetScriptingClassName(klass);
}

IMPLEMENT_OBJECT_CLASS(MonoScript)
