#include "altium_pcblib.h"
