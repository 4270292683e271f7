#pragma once
// The built-in description of the platform's own font files: for each face
// of each known file, the names and flags the font engine reports for it, so
// the system-font search need not open every installed file to learn them.
// One process-wide table, filled on first lookup from the version band that
// the platform-version flags (Platform/Apple/SystemVersion.h) choose. Main
// thread, no lock.
#include <cstddef>
#include <map>
#include <string_view>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/Core/Misc/BaseTypes.h"

// What opening a face would tell. The texts are program constants.
struct SystemFontFaceInfo
{
    const char* familyName; // names with a leading '.' are hidden families
    const char* styleName;
    UInt32 styleFlags;      // bit 0 italic, bit 1 bold
    UInt32 faceFlags;       // the font engine's face-flag word (bit 0 scalable)
};

// Face index -> face; file base name ("_H_HelveticaNeue": no folder, no
// extension, case-sensitive) -> its faces. Keys view program constants.
typedef std::map<SInt32, SystemFontFaceInfo, std::less<SInt32>,
                 stl_allocator<std::pair<const SInt32, SystemFontFaceInfo>, kMemFont>>
    SystemFontCatalogueFaces;
typedef std::map<std::string_view, SystemFontCatalogueFaces, std::less<>,
                 stl_allocator<std::pair<const std::string_view, SystemFontCatalogueFaces>, kMemFont>>
    SystemFontCatalogue;

// Fills the catalogue from the current band when it holds no file yet; a
// platform older than "4.2" leaves it empty.
void FillSystemFontCatalogue();

// Answers for one face of one file, filling the catalogue first. True when
// the file is known: faceCount is then its largest face index + 1, and
// faceFound tells whether the index is listed; only then are the names
// assigned and the flags written. False (nothing written) for an unknown file.
bool LookupSystemFontCatalogue(std::string_view fileBaseName, SInt32 faceIndex, SInt32& faceCount, bool& faceFound,
                               EngineString& familyName, EngineString& styleName, UInt32& styleFlags,
                               UInt32& faceFlags);

// The table as it stands (tests, counts).
const SystemFontCatalogue& GetSystemFontCatalogue();
// Empties the catalogue: engine shutdown, and tests that change the version
// flags (the next lookup fills it from the new band).
void ClearSystemFontCatalogue();
