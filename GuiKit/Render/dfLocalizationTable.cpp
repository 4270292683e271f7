#include "GuiKit/Render/dfLocalizationTable.h"

namespace GuiKit {

using managed::Ref;
using managed::String;

dfLocalizationTable::dfLocalizationTable() : strings(managed::New<StringTable>()) {}

Ref<String> dfLocalizationTable::GetValue(Ref<String> key)
{
    // A null key is no key of the table (its keys are never null).
    Ref<String> text;
    if (key && strings && strings->TryGetValue(key, text))
        return text;
    return key;
}

} // namespace GuiKit
