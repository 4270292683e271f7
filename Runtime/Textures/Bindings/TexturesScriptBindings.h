#pragma once
// The texture module's script side: the "VelmoEngine.Texture::...",
// "VelmoEngine.Texture2D::..." and "VelmoEngine.RenderTexture::..." calls,
// the process's screen-read permission, and the maker of WWW.texture's
// Texture2D (the shell installs it with SetWWWTextureMaker). Main thread.
#include <cstddef>
#include "Runtime/Core/Misc/BaseTypes.h"

class Object;

// The module's start hook (the program puts it in the module table):
// registers the calls. After the scripting runtime has started; a second
// call changes nothing.
void RegisterTexturesScriptBindings();

// Reading the screen into a texture (Texture2D.ReadPixels) is allowed until a
// texture is made from a download the access policy refuses; then never
// again in this run. Tests put it back with SetScreenReadAllowed(true).
bool IsScreenReadAllowed();
void SetScreenReadAllowed(bool allowed);

// A new Texture2D for WWW.texture, owned by the caller (a run-time object):
// with data, the image loaded uncompressed from it (markNonReadable drops the
// CPU copy after the upload) and, when access is not allowed, the texture's
// read-allowed flag and the screen-read permission cleared; without data (the
// download is not done) the placeholder image. Null when no texture can be
// made. Has the signature of WWWTextureMaker (Runtime/Player/Bindings).
Object* MakeTextureFromDownload(const UInt8* data, size_t size, bool markNonReadable, bool accessAllowed);
