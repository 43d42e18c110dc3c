/*
 * Plays waves, tracker modules and one looped voice of variable pitch through a single SDL_mixer
 * device. A wave is started on an audio path, which owns a run of mixer channels, so
 * CreateAudioPaths has to come before the first Play. Modules and the voice are rendered in the
 * music hook on the audio thread, and a limiter then runs over the finished mix. ModuleLock guards
 * what that thread shares with the game, namely the modules, the list of playing ones and the
 * voice's wave, while volumes and voice targets are read without it. Whether a wave still plays is
 * worked out from the clock, so the bookkeeping runs the same with no device open.
 */
#include "engine/TavixSound3D.h"

#include "platform/SafeFiles.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

namespace
{
// No wave or module of the game comes near this; a bigger file is refused before it is read.
constexpr std::uintmax_t kMaxSoundFileBytes = 64u << 20;
constexpr int kMixRate = 44100;
// At 44100 frames a second a block of 1024 lasts about 23 ms; a module started or a music volume
// changed is heard from the next block on.
constexpr int kMixChunkFrames = 1024;
// The limiter keeps the mix at -1.5 dBFS and under: half a decibel of room under the -1 dBFS a
// mix may reach, for the device's own conversion.
constexpr float kMixCeiling = 0.8414f;
constexpr double kMixRelease = 0.25;
// A path counts as busy this long after a start even when nothing is heard yet.
constexpr uint32_t kBusyMilliseconds = 250;

// False for a file that cannot be read or is over the limit. The limit also keeps the size within
// an int, which the casts for SDL_RWFromConstMem rely on.
bool ReadWholeFile(const std::string& fileName, std::vector<char>& data)
{
    std::string error;
    return ReadRegularFile(fileName, kMaxSoundFileBytes, data, error) && data.size() <= kMaxSoundFileBytes;
}
} // namespace

// The level is in hundredths of a decibel, 0 being full volume: 0 gives 128, -600 gives 64, and
// -10000 rounds to 0. A level above 0 is held at 128.
int MixerVolume(int32_t volumeLevel)
{
    const long volume = std::lround(128.0 * std::pow(10.0, volumeLevel / 2000.0));
    return static_cast<int>(std::clamp(volume, 0L, 128L));
}

// ---------------------------------------------------------------------------------------------
// Audio paths

void TAudioPathListItem::AssignFrom(const TAudioPathListItem& source)
{
    // Settings alone are copied. The channel run, the created flag and the volume level stay this
    // path's own, so a copy needs its own CreatePath before it can play.
    Name = source.Name;
    AudioPathType = source.AudioPathType;
    Pool = source.Pool;
    Channels = source.Channels;
    SetFrequency(source.Frequency);
}

void TAudioPathListItem::CreatePath()
{
    // Each path takes the next free run of mixer channels; its group tag is its first channel.
    FirstChannel = Owner.AllocatedChannels;
    // A negative count is taken as none: the path is created, but PlayChunk turns every chunk
    // away.
    ChannelCount = std::max(0, Channels);
    Owner.AllocatedChannels += ChannelCount;
    if (Owner.Open)
    {
        // Mix_AllocateChannels takes the new total, not the number to add; the channels of earlier
        // paths keep their numbers.
        Mix_AllocateChannels(Owner.AllocatedChannels);
        if (ChannelCount > 0)
            Mix_GroupChannels(FirstChannel, FirstChannel + ChannelCount - 1, FirstChannel);
    }
    // Set before ApplyVolume, which does nothing for a path that is not created yet.
    IsCreated = true;
    ApplyVolume();
}

// Maps 0..100 linearly onto -10000..0 hundredths of a decibel, so loudness falls off steeply: 100
// gives mixer volume 128, 90 gives level -1000 and volume 40, 80 gives level -2000 and volume 13.
void TAudioPathListItem::SetVolume(int32_t volume)
{
    volume = std::clamp(volume, 0, 100);
    VolumeLevel = volume * 100 - 10000;
    ApplyVolume();
}

void TAudioPathListItem::ApplyVolume()
{
    // The level belongs to the path, so it also reaches the instances already sounding on it.
    if (!Owner.Open || !IsCreated)
        return;
    const int volume = EffectiveVolume();
    for (int channel = FirstChannel; channel < FirstChannel + ChannelCount; ++channel)
        Mix_Volume(channel, volume);
}

// Path level and effects volume multiply, rounded down: a level worth 40 at 50 percent effects
// gives 20.
int TAudioPathListItem::EffectiveVolume() const
{
    return MixerVolume(VolumeLevel) * Owner.EffectsPercent / 100;
}

void TAudioPathListItem::SetPosition(float x, float y, float z)
{
    PositionX = x;
    PositionY = y;
    PositionZ = z;
}

// Not a plain query: a path found idle also forgets its sound. A sound since started on another
// path no longer counts here, because its CurrentPath has moved on.
bool TAudioPathListItem::IsBusy()
{
    if (CurrentSound && CurrentSound->Loaded() && CurrentSound->CurrentPath == this)
    {
        const uint32_t elapsed = Owner.ClockRef.Milliseconds() - StartTime;
        if (elapsed < kBusyMilliseconds || CurrentSound->IsPlaying())
            return true;
    }
    CurrentSound = nullptr;
    return false;
}

int TAudioPathListItem::PlayChunk(Mix_Chunk* chunk, int loops)
{
    // A path without channels has the same FirstChannel as the path created after it, so going by
    // the group tag would take that path's channels.
    if (!IsCreated || ChannelCount < 1)
        return -1;
    // A path with every channel sounding gives up its oldest instance rather than the new one.
    int channel = Mix_GroupAvailable(FirstChannel);
    if (channel < 0)
        channel = Mix_GroupOldest(FirstChannel);
    if (channel < 0)
        return -1;
    Mix_Volume(channel, EffectiveVolume());
    return Mix_PlayChannel(channel, chunk, loops);
}

// ---------------------------------------------------------------------------------------------
// Sounds

TSoundListItem::~TSoundListItem()
{
    // Paths keep a plain pointer to the sound last started on them, and IsBusy follows it; it must
    // not outlive the sound.
    for (auto& path : Owner.AudioPaths)
        if (path->CurrentSound == this)
            path->CurrentSound = nullptr;
    Unload();
}

void TSoundListItem::AssignFrom(const TSoundListItem& source)
{
    // The decoded wave is not copied. If this sound is already loaded, it keeps its old wave until
    // Load is called again, even with a new FileName.
    Name = source.Name;
    FileName = source.FileName;
    Loop = source.Loop;
    RepeatCount = source.RepeatCount;
    Volume = source.Volume;
    Frequency = source.Frequency;
    Pan = source.Pan;
    SoundPositionX = source.SoundPositionX;
    SoundPositionY = source.SoundPositionY;
    SoundPositionZ = source.SoundPositionZ;
    AudioPathIndex = source.AudioPathIndex;
    AudioPathPool = source.AudioPathPool;
}

void TSoundListItem::Load()
{
    // Loading again reads the file again.
    Unload();
    // One error serves every way the load can fail. The old wave is already gone by then, so a
    // sound whose load throws is left unloaded.
    const ESoundError loadError("Error loading sound: " + FileName);
    std::vector<char> data;
    if (!ReadWholeFile(FileName, data))
        throw loadError;
    // The stream reads straight from data, which therefore has to live until the decoding below is
    // done. Both decoders are passed 1 to close the stream themselves.
    SDL_RWops* stream = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    if (!stream)
        throw loadError;
    uint64_t frames = 0;
    uint64_t rate = 1;
    if (Owner.Open)
    {
        Chunk = Mix_LoadWAV_RW(stream, 1);
        if (!Chunk)
            throw loadError;
        // Mix_LoadWAV_RW has converted the wave to the mixer's format, so its length is measured
        // in the mixer's frames, not the file's. In float stereo a frame is 8 bytes, and 352800
        // bytes at 44100 Hz are 44100 frames, one second.
        int frequency = 0;
        uint16_t format = 0;
        int channels = 0;
        Mix_QuerySpec(&frequency, &format, &channels);
        const uint64_t frameBytes =
            static_cast<uint64_t>(SDL_AUDIO_BITSIZE(format) / 8) * std::max(channels, 1);
        frames = Chunk->alen / std::max<uint64_t>(frameBytes, 1);
        rate = static_cast<uint64_t>(std::max(frequency, 1));
    }
    else
    {
        // Without a device the wave is still decoded once, so a bad file fails the same way.
        SDL_AudioSpec spec;
        uint8_t* buffer = nullptr;
        uint32_t length = 0;
        if (!SDL_LoadWAV_RW(stream, 1, &spec, &buffer, &length))
            throw loadError;
        // Just the length is wanted here; spec and length stay valid after the samples are freed.
        SDL_FreeWAV(buffer);
        // No conversion took place on this side, so the file's own format counts: 2 bytes a frame
        // for 16-bit mono.
        const uint64_t frameBytes =
            static_cast<uint64_t>(SDL_AUDIO_BITSIZE(spec.format) / 8) * std::max<int>(spec.channels, 1);
        frames = length / std::max<uint64_t>(frameBytes, 1);
        rate = std::max<uint64_t>(spec.freq, 1);
    }
    // The length in clock ticks, multiplied before dividing so that fractions of a second survive:
    // 22050 frames at 44100 Hz on a clock of 1000 ticks a second give 500.
    LengthTicks = frames * Owner.ClockRef.Frequency() / rate;
    IsLoaded = true;
}

int TSoundListItem::Loops() const
{
    if (Loop)
        return -1;
    // SDL_mixer counts the plays after the first: 0 plays once, 2 plays three times. The cap
    // matters because a count beyond int could turn negative, and -1 means endless.
    return static_cast<int>(std::min<uint32_t>(RepeatCount, std::numeric_limits<int>::max()));
}

// Returns the path the sound was started on, or null when the pool has no path of the wanted type;
// that is no error, and nothing is started or counted. Loads the wave first if need be, so it can
// throw the load error as well.
TAudioPathListItem* TSoundListItem::Play()
{
    if (!IsLoaded)
        Load();
    TAudioPathListItem* path = nullptr;
    switch (AudioPathPool)
    {
    case appUseIndex:
        path = &Owner.AudioPaths[AudioPathIndex];
        break;
    case app3D:
        path = Owner.FindPooledPath(apt3D);
        break;
    case appMono:
        path = Owner.FindPooledPath(aptMono);
        break;
    case appStereo:
        path = Owner.FindPooledPath(aptStereo);
        break;
    }
    if (path)
    {
        // The volume goes to the path and not to this one instance, so whatever still sounds on
        // the path changes level too.
        path->SetVolume(Volume);
        path->SetFrequency(Frequency);
        path->SetPosition(SoundPositionX, SoundPositionY, SoundPositionZ);
        // Without a device no chunk is played, yet the start is recorded below as if it were. A
        // path that was not created is an error either way.
        if (!path->Created() || (Owner.Open && path->PlayChunk(Chunk, Loops()) < 0))
            throw ESoundError("Error playing sound");
        path->CurrentSound = this;
        path->StartTime = Owner.ClockRef.Milliseconds();
        Started = true;
        StartCounter = Owner.ClockRef.Counter();
        Owner.Counts[Name] += 1;
    }
    // Also done for a null path, so CurrentPath tells of the latest attempt.
    CurrentPath = path;
    return path;
}

// A looping sound plays until Stop or FadeOut clears Started. Otherwise the clock decides: 500
// ticks with a RepeatCount of 2 last 1500 ticks from the latest start.
bool TSoundListItem::IsPlaying() const
{
    if (!IsLoaded || !Started)
        return false;
    if (Loop)
        return true;
    const uint64_t elapsed = Owner.ClockRef.Counter() - StartCounter;
    const uint64_t plays = static_cast<uint64_t>(RepeatCount) + 1;
    // Checked by division, since the product itself could wrap and make a very long sound look
    // finished.
    if (LengthTicks > std::numeric_limits<uint64_t>::max() / plays)
        return true; // repeats that outlast the clock
    return elapsed < LengthTicks * plays;
}

void TSoundListItem::Stop()
{
    if (!IsLoaded)
        return;
    if (Owner.Open && Chunk)
    {
        // The same wave may sound several times at once and on several paths, so every allocated
        // channel is searched for the chunk.
        for (int channel = 0; channel < Owner.AllocatedChannels; ++channel)
            if (Mix_Playing(channel) && Mix_GetChunk(channel) == Chunk)
                Mix_HaltChannel(channel);
    }
    Started = false;
    for (auto& path : Owner.AudioPaths)
        if (path->CurrentSound == this)
            path->CurrentSound = nullptr;
}

void TSoundListItem::FadeOut(int milliseconds)
{
    if (!IsLoaded)
        return;
    if (Owner.Open && Chunk)
    {
        for (int channel = 0; channel < Owner.AllocatedChannels; ++channel)
            if (Mix_Playing(channel) && Mix_GetChunk(channel) == Chunk)
                Mix_FadeOutChannel(channel, std::max(milliseconds, 0));
    }
    // The sound counts as stopped as soon as the fade begins, though it is still heard: IsPlaying
    // turns false and its path is idle. The channel itself stays taken in the mixer until the fade
    // ends.
    Started = false;
    for (auto& path : Owner.AudioPaths)
        if (path->CurrentSound == this)
            path->CurrentSound = nullptr;
}

void TSoundListItem::Unload()
{
    if (!IsLoaded)
        return;
    // Has to come before IsLoaded is cleared, because Stop returns at once for a sound that is not
    // loaded.
    Stop();
    if (Chunk)
        Mix_FreeChunk(Chunk);
    Chunk = nullptr;
    IsLoaded = false;
}

// ---------------------------------------------------------------------------------------------
// Modules

TModListItem::TModListItem(TTavixSound3D& owner) : Owner(owner) {}

TModListItem::~TModListItem()
{
    // Unload takes the module out of PlayingModules, whose plain pointers the audio thread
    // follows.
    Unload();
}

void TModListItem::AssignFrom(const TModListItem& source)
{
    Name = source.Name;
    FileName = source.FileName;
    Loop = source.Loop;
    RepeatCount = source.RepeatCount;
    Volume = source.Volume;
}

// Touches no item and no owner, because StartLoading runs it on a thread of its own. Any failure
// comes out as the same ESoundError.
std::unique_ptr<openmpt::module> TModListItem::ReadModule(const std::string& fileName)
{
    const ESoundError loadError("Error loading sound: " + fileName);
    std::vector<char> data;
    if (!ReadWholeFile(fileName, data))
        throw loadError;
    // A look at the header turns away files of other kinds before the whole is parsed; an answer
    // of "more data needed" counts as a failure too.
    if (openmpt::probe_file_header(openmpt::probe_file_header_flags_default2,
                                   reinterpret_cast<const uint8_t*>(data.data()),
                                   data.size()) != openmpt::probe_file_header_result_success)
        throw loadError;
    std::unique_ptr<openmpt::module> module;
    try
    {
        std::ostringstream log;
        module = std::make_unique<openmpt::module>(data.data(), data.size(), log);
        // Without dither the same module renders the same samples every time.
        module->ctl_set_integer("dither", 0);
    }
    catch (const std::exception&)
    {
        throw loadError;
    }
    return module;
}

// Begins reading the file in the background so that a later Load has little left to wait for. Does
// nothing when the module is loaded, is already being read, or modules are switched off.
void TModListItem::StartLoading()
{
    if (IsLoaded || Reading.valid() || !Owner.ReadsModules)
        return;
    try
    {
        // The thread gets its own copy of the name, so the item may be renamed meanwhile. An error
        // thrown while reading is kept in the future and comes out of Load.
        Reading = std::async(std::launch::async, [fileName = FileName] { return ReadModule(fileName); });
        ReadingFileName = FileName;
    }
    catch (const std::system_error&) // no thread to be had: Load reads the file itself
    {
    }
}

void TModListItem::Load()
{
    // The file is read before the lock is taken, so the audio thread waits for no more than the
    // swap. Being declared before the lock, this variable also frees the replaced module after the
    // lock is released.
    std::unique_ptr<openmpt::module> module;
    if (!Owner.ReadsModules)
    {
        // Loaded without a module: nothing renders it, and the file is not looked at.
        if (Reading.valid())
            Reading.wait();
        Reading = {};
    }
    else if (Reading.valid() && ReadingFileName == FileName)
        module = Reading.get();
    else
    {
        if (Reading.valid())
            Reading.wait(); // of a file the item no longer names: not wanted any more
        Reading = {};
        module = ReadModule(FileName);
    }
    std::lock_guard lock(Owner.ModuleLock);
    Module.swap(module);
    // A module loaded anew is silent until Play, even if its entry is still in PlayingModules.
    IsPlaying = false;
    IsLoaded = true;
}

void TModListItem::Play()
{
    if (!IsLoaded)
        Load();
    std::lock_guard lock(Owner.ModuleLock);
    // Sets the repeats but does not rewind: a module started again after Stop goes on from where
    // it was.
    if (Module)
        Module->set_repeat_count(Loop ? -1 : 0);
    IsPlaying = true;
    auto& playing = Owner.PlayingModules;
    // A second entry would render the module twice in each block.
    if (std::find(playing.begin(), playing.end(), this) == playing.end())
        playing.push_back(this);
}

void TModListItem::Stop()
{
    if (!IsLoaded)
        return;
    // With the lock held the hook cannot be in the middle of this module; once Stop returns, it is
    // rendered no more.
    std::lock_guard lock(Owner.ModuleLock);
    IsPlaying = false;
    std::erase(Owner.PlayingModules, this);
}

void TModListItem::Unload()
{
    if (!IsLoaded)
        return;
    // Stop takes the lock itself, so it runs before the lock is taken here.
    Stop();
    std::unique_ptr<openmpt::module> module;
    std::lock_guard lock(Owner.ModuleLock);
    module.swap(Module);
    IsLoaded = false;
}

// Adds the module's next frames to the mix. The caller holds ModuleLock, and scratch is shared by
// the modules one after another.
void TModListItem::MixInto(int16_t* mix, int frames, int rate, int32_t percent, std::vector<int16_t>& scratch)
{
    if (!IsPlaying || !Module)
        return;
    scratch.assign(static_cast<size_t>(frames) * 2, 0);
    size_t rendered = 0;
    try
    {
        rendered = Module->read_interleaved_stereo(rate, static_cast<size_t>(frames), scratch.data());
    }
    catch (...)
    {
        // A module that throws while rendering is treated like one that has ended: nothing is
        // added and it stops.
        rendered = 0;
    }
    // Summed in int and held to 16 bits, since a plain cast would wrap: 30000 plus 20000 at 50
    // percent is 40000, stored as 32767.
    for (size_t i = 0; i < rendered * 2; ++i)
        mix[i] = static_cast<int16_t>(std::clamp(mix[i] + scratch[i] * percent / 100, -32768, 32767));
    // A module that has ended renders short, then nothing: it stops itself.
    if (rendered < static_cast<size_t>(frames))
        IsPlaying = false;
}

// ---------------------------------------------------------------------------------------------
// The component

TTavixSound3D::TTavixSound3D(TClock& clock, bool openAudio)
    : ClockRef(clock), AudioPaths(*this), Sounds(*this), Mods(*this)
{
    // Each early return leaves Open false, and the component then works as a silent one.
    if (!openAudio)
        return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    // Kept apart from Open, so the destructor gives the subsystem back even when no device could
    // be opened.
    AudioSubsystemStarted = true;
    // The mix is made in floating point, so effects stacked over the music add up past full scale
    // without clipping and the limiter at its end brings them back under it; SDL converts for the
    // device, so the hook always sees float stereo at kMixRate.
    if (Mix_OpenAudioDevice(kMixRate, AUDIO_F32SYS, 2, kMixChunkFrames, nullptr, 0) != 0)
        return;
    Open = true;
    int frequency = kMixRate;
    uint16_t format = 0;
    int channels = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    MixRate = frequency;
    // SDL_mixer opens with channels of its own; dropping them lets CreatePath hand out numbers
    // from 0.
    Mix_AllocateChannels(0);
    // The rate and the limiter must be ready before the hooks are set, since the audio thread may
    // call them at once.
    Limiter = TTavixSoundLimiter(kMixCeiling, kMixRelease, MixRate);
    Mix_HookMusic(&TTavixSound3D::MusicHook, this);
    Mix_SetPostMix(&TTavixSound3D::PostMix, this);
}

TTavixSound3D::~TTavixSound3D()
{
    if (Open)
    {
        // The hooks go first, so the audio thread no longer enters this object while its items are
        // taken down.
        Mix_HookMusic(nullptr, nullptr);
        Mix_SetPostMix(nullptr, nullptr);
    }
    // The sounds go before the paths, because a sound's destructor walks the paths, and both go
    // before the device closes, because they still call the mixer.
    Mods.Clear();
    Sounds.Clear();
    AudioPaths.Clear();
    if (Open)
    {
        Mix_AllocateChannels(0);
        Mix_CloseAudio();
    }
    if (AudioSubsystemStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TSoundListItem* TTavixSound3D::FindSound(const std::string& name) const
{
    for (const auto& sound : Sounds)
        if (sound->Name == name)
            return sound.get();
    return nullptr;
}

TModListItem* TTavixSound3D::FindModule(const std::string& name) const
{
    for (const auto& module : Mods)
        if (module->Name == name)
            return module.get();
    return nullptr;
}

void TTavixSound3D::CreateAudioPaths()
{
    // Counting restarts at 0, so a second call deals out the channel runs afresh from the current
    // Channels settings.
    AllocatedChannels = 0;
    for (auto& path : AudioPaths)
        path->CreatePath();
}

// Takes turns among the pooled paths of the type, starting after the one handed out last: with
// three paths and the second used last, it tries the third, first and second. When all are busy
// the search ends on the path used last, and PlayChunk there gives up an old instance if no
// channel is free.
TAudioPathListItem* TTavixSound3D::FindPooledPath(TAudioPathType type)
{
    std::vector<TAudioPathListItem*> candidates;
    for (auto& path : AudioPaths)
        if (path->Pool && path->AudioPathType == type)
            candidates.push_back(path.get());
    if (candidates.empty())
        return nullptr;
    size_t start = 0;
    const auto last = std::find(candidates.begin(), candidates.end(), LastPooled[type]);
    if (last != candidates.end())
        start = static_cast<size_t>(last - candidates.begin()) + 1;
    TAudioPathListItem* found = nullptr;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        found = candidates[(start + i) % candidates.size()];
        if (!found->IsBusy())
            break;
    }
    LastPooled[type] = found;
    return found;
}

void TTavixSound3D::SetEffectsVolume(int32_t percent)
{
    EffectsPercent = std::clamp(percent, 0, 100);
    for (auto& path : AudioPaths)
        path->ApplyVolume();
}

void TTavixSound3D::SetMusicVolume(int32_t percent)
{
    MusicPercent = std::clamp(percent, 0, 100);
}

std::string TTavixSound3D::PlayingModuleName() const
{
    for (const auto& module : Mods)
        if (module->Playing())
            return module->Name;
    return {};
}

void TTavixSound3D::RenderModules(int16_t* mix, int frames, int rate)
{
    std::lock_guard lock(ModuleLock);
    // Read once, so the modules of a block share one volume.
    const int32_t percent = MusicPercent.load();
    // A module that ends in here merely clears its flag and stays listed, as removing it would
    // disturb this loop.
    for (TModListItem* module : PlayingModules)
        module->MixInto(mix, frames, rate, percent, HookScratch);
}

void TTavixSound3D::StartVoice(TSoundListItem& sound)
{
    // Asking again for the voice already running changes nothing, so it does not start over.
    if (VoiceOn && VoiceSound == &sound)
        return;
    const ESoundError loadError("Error loading sound: " + sound.FileName);
    std::vector<char> data;
    if (!ReadWholeFile(sound.FileName, data))
        throw loadError;
    SDL_AudioSpec spec;
    uint8_t* buffer = nullptr;
    uint32_t length = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(data.data(), static_cast<int>(data.size())), 1, &spec, &buffer,
                        &length))
        throw loadError;
    std::vector<float> wave;
    // Any format but 16-bit little-endian leaves the wave empty, which is reported as a load error
    // below.
    if (spec.format == AUDIO_S16LSB && spec.channels >= 1)
    {
        // The first channel of each frame is the voice.
        const auto* samples = reinterpret_cast<const int16_t*>(buffer);
        // Two bytes for each channel's sample: 8 bytes of stereo are 2 frames, and the voice takes
        // samples 0 and 2.
        const size_t frames = length / (2 * spec.channels);
        wave.reserve(frames);
        for (size_t i = 0; i < frames; ++i)
            wave.push_back(static_cast<float>(samples[i * spec.channels]) / 32768.0f);
    }
    SDL_FreeWAV(buffer);
    // Thrown after the buffer has been freed, so a refused wave leaks nothing.
    if (wave.empty())
        throw loadError;
    {
        std::lock_guard lock(ModuleLock);
        VoiceWave.swap(wave);
        VoiceWaveRate = std::max(spec.freq, 1);
        VoiceSound = &sound;
        VoicePosition = 0;
        // At the rate asked for, and up from silence over the glide, so it starts without a click.
        VoiceRateNow = VoiceTargetRate.load();
        VoiceLevelNow = 0;
        VoiceOn = true;
    }
    Counts[sound.Name] += 1;
}

// Sets the targets alone; RenderVoice glides towards them. Rate is a factor on the wave's own
// speed, 2 being an octave up, held between a quarter and eight times.
void TTavixSound3D::SetVoice(double rate, double level)
{
    VoiceTargetRate = std::clamp(rate, 0.25, 8.0);
    VoiceTargetLevel = std::clamp(level, 0.0, 1.0);
}

// Cuts the voice off at once, without the glide that SetVoice to level 0 would give.
void TTavixSound3D::StopVoice()
{
    std::lock_guard lock(ModuleLock);
    VoiceOn = false;
    VoiceSound = nullptr;
    VoiceWave.clear();
}

void TTavixSound3D::RenderVoice(float* mix, int frames, int rate)
{
    std::lock_guard lock(ModuleLock);
    if (!VoiceOn || VoiceWave.empty() || rate <= 0)
        return;
    // Rate and level glide to their targets in about 50 ms: a change of a frame is heard as a
    // change of the engine, not as a click.
    const double glide = 1.0 - std::exp(-1.0 / (0.05 * rate));
    const double targetRate = VoiceTargetRate.load();
    // The voice has no mixer channel, so the effects volume is worked in here: level 0.5 at 50
    // percent aims for 0.25.
    const double targetLevel = VoiceTargetLevel.load() * EffectsPercent.load() / 100.0;
    const double size = static_cast<double>(VoiceWave.size());
    for (int i = 0; i < frames; ++i)
    {
        // At 44100 Hz each frame closes about 1/2205 of the gap, so some 63 percent of a change is
        // made after 2205 frames.
        VoiceRateNow += (targetRate - VoiceRateNow) * glide;
        VoiceLevelNow += (targetLevel - VoiceLevelNow) * glide;
        // Samples between two stored ones are interpolated: position 10.25 gives sample 10 plus a
        // quarter of the way to sample 11. The last sample leads over to the first, which closes
        // the loop.
        const size_t at = static_cast<size_t>(VoicePosition);
        const double part = VoicePosition - static_cast<double>(at);
        const float a = VoiceWave[at % VoiceWave.size()];
        const float b = VoiceWave[(at + 1) % VoiceWave.size()];
        const auto sample = static_cast<float>((a + (b - a) * part) * VoiceLevelNow);
        mix[2 * i] += sample;
        mix[2 * i + 1] += sample;
        // The step allows for both rates: a 22050 Hz wave at factor 2 moves one sample for each
        // frame at 44100 Hz.
        VoicePosition += VoiceRateNow * VoiceWaveRate / rate;
        // A remainder and not a single subtraction, because one step can be longer than a very
        // short wave.
        if (VoicePosition >= size)
            VoicePosition = std::fmod(VoicePosition, size);
    }
}

void TTavixSound3D::MusicHook(void* userData, uint8_t* stream, int length)
{
    // Runs on the audio thread; nothing may escape into the mixer.
    auto* self = static_cast<TTavixSound3D*>(userData);
    auto* mix = reinterpret_cast<float*>(stream);
    const int frames = length / static_cast<int>(2 * sizeof(float));
    // Silence first, since everything after this adds to the buffer, and it also stands if
    // rendering throws.
    std::fill(mix, mix + 2 * frames, 0.0f);
    try
    {
        // The modules render 16-bit samples; they join the float mix at their own level.
        self->HookModules.assign(static_cast<size_t>(frames) * 2, 0);
        // Modules and voice take ModuleLock in turn, not together, as each function locks it for
        // itself.
        self->RenderModules(self->HookModules.data(), frames, self->MixRate);
        for (size_t i = 0; i < self->HookModules.size(); ++i)
            mix[i] += static_cast<float>(self->HookModules[i]) / 32768.0f;
        self->RenderVoice(mix, frames, self->MixRate);
    }
    catch (...)
    {
    }
}

// Runs on the audio thread after the effect channels have joined the music, and limits the whole
// mix in place.
void TTavixSound3D::PostMix(void* userData, uint8_t* stream, int length)
{
    auto* self = static_cast<TTavixSound3D*>(userData);
    self->Limiter.Process(reinterpret_cast<float*>(stream),
                          static_cast<size_t>(length) / (2 * sizeof(float)));
}
