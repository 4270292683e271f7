/*
 * Registers EditorExtension with the class system; it adds no behaviour.
 */
#include "Runtime/Core/BaseClasses/EditorExtension.h"
#include "Runtime/Core/Transfer/TransferBackends.h"

IMPLEMENT_OBJECT_CLASS(EditorExtension)
