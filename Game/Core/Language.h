#pragma once
// Stand-in of the game's localisation: a table of texts by section and key that tests and the demo fill, read as
// texts or as numbers. A missing entry (or a null key or section) answers "" or 0 with one warning line; so does
// an entry that is no number where a number is read. The real localisation replaces it under the same names.

#include "Platform/Managed/Collections.h"
#include "Platform/Managed/Object.h"
#include "Platform/Managed/String.h"
#include "Platform/Managed/MemberLists.h"

#include <cstdint>

namespace Game {

class Language final : public managed::Object
{
    VELMO_MEMBERS(Language)
    VELMO_STATIC_FIELDS(0, sections)
    VELMO_METHODS(GetText, GetFloat, GetInt, SetText, Clear)

public:
    using Entries = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<managed::String>>;
    using Sections = managed::Dictionary<managed::Ref<managed::String>, managed::Ref<Entries>>;

    // The entry's text.
    static managed::Ref<managed::String> GetText(managed::Ref<managed::String> key,
                                                 managed::Ref<managed::String> section);
    // The entry's text as an invariant number (white space around it allowed).
    static float GetFloat(managed::Ref<managed::String> key, managed::Ref<managed::String> section);
    static int32_t GetInt(managed::Ref<managed::String> key, managed::Ref<managed::String> section);

    // Fills the table: a later text for the same section and key replaces the earlier one. A null key or section
    // is refused with an error; a null text is stored as "".
    static void SetText(managed::Ref<managed::String> key, managed::Ref<managed::String> section,
                        managed::Ref<managed::String> text);
    // Empties the table.
    static void Clear();

    // The table: section to key to text. Made by the class's initialisation (or the first use), never released.
    static const managed::Ref<Sections>& GetSections();
    static inline managed::Ref<Sections> sections;
};

} // namespace Game
