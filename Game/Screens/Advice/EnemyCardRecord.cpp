#include "Game/Screens/Advice/EnemyCardRecord.h"
