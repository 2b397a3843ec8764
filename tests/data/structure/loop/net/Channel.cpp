#include "core/Session.h"
#include "lobby/Lobby.h"
