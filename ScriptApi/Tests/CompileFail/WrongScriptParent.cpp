// Must not compile: Derived names MonoBehaviour as its parent, but its direct C++ base is HelperBase, whose Update
// and OnDestroy would never be called (the CTest ScriptApiTests.WrongScriptParent expects the static assertion).
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/ScriptClass.h"

class HelperBase : public VelmoEngine::MonoBehaviour
{
public:
    void Update() {}
    void OnDestroy() {}
};

class Derived : public HelperBase
{
    VELMO_SCRIPT("", Derived, VelmoEngine::MonoBehaviour)
};

void DeclareWrongScriptParent(managed::Image& image)
{
    managed::DeclareScriptClass<Derived>(image);
}
