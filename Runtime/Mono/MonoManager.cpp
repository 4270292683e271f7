// The scripting runtime's start and the script assemblies.
