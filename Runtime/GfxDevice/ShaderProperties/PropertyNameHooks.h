#pragma once
// The scene runtime's property-name interning, answered by FastPropertyName.

// Installs a process-wide interning into the scene runtime's
// PropertyNameInterning slot; engine start-up calls it once, before scripts run.
void InstallPropertyNameHooks();
