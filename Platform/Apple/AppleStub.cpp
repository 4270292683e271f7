// Placeholder so the library exists before its first stand-ins land.
