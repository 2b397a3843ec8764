#pragma once

#include "core/Session.h"

#include <QString>

// #include "net/Channel.h" is commented out: not an include.
