#include "game/replay/ReplayCheck.h"

#include "engine/TavixGameSounds.h"
#include "game/form/Form.h"
#include "game/form/FormProbe.h"
#include "game/form/FormStart.h"
#include "game/race/RaceState.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/PrivateGameRoot.h"

#include <filesystem>

namespace fs = std::filesystem;

TReplayCheck CheckReplay(const TReplay& replay, const std::string& gameRoot, bool recordGhost)
{
    TReplayCheck check;
    check.Name = replay.Name;
    if (replay.Steps == 0)
    {
        check.Reason = "no game";
        return check;
    }
    if (replay.Steps > kMaxReplaySteps)
    {
        check.Reason = "the replay runs past two hours of play";
        return check;
    }
    // A working directory of its own for the re-run, removed afterwards.
    TPrivateGameRoot root(gameRoot, "dravelo-check");
    if (!root.Enter() || !fs::exists("Data/data2.oil"))
    {
        check.Reason = "the game's data files cannot be found";
        return check;
    }
    TVirtualClock clock;
    TApplication app(clock);
    app.SetHeadless(true);
    {
        TForm1 form(app);
        form.Seed = 0;
        // Nobody hears a re-run: its sounds are timed and counted without a device, and its music
        // is played by name alone, never read. What a game does never hangs on what it sounds like.
        form.Sound3D = std::make_unique<TTavixSound3D>(clock, false);
        ConfigureGameSounds(*form.Sound3D);
        form.Sound3D->ReadsModules = false;
        if (!StartForm(form, TFormStart::MainMenu))
        {
            check.Reason = "the game's data files cannot be read";
            return check;
        }
        form.PlayReplay(replay, false, recordGhost);
        // A pass runs one step. The re-run stops at the game's end, when the game has been left or
        // the program told to end (no step runs after that), or once it has run every step the
        // replay names: counted in passes, so nothing the game does can keep it going.
        const int64_t start = form.FramesRun;
        auto over = [&] {
            return TFormProbe::Replays(form).Playback->Ended || form.ReplayedGameLeft() || app.IsTerminated();
        };
        for (uint32_t pass = 0; pass < replay.Steps && !over(); ++pass)
        {
            clock.Advance(TVirtualClock::kFrequency / 90);
            app.FramePass();
        }
        const TForm1::TPlayback& run = *TFormProbe::Replays(form).Playback;
        check.Score = Progress.Score;
        check.Level = Progress.Level;
        check.Kills = Race.Kills;
        check.Frames = run.Ended ? run.EndStep : static_cast<uint32_t>(form.FramesRun - start);
        check.Digest = run.EndDigest;
        const bool inputLeft = run.InputAfterEnd || run.NextInput < run.Replay.Inputs.size();
        if (!run.Ended && (form.ReplayedGameLeft() || app.IsTerminated()))
            check.Reason = "the replay's game is left before it ends";
        else if (!run.Ended)
            check.Reason = "the replay's game does not end in the step the replay names";
        else if (inputLeft)
            check.Reason = "the replay has input after its game's end";
        else if (run.EndStep != replay.Steps)
            check.Reason = "the re-run ends at another step than the replay";
        else if (check.Score != replay.Score || check.Level != replay.Level || check.Kills != replay.Kills)
            check.Reason = "the re-run reaches another score than the replay";
        else if (run.EndDigest != replay.EndDigest)
            check.Reason = "the re-run ends on another state than the replay";
        else
            check.Ok = true;
        if (check.Ok && recordGhost && TFormProbe::Ghosts(form).LastGhostPath)
            check.Ghost = TFormProbe::Ghosts(form).LastGhostPath;
        const bool raceStands = !form.ReplayedGameLeft();
        if (Shell.CurrentScreen != scrRace)
            form.LeaveScreen(Shell.CurrentScreen);
        if (raceStands)
            form.LeaveScreen(scrRace);
        TFormProbe::Replays(form).Playback.reset();
    }
    return check;
}
