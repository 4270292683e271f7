/*
 * Numbers the purposes of allocations. A label is used directly as an index into the manager's
 * allocator table and into the table of names, so the order of the enumerators is part of the
 * contract with both.
 */
#pragma once
// Memory labels: what an allocation is for. The numbers are fixed; the
// memory manager maps each to the allocator that serves it.
#include "Runtime/Core/Misc/BaseTypes.h"

typedef SInt32 MemLabelId;

// Values count up from 0 without gaps. A new label needs an entry at the same position in
// kMemLabelNames.
enum MemLabelIdentifier : SInt32
{
    kMemDefault = 0, kMemPermanent, kMemNewDelete, kMemMallocFree, kMemThread, kMemPVS,
    kMemManager, kMemDynamicGeometry, kMemVertexData, kMemImmediateGeometry, kMemGeometry,
    kMemBatchedGeometry, kMemParticles, kMemTexture, kMemShader, kMemTextureCache,
    kMemGfxDevice, kMemGfxThread, kMemAnimation, kMemAudio, kMemAudioData,
    kMemAudioProcessing, kMemFMOD, kMemFMODStream, kMemFMODSample, kMemFMODExtraDSP,
    kMemFont, kMemPhysics, kMemSerialization, kMemInput, kMemIO, kMemIO2, kMemThreadStack,
    kMemTextAsset, kMemGarbageCollector, kMemGLib, kMemGLibImage, kMemMono, kMemMonoCode,
    kMemBaseObject, kMemResource, kMemRenderer, kMemTransform, kMemFile, kMemTempOverflow,
    kMemNetwork, kMemWebCam, kMemProfiler, kMemMemoryProfiler, kMemMemoryProfilerString,
    kMemCulling, kMemSkinning, kMemTerrain, kMemShadow, kMemSTL, kMemString,
    kMemStaticString, kMemDynamicArray, kMemUTF16String, kMemUtility, kMemCurl,
    kMemPoolAlloc, kMemNavigation, kMemAssetServerCache, kMemTypeTree, kMemScriptManager,
    kMemSubstance, kMemSprites, kMemClusterRenderer, kMemEditorGui, kMemEditorUtility,
    kMemVersionControl, kMemUndoBuffer, kMemUndo, kMemAssetDatabase, kMemPreviewImage,
    kMemAssetImporter, kMemFBXImporter, kMemTempAlloc, kMemPS3VideoMemory,
    kMemPS3RingBuffers, kMemPS3RSXBuffers, kMemPS3DelayedRelease, kMemPSP2GXMBuffers,
    kMemPSP2GXMVertexData, kMemWinRTTLS,
    // One past the last label; it sizes both tables and bounds the range checks.
    kMemLabelCount
};
// Catches shifted numbers at compile time: one label inserted ahead of kMemTempOverflow would make
// it 45 and stop the build.
static_assert(kMemTempAlloc == 78 && kMemTempOverflow == 44 && kMemLabelCount == 86,
              "memory label numbers are fixed");

// The label's name as the out-of-memory report prints it; "Custom" outside 0-85.
const char* GetMemLabelName(MemLabelId label);
