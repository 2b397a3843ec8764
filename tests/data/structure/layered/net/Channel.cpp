#include "core/Session.h"
