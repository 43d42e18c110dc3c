// The end of a game: the score shown over the frozen race, the question whether to send it, the
// local table and the online exchange.
#include "engine/TavixFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixImageList.h"
#include "engine/TavixScreen.h"
#include "engine/TavixSprite.h"
#include "game/GoToLink.h"
#include "game/HighScores.h"
#include "game/ScoreClient.h"
#include "game/form/Form.h"
#include "game/race/RaceState.h"
#include "game/replay/LocalReplays.h"
#include "platform/MessageBox.h"

#include <utility>

namespace
{
// The score shows after this many frames, the button to go on once the counter reaches the last.
constexpr int32_t kScoreShownAfter = 100;
constexpr int32_t kNextButtonFrame = 201;
} // namespace

void TForm1::BeginScoreDialog(ScreenId id)
{
    Shell.KeyReleased.fill(0);
    Shell.KeyHeld.fill(0);
    SetCurrentScreen(id);
    TavixFont1->SetFont("Arial", 20, fsBold);
    TavixFont1->SetColor(ARGB(30, 30, 30, 255));
    BeginButtons();
}

void TForm1::EndScoreDialog(const char* image, const char* name)
{
    EndButtons();
    RaceDialogs.GameMenuPicture =
        new TGameMenuScreen(TavixSprite1.get(), 166, 164, 2000, image, name, 255, true);
    Shell.FrameCounter = 0;
    Shell.Cursor->Visible = true;
}

// ---------------------------------------------------------------------------------------------
// scrYourScore

void TForm1::EnterYourScore()
{
    // The score is final here: the world has stopped.
    EndOfGame();
    SwitchMusic("gamemusic", "losemusic");
    BeginScoreDialog(scrYourScore);
    TavixFont2->SetFont("Verdana", 8, fsBold);
    TavixFont2->SetColor(ARGB(167, 9, 24, 255));
    // A score of 0 is not worth sending: the game goes on to the table as after "No". A practice
    // game is never sent, and enters no table.
    RaceDialogs.NextButton = MakeButton(
        "bro_next", 343, 349,
        [this]
        {
            if (Progress.Score > 0 && Progress.StartLevel == 1)
                ChangeScreen(scrYourScore, scrSendScore, "check");
            else
                FinishGame(false, scrYourScore);
        },
        GameImageList.get());
    RaceDialogs.NextButton->Visible = false;
    EndScoreDialog("scr_yourscore", "yourscore");
}

void TForm1::RunYourScore()
{
    TavixScreen1->Clear(0, 0, 0, 255);
    TavixScreen1->BeginScene();
    DrawRaceDialog();
    if (Shell.FrameCounter > kScoreShownAfter)
    {
        DrawCentered(*TavixFont1, 398, 258, std::to_string(Progress.Score));
        if (Progress.StartLevel > 1)
            DrawCentered(*TavixFont2, 398, 300,
                         "Practice from level " + std::to_string(Progress.StartLevel) +
                             ": not entered in the high scores");
    }
    if (Shell.FrameCounter < kNextButtonFrame)
    {
        Shell.FrameCounter += 1;
        if (Shell.FrameCounter == kNextButtonFrame && RaceDialogs.NextButton)
            RaceDialogs.NextButton->Visible = true;
    }
    Shell.Cursor->DoDraw();
    TavixScreen1->EndScene();
}

void TForm1::LeaveYourScore()
{
    KillGamePicture();
    ScreenGuiList->Clear();
    RaceDialogs.NextButton = nullptr;
    TavixSprite1->ClearDead();
}

// ---------------------------------------------------------------------------------------------
// scrSendScore

void TForm1::EnterSendScore()
{
    BeginScoreDialog(scrSendScore);
    MakeButton(
        "b_yes1", 252, 339, [this] { FinishGame(true); }, GameImageList.get());
    MakeButton(
        "b_no1", 404, 339, [this] { FinishGame(false); }, GameImageList.get());
    EndScoreDialog("scr_send", "sendscore");
}

void TForm1::RunSendScore()
{
    TavixScreen1->Clear(0, 0, 0, 255);
    TavixScreen1->BeginScene();
    DrawRaceDialog();
    Shell.Cursor->DoDraw();
    TavixScreen1->EndScene();
}

void TForm1::LeaveSendScore()
{
    KillGamePicture();
    ScreenGuiList->Clear();
    TavixSprite1->ClearDead();
}

void TForm1::FinishGame(bool send, ScreenId from)
{
    SwitchMusic("losemusic", "menumusic");
    PlaySound("check");
    LeaveScreen(from);
    LeaveScreen(scrRace);
    ScoreTable.LatestHighScore =
        Progress.StartLevel == 1 ? RecordScorePlace(Progress.Score, Shell.CurrentPlayerName) : -1;
    const bool entered = ScoreTable.LatestHighScore >= 0;
    // A place in the table is saved at once, or closing the window would lose it.
    if (entered)
    {
        SaveConfig();
        std::string error;
        if (!KeepReplayAtPlace(ScoreTable.LatestHighScore + 1,
                               Replays.LastReplay ? &*Replays.LastReplay : nullptr, error))
            TellPlayer(error);
    }
    CreateMenuLights();
    EnterScreen(entered ? scrHighScores : scrMainMenu);
    // After the next screen is set up and before its first frame: the player sees the table
    // once the exchange is over.
    if (send)
        SendScore();
}

void TForm1::SendScore()
{
    DrawSendingFrame();
    // The replay goes with the score: the server re-runs it before it believes the score.
    ScoreSending.Sending = std::make_unique<ScoreClient::TScoreSender>(
        ScoreServer, Shell.CurrentPlayerName, Progress.Score, Shell.AddText,
        Replays.LastReplay ? EncodeReplay(*Replays.LastReplay) : std::string());
}

bool TForm1::RunSending()
{
    if (!ScoreSending.Sending->Finished())
    {
        if (TavixScreen1->FrameRenderer() != frNone)
            DrawSendingFrame();
        return true;
    }
    const ScoreClient::TSendOutcome outcome = ScoreSending.Sending->Result();
    ScoreSending.Sending.reset();
    // The game's own picture says how it went too: a box the desktop puts out of sight must not
    // leave the player without the news.
    DrawSendingFrame(outcome.Message.c_str());
    TellPlayer(outcome.Message, "Information");
    for (const TMessage& message : std::exchange(ScoreSending.InputWhileSending, {}))
        Application.PostMessage(message);
    return false;
}

void TForm1::DrawSendingFrame(const char* text)
{
    // Drawn every frame while the exchange runs, so the game never looks hung.
    TavixScreen1->Clear(0, 0, 0, 255);
    TavixScreen1->BeginScene();
    if (TImageListItem* image = TavixImageList1->Find("undermenu"))
        image->Draw(0, 0, 0);
    // The screen behind this frame is already set up with its own font: it gets it back.
    const std::string face = TavixFont1->FaceName();
    const int32_t size = TavixFont1->Size();
    const TFontStyles style = TavixFont1->Style();
    const uint32_t color = TavixFont1->Color();
    TavixFont1->SetFont("Arial", 20, fsBold);
    // Light on the dark panel of "undermenu": the dialogs' blue ink would not read there.
    TavixFont1->SetColor(ARGB(232, 238, 248, 255));
    DrawCentered(*TavixFont1, 400, 290, text);
    TavixScreen1->EndScene();
    TavixFont1->SetFont(face, size, style);
    TavixFont1->SetColor(color);
}
