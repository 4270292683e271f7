/*
 * Reads border text of one to four sizes and writes borders back through a format string. The view
 * overload does the parsing; the managed-string overload only answers null with default borders
 * before handing over. Whitespace runs are collapsed first, so the piece count can choose how the
 * sizes are shared among the sides.
 */
#include "GuiKit/Markup/dfMarkupStyle.h"

#include <string>

#include "GuiKit/KitTexts.h"
#include "Platform/Managed/Array.h"
#include "Platform/Managed/Regex.h"
#include "Platform/Managed/Value.h"

namespace GuiKit {

dfMarkupBorders dfMarkupBorders::Parse(std::u16string_view value)
{
    static const managed::Regex* whitespaceRun = new managed::Regex(KitTexts::kWhitespacePattern);
    const std::u16string collapsed = whitespaceRun->Replace(value, u" ");
    const managed::Ref<managed::StringArray> pieces = managed::String(collapsed).Split(u' ');
    auto size = [&](int32_t i) {
        return dfMarkupStyle::ParseSize(std::u16string_view(pieces->begin()[i]->GetChars()), 0);
    };
    // Missing sides borrow from the given ones: two pieces pass as second, second, first, first.
    // Five or more yield default borders, not a partial reading.
    switch (pieces->GetLength())
    {
    case 1:
        return dfMarkupBorders(size(0), size(0), size(0), size(0));
    case 2:
        return dfMarkupBorders(size(1), size(1), size(0), size(0));
    case 3:
        return dfMarkupBorders(size(1), size(1), size(0), size(2));
    case 4:
        return dfMarkupBorders(size(3), size(1), size(0), size(2));
    default:
        return dfMarkupBorders();
    }
}

dfMarkupBorders dfMarkupBorders::Parse(managed::Ref<managed::String> value)
{
    return value ? Parse(std::u16string_view(value->GetChars())) : dfMarkupBorders();
}

managed::Ref<managed::String> dfMarkupBorders::ToString() const
{
    static const managed::Ref<managed::String>* format =
        new managed::Ref<managed::String>(managed::String::FromUtf8(KitTexts::kBordersFormat));
    // The format's arguments count in this order, left ahead of bottom.
    const managed::Value args[] = {managed::Value::Int32(top), managed::Value::Int32(right),
                                   managed::Value::Int32(left), managed::Value::Int32(bottom)};
    return managed::Format(format->Get(), args);
}

} // namespace GuiKit
