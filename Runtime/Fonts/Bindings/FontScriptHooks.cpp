#include "Runtime/Fonts/Bindings/FontScriptHooks.h"
#include "Runtime/Fonts/Font.h"
#include "Runtime/Fonts/FontHooks.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"

namespace
{
class FontScriptHooks final : public FontScriptingHooks
{
public:
    void InvokeFontTextureRebuildCallback(Font& font) override
    {
        // No scripts loaded (or no managed Font): nobody can listen.
        ScriptingManager* scripting = GetScriptingManagerPtr();
        ScriptingMethodPtr method =
            scripting != nullptr ? scripting->GetCommonClasses().fontInvokeFontTextureRebuildCallback : nullptr;
        if (method == nullptr)
            return;
        ScriptingObjectPtr twin = GetOrCreateScriptingObject(&font);
        if (twin == nullptr)
            return;
        ScriptingInvocationNoArgs invocation(method);
        invocation.object = twin;
        invocation.logContextInstanceID = font.GetInstanceID();
        // A raised exception is logged there; the font is not touched after the call.
        invocation.Invoke();
    }
};
FontScriptHooks s_Hooks;
} // namespace

void InstallFontScriptHooks() { SetFontScriptingHooks(&s_Hooks); }
