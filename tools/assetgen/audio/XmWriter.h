#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A FastTracker 2 extended module (.xm, version 1.04) in memory, and its encoder.

// One pattern cell. Note: 0 none, 1..96 (C-0 .. B-7; 49 is middle C), 97 key off.
struct TXmCell
{
    uint8_t Note = 0;
    uint8_t Instrument = 0;
    // 0 nothing, 0x10..0x50 set volume 0..64, other volume-column commands as FT2 has them.
    uint8_t Volume = 0;
    uint8_t Effect = 0;
    uint8_t Param = 0;
};

struct TXmPattern
{
    int Rows = 64;
    // Rows x channels, row by row.
    std::vector<TXmCell> Cells;
};

struct TXmEnvelopePoint
{
    uint16_t Tick;
    uint16_t Value; // 0..64
};

// One instrument with one sample.
struct TXmInstrument
{
    std::string Name;
    std::vector<int16_t> Sample;
    // The pitch the sample holds at SampleRate; played at note 49 (middle C) it sounds as middle C.
    double SampleFrequency = 261.6256;
    int SampleRate = 22050;
    bool Loop = false;
    uint32_t LoopStart = 0;
    uint32_t LoopLength = 0;
    uint8_t Volume = 64;
    uint8_t Panning = 128;
    std::vector<TXmEnvelopePoint> VolumeEnvelope;
    int SustainPoint = -1;
    uint16_t Fadeout = 0;
    uint8_t VibratoDepth = 0;
    uint8_t VibratoRate = 0;
    uint8_t VibratoSweep = 0;
};

struct TXmModule
{
    std::string Name;
    int Channels = 8;
    int Speed = 6;
    int Tempo = 125;
    int RestartPosition = 0;
    std::vector<uint8_t> Orders;
    std::vector<TXmPattern> Patterns;
    std::vector<TXmInstrument> Instruments;
};

std::vector<uint8_t> EncodeXm(const TXmModule& module);
