#include "ScriptApi/GUI/GUI.h"

namespace VelmoEngine {

} // namespace VelmoEngine
