#include "lobby/Lobby.h"
#include "net/Channel.h"
