/*
 * Serialises a module into the bytes of an XM file. EncodeXm checks the limits and writes the
 * header and order table, then the patterns, then the instruments, each followed by its sample;
 * readers find the parts by this order and the stored sizes. The Put helpers append to one buffer,
 * low byte first.
 */
#include "tools/assetgen/audio/XmWriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace
{
void Put8(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
}

void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    Put8(out, value);
    Put8(out, value >> 8);
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width, char fill = '\0')
{
    // Longer text is cut and shorter text is filled, because the format's text fields have fixed
    // widths.
    for (size_t i = 0; i < width; ++i)
        out.push_back(static_cast<uint8_t>(i < text.size() ? text[i] : fill));
}

void PutPattern(std::vector<uint8_t>& out, const TXmPattern& pattern, int channels)
{
    if (pattern.Rows < 1 || pattern.Rows > 256 ||
        pattern.Cells.size() != static_cast<size_t>(pattern.Rows * channels))
        throw std::runtime_error("xm: a pattern's cells do not match its rows and channels");
    std::vector<uint8_t> packed;
    for (const TXmCell& cell : pattern.Cells)
    {
        // FT2's packing: a flag byte says which of the five fields follow.
        uint8_t flags = 0x80;
        if (cell.Note)
            flags |= 0x01;
        if (cell.Instrument)
            flags |= 0x02;
        if (cell.Volume)
            flags |= 0x04;
        if (cell.Effect)
            flags |= 0x08;
        if (cell.Param)
            flags |= 0x10;
        // An empty cell takes one byte. C4 on instrument 1 at volume 50 becomes 0x87, 49, 1, 0x42.
        packed.push_back(flags);
        if (cell.Note)
            packed.push_back(cell.Note);
        if (cell.Instrument)
            packed.push_back(cell.Instrument);
        if (cell.Volume)
            packed.push_back(cell.Volume);
        if (cell.Effect)
            packed.push_back(cell.Effect);
        if (cell.Param)
            packed.push_back(cell.Param);
    }
    // The pattern header's length: 4 + 1 + 2 + 2 bytes. The packed size fits its 16 bits, as 256
    // rows of 32 channels at 6 bytes make 49152.
    Put32(out, 9);
    Put8(out, 0);
    Put16(out, static_cast<uint32_t>(pattern.Rows));
    Put16(out, static_cast<uint32_t>(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
}

void PutInstrument(std::vector<uint8_t>& out, const TXmInstrument& instrument)
{
    constexpr uint32_t kHeaderSize = 263;
    const size_t start = out.size();
    Put32(out, kHeaderSize);
    PutText(out, instrument.Name, 22);
    Put8(out, 0);
    // One sample per instrument, so the 96 zeros of the note map point every note at sample 0.
    Put16(out, 1);
    Put32(out, 40);
    for (int i = 0; i < 96; ++i)
        Put8(out, 0);
    if (instrument.VolumeEnvelope.size() > 12)
        throw std::runtime_error("xm: an envelope has more than 12 points");
    // The format reserves room for 12 points whatever the number used; the count is written
    // further on.
    for (size_t i = 0; i < 12; ++i)
    {
        const TXmEnvelopePoint point =
            i < instrument.VolumeEnvelope.size() ? instrument.VolumeEnvelope[i] : TXmEnvelopePoint{0, 0};
        Put16(out, point.Tick);
        Put16(out, point.Value);
    }
    for (int i = 0; i < 48; ++i)
        Put8(out, 0); // no panning envelope
    Put8(out, static_cast<uint32_t>(instrument.VolumeEnvelope.size()));
    Put8(out, 0);
    // A negative SustainPoint means no sustain. The byte is then 0, a valid point, and only the
    // flag bit set below tells the two cases apart.
    Put8(out, static_cast<uint32_t>(std::max(instrument.SustainPoint, 0)));
    Put8(out, 0);
    Put8(out, 0);
    Put8(out, 0);
    Put8(out, 0);
    Put8(out, 0);
    uint8_t envelopeType = 0;
    if (!instrument.VolumeEnvelope.empty())
        envelopeType |= 1;
    if (instrument.SustainPoint >= 0)
        envelopeType |= 2;
    Put8(out, envelopeType);
    Put8(out, 0);
    Put8(out, 0); // sine vibrato
    Put8(out, instrument.VibratoSweep);
    Put8(out, instrument.VibratoDepth);
    Put8(out, instrument.VibratoRate);
    Put16(out, instrument.Fadeout);
    // Fills the reserved tail up to the declared header size. Readers skip by that size, so a
    // field added above must still fit inside it.
    while (out.size() < start + kHeaderSize)
        Put8(out, 0);

    // The sample: relative note and finetune put the sample's own pitch on middle C.
    const double semitones =
        12.0 * std::log2(261.6256 * instrument.SampleRate / (instrument.SampleFrequency * 8363.0));
    // An XM sample plays at 8363 Hz on C4 when relative note and finetune are 0. A 22050 Hz sample
    // that already sounds middle C needs 16.78 semitones: relative 17 and finetune -28, in steps
    // of 1/128 semitone.
    const int relative = static_cast<int>(std::lround(semitones));
    const int finetune = std::clamp(static_cast<int>(std::lround((semitones - relative) * 128)), -128, 127);
    if (relative < -96 || relative > 95)
        throw std::runtime_error("xm: a sample's pitch is out of range");
    const uint32_t length = static_cast<uint32_t>(instrument.Sample.size());
    // Lengths and loop points are kept in samples but stored in bytes, hence the doubling.
    Put32(out, length * 2);
    Put32(out, instrument.Loop ? instrument.LoopStart * 2 : 0);
    Put32(out, instrument.Loop ? instrument.LoopLength * 2 : 0);
    Put8(out, instrument.Volume);
    Put8(out, static_cast<uint8_t>(static_cast<int8_t>(finetune)));
    Put8(out, 0x10 | (instrument.Loop ? 1 : 0)); // 16-bit, forward loop
    Put8(out, instrument.Panning);
    Put8(out, static_cast<uint8_t>(static_cast<int8_t>(relative)));
    Put8(out, 0);
    PutText(out, instrument.Name, 22);
    // Sample data is stored as differences from the previous sample.
    int16_t previous = 0;
    for (int16_t s : instrument.Sample)
    {
        // The difference may wrap around 16 bits. From 30000 to -30000 it is stored as 5536, and
        // adding that in 16 bits gives -30000 again.
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(s - previous)));
        previous = s;
    }
}
} // namespace

std::vector<uint8_t> EncodeXm(const TXmModule& module)
{
    if (module.Orders.empty() || module.Orders.size() > 256 || module.Patterns.empty() ||
        module.Patterns.size() > 256 || module.Instruments.size() > 128 || module.Channels < 1 ||
        module.Channels > 32)
        throw std::runtime_error("xm: module out of the format's limits");
    std::vector<uint8_t> out;
    PutText(out, "Extended Module: ", 17);
    PutText(out, module.Name, 20, ' ');
    Put8(out, 0x1A);
    PutText(out, "Dravelo assetgen", 20, ' ');
    Put16(out, 0x0104);
    // The header size counts from this field: 4 bytes, eight 16-bit values and the 256-byte order
    // table.
    Put32(out, 276);
    Put16(out, static_cast<uint32_t>(module.Orders.size()));
    Put16(out, static_cast<uint32_t>(module.RestartPosition));
    Put16(out, static_cast<uint32_t>(module.Channels));
    Put16(out, static_cast<uint32_t>(module.Patterns.size()));
    Put16(out, static_cast<uint32_t>(module.Instruments.size()));
    Put16(out, 1); // linear frequency table
    Put16(out, static_cast<uint32_t>(module.Speed));
    Put16(out, static_cast<uint32_t>(module.Tempo));
    // The table keeps its full 256 bytes, and unused entries are 0; the order count above tells
    // readers where the song ends.
    for (size_t i = 0; i < 256; ++i)
        Put8(out, i < module.Orders.size() ? module.Orders[i] : 0);
    for (const TXmPattern& pattern : module.Patterns)
        PutPattern(out, pattern, module.Channels);
    for (const TXmInstrument& instrument : module.Instruments)
        PutInstrument(out, instrument);
    return out;
}
