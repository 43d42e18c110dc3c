// Recording every game, watching a replay and re-running one headless.
#include "game/GameRandom.h"
#include "game/form/Form.h"
#include "game/race/DailyRoad.h"
#include "game/race/RaceState.h"
#include "platform/VirtualKeys.h"

#include <zlib.h>

#include <cstring>

namespace
{
constexpr size_t kMaxInputWhileSending = 256;

// Only what can change the game goes into a replay: not the window's close or device messages.
bool IsPlayerInput(const TMessage& message)
{
    return IsReplayedInput(message.Kind);
}

template <typename T> void Mix(uLong& crc, const T& value)
{
    crc = crc32(crc, reinterpret_cast<const Bytef*>(&value), sizeof(value));
}

// The state a re-run must reach: the generator, the game's progress and clock, and where every
// sprite of the world stands (the pointer follows the real mouse, so it stays out).
uint32_t GameStateDigest(const TTavixSprite& engine)
{
    uLong crc = crc32(0, nullptr, 0);
    Mix(crc, GetRandomState());
    Mix(crc, Progress.Level);
    Mix(crc, Progress.Lives);
    Mix(crc, Progress.Score);
    Mix(crc, Race.Kills);
    Mix(crc, Clock.ClockMinutes);
    Mix(crc, Clock.ClockSeconds);
    Mix(crc, Clock.ClockHundredths);
    for (const TSprite* sprite : engine.SpriteList())
    {
        if (sprite->IsDead || sprite->Name == "cursor")
            continue;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(sprite->Name.data()),
                    static_cast<uInt>(sprite->Name.size()));
        Mix(crc, sprite->X);
        Mix(crc, sprite->Y);
    }
    return static_cast<uint32_t>(crc);
}
} // namespace

void TForm1::BeginRecording()
{
    Replays.Recording.emplace();
    Replays.Recording->Name = Shell.CurrentPlayerName;
    Replays.Recording->RandomState = GetRandomState();
    // The road the game is played on: the checker lays the same one.
    Replays.Recording->PlayMode = RoadGenerator.Daily() ? TPlayMode::Daily : TPlayMode::Classic;
    Replays.Recording->Day = RoadGenerator.Daily() ? static_cast<uint32_t>(RoadGenerator.Day()) : 0;
    for (int key = 0; key < 256; ++key)
        if (Shell.KeyHeld[static_cast<size_t>(key)] != 0)
            Replays.Recording->HeldKeys.push_back(static_cast<uint8_t>(key));
    Replays.RecordingStartStep = FramesRun;
    // Where the pointer stands when the game starts, as a move before its first step: the widgets
    // of the race's screens find it there in a re-run as well.
    Replays.Recording->Inputs.push_back(
        {0, {TMessageKind::MouseMove, 0, Application.MouseX, Application.MouseY}});
}

void TForm1::RecordInput(const TMessage& message, bool consumed)
{
    // The message that started the game (the click on the start button) is not part of it.
    if (!Replays.Recording || !Replays.RecordingWhenDispatched || !IsPlayerInput(message) ||
        message.TakenByWindow)
        return;
    // The widgets take a mouse move only every so often; a replay keeps the ones they took.
    if (message.Kind == TMessageKind::MouseMove && !consumed)
        return;
    // A race key is kept as the race saw it, so the replay runs the same under any bindings.
    TMessage kept = message;
    if ((message.Kind == TMessageKind::KeyDown || message.Kind == TMessageKind::KeyUp) && RaceKeysRead())
    {
        kept.Key = RaceKeyOf(message.Key);
        if (kept.Key <= 0 && message.Key > 0)
            return;
    }
    Replays.Recording->Inputs.push_back(
        {static_cast<uint32_t>(FramesRun - Replays.RecordingStartStep), kept});
}

void TForm1::EndOfGame()
{
    const uint32_t digest = GameStateDigest(*TavixSprite1);
    if (Replays.Recording)
    {
        // The name as the score goes out: the end of a game takes trailing "%" off it.
        Replays.Recording->Name = Shell.CurrentPlayerName;
        Replays.Recording->Steps = static_cast<uint32_t>(FramesRun - Replays.RecordingStartStep);
        Replays.Recording->Score = Progress.Score;
        Replays.Recording->Level = Progress.Level;
        Replays.Recording->Kills = Race.Kills;
        Replays.Recording->EndDigest = digest;
        Replays.LastReplay = std::move(Replays.Recording);
        Replays.Recording.reset();
    }
    if (Replays.Playback && !Replays.Playback->Ended)
    {
        Replays.Playback->Ended = true;
        Replays.Playback->EndStep = static_cast<uint32_t>(FramesRun - Replays.Playback->StartStep);
        Replays.Playback->EndDigest = digest;
    }
    EndGhostRecording();
}

void TForm1::PlayReplay(const TReplay& replay, bool watching, bool recordGhost)
{
    Replays.Recording.reset();
    if (Shell.CurrentScreen != scrMainMenu)
    {
        LeaveScreen(Shell.CurrentScreen);
        if (!Menus.MenuLights[0])
            CreateMenuLights();
        EnterScreen(scrMainMenu);
    }
    Replays.Playback.emplace();
    Replays.Playback->Replay = replay;
    Replays.Playback->Watching = watching;
    Replays.Playback->RecordGhost = recordGhost;
    Replays.Playback->SavedName = Shell.CurrentPlayerName;
    StartReplayedGame();
    if (watching)
        OpenViewer();
}

void TForm1::StartReplayedGame()
{
    const TReplay& replay = Replays.Playback->Replay;
    Shell.CurrentPlayerName = replay.Name;
    Shell.KeyHeld.fill(0);
    for (uint8_t key : replay.HeldKeys)
        Shell.KeyHeld[key] = 1;
    TavixGUI1->ThrottleMouseMoves = false;
    SetRandomState(replay.RandomState);
    Replays.Playback->StartStep = FramesRun;
    StartGame(replay.PlayMode == TPlayMode::Daily ? std::optional<int32_t>(static_cast<int32_t>(replay.Day))
                                                  : std::nullopt,
              replay.StartLevel);
}

bool TForm1::ReplayedGameLeft() const
{
    return Replays.Playback && !Replays.Playback->Ended && !IsGameScreen(Shell.CurrentScreen);
}

void TForm1::DeliverReplayInputs()
{
    const auto step = static_cast<uint64_t>(FramesRun - Replays.Playback->StartStep);
    const auto& inputs = Replays.Playback->Replay.Inputs;
    while (Replays.Playback && Replays.Playback->NextInput < inputs.size() &&
           inputs[Replays.Playback->NextInput].Step <= step)
    {
        // Once its game has ended, or has been left, a replay has no more say: what it still holds
        // is not delivered, and tells that the replay is not one game.
        if (Replays.Playback->Ended || ReplayedGameLeft())
        {
            Replays.Playback->InputAfterEnd = true;
            return;
        }
        TMessage message = inputs[Replays.Playback->NextInput++].Message;
        Application.ReplayingInput = true;
        Replays.Playback->Viewer.Delivering = true;
        Application.DispatchReplayed(message);
        if (Replays.Playback)
            Replays.Playback->Viewer.Delivering = false;
        Application.ReplayingInput = false;
    }
}

bool TForm1::FilterWatchedInput(const TMessage& message)
{
    Replays.RecordingWhenDispatched = Replays.Recording.has_value();
    if (FilterAttractInput(message))
        return true;
    // The player acts on what the exchange's end shows, so the input waits for it (as it waited
    // in the window's queue while the game was busy); a flood of pointer moves is not kept.
    if (ScoreSending.Sending && IsPlayerInput(message))
    {
        if (ScoreSending.InputWhileSending.size() < kMaxInputWhileSending)
            ScoreSending.InputWhileSending.push_back(message);
        return true;
    }
    if (!Replays.Playback || !Replays.Playback->Watching || !IsPlayerInput(message))
        return false;
    ViewerInput(message);
    return true;
}

void TForm1::StopWatching()
{
    // A best run shown by the attract mode gives the main menu back, not the table.
    if (AttractMode.Attract)
        return StopAttract();
    if (!Replays.Playback)
        return;
    // A game left to the menu has taken its race down and put the menu's lights up already.
    const bool left = TearDownWatchedGame();
    for (const char* module : {"gamemusic", "losemusic"})
        Application.Guarded([&] { Sound3D->FindModule(module)->Stop(); });
    if (Shell.MusicOn)
        Application.Guarded([&] { Sound3D->FindModule("menumusic")->Play(); });
    Shell.CurrentPlayerName = Replays.Playback->SavedName;
    Shell.KeyHeld.fill(0);
    TavixGUI1->ThrottleMouseMoves = true;
    TavixScreen1->OnEndScene = nullptr;
    // An export already started goes on without the viewer; its band shows over the next race.
    ExportVideo = nullptr;
    Replays.Playback.reset();
    if (!left)
        CreateMenuLights();
    EnterScreen(scrHighScores);
}
