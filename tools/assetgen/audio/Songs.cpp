/*
 * Composes three tracker modules from tables and loops. Each function sets the channel count and
 * timing, adds its instruments, then turns each section of a table into one 64-row pattern of four
 * 16-row bars. Chord and bass names become note numbers from which the accompaniment is computed,
 * while the lead and any drums are written as text through TSongBuilder. Patterns are numbered in
 * table order, and the order list at the end refers to those numbers.
 */
#include "tools/assetgen/audio/Songs.h"

#include "tools/assetgen/audio/Instruments.h"
#include "tools/assetgen/audio/SongBuilder.h"

#include <sstream>

namespace
{
// One bar of a section: its chord (three notes, lowest first) and the bass root.
struct TBar
{
    const char* Chord;
    const char* Bass;
};

// The callers index the result as n[0] to n[2], so a chord text needs at least three notes. "A3 C4
// E4" gives 46, 49, 53.
std::vector<int> ChordNotes(const char* chord)
{
    std::istringstream stream(chord);
    std::vector<int> notes;
    std::string token;
    while (stream >> token)
        notes.push_back(TSongBuilder::ParseNote(token));
    return notes;
}

// Writes a computed note number directly, without the text parser. Volume is not clamped here,
// unlike in the song builder's own methods, so callers must pass 0..64 to stay inside the volume
// column's range.
void Put(TSongBuilder& song, int pattern, int channel, int row, int note, int instrument, int volume)
{
    TXmCell& cell = song.Cell(pattern, channel, row);
    cell.Note = static_cast<uint8_t>(note);
    cell.Instrument = static_cast<uint8_t>(instrument);
    cell.Volume = static_cast<uint8_t>(0x10 + volume);
}

void KeyOff(TSongBuilder& song, int pattern, int channel, int row)
{
    // 97 is the XM key-off code, one above the highest note.
    song.Cell(pattern, channel, row).Note = 97;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// "menumusic": 110 BPM, four bars of 16 rows per pattern, a hummable tune over I-vi-IV-V.

TXmModule MenuMusic()
{
    TXmModule module;
    module.Name = "Easy Rider";
    // Set before any pattern is added, because AddPattern sizes the cells from it. It must also
    // cover every value of the channel enum below.
    module.Channels = 10;
    module.Speed = 6;
    // A tracker tick lasts 2.5 / Tempo seconds. At 6 ticks per row and four rows per beat, a beat
    // is 60 / 110 seconds, so Tempo equals the BPM as long as Speed stays 6.
    module.Tempo = 110;
    TSongBuilder song(module);
    // The values are channel indices. PadA, PadB and PadC must stay consecutive, because Chords
    // gets only PadA and puts the other two notes on the channels after it.
    enum
    {
        Lead,
        Echo,
        Piano,
        PadA,
        PadB,
        PadC,
        Bass,
        KickCh,
        SnareCh,
        HatCh
    };
    const int lead = song.AddInstrument(instruments::SoftLead());
    const int piano = song.AddInstrument(instruments::EPiano());
    const int pad = song.AddInstrument(instruments::Pad());
    const int bass = song.AddInstrument(instruments::SoftBass());
    const int kick = song.AddInstrument(instruments::Kick());
    const int snare = song.AddInstrument(instruments::Snare());
    const int hat = song.AddInstrument(instruments::ClosedHat());

    struct TSection
    {
        std::vector<TBar> Bars;
        const char* Tune; // eighth notes, 8 per bar
        bool Drums;
    };
    const TBar c{"C4 E4 G4", "C3"}, am{"A3 C4 E4", "A2"}, f{"F3 A3 C4", "F2"}, g{"G3 B3 D4", "G2"},
        dm{"D4 F4 A4", "D3"}, em{"E4 G4 B4", "E3"};
    // A tune is 32 tokens at two rows each, which fills the 64 rows exactly. A note or key off as
    // a 33rd token would land on row 64 and make Cell throw.
    const std::vector<TSection> sections{
        {{c, am, f, g}, "", false},
        {{c, am, f, g},
         "E5 . . G5 . . E5 D5  C5 . . E5 . . D5 C5  A4 . C5 . F5 . E5 D5  D5 . . . B4 . . -",
         true},
        {{c, am, dm, g},
         "E5 . . G5 . . C6 B5  A5 . . E5 . . C5 D5  F5 . E5 . D5 . C5 A4  B4 . . C5 D5 . . -",
         true},
        {{f, g, em, am},
         "A5 . . G5 A5 . C6 .  B5 . . A5 G5 . D5 .  G5 . . F5 E5 . B4 .  C5 . D5 . E5 . . .",
         true},
        {{f, g, c, c},
         "A5 . . G5 A5 . C6 .  D6 . . C6 B5 . G5 .  C6 . . . G5 . E5 .  C5 . . . . . - .",
         true},
        {{dm, em, f, g},
         "F5 . . . E5 . D5 .  E5 . . . D5 . B4 .  C5 . . . A4 . C5 .  D5 . . . . . - .",
         true},
    };
    for (const TSection& section : sections)
    {
        const int p = song.AddPattern(64);
        std::vector<std::string> chords;
        for (size_t bar = 0; bar < section.Bars.size(); ++bar)
        {
            const TBar& b = section.Bars[bar];
            chords.push_back(b.Chord);
            const int row = static_cast<int>(bar) * 16;
            // The piano breaks the chord into lazy eighths: root, fifth, tenth, fifth...
            const std::vector<int> n = ChordNotes(b.Chord);
            // C4 E4 G4 is 49 53 56, which becomes 49 56 65 56 61 56 65 56. Raising the third by an
            // octave gives the tenth and keeps the figure open.
            const int broken[8] = {n[0], n[2], n[1] + 12, n[2], n[0] + 12, n[2], n[1] + 12, n[2]};
            // Even steps fall on rows 0, 4, 8 and 12, the beats, and are played louder.
            for (int i = 0; i < 8; ++i)
                Put(song, p, Piano, row + i * 2, broken[i], piano, i % 2 == 0 ? 34 : 24);
            // Bass: root on one, again on the and of two, the octave on four.
            const int root = TSongBuilder::ParseNote(b.Bass);
            Put(song, p, Bass, row, root, bass, 44);
            Put(song, p, Bass, row + 6, root, bass, 34);
            // The fifth, on beat three. With C3 as root the bar runs 37, 37, 44, 49.
            Put(song, p, Bass, row + 8, root + 7, bass, 38);
            Put(song, p, Bass, row + 12, root + 12, bass, 32);
        }
        // The pads are written once per pattern, after the loop has collected the four chords.
        // Each rings for 16 rows until the next replaces it.
        song.Chords(p, PadA, pad, chords, 16, 18);
        if (section.Tune[0])
        {
            song.Melody(p, Lead, lead, section.Tune, 2, 50);
            // Three rows is an odd delay against a tune on even rows, so the repeats fall between
            // the melody's own steps. The call must follow Melody, which fills the channel it
            // copies.
            song.EchoChannel(p, Lead, Echo, 3, 14);
        }
        const std::string hats = "..x...x...x...x.";
        if (section.Drums)
        {
            for (int bar = 0; bar < 4; ++bar)
            {
                // The fourth bar gets an extra kick on row 13 to lead into the next pattern.
                song.Drums(p, KickCh, kick, bar == 3 ? "x.......x.x..x.." : "x.......x.x.....", 48, bar * 16);
                song.Drums(p, SnareCh, snare, "....x.......x...", 30, bar * 16);
                song.Drums(p, HatCh, hat, hats, 26, bar * 16);
            }
        }
        else
        {
            // The intro brings the beat in for its last bar.
            song.Drums(p, HatCh, hat, hats + hats + hats + hats, 18);
            // Row 48 is the start of the fourth bar, 3 * 16.
            song.Drums(p, KickCh, kick, "x.......x.......", 40, 48);
            song.Drums(p, SnareCh, snare, "....x.......x.xo", 26, 48);
        }
    }
    module.Orders = {0, 1, 2, 3, 4, 5};
    // Looping back to position 1 skips pattern 0, so the intro is heard only once.
    module.RestartPosition = 1;
    return module;
}

// ---------------------------------------------------------------------------------------------
// "gamemusic": 150 BPM, octave bass in eighths, four-on-the-floor, syncopated power chords.

TXmModule GameMusic()
{
    TXmModule module;
    module.Name = "Full Throttle";
    module.Channels = 10;
    module.Speed = 6;
    // With Speed 6 a row lasts 6 * 2.5 / 150 = 0.1 seconds, so a bar takes 1.6 seconds.
    module.Tempo = 150;
    TSongBuilder song(module);
    // StabA and StabB carry the root and fifth of the power chords; each simultaneous voice needs
    // its own channel.
    enum
    {
        Lead,
        Echo,
        Arp,
        StabA,
        StabB,
        Bass,
        KickCh,
        SnareCh,
        HatCh,
        CrashCh
    };
    const int lead = song.AddInstrument(instruments::SawLead());
    const int pluck = song.AddInstrument(instruments::Pluck());
    const int stab = song.AddInstrument(instruments::Stab());
    const int bass = song.AddInstrument(instruments::SawBass());
    const int kick = song.AddInstrument(instruments::Kick());
    const int snare = song.AddInstrument(instruments::Snare());
    const int hat = song.AddInstrument(instruments::ClosedHat());
    const int crash = song.AddInstrument(instruments::Crash());

    struct TSection
    {
        std::vector<TBar> Bars;
        const char* Tune;
        bool Full; // full beat and stabs; otherwise the lighter break
    };
    const TBar am{"A3 C4 E4", "A1"}, f{"F3 A3 C4", "F1"}, g{"G3 B3 D4", "G1"}, em{"E3 G3 B3", "E1"},
        e{"E3 G#3 B3", "E1"}, c{"C4 E4 G4", "C2"};
    // The last section's 24 dots are placeholders that move its rising run to row 48, the fourth
    // bar. Removing some would start the run early.
    const std::vector<TSection> sections{
        {{am, am, f, g}, "", false},
        {{am, f, g, em},
         "A4 . C5 . E5 . A5 G5  F5 . E5 . C5 . A4 C5  D5 . G5 . B5 . D6 B5  G5 . E5 . B4 . E5 .",
         true},
        {{am, f, g, e},
         "A5 . G5 . E5 . A5 .  C6 . A5 . F5 . C6 .  B5 . G5 . D5 . B5 .  G#5 . . . E5 . B4 .",
         true},
        {{f, g, em, am},
         "C6 . . C6 A5 . C6 .  D6 . . D6 B5 . G5 .  E6 . . D6 B5 . G5 .  A5 . . . E5 . A5 .",
         true},
        {{f, g, e, e},
         "C6 . . C6 A5 . C6 .  D6 . . D6 B5 . D6 .  E6 . D6 . B5 . G#5 .  E5 . . . . . - .",
         true},
        {{am, f, c, g},
         ".  .  .  .  .  .  .  .   .  .  .  .  .  .  .  .   .  .  .  .  .  .  .  .   G4 A4 B4 C5 D5 E5 F5 G5",
         false},
    };
    for (const TSection& section : sections)
    {
        const int p = song.AddPattern(64);
        for (size_t bar = 0; bar < section.Bars.size(); ++bar)
        {
            const TBar& b = section.Bars[bar];
            const int row = static_cast<int>(bar) * 16;
            const std::vector<int> n = ChordNotes(b.Chord);
            // Arpeggio in sixteenths up and down the chord.
            const int arp[8] = {n[0], n[1], n[2], n[0] + 12, n[1] + 12, n[0] + 12, n[2], n[1]};
            for (int i = 0; i < 16; ++i)
                Put(song, p, Arp, row + i, arp[i % 8] + 12, pluck, i % 4 == 0 ? 30 : 20);
            // Octave bass in driving eighths.
            const int root = TSongBuilder::ParseNote(b.Bass);
            // The written roots lie an octave below the lowest note played. A1 is 22, so the bass
            // alternates between 34 on the beat and 46 off it.
            for (int i = 0; i < 8; ++i)
                Put(song, p, Bass, row + i * 2, root + (i % 2 ? 24 : 12), bass, i % 2 ? 40 : 50);
            if (section.Full)
            {
                // Power chords (root and fifth) on a pushed rhythm.
                for (int hit : {0, 3, 6, 10, 13})
                {
                    Put(song, p, StabA, row + hit, n[0], stab, 38);
                    Put(song, p, StabB, row + hit, n[0] + 7, stab, 32);
                }
                // The fourth bar adds a kick on row 14 and a snare on row 15, a small fill before
                // the next pattern.
                song.Drums(p, KickCh, kick, bar == 3 ? "x...x...x...x.x." : "x...x...x...x...", 52, row);
                song.Drums(p, SnareCh, snare, bar == 3 ? "....x.......x.xx" : "....x.......x...", 44, row);
                song.Drums(p, HatCh, hat, "xoxoxoxoxoxoxoxo", 30, row);
            }
            else
            {
                song.Drums(p, KickCh, kick, "x.........x.....", 46, row);
                // The fourth bar's denser snare builds up to the pattern that follows.
                song.Drums(p, SnareCh, snare, bar == 3 ? "....x...x.x.xxxx" : "........x.......", 36, row);
                song.Drums(p, HatCh, hat, "x.x.x.x.x.x.x.x.", 24, row);
            }
        }
        // A single hit on row 0 marks the start of each section, so this stays outside the bar
        // loop.
        song.Drums(p, CrashCh, crash, "x", 40);
        song.Melody(p, Lead, lead, section.Tune, 2, 48);
        song.EchoChannel(p, Lead, Echo, 3, 12);
    }
    // Patterns 3 and 4 come back after the break in pattern 5. The loop then returns to position
    // 1, leaving out the opening pattern.
    module.Orders = {0, 1, 2, 3, 4, 5, 3, 4};
    module.RestartPosition = 1;
    return module;
}

// ---------------------------------------------------------------------------------------------
// "losemusic": 80 BPM, strings over a slow broken-chord piano, i-VI-iv-V in D minor.

TXmModule LoseMusic()
{
    TXmModule module;
    module.Name = "Out of Road";
    module.Channels = 6;
    module.Speed = 6;
    // A row lasts 6 * 2.5 / 80 = 0.1875 seconds, so a bar takes 3 seconds and the three patterns
    // 36.
    module.Tempo = 80;
    TSongBuilder song(module);
    // As in the menu tune, the three pad channels must be consecutive for Chords.
    enum
    {
        Lead,
        Piano,
        PadA,
        PadB,
        PadC,
        Bass
    };
    const int strings = song.AddInstrument(instruments::Strings());
    const int piano = song.AddInstrument(instruments::EPiano());
    const int pad = song.AddInstrument(instruments::Pad());
    const int bass = song.AddInstrument(instruments::SoftBass());

    // The chords are voiced so that neighbouring ones share or barely move their notes; D4 is the
    // lowest note of three of them. The first note is therefore not always the root, which is why
    // the bass is named separately.
    const TBar dm{"D4 F4 A4", "D2"}, bb{"D4 F4 Bb4", "Bb1"}, gm{"D4 G4 Bb4", "G1"}, a{"C#4 E4 A4", "A1"};
    struct TSection
    {
        std::vector<TBar> Bars;
        const char* Tune;
    };
    const std::vector<TSection> sections{
        {{dm, bb, gm, a}, "A4 . . . F4 . E4 D4  F4 . . . D4 . . .  G4 . A4 Bb4 A4 . G4 .  E4 . . . . . - ."},
        {{dm, gm, bb, a}, "D5 . . . C5 . A4 .  Bb4 . . . A4 . G4 .  F4 . G4 . A4 . D5 .  C#5 . . . . . - ."},
        {{gm, dm, bb, a}, "D5 . . . Bb4 . G4 .  A4 . . . F4 . D4 .  D4 . F4 . Bb4 . A4 G4  A4 . . . . . - ."},
    };
    for (const TSection& section : sections)
    {
        const int p = song.AddPattern(64);
        std::vector<std::string> chords;
        for (size_t bar = 0; bar < section.Bars.size(); ++bar)
        {
            const TBar& b = section.Bars[bar];
            chords.push_back(b.Chord);
            const int row = static_cast<int>(bar) * 16;
            const std::vector<int> n = ChordNotes(b.Chord);
            // The lowest chord note drops an octave to start the bar. D4 F4 Bb4 is 51 54 59 and
            // becomes 39 54 59 54, one note per beat.
            const int broken[4] = {n[0] - 12, n[1], n[2], n[1]};
            for (int i = 0; i < 4; ++i)
                Put(song, p, Piano, row + i * 4, broken[i], piano, i == 0 ? 36 : 26);
            // The bass sounds an octave above the written root: G1 is 20 and is played as 32, on
            // beats one and three.
            Put(song, p, Bass, row, TSongBuilder::ParseNote(b.Bass) + 12, bass, 34);
            Put(song, p, Bass, row + 8, TSongBuilder::ParseNote(b.Bass) + 12, bass, 24);
        }
        song.Chords(p, PadA, pad, chords, 16, 16);
        song.Melody(p, Lead, strings, section.Tune, 2, 50);
    }
    // The last chord fades under the key off so the loop starts from a clean D minor.
    KeyOff(song, 2, PadA, 62);
    // Pattern 2 is the last one in the order list and row 62 is two rows before its end. The
    // number is fixed here, so adding or reordering sections means moving these key offs as well.
    KeyOff(song, 2, PadB, 62);
    KeyOff(song, 2, PadC, 62);
    module.Orders = {0, 1, 2};
    // There is no intro to skip, so the loop covers the whole order list.
    module.RestartPosition = 0;
    return module;
}
