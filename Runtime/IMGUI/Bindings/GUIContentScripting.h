#pragma once
// The scripts' GUIContent objects as the native GUI takes them.
#include "Platform/Managed/Object.h"
#include "Runtime/IMGUI/GUIContent.h"

// The one shared temporary, filled from the managed content: text and tooltip
// borrow its strings (valid for the call), the image is the content's texture
// (0 when it is none, gone or no texture). A null content warns "GUIContent is
// null. Use GUIContent.none." and gives the empty content. Each conversion
// overwrites the last.
GUIContent& ManagedGUIContentToTempNative(managed::Object* content);
