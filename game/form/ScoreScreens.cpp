// The high-score table screen.
#include "engine/TavixFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixScreen.h"
#include "game/GoToLink.h"
#include "game/HighScores.h"
#include "game/form/Form.h"
#include "platform/VirtualKeys.h"

namespace
{
// The table's rows inside the picture's field, and the band behind the newest entry.
constexpr int32_t kHighScoreTop = 229;
constexpr int32_t kHighScoreStep = 12;
constexpr int32_t kHighScoreLeft = 210;
constexpr int32_t kHighScoreRowWidth = 380;
constexpr uint32_t kLatestScoreColor = 0xFF7A1408;
} // namespace

void TForm1::EnterHighScores()
{
    ClearReleasedKeys();
    Shell.CurrentScreen = scrHighScores;
    BeginButtons();
    MakeButton("b_clrhiscr", 371, 379, [this] { ChangeScreen(scrHighScores, scrClearHighScores, "check"); });
    MakeButton("b_viewwhiscr", 371, 362,
               [this]
               {
                   PlaySound("check");
                   ShowWhyNotOpened(OpenScoreTable);
               });
    MakeButton("b_back", 260, 362, [this] { ChangeScreen(scrHighScores, scrMainMenu, "check"); });
    EndButtons();
    MenuPicture = new TMenuScreen(TavixSprite1.get(), 166, 164, 20, "scr_hiscr", "scrHiscr", 255, true);
    TavixSprite1->Move(0.00001f);
}

void TForm1::RunHighScores()
{
    if (TakeReleasedKey(VK_ESCAPE))
    {
        ChangeScreen(scrHighScores, scrMainMenu, "check2");
        return;
    }
    BeginMenuFrame("undermenu", 0);
    TavixSprite1->Draw();
    TavixSprite1->ClearDead();
    TavixSprite1->Move(0);
    TavixGUI1->Draw();
    DrawHighScores();
    EndMenuFrame();
}

void TForm1::DrawHighScores()
{
    TavixFont1->SetFont("Verdana", 8, fsBold);
    for (int i = 0; i < kHighScoreCount; ++i)
    {
        const THighScoreEntry& entry = HighScores[static_cast<size_t>(i)];
        const int32_t y = kHighScoreTop + kHighScoreStep * i;
        const bool latest = i == LatestHighScore;
        if (latest)
            if (TImageListItem* band = TavixImageList1->Find("chooseline"))
                band->DrawStretched(TRect{0, 0, kHighScoreRowWidth, kHighScoreStep}, kHighScoreLeft, y - 1, 0,
                                    0, 0, 1, 1, 255, 255, 255, 255, false, false, 0, 0);
        TavixFont1->SetColor(latest ? kLatestScoreColor : ARGB(21, 16, 137, 255));
        DrawCentered(243, y, entry.Rank);
        DrawCentered(378, y, entry.Name);
        DrawCentered(540, y, entry.ScoreText);
    }
}

void TForm1::LeaveHighScores()
{
    ScreenGuiList->Clear();
    KillPicture(MenuPicture);
    TavixSprite1->ClearDead();
}
