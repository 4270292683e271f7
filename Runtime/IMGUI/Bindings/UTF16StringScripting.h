#pragma once
// The GUI's UTF-16 text and the scripts' strings, which hold the same units.
#include "Platform/Managed/String.h"
#include "Runtime/IMGUI/UTF16String.h"

// text borrows the string's characters (no copy), freeing what it owned: valid
// while the string is alive (one script call). Null or "" give the empty string.
void BorrowManaged(UTF16String& text, const managed::String* string);
// A new managed string of the units; null for an empty text.
managed::Ref<managed::String> ToManagedString(const UTF16String& text);
