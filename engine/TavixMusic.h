#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

// One song of the song list: a wave file played on a free mixer channel of the sound component's
// device at its own volume. Pan is kept with the song; the channels are shared with the effects,
// which must not inherit a song's panning.
class TSongListItem final
{
public:
    TSongListItem() = default;
    ~TSongListItem();
    TSongListItem(const TSongListItem&) = delete;
    TSongListItem& operator=(const TSongListItem&) = delete;

    std::string Name;
    std::string FileName;
    bool Loop = false;
    int32_t GetVolume() const { return Volume; }
    void SetVolume(int32_t value);
    int32_t GetPan() const { return Pan; }
    void SetPan(int32_t value);

    void Load();
    void Play();
    void Stop();
    bool Playing() const { return Started; }
    // Played and no longer sounding: the song ran out.
    bool AtEnd() const;
    void Rewind();

private:
    void Start();

    int32_t Volume = 100;
    int32_t Pan = 0;
    Mix_Chunk* Chunk = nullptr;
    int Channel = -1;
    bool Started = false;
};

// The song-list music component; the game gives it no songs.
class TTavixMusic final
{
public:
    std::vector<std::unique_ptr<TSongListItem>>& Songs() { return SongList; }
    TSongListItem& AddSong();
    // Called once per frame while music is on: starts every looping song again that has reached its end.
    void UpdateSongs();

private:
    std::vector<std::unique_ptr<TSongListItem>> SongList;
};
