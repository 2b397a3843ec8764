#include "lobby/Lobby.h"
