// The screens over the stopped race: pause, time-out, race over, game over and the in-race quit
// dialog.
#include "engine/TavixFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixScreen.h"
#include "game/form/Form.h"
#include "game/form/RaceScreens.h"
#include "game/race/Bike.h"
#include "game/race/RaceState.h"
#include "game/race/Words.h"

#include <vector>

using namespace RaceScreens;

namespace
{
// Strips the whole run of '%' at the end and leaves one inside the text alone: "ANN%%" becomes
// "ANN", "A%B" stays, and "%%" ends up empty. It works on a copy, so callers assign the result
// back.
std::string WithoutTrailingPercent(std::string text)
{
    // The empty test must come first: back() on an empty string is undefined.
    while (!text.empty() && text.back() == '%')
        text.pop_back();
    return text;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// scrPause

void TForm1::EnterPause()
{
    ClearReleasedKeys();
    RaceView.PausedFrom = Shell.CurrentScreen == scrCrash ? scrCrash : scrRace;
    SetCurrentScreen(scrPause);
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
        LeaveScreen(scrPause);
        ReturnToPausedRace();
        return;
    }
    TavixScreen1->Clear(0, 0, 0, 255);
    TavixScreen1->BeginScene();
    DrawRaceWithoutStartWords();
    // The frozen race, its figures with it, goes behind the veil the race's dialogs use.
    DrawRaceStatus();
    DrawRaceImage("undermenu", 0, 0, 0);
    // The title in the race's large type, in the red of the race's messages; the hint below it
    // names the pause key the player has now.
    const uint32_t titleColor = TavixFont1->Color();
    TavixFont1->SetColor(TavixFont3->Color());
    DrawRinged(*TavixFont1, 400, 262, "Pause", {{kWhite, 3}, {kInk, 1}});
    TavixFont1->SetColor(titleColor);
    const uint32_t color = TavixFont3->Color();
    TavixFont3->SetColor(kWhite);
    DrawRinged(*TavixFont3, 400, 316, PauseHint(), {{kInk, 1}});
    TavixFont3->SetColor(color);
    Shell.Cursor->DoMove(0);
    Shell.Cursor->DoDraw();
    TavixScreen1->EndScene();
}

void TForm1::DrawRaceWithoutStartWords()
{
    // A start word ("GO!") would stand right under the pause title: the frozen race is drawn
    // without it, and the word is back, where it was, when the race goes on.
    std::vector<TSprite*> words;
    for (TSprite* sprite : TavixSprite1->SpriteList())
        if (sprite->Visible && dynamic_cast<TWords*>(sprite))
            words.push_back(sprite);
    for (TSprite* word : words)
        word->Visible = false;
    TavixSprite1->Draw();
    for (TSprite* word : words)
        word->Visible = true;
}

std::string TForm1::PauseHint() const
{
    const int32_t key = Shell.KeyBindings.Keys[raPause][0];
    const std::string name = KeyName(key);
    return (name.empty() ? std::string() : name + " or ") + "Escape to go on";
}

void TForm1::LeavePause()
{
    TavixSprite1->ClearDead();
    Shell.Cursor->Visible = false;
}

// ---------------------------------------------------------------------------------------------
// The dialogs over the frozen race

void TForm1::KillGamePicture()
{
    if (RaceDialogs.GameMenuPicture)
        RaceDialogs.GameMenuPicture->Dead();
    RaceDialogs.GameMenuPicture = nullptr;
}

void TForm1::DrawRaceDialog()
{
    TavixSprite1->Draw();
    DrawRaceImage("undermenu", 0, 0, 0);
    if (RaceDialogs.GameMenuPicture)
        RaceDialogs.GameMenuPicture->DoDraw();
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
    SetCurrentScreen(scrTimesUp);
    RaceTimer->SetEnabled(false);
    Race.Player->ControlsEnabled = false;
    Menus.CaretTicks = 0;
    Shell.FrameCounter = 0;
    RaceDialogs.GameMenuPicture =
        new TGameMenuScreen(TavixSprite1.get(), 166, 164, 2000, "scr_timesup", "yourscoreis", 255, false);
    MoveRaceWorld();
    Race.Player->Visible = true;
}

void TForm1::RunTimesUp()
{
    if (Shell.FrameCounter < 500)
        Shell.FrameCounter += 1;
    if (Shell.FrameCounter == 300 && RaceDialogs.GameMenuPicture)
        RaceDialogs.GameMenuPicture->Visible = true;

    TavixScreen1->Clear(0, 0, 0, 255);
    TavixScreen1->BeginScene();
    // The opponents drive on around the stopped bike until the picture shows.
    if (Shell.FrameCounter < 300)
    {
        TavixSprite1->ClearDead();
        MoveRaceWorld();
    }
    TavixSprite1->Draw();
    if (Shell.FrameCounter >= 300)
        DrawRaceImage("undermenu", 0, 0, 0);
    if (RaceDialogs.GameMenuPicture)
        RaceDialogs.GameMenuPicture->DoDraw();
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
    SetCurrentScreen(scrRaceOver);
    // 2. The font of the results, the bike shown again.
    TavixFont1->SetFont("Arial", 15, fsBold);
    TavixFont1->SetColor(ARGB(21, 16, 137, 255));
    Race.Player->Visible = true;
    Race.RaceOverStage = 2;
    // 3. The "Next" button, hidden until the results are counted.
    BeginButtons();
    RaceDialogs.NextButton = MakeButton(
        "bro_next", 349, 356, [this] { NextLevel(); }, GameImageList.get());
    RaceDialogs.NextButton->Visible = false;
    EndButtons();
    // 4. The race-over picture and its counter.
    PlaySound("finish");
    RaceDialogs.GameMenuPicture =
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
    if (Race.RaceOverCounter == 101 && RaceDialogs.NextButton)
        RaceDialogs.NextButton->Visible = true;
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
    RaceDialogs.NextButton = nullptr;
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
    NoteLevelReached();
    EnterScreen(scrRace);
}

// ---------------------------------------------------------------------------------------------
// scrGameOver

void TForm1::EnterGameOver()
{
    ClearReleasedKeys();
    Shell.CurrentPlayerName = WithoutTrailingPercent(Shell.CurrentPlayerName);
    SetCurrentScreen(scrGameOver);
    RaceTimer->SetEnabled(false);
    Menus.CaretTicks = 0;
    Shell.FrameCounter = 0;
    RaceDialogs.GameMenuPicture =
        new TGameMenuScreen(TavixSprite1.get(), 166, 164, 2000, "scr_gameover", "yourscoreis", 255, true);
    MoveRaceWorld();
}

void TForm1::RunGameOver()
{
    // Two hundred frames of the dialog, then the final score; unlike the time-out, no opponent
    // moves meanwhile.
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
    RaceView.PausedFrom = Shell.CurrentScreen == scrCrash ? scrCrash : scrRace;
    SetCurrentScreen(scrQuitRace);
    RaceTimer->SetEnabled(false);
    BeginButtons();
    MakeButton(
        "b_yes1", 252, 339, [this] { QuitRace(); }, GameImageList.get());
    TTavixButton* no = MakeButton(
        "b_no1", 404, 339, [this] { ResumeRace("check"); }, GameImageList.get());
    EndButtons();
    // Escape then Enter must not throw the race away: the answer that keeps it comes first.
    TavixGUI1->SetFocus(no);
    RaceDialogs.GameMenuPicture =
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
    ReturnToPausedRace();
    Shell.Cursor->Visible = false;
}

void TForm1::ReturnToPausedRace()
{
    // Back to the race as it was, neither rebuilt nor its fonts reset; a fall goes on from the
    // frame it stood at, without starting over (or its sound playing again).
    SetCurrentScreen(RaceView.PausedFrom);
    // The clock runs through a fall as on the road, until the race is finished.
    const bool falling = RaceView.PausedFrom == scrCrash && !Race.RaceFinished;
    if (Race.Player->ControlsEnabled || falling)
        RaceTimer->SetEnabled(true);
}

void TForm1::QuitRace()
{
    // Only a game that ends by game over or time-out has a replay.
    Replays.Recording.reset();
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
