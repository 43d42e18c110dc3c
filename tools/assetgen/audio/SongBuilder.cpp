/*
 * Turns short note texts into cells of the module's patterns. Instruments and patterns are added
 * first, because the writing methods take the numbers those calls return. Melody, Drums, Chords
 * and EchoChannel then reach their cells through Cell, which throws on a place outside the
 * pattern. EchoChannel copies what its source channel holds at that moment, so it has to come
 * after the melody.
 */
#include "tools/assetgen/audio/SongBuilder.h"

#include <sstream>
#include <stdexcept>

namespace
{
std::vector<std::string> Split(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> tokens;
    std::string token;
    while (stream >> token)
        tokens.push_back(token);
    return tokens;
}

uint8_t VolumeColumn(int volume)
{
    // The XM volume column stores volumes 0..64 as 0x10..0x50, so 50 becomes 0x42. Even silence is
    // non-zero, because a zero byte means an empty column.
    return static_cast<uint8_t>(0x10 + std::min(std::max(volume, 0), 64));
}
} // namespace

int TSongBuilder::AddPattern(int rows)
{
    TXmPattern pattern;
    pattern.Rows = rows;
    // Cells lie row by row, so Module.Channels must have its final value before the first pattern
    // is added.
    pattern.Cells.resize(static_cast<size_t>(rows * Module.Channels));
    Module.Patterns.push_back(pattern);
    return static_cast<int>(Module.Patterns.size()) - 1;
}

int TSongBuilder::AddInstrument(TXmInstrument instrument)
{
    Module.Instruments.push_back(std::move(instrument));
    // Instrument numbers start at 1, since 0 in a cell means no instrument.
    return static_cast<int>(Module.Instruments.size());
}

TXmCell& TSongBuilder::Cell(int pattern, int channel, int row)
{
    TXmPattern& p = Module.Patterns.at(static_cast<size_t>(pattern));
    if (channel < 0 || channel >= Module.Channels || row < 0 || row >= p.Rows)
        throw std::runtime_error("song: a note outside its pattern");
    return p.Cells[static_cast<size_t>(row * Module.Channels + channel)];
}

int TSongBuilder::ParseNote(const std::string& token)
{
    static const int semitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (token.size() < 2 || token[0] < 'A' || token[0] > 'G')
        throw std::runtime_error("song: bad note " + token);
    int semitone = semitones[token[0] - 'A'];
    size_t at = 1;
    if (token[at] == '#')
        ++semitone, ++at;
    else if (token[at] == 'b')
        --semitone, ++at;
    if (at + 1 != token.size() || token[at] < '0' || token[at] > '7')
        throw std::runtime_error("song: bad note " + token);
    // C4 gives 4 * 12 + 0 + 1 = 49 and Bb3 gives 47. B#7 would give 97, the key-off code, and Cb0
    // would give 0, an empty cell; the range check rejects both.
    const int note = (token[at] - '0') * 12 + semitone + 1;
    if (note < 1 || note > 96)
        throw std::runtime_error("song: note out of range " + token);
    return note;
}

void TSongBuilder::Melody(int pattern, int channel, int instrument, const std::string& tokens,
                          int rowsPerStep, int volume, int startRow, int transpose)
{
    int row = startRow;
    for (const std::string& token : Split(tokens))
    {
        if (token == "-")
            Cell(pattern, channel, row).Note = 97;
        else if (token != ".")
        {
            TXmCell& cell = Cell(pattern, channel, row);
            // The transpose is added after ParseNote's range check, so the sum must itself stay
            // within 1..96.
            cell.Note = static_cast<uint8_t>(ParseNote(token) + transpose);
            cell.Instrument = static_cast<uint8_t>(instrument);
            cell.Volume = VolumeColumn(volume);
        }
        row += rowsPerStep;
    }
}

void TSongBuilder::Drums(int pattern, int channel, int instrument, const std::string& hits, int volume,
                         int startRow)
{
    for (size_t i = 0; i < hits.size(); ++i)
    {
        if (hits[i] != 'x' && hits[i] != 'o')
            continue;
        TXmCell& cell = Cell(pattern, channel, startRow + static_cast<int>(i));
        cell.Note = 49;
        cell.Instrument = static_cast<uint8_t>(instrument);
        cell.Volume = VolumeColumn(hits[i] == 'x' ? volume : volume / 2);
    }
}

void TSongBuilder::Chords(int pattern, int firstChannel, int instrument,
                          const std::vector<std::string>& chords, int rowsPerChord, int volume)
{
    int row = 0;
    for (const std::string& chord : chords)
    {
        const std::vector<std::string> notes = Split(chord);
        // Each note goes to Melody as a one-token text, so the step length passed along moves
        // nothing here.
        for (size_t i = 0; i < notes.size(); ++i)
            Melody(pattern, firstChannel + static_cast<int>(i), instrument, notes[i], rowsPerChord, volume,
                   row);
        row += rowsPerChord;
    }
}

void TSongBuilder::EchoChannel(int pattern, int from, int to, int delay, int volume)
{
    const int rows = Module.Patterns.at(static_cast<size_t>(pattern)).Rows;
    // Echoes that would land past the last row are dropped, not carried into the next pattern.
    for (int row = 0; row + delay < rows; ++row)
    {
        const TXmCell source = Cell(pattern, from, row);
        if (!source.Note)
            continue;
        TXmCell& cell = Cell(pattern, to, row + delay);
        cell = source;
        // A key off is echoed too, but has no volume to replace.
        if (source.Note != 97)
            cell.Volume = VolumeColumn(volume);
    }
}
