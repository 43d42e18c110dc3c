#include "game/form/Form.h"

#include "engine/TavixGameSounds.h"
#include "game/Config.h"
#include "game/ExportJob.h"
#include "game/GameRandom.h"
#include "game/GoToLink.h"
#include "game/HighScores.h"
#include "game/Profiles.h"
#include "game/race/Bike.h"
#include "game/race/RaceSounds.h"
#include "game/race/RaceState.h"
#include "platform/GameFolders.h"
#include "platform/MessageBox.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowSize.h"

#include <array>
#include <chrono>
#include <utility>

namespace
{
constexpr const char* kMenuArchiveFile = "Data/data1.oil";
} // namespace

TShellState Shell;

namespace
{
TRacePhase RacePhaseOf(ScreenId id)
{
    switch (id)
    {
    case scrRace:
        return rpRacing;
    case scrCrash:
        return rpFalling;
    case scrTimesUp:
        return rpTimeUp;
    case scrRaceOver:
        return rpFinished;
    case scrGameOver:
        return rpGameOver;
    default:
        return rpStopped;
    }
}
} // namespace

void SetCurrentScreen(ScreenId id)
{
    Shell.CurrentScreen.Id = id;
    Race.Phase = RacePhaseOf(id);
}

void TForm1::MoveRaceWorld()
{
    // The tables hold every key by its default code whatever the bindings, so each action is
    // read at its default keys.
    TRaceControls& controls = Race.Controls;
    controls = {};
    for (int32_t action = 0; action < kRaceActionCount; action++)
        for (const int32_t key : RaceActionInfo(action).Defaults)
            if (key != 0)
            {
                controls.Held[static_cast<size_t>(action)] = controls.Held[static_cast<size_t>(action)] ||
                                                             Shell.KeyHeld[static_cast<size_t>(key)] != 0;
                controls.Released[static_cast<size_t>(action)] =
                    controls.Released[static_cast<size_t>(action)] ||
                    Shell.KeyReleased[static_cast<size_t>(key)] != 0;
            }
    TavixSprite1->Move(0);
    // A release the bike acted on is gone from the tables, as if it had read them itself.
    for (int32_t action = 0; action < kRaceActionCount; action++)
        if (!controls.Released[static_cast<size_t>(action)])
            for (const int32_t key : RaceActionInfo(action).Defaults)
                if (key != 0 && Shell.KeyReleased[static_cast<size_t>(key)] != 0)
                {
                    Shell.KeyReleased[static_cast<size_t>(key)] = 0;
                    Shell.KeyHeld[static_cast<size_t>(key)] = 0;
                }
    controls = {};
}

TForm1* Form1 = nullptr;

bool TForm1::CreateWindow(TApplication& application, std::string& error)
{
    application.Title = "Dravelo";
    if (!application.InitializeVideo(error))
        return false;
    // As large as the desktop allows while every picture pixel stays a whole block of screen pixels.
    constexpr TWindowSize kDrawingArea{800, 600};
    TWindowSize area = kDrawingArea;
    UsableDesktopArea(area);
    const TWindowSize size = LargestWholeMultiple(area, kDrawingArea);
    return application.CreateMainWindow("Dravelo", size.Width, size.Height, error);
}

std::unique_ptr<TArchivePrefetch> TForm1::StartReadingMenus()
{
    return std::make_unique<TArchivePrefetch>(kMenuArchiveFile);
}

TForm1::TForm1(TApplication& application) : Application(application)
{
    Form1 = this;
    Shell = TShellState{};

    TavixScreen1 = std::make_unique<TTavixScreen>(Application);
    TavixScreen1->CenterX = 400;
    TavixScreen1->CenterY = 300;
    TavixScreen1->ShowMouseCursor = false;
    TavixScreen1->Setbpp(32);
    TavixScreen1->OnFullScreenChanged = [this] { ShowDisplayMode(); };
    TavixImageList1 = std::make_unique<TTavixImageList>(TavixScreen1.get());
    GameImageList = std::make_unique<TTavixImageList>(TavixScreen1.get());
    TavixBitmapFont1 = std::make_unique<TTavixBitmapFont>();
    TavixBitmapFont1->SetTavixScreen(TavixScreen1.get());
    TavixBitmapFont1->SetTavixImageList(TavixImageList1.get());
    TavixBitmapFont1->SetTavixImageIndex(0);
    for (auto* font : {&TavixFont1, &TavixFont2, &TavixFont3, &HudFont})
    {
        *font = std::make_unique<TTavixFont>();
        (*font)->SetTavixScreen(TavixScreen1.get());
    }
    TavixGUI1 = std::make_unique<TTavixGUI>(Application);
    TavixGUI1->SetTavixScreen(TavixScreen1.get());
    TavixGUI1->TavixBitmapFont = TavixBitmapFont1.get();

    TavixTimer1 = std::make_unique<TTavixTimer>(Application);
    TavixTimer1->SetTargetFPS(90);
    TavixTimer1->SetMinFPS(10);
    TavixTimer1->SetMaxFPS(120);
    TavixTimer1->SetFPSWarningFrames(10);
    TavixTimer1->SetLossyMode(false);
    TavixTimer1->SetOnTimer([this](TTavixTimer*) { TavixTimer1Timer(); });
    TavixTimer1->Display = TavixScreen1.get();

    // No culling: the four draw-area values stay 0.
    TavixSprite1 = std::make_unique<TTavixSprite>();

    RaceTimer = std::make_unique<TSystemTimer>(Application, StepClock);
    RaceTimer->SetInterval(10);
    RaceTimer->OnTimer = [this] { RaceTimerTimer(); };
    // The finish line stops the clock without the race world knowing the form.
    StopRaceClock = [this] { RaceTimer->SetEnabled(false); };
    // Likewise the race world's sounds, which go through the form's one error path.
    PlayRaceSoundHook = [this](const std::string& name, bool once) { PlaySound(name, once); };

    TavixMusic1 = std::make_unique<TTavixMusic>();
    Sound3D = std::make_unique<TTavixSound3D>(Application.Clock());
    ConfigureGameSounds(*Sound3D);

    Application.OnKeyDown = [this](int key) { FormKeyDown(key); };
    Application.OnKeyUp = [this](int key) { FormKeyUp(key); };
    // The close button, and SIGINT and SIGTERM, which SDL turns into the same quit message.
    Application.OnClose = [this]
    {
        SaveOnExit();
        Application.Terminate();
    };
    Application.OnActivate = [this](bool active) { FormActivate(active); };
    // What a guarded step raises (a sound that cannot be loaded or played) is told here too.
    Application.OnException = [this](const std::string& text) { TellPlayer(text, Application.Title); };
    // An unplugged pad leaves the rider without controls: the race waits, as for a lost focus.
    Application.OnPadRemoved = [this] { FormActivate(false); };
    Application.Gamepad().RaceControls = []
    {
        const int screen = Shell.CurrentScreen;
        return screen == scrRace || screen == scrCrash || screen == scrPause;
    };
    Application.Gamepad().PlayersKey = [](int key) { return PlayersKeyFor(Shell.KeyBindings, key); };
    Application.InputFilter = [this](const TMessage& message) { return FilterWatchedInput(message); };
    Application.OnDispatched = [this](const TMessage& message, bool consumed)
    { RecordInput(message, consumed); };
}

TForm1::~TForm1()
{
    FormDestroy();
    Application.OnKeyDown = nullptr;
    Application.OnKeyUp = nullptr;
    Application.OnClose = nullptr;
    Application.OnActivate = nullptr;
    Application.OnException = nullptr;
    Application.OnPadRemoved = nullptr;
    Application.Gamepad().RaceControls = nullptr;
    Application.Gamepad().PlayersKey = nullptr;
    Application.InputFilter = nullptr;
    Application.OnDispatched = nullptr;
    // The race world died with the sprite engine, and the race pictures with their list.
    if (RaceImageList == GameImageList.get())
        RaceImageList = nullptr;
    Race.Player = nullptr;
    Race.LastRoadPart = nullptr;
    Race.Engine = nullptr;
    StopRaceClock = nullptr;
    PlayRaceSoundHook = nullptr;
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate()
{
    // 1. The one random generator: the harness seed, or the time.
    Randomize(Seed ? *Seed
                   : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    // 2. Option defaults, before the settings file may change them.
    Shell.FullScreenOption = false;
    Shell.FullScreenActive = false;
    Shell.MusicOn = true;
    Shell.CurrentPlayerName.clear();
    Shell.AddText.clear();
    // 3. An empty table of the best scores.
    ResetHighScores();
    // 4. The window title.
    Application.Title = "Dravelo";
    Application.SetCaption("Dravelo");
    // 5. Entry 0 keeps its initial value.
    Shell.RaceImagesPending = true;
    for (int i = 1; i < 256; ++i)
        Shell.KeyReleased[static_cast<size_t>(i)] = 0;
    // Without a window nothing is ever drawn (the server's re-run of a replay): the game's logic
    // needs the pictures' sizes alone, which their headers give without decoding them.
    TavixImageList1->ImageList.SizesOnly = !Application.Window();
    GameImageList->ImageList.SizesOnly = !Application.Window();
    // 6. The menu pictures. Without them, or without the race's archive, there is nothing to
    // play: after the message the program ends, instead of running on with a black screen.
    TArchiveLoad archives = TavixImageList1->ImageList.LoadFromFile(kMenuArchiveFile, MenuArchive.get());
    MenuArchive.reset();
    if (archives)
        archives = TImageListCollection::CheckFile("Data/data2.oil");
    if (!archives)
    {
        TellPlayer(archives.Problem);
        Application.Terminate(1);
    }
    // The menu music, which the first frame starts, is read while the display opens.
    if (TModListItem* music = Sound3D->FindModule("menumusic"))
        music->StartLoading();
    // 7. The widget layer takes the mouse and the typed characters.
    TavixGUI1->Activate();
    // 9, set ahead of 8 because the display's new device keeps to it: the menu pictures become
    // textures at their first draw, as the first screen and then each other screen draws them;
    // until then only their archive's copies are held (the first screen draws few of them).
    TavixImageList1->CreateTextures(0);
    // 8. A form without a window (tests of the game's logic) has no display to open.
    // The drawing area stays 800 x 600 whatever size the window is given: the display scales it
    // to the window, aspect kept, and maps the mouse back.
    if (SDL_Window* window = Application.Window())
    {
        TavixScreen1->SetWindow(window);
        // Without a display there is nothing to play: after the message the game ends. The rest
        // goes on as for a form without a window, which draws nothing, until the loop is left.
        if (const TProblem problem = TavixScreen1->Initialize(); problem.Happened())
            TellPlayerAndEnd(problem);
        // The logic keeps its 90 steps a second; a picture the display cannot show is not drawn.
        // Without a screen (tests, the harness) every step's picture may be looked at.
        else if (!Application.Headless())
            TavixTimer1->SetDisplayRate(TavixScreen1->RefreshRate());
    }
    // 11. The widget list the screens fill.
    ScreenGuiList = new TTavixGUIList(TavixGUI1.get());
    // 12. Smooth scaling.
    TavixScreen1->SetFiltering(true);
    // 13. The mouse pointer sprite.
    Shell.Cursor = new TCursor(TavixSprite1.get());
    // 14. Settings, profiles and scores, and the score server.
    LoadConfig();
    LoadScoreServer();
    // 15. The big system font.
    TavixFont1->SetFont("Arial", 30, fsBold);
    TavixFont1->SetColor(ARGB(255, 255, 255, 255));
    // 16. The screens count frames from here.
    Shell.FrameCounter = 0;
    // 17. Sound output.
    Sound3D->CreateAudioPaths();
    // The saved volumes are in force from the start, not only once the options are shown.
    ApplyVolumes();
    // What the textures and the first font met: the game ends before its first frame.
    TellEngineProblems();
}

void TForm1::FormShow()
{
    TavixTimer1->SetEnabled(true);
    // A module that cannot be loaded is reported and the game starts in silence: skipping the
    // logo's enter routine would leave the first screen without its picture.
    Application.Guarded(
        [this]
        {
            Sound3D->FindModule("menumusic")->Play();
            if (!Shell.MusicOn)
                Sound3D->FindModule("menumusic")->Stop();
        });
    EnterScreen(scrLogo);
}

void TForm1::FormDestroy()
{
    if (Destroyed)
        return;
    Destroyed = true;
    TavixTimer1->SetEnabled(false);
    RaceTimer->SetEnabled(false);
    Exporting.Export.reset();
    for (const char* name : {"losemusic", "gamemusic", "menumusic"})
        Sound3D->FindModule(name)->Unload();
    TavixMusic1.reset();
    // Last: the game's page opens whenever the program ends, when the installation names one.
    OpenPlayLink();
}

void TForm1::LoadConfig()
{
    PlayerProfiles = TPlayerProfiles{};
    const TConfigReadResult result =
        ::LoadConfig(UserFilePath(kConfigFileName), {Shell, HighScores, PlayerProfiles});
    // The music's 0 is the music switched off; switched on again it comes back at full volume.
    if (Shell.MusicVolume == 0)
    {
        Shell.MusicOn = false;
        Shell.MusicVolume = 100;
    }
    if (Shell.WindowWidth > 0 && Shell.WindowHeight > 0)
        TavixScreen1->SetWindowedSize(Shell.WindowWidth, Shell.WindowHeight);
    if (result.FullScreenRequested)
        TavixScreen1->ToggleFullScreen();
    // A file that could not be read may hold every profile and score: it is never overwritten.
    ConfigWritable = !result.Unreadable;
    if (result.Damaged || result.Unreadable)
        TellPlayer(ConfigDamageMessage(result));
}

void TForm1::SaveConfig()
{
    if (!ConfigWritable)
        return;
    if (TavixScreen1->Window())
        TavixScreen1->GetWindowedSize(Shell.WindowWidth, Shell.WindowHeight);
    // A replay being watched plays under its own player's name; the viewer stays the current player.
    TShellState options = Shell;
    if (Replays.Playback)
        options.CurrentPlayerName = Replays.Playback->SavedName;
    std::string error;
    if (!::SaveConfig(UserFilePath(kConfigFileName), {options, HighScores, PlayerProfiles}, error))
        TellPlayer(error);
}

void TForm1::SettleNewPictures()
{
    TavixSprite1->Move(0.00001f);
}

void TForm1::TellPlayer(const TProblem& problem)
{
    if (problem.Happened())
        ShowMessageBox(problem.Text, problem.Title.empty() ? Application.Title : problem.Title,
                       problem.Buttons);
}

void TForm1::TellPlayer(const std::string& text, const std::string& title)
{
    TellPlayer(TProblem{text, title});
}

void TForm1::TellPlayerAndEnd(const TProblem& problem)
{
    // The game may have hidden the system's pointer: the player needs it to answer.
    SDL_ShowCursor(SDL_ENABLE);
    TellPlayer(problem);
    TellPlayer(TProblem{"This application will now exit.", "Error", TMessageButtons::OkCancel});
    Application.Terminate(1);
}

void TForm1::SaveOnExit()
{
    // Options not applied are not in force: leaving by the window counts as Cancel.
    if (Shell.CurrentScreen == scrOptions || Shell.CurrentScreen == scrControls)
        RestoreOptions();
    SaveConfig();
}

bool TForm1::RaceKeysRead()
{
    const ScreenId screen = Shell.CurrentScreen;
    return screen == scrRace || screen == scrCrash || screen == scrPause;
}

int TForm1::RaceKeyOf(int key) const
{
    // A replay holds the keys as the race saw them: played back, they are taken as they are.
    static const TKeyBindings kDefaults = DefaultKeyBindings();
    return RaceKeyCode(Replays.Playback ? kDefaults : Shell.KeyBindings, key);
}

void TForm1::FormKeyDown(int key)
{
    // The one place the bindings act: the race sees the default key of the action, so a game
    // runs, and replays, the same whichever keys the player chose.
    if (RaceKeysRead())
    {
        const int action = RaceKeyOf(key);
        if (action != key && action <= 0)
            return;
        key = action;
    }
    if (key >= 0 && key < 256)
        Shell.KeyHeld[static_cast<size_t>(key)] = 1;
}

void TForm1::FormKeyUp(int key)
{
    // A release that pressed the focused button is used up: the screen it led to must not take
    // it as its own Enter (the exit dialog's "Yes").
    const bool used = TavixGUI1->TakeUsedKeyUp(key);
    const int action = RaceKeyOf(key);
    // A key let go clears what it held under both readings: it may have gone down in the race
    // and come up in a menu, or the other way round.
    for (int held : {key, action})
        if (held > 0 && held < 256)
            Shell.KeyHeld[static_cast<size_t>(held)] = 0;
    const int released = RaceKeysRead() ? action : key;
    // In the race a default key whose action moved to another key is no key at all.
    const bool unbound = released == 0 && key != 0;
    if (!used && !unbound && released >= 0 && released < 256)
        Shell.KeyReleased[static_cast<size_t>(released)] = 1;
}

void TForm1::SaveBindings()
{
    TShellState applied = Shell;
    if (Shell.CurrentScreen == scrControls || Shell.CurrentScreen == scrOptions)
    {
        applied.FullScreenOption = OptionsPage.SavedOptions.FullScreenOption;
        applied.MusicOn = OptionsPage.SavedOptions.MusicOn;
        applied.SoundVolumeLevel = OptionsPage.SavedOptions.SoundVolumeLevel;
        applied.AddText = OptionsPage.SavedOptions.AddText;
        applied.MusicVolume = OptionsPage.SavedOptions.MusicVolume;
        applied.EffectsVolume = OptionsPage.SavedOptions.EffectsVolume;
    }
    if (!ConfigWritable)
        return;
    std::string error;
    if (!::SaveConfig(UserFilePath(kConfigFileName), {applied, HighScores, PlayerProfiles}, error))
        TellPlayer(error);
}

void TForm1::FormActivate(bool active)
{
    // A race left alone would run on (and its clock down) behind another window. Only the pause
    // key or Escape resumes it, as from any pause: regaining the focus does not.
    // An attract run plays on behind another window: nobody is playing it.
    if (!active && !AttractMode.Attract &&
        (Shell.CurrentScreen == scrRace || Shell.CurrentScreen == scrCrash))
        EnterScreen(scrPause);
}

void TForm1::ShowDisplayMode()
{
    // What the display is in is what the player chose: the options, the choice the options screen
    // would go back to on Cancel, and its switch all say so.
    Shell.FullScreenOption = TavixScreen1->FullScreen;
    Shell.FullScreenActive = TavixScreen1->FullScreen;
    OptionsPage.SavedOptions.FullScreenOption = TavixScreen1->FullScreen;
    if (OptionsPage.FullScreenSwitch)
        ToggleSwitch(OptionsPage.FullScreenSwitch, Shell.FullScreenOption);
}

void TForm1::TavixTimer1Timer()
{
    if (!(ScoreSending.Sending && RunSending()))
    {
        StepAttract();
        if (Replays.Playback && Replays.Playback->Watching)
            RunWatchedFrame();
        else
            RunStep(true);
    }
    TellEngineProblems();
}

void TForm1::TellEngineProblems()
{
    // Once the game is ending, what else the frame met adds nothing the player could act on.
    if (Application.IsTerminated())
        return;
    // A sprite drawn without its pictures' list shows nothing; the player is told, and plays on.
    TellPlayer(TavixSprite1->TakeProblem());
    // A font that cannot be opened means none can: without text there is no game to play.
    for (TTavixFont* font : {TavixFont1.get(), TavixFont2.get(), TavixFont3.get(), HudFont.get()})
        if (const TProblem problem = font->TakeProblem(); problem.Happened())
            return TellPlayerAndEnd(problem);
    if (const TProblem problem = TavixBitmapFont1->TakeProblem(); problem.Happened())
        return TellPlayerAndEnd(problem);
    // A picture that cannot become a texture would leave a screen without it.
    for (TTavixImageList* list : {TavixImageList1.get(), GameImageList.get()})
        if (const TProblem problem = list->TakeProblem(); problem.Happened())
        {
            TellPlayer(problem);
            return Application.Terminate(1);
        }
}

void TForm1::RunStep(bool drawn)
{
    if (Replays.Playback)
        DeliverReplayInputs();
    ++FramesRun;
    StepClock.Advance(TVirtualClock::kFrequency / 90);
    RaceTimer->FireDue();
    if (Shell.MusicOn)
        TavixMusic1->UpdateSongs();
    // A step that is not shown makes no frame (and one the timer does not show makes none
    // already).
    const TFrameRenderer renderer = TavixScreen1->FrameRenderer();
    if (!drawn)
        TavixScreen1->UseRenderer(frNone);
    // Nothing of a frame that draws nothing reaches a device: its sprites need not be drawn.
    TavixSprite1->Unseen = TavixScreen1->DrawsNothing();
    const int before = Shell.CurrentScreen;
    RunScreenFrame(Shell.CurrentScreen);
    TavixScreen1->UseRenderer(renderer);
    TavixSprite1->Unseen = false;
    RumbleOnHurt(before);
    StepExport();
    // Steps a watched replay runs only to reach another step are no part of what the menu sees, nor
    // heard.
    if (!(Replays.Playback && Replays.Playback->Viewer.Quiet))
    {
        CheckAttractEnd();
        CountMenuIdle();
        // Like the rumble, the engine and the siren follow what the step left and feed nothing back.
        if (Sound3D)
            Application.Guarded([this] { StepRaceSounds(*Sound3D); });
    }
    // A watched game stays on its score until the score has shown, then goes back to the table; a
    // game that was left without its end has nothing more to show.
    // Steps run only to reach another step, or to learn the replay, show nothing of its end.
    if (Replays.Playback && Replays.Playback->Watching && !Replays.Playback->Viewer.Quiet &&
        ((Shell.CurrentScreen == scrYourScore && RaceDialogs.NextButton && RaceDialogs.NextButton->Visible) ||
         ReplayedGameLeft()))
    {
        if (const auto watchEnded = std::exchange(WatchEnded, nullptr))
            watchEnded(Replays.Playback->Replay,
                       Replays.Playback->Ended &&
                           Replays.Playback->EndStep == Replays.Playback->Replay.Steps &&
                           Replays.Playback->EndDigest == Replays.Playback->Replay.EndDigest);
        StopWatching();
    }
}

void TForm1::RumbleOnHurt(int screenBefore)
{
    // Read only after the frame, so the race itself never depends on whether a pad is there.
    const TPlayer* bike = Race.Player;
    const int32_t health = bike ? bike->Health : 0;
    if (bike && Shell.CurrentScreen == scrCrash && screenBefore != scrCrash)
        Application.Gamepad().Rumble(1.0, 400);
    else if (bike && bike == Rumble.RumbleBike && health < Rumble.RumbleHealth)
        Application.Gamepad().Rumble(0.5, 150);
    Rumble.RumbleBike = bike;
    Rumble.RumbleHealth = health;
}

const TForm1::TScreenRoutines* TForm1::Routines(int id)
{
    if (id < 0 || id >= kScreenIdCount)
        return nullptr;
    return &ScreenTable()[static_cast<size_t>(id)];
}

void TForm1::HoldPicturesFor(int id)
{
    // The race lets every texture of the menus' archive go: those it draws (the dialogs over it,
    // the pointer) are made again at their next draw, from the archive's copy.
    if (id == scrRace)
        TavixImageList1->DropTextures(0);
    else if ((id == scrMainMenu || id == scrHighScores) && !Shell.RaceImagesPending && !Race.Player &&
             !(Replays.Playback && Replays.Playback->Viewer.Restarting))
    {
        GameImageList->ImageList.Clear();
        if (RaceImageList == GameImageList.get())
            RaceImageList = nullptr;
        Shell.RaceImagesPending = true;
    }
}

void TForm1::EnterScreen(int id)
{
    if (id == scrRace && Replays.Playback && Replays.Playback->Watching)
        NoteLevelStart();
    HoldPicturesFor(id);
    if (Menus.LastLeftScreen >= 0 && Menus.LastLeftScreen < kScreenIdCount)
        Menus.FocusMemory[static_cast<size_t>(Menus.LastLeftScreen)] = {Menus.LastLeftFocus, id};
    Menus.EnteredFrom = Menus.LastLeftScreen;
    Menus.LastLeftScreen = -1;
    if (const auto* r = Routines(id); r && r->Enter)
        (this->*(r->Enter))();
}

void TForm1::RunScreenFrame(int id)
{
    if (const auto* r = Routines(id); r && r->Frame)
        (this->*(r->Frame))();
}

void TForm1::LeaveScreen(int id)
{
    // What the next screen entered will file as this one's way back (EnterScreen).
    const TTavixGUIComponent* focus = TavixGUI1->FocusedComponent();
    Menus.LastLeftScreen = id;
    Menus.LastLeftFocus = focus ? focus->Label : "";
    if (const auto* r = Routines(id); r && r->Leave)
        (this->*(r->Leave))();
}
