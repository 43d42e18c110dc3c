/*
 * Synthesizes the instrument samples for the tunes, along two paths. Sustained sounds are built
 * from sine partials that fit a one-second loop exactly, then get a volume envelope, a fadeout and
 * often vibrato to shape the note. Struck and plucked sounds are rendered sample by sample with
 * their decay baked in, and play once. Both paths normalize, convert to 16-bit PCM and record the
 * pitch the sample sounds at. Oscillators, filters and noise sources are local to each builder, so
 * the order in which instruments are built does not matter; only the sine table is shared.
 */
#include "tools/assetgen/audio/Instruments.h"

#include "tools/assetgen/audio/Synth.h"

#include <cmath>

using namespace synth;

namespace instruments
{
namespace
{
constexpr int kLoopSamples = kRate; // one second: every partial below runs whole cycles in it

// One partial of a looped tone: Cycles whole periods per loop.
struct TPartial
{
    // Also the partial's frequency in Hz, since the loop lasts one second.
    int Cycles;
    float Amplitude;
};

// A seamless loop: every partial completes whole cycles in kLoopSamples, looked up in one table.
TSignal Additive(const std::vector<TPartial>& partials)
{
    // One sine period spread over kLoopSamples entries, built on the first call and reused by
    // later ones.
    static const std::vector<float> table = []
    {
        std::vector<float> t(kLoopSamples);
        for (int i = 0; i < kLoopSamples; ++i)
            t[static_cast<size_t>(i)] = static_cast<float>(std::sin(2 * kPi * i / kLoopSamples));
        return t;
    }();
    TSignal out(kLoopSamples, 0.0f);
    for (const TPartial& p : partials)
    {
        // Partials from half the sample rate up would alias, and a negative count would turn into
        // a huge unsigned step below.
        if (p.Cycles <= 0 || p.Cycles >= kLoopSamples / 2)
            continue;
        size_t index = 0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            out[i] += table[index] * p.Amplitude;
            // Whole-number steps cannot drift: 262 cycles reads entries 0, 262, 524 and so on, and
            // after kLoopSamples steps the index is back at 0, so the loop joins without a click.
            index = (index + static_cast<size_t>(p.Cycles)) % kLoopSamples;
        }
    }
    return out;
}

// Saw partials of a fundamental of Cycles per loop, rolled off above Cutoff (Hz) like a gentle low-pass.
void AddSaw(std::vector<TPartial>& partials, int cycles, float gain, double cutoff, bool oddOnly = false)
{
    // Cycles must be positive; with 0 the condition would hold forever.
    for (int k = 1; cycles * k < kRate / 2; ++k)
    {
        if (oddOnly && k % 2 == 0)
            continue;
        const double frequency = static_cast<double>(cycles) * k;
        // About 0.71 at the cutoff, 0.24 an octave above it and 0.06 two octaves above.
        const double rolloff = 1.0 / std::sqrt(1.0 + std::pow(frequency / cutoff, 4));
        partials.push_back({cycles * k, static_cast<float>(gain / k * rolloff)});
    }
}

// Cycles is the fundamental of the signal and becomes its pitch. The edges are not faded here,
// because a fade would be heard as a dip on every pass of the loop.
TXmInstrument Looped(const char* name, TSignal signal, int cycles)
{
    Normalize(signal, 0.7f);
    TXmInstrument instrument;
    instrument.Name = name;
    instrument.Sample = ToPcm16(signal);
    instrument.SampleFrequency = cycles; // kLoopSamples is one second
    instrument.Loop = true;
    instrument.LoopStart = 0;
    instrument.LoopLength = static_cast<uint32_t>(instrument.Sample.size());
    return instrument;
}

// Frequency is the pitch the recording stands for. The drums pass middle C as a nominal value,
// whatever they really sound like. Fading comes before normalizing so that the peak is measured on
// the final shape.
TXmInstrument OneShot(const char* name, TSignal signal, double frequency, float peak = 0.8f)
{
    FadeEdges(signal, 0.0005, 0.02);
    Normalize(signal, peak);
    TXmInstrument instrument;
    instrument.Name = name;
    instrument.Sample = ToPcm16(signal);
    instrument.SampleFrequency = frequency;
    return instrument;
}

// Calls voice once per sample in time order; the voices depend on that, as their oscillators,
// filters and phases carry state from one call to the next.
template <typename F> TSignal Render(double seconds, F&& voice)
{
    TSignal out(static_cast<size_t>(Samples(seconds)));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = voice(static_cast<double>(i) / kRate);
    return out;
}

constexpr double kMiddleC = 261.6256;
} // namespace

TXmInstrument Kick()
{
    TOscillator osc;
    return OneShot("kick",
                   Render(0.45,
                          [&](double t)
                          {
                              // The pitch drops from 158 Hz towards 48 Hz, passing about 88 Hz
                              // after 30 ms.
                              const double f = 48 + 110 * std::exp(-t / 0.03);
                              // The tanh rounds off the loud start and leaves the quiet tail
                              // almost linear.
                              return std::tanh(1.6f * osc.Sine(f) * Percussive(t, 0.001, 0.14));
                          }),
                   kMiddleC, 0.9f);
}

TXmInstrument Snare()
{
    TOscillator osc;
    TRandom random(501);
    TFilter filter;
    filter.Set(3500, 0.2);
    return OneShot("snare",
                   Render(0.3,
                          [&](double t)
                          {
                              const float body = osc.Sine(190 - 30 * t) * Percussive(t, 0.001, 0.05);
                              const float rattle = filter.High(random.Noise()) * Percussive(t, 0.001, 0.08);
                              return body * 0.7f + rattle;
                          }),
                   kMiddleC);
}

TXmInstrument ClosedHat()
{
    TRandom random(502);
    TFilter filter;
    filter.Set(7000, 0.3);
    return OneShot(
        "hat",
        Render(0.08, [&](double t) { return filter.High(random.Noise()) * Percussive(t, 0.0005, 0.018); }),
        kMiddleC, 0.6f);
}

TXmInstrument Crash()
{
    TRandom random(503);
    TFilter filter;
    filter.Set(5000, 0.1);
    TOscillator a;
    TOscillator b;
    return OneShot("crash",
                   Render(1.6,
                          [&](double t)
                          {
                              // Multiplying the two tones yields sums and differences of their
                              // frequencies, such as 156 and 1018 Hz, which form no harmonic
                              // series and so sound metallic.
                              const float metal = (a.Square(431, 8) * b.Square(587, 8)) * 0.3f;
                              return filter.High(random.Noise() + metal) * Percussive(t, 0.002, 0.5);
                          }),
                   kMiddleC, 0.6f);
}

TXmInstrument SoftBass()
{
    // Base pitch C2; a warm sine with a little second harmonic and a soft pluck.
    const double f = kMiddleC / 4;
    TOscillator osc;
    TOscillator second;
    return OneShot("softbass",
                   Render(1.8,
                          [&](double t)
                          {
                              const float env = Percussive(t, 0.004, 0.7);
                              const float bright = Percussive(t, 0.002, 0.08);
                              // The second harmonic is strongest at the onset and settles to a
                              // quarter of the fundamental as bright dies away.
                              return (osc.Sine(f) + second.Sine(2 * f) * (0.25f + 0.4f * bright)) * env;
                          }),
                   f);
}

TXmInstrument SawBass()
{
    std::vector<TPartial> partials;
    // The voices at 65 and 66 Hz beat once a second, exactly one loop, so the detuning repeats
    // without a seam. Detune in whole Hz only.
    AddSaw(partials, 65, 1.0f, 900);
    AddSaw(partials, 66, 0.5f, 900);
    TXmInstrument instrument = Looped("sawbass", Additive(partials), 65);
    // Points are tick and volume, with 64 as full. Sustain point 2 counts from zero, so a held
    // note stays at 34 until release; the large fadeout then ends it quickly.
    instrument.VolumeEnvelope = {{0, 64}, {6, 44}, {20, 34}};
    instrument.SustainPoint = 2;
    instrument.Fadeout = 0x1000;
    return instrument;
}

TXmInstrument EPiano()
{
    const double f = kMiddleC;
    TOscillator modulator;
    TOscillator tine;
    double phase = 0;
    return OneShot("epiano",
                   Render(2.6,
                          [&](double t)
                          {
                              // The modulation index falls from 1.6 to 0.2, so the note starts
                              // bright and mellows to nearly a pure sine.
                              const double index = 1.4 * std::exp(-t / 0.35) + 0.2;
                              // Phase is counted in cycles and scaled by 2 pi below.
                              phase += f / kRate;
                              const float body =
                                  static_cast<float>(std::sin(2 * kPi * phase + index * modulator.Sine(f)));
                              const float bell = tine.Sine(f * 7) * Percussive(t, 0.001, 0.05) * 0.15f;
                              return (body + bell) * Percussive(t, 0.002, 0.9);
                          }),
                   f);
}

TXmInstrument Pad()
{
    std::vector<TPartial> partials;
    // The side voices lie 1 Hz either way of the centre. All three start in phase, so the
    // fundamental swells to about 2.6 at the loop point and sinks to about 0.6 halfway through.
    AddSaw(partials, 262, 1.0f, 1100);
    AddSaw(partials, 263, 0.8f, 1100);
    AddSaw(partials, 261, 0.8f, 1100);
    TXmInstrument instrument = Looped("pad", Additive(partials), 262);
    // The slow rise over 30 ticks and the small fadeout let successive chords melt into each
    // other.
    instrument.VolumeEnvelope = {{0, 0}, {30, 64}, {60, 52}};
    instrument.SustainPoint = 2;
    instrument.Fadeout = 0x180;
    instrument.VibratoDepth = 2;
    instrument.VibratoRate = 6;
    return instrument;
}

TXmInstrument SoftLead()
{
    std::vector<TPartial> partials;
    // Odd harmonics alone, falling as 1/k, give a hollow, square-like tone.
    AddSaw(partials, 523, 1.0f, 1800, true);
    TXmInstrument instrument = Looped("softlead", Additive(partials), 523);
    instrument.VolumeEnvelope = {{0, 0}, {2, 64}, {12, 46}};
    instrument.SustainPoint = 2;
    instrument.Fadeout = 0x600;
    instrument.VibratoDepth = 4;
    instrument.VibratoRate = 10;
    instrument.VibratoSweep = 40;
    return instrument;
}

TXmInstrument SawLead()
{
    std::vector<TPartial> partials;
    AddSaw(partials, 523, 1.0f, 4500);
    // Two Hz apart, so the voices beat twice per loop.
    AddSaw(partials, 525, 0.7f, 4500);
    TXmInstrument instrument = Looped("sawlead", Additive(partials), 523);
    instrument.VolumeEnvelope = {{0, 0}, {1, 64}, {10, 50}};
    instrument.SustainPoint = 2;
    instrument.Fadeout = 0x800;
    instrument.VibratoDepth = 3;
    instrument.VibratoRate = 12;
    instrument.VibratoSweep = 30;
    return instrument;
}

TXmInstrument Pluck()
{
    const double f = kMiddleC * 2;
    TOscillator osc;
    TFilter filter;
    return OneShot("pluck",
                   Render(0.5,
                          [&](double t)
                          {
                              // The cutoff closes from 5600 Hz towards 600 Hz, about 2440 Hz after
                              // 50 ms, so the brightness fades before the volume does.
                              filter.Set(600 + 5000 * std::exp(-t / 0.05), 0.4);
                              return filter.Low(osc.Square(f, 25)) * Percussive(t, 0.001, 0.15);
                          }),
                   f, 0.7f);
}

TXmInstrument Stab()
{
    const double f = kMiddleC;
    TOscillator a;
    TOscillator b;
    TFilter filter;
    return OneShot("stab",
                   Render(0.6,
                          [&](double t)
                          {
                              filter.Set(500 + 3000 * std::exp(-t / 0.08), 0.5);
                              // The detuning is about 1.6 Hz, a fraction that is fine here because
                              // this sample never has to loop.
                              return filter.Low(a.Saw(f) + b.Saw(f * 1.006)) * Percussive(t, 0.002, 0.2);
                          }),
                   f, 0.7f);
}

TXmInstrument Strings()
{
    std::vector<TPartial> partials;
    // Voices 2 Hz apart move faster than the pad's, and the higher cutoff keeps more of their
    // upper harmonics.
    AddSaw(partials, 262, 1.0f, 2200);
    AddSaw(partials, 264, 0.6f, 2200);
    TXmInstrument instrument = Looped("strings", Additive(partials), 262);
    instrument.VolumeEnvelope = {{0, 0}, {18, 64}, {40, 56}};
    instrument.SustainPoint = 2;
    instrument.Fadeout = 0x300;
    instrument.VibratoDepth = 5;
    instrument.VibratoRate = 8;
    instrument.VibratoSweep = 60;
    return instrument;
}
} // namespace instruments
