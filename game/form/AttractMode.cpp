// The attract mode: the game shows itself off when nobody plays. After a while on the main menu
// without input it plays one of this machine's best runs (a replay of the table), or, with none,
// a demo game ridden by the game's own rider on a fresh seed; any key, click or pad button gives
// the main menu back as it was.
#include "engine/TavixFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixImageList.h"
#include "engine/TavixScreen.h"
#include "game/Autopilot.h"
#include "game/GameRandom.h"
#include "game/HighScores.h"
#include "game/form/Form.h"
#include "game/race/RaceState.h"
#include "game/replay/LocalReplays.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
// 40 s of logic steps at 90 a second.
constexpr int64_t kAttractIdleSteps = 40 * 90;

// What a player does to take the game back: a key, a mouse button (a pad's buttons arrive as
// keys). A move of the mouse only keeps the main menu from starting a run.
bool EndsAttractRun(const TMessage& message)
{
    switch (message.Kind)
    {
    case TMessageKind::KeyDown:
    case TMessageKind::LButtonDown:
    case TMessageKind::RButtonDown:
    case TMessageKind::MButtonDown:
        return true;
    default:
        return false;
    }
}

bool IsPlayersInput(const TMessage& message)
{
    return IsReplayedInput(message.Kind);
}

std::optional<TMessageKind> ReleaseOf(TMessageKind press)
{
    switch (press)
    {
    case TMessageKind::KeyDown:
        return TMessageKind::KeyUp;
    case TMessageKind::LButtonDown:
        return TMessageKind::LButtonUp;
    case TMessageKind::RButtonDown:
        return TMessageKind::RButtonUp;
    case TMessageKind::MButtonDown:
        return TMessageKind::MButtonUp;
    default:
        return std::nullopt;
    }
}

// The title band: white on a dark band, readable over any road.
constexpr int32_t kTitleTop = 8;
constexpr int32_t kTitleHeight = 52;
constexpr int32_t kTitlePadding = 24;
constexpr uint8_t kBandAlpha = 200;
constexpr const char* kHint = "Press any key to play";
} // namespace

TForm1::TAttract::TAttract() = default;
TForm1::TAttract::~TAttract() = default;

void TForm1::CountMenuIdle()
{
    // Only a game on a display shows itself off: a re-run without a window never does.
    if (Shell.CurrentScreen != scrMainMenu || AttractMode.Attract || Replays.Playback ||
        ScoreSending.Sending || !Application.Window())
    {
        AttractMode.MenuIdleSteps = 0;
        return;
    }
    if (++AttractMode.MenuIdleSteps >= kAttractIdleSteps)
        StartAttract();
}

void TForm1::StartAttract()
{
    AttractMode.MenuIdleSteps = 0;
    // The table's runs that still have their replay, taken in turn from the best.
    std::vector<TReplay> bestRuns;
    for (int32_t place = 1; place <= kHighScoreCount; ++place)
    {
        const THighScoreEntry& entry = HighScores[static_cast<size_t>(place - 1)];
        TReplay replay;
        // One that cannot be read is passed over: the table tells the player when it is opened,
        // and a show nobody asked for is no place for a message.
        std::string unreadable;
        if (!entry.Name.empty() && ReadLocalReplay(place, entry, replay, unreadable))
            bestRuns.push_back(std::move(replay));
    }
    const TTavixGUIComponent* focus = TavixGUI1->FocusedComponent();
    AttractMode.Attract.emplace();
    AttractMode.Attract->MenuFocus = focus ? focus->Label : "";
    AttractMode.Attract->RandomState = GetRandomState();
    AttractMode.Attract->TitleFont = std::make_unique<TTavixFont>();
    AttractMode.Attract->TitleFont->SetTavixScreen(TavixScreen1.get());
    AttractMode.Attract->TitleFont->SetFont("Arial", 22, fsBold);
    AttractMode.Attract->HintFont = std::make_unique<TTavixFont>();
    AttractMode.Attract->HintFont->SetTavixScreen(TavixScreen1.get());
    AttractMode.Attract->HintFont->SetFont("Arial", 11, fsBold);
    const int32_t run = AttractMode.AttractRuns++;
    if (!bestRuns.empty())
    {
        const TReplay& chosen = bestRuns[static_cast<size_t>(run) % bestRuns.size()];
        AttractMode.Attract->Title = "Best run of " + chosen.Name;
        PlayReplay(chosen, true);
        return;
    }
    AttractMode.Attract->Demo = true;
    AttractMode.Attract->Title = "Demo";
    // A fresh road each time: the clock's, or, for a seeded game (the harness), one drawn from its
    // seed and the runs before, so a scripted session stays the same session.
    Randomize(Seed ? *Seed + static_cast<uint64_t>(run) + 1
                   : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    // The demo's rider presses its keys into the game itself, past the filter that keeps the
    // player's keys for ending the run.
    AttractMode.Attract->Rider = std::make_unique<TAutopilot>(Application, true,
                                                              [this](const TMessage& message)
                                                              {
                                                                  TMessage delivered = message;
                                                                  Application.DispatchReplayed(delivered);
                                                              });
    StartGame();
}

void TForm1::StepAttract()
{
    if (!AttractMode.Attract || !AttractMode.Attract->Demo)
        return;
    AttractMode.Attract->Rider->Step();
    // Between levels the rider goes on as a player would, by the results' "Next".
    if (Shell.CurrentScreen == scrRaceOver && RaceDialogs.NextButton && RaceDialogs.NextButton->Visible)
    {
        const int32_t x = RaceDialogs.NextButton->X + RaceDialogs.NextButton->Width / 2;
        const int32_t y = RaceDialogs.NextButton->Y + RaceDialogs.NextButton->Height / 2;
        for (TMessageKind kind :
             {TMessageKind::MouseMove, TMessageKind::LButtonDown, TMessageKind::LButtonUp})
        {
            TMessage click{kind, 0, x, y};
            Application.DispatchReplayed(click);
        }
    }
}

void TForm1::CheckAttractEnd()
{
    // Once an attract run's game stands on no game screen, the run is over.
    if (AttractMode.Attract && !IsGameScreen(Shell.CurrentScreen))
        StopAttract();
}

void TForm1::StopAttract()
{
    if (!AttractMode.Attract)
        return;
    const int current = Shell.CurrentScreen;
    // A game left to the menu (a best run that was quit) has taken its race down already.
    if (current == scrMainMenu)
        LeaveScreen(scrMainMenu);
    else
    {
        if (current != scrRace)
            LeaveScreen(current);
        LeaveScreen(scrRace);
    }
    RaceTimer->SetEnabled(false);
    if (Replays.Playback)
        Shell.CurrentPlayerName = Replays.Playback->SavedName;
    Replays.Playback.reset();
    Shell.KeyHeld.fill(0);
    Shell.KeyReleased.fill(0);
    TavixGUI1->ThrottleMouseMoves = true;
    SetRandomState(AttractMode.Attract->RandomState);
    const std::string focus = AttractMode.Attract->MenuFocus;
    AttractMode.Attract.reset();
    if (!Menus.MenuLights[0])
        CreateMenuLights();
    EnterScreen(scrMainMenu);
    FocusLabelled(focus);
    AttractMode.MenuIdleSteps = 0;
}

bool TForm1::FilterAttractInput(const TMessage& message)
{
    if (!IsPlayersInput(message))
        return false;
    // The release of what ended a run ends nothing more.
    if (AttractMode.AttractEndRelease && message.Kind == *AttractMode.AttractEndRelease &&
        (message.Kind != TMessageKind::KeyUp || message.Key == AttractMode.AttractEndKey))
    {
        AttractMode.AttractEndRelease.reset();
        return true;
    }
    AttractMode.MenuIdleSteps = 0;
    if (!AttractMode.Attract)
        return false;
    if (EndsAttractRun(message))
    {
        AttractMode.AttractEndRelease = ReleaseOf(message.Kind);
        AttractMode.AttractEndKey = message.Key;
        StopAttract();
    }
    return true;
}

void TForm1::DrawAttractTitle()
{
    if (!AttractMode.Attract || !AttractMode.Attract->TitleFont)
        return;
    TTavixFont& font = *AttractMode.Attract->TitleFont;
    const int32_t width = std::max(font.TextWidth(AttractMode.Attract->Title),
                                   AttractMode.Attract->HintFont->TextWidth(kHint)) +
                          2 * kTitlePadding;
    const int32_t left = 400 - width / 2;
    if (RaceImageList)
        if (TImageListItem* band = RaceImageList->Find("hudcell"))
            band->DrawStretched(TRect{0, 0, width, kTitleHeight}, left, kTitleTop, 0, 0, 0, 1, 1, 0, 0, 0,
                                kBandAlpha, false, false, 0, bmAlpha);
    font.SetColor(ARGB(255, 255, 255, 255));
    DrawCentered(font, 400, kTitleTop + 4, AttractMode.Attract->Title);
    AttractMode.Attract->HintFont->SetColor(ARGB(255, 235, 235, 235));
    DrawCentered(*AttractMode.Attract->HintFont, 400, kTitleTop + 33, kHint);
}
