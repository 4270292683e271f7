#pragma once
// The tiny module's start hook: registers TinyProbe's internal call, which
// answers 42. After the scripting runtime has started.
void RegisterTinyScriptBindings();
// Times the start hook has run.
int GetTinyStartCount();
