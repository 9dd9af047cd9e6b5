#include "pinmorph/cfb.h"
