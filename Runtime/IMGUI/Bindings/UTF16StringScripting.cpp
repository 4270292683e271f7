/*
 * Converts between the two string types: towards the GUI by pointing at the script's units,
 * towards scripts by copying them.
 */
#include "Runtime/IMGUI/Bindings/UTF16StringScripting.h"
#include <cstdint>
#include <string>
#include "Runtime/Mono/ScriptingRuntime.h"

void BorrowManaged(UTF16String& text, const managed::String* string)
{
    // The text's length is a signed 32-bit number, so a longer string becomes empty instead of
    // getting a wrapped length.
    if (string == nullptr || string->GetLength() == 0 || string->GetLength() > size_t(INT32_MAX))
    {
        text.Clear();
        return;
    }
    // char16_t and UInt16 are the same 16-bit units.
    static_assert(sizeof(char16_t) == sizeof(UInt16));
    text.Borrow(reinterpret_cast<const UInt16*>(string->GetChars().data()), SInt32(string->GetLength()));
}

managed::Ref<managed::String> ToManagedString(const UTF16String& text)
{
    if (text.IsEmpty())
        return nullptr;
    const std::u16string units(text.text, text.text + text.length);
    return ScriptingStringNewUtf16(units.data(), units.size());
}
