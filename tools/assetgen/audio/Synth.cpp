/*
 * Generates and shapes float buffers at the fixed rate kRate, down to 16-bit PCM. Noise,
 * oscillators and filters keep state and advance by one step per call, so each voice needs its own
 * objects, called once per sample in time order. The envelopes depend only on the time passed in,
 * while the buffer functions change a whole signal in place. ToPcm16 comes last, because it clips.
 */
#include "tools/assetgen/audio/Synth.h"

#include <algorithm>
#include <cmath>

namespace synth
{
// A state of zero would stay zero forever. The constructor replaces a zero seed, and these shifts
// never turn a non-zero state into zero.
uint32_t TRandom::Next()
{
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return State;
}

float TRandom::Noise()
{
    return static_cast<float>(Next() / 2147483647.5 - 1.0);
}

float TRandom::Range(float low, float high)
{
    return low + (high - low) * static_cast<float>(Next() / 4294967295.0);
}

int Samples(double seconds)
{
    return static_cast<int>(std::lround(seconds * kRate));
}

double NoteFrequency(double semitonesFromA4)
{
    // Middle C is nine semitones below A4, so -9 gives about 261.63 Hz.
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

double TOscillator::Step(double frequency)
{
    // Returns the phase from before the advance, so the first sample starts exactly at Phase.
    // Removing the whole cycles keeps the phase within one cycle and precise in long sounds.
    const double phase = Phase;
    Phase += frequency / kRate;
    Phase -= std::floor(Phase);
    return phase;
}

float TOscillator::Sine(double frequency)
{
    return static_cast<float>(std::sin(2 * kPi * Step(frequency)));
}

float TOscillator::Triangle(double frequency)
{
    const double p = Step(frequency);
    return static_cast<float>(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
}

float TOscillator::Saw(double frequency, int maxHarmonics)
{
    const double p = Step(frequency);
    // At 440 Hz, 11025 / 440 allows 25 harmonics; higher ones would fold back as false tones. The
    // floor of 1 Hz avoids dividing by zero.
    const int harmonics = std::min(maxHarmonics, static_cast<int>(kRate / 2 / std::max(frequency, 1.0)));
    double sum = 0;
    for (int k = 1; k <= harmonics; ++k)
        sum += std::sin(2 * kPi * k * p) / k;
    // The full series peaks near pi / 2, so the factor brings it to about 0.86, before the
    // overshoot at the jump.
    return static_cast<float>(sum * 0.55);
}

float TOscillator::Square(double frequency, int maxHarmonics)
{
    const double p = Step(frequency);
    const int harmonics = std::min(maxHarmonics, static_cast<int>(kRate / 2 / std::max(frequency, 1.0)));
    double sum = 0;
    for (int k = 1; k <= harmonics; k += 2)
        sum += std::sin(2 * kPi * k * p) / k;
    return static_cast<float>(sum * 0.9);
}

void TFilter::Set(double cutoff, double resonance)
{
    // The tangent grows without bound towards half the sample rate, so the cutoff stops at 0.45 of
    // the rate.
    cutoff = std::clamp(cutoff, 20.0, kRate * 0.45);
    const double g = std::tan(kPi * cutoff / kRate);
    // K is the damping: 2 without resonance, and 0.06 at the limit of 0.97, so it never reaches
    // zero.
    K = 2.0 - 2.0 * std::clamp(resonance, 0.0, 0.97);
    A1 = 1.0 / (1.0 + g * (g + K));
    A2 = g * A1;
    A3 = g * A2;
}

void TFilter::Run(float in)
{
    // The trapezoidal (zero-delay feedback) form: stable at every cutoff and resonance.
    const double v3 = in - Ic2;
    const double v1 = A1 * Ic1 + A2 * v3;
    const double v2 = Ic2 + A2 * Ic1 + A3 * v3;
    // Ic1 and Ic2 carry the filter's memory to the next sample. Set leaves them alone, so a cutoff
    // sweep continues without a restart.
    Ic1 = 2 * v1 - Ic1;
    Ic2 = 2 * v2 - Ic2;
    LowState = v2;
    BandState = v1;
    HighState = in - K * v1 - v2;
}

float TFilter::Low(float in)
{
    // Each output method advances the filter, so use just one of them per input sample.
    Run(in);
    return static_cast<float>(LowState);
}

float TFilter::Band(float in)
{
    Run(in);
    return static_cast<float>(BandState);
}

float TFilter::High(float in)
{
    Run(in);
    return static_cast<float>(HighState);
}

void TOnePole::Set(double cutoff)
{
    A = 1.0 - std::exp(-2 * kPi * cutoff / kRate);
}

float TOnePole::Low(float in)
{
    State += A * (in - State);
    return static_cast<float>(State);
}

float TOnePole::High(float in)
{
    return in - Low(in);
}

float Percussive(double t, double attack, double decay)
{
    if (t < 0)
        return 0;
    // With an attack of 0 this branch is never taken, which avoids the division and starts at full
    // level.
    if (t < attack)
        return static_cast<float>(t / attack);
    return static_cast<float>(std::exp(-(t - attack) / decay));
}

float Gate(double t, double attack, double length, double release)
{
    if (t < 0 || t >= length)
        return 0;
    if (t < attack)
        return static_cast<float>(t / attack);
    if (t > length - release)
        return static_cast<float>((length - t) / release);
    return 1;
}

void Mix(TSignal& into, const TSignal& from, float gain, int offset)
{
    // The target grows to fit, so a sound may be placed past its end. The offset must not be
    // negative.
    if (into.size() < from.size() + static_cast<size_t>(offset))
        into.resize(from.size() + static_cast<size_t>(offset), 0.0f);
    for (size_t i = 0; i < from.size(); ++i)
        into[i + static_cast<size_t>(offset)] += from[i] * gain;
}

void Normalize(TSignal& signal, float peak)
{
    float loudest = 0;
    for (float s : signal)
        loudest = std::max(loudest, std::fabs(s));
    // Silence has no peak to scale to and would divide by zero.
    if (loudest <= 0)
        return;
    for (float& s : signal)
        s *= peak / loudest;
}

void FadeEdges(TSignal& signal, double fadeIn, double fadeOut)
{
    const size_t in = std::min(signal.size(), static_cast<size_t>(Samples(fadeIn)));
    const size_t out = std::min(signal.size(), static_cast<size_t>(Samples(fadeOut)));
    for (size_t i = 0; i < in; ++i)
        signal[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (size_t i = 0; i < out; ++i)
        signal[signal.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

void Echo(TSignal& signal, double delaySeconds, float feedback, float mix)
{
    const size_t delay = static_cast<size_t>(Samples(delaySeconds));
    TSignal wet(signal.size(), 0.0f);
    // wet[i - delay] is already finished, so each repeat feeds the next, quieter by feedback. The
    // length stays the same, so the tail needs silence left at the end of the signal.
    for (size_t i = delay; i < signal.size(); ++i)
        wet[i] = signal[i - delay] + wet[i - delay] * feedback;
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += wet[i] * mix;
}

std::vector<int16_t> ToPcm16(const TSignal& signal)
{
    std::vector<int16_t> pcm(signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(signal[i], -1.0f, 1.0f) * 32767.0f));
    return pcm;
}
} // namespace synth
