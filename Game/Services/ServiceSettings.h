#pragma once
// Reading the outside services' settings (a table of texts from the game's services settings) into the glue's
// static fields.

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/String.h"

#include <span>

namespace Game::ServiceSettings {

struct Entry
{
    const char* key;
    managed::Ref<managed::String>* field;
};

// Each entry present in settings takes its text; a value that is no text is one error naming the key, and the
// field keeps its value. A null table changes nothing.
void Read(const managed::Ref<managed::Hashtable>& settings, std::span<const Entry> entries);

} // namespace Game::ServiceSettings
