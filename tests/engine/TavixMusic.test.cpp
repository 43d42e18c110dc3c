/*
 * Checks the limits of a song's settings and the restart of looping songs, playing through
 * SDL_mixer. The sound object has to open the device and create its audio paths before a song is
 * played. Halting all channels then stands for songs running out, and UpdateSongs is called to see
 * which of them start again.
 */
#include "engine/TavixMusic.h"

#include "engine/TavixSound3D.h"
#include "platform/Clock.h"
#include "tools/assetgen/audio/WaveWriter.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace
{
std::string WriteTone(const std::string& name)
{
    const auto path = std::filesystem::temp_directory_path() / name;
    // 22050 samples at 22050 a second make one second of sound, long enough not to end by itself
    // between the checks.
    WriteFileBytes(path, EncodeWave(std::vector<int16_t>(22050, 1000), 22050));
    return path.string();
}
} // namespace

TEST(TavixMusic, SongVolumeAndPanAreClamped)
{
    TSongListItem song;
    EXPECT_EQ(song.GetVolume(), 100);
    EXPECT_EQ(song.GetPan(), 0);
    song.SetVolume(130);
    song.SetPan(-250);
    EXPECT_EQ(song.GetVolume(), 100);
    EXPECT_EQ(song.GetPan(), -100);
    song.SetVolume(-5);
    song.SetPan(101);
    EXPECT_EQ(song.GetVolume(), 0);
    EXPECT_EQ(song.GetPan(), 100);
}

TEST(TavixMusic, UpdateSongsStartsLoopingSongsAgainAtTheirEnd)
{
    TVirtualClock clock;
    TTavixSound3D sound3D(clock); // opens the device the songs play on
    ASSERT_TRUE(sound3D.AudioOpen());
    TAudioPathListItem& path = sound3D.AudioPathList().Add();
    path.Channels = 4;
    sound3D.CreateAudioPaths();
    const std::string file = WriteTone("dravelo-song.wav");

    TTavixMusic music;
    EXPECT_NO_THROW(music.UpdateSongs()); // the game's empty list
    TSongListItem& looping = music.AddSong();
    looping.FileName = file;
    looping.Loop = true;
    TSongListItem& once = music.AddSong();
    once.FileName = file;
    looping.Play();
    once.Play();
    EXPECT_EQ(Mix_Playing(-1), 2);
    EXPECT_FALSE(looping.AtEnd());

    Mix_HaltChannel(-1); // both reach their end
    EXPECT_TRUE(looping.AtEnd());
    EXPECT_TRUE(once.AtEnd());
    music.UpdateSongs();
    EXPECT_FALSE(looping.AtEnd());
    EXPECT_TRUE(once.AtEnd());
    EXPECT_EQ(Mix_Playing(-1), 1);

    // A stopped song does not count as ended, so UpdateSongs leaves it silent although its Loop is
    // still set.
    looping.Stop();
    EXPECT_FALSE(looping.AtEnd());
    music.UpdateSongs();
    EXPECT_EQ(Mix_Playing(-1), 0);
    music.Songs().clear();
    std::filesystem::remove(file);
}
