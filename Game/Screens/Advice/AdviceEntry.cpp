#include "Game/Screens/Advice/AdviceEntry.h"
