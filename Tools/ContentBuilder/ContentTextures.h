#pragma once
// Textures from PNG sources in a content description: an object of class
// Texture2D or Cubemap may name its source images instead of its image
// fields (README.md, "Textures"):
//   {"class": "Texture2D", "id": 3, "png": "quadrants.png", "format": "RGB24",
//    "mipmaps": true, "fields": {"m_Name": "quadrants"}}
// "png" is one path (Texture2D) or six (Cubemap, faces +X, -X, +Y, -Y, +Z,
// -Z); relative paths start at the source folder.
#include "Runtime/Core/Containers/EngineString.h"

// Where relative source paths start (the command sets the description's
// folder); empty: the working directory.
void SetContentSourceFolder(const EngineString& folder);
const EngineString& GetContentSourceFolder();

// Where sources the build makes lie (bitmap-font pages and their JSON, never in the source tree): a relative
// path with no file beside the description is looked for there. Empty (the default): nowhere else.
void SetContentGeneratedFolder(const EngineString& folder);
// A source path as the builder opens it: absolute as given, else under the source folder, else (no file there)
// under the generated folder when a file is there.
EngineString ResolveContentSourcePath(const EngineString& path);
