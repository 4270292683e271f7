#pragma once
// The FreeType side of fonts: the one FreeType library of the process (its
// memory comes from the engine allocator under the "Font" label), the face
// table a font owns, the rendering-mode load flags, and the process-wide
// containers of the system-font lookup. Main thread only.
#include <map>
#include <vector>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H
#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class Font;

// Face lookup key: family name (byte-wise, case-sensitive) then font style
// (1 bold, 2 italic).
struct FontFaceKey
{
    EngineString name;
    UInt32 style = 0;

    FontFaceKey() = default;
    FontFaceKey(const EngineString& faceName, UInt32 faceStyle) : name(faceName), style(faceStyle) {}
    bool operator<(const FontFaceKey& other) const
    {
        const int order = name.compare(other.name);
        return order != 0 ? order < 0 : style < other.style;
    }
    bool operator==(const FontFaceKey& other) const { return style == other.style && name == other.name; }
};

// A font's faces by key. A null face records a failed open. The font owns
// and closes them (FreeType handles: pointer-sized).
typedef std::map<FontFaceKey, FT_Face> FontFaceTable;

// Font styles and the face style flags they come from.
enum FontStyleBits : UInt32
{
    kFontStyleNormal = 0,
    kFontStyleBold = 1,
    kFontStyleItalic = 2,
};
UInt32 FontStyleFromFaceFlags(FT_Long styleFlags);

// Class 128's initialisation step: the system-font containers, then the
// library ("Could not initialize FreeType" on failure). The started flag is
// set either way.
void InitializeFontEngine();
// Class 128's clean-up step: the conversion bitmap, the library, then the
// system-font containers.
void CleanupFontEngine();
// Whether InitializeFontEngine ran (and CleanupFontEngine did not since).
bool IsFontEngineStarted();

// Starts one library on the given callbacks (the record is copied into a
// block under "Font"); 0 or a FreeType error code.
int InitFreeTypeLibrary(FT_Library& library, const FT_MemoryRec_& memory);
// Stops the library and frees its record; 0.
int DoneFreeTypeLibrary(FT_Library library);
// The process's library; null before start-up or after a failed start.
FT_Library GetFreeTypeLibrary();
// The engine-allocator callbacks FreeType runs on.
const FT_MemoryRec_& GetFontEngineMemoryRecord();
// Blocks FreeType holds right now through those callbacks (tests).
size_t GetFreeTypeLiveBlockCount();

// FreeType load flags of a rendering mode: 0 and 3 unhinted, 1 default,
// 2 monochrome; others report "Unknown font rendering mode." and go unhinted.
FT_Int32 GetFreeTypeLoadFlags(int renderingMode);

// Closes every face of the table (null entries skipped) and empties it.
void CloseFontFaces(FontFaceTable& faces);

// The system-font containers (the catalogue, the folder list, the fallback
// names, the installed-font name table): created at start-up, destroyed at
// clean-up. Defined with the system-font lookup.
void CreateSystemFontContainers();
void DestroySystemFontContainers();

// A face of faces (or of a fallback font, the installed fonts, the fallback
// family names) that draws character in style; null when none does.
// Defined with the system-font lookup.
FT_Face ResolveFontFace(FontFaceTable& faces, const std::vector<EngineString>& names,
                        const dynamic_array<PPtr<Font>>& fallbackFonts, UInt32 style, UInt32 character);
