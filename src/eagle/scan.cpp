#include "eagle/scan.h"
