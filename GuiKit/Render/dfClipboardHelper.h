#pragma once
// dfClipboardHelper: the system copy buffer as a text. Failures never reach the caller: reading gives the empty
// text, writing does nothing.

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfClipboardHelper : public managed::Object
{
    VELMO_SCRIPT("", dfClipboardHelper, managed::Object)
    VELMO_PROPERTIES(Clipboard)

public:
    static managed::Ref<managed::String> get_Clipboard();
    static void set_Clipboard(managed::Ref<managed::String> value);
};

} // namespace GuiKit
