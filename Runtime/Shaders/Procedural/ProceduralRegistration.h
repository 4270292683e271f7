#pragma once
// Procedural materials stay dormant in the player: their classes are not
// declared and the generation queue is not made, so the player's procedural
// steps find nothing to do.
//
// EnableProceduralMaterials (tests, the demo; on the main thread, before the
// engine's class declarations are registered) makes the generation queue,
// declares SubstanceArchive, ProceduralMaterial and ProceduralTexture, starts
// the generation worker and gives the texture module its procedural hooks
// (the player's queue steps, the textures' bulk reload). Nothing while
// enabled; the classes are declared once per process. DisableProceduralMaterials
// takes the hooks back, stops the worker and destroys the queue (no procedural
// object may be alive).
void EnableProceduralMaterials();
void DisableProceduralMaterials();
bool AreProceduralMaterialsEnabled();
