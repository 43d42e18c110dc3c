#include "tools/assetgen/audio/Effects.h"

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

using namespace synth;

namespace
{
// Calls Voice(t, i) for every sample of a sound Seconds long.
template <typename F> TSignal Render(double seconds, F&& voice)
{
    TSignal out(static_cast<size_t>(Samples(seconds)));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = voice(static_cast<double>(i) / kRate, i);
    return out;
}

TSignal Finish(TSignal signal, float peak = 0.9f)
{
    FadeEdges(signal, 0.001, 0.01);
    Normalize(signal, peak);
    return signal;
}

// A falling sine thump: the body of hits and explosions.
TSignal Thump(double seconds, double fromHz, double toHz, double decay)
{
    TOscillator osc;
    return Render(seconds,
                  [&](double t, size_t)
                  {
                      const double f = toHz + (fromHz - toHz) * std::exp(-t / (decay * 0.4));
                      return osc.Sine(f) * Percussive(t, 0.002, decay);
                  });
}

// Noise through a low-pass whose cutoff falls from High to Low.
TSignal NoiseBurst(uint32_t seed, double seconds, double high, double low, double decay,
                   double resonance = 0.1)
{
    TRandom random(seed);
    TFilter filter;
    return Render(seconds,
                  [&](double t, size_t)
                  {
                      filter.Set(low + (high - low) * std::exp(-t / decay), resonance);
                      return filter.Low(random.Noise()) * Percussive(t, 0.001, decay);
                  });
}

// Inharmonic partials ringing down: struck metal.
TSignal Clang(double seconds, const std::vector<double>& partials, double decay, double attackNoise,
              uint32_t seed)
{
    TRandom random(seed);
    std::vector<TOscillator> oscs(partials.size());
    TFilter click;
    click.Set(4000, 0.2);
    return Render(seconds,
                  [&](double t, size_t)
                  {
                      float sum = 0;
                      for (size_t k = 0; k < partials.size(); ++k)
                          sum += oscs[k].Sine(partials[k]) * Percussive(t, 0.0005, decay / (1 + 0.35 * k)) /
                                 static_cast<float>(1 + k * 0.3);
                      return sum + static_cast<float>(attackNoise) * click.Band(random.Noise()) *
                                       Percussive(t, 0.0005, 0.01);
                  });
}

// A bell-like tone: two-operator FM with a decaying modulation index.
TSignal Bell(double frequency, double seconds, double decay, double ratio = 2.0, double index = 2.5)
{
    TOscillator modulator;
    double phase = 0;
    return Render(
        seconds,
        [&](double t, size_t)
        {
            const double mod = modulator.Sine(frequency * ratio) * index * std::exp(-t / (decay * 0.5));
            phase += frequency / kRate;
            return static_cast<float>(std::sin(2 * kPi * phase + mod)) * Percussive(t, 0.003, decay);
        });
}

// A brassy note: a saw whose brightness follows its envelope.
TSignal Brass(double frequency, double seconds, double attack, double release, double vibrato = 0)
{
    TOscillator osc;
    TOscillator lfo;
    TFilter filter;
    return Render(seconds,
                  [&](double t, size_t)
                  {
                      const float env = Gate(t, attack, seconds, release);
                      const double f = frequency * (1 + vibrato * lfo.Sine(5.5) * std::min(t / 0.3, 1.0));
                      filter.Set(400 + 3500 * env, 0.3);
                      return filter.Low(osc.Saw(f)) * env;
                  });
}

TSignal Beep(double frequency, double seconds, double brightness = 0.5)
{
    TOscillator osc;
    TOnePole smooth(1500 + 4000 * brightness);
    return Render(seconds, [&](double t, size_t)
                  { return smooth.Low(osc.Square(frequency, 15)) * Gate(t, 0.004, seconds, 0.02); });
}

// ---------------------------------------------------------------------------------------------

TSignal Check1()
{
    // A crisp menu click: a short high blip with a tick of noise on top.
    TOscillator osc;
    TRandom random(11);
    TOnePole high(3000);
    return Finish(Render(0.06,
                         [&](double t, size_t)
                         {
                             return osc.Sine(1850) * 0.8f * Percussive(t, 0.001, 0.012) +
                                    high.High(random.Noise()) * Percussive(t, 0.0002, 0.003) * 0.6f;
                         }),
                  0.85f);
}

TSignal Check2()
{
    // The softer click of keys: lower, rounder, quieter.
    TOscillator osc;
    return Finish(
        Render(0.08, [&](double t, size_t) { return osc.Triangle(880) * Percussive(t, 0.003, 0.018); }),
        0.5f);
}

TSignal Start()
{
    // Race lights: three short low beeps and a long high one.
    TSignal out;
    for (int i = 0; i < 3; ++i)
        Mix(out, Beep(659.26, 0.16), 0.8f, Samples(i * 0.5));
    Mix(out, Beep(1318.5, 0.65, 0.7), 0.9f, Samples(1.5));
    return Finish(out);
}

TSignal FinishFanfare()
{
    // A short brass fanfare: G4 C5 E5 G5, then a held C major chord.
    TSignal out;
    const double notes[] = {392.0, 523.25, 659.26, 783.99};
    for (int i = 0; i < 4; ++i)
        Mix(out, Brass(notes[i], 0.16, 0.01, 0.04), 0.7f, Samples(i * 0.13));
    for (double f : {523.25, 659.26, 783.99, 1046.5})
        Mix(out, Brass(f, 1.2, 0.03, 0.6, 0.006), 0.45f, Samples(0.55));
    Echo(out, 0.11, 0.3, 0.25);
    return Finish(out);
}

TSignal TimesUp()
{
    // The sad buzzer: three falling notes, the last one long.
    TSignal out;
    Mix(out, Brass(392.0, 0.3, 0.01, 0.05), 0.8f, 0);
    Mix(out, Brass(369.99, 0.3, 0.01, 0.05), 0.8f, Samples(0.35));
    Mix(out, Brass(349.23, 0.95, 0.01, 0.5, 0.012), 0.8f, Samples(0.7));
    for (auto& s : out)
        s = std::tanh(s * 1.6f);
    return Finish(out);
}

TSignal Time()
{
    // The clock's tick in the last seconds: a short wooden tock with a faint pitch.
    TOscillator osc;
    TRandom random(3);
    TFilter body;
    body.Set(1200, 0.8);
    return Finish(Render(0.09,
                         [&](double t, size_t)
                         {
                             return osc.Sine(1046.5) * Percussive(t, 0.001, 0.03) * 0.7f +
                                    body.Band(random.Noise()) * Percussive(t, 0.0005, 0.01);
                         }));
}

TSignal Explosion()
{
    // Noise darkening as it dies, over a deep falling thump.
    TSignal out = NoiseBurst(7, 1.6, 4000, 120, 0.35, 0.2);
    TSignal rumble = NoiseBurst(8, 1.6, 300, 60, 0.6);
    Mix(out, rumble, 1.4f);
    Mix(out, Thump(0.8, 110, 35, 0.25), 1.2f);
    for (auto& s : out)
        s = std::tanh(s * 1.5f);
    return Finish(out);
}

TSignal Coin()
{
    // Two quick square notes, B5 then E6 ringing on.
    TOscillator osc;
    return Finish(Render(0.45,
                         [&](double t, size_t)
                         {
                             if (t < 0.07)
                                 return osc.Square(987.77, 12) * 0.8f;
                             return osc.Square(1318.5, 9) * Percussive(t - 0.07, 0.001, 0.12) * 0.8f;
                         }),
                  0.75f);
}

TSignal Skid()
{
    // Tyre squeal: a wavering tone over band-passed hiss.
    TOscillator osc;
    TOscillator wobble;
    TRandom random(21);
    TFilter hiss;
    return Finish(Render(0.7,
                         [&](double t, size_t)
                         {
                             const double f = 1650 + 90 * wobble.Sine(13) + 40 * random.Noise();
                             hiss.Set(2200, 0.7);
                             const float env = Gate(t, 0.03, 0.7, 0.25);
                             return (osc.Triangle(f) * 0.5f + hiss.Band(random.Noise()) * 0.8f) * env;
                         }),
                  0.75f);
}

TSignal Repair()
{
    // A ratchet turning (clicks) and a bright rising chime when the job is done.
    TSignal out;
    for (int i = 0; i < 7; ++i)
        Mix(out, Clang(0.05, {2900, 4100}, 0.012, 1.5, 40 + i), 0.55f, Samples(i * 0.07));
    Mix(out, Bell(1046.5, 0.5, 0.25), 0.35f, Samples(0.5));
    Mix(out, Bell(1568.0, 0.5, 0.25), 0.35f, Samples(0.58));
    return Finish(out);
}

TSignal Horn()
{
    // Two detuned reedy tones a major third apart, as a car horn.
    TOscillator a;
    TOscillator b;
    TFilter tone;
    tone.Set(1800, 0.4);
    return Finish(Render(0.55,
                         [&](double t, size_t)
                         {
                             const float raw = a.Square(415, 20) + b.Square(523, 20) * 0.8f;
                             return std::tanh(tone.Low(raw) * 1.5f) * Gate(t, 0.015, 0.55, 0.05);
                         }),
                  0.8f);
}

TSignal Oil()
{
    // Fuel pouring: bubbles (sines gliding up as they close) over a soft liquid hiss.
    TRandom random(31);
    TSignal out;
    double at = 0.0;
    while (at < 0.85)
    {
        const double base = random.Range(250, 650);
        const double length = random.Range(0.04f, 0.09f);
        TOscillator osc;
        TSignal bubble =
            Render(length, [&](double t, size_t)
                   { return osc.Sine(base * (1 + 2.5 * t / length)) * Percussive(t, 0.003, length * 0.4); });
        Mix(out, bubble, random.Range(0.4f, 0.9f), Samples(at));
        at += random.Range(0.03f, 0.07f);
    }
    TRandom hissRandom(32);
    TFilter hiss;
    hiss.Set(900, 0.3);
    TSignal pour = Render(1.0, [&](double t, size_t)
                          { return hiss.Band(hissRandom.Noise()) * Gate(t, 0.05, 1.0, 0.3); });
    Mix(out, pour, 0.5f);
    return Finish(out, 0.8f);
}

TSignal Life()
{
    // The extra-life jingle: a quick major arpeggio of bells, up to the high octave.
    TSignal out;
    const double notes[] = {523.25, 659.26, 783.99, 1046.5, 1318.5, 1568.0};
    for (int i = 0; i < 6; ++i)
        Mix(out, Bell(notes[i], 0.7, 0.25, 1.0, 1.2), 0.5f, Samples(i * 0.08));
    Mix(out, Bell(2093.0, 0.9, 0.4, 1.0, 1.0), 0.45f, Samples(0.5));
    Echo(out, 0.09, 0.25, 0.2);
    return Finish(out);
}

TSignal Bazooka()
{
    // A rocket leaving the tube: a deep pop, then a whoosh of noise sweeping up.
    TRandom random(41);
    TFilter sweep;
    TSignal out = Render(0.9,
                         [&](double t, size_t)
                         {
                             sweep.Set(300 + 2500 * std::min(t / 0.5, 1.0), 0.6);
                             return sweep.Band(random.Noise()) * Gate(t, 0.02, 0.9, 0.5);
                         });
    Mix(out, Thump(0.4, 160, 45, 0.12), 1.2f);
    Mix(out, NoiseBurst(42, 0.2, 5000, 500, 0.03), 0.8f);
    return Finish(out);
}

TSignal Rifle()
{
    // A sharp high crack with a short ringing tail.
    TSignal out = NoiseBurst(51, 0.5, 9000, 1500, 0.025, 0.3);
    Mix(out, Thump(0.15, 400, 120, 0.03), 0.6f);
    Echo(out, 0.07, 0.35, 0.35);
    for (auto& s : out)
        s = std::tanh(s * 2.0f);
    return Finish(out);
}

TSignal Gun()
{
    // The short pop of the bike's gun: a noise burst with a small body.
    TSignal out = NoiseBurst(61, 0.22, 6000, 600, 0.04, 0.2);
    Mix(out, Thump(0.15, 220, 70, 0.045), 0.9f);
    return Finish(out, 0.85f);
}

TSignal Shotgun()
{
    // A heavy boom, then the pump's clack-clack.
    TSignal out = NoiseBurst(71, 0.6, 3500, 200, 0.12, 0.2);
    Mix(out, Thump(0.4, 150, 40, 0.1), 1.3f);
    for (auto& s : out)
        s = std::tanh(s * 1.8f);
    Mix(out, Clang(0.06, {1800, 2600, 3900}, 0.015, 1.2, 72), 0.4f, Samples(0.5));
    Mix(out, Clang(0.06, {1500, 2300, 3400}, 0.015, 1.2, 73), 0.45f, Samples(0.62));
    return Finish(out);
}

TSignal Pula()
{
    // A bullet striking: a tick and a ricochet whine falling away.
    TOscillator osc;
    TSignal out = Render(0.35, [&](double t, size_t)
                         { return osc.Sine(3200 - 1900 * t / 0.35) * Percussive(t, 0.002, 0.1) * 0.6f; });
    Mix(out, NoiseBurst(81, 0.05, 7000, 2000, 0.008), 1.0f);
    return Finish(out, 0.8f);
}

TSignal CarCrush()
{
    // Crumpling metal: bursts of crunch, a dull impact and clanking parts.
    TRandom random(91);
    TSignal out = Thump(0.5, 120, 40, 0.15);
    for (int i = 0; i < 9; ++i)
        Mix(out, NoiseBurst(92 + i, 0.15, random.Range(2000, 6000), 300, 0.04, 0.5), random.Range(0.4f, 0.9f),
            Samples(random.Range(0.0f, 0.5f)));
    Mix(out, Clang(0.9, {310, 747, 1183, 1920, 2790}, 0.25, 0.8, 101), 0.45f, Samples(0.05));
    Mix(out, Clang(0.5, {523, 1391, 2113}, 0.12, 0.8, 102), 0.35f, Samples(0.35));
    for (auto& s : out)
        s = std::tanh(s * 1.4f);
    return Finish(out);
}

TSignal Death()
{
    // The rider hits the road: a body thud, then a scrape along the asphalt.
    TRandom random(111);
    TFilter scrape;
    TOscillator wobble;
    TSignal out = Thump(0.5, 130, 45, 0.12);
    TSignal slide = Render(0.9,
                           [&](double t, size_t)
                           {
                               scrape.Set(1400 + 500 * wobble.Sine(9), 0.5);
                               return scrape.Band(random.Noise()) * Gate(t, 0.04, 0.9, 0.6);
                           });
    Mix(out, slide, 0.8f, Samples(0.06));
    Mix(out, NoiseBurst(112, 0.2, 2500, 200, 0.05), 0.7f);
    return Finish(out);
}

TSignal Shield()
{
    // An energy field rising: detuned saws through a resonant filter sweeping up, shimmering.
    TOscillator a;
    TOscillator b;
    TOscillator shimmer;
    TFilter filter;
    return Finish(Render(1.0,
                         [&](double t, size_t)
                         {
                             const double rise = std::min(t / 0.6, 1.0);
                             filter.Set(300 + 3500 * rise, 0.85);
                             const double f = 220 * (1 + rise);
                             const float raw = a.Saw(f) + b.Saw(f * 1.008);
                             return filter.Low(raw) * (0.75f + 0.25f * shimmer.Sine(14)) *
                                    Gate(t, 0.05, 1.0, 0.35);
                         }));
}

TSignal Weapon()
{
    // Picking up a weapon: the cha-chick of a slide, then a short bright confirmation.
    TSignal out;
    Mix(out, Clang(0.08, {1500, 2200, 3300}, 0.02, 1.4, 121), 0.7f);
    Mix(out, NoiseBurst(122, 0.07, 5000, 1500, 0.015), 0.5f);
    Mix(out, Clang(0.1, {2100, 3050, 4300}, 0.025, 1.4, 123), 0.8f, Samples(0.12));
    Mix(out, Beep(880, 0.09, 0.3), 0.3f, Samples(0.27));
    Mix(out, Beep(1174.7, 0.14, 0.3), 0.3f, Samples(0.35));
    return Finish(out);
}

TSignal WoodBreak()
{
    // Splintering boards: hollow knocks and crackling snaps.
    TRandom random(131);
    TSignal out;
    for (int i = 0; i < 6; ++i)
    {
        const int at = Samples(random.Range(0.0f, 0.3f));
        Mix(out, NoiseBurst(132 + i, 0.12, random.Range(2500, 5000), 500, 0.02, 0.6),
            random.Range(0.5f, 1.0f), at);
        Mix(out,
            Clang(0.2, {random.Range(180, 260), random.Range(420, 560), random.Range(800, 1000)}, 0.05, 0.5,
                  140 + i),
            random.Range(0.3f, 0.6f), at);
    }
    Mix(out, Thump(0.3, 160, 80, 0.07), 0.6f);
    return Finish(out);
}

// A wave the game loops: Voice(t, i) must repeat every Seconds. It is rendered twice and the second
// time kept, so filters that ran through one turn are settled where the loop starts again, and it
// has no fades (they would dip at every turn).
template <typename F> TSignal Looped(double seconds, float peak, F&& voice)
{
    const int length = Samples(seconds);
    TSignal out(static_cast<size_t>(length));
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < length; ++i)
            out[static_cast<size_t>(i)] = voice(static_cast<double>(i) / kRate, static_cast<size_t>(i));
    Normalize(out, peak);
    return out;
}

TSignal Siren()
{
    // A police wail, looped while the car is near: the pitch sweeps 650 Hz up to 1300 Hz and back
    // once a turn. Its phase is worked out rather than summed, so a turn ends exactly where it began.
    constexpr double kTurn = 1.6;
    constexpr double kMiddle = 975; // cycles a second on average: 1,560 in a turn, a whole number
    constexpr double kSweep = 325;
    TFilter tone;
    tone.Set(2500, 0.3);
    return Looped(kTurn, 0.7f,
                  [&](double t, size_t)
                  {
                      const double phase =
                          kMiddle * t - kSweep * kTurn / (2 * kPi) * std::sin(2 * kPi * t / kTurn);
                      const double frequency = kMiddle - kSweep * std::cos(2 * kPi * t / kTurn);
                      double square = 0;
                      for (int k = 1; k <= 11 && k * frequency < kRate / 2; k += 2)
                          square += std::sin(2 * kPi * k * phase) / k;
                      return tone.Low(static_cast<float>(square));
                  });
}

TSignal Engine()
{
    // The bike's single cylinder at idle, 40 firings a second; the game plays it faster as the bike
    // speeds up. Each firing is a pressure kick that dies away with a puff of exhaust noise, through
    // the muffler, over the half-speed rumble of the crank. A turn is 20 firings, with a fixed
    // unevenness between them so the loop does not sound like a buzzer.
    constexpr double kTurn = 0.5;
    constexpr int kFirings = 20;
    constexpr double kFiring = kFirings / kTurn;
    TRandom random(171);
    std::array<float, kFirings> strength{};
    for (float& s : strength)
        s = random.Range(0.75f, 1.0f);
    std::vector<float> hiss(static_cast<size_t>(Samples(kTurn)));
    for (float& h : hiss)
        h = random.Noise();
    TFilter muffler;
    muffler.Set(360, 0.6);
    TOnePole body(1100);
    return Looped(kTurn, 0.9f,
                  [&](double t, size_t i)
                  {
                      const double cycles = t * kFiring;
                      const int firing = static_cast<int>(cycles);
                      const double p = cycles - firing;
                      const float kick = strength[static_cast<size_t>(firing % kFirings)] *
                                         static_cast<float>(std::exp(-p / 0.14) - 0.14);
                      const float puff = hiss[i] * static_cast<float>(std::exp(-p / 0.06)) * 0.45f;
                      const float crank = 0.25f * static_cast<float>(std::sin(2 * kPi * t * kFiring / 2));
                      const float raw = kick + puff;
                      return muffler.Low(raw) * 0.8f + body.Low(raw) * 0.35f + crank;
                  });
}

TSignal MetalBreak()
{
    // A heavy metal clang with a rattle of loose parts.
    TSignal out = Clang(1.1, {440, 1063, 1672, 2389, 3211, 4105}, 0.35, 1.0, 151);
    TRandom random(152);
    for (int i = 0; i < 4; ++i)
        Mix(out, Clang(0.12, {random.Range(1500, 2500), random.Range(3000, 4500)}, 0.03, 1.0, 153 + i), 0.35f,
            Samples(0.15 + i * random.Range(0.06f, 0.1f)));
    return Finish(out);
}

TSignal Sweep()
{
    // Spikes under the tyres: a hiss sweeping down as the air goes out.
    TRandom random(161);
    TFilter filter;
    TOscillator tone;
    return Finish(Render(0.7,
                         [&](double t, size_t)
                         {
                             const double f = 5000 * std::exp(-t / 0.2) + 300;
                             filter.Set(f, 0.7);
                             return (filter.Band(random.Noise()) + tone.Sine(f * 0.25) * 0.15f) *
                                    Gate(t, 0.01, 0.7, 0.3);
                         }),
                  0.8f);
}

const std::map<std::string, std::function<TSignal()>>& Recipes()
{
    static const std::map<std::string, std::function<TSignal()>> recipes{
        {"check1", Check1},   {"check2", Check2},
        {"start", Start},     {"finish", FinishFanfare},
        {"timesup", TimesUp}, {"sweep", Sweep},
        {"time", Time},       {"exp", Explosion},
        {"coin", Coin},       {"skid", Skid},
        {"repair", Repair},   {"horn", Horn},
        {"oil", Oil},         {"life", Life},
        {"bazooka", Bazooka}, {"rifle", Rifle},
        {"gun", Gun},         {"shotgun", Shotgun},
        {"pula", Pula},       {"carcrush", CarCrush},
        {"death", Death},     {"shield", Shield},
        {"weapon", Weapon},   {"woodbreak", WoodBreak},
        {"siren", Siren},     {"metalbreak", MetalBreak},
        {"engine", Engine},
    };
    return recipes;
}
} // namespace

TSignal SynthesizeEffect(const std::string& fileStem)
{
    const auto& recipes = Recipes();
    const auto found = recipes.find(fileStem);
    if (found == recipes.end())
        throw std::runtime_error("no recipe for the sound " + fileStem);
    TSignal signal = found->second();
    // The level a sound takes in the mix. The ones that stack in a fight (the gun firing all race
    // long, hits, crashes, explosions, the heavy guns) sit lower, so together over the tune they stay
    // near full scale instead of holding the limiter down; the rest keep the level of their recipe.
    static const std::map<std::string, float> kMixLevels{
        {"gun", 0.55f},       {"pula", 0.6f},   {"exp", 0.5f},      {"carcrush", 0.55f},
        {"shotgun", 0.6f},    {"rifle", 0.65f}, {"bazooka", 0.65f}, {"metalbreak", 0.65f},
        {"woodbreak", 0.65f}, {"death", 0.75f}, {"skid", 0.8f},     {"siren", 0.7f},
    };
    if (const auto level = kMixLevels.find(fileStem); level != kMixLevels.end())
        for (float& sample : signal)
            sample *= level->second;
    return signal;
}
