#include "Platform/Tlsf/Tlsf.h"
