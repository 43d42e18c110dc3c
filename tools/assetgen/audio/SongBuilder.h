#pragma once

#include "tools/assetgen/audio/XmWriter.h"

#include <string>
#include <vector>

// Writes notes into the patterns of a module from short texts, one token per step:
// a note ("C4" is middle C, "F#5", "Bb3"), "." to let the last note ring, "-" for key off.
class TSongBuilder
{
public:
    explicit TSongBuilder(TXmModule& module) : Module(module) {}

    // Adds an empty pattern and returns its number.
    int AddPattern(int rows = 64);
    int AddInstrument(TXmInstrument instrument);
    TXmCell& Cell(int pattern, int channel, int row);

    // Notes of a melody, RowsPerStep rows apart, starting at StartRow.
    void Melody(int pattern, int channel, int instrument, const std::string& tokens, int rowsPerStep,
                int volume, int startRow = 0, int transpose = 0);
    // Drum hits: one character per row, 'x' at Volume, 'o' at half of it, anything else nothing.
    void Drums(int pattern, int channel, int instrument, const std::string& hits, int volume,
               int startRow = 0);
    // A chord held for RowsPerChord rows on consecutive channels (as many as the chord has notes).
    void Chords(int pattern, int firstChannel, int instrument, const std::vector<std::string>& chords,
                int rowsPerChord, int volume);
    // Copies a channel into another, Delay rows later and quieter: a tracker echo.
    void EchoChannel(int pattern, int from, int to, int delay, int volume);

    static int ParseNote(const std::string& token);

private:
    TXmModule& Module;
};
