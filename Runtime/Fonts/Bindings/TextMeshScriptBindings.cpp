/*
 * Gives scripts access to a text mesh's string. Both wrappers resolve the managed object to its
 * TextMesh before touching the text; they are local to this unit, so RegisterTextMeshCalls is what
 * makes them reachable by name.
 */
#include "Runtime/Fonts/Bindings/Internal/FontsBindingsSupport.h"
#include "Runtime/Fonts/TextMesh.h"
#include "Runtime/Mono/Bindings/BindingConventions.h"
#include "ScriptApi/Rendering/TextMeshCalls.h"

namespace
{
Ref<managed::String> TextMesh_get_text(managed::Object* self)
{
    return ScriptingStringNew(ScriptingObjectToObjectChecked<TextMesh>(self).GetText());
}

// UTF-8 for the text mesh; an equal text does not rebuild.
void TextMesh_set_text(managed::Object* self, const managed::String* text)
{
    ScriptingObjectToObjectChecked<TextMesh>(self).SetText(BindingStringArgument(text));
}
} // namespace

namespace fontbindings
{
void RegisterTextMeshCalls()
{
    VELMO_BIND(TextMesh, get_text, &TextMesh_get_text);
    VELMO_BIND(TextMesh, set_text, &TextMesh_set_text);
}
} // namespace fontbindings
