#include "eagle/eagle.h"
