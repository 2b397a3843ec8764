#include "core/Session.h"
#include "net/Channel.h"
