#pragma once

#include "tools/assetgen/audio/XmWriter.h"

// The game's three tunes, composed here in a small tracker notation.
TXmModule MenuMusic(); // "menumusic": relaxed and catchy, C major
TXmModule GameMusic(); // "gamemusic": driving, A minor
TXmModule LoseMusic(); // "losemusic": slow and sad, D minor
