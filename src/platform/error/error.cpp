#include "platform/error/error.h"
