#pragma once

#include "tools/assetgen/audio/Synth.h"

#include <string>

// The game's sound effects, by wave file name without folder and extension ("check1", "siren"...).
// Throws for a name it does not know.
synth::TSignal SynthesizeEffect(const std::string& fileStem);
