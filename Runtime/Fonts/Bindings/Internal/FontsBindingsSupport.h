#pragma once
// Helpers the font module's binding files share (not for other folders).

namespace fontbindings
{
// The parts of RegisterFontsScriptBindings, each beside its calls.
void RegisterFontCalls();
void RegisterTextMeshCalls();
} // namespace fontbindings
