#pragma once
// The bundle command: makes an application bundle folder from a manifest
// (JSON, comments allowed), whose paths are relative to its own folder:
//   {"files":   [{"output": "Data/mainData", "description": "Data/mainData.json"}, ...],
//    "copy":    [{"output": "Info.json", "source": "Info.json"}, ...],
//    "folders": ["Data/Managed"]}
// "files" are built as serialized files, "copy" files copied as they stand,
// "folders" made empty when absent. False (with a message on the console)
// at the first failure. Before anything is built every description is
// checked for references into a level file ("mainData", "level<N>") from
// another file or from the level's own resource manager: a level's objects
// load as copies of their own, so each such reference is reported and the
// bundle is refused.
#include "Runtime/Core/Containers/EngineString.h"

bool BuildBundle(const EngineString& manifestPath, const EngineString& outputFolder);
