#pragma once

#include "tools/assetgen/audio/XmWriter.h"

// The synthesised instruments of the three tunes.
namespace instruments
{
TXmInstrument Kick();
TXmInstrument Snare();
TXmInstrument ClosedHat();
TXmInstrument Crash();
// A round plucked bass, decaying by itself.
TXmInstrument SoftBass();
// A looped saw bass with a short envelope, for driving eighth notes.
TXmInstrument SawBass();
// A two-operator FM electric piano, decaying by itself.
TXmInstrument EPiano();
// Detuned saws, dark, slow to rise: a looped pad.
TXmInstrument Pad();
// A soft hollow lead (odd harmonics) with delayed vibrato.
TXmInstrument SoftLead();
// A bright detuned saw lead.
TXmInstrument SawLead();
// A short square pluck for arpeggios.
TXmInstrument Pluck();
// A short saw stab for power chords.
TXmInstrument Stab();
// Slow bowed strings with vibrato.
TXmInstrument Strings();
} // namespace instruments
