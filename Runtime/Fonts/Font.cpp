#include "Runtime/Fonts/Font.h"
#include "Runtime/Core/Math/FloatConversion.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

Font::Font(MemLabelId label, int mode) : NamedObject(label, mode), m_SearchPosition(m_FreePositions.end()) {}

Font::~Font() { CloseFontFaces(m_FaceTable); }

void Font::InitializeClass() { InitializeFontEngine(); }
void Font::CleanupClass() { CleanupFontEngine(); }

void Font::Reset() {}
void Font::PostLoad(int mode) {}

SInt32 FontSizeFromFloat(float size) { return FloatToIntSaturated(size); }

IMPLEMENT_OBJECT_CLASS(Font)
void Font::RebuildCharacterLookup() {}
