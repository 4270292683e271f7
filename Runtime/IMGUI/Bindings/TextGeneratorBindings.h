#pragma once
// "VelmoEngine.TextGenerator::..." bindings: the TextGeneratorData a managed
// generator owns in its first field. RegisterIMGUIScriptBindings calls this.
void RegisterTextGeneratorBindings();
