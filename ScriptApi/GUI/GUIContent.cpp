#include "ScriptApi/GUI/GUIContent.h"

namespace VelmoEngine {

managed::Ref<GUIContent> GUIContent::none;

} // namespace VelmoEngine
