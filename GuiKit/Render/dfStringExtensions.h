#pragma once
// dfStringExtensions: text helpers no control calls yet.

#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "ScriptApi/ScriptClass.h"

namespace GuiKit {

class dfStringExtensions : public managed::Object
{
    VELMO_SCRIPT("", dfStringExtensions, managed::Object)
    VELMO_METHODS(SubstringFromMarker, Contains)

public:
    // The text from the first KitTexts::kSubstringMarker on (case ignored); "" for null or "". Without the
    // marker the substring's ArgumentOutOfRangeException is raised, as the substring of index -1 raises it.
    static managed::Ref<managed::String> SubstringFromMarker(managed::Ref<managed::String> text);
    // Whether pattern occurs in text, compared character by character (with ignoreCase, case folded).
    // NullReferenceException for a null text, ArgumentNullException for a null pattern.
    static bool Contains(managed::Ref<managed::String> text, managed::Ref<managed::String> pattern, bool ignoreCase);
};

} // namespace GuiKit
