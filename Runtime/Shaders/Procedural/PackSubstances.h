#pragma once
// Linking procedural materials into renderable graphs with the kit: each
// material's package is pushed into one shared linker, every output texture
// gets a shuffled output in the channel layout and pixel format it needs,
// the outputs to keep are selected and linked into one block of bytes, on
// which a render handle is opened. The materials linked together share the
// result through a reference-counted ProceduralLinkedData.
//
// One pass at a time: PackSubstances works on process-wide state (the
// material being packed, the packages' pass bookkeeping). Its callers are
// the generation worker and ProceduralMaterial::SetInputValue, both under
// the input mutex.
#include <vector>
#include "Platform/Procedural/Procedural.h"
#include "Runtime/Core/Misc/BaseTypes.h"

class ProceduralMaterial;
class ProceduralTexture;
struct SubstanceInput;

// One successful link, shared by the materials that took it.
struct ProceduralLinkedData
{
    // The linked bytes: a private copy (kMemSubstance, 32-byte aligned, freed with
    // the record) or, for cached links, the package's own copy (never freed here).
    const UInt8* bytes = nullptr;
    bool privateCopy = false;
    procedural::RenderHandle* renderHandle = nullptr;
    SInt32 referenceCount = 0;
};

// Links the listed materials together; each successful one takes a reference
// to the shared record, each failed one is marked ProceduralBroken (with the
// failure reported).
void PackSubstances(const std::vector<ProceduralMaterial*>& materials);
// One shuffled output per texture (their low UID halves become the outputs'
// identifiers); 0 or the kit's error code.
int ShuffleOutputs(procedural::LinkerHandle* handle, const std::vector<ProceduralTexture*>& textures,
                   std::vector<SubstanceInput>& inputs);
// The linker's rename notice on the material being packed: kind 0 outputs, 1 inputs.
void OnLinkerRename(int kind, UInt32 oldIdentifier, UInt32 newIdentifier);
// The kit pixel format a texture format is rendered in (1 DXT1, 17 DXT5, 7 PVRTC, 11 ETC, else 0).
int ProceduralKitPixelFormat(int textureFormat);
// The last reference releases the render handle, the private bytes and the record.
void ReleaseProceduralLinkedData(ProceduralLinkedData* data);
