#pragma once
// The bundle command: makes an application bundle folder from a manifest
// (JSON, comments allowed), whose paths are relative to its own folder:
//   {"files":   [{"output": "Data/mainData", "description": "Data/mainData.json"}, ...],
//    "copy":    [{"output": "Info.json", "source": "Info.json"}, ...],
//    "folders": ["Data/Managed"]}
// "files" are built as serialized files, "copy" files copied as they stand,
// "folders" made empty when absent. False (with a message on the console)
// at the first failure.
#include "Runtime/Core/Containers/EngineString.h"

bool BuildBundle(const EngineString& manifestPath, const EngineString& outputFolder);
