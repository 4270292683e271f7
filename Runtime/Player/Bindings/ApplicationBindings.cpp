// "VelmoEngine.Application::..." bindings.
void RegisterApplicationBindings()
{
}
