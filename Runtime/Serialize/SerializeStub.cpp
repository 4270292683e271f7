// Placeholder so the library exists before its first sources land.
