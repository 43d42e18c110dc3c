#pragma once

#include <cstdint>
#include <vector>

// The building blocks of every sound and instrument: a deterministic noise source, oscillators,
// filters and envelopes on plain float buffers in -1..1.
namespace synth
{
using TSignal = std::vector<float>;

inline constexpr int kRate = 22050;
inline constexpr double kPi = 3.14159265358979323846;

// xorshift: the same noise on every machine and every build.
class TRandom
{
public:
    explicit TRandom(uint32_t seed) : State(seed ? seed : 1) {}
    uint32_t Next();
    // Uniform in -1..1.
    float Noise();
    // Uniform in Low..High.
    float Range(float low, float high);

private:
    uint32_t State;
};

int Samples(double seconds);
double NoteFrequency(double semitonesFromA4);

// A phase accumulator; the waveforms take the phase in cycles (0..1).
class TOscillator
{
public:
    float Sine(double frequency);
    float Triangle(double frequency);
    // Band-limited by summing harmonics up to the Nyquist limit; Brightness scales the upper ones.
    float Saw(double frequency, int maxHarmonics = 40);
    float Square(double frequency, int maxHarmonics = 40);
    double Phase = 0;

private:
    double Step(double frequency);
};

// A state-variable filter; cutoff may change every sample.
class TFilter
{
public:
    // Resonance 0 (none) .. about 0.95.
    void Set(double cutoff, double resonance);
    float Low(float in);
    float Band(float in);
    float High(float in);

private:
    void Run(float in);
    double K = 2.0;
    double A1 = 1.0;
    double A2 = 0.0;
    double A3 = 0.0;
    double Ic1 = 0;
    double Ic2 = 0;
    double LowState = 0;
    double BandState = 0;
    double HighState = 0;
};

class TOnePole
{
public:
    explicit TOnePole(double cutoff) { Set(cutoff); }
    void Set(double cutoff);
    float Low(float in);
    float High(float in);

private:
    double A = 0;
    double State = 0;
};

// Attack in seconds, then exponential decay to 1/e in Decay seconds.
float Percussive(double t, double attack, double decay);
// Linear attack, hold at 1, linear release ending at Length.
float Gate(double t, double attack, double length, double release);

void Mix(TSignal& into, const TSignal& from, float gain = 1.0f, int offset = 0);
// Scales so the loudest sample reaches Peak.
void Normalize(TSignal& signal, float peak);
// Short fades at both ends so no sound starts or ends with a click.
void FadeEdges(TSignal& signal, double fadeIn, double fadeOut);
// Feedback echo.
void Echo(TSignal& signal, double delaySeconds, float feedback, float mix);
std::vector<int16_t> ToPcm16(const TSignal& signal);
} // namespace synth
