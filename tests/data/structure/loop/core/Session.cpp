#include "net/Channel.h"
