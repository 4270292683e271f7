#pragma once
// Fills GraphicsCaps for the current GL context, per API level. The device
// factories call InitGraphicsCapsForLevel before they construct the device.
#include "Runtime/GfxDevice/GraphicsCaps.h"

// The whole record for a level-2 or level-3 context: the entry points, the
// GL limits and strings, the GPU-family rules, the format tables (level 2
// probes render formats on framebuffers). Prints the renderer, vendor,
// version and extension lines.
void InitGLES20Caps(GraphicsCaps& caps);
void InitGLES30Caps(GraphicsCaps& caps);
// Their parts: each level's entry points, multisample, half-float type and
// program binaries; the part both levels share.
void InitGLES2CommonCaps(GraphicsCaps& caps);
void InitGLES3CommonCaps(GraphicsCaps& caps);
void InitGLESCommonCaps(GraphicsCaps& caps);

// Process-wide overrides (ApplyGraphicsCapsOverrides' text) that
// InitGraphicsCapsForLevel applies after filling; null for none. The text is copied.
void SetGraphicsCapsOverrides(const char* overrides);
// InitGLES20Caps or InitGLES30Caps, then the overrides. False for another level.
bool InitGraphicsCapsForLevel(GraphicsCaps& caps, int level);
