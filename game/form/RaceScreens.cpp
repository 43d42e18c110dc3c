// The flow of a game from the start button to its end: the race screen with its countdown and
// keys, the race clock, pause, the rider's fall, time-out, race over, the next level, game over
// and the in-race quit dialog.
#include "engine/TavixFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixImageList.h"
#include "engine/TavixScreen.h"
#include "engine/TavixSound3D.h"
#include "game/GameRandom.h"
#include "game/form/Form.h"
#include "game/race/Bike.h"
#include "game/race/Effects.h"
#include "game/race/EnemyCar.h"
#include "game/race/Hud.h"
#include "game/race/MenuSprites.h"
#include "game/race/RaceState.h"
#include "game/race/Track.h"
#include "game/race/Words.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kPauseKey = 'P';
constexpr int kPauseKeyF1 = VK_F1;
constexpr int kHornKey = 'H';
constexpr int kHornKeyPad = VK_NUMPAD0 + 8;

// The countdown: a start word every 100 frames, the controls with the third one.
constexpr int32_t kStartFrame = 300;
constexpr int32_t kCountdownEnd = 330;
// The race runs on for this many frames after the finish line before the race-over screen.
constexpr int32_t kFinishRunOut = 150;
// The fall lasts this many frames before the rider is back or the game is over.
constexpr int32_t kFallFrames = 200;
// The crash hands the race back with its countdown already over.
constexpr int32_t kAfterCountdown = 301;

// Sprites the race's leave routine does not kill by name: the pointer lives on, and the bike,
// its shadow, its bars and the opponents are ended by their owners below.
bool KeptOnRaceLeave(const std::string& name)
{
    static const char* const kKept[] = {"cursor",   "gp",     "healthbar", "fuelbar",
                                        "enemycar", "shadow", "player"};
    return std::any_of(std::begin(kKept), std::end(kKept), [&](const char* kept) { return name == kept; });
}

std::string WithoutTrailingPercent(std::string text)
{
    while (!text.empty() && text.back() == '%')
        text.pop_back();
    return text;
}

void DrawRaceImage(const char* name, int32_t x, int32_t y, int32_t tile)
{
    if (RaceImageList)
        if (TImageListItem* image = RaceImageList->Find(name))
            image->Draw(x, y, tile);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Starting a game

void TForm1::SwitchMusic(const char* from, const char* to)
{
    if (!Shell.MusicOn)
        return;
    if (TModListItem* music = Sound3D->FindModule(from))
        music->Stop();
    if (TModListItem* music = Sound3D->FindModule(to))
        music->Play();
}

void TForm1::LoadRaceImages()
{
    // The race pictures are large; the player sees this picture while they are read.
    TavixScreen1->Clear(0, 0, 0, 255);
    TavixScreen1->BeginScene();
    if (TImageListItem* image = TavixImageList1->Find("undermenu"))
        image->Draw(0, 0, 0);
    if (TImageListItem* image = TavixImageList1->Find("loading"))
        image->Draw(602, 534, 0);
    TavixScreen1->EndScene();
    GameImageList->LoadFromFile("Data/data2.oil");
    GameImageList->CreateTextures();
    Shell.RaceImagesPending = false;
}

void TForm1::StartGame()
{
    // 1. Fresh keys and the race music.
    ClearReleasedKeys();
    SwitchMusic("menumusic", "gamemusic");
    // 2. The main menu and its lights go.
    LeaveScreen(scrMainMenu);
    for (TLight*& light : MenuLights)
    {
        if (light)
            light->Dead();
        light = nullptr;
    }
    TavixSprite1->ClearDead();
    // 3. Once per program run.
    if (Shell.RaceImagesPending)
        LoadRaceImages();
    RaceImageList = GameImageList.get();
    // 4. A new game: level, lives and score.
    SetGameStartValues();
    // 5. The first race.
    EnterScreen(scrRace);
}

// ---------------------------------------------------------------------------------------------
// scrRace

void TForm1::EnterRace()
{
    ClearReleasedKeys();
    TavixFont1->SetFont("Arial", 30, fsBold);
    TavixFont1->SetColor(ARGB(0, 98, 160, 255));
    TavixFont2->SetFont("Tahoma", 7, fsBold);
    TavixFont2->SetColor(ARGB(20, 20, 20, 255));
    TavixFont3->SetFont("Arial", 12, fsBold);
    TavixFont3->SetColor(ARGB(255, 0, 0, 255));
    Shell.CurrentScreen = scrRace;
    BuildRace(*TavixSprite1);
    Race.Player->Health = 100;
    Race.PlayerCrashed = false;
    Shell.FrameCounter = 0;
    Shell.Cursor->Visible = false;
}

void TForm1::RunStartCountdown()
{
    const int32_t frame = Shell.FrameCounter;
    if (frame == 100 || frame == 200 || frame == 300)
        new TWords(TavixSprite1.get(), 400, 260, frame / 100 - 1);
    if (frame > 0 && frame < 100)
        DrawCentered(*TavixFont1, 400, 245, "Level " + std::to_string(Progress.Level));
}

void TForm1::DrawRaceStatus()
{
    DrawCentered(*TavixFont2, 705, 524, std::to_string(Progress.Score));
    DrawCentered(*TavixFont2, 705, 534, std::to_string(Progress.Level));
    DrawCentered(*TavixFont2, 705, 543, std::to_string(Progress.Lives));
}

void TForm1::RunFinishCountdown()
{
    if (!Race.RaceFinished)
        return;
    if (Race.RaceOverCounter == kFinishRunOut)
    {
        RaceTimer->SetEnabled(false);
        EnterScreen(scrRaceOver);
    }
    else
        Race.RaceOverCounter += 1;
}

void TForm1::PutBikeOnRoute(int32_t lane, int32_t point)
{
    TPlayer& bike = *Race.Player;
    const TRoutePoint& target = Route.RoutePoints[static_cast<size_t>(point)];
    const int32_t offset =
        RaceTables.LaneTable[static_cast<size_t>(lane)][static_cast<size_t>(target.PieceKind)];
    ShiftWorld(-(offset + target.X - bike.X), -(target.Y - bike.Y));
}

void TForm1::ResetWrongWay()
{
    TPlayer& bike = *Race.Player;
    bike.Heading = -90;
    bike.Direction = -90;
    bike.Speed = 0;
    bike.NextRoutePoint = bike.NextRoutePoint > 1 ? bike.NextRoutePoint - 1 : 1;
    PutBikeOnRoute(Random(3), bike.NextRoutePoint);
    Race.PlayerCrashed = false;
    bike.ControlsEnabled = true;
    bike.MakeInvulnerable();
    bike.WrongWayDistance = 0;
}

// Escape and the pause keys leave the race and the fall alike; true when one did.
bool TForm1::EnterQuitOrPauseOnKey()
{
    ScreenId next = scrPause;
    if (TakeReleasedKey(VK_ESCAPE))
        next = scrQuitRace;
    else if (!TakeReleasedKey(kPauseKey) && !TakeReleasedKey(kPauseKeyF1))
        return false;
    PlaySound("check2");
    EnterScreen(next);
    return true;
}

void TForm1::RunRace()
{
    TPlayer& bike = *Race.Player;
    // 1. Perhaps a new opponent.
    SpawnTick();
    // 2. The frame shows the positions of the previous step.
    TavixScreen1->Clear(0, 0, 0, 255);
    TavixSprite1->ClearDead();
    TavixScreen1->BeginScene();
    TavixSprite1->Draw();
    TavixSprite1->Move(0);
    // 3. Ready, steady, go.
    RunStartCountdown();
    // 4. At "go" the bike and the race clock start.
    if (Shell.FrameCounter == kStartFrame)
    {
        bike.ControlsEnabled = true;
        RaceTimer->SetEnabled(true);
    }
    if (Shell.FrameCounter == kCountdownEnd)
        TavixSprite1->ClearDead();
    if (Shell.FrameCounter >= 0 && Shell.FrameCounter <= kCountdownEnd)
        Shell.FrameCounter += 1;
    // 5. Only while still moving backwards.
    if (bike.WrongWayDistance < -300 && bike.WrongWayStep > 0)
        DrawCentered(*TavixFont3, 400, 290, "Wrong way!");
    // 6. The race texts over the HUD.
    DrawRaceStatus();
    // 7. The route moves with the world.
    ScrollRoutePoints();
    // 8. Past the finish line, the run-out to the race-over screen.
    RunFinishCountdown();
    // 9. Present the frame.
    TavixScreen1->EndScene();
    // The finish countdown may have left the race; the rest belongs to the race alone, or a
    // fall in the finish frame would start over the race-over screen.
    if (Shell.CurrentScreen != scrRace)
        return;
    // 10., 11. Quit or pause.
    if (EnterQuitOrPauseOnKey())
        return;
    // 12. The horn.
    if (TakeReleasedKey(kHornKey) || TakeReleasedKey(kHornKeyPad))
        PlaySound("horn");
    // 13. Riding far enough the wrong way puts the bike back a point, without a life lost.
    if (bike.WrongWayDistance < -1000)
        ResetWrongWay();
    // 14. A fall this frame.
    if (Race.PlayerCrashed)
        EnterCrash();
}

void TForm1::LeaveRace()
{
    // 1. The bar pictures are shared by the whole image list: the next race needs them whole.
    RestoreBarImages();
    // 2. Every race sprite ends, the bike with its companions.
    for (TSprite* sprite : TavixSprite1->SpriteList())
        if (!KeptOnRaceLeave(sprite->Name))
            sprite->Dead();
    if (TPlayer* bike = Race.Player)
    {
        for (TSprite* owned : {static_cast<TSprite*>(bike->Shadow), static_cast<TSprite*>(bike->HealthBar),
                               static_cast<TSprite*>(bike->FuelBar)})
            if (owned)
                owned->Dead();
        bike->Dead();
    }
    // 3. The opponents free their slots and lines.
    for (size_t i = 0; i < kOpponentSlots; ++i)
        if (Race.OpponentAlive[i] != 0)
            Race.Opponents[i]->Remove();
    // 4. Freed now, so the next race starts empty.
    TavixSprite1->ClearDead();
    Race.Player = nullptr;
    Race.LastRoadPart = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The race clock

void TForm1::RaceTimerTimer()
{
    if (Clock.ClockHundredths > 0)
        Clock.ClockHundredths -= 1;
    else if (Clock.ClockSeconds > 0)
    {
        if (Clock.ClockSeconds <= 10 && Clock.ClockMinutes == 0)
            PlaySound("time");
        Clock.ClockSeconds -= 1;
        Clock.ClockHundredths = 99;
    }
    else if (Clock.ClockMinutes > 0)
    {
        Clock.ClockMinutes -= 1;
        Clock.ClockSeconds = 59;
        Clock.ClockHundredths = 99;
    }
    else
        EnterScreen(scrTimesUp);
}

// ---------------------------------------------------------------------------------------------
// scrPause

void TForm1::EnterPause()
{
    ClearReleasedKeys();
    Shell.CurrentScreen = scrPause;
    RaceTimer->SetEnabled(false);
    Shell.Cursor->Visible = true;
    Race.Player->Visible = true;
}

void TForm1::RunPause()
{
    const bool escape = Shell.KeyReleased[VK_ESCAPE] != 0;
    const bool pause = Shell.KeyReleased[kPauseKey] != 0 || Shell.KeyReleased[kPauseKeyF1] != 0;
    if (escape || pause)
    {
        PlaySound("check2");
        for (int key : {static_cast<int>(VK_ESCAPE), kPauseKey, kPauseKeyF1})
            Shell.KeyReleased[static_cast<size_t>(key)] = 0;
        if (Race.Player->ControlsEnabled)
            RaceTimer->SetEnabled(true);
        LeaveScreen(scrPause);
        // Back to the race as it was: neither rebuilt nor its fonts reset.
        Shell.CurrentScreen = scrRace;
        return;
    }
    TavixScreen1->Clear(0, 0, 0, 255);
    TavixScreen1->BeginScene();
    TavixSprite1->Draw();
    Shell.Cursor->DoMove(0);
    Shell.Cursor->DoDraw();
    DrawCentered(*TavixFont3, 400, 290, "Pause");
    DrawRaceStatus();
    TavixScreen1->EndScene();
}

void TForm1::LeavePause()
{
    TavixSprite1->ClearDead();
    Shell.Cursor->Visible = false;
}

// ---------------------------------------------------------------------------------------------
// scrCrash

void TForm1::EnterCrash()
{
    TPlayer& bike = *Race.Player;
    // 1. The bike stops answering and lies at one hit point.
    Shell.CurrentScreen = scrCrash;
    bike.ControlsEnabled = false;
    bike.Health = 1;
    Shell.FrameCounter = 0;
    bike.FallCounter = 0;
    bike.Shadow->Visible = false;
    // 2. The fall: sound and picture.
    PlaySound("death");
    SetRaceImage(bike, "biker_fall");
    bike.SetPatternIndex(3);
    if (Random(100) > 50)
        bike.MirrorX = true;
}

void TForm1::AnimateFall()
{
    // The first step comes at once, the next ones every 7 frames.
    TPlayer& bike = *Race.Player;
    if (bike.PatternIndex >= 9)
        return;
    if (bike.FallCounter % 8 == 0)
    {
        bike.SetPatternIndex(bike.PatternIndex + 1);
        bike.FallCounter = 1;
    }
    bike.FallCounter += 1;
}

void TForm1::ReturnFromCrash()
{
    TPlayer& bike = *Race.Player;
    const int32_t lane = Random(4);
    // The route point nearest to the bike, offset into the lane.
    int32_t nearest = 1;
    double best = 1000000;
    for (int32_t i = 1; i <= Route.RoutePointCount; ++i)
    {
        const TRoutePoint& point = Route.RoutePoints[static_cast<size_t>(i)];
        const double laneX =
            point.X + RaceTables.LaneTable[static_cast<size_t>(lane)][static_cast<size_t>(point.PieceKind)];
        const double distance = std::hypot(laneX - bike.X, point.Y - bike.Y);
        if (distance < best)
        {
            best = distance;
            nearest = i;
        }
    }
    // Two points back down the road.
    const int32_t k = std::max(nearest, 3) - 2;
    LeaveScreen(scrCrash);
    bike.Heading = -90;
    bike.Direction = -90;
    bike.Speed = 0;
    bike.Health = 100;
    PutBikeOnRoute(lane, k);
    Progress.Lives -= 1;
    Race.PlayerCrashed = false;
    bike.ControlsEnabled = true;
    bike.MakeInvulnerable();
    Shell.FrameCounter = kAfterCountdown;
    Shell.CurrentScreen = scrRace;
}

void TForm1::RunCrash()
{
    // 1. The world goes on moving.
    TavixScreen1->Clear(0, 0, 0, 255);
    TavixSprite1->ClearDead();
    TavixScreen1->BeginScene();
    TavixSprite1->Draw();
    TavixSprite1->Move(0);
    // 2. The rider tumbles.
    AnimateFall();
    // 3. Count the frames of the fall.
    if (Shell.FrameCounter >= 0 && Shell.FrameCounter < kFallFrames + 1)
        Shell.FrameCounter += 1;
    // 4. The race texts, route and finish go on as in the race.
    DrawRaceStatus();
    ScrollRoutePoints();
    RunFinishCountdown();
    TavixScreen1->EndScene();
    // A screen entered above (race over) owns the frame counter and the bike from here on.
    if (Shell.CurrentScreen != scrCrash)
        return;
    // 5. Quit or pause.
    if (EnterQuitOrPauseOnKey())
        return;
    // 6. The last life is never used: a fall with one life left ends the game.
    if (Shell.FrameCounter == kFallFrames)
    {
        if (Progress.Lives < 2)
            EnterGameOver();
        else
            ReturnFromCrash();
    }
}

void TForm1::LeaveCrash()
{
    TPlayer& bike = *Race.Player;
    SetRaceImage(bike, "biker1");
    bike.Shadow->Visible = true;
    bike.SetPatternIndex(3);
    bike.MirrorX = false;
}

// ---------------------------------------------------------------------------------------------
// The dialogs over the frozen race

void TForm1::KillGamePicture()
{
    if (GameMenuPicture)
        GameMenuPicture->Dead();
    GameMenuPicture = nullptr;
}

void TForm1::DrawRaceDialog()
{
    TavixSprite1->Draw();
    DrawRaceImage("undermenu", 0, 0, 0);
    if (GameMenuPicture)
        GameMenuPicture->DoDraw();
    TavixGUI1->Draw();
    Shell.Cursor->DoMove(0);
}

void TForm1::ShowFinalScore(ScreenId from)
{
    LeaveScreen(from);
    EnterScreen(scrYourScore);
}

// ---------------------------------------------------------------------------------------------
// scrTimesUp

void TForm1::EnterTimesUp()
{
    ClearReleasedKeys();
    PlaySound("timesup");
    Shell.CurrentPlayerName = WithoutTrailingPercent(Shell.CurrentPlayerName);
    Shell.CurrentScreen = scrTimesUp;
    RaceTimer->SetEnabled(false);
    Race.Player->ControlsEnabled = false;
    CaretTicks = 0;
    Shell.FrameCounter = 0;
    GameMenuPicture =
        new TGameMenuScreen(TavixSprite1.get(), 166, 164, 2000, "scr_timesup", "yourscoreis", 255, false);
    TavixSprite1->Move(0);
    Race.Player->Visible = true;
}

void TForm1::RunTimesUp()
{
    if (Shell.FrameCounter < 500)
        Shell.FrameCounter += 1;
    if (Shell.FrameCounter == 300 && GameMenuPicture)
        GameMenuPicture->Visible = true;

    TavixScreen1->Clear(0, 0, 0, 255);
    TavixScreen1->BeginScene();
    // The opponents drive on around the stopped bike until the picture shows.
    if (Shell.FrameCounter < 300)
    {
        TavixSprite1->ClearDead();
        TavixSprite1->Move(0);
    }
    TavixSprite1->Draw();
    if (Shell.FrameCounter >= 300)
        DrawRaceImage("undermenu", 0, 0, 0);
    if (GameMenuPicture)
        GameMenuPicture->DoDraw();
    TavixGUI1->Draw();
    Shell.Cursor->DoMove(0);
    Shell.Cursor->DoDraw();
    TavixScreen1->EndScene();

    if (Shell.FrameCounter == 500)
        ShowFinalScore(scrTimesUp);
}

void TForm1::LeaveTimesUp()
{
    KillGamePicture();
    TavixSprite1->ClearDead();
}

// ---------------------------------------------------------------------------------------------
// scrRaceOver

void TForm1::EnterRaceOver()
{
    // 1. No key carries over from the race.
    Shell.KeyReleased.fill(0);
    Shell.KeyHeld.fill(0);
    Shell.CurrentScreen = scrRaceOver;
    // 2. The font of the results, the bike shown again.
    TavixFont1->SetFont("Arial", 15, fsBold);
    TavixFont1->SetColor(ARGB(21, 16, 137, 255));
    Race.Player->Visible = true;
    Race.RaceOverStage = 2;
    // 3. The "Next" button, hidden until the results are counted.
    BeginButtons();
    NextButton = MakeButton(
        "bro_next", 349, 356, [this] { NextLevel(); }, GameImageList.get());
    NextButton->Visible = false;
    EndButtons();
    // 4. The race-over picture and its counter.
    PlaySound("finish");
    GameMenuPicture =
        new TGameMenuScreen(TavixSprite1.get(), 166, 164, 2000, "scr_raceover", "raceover", 255, true);
    Shell.FrameCounter = 0;
    Race.RaceOverCounter = 2000;
    Shell.Cursor->Visible = true;
}

void TForm1::RunRaceOver()
{
    TavixScreen1->Clear(0, 0, 0, 255);
    TavixScreen1->BeginScene();
    DrawRaceDialog();
    // The kills show after 110 frames, the score after 180, the button about 100 frames later.
    if (Shell.FrameCounter == 110)
        Race.RaceOverStage = 3;
    if (Shell.FrameCounter == 180)
        Race.RaceOverStage = 4;
    if (Shell.FrameCounter == 250)
        Race.RaceOverCounter = 0;
    if (Shell.FrameCounter <= 250)
        Shell.FrameCounter += 1;
    if (Race.RaceOverCounter >= 0 && Race.RaceOverCounter <= 100)
        Race.RaceOverCounter += 1;
    if (Race.RaceOverCounter == 101 && NextButton)
        NextButton->Visible = true;
    if (Race.RaceOverStage > 2)
        DrawCentered(*TavixFont1, 514, 251, std::to_string(Race.Kills));
    if (Race.RaceOverStage > 3)
        DrawCentered(*TavixFont1, 514, 293, std::to_string(Progress.Score));
    Shell.Cursor->DoDraw();
    TavixScreen1->EndScene();
}

void TForm1::LeaveRaceOver()
{
    KillGamePicture();
    ScreenGuiList->Clear();
    NextButton = nullptr;
    TavixSprite1->ClearDead();
}

void TForm1::NextLevel()
{
    PlaySound("check");
    Race.RaceOverStage = 0;
    LeaveScreen(scrRaceOver);
    LeaveScreen(scrRace);
    Progress.Level += 1;
    ApplyLevelRules(Difficulty, Progress.Level);
    EnterScreen(scrRace);
}

// ---------------------------------------------------------------------------------------------
// scrGameOver

void TForm1::EnterGameOver()
{
    ClearReleasedKeys();
    Shell.CurrentPlayerName = WithoutTrailingPercent(Shell.CurrentPlayerName);
    Shell.CurrentScreen = scrGameOver;
    RaceTimer->SetEnabled(false);
    CaretTicks = 0;
    Shell.FrameCounter = 0;
    GameMenuPicture =
        new TGameMenuScreen(TavixSprite1.get(), 166, 164, 2000, "scr_gameover", "yourscoreis", 255, true);
    TavixSprite1->Move(0);
}

void TForm1::RunGameOver()
{
    if (Shell.FrameCounter < 200)
        Shell.FrameCounter += 1;
    TavixScreen1->Clear(0, 0, 0, 255);
    TavixScreen1->BeginScene();
    DrawRaceDialog();
    Shell.Cursor->DoDraw();
    TavixScreen1->EndScene();
    if (Shell.FrameCounter == 200)
        ShowFinalScore(scrGameOver);
}

void TForm1::LeaveGameOver()
{
    KillGamePicture();
    TavixSprite1->ClearDead();
}

// ---------------------------------------------------------------------------------------------
// scrQuitRace

void TForm1::EnterQuitRace()
{
    ClearReleasedKeys();
    Shell.CurrentScreen = scrQuitRace;
    RaceTimer->SetEnabled(false);
    BeginButtons();
    MakeButton(
        "b_yes1", 252, 339, [this] { QuitRace(); }, GameImageList.get());
    MakeButton(
        "b_no1", 404, 339, [this] { ResumeRace("check"); }, GameImageList.get());
    EndButtons();
    GameMenuPicture =
        new TGameMenuScreen(TavixSprite1.get(), 166, 164, 2000, "scr_exitgame", "menuexitgame", 255, true);
    Race.RaceOverCounter = 0;
    Shell.Cursor->Visible = true;
    Race.Player->Visible = true;
}

void TForm1::RunQuitRace()
{
    if (TakeReleasedKey(VK_ESCAPE))
    {
        ResumeRace("check2");
        return;
    }
    if (TakeReleasedKey(VK_RETURN))
    {
        QuitRace();
        return;
    }
    TavixScreen1->Clear(0, 0, 0, 255);
    TavixScreen1->BeginScene();
    DrawRaceDialog();
    Shell.Cursor->DoDraw();
    TavixScreen1->EndScene();
}

void TForm1::ResumeRace(const char* sound)
{
    LeaveScreen(scrQuitRace);
    PlaySound(sound);
    // Back to the race as it was: neither rebuilt nor its fonts reset.
    Shell.CurrentScreen = scrRace;
    if (Race.Player->ControlsEnabled)
        RaceTimer->SetEnabled(true);
    Shell.Cursor->Visible = false;
}

void TForm1::QuitRace()
{
    SwitchMusic("gamemusic", "menumusic");
    LeaveScreen(scrQuitRace);
    LeaveScreen(scrRace);
    PlaySound("check");
    CreateMenuLights();
    EnterScreen(scrMainMenu);
}

void TForm1::LeaveQuitRace()
{
    KillGamePicture();
    TavixSprite1->ClearDead();
    ScreenGuiList->Clear();
}
