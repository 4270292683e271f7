/*
 * Answers questions about script classes from the attributes on their inheritance chain: which
 * components they require, which ancestor forbids duplicates and whether they run in edit mode.
 * All three queries share one walk from the class towards its bases, which ends early once the
 * visitor returns true.
 */
#include "ScriptApi/Core/AttributeHelperEngine.h"

#include "ScriptApi/Internal/ApiSupport.h"
#include "ScriptApi/Core/Attributes.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include "Platform/Managed/ClassBuilder.h"
#include "Platform/Managed/Class.h"

#include <vector>

namespace VelmoEngine {

using managed::ClassBuilder;
using managed::Ref;
using managed::Type;

namespace {

// The class chain from klass up to, not including, MonoBehaviour (or the root).
template <class F>
bool WalkToMonoBehaviour(const managed::Class* klass, F&& visit)
{
    const managed::Class* monoBehaviour = managed::ClassOf<MonoBehaviour>();
    // A null class skips the loop and yields false; a class outside MonoBehaviour's line is
    // followed up to its root.
    for (const managed::Class* c = klass; c && c != monoBehaviour; c = c->GetParent())
        if (visit(c))
            return true;
    return false;
}

} // namespace

// Returns null when no class in the chain has the attribute. Duplicates are kept.
Ref<AttributeHelperEngine::TypeArray> AttributeHelperEngine::GetRequiredComponents(Ref<Type> klass)
{
    const managed::Class* monoBehaviour = managed::ClassOf<MonoBehaviour>();
    std::vector<Ref<Type>> list;
    bool started = false;
    Ref<TypeArray> direct;
    WalkToMonoBehaviour(managed::GetClassFromType(klass.Get()), [&](const managed::Class* c) {
        std::vector<RequireComponent*> attributes;
        for (const Ref<managed::Attribute>& attribute : c->GetAttributes())
            if (auto* require = dynamic_cast<RequireComponent*>(attribute.Get()))
                attributes.push_back(require);
        for (RequireComponent* require : attributes)
        {
            // A lone attribute directly below MonoBehaviour returns its three slots as they are,
            // nulls included: (T, null, null) stays three entries long.
            if (!started && attributes.size() == 1 && c->GetParent() == monoBehaviour)
            {
                direct = TypeArray::Create({require->m_Type0, require->m_Type1, require->m_Type2});
                return true;
            }
            // Once a derived class has contributed, its base must not take the shortcut, which
            // would drop the types gathered so far. With U on the derived class and T on its base,
            // the result is [U, T].
            started = true;
            for (const Ref<Type>* slot : {&require->m_Type0, &require->m_Type1, &require->m_Type2})
                if (slot->Get())
                    list.push_back(*slot);
        }
        return false;
    });
    if (direct.Get())
        return direct;
    if (!started)
        return nullptr;
    return TypeArray::Create(std::span<const Ref<Type>>(list.data(), list.size()));
}

Ref<Type> AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(Ref<Type> type)
{
    std::vector<const managed::Class*> chain;
    WalkToMonoBehaviour(managed::GetClassFromType(type.Get()), [&](const managed::Class* c) {
        chain.push_back(c);
        return false;
    });
    const managed::Class* disallow = managed::ClassOf<DisallowMultipleComponent>();
    // Scans from the base end, so the topmost marked class wins: for C : B : A with B and C
    // marked, the answer is B.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (disallow && (*it)->HasAttribute(disallow))
            return managed::GetTypeObject(*it);
    return nullptr;
}

bool AttributeHelperEngine::CheckIsEditorScript(Ref<Type> klass)
{
    const managed::Class* executeInEditMode = managed::ClassOf<ExecuteInEditMode>();
    if (!executeInEditMode)
        return false;
    // One marked ancestor is enough, so derived scripts count too.
    return WalkToMonoBehaviour(managed::GetClassFromType(klass.Get()),
                               [&](const managed::Class* c) { return c->HasAttribute(executeInEditMode); });
}

void DeclareAttributeHelperEngine(managed::Image& image)
{
    ClassBuilder<AttributeHelperEngine>(image, kNs, "AttributeHelperEngine", managed::kClassSealed).Members();
}

} // namespace VelmoEngine
