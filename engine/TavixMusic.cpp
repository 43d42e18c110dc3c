/*
 * Plays songs as whole chunks on whichever mixer channel is free. Play loads the file once, marks
 * the song started and claims a channel; UpdateSongs then polls AtEnd and rewinds looping songs.
 * Since channels are reused, a song treats its channel as its own only while that channel still
 * holds its chunk.
 */
#include "engine/TavixMusic.h"

#include "engine/TavixSound3D.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

namespace
{
bool MixerOpen()
{
    int frequency = 0;
    uint16_t format = 0;
    int channels = 0;
    // Mix_QuerySpec returns 0 while no device is open.
    return Mix_QuerySpec(&frequency, &format, &channels) != 0;
}
} // namespace

TSongListItem::~TSongListItem()
{
    Stop();
    if (Chunk)
        Mix_FreeChunk(Chunk);
}

void TSongListItem::SetVolume(int32_t value)
{
    Volume = std::clamp(value, 0, 100);
}

void TSongListItem::SetPan(int32_t value)
{
    Pan = std::clamp(value, -100, 100);
}

void TSongListItem::Load()
{
    // Without a device there is nothing to play the song on; it stays silent.
    if (Chunk || !MixerOpen())
        return;
    Chunk = Mix_LoadWAV(FileName.c_str());
    if (!Chunk)
        throw ESoundError("Error loading sound: " + FileName);
}

void TSongListItem::Play()
{
    Load();
    Started = true;
    Start();
}

void TSongListItem::Start()
{
    Channel = -1;
    if (!Chunk)
        return;
    Channel = Mix_PlayChannel(-1, Chunk, 0);
    if (Channel < 0)
        return;
    // Set after the channel is known, as it may still carry another sound's level; volume 50 gives
    // 50 * 128 / 100 = 64.
    Mix_Volume(Channel, Volume * MIX_MAX_VOLUME / 100);
}

void TSongListItem::Stop()
{
    if (Started && Channel >= 0 && Mix_GetChunk(Channel) == Chunk && Mix_Playing(Channel))
        Mix_HaltChannel(Channel);
    Started = false;
    Channel = -1;
}

bool TSongListItem::AtEnd() const
{
    if (!Started || !Chunk)
        return false;
    // Finding no free channel, or losing it to another sound, also counts as ended, so UpdateSongs
    // retries a looping song.
    return Channel < 0 || !Mix_Playing(Channel) || Mix_GetChunk(Channel) != Chunk;
}

void TSongListItem::Rewind()
{
    if (Started && Channel >= 0 && Mix_GetChunk(Channel) == Chunk && Mix_Playing(Channel))
        Mix_HaltChannel(Channel);
    Start();
}

TSongListItem& TTavixMusic::AddSong()
{
    SongList.push_back(std::make_unique<TSongListItem>());
    return *SongList.back();
}

void TTavixMusic::UpdateSongs()
{
    for (auto& song : SongList)
        if (song->Loop && song->AtEnd())
            song->Rewind();
}
