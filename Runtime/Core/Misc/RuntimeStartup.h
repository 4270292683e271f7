#pragma once
// Process-wide start and end of the engine runtime, before anything else of
// the engine runs and at process exit.

// Once per process, on the main thread: records it as the main thread, runs
// the memory manager's full initialisation (the 128 KB temporary stack), the
// runtime initialise pass, and registers RuntimeCleanup to run at exit.
// A second call does nothing.
void RuntimeInitialize();

// Once: the runtime clean-up pass (reverse order), clears the base directory,
// the memory manager's final maintenance and the main thread's clean-up (all
// labels then go to the fallback allocator). Runs at exit after RuntimeInitialize.
void RuntimeCleanup();
