#pragma once
// What a font asks of the scripts: after its dynamic texture was rebuilt,
// the managed Font's InvokeFontTextureRebuildCallback_Internal runs on its
// managed object (made when it has none). Main thread.

// Installs the module's FontScriptingHooks (idempotent).
void InstallFontScriptHooks();
