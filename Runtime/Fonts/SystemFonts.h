#pragma once
// Finding a face that draws a character: among a font's own faces, its
// fallback fonts' faces, the installed fonts (one process-wide name table,
// built once from the platform's font folders with the help of the system
// font catalogue) and last a fixed list of widely available family names.
// Faces opened here go into the caller's face table, which owns them. Main
// thread, no locks.
#include <map>
#include <utility>
#include <vector>
#include "Runtime/Core/Containers/EngineString.h"
#include "Runtime/Core/Memory/STLAllocator.h"
#include "Runtime/Core/Misc/BaseTypes.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Fonts/FontEngine.h"

// A font's m_FallbackFonts.
typedef dynamic_array<PPtr<Font>> FallbackFontList;

// (family, style) -> (font file path, face index) of the installed fonts.
typedef std::map<FontFaceKey, std::pair<EngineString, SInt32>, std::less<FontFaceKey>,
                 stl_allocator<std::pair<const FontFaceKey, std::pair<EngineString, SInt32>>, kMemFont>>
    SystemFontNameTable;

// The family names tried after a font's own names, in order (11 names,
// ".LastResort" before "LastResort").
const std::vector<EngineString>& GetFallbackFontNames();

// The platform's font folders as the last scan set them (empty before it).
const std::vector<EngineString>& GetSystemFontFolders();
// Replaces paths with the full paths of the font files ("ttf", "ttc", "otf",
// "dfont", any letter case) in the platform's font folders, folder by folder
// in ascending byte order; a folder that cannot be opened adds none.
void ScanSystemFontFiles(std::vector<EngineString>& paths);

// The names and flags of one face of a font file: from the catalogue when it
// knows the file's base name (the file is then not opened), else by opening
// the face. True when the names were obtained; faceCount is written whenever
// the catalogue knows the file or the face opened.
bool GetFontFaceInfo(const EngineString& path, SInt32 faceIndex, EngineString& familyName,
                     EngineString& styleName, UInt32& styleFlags, UInt32& faceFlags, SInt32& faceCount);

// Builds the name table once (later calls do nothing); FindFontFace builds
// it when it first needs it. Fonts installed afterwards are not seen.
void BuildSystemFontNameTable();
// The table, or null before it was built.
const SystemFontNameTable* GetSystemFontNameTable();

// The face of key: from faceTable, else a fallback font's table, else opened
// from the installed file that the name table gives (entered into faceTable,
// null when the open failed, so the file is not tried again). Null when none.
FT_Face FindFontFace(FontFaceTable& faceTable, const FontFaceKey& key, const FallbackFontList& fallbackFonts);
// FindFontFace's face when it maps the character to a glyph; else, for a
// styled key, the face of the same name in style 0 when that maps it.
FT_Face FindFontFaceWithCharacter(FontFaceTable& faceTable, const FontFaceKey& key,
                                  const FallbackFontList& fallbackFonts, UInt32 character);
// A face for the character: each of names as given, then with " Bold" and
// " Italic" taken out as style bits, then the fallback family names; null
// when no face maps it.
FT_Face ResolveFontFace(FontFaceTable& faceTable, const std::vector<EngineString>& names,
                        const FallbackFontList& fallbackFonts, UInt32 style, UInt32 character);

// The process-wide tables are made empty and destroyed with the font
// engine (CreateSystemFontContainers, DestroySystemFontContainers in
// FontEngine.h); tests call both to start afresh.
