#pragma once

#include "engine/TavixBitmapFont.h"
#include "engine/TavixFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixHudLayout.h"
#include "engine/TavixImageList.h"
#include "engine/TavixMusic.h"
#include "engine/TavixScreen.h"
#include "engine/TavixSound3D.h"
#include "engine/TavixSprite.h"
#include "engine/TavixTimer.h"
#include "game/Profiles.h"
#include "game/ScoreClient.h"
#include "game/TodaysRuns.h"
#include "game/form/PictureSprites.h"
#include "game/form/ReplayViewer.h"
#include "game/form/ScreenIds.h"
#include "game/form/Shell.h"
#include "game/race/Coach.h"
#include "game/race/Ghost.h"
#include "game/replay/ReplayFile.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TExportJob;
class TAutopilot;
class TLight;
class TPlayer;
class TChooseLine;
class TTavixButton;
class TTavixEdit;
class TTavixScrollBar;
class TTavixImageList;

// The main form: owns every engine component, starts and stops them in a fixed order,
// turns key events into the key tables and runs the screen state machine.
class TForm1
{
public:
    explicit TForm1(TApplication& application);
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Creates the main window as the form describes it: "Dravelo", an 800 x 600 drawing
    // area, centred. False with the reason when there is no usable display.
    static bool CreateWindow(TApplication& application, std::string& error);
    // Starts reading the menu archive on a thread of its own, so that it overlaps opening the window
    // and its display; FormCreate takes it from MenuArchive. Call it in the game root.
    static std::unique_ptr<TArchivePrefetch> StartReadingMenus();

    void FormCreate();
    void FormShow();
    void FormDestroy();
    // The window lost (false) or regained (true) the player: a running race pauses.
    void FormActivate(bool active);
    void TavixTimer1Timer();
    // What the engine met during a frame and kept for the form, as a frame cannot return it (a font
    // that cannot be opened, a picture that cannot become a texture, a sprite without its pictures'
    // list), told to the player; called
    // after every frame and at the end of FormCreate.
    void TellEngineProblems();
    // One logic step: the race clock's ticks that fall due, then the current screen's frame,
    // drawn or not.
    void RunStep(bool drawn);
    // The one place that shows the player what went wrong (and how a score exchange went): what the
    // engine, the settings, the replays and the score client return goes through here, as a message
    // box over the game window (recorded when headless). Nothing, when nothing happened.
    void TellPlayer(const TProblem& problem);
    void TellPlayer(const std::string& text, const std::string& title = "Error");
    // What the game cannot go on from (no display, no font to write with): the problem, then "This
    // application will now exit.", and the game ends with exit code 1.
    void TellPlayerAndEnd(const TProblem& problem);

    void EnterScreen(int id);
    void RunScreenFrame(int id);
    void LeaveScreen(int id);

    TApplication& Application;

    // Components. The display comes first: everything that holds textures goes before it.
    std::unique_ptr<TTavixScreen> TavixScreen1;
    std::unique_ptr<TTavixImageList> TavixImageList1;
    std::unique_ptr<TTavixImageList> GameImageList;
    std::unique_ptr<TTavixBitmapFont> TavixBitmapFont1;
    std::unique_ptr<TTavixFont> TavixFont1;
    std::unique_ptr<TTavixFont> TavixFont2;
    std::unique_ptr<TTavixFont> TavixFont3;
    // The race HUD's big figures.
    std::unique_ptr<TTavixFont> HudFont;
    std::unique_ptr<TTavixGUI> TavixGUI1;
    // The widgets of the current screen; TavixGUI1 owns the list.
    TTavixGUIList* ScreenGuiList = nullptr;
    std::unique_ptr<TTavixTimer> TavixTimer1;
    std::unique_ptr<TTavixSprite> TavixSprite1;
    // The time of the logic steps: 1/90 s per step, whatever the wall clock does. The race clock
    // runs on it, so a replay counts down exactly as the game it was recorded from.
    TVirtualClock StepClock;
    std::unique_ptr<TSystemTimer> RaceTimer;
    std::unique_ptr<TTavixMusic> TavixMusic1;
    std::unique_ptr<TTavixSound3D> Sound3D;

    // The menu archive being read since before the window opened, when StartReadingMenus was used.
    std::unique_ptr<TArchivePrefetch> MenuArchive;
    // When set, FormCreate seeds the random generator with it instead of the time.
    std::optional<uint64_t> Seed;
    // When set, the day (days since 1970-01-01) the game takes for today instead of the clock's UTC
    // date: the harness rides today's road of any day.
    std::optional<int32_t> Today;
    int32_t TodaysDay() const;
    // Frames run since start (the harness's frame numbers).
    int64_t FramesRun = 0;

    // What the tests, the harness and the benchmark drive directly, as the player's clicks or the
    // game's own flow would. (The state behind the screens is the form's own: TFormProbe.)
    // Creates the two lights of the menus (after the logo, a quit race and a finished game).
    void CreateMenuLights();
    void ChangeScreen(ScreenId from, ScreenId to, const char* sound);
    void NextHelpPage();
    void PreviousHelpPage();
    void ApplyOptions();
    void CancelOptions();
    // Puts the player's volumes (and the mute of M) into the sound component.
    void ApplyVolumes();
    struct TPointerWatch
    {
        int X = 0;
        int Y = 0;
        int32_t StillFrames = 0;
    };
    static constexpr int32_t kPointerShownFrames = 180;
    // The race flow. A game on a day's road (today's road) when a day is given, else a classic one;
    // a classic game started above level 1 is a practice game.
    void StartGame(std::optional<int32_t> day = std::nullopt, int32_t startLevel = 1);
    void LoadRaceImages();
    void RaceTimerTimer();
    // "P or Escape to go on", with the key the pause has now.
    std::string PauseHint() const;
    // True while the exchange runs; once it has ended, tells a failed connection and lets the
    // waiting input through.
    bool RunSending();
    // The frame that stays while the exchange runs, and while its failure is being told.
    void DrawSendingFrame(const char* text = "Sending...");
    void QuitRace();

    // Replays: every game from the start button to its end is recorded; a replay is played
    // again by watching it or re-running it headless.
    struct TPlayback
    {
        TReplay Replay;
        size_t NextInput = 0;
        int64_t StartStep = 0;
        // Watching in the game; otherwise a re-run that only needs the result.
        bool Watching = false;
        // The bar, the speed, the pause and the seeks while watching.
        TReplayViewer Viewer;
        // The bar's two sizes of type, made when watching begins.
        std::unique_ptr<TTavixFont> BarFont;
        std::unique_ptr<TTavixFont> LegendFont;
        std::string SavedName;
        bool Ended = false;
        uint32_t EndStep = 0;
        uint32_t EndDigest = 0;
        // Some of the replay's input was due after its game had ended or been left.
        bool InputAfterEnd = false;
        // A re-run that records the path of a game on today's road, for its ghost.
        bool RecordGhost = false;
    };
    // Starts a game that plays the replay's inputs instead of the player's, from the main menu.
    void PlayReplay(const TReplay& replay, bool watching, bool recordGhost = false);
    // Leaves a watched replay for the main menu, wherever it stands.
    void StopWatching();
    // The steps a watched replay has run, counted from its first.
    uint32_t WatchedStep() const;
    // The viewer's controls as the keys and the timeline reach them: the step to show (by the next
    // frame), the speed (an index of kViewerSpeedQuarters), the pause.
    void SeekReplay(uint32_t step);
    void SetReplaySpeed(size_t speedIndex);
    void ToggleReplayPause();
    // Called (then forgotten) once a watched replay has shown its score, before the table: the
    // replay, and whether the game ended in the very step and state the replay recorded.
    std::function<void(const TReplay& replay, bool endedAsRecorded)> WatchEnded;
    // The replayed game was left before its end (quit to the menu): it will never end.
    bool ReplayedGameLeft() const;
    // Makes another run's replay the ghost of the next game on today's road, once it checks out
    // (GhostCheckProgram re-runs it): empty, or why it cannot ride.
    std::string UseGhostReplay(const std::string& replayBytes);
    // The game's own program, which re-runs a ghost's replay in a process of its own.
    std::string GhostCheckProgram;
    // The ghost's lead in steps at the bike's place, while one rides the race.
    std::optional<int32_t> GhostGap() const;

    // The attract mode: after a while on the main menu without input the game plays a run by
    // itself, one of the table's best runs or else a demo ridden by the game's own rider, until
    // a key, a click or a pad button (or the run's end) brings the main menu back as it was.
    // Nothing of it is kept: no table entry, no replay, no setting.
    struct TAttract
    {
        TAttract();
        ~TAttract();
        // A demo ridden by the rider on a fresh seed; otherwise a best run watched as a replay.
        bool Demo = false;
        std::string Title;
        std::unique_ptr<TAutopilot> Rider;
        std::unique_ptr<TTavixFont> TitleFont;
        std::unique_ptr<TTavixFont> HintFont;
        // The main menu's focus and the generator as the attract run found them.
        std::string MenuFocus;
        std::array<uint32_t, 4> RandomState{};
    };

    // What the race screens show of the race beyond its sprites: the lives figure blinks
    // through a fall and a while after it, and the distance gauge measures from where the
    // finish line stood at the start.
    struct TRaceView
    {
        int32_t LivesBlink = 0;
        // Why the rider fell (or the bike was put back), shown for as long as the fall lasts.
        int32_t BannerCause = 0;
        int32_t BannerFrames = 0;
        // Counts the frames the markers of cars from behind were drawn, for the police's flash.
        int32_t MarkerBlink = 0;
        const TSprite* FinishLine = nullptr;
        double FinishDistance = 0;
        // The screen a pause or the quit dialog came from, and goes back to: the race, or the
        // fall, which then goes on where it stood.
        ScreenId PausedFrom = scrRace;
    };

private:
    void FormKeyDown(int key);
    void FormKeyUp(int key);
    // A short rumble of the pads when the bike was hit or fell in the frame just run.
    void RumbleOnHurt(int screenBefore);
    // The display's mode as the game's options show it, after the display changed it by itself
    // (F11, Alt+Enter, a refused full screen).
    void ShowDisplayMode();

    // Config.cfg in the working directory; a damaged file or a failed write is shown, and the
    // game goes on with what it has.
    void LoadConfig();
    void SaveConfig();
    // Every way out that is not the exit dialog (the window's close button, SIGINT, SIGTERM).
    void SaveOnExit();
    // False once Config.cfg was found but could not be read: saving would overwrite it.
    bool ConfigWritable = true;
    // With once set, a sound already heard is not started again.
    void PlaySound(const std::string& name, bool once = false);

    // Shared by the menu screens.
    void BeginButtons();
    // Button images come from the menu images unless another list is given (the in-race dialogs).
    TTavixButton* MakeButton(const std::string& imageName, int32_t x, int32_t y,
                             std::function<void()> onClick, TTavixImageList* images = nullptr);
    // True when the focus went back where the player left this screen (see TMenus::FocusMemory).
    bool EndButtons();
    // Gives the focus to the screen's focusable widget of that label, when there is one.
    bool FocusLabelled(const std::string& label);
    bool TakeReleasedKey(int key);
    void ClearReleasedKeys();
    void BeginMenuFrame(const char* background, int32_t tile);
    // Every menu screen's frame in one order: the backdrop (a picture's tile, or none), the dead
    // sprites cleared, the sprites moved, then drawn; the screen then draws its buttons and what it
    // adds, and ends the frame with EndMenuFrame (the pointer).
    void BeginScreenFrame(const char* background, int32_t tile);
    // A dialog page's frame up to its own drawing: BeginScreenFrame over "undermenu", then the
    // buttons.
    void BeginDialogFrame(int32_t tile = 0);
    void EndMenuFrame();
    void KillPicture(TMenuScreen*& picture);
    void ShowMenuLights(bool visible);
    void RebuildEditFont(int32_t size);
    // The bitmap font is rebuilt for the edit at fontSize, or smaller where the longest text
    // would not fit the edit's picture.
    TTavixEdit* MakeEdit(const std::string& imageName, int32_t x, int32_t y, int32_t fontSize);
    void FitEditFont(TTavixEdit& edit, int32_t size);
    void BlinkCaret();
    void EraseOnReleasedBackspace();
    void SetButtonAllowed(TTavixButton* button, bool allowed);
    void DrawGreyedButton(TTavixButton* button, const std::string& imageName);
    // Runs a web-page opener; when no page opens, the player is told why in a message box.
    void ShowWhyNotOpened(bool (*open)(std::string* error));
    // Once a screen has made its pictures: every sprite takes one step of its own with a count that
    // moves nothing by time (the pointer goes to the mouse, the lights and pictures take their first
    // pattern), so the screen's first frame shows them where they stand.
    void SettleNewPictures();
    void DrawCentered(int32_t x, int32_t y, const std::string& text);
    void DrawCentered(TTavixFont& font, int32_t x, int32_t y, const std::string& text);

    // Menu screens.
    void EnterLogo();
    void RunLogo();
    void LeaveLogo();
    void EnterMainMenu();
    void RunMainMenu();
    void LeaveMainMenu();
    void EnterHelp();
    void RunHelp();
    void LeaveHelp();
    // The first help page's key caps, each with the name of the key its action has now.
    void DrawHelpKeys();
    void DrawKeycap(int32_t x, int32_t y, const std::string& name, int32_t& width);
    void EnterOptions();
    void RunOptions();
    void LeaveOptions();
    void RestoreOptions();
    // The volume a slider's position stands for, and the position that shows a volume.
    static int32_t SliderVolume(int32_t position);
    static int32_t SliderPosition(int32_t volume);
    // Moves a slider by one step, with the click of its arrow.
    void StepSlider(TTavixScrollBar* slider, int32_t step);
    // The music as its slider or switch has it: playing when on, "menumusic" started or stopped.
    void SetMusicOn(bool on);
    // Shows the pointer for a while after the mouse moved during a race, and hides it otherwise.
    void ShowPointerWhileMoved();
    void ToggleSwitch(TTavixButton* button, bool on);
    // An on/off switch of the options page, showing "on" as given.
    TTavixButton* MakeSwitch(int32_t x, int32_t y, const std::string& label, bool on,
                             std::function<void()> onClick);
    // Whether the current screen reads the race's keys (race, fall, pause): there a key means
    // its action, and the race sees the action's default key (RaceKeyOf).
    static bool RaceKeysRead();
    int RaceKeyOf(int key) const;
    // The Controls page, reached from the options.
    void EnterControls();
    void RunControls();
    void LeaveControls();
    void StartBinding(int32_t action);
    void FinishBinding(const std::string& message);
    void DrawControlsTable();
    // What the Controls page shows in its pad column for an action.
    std::string ControlsPadText(int32_t action) const;
    // Writes Config.cfg with the bindings and the options as they were applied, not as the
    // options screen shows them before "Apply".
    void SaveBindings();
    void EnterExitGame();
    void RunExitGame();
    void LeaveExitGame();
    void QuitGame();
    void EnterClearHighScores();
    void RunClearHighScores();
    void LeaveClearHighScores();
    // Profile screens.
    void EnterNewPlayer();
    void RunNewPlayer();
    void LeaveNewPlayer();
    void CreateFirstPlayer();
    void EnterAddPlayer();
    void RunAddPlayer();
    void LeaveAddPlayer();
    void AddPlayer();
    void EnterChangePlayer();
    void RunChangePlayer();
    void LeaveChangePlayer();
    void ChangePlayerUp(bool byKey);
    void ChangePlayerDown(bool byKey);
    void ChangePlayerSelect(bool byKey);
    void ChangePlayerBack();
    void EnterDeletePlayer();
    void RunDeletePlayer();
    void LeaveDeletePlayer();
    void DeletePlayer();
    void EnterHighScores();
    void RunHighScores();
    void LeaveHighScores();
    void DrawHighScores();
    // "Start game": straight into level 1, or, once the current profile has reached a later level,
    // the choice between level 1 and a practice game from there.
    void ChooseStart();
    void EnterStartGame();
    void RunStartGame();
    void LeaveStartGame();
    // The current profile (null without one), and the level it may practise from (1: none).
    TGamePlayer* CurrentProfile();
    int32_t PracticeLevel();
    // The coach of a profile's first races (RaceCoach), stepped and drawn over the race and the fall.
    void StartCoach();
    void RunCoach();
    TCoachView CoachView() const;
    void SaveSeenHints();
    // A level reached in a played game (never a watched, re-run or demo one) is the profile's to keep.
    void NoteLevelReached();
    // Holds the textures of one archive at a time where the other is not drawn: before a race the
    // menus' screen-sized pictures go (made again when a menu draws them), and when a menu comes back
    // after a game the race's pictures go (read again, behind the loading picture, at the next race).
    void HoldPicturesFor(int id);
    void SwitchMusic(const char* from, const char* to);
    void EnterRace();
    void RunRace();
    // One step of the race world, its bike driven by the key tables as they stand.
    void MoveRaceWorld();
    void LeaveRace();
    void RunStartCountdown();
    void DrawRaceStatus();
    // The time left and the way to the finish, on the HUD panel.
    void DrawRaceGauges();
    void DrawFallBanner();
    void DrawHudCell(const HudLayout::TBox& box, uint32_t argb);
    void DrawTimeLeftBars();
    void DrawFloatingLabels();
    void DrawBehindMarkers();
    void RunFinishCountdown();
    bool EnterQuitOrPauseOnKey();
    void ResetWrongWay();
    void PutBikeOnRoute(int32_t lane, int32_t point);
    void EnterPause();
    void DrawRaceWithoutStartWords();
    void RunPause();
    void LeavePause();
    void EnterCrash();
    void RunCrash();
    void LeaveCrash();
    void AnimateFall();
    void ReturnFromCrash();
    void EnterTimesUp();
    void RunTimesUp();
    void LeaveTimesUp();
    void EnterRaceOver();
    void RunRaceOver();
    void LeaveRaceOver();
    void NextLevel();
    void EnterGameOver();
    void RunGameOver();
    void LeaveGameOver();
    void DrawRaceDialog();
    // Where a game that ended by time-out or game over goes once its own screen is done.
    void ShowFinalScore(ScreenId from);
    // The end of a game: the score, the question whether to send it, the table.
    void EnterYourScore();
    void RunYourScore();
    void LeaveYourScore();
    void EnterSendScore();
    void RunSendScore();
    void LeaveSendScore();
    void BeginScoreDialog(ScreenId id);
    void EndScoreDialog(const char* image, const char* name);
    // "b_yes1" and "b_no1" (and "bro_next" for a score of 0, which is not offered): tear the race
    // down, enter the score, and send it when asked.
    void FinishGame(bool send, ScreenId from = scrSendScore);
    void SendScore();
    void EnterQuitRace();
    void RunQuitRace();
    void LeaveQuitRace();
    void ResumeRace(const char* sound);
    // Out of a pause or the quit dialog: the screen it came from, and the clock as it ran there.
    void ReturnToPausedRace();
    void KillGamePicture();
    // The replay viewer (ReplayViewer.cpp). Opens a replay for watching under a title (empty:
    // "Replay of NAME").
    void WatchReplay(const TReplay& replay, const std::string& title);
    // Set by whoever can export a run as a video: the bar then offers "Export video".
    std::function<void()> ExportVideo;
    // A frame of a watched replay: a seek, its steps at the viewer's speed, or the frame held.
    void RunWatchedFrame();
    // The player's input while a replay is watched; it never reaches the replay's game.
    void ViewerInput(const TMessage& message);
    // From the main menu: the replay's player, its held keys and generator, and its game started.
    void StartReplayedGame();
    // Watching begins: the bar's type and its place over every frame, the survey of the run.
    void OpenViewer();
    void SurveyWatchedReplay();
    // A level of the watched replay begins (the race is about to be built): the survey notes it.
    void NoteLevelStart();
    // Takes the game back to the beginning of a level the survey noted; false, with the replay
    // started again from its first step, when what stands does not allow it.
    bool RestoreLevelStart(const TLevelStart& start);
    // Takes the watched game down as leaving the watch does; true when it had been left to the menu.
    bool TearDownWatchedGame();
    // From the main menu, the watched replay from its first step.
    void StartWatchedAgain();
    void RestartWatchedReplay();
    void GoToStep(uint32_t step, bool drawn);
    void RunShownStep(bool drawn);
    void SkipRecordedPause();
    void ShowHeldFrame(bool drawn);
    void DrawViewerBar();
    void BeginRecording();
    // The game ended (game over or time-out): the recording, or the re-run, is complete.
    void EndOfGame();
    void DeliverReplayInputs();
    bool FilterWatchedInput(const TMessage& message);
    void RecordInput(const TMessage& message, bool consumed);

    // Ghosts on today's road (Ghosts): the player's own path is recorded step by step, and a
    // recorded path may ride beside them.
    void StartGhosts(std::optional<int32_t> day);
    // The race is built: both paths begin their level.
    void StartGhostLevel();
    // A step of the race ran (the world moved).
    void StepGhosts();
    void EndGhostRecording();
    void DrawGhost();
    void DrawGhostGap();
    // The day's own small table beside the classic one on the high-score screen.
    void ReadTodaysTable();
    void DrawTodaysTable();
    // Its rows' "Watch", and "Race the leader" under it.
    void MakeTodaysButtons();
    // Downloads the day's leader's replay from the score server, checks it as the server does
    // and starts today's road with its ghost, or without one after a message saying why.
    void RaceTheLeader();
    void CountMenuIdle();
    void StartAttract();
    void StopAttract();
    // Before a frame's steps: the demo's rider decides and presses its keys.
    void StepAttract();
    // After a step: a run whose game has ended or been left gives the main menu back.
    void CheckAttractEnd();
    // True when the message is taken by the attract mode (it ends the run, or a run is playing).
    bool FilterAttractInput(const TMessage& message);
    void DrawAttractTitle();

    // The viewer's "Export video": the watched run written by dravelo-export into the user's
    // videos folder while the game goes on, its progress in a band over the race and its outcome
    // shown for a while after. A job still running when the game ends is stopped.
    void StartExport();
    void StepExport();
    void DrawExportProgress();
    // The tests, the harness's state line and the benchmark reach this state through TFormProbe.
    friend struct TFormProbe;

    // What the menu screens share: the current menu screen's picture (and a dialog's over it),
    // the two lights, the edit of a screen that has one and its caret, and the way back of the
    // focus.
    struct TFocusMemory
    {
        std::string Label;
        int LeftFor = -1;
    };
    struct TMenus
    {
        TMenuScreen* MenuPicture = nullptr;
        TMenuScreen* DialogPicture = nullptr;
        std::array<TLight*, 2> MenuLights{};
        TTavixEdit* MenuEdit = nullptr;
        int32_t CaretTicks = 0;
        // Where the focus stood on a screen when the player left it, and for which screen: coming
        // back from that one (Back, Escape, pad B) puts the focus there again.
        std::array<TFocusMemory, kScreenIdCount> FocusMemory{};
        int LastLeftScreen = -1;
        std::string LastLeftFocus;
        // The screen left last before the one being entered (-1: none).
        int EnteredFrom = -1;
    } Menus;
    // The help's four pages and the buttons between them.
    struct THelpPages
    {
        int32_t HelpPage = 1;
        TTavixButton* HelpNextButton = nullptr;
        TTavixButton* HelpPreviousButton = nullptr;
    } Help;
    // The options screen's widgets, and the options as they were when it was entered.
    struct TSavedOptions
    {
        bool FullScreenOption = false;
        bool MusicOn = true;
        int32_t SoundVolumeLevel = 0;
        std::string AddText;
        int32_t MusicVolume = 100;
        int32_t EffectsVolume = 100;
    };
    struct TOptionsPage
    {
        TTavixButton* FullScreenSwitch = nullptr;
        TTavixButton* MusicSwitch = nullptr;
        // The current profile's hints as the options show them; the profile takes them on "Apply".
        TTavixButton* HintsSwitch = nullptr;
        bool HintsOption = true;
        TTavixScrollBar* VolumeBar = nullptr;
        TTavixScrollBar* MusicBar = nullptr;
        bool EditClicked = false;
        TSavedOptions SavedOptions;
    } OptionsPage;
    // The player list's highlight and the buttons of the profile screens.
    struct TProfilePages
    {
        TChooseLine* ChooseLine = nullptr;
        TTavixButton* UpButton = nullptr;
        TTavixButton* DownButton = nullptr;
        TTavixButton* AddButton = nullptr;
        TTavixButton* DeleteButton = nullptr;
        TTavixButton* BackButton = nullptr;
        TTavixButton* SelectButton = nullptr;
    } ProfilePages;
    // The score table: the place of the entry this run made last (-1: none), highlighted; the rows'
    // replays and the "Watch" of each row that has one; the day's own small table beside it, its
    // rows' "Watch" and "Race the leader" under it.
    struct TScoreTable
    {
        int32_t LatestHighScore = -1;
        std::array<std::optional<TReplay>, 10> TableReplays;
        std::array<TTavixButton*, 10> WatchButtons{};
        std::vector<TTodaysRun> TodaysTable;
        std::array<TTavixButton*, kTodaysRunCount> TodaysWatchButtons{};
        TTavixButton* RaceLeaderButton = nullptr;
    } ScoreTable;
    // A score being sent. The exchange runs off the frame loop: until it ends every frame shows
    // "Sending...", and the player's keys and clicks wait for it (they are delivered once it has
    // ended).
    struct TScoreSending
    {
        std::unique_ptr<ScoreClient::TScoreSender> Sending;
        std::vector<TMessage> InputWhileSending;
    } ScoreSending;
    // The dialogs over the stopped race (pause, time-out, race over, game over, your score, the quit
    // dialog): their picture, and the "bro_next" of the race-over and the your-score screens.
    struct TRaceDialogs
    {
        TGameMenuScreen* GameMenuPicture = nullptr;
        TTavixButton* NextButton = nullptr;
    } RaceDialogs;
    // The coach of a profile's first races. It is off in a watched, re-run or demo game; the hints
    // a profile has seen are saved with the race's end.
    struct TRaceCoach
    {
        TCoach Coach;
        bool HintsUnsaved = false;
    } RaceCoach;
    // The video export the viewer started, and how long its outcome has shown.
    struct TExporting
    {
        std::unique_ptr<TExportJob> Export;
        std::unique_ptr<TTavixFont> ExportFont;
        int32_t ExportOutcomeSteps = 0;
    } Exporting;
    // Where the mouse stood in the race, and for how many frames it has not moved.
    TPointerWatch PointerWatch;
    TRaceView RaceView;
    // The game being recorded (from its first step), the replay of the last game that ended in
    // this run, and the replay being watched or re-run.
    struct TReplays
    {
        std::optional<TReplay> Recording;
        int64_t RecordingStartStep = 0;
        bool RecordingWhenDispatched = false;
        std::optional<TReplay> LastReplay;
        std::optional<TPlayback> Playback;
    } Replays;
    // Ghosts on today's road. Neither path is part of the world: no sprite, no draw, no collision.
    struct TGhosts
    {
        std::optional<TGhostRecorder> GhostRecording;
        // The path of the last game on today's road that ended in this run.
        std::optional<TGhostPath> LastGhostPath;
        // The ghost the next game on today's road rides with, when its day is that game's day.
        std::optional<TGhostPath> NextGhost;
        std::optional<TGhostRider> Ghost;
    } Ghosts;
    // The attract run playing, if any; the steps the main menu has stood without input and the
    // attract runs started so far; the key or button that ended a run, whose release is the main
    // menu's no more than its press was.
    struct TAttractMode
    {
        std::optional<TAttract> Attract;
        int64_t MenuIdleSteps = 0;
        int32_t AttractRuns = 0;
        std::optional<TMessageKind> AttractEndRelease;
        int AttractEndKey = 0;
    } AttractMode;
    // The Controls page's state.
    struct TControlsPage
    {
        // The action waiting for its key (-1: none), and what the page says under its table.
        int32_t BindingAction = -1;
        std::string ControlsMessage;
        // Set while the options screen is left for the Controls page: coming back, the options
        // keep the values they had when they were entered, for Cancel.
        bool ReturningFromControls = false;
    } ControlsPage;
    // The bike and its health as the last frame left them, to feel hits on the pad.
    struct TRumble
    {
        const TPlayer* RumbleBike = nullptr;
        int32_t RumbleHealth = 0;
    } Rumble;

    using TRoutine = void (TForm1::*)();
    struct TScreenRoutines
    {
        TRoutine Enter = nullptr;
        TRoutine Frame = nullptr;
        TRoutine Leave = nullptr;
    };
    static const std::array<TScreenRoutines, kScreenIdCount>& ScreenTable();
    static const TScreenRoutines* Routines(int id);

    bool Destroyed = false;
};

// The one main form, for the race objects and screens that reach back into it.
extern TForm1* Form1;
