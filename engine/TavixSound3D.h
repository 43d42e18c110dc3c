#pragma once

#include "engine/TavixSoundLimiter.h"
#include "platform/Clock.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

struct Mix_Chunk;
namespace openmpt
{
class module;
}

// Every failure of the sound component: the frame loop shows what() and goes on with the next frame.
class ESoundError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum TAudioPathType
{
    apt3D,
    aptMono,
    aptStereo,
};

enum TAudioPathPool
{
    appUseIndex,
    app3D,
    appMono,
    appStereo,
};

class TTavixSound3D;
class TSoundListItem;

// An ordered list of items owned by the sound component; an index outside the list raises the
// list's own error, as the game's lookups by index expect.
template <typename T> class TTavixCollection
{
public:
    explicit TTavixCollection(TTavixSound3D& owner) : Owner(owner) {}
    TTavixCollection(const TTavixCollection&) = delete;
    TTavixCollection& operator=(const TTavixCollection&) = delete;

    T& Add()
    {
        Items.push_back(std::make_unique<T>(Owner));
        return *Items.back();
    }
    int Count() const { return static_cast<int>(Items.size()); }
    T& operator[](int index) const
    {
        if (index < 0 || index >= Count())
            throw ESoundError("List index out of bounds (" + std::to_string(index) + ")");
        return *Items[static_cast<size_t>(index)];
    }
    // Frees from the last item to the first, so an item may still look at those before it.
    void Clear()
    {
        while (!Items.empty())
            Items.pop_back();
    }
    // Assigning copies the published properties of every item.
    void Assign(const TTavixCollection& source)
    {
        Clear();
        for (const auto& item : source.Items)
            Add().AssignFrom(*item);
    }
    auto begin() const { return Items.begin(); }
    auto end() const { return Items.end(); }

private:
    TTavixSound3D& Owner;
    std::vector<std::unique_ptr<T>> Items;
};

// One audio path: a group of mixer channels sharing one volume.
class TAudioPathListItem final
{
public:
    explicit TAudioPathListItem(TTavixSound3D& owner) : Owner(owner) {}
    TAudioPathListItem(const TAudioPathListItem&) = delete;
    TAudioPathListItem& operator=(const TAudioPathListItem&) = delete;
    void AssignFrom(const TAudioPathListItem& source);

    std::string Name;
    TAudioPathType AudioPathType = apt3D;
    bool Pool = false;
    int32_t Channels = 16;
    int32_t GetFrequency() const { return Frequency; }
    // Stored for the path; the mixer plays every wave at its own rate.
    void SetFrequency(int32_t value) { Frequency = value < 0 ? 0 : value; }

    void CreatePath();
    bool Created() const { return IsCreated; }
    void SetVolume(int32_t volume);
    void SetPosition(float x, float y, float z);
    bool IsBusy();

    // Hundredths of a decibel, 0 = full volume.
    int32_t VolumeLevel = 0;
    float PositionX = 0;
    float PositionY = 0;
    float PositionZ = 0;
    TSoundListItem* CurrentSound = nullptr;
    uint32_t StartTime = 0;

    // The path's mixer channels: FirstChannel .. FirstChannel + ChannelCount - 1.
    int FirstChannel = 0;
    int ChannelCount = 0;

private:
    friend class TSoundListItem;
    friend class TTavixSound3D;
    int PlayChunk(Mix_Chunk* chunk, int loops);
    void ApplyVolume();
    // The mixer volume of the path's level under the player's effects volume.
    int EffectiveVolume() const;

    TTavixSound3D& Owner;
    int32_t Frequency = 22050;
    bool IsCreated = false;
};

// A wave sound, loaded on its first Play; every Play starts one more overlapping instance.
class TSoundListItem final
{
public:
    explicit TSoundListItem(TTavixSound3D& owner) : Owner(owner) {}
    ~TSoundListItem();
    TSoundListItem(const TSoundListItem&) = delete;
    TSoundListItem& operator=(const TSoundListItem&) = delete;
    void AssignFrom(const TSoundListItem& source);

    std::string Name;
    std::string FileName;
    bool Loaded() const { return IsLoaded; }
    bool GetLoop() const { return Loop; }
    void SetLoop(bool value) { Loop = value; }
    uint32_t GetRepeatCount() const { return RepeatCount; }
    void SetRepeatCount(uint32_t value) { RepeatCount = value; }
    int32_t Volume = 100;
    int32_t Frequency = 0;
    int32_t Pan = 0;
    float SoundPositionX = 0;
    float SoundPositionY = 0;
    float SoundPositionZ = 0;
    int32_t AudioPathIndex = 0;
    TAudioPathPool AudioPathPool = appUseIndex;

    void Load();
    // The audio path used, or none.
    TAudioPathListItem* Play();
    void Stop();
    // Stop, but the instances sounding die away over Milliseconds instead of being cut off.
    void FadeOut(int milliseconds);
    void Unload();
    // True from a Play until the wave (with its repeats) has run out on the component's clock, or
    // until Stop; the same answer whether or not an audio device plays it.
    bool IsPlaying() const;

    TAudioPathListItem* CurrentPath = nullptr;

private:
    int Loops() const;

    TTavixSound3D& Owner;
    bool Loop = false;
    uint32_t RepeatCount = 0;
    bool IsLoaded = false;
    Mix_Chunk* Chunk = nullptr;
    uint64_t LengthTicks = 0;
    bool Started = false;
    uint64_t StartCounter = 0;
};

// A tracker module rendered into the mixer's music hook.
class TModListItem final
{
public:
    explicit TModListItem(TTavixSound3D& owner);
    ~TModListItem();
    TModListItem(const TModListItem&) = delete;
    TModListItem& operator=(const TModListItem&) = delete;
    void AssignFrom(const TModListItem& source);

    std::string Name;
    std::string FileName;
    bool Loaded() const { return IsLoaded; }
    bool Loop = false;
    uint32_t RepeatCount = 0;
    int32_t Volume = 100;

    void Load();
    // Starts reading the module on a thread of its own, for a module that the program plays soon
    // while it has other work to do; the next Load (or Play) takes it, with the same error as
    // reading it then for a file that cannot be loaded.
    void StartLoading();
    // Goes on from where the module stopped.
    void Play();
    void Stop();
    void Unload();
    bool Playing() const { return IsPlaying.load(); }

private:
    friend class TTavixSound3D;
    // Under the module lock: adds the next frames of the module to Mix.
    void MixInto(int16_t* mix, int frames, int rate, int32_t percent, std::vector<int16_t>& scratch);

    // The module read from the file; ESoundError when it cannot be.
    static std::unique_ptr<openmpt::module> ReadModule(const std::string& fileName);

    TTavixSound3D& Owner;
    bool IsLoaded = false;
    std::unique_ptr<openmpt::module> Module;
    // A reading started by StartLoading and not taken yet, and the file it reads.
    std::future<std::unique_ptr<openmpt::module>> Reading;
    std::string ReadingFileName;
    std::atomic<bool> IsPlaying{false};
};

using TAudioPathListCollection = TTavixCollection<TAudioPathListItem>;
using TSoundListCollection = TTavixCollection<TSoundListItem>;
using TModListCollection = TTavixCollection<TModListItem>;

// The sound component: effects on audio paths and tracker-module music. Without an audio device
// it runs on in silence: files are still read and checked, plays are still counted.
class TTavixSound3D final
{
public:
    // The clock times the effects for IsPlaying and IsBusy; OpenAudio false never touches the
    // audio device (the silent mode a machine without sound gets).
    explicit TTavixSound3D(TClock& clock, bool openAudio = true);
    ~TTavixSound3D();
    TTavixSound3D(const TTavixSound3D&) = delete;
    TTavixSound3D& operator=(const TTavixSound3D&) = delete;

    TAudioPathListCollection& AudioPathList() { return AudioPaths; }
    TSoundListCollection& SoundList() { return Sounds; }
    TModListCollection& ModList() { return Mods; }
    void SetAudioPathList(const TAudioPathListCollection& value) { AudioPaths.Assign(value); }
    void SetSoundList(const TSoundListCollection& value) { Sounds.Assign(value); }
    void SetModList(const TModListCollection& value) { Mods.Assign(value); }

    // Stored for every path; the stereo mixer has no listener to move.
    float ListenerPositionX = 0;
    float ListenerPositionY = 0;
    float ListenerPositionZ = 0;

    TSoundListItem* FindSound(const std::string& name) const;
    TModListItem* FindModule(const std::string& name) const;
    void CreateAudioPaths();
    // Among the pooled paths of the type, starting after the one used last for it, the first that
    // is not busy; when all are busy the last one met; none when no path qualifies.
    TAudioPathListItem* FindPooledPath(TAudioPathType type);

    // The player's two volumes in percent (0..100, clamped): the effects' scales every path's level,
    // sounding instances too; the music's scales what the modules render.
    void SetEffectsVolume(int32_t percent);
    void SetMusicVolume(int32_t percent);
    int32_t EffectsVolume() const { return EffectsPercent.load(); }
    int32_t MusicVolume() const { return MusicPercent.load(); }

    bool AudioOpen() const { return Open; }
    // False for a run that nobody listens to (the score server's re-run of a replay): the modules
    // play and stop by name alone and their files are never read, which costs such a run more
    // than anything else its music does.
    bool ReadsModules = true;
    TClock& Clock() const { return ClockRef; }
    // Plays started per sound name, for the replay harness.
    const std::map<std::string, int>& PlayCounts() const { return Counts; }
    // The first playing module of the list, or empty.
    std::string PlayingModuleName() const;

    // The music hook's work, also callable from the main thread: adds the playing modules' next
    // Frames stereo frames at Rate to Mix.
    void RenderModules(int16_t* mix, int frames, int rate);

    // The voice: one wave looped under the effects' volume at a rate and a level the game changes
    // every frame, gliding from one to the next (the bike's engine). Starting it reads the sound's
    // wave (ESoundError as Load gives) and counts a play of it; starting it again while it sounds
    // only changes the wave when the sound is another one.
    void StartVoice(TSoundListItem& sound);
    // Rate 1 plays the wave as it was recorded, 2 an octave up; level 0..1 scales it.
    void SetVoice(double rate, double level);
    void StopVoice();
    bool VoicePlaying() const { return VoiceOn.load(); }
    double VoiceRate() const { return VoiceTargetRate.load(); }
    double VoiceLevel() const { return VoiceTargetLevel.load(); }
    // The hook's work for the voice, also callable from the main thread: adds its next Frames
    // stereo frames at Rate to Mix.
    void RenderVoice(float* mix, int frames, int rate);

private:
    friend class TAudioPathListItem;
    friend class TSoundListItem;
    friend class TModListItem;
    static void MusicHook(void* userData, uint8_t* stream, int length);
    // Runs on the audio thread after the effects are mixed over the music: the limiter.
    static void PostMix(void* userData, uint8_t* stream, int length);

    TClock& ClockRef;
    bool Open = false;
    bool AudioSubsystemStarted = false;
    int MixRate = 44100;
    int AllocatedChannels = 0;
    // Guards the modules against the audio thread. SDL_mixer 2.6 does not publish its device lock;
    // the main thread holds this one only to start, stop or swap a module, never while reading a file.
    mutable std::mutex ModuleLock;
    // The modules the music hook renders; changed only under ModuleLock.
    std::vector<TModListItem*> PlayingModules;
    std::vector<int16_t> HookScratch;
    std::vector<int16_t> HookModules;
    // The whole mix passes it on the audio thread; only that thread touches it once the device is open.
    TTavixSoundLimiter Limiter;
    // Read by the audio thread (the voice).
    std::atomic<int32_t> EffectsPercent{100};
    // Read by the audio thread.
    std::atomic<int32_t> MusicPercent{100};
    // The voice's wave as mono samples at its own rate, and where it is read; under ModuleLock.
    std::vector<float> VoiceWave;
    int VoiceWaveRate = 22050;
    const TSoundListItem* VoiceSound = nullptr;
    double VoicePosition = 0;
    double VoiceRateNow = 1;
    double VoiceLevelNow = 0;
    std::atomic<bool> VoiceOn{false};
    std::atomic<double> VoiceTargetRate{1};
    std::atomic<double> VoiceTargetLevel{0};
    std::map<TAudioPathType, TAudioPathListItem*> LastPooled;
    std::map<std::string, int> Counts;
    TAudioPathListCollection AudioPaths;
    TSoundListCollection Sounds;
    TModListCollection Mods;
};

// Mixer volume 0..128 for a level in hundredths of a decibel.
int MixerVolume(int32_t volumeLevel);
