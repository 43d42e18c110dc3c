// The race flow runs inside a real form on the offscreen display, frame by frame.
#include "engine/TavixGUI.h"
#include "engine/TavixHudLayout.h"
#include "engine/TavixImageList.h"
#include "game/form/Form.h"
#include "game/form/FormProbe.h"
#include "game/race/Bike.h"
#include "game/race/Effects.h"
#include "game/race/EnemyCar.h"
#include "game/race/FinishLine.h"
#include "game/race/RaceFeedback.h"
#include "game/race/RaceState.h"
#include "game/race/Shots.h"
#include "game/race/Words.h"
#include "platform/VirtualKeys.h"
#include "tests/support/FormFixture.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace
{
int Grey(uint32_t p)
{
    return (Red(p) + Green(p) + Blue(p)) / 3;
}
double MeanGrey(const std::vector<uint32_t>& pixels)
{
    double sum = 0;
    for (const uint32_t p : pixels)
        sum += Grey(p);
    return sum / static_cast<double>(pixels.size());
}
template <typename F> int CountIf(const std::vector<uint32_t>& pixels, F test)
{
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), test));
}

struct TRaceFixture : TFormFixture
{
    void Release(int key)
    {
        Shell.KeyReleased[static_cast<size_t>(key)] = 1;
        Frames(1);
    }
    // Starts a game and runs the countdown: the bike can be ridden and the clock runs.
    void StartRace()
    {
        Form->StartGame();
        Frames(301);
        ASSERT_TRUE(Race.Player->ControlsEnabled);
    }
    int Plays(const std::string& name) const
    {
        const auto& counts = Form->Sound3D->PlayCounts();
        const auto it = counts.find(name);
        return it == counts.end() ? 0 : it->second;
    }
    // A click through the widget layer, as the mouse gives it.
    void Click(const TTavixGUIComponent& widget)
    {
        const int x = widget.X + widget.Width / 2;
        const int y = widget.Y + widget.Height / 2;
        App.PostMessage({TMessageKind::MouseMove, 0, x, y});
        App.PostMessage({TMessageKind::LButtonDown, 0, x, y});
        App.PostMessage({TMessageKind::LButtonUp, 0, x, y});
        App.ProcessMessages();
    }
    std::string BikeImage() const { return Race.Player->Image ? Race.Player->Image->Name : ""; }
    template <typename T> std::vector<T*> SpritesOf() const
    {
        std::vector<T*> found;
        for (TSprite* sprite : Form->TavixSprite1->SpriteList())
            if (auto* s = dynamic_cast<T*>(sprite); s && !s->IsDead)
                found.push_back(s);
        return found;
    }
    std::vector<std::pair<float, float>> Positions() const
    {
        std::vector<std::pair<float, float>> positions;
        // The pointer follows the mouse whatever the screen.
        for (TSprite* sprite : Form->TavixSprite1->SpriteList())
            if (sprite->Name != "cursor")
                positions.emplace_back(sprite->X, sprite->Y);
        return positions;
    }
    // The bike stands where a route point, offset into a driving lane, was brought.
    bool BikeOnALane() const
    {
        const TPlayer& bike = *Race.Player;
        for (int32_t k = 1; k <= Route.RoutePointCount; ++k)
        {
            const TRoutePoint& p = Route.RoutePoints[static_cast<size_t>(k)];
            for (size_t lane = 0; lane < 4; ++lane)
                if (std::fabs(p.X + RaceTables.LaneTable[lane][static_cast<size_t>(p.PieceKind)] - bike.X) <
                        0.01 &&
                    std::fabs(p.Y - bike.Y) < 0.01)
                    return true;
        }
        return false;
    }
};
} // namespace

TEST_F(TRaceFixture, AStepThatIsNotShownMovesTheWorldAndDrawsNoneOfItsSprites)
{
    // Counts what the display is handed, beside the race's own sprites.
    struct TWatched final : TSprite
    {
        using TSprite::TSprite;
        int Moves = 0, Draws = 0;
        void DoMove(float) override { ++Moves; }
        void DoDraw() override { ++Draws; }
    };
    StartRace();
    auto* watched = new TWatched(Form->TavixSprite1.get());
    const auto counted = [&](bool drawn)
    {
        const int moves = watched->Moves, draws = watched->Draws;
        Form->RunStep(drawn);
        return std::pair{watched->Moves - moves, watched->Draws - draws};
    };
    EXPECT_EQ(counted(true), std::pair(1, 1));
    EXPECT_EQ(counted(false), std::pair(1, 0));
    // A display that draws to no renderer (a long headless ride) sees no sprite either.
    Form->TavixScreen1->UseRenderer(frNull);
    EXPECT_EQ(counted(true), std::pair(1, 0));
    Form->TavixScreen1->UseRenderer(frDevice);
    EXPECT_EQ(counted(true), std::pair(1, 1));
    watched->Dead();
}

TEST_F(TRaceFixture, StartingLoadsTheRaceImagesWithTheLoadingPictureAndTheMenusLetThemGo)
{
    int presents = 0;
    Form->TavixScreen1->SetPresentHook([&](SDL_Renderer*) { ++presents; });
    // The menus' screen-sized background lets its texture go before the race's archive is read, so
    // the two are never held at once.
    TImageListItem* menuBackground = Form->TavixImageList1->Find("mainback");
    ASSERT_NE(menuBackground, nullptr);
    // The menus' pictures get their textures as they are drawn: the main menu's background once the
    // main menu has drawn a frame, the controls' key caps not while only the main menu shows.
    Frames(1);
    ASSERT_NE(menuBackground->Texture, nullptr);
    ASSERT_NE(Form->TavixImageList1->Find("keycap"), nullptr);
    EXPECT_EQ(Form->TavixImageList1->Find("keycap")->Texture, nullptr);
    presents = 0;
    bool backgroundHeldWhileReading = true;
    Form->GameImageList->ImageList.LoadHook = [&](const std::vector<uint8_t>& bytes)
    {
        backgroundHeldWhileReading = menuBackground->Texture != nullptr;
        return bytes;
    };
    Form->StartGame();
    Form->GameImageList->ImageList.LoadHook = nullptr;
    EXPECT_FALSE(backgroundHeldWhileReading);
    EXPECT_EQ(presents, 1);
    EXPECT_NE(Form->GameImageList->Find("biker1"), nullptr);
    EXPECT_EQ(RaceImageList, Form->GameImageList.get());
    EXPECT_EQ(Shell.CurrentScreen, scrRace);
    EXPECT_TRUE(ModulePlaying("gamemusic"));
    EXPECT_FALSE(ModulePlaying("menumusic"));
    EXPECT_EQ(Progress.Level, 1);
    EXPECT_EQ(Progress.Lives, 3);
    // Every picture of the menus' archive, the screen-sized background too, gives up its texture
    // when the race starts.
    TImageListItem* background = Form->TavixImageList1->Find("mainback");
    ASSERT_NE(background, nullptr);
    for (int i = 0; i < Form->TavixImageList1->ImageList.Count(); ++i)
        EXPECT_EQ(Form->TavixImageList1->ImageList.Items(i)->Texture, nullptr)
            << Form->TavixImageList1->ImageList.Items(i)->Name;
    // So does the copy of the menus' "undermenu" in the race's archive, which nothing draws there.
    TImageListItem* unused = Form->GameImageList->Find("undermenu");
    ASSERT_NE(unused, nullptr);
    EXPECT_EQ(unused->Texture, nullptr);
    EXPECT_TRUE(unused->GetPicture().Image.Pixels.empty());
    Frames(5);
    EXPECT_EQ(unused->Texture, nullptr);

    // Quit from the dialog: the race is torn down to the pointer and the two menu lights.
    Release(VK_ESCAPE);
    ASSERT_EQ(Shell.CurrentScreen, scrQuitRace);
    Release(VK_RETURN);
    EXPECT_EQ(Shell.CurrentScreen, scrMainMenu);
    EXPECT_EQ(Race.Player, nullptr);
    EXPECT_EQ(Form->TavixSprite1->Count(), 3);
    EXPECT_TRUE(ModulePlaying("menumusic"));
    EXPECT_FALSE(ModulePlaying("gamemusic"));
    Frames(1);
    EXPECT_NE(background->Texture, nullptr); // made again as the main menu draws it

    // Back in the menus the race's pictures are let go; the next race reads them again behind the
    // loading picture.
    EXPECT_EQ(Form->GameImageList->ImageList.Count(), 0);
    presents = 0;
    Form->StartGame();
    EXPECT_EQ(presents, 1);
    EXPECT_NE(Form->GameImageList->Find("biker1"), nullptr);
    EXPECT_EQ(RaceImageList, Form->GameImageList.get());
    EXPECT_EQ(Shell.CurrentScreen, scrRace);
    Form->TavixScreen1->SetPresentHook(nullptr);
}

TEST_F(TRaceFixture, TheCountdownShowsThreeWordsAndThenStartsTheBikeAndTheClock)
{
    Form->StartGame();
    const TPlayer& bike = *Race.Player;
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        Frames(100 * (kind + 1) - Shell.FrameCounter);
        EXPECT_FALSE(bike.ControlsEnabled);
        EXPECT_FALSE(Form->RaceTimer->Enabled());
        Frames(1);
        const auto words = SpritesOf<TWords>();
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words.back()->Kind, kind);
    }
    EXPECT_TRUE(bike.ControlsEnabled);
    EXPECT_TRUE(Form->RaceTimer->Enabled());
    Frames(100);
    EXPECT_EQ(Shell.FrameCounter, 331);

    // The clock counts the logic steps' time, not the wall's: a second of wall time alone moves
    // nothing, 90 steps take one second off 1:20.00.
    VirtualClock.Advance(TVirtualClock::kFrequency);
    App.FireTimers();
    EXPECT_EQ(Clock.ClockSeconds, 20);
    for (int i = 0; i < 90; ++i)
        Form->RunStep(false);
    EXPECT_EQ(Clock.ClockMinutes, 1);
    EXPECT_EQ(Clock.ClockSeconds, 19);
    EXPECT_EQ(Clock.ClockHundredths, 0);
}

TEST_F(TRaceFixture, TheRaceClockCountsDownAndSoundsTheLastTenSeconds)
{
    struct TCase
    {
        int32_t M, S, H;
        int Ticks;
        int32_t EndM, EndS, EndH;
        int TimeSounds;
    };
    const TCase cases[] = {
        {0, 10, 0, 1000, 0, 0, 0, 10}, // ten second steps, each with a "time"
        {0, 11, 0, 100, 0, 10, 0, 0},  {1, 10, 0, 1, 1, 9, 99, 0},
        {0, 0, 50, 50, 0, 0, 0, 0},    {1, 0, 0, 1, 0, 59, 99, 0}, // a minute rolls into 59 seconds
        {0, 60, 0, 101, 0, 58, 99, 0}, // 60 seconds count down without rolling into minutes
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.M) + ":" + std::to_string(c.S) + "." + std::to_string(c.H));
        Clock.ClockMinutes = c.M;
        Clock.ClockSeconds = c.S;
        Clock.ClockHundredths = c.H;
        const int before = Plays("time");
        for (int i = 0; i < c.Ticks; ++i)
            Form->RaceTimerTimer();
        EXPECT_EQ(Clock.ClockMinutes, c.EndM);
        EXPECT_EQ(Clock.ClockSeconds, c.EndS);
        EXPECT_EQ(Clock.ClockHundredths, c.EndH);
        EXPECT_EQ(Plays("time") - before, c.TimeSounds);
        EXPECT_EQ(Shell.CurrentScreen, scrMainMenu);
    }
}

TEST_F(TRaceFixture, TheClockAtZeroEndsTheRaceWithTheTimeOutScreen)
{
    StartRace();
    Shell.CurrentPlayerName = "Ann%%";
    Clock = {};
    Form->RaceTimerTimer();
    ASSERT_EQ(Shell.CurrentScreen, scrTimesUp);
    EXPECT_EQ(Plays("timesup"), 1);
    EXPECT_EQ(Shell.CurrentPlayerName, "Ann");
    EXPECT_FALSE(Form->RaceTimer->Enabled());
    EXPECT_FALSE(Race.Player->ControlsEnabled);
    ASSERT_NE(TFormProbe::RaceDialogs(*Form).GameMenuPicture, nullptr);
    Frames(299);
    EXPECT_FALSE(TFormProbe::RaceDialogs(*Form).GameMenuPicture->Visible);
    Frames(1);
    EXPECT_TRUE(TFormProbe::RaceDialogs(*Form).GameMenuPicture->Visible);
    Frames(199);
    EXPECT_EQ(Shell.CurrentScreen, scrTimesUp);
    // The score is shown over the race, which stays until the score screens tear it down.
    Frames(1);
    EXPECT_EQ(Shell.CurrentScreen, scrYourScore);
    EXPECT_NE(Race.Player, nullptr);
    EXPECT_TRUE(ModulePlaying("losemusic"));
}

TEST_F(TRaceFixture, PauseAndTheQuitDialogFreezeTheRaceAndResumeIt)
{
    struct TCase
    {
        int Key;
        ScreenId Screen;
        int ResumeKey;
    };
    StartRace();
    Shell.KeyHeld[VK_UP] = 1;
    for (const TCase c : {TCase{'P', scrPause, 'P'}, TCase{VK_F1, scrPause, VK_ESCAPE},
                          TCase{VK_ESCAPE, scrQuitRace, VK_ESCAPE}})
    {
        SCOPED_TRACE(c.Key);
        Frames(20);
        Release(c.Key);
        ASSERT_EQ(Shell.CurrentScreen, c.Screen);
        EXPECT_FALSE(Form->RaceTimer->Enabled());
        EXPECT_TRUE(Shell.Cursor->Visible);
        const auto positions = Positions();
        const TRaceClock clock = Clock;
        const int32_t counter = Shell.FrameCounter;
        Frames(30);
        EXPECT_EQ(Positions(), positions);
        EXPECT_EQ(Clock.ClockHundredths, clock.ClockHundredths);
        Release(c.ResumeKey);
        EXPECT_EQ(Shell.CurrentScreen, scrRace);
        EXPECT_TRUE(Form->RaceTimer->Enabled());
        EXPECT_FALSE(Shell.Cursor->Visible);
        EXPECT_EQ(Shell.FrameCounter, counter); // not rebuilt
        Frames(2);
        EXPECT_NE(Positions(), positions);
    }
}

TEST_F(TRaceFixture, AFallCostsALifeUnlessItIsTheLastOne)
{
    for (const int32_t lives : {2, 1})
    {
        SCOPED_TRACE(lives);
        StartRace();
        Progress.Lives = lives;
        Race.PlayerCrashed = true;
        Frames(1);
        ASSERT_EQ(Shell.CurrentScreen, scrCrash);
        EXPECT_EQ(BikeImage(), "biker_fall");
        EXPECT_FALSE(Race.Player->ControlsEnabled);
        EXPECT_FALSE(Race.Player->Shadow->Visible);
        // The fall runs from pattern 3 to 9: one step at once, then every 7 frames.
        Frames(1);
        EXPECT_EQ(Race.Player->PatternIndex, 4);
        Frames(7);
        EXPECT_EQ(Race.Player->PatternIndex, 5);
        Frames(191);
        EXPECT_EQ(Race.Player->PatternIndex, 9);
        EXPECT_EQ(Shell.CurrentScreen, scrCrash);
        Frames(1);
        if (lives == 2)
        {
            EXPECT_EQ(Shell.CurrentScreen, scrRace);
            EXPECT_EQ(Progress.Lives, 1);
            const TPlayer& bike = *Race.Player;
            EXPECT_EQ(BikeImage(), "biker1");
            EXPECT_EQ(bike.Health, 100);
            EXPECT_TRUE(bike.ControlsEnabled);
            EXPECT_TRUE(bike.Invulnerable);
            EXPECT_FALSE(Race.PlayerCrashed);
            EXPECT_EQ(bike.Heading, -90);
            EXPECT_TRUE(BikeOnALane());
            EXPECT_EQ(Shell.FrameCounter, 301);
            Release(VK_ESCAPE);
            Release(VK_RETURN);
            ASSERT_EQ(Shell.CurrentScreen, scrMainMenu);
        }
        else
        {
            EXPECT_EQ(Shell.CurrentScreen, scrGameOver);
            EXPECT_EQ(Progress.Lives, 1);
            EXPECT_FALSE(Form->RaceTimer->Enabled());
            Frames(200);
            EXPECT_EQ(Shell.CurrentScreen, scrYourScore);
            EXPECT_NE(Race.Player, nullptr);
        }
    }
}

TEST_F(TRaceFixture, APauseDuringTheFallHoldsTheFallWhereItIs)
{
    // By the pause key, by Escape and "No", and by the window losing its focus.
    enum TWay
    {
        wKey,
        wQuitDialog,
        wFocus
    };
    for (const TWay way : {wKey, wQuitDialog, wFocus})
    {
        SCOPED_TRACE(way);
        StartRace();
        Race.PlayerCrashed = true;
        Frames(50);
        ASSERT_EQ(Shell.CurrentScreen, scrCrash);
        const int32_t fallFrame = Shell.FrameCounter;
        const int deaths = Plays("death");
        constexpr int kCycles = 8;
        constexpr int32_t kFallFrames = 200; // a fall's length
        for (int i = 0; i < kCycles; ++i)
        {
            if (way == wFocus)
            {
                Form->FormActivate(false);
                ASSERT_EQ(Shell.CurrentScreen, scrPause);
                Release('P');
            }
            else
            {
                Release(way == wKey ? 'P' : static_cast<int>(VK_ESCAPE));
                ASSERT_EQ(Shell.CurrentScreen, way == wKey ? scrPause : scrQuitRace);
                Frames(20);
                Release(way == wKey ? 'P' : static_cast<int>(VK_ESCAPE));
            }
            ASSERT_EQ(Shell.CurrentScreen, scrCrash);
        }
        // Each pause costs the fall only the frame in which it was asked for.
        const int32_t held = way == wFocus ? fallFrame : fallFrame + kCycles;
        EXPECT_EQ(Shell.FrameCounter, held);
        EXPECT_EQ(Plays("death"), deaths) << "the fall's sound played again";
        EXPECT_TRUE(Form->RaceTimer->Enabled()) << "the clock runs through the rest of the fall";
        Frames(kFallFrames - held - 1);
        EXPECT_EQ(Shell.CurrentScreen, scrCrash);
        Frames(1);
        EXPECT_EQ(Shell.CurrentScreen, scrRace);
        EXPECT_EQ(Progress.Lives, 2);
        Release(VK_ESCAPE);
        Release(VK_RETURN);
        ASSERT_EQ(Shell.CurrentScreen, scrMainMenu);
    }
}

TEST_F(TRaceFixture, TheClockRunsAgainOnceTheBikeIsBackOnTheRoadAfterAPauseInTheFall)
{
    struct TCase
    {
        int Key;
        int ResumeKey;
    };
    for (const TCase c : {TCase{'P', 'P'}, TCase{VK_ESCAPE, VK_ESCAPE}})
    {
        SCOPED_TRACE(c.Key);
        StartRace();
        Race.PlayerCrashed = true;
        Frames(50);
        Release(c.Key);
        Release(c.ResumeKey);
        Frames(1);
        ASSERT_EQ(Shell.CurrentScreen, scrCrash);
        Frames(200);
        ASSERT_EQ(Shell.CurrentScreen, scrRace);
        EXPECT_TRUE(Form->RaceTimer->Enabled());
        // A second of logic steps takes a second off the clock.
        const TRaceClock before = Clock;
        for (int i = 0; i < 90; ++i)
            Form->RunStep(false);
        EXPECT_EQ(Clock.ClockSeconds, before.ClockSeconds - 1);
        Release(VK_ESCAPE);
        Release(VK_RETURN);
        ASSERT_EQ(Shell.CurrentScreen, scrMainMenu);
    }
}

TEST_F(TRaceFixture, TheRaceOverScreenRevealsKillsScoreAndButtonAndLeadsToTheNextLevel)
{
    StartRace();
    Progress.Score = 1234;
    Progress.Lives = 2;
    Race.Kills = 5;
    // Put the finish line across the bike's front corners, as riding up to it would: crossing it
    // stops the clock at once.
    const auto lines = SpritesOf<TFinishLine>();
    ASSERT_EQ(lines.size(), 1u);
    const TPlayer& bike = *Race.Player;
    lines[0]->SetX(static_cast<float>(bike.X + bike.Width / 2.0 - lines[0]->Width / 2.0));
    lines[0]->SetY(static_cast<float>(bike.Corners[0].Y - lines[0]->Height / 2.0));
    Frames(1);
    ASSERT_TRUE(Race.RaceFinished);
    EXPECT_FALSE(Form->RaceTimer->Enabled());
    EXPECT_FALSE(bike.ControlsEnabled);
    // The race runs on for 150 frames after the finish.
    Frames(149);
    EXPECT_EQ(Shell.CurrentScreen, scrRace);
    Frames(1);
    ASSERT_EQ(Shell.CurrentScreen, scrRaceOver);
    EXPECT_EQ(Plays("finish"), 1);

    struct TStage
    {
        int Frame, Stage;
        bool Button;
    };
    int run = 0;
    for (const TStage s : {TStage{110, 2, false}, TStage{111, 3, false}, TStage{180, 3, false},
                           TStage{181, 4, false}, TStage{350, 4, false}, TStage{351, 4, true}})
    {
        SCOPED_TRACE(s.Frame);
        Frames(s.Frame - run);
        run = s.Frame;
        EXPECT_EQ(Race.RaceOverStage, s.Stage);
        ASSERT_NE(TFormProbe::RaceDialogs(*Form).NextButton, nullptr);
        EXPECT_EQ(TFormProbe::RaceDialogs(*Form).NextButton->Visible, s.Button);
    }

    Click(*TFormProbe::RaceDialogs(*Form).NextButton);
    EXPECT_EQ(Shell.CurrentScreen, scrRace);
    EXPECT_EQ(Progress.Level, 2);
    EXPECT_EQ(Progress.Score, 1234);
    EXPECT_EQ(Progress.Lives, 2);
    EXPECT_EQ(Difficulty.TrackLength, 70);
    // Level 2 adds 16 seconds to the 1:20 allowance, and the new race's clock starts from it.
    EXPECT_EQ(Clock.ClockMinutes, 1);
    EXPECT_EQ(Clock.ClockSeconds, 36);
    EXPECT_EQ(Race.Player->Health, 100);
    EXPECT_FALSE(Race.RaceFinished);
    EXPECT_EQ(Shell.FrameCounter, 0);
    EXPECT_EQ(SpritesOf<TPlayer>().size(), 1u);
}

TEST_F(TRaceFixture, TheLevelBannerWearsALightRingOverTheRoad)
{
    Form->StartGame();
    Frames(50);
    // Around "Level 1" (centred on x 400 from y 245), apart from the white lane mark in the middle.
    const SDL_Rect banner{320, 240, 160, 50};
    const auto pixels = FramePixels(banner);
    int white = 0;
    for (int y = 0; y < banner.h; ++y)
        for (int x = 0; x < banner.w; ++x)
            if (std::abs(banner.x + x - 400) > 8 && Grey(pixels[static_cast<size_t>(y * banner.w + x)]) > 230)
                ++white;
    EXPECT_GT(white, 100);
}

TEST_F(TRaceFixture, TheHudLabelsEachFigureBesideItAndShowsTheTimeLeftAndTheWayToTheFinish)
{
    StartRace();
    Progress.Score = 4870;
    Progress.Level = 12;
    Progress.Lives = 3;
    // Each cell: its label on the left, its figure at the right in dark ink at least 14 pixels
    // tall, a clear gap between the two.
    for (const HudLayout::TBox& cell : {HudLayout::kScoreCell, HudLayout::kLevelCell, HudLayout::kLivesCell})
    {
        SCOPED_TRACE(cell.X);
        const SDL_Rect rect{cell.X, cell.Y, cell.W, cell.H};
        const auto pixels = FramePixels(rect);
        auto dark = [&](int x, int y) { return Grey(pixels[static_cast<size_t>(y * rect.w + x)]) < 100; };
        std::vector<int> columns(static_cast<size_t>(rect.w));
        for (int x = 0; x < rect.w; ++x)
            for (int y = 0; y < rect.h; ++y)
                columns[static_cast<size_t>(x)] += dark(x, y);
        // The label's columns from the left, then the gap, then the figure's.
        int x = 1;
        while (x < rect.w && columns[static_cast<size_t>(x)] == 0)
            ++x;
        const int labelLeft = x;
        int gap = 0;
        for (; x < rect.w; ++x)
        {
            gap = columns[static_cast<size_t>(x)] == 0 ? gap + 1 : 0;
            if (gap == 3)
                break;
        }
        while (x < rect.w && columns[static_cast<size_t>(x)] == 0)
            ++x;
        const int figureLeft = x;
        EXPECT_LE(labelLeft, HudLayout::kLabelInset + 1);
        ASSERT_LT(figureLeft, rect.w - 8) << "no figure right of the label";
        int top = rect.h, bottom = -1;
        for (int y = 0; y < rect.h; ++y)
            for (int fx = figureLeft; fx < rect.w - 1; ++fx)
                if (dark(fx, y))
                {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        EXPECT_GE(bottom - top + 1, 14) << "the figure's height";
    }

    // The time left in light figures on the time gauge's label row, where the plate is dark.
    const SDL_Rect timeLeft{750, 471, 34, 11};
    EXPECT_GT(CountIf(FramePixels(timeLeft), [](uint32_t p) { return Grey(p) > 180; }), 10);

    // The way to the finish: a blue fill that grows from the left as the finish line comes near.
    const SDL_Rect gauge{471, 587, 96, 1};
    auto filled = [&]
    { return CountIf(FramePixels(gauge), [](uint32_t p) { return Blue(p) > Red(p) + 60; }); };
    EXPECT_LE(filled(), 2);
    const auto lines = SpritesOf<TFinishLine>();
    ASSERT_EQ(lines.size(), 1u);
    TFinishLine& line = *lines.front();
    const double left = Race.Player->Y + Race.Player->Height / 2.0 - (line.Y + line.Height / 2.0);
    line.SetY(static_cast<float>(line.Y + left / 2));
    EXPECT_NEAR(filled(), 48, 3);
}

TEST_F(TRaceFixture, AFallFlashesTheRaceShowsTheRiderThroughAnyBlinkAndBlinksTheLives)
{
    StartRace();
    // Still blinking from a return to the road when the rider falls again.
    Race.Player->MakeInvulnerable();
    Frames(3);
    const SDL_Rect grass{0, 0, 60, 60};
    // The scenery is random (flowers, fruit trees) and the standing bike keeps it still, so the
    // flash is what the corner gains over its own red.
    auto reddish = [&] { return CountIf(FramePixels(grass), [](uint32_t p) { return Red(p) > Green(p); }); };
    const int ownRed = reddish();
    ASSERT_LT(ownRed, 60 * 60 / 2) << "the corner is too red to show a flash";
    const int kOwnRed = ownRed + (60 * 60 - ownRed) / 4;
    Race.PlayerCrashed = true;
    Frames(1);
    ASSERT_EQ(Shell.CurrentScreen, scrCrash);
    EXPECT_GT(reddish(), ownRed + (60 * 60 - ownRed) / 2);

    // The lives figure alone, right of its label, and a corner of its cell's plate.
    const SDL_Rect lives{HudLayout::kLivesCell.Right() - 16, HudLayout::kLivesCell.Y + 2, 14, 16};
    int hidden = 0, alarmed = 0;
    for (int frame = 1; frame < 199; ++frame)
    {
        const TPlayer& bike = *Race.Player;
        if (frame > 30 && frame % 5 == 0)
        {
            const SDL_Rect rider{static_cast<int>(bike.X), static_cast<int>(bike.Y), bike.Width, bike.Height};
            EXPECT_GT(CountIf(FramePixels(rider),
                              [](uint32_t p) { return Red(p) > 150 && Green(p) < 90 && Blue(p) < 90; }),
                      15)
                << "frame " << frame;
            continue;
        }
        // Dark ink on the light plate, or light ink on the red plate: the figure always shows.
        const auto figure = FramePixels(lives);
        const bool red = CountIf(figure, [](uint32_t p) { return Red(p) > 150 && Green(p) < 70; }) > 40;
        const int ink = red ? CountIf(figure, [](uint32_t p) { return Grey(p) > 200; })
                            : CountIf(figure, [](uint32_t p) { return Grey(p) < 120; });
        hidden += ink < 15;
        alarmed += red;
    }
    EXPECT_EQ(hidden, 0);
    EXPECT_GT(alarmed, 20);
    EXPECT_LT(alarmed, 180) << "the plate blinks rather than staying red";
    EXPECT_LT(reddish(), kOwnRed);
    Frames(2);
    ASSERT_EQ(Shell.CurrentScreen, scrRace);
    ASSERT_EQ(Progress.Lives, 2);
    // The new figure's plate blinks a while longer, then the figure stands still and dark.
    int redPlate = 0;
    for (int frame = 0; frame < 40; ++frame)
        redPlate +=
            CountIf(FramePixels(lives), [](uint32_t p) { return Red(p) > 150 && Green(p) < 70; }) > 40;
    EXPECT_GT(redPlate, 10);
    Frames(120);
    for (int frame = 0; frame < 20; ++frame)
    {
        const auto figure = FramePixels(lives);
        EXPECT_GT(CountIf(figure, [](uint32_t p) { return Grey(p) < 120 && Red(p) < 80; }), 0);
    }
}

TEST_F(TRaceFixture, AFallSaysWhatCausedItForAsLongAsItLasts)
{
    StartRace();
    // The banner's band over the road ahead of the rider: white rings around blue letters.
    const SDL_Rect band{150, 240, 500, 40};
    auto lettered = [&]
    {
        return CountIf(FramePixels(band),
                       [](uint32_t p) { return Blue(p) > 120 && Red(p) < 60 && Green(p) < 140; });
    };
    const int before = lettered();
    ThrowRiderOff(fcPolice);
    Frames(1);
    ASSERT_EQ(Shell.CurrentScreen, scrCrash);
    const int during = lettered();
    EXPECT_GT(during, before + 300);
    // Still there halfway through the fall, gone once the rider is back on the road.
    Frames(100);
    EXPECT_GT(lettered(), before + 300);
    Frames(98);
    ASSERT_EQ(Shell.CurrentScreen, scrRace);
    EXPECT_FALSE(Race.PlayerCrashed);
    EXPECT_EQ(Race.FallCause, fcNone);
    EXPECT_LT(lettered(), before + 50);

    // A short cause is narrower than a long one.
    auto widthOf = [&](int32_t cause)
    {
        ThrowRiderOff(cause);
        Frames(1);
        const auto pixels = FramePixels(band);
        int left = band.w, right = 0;
        for (int y = 0; y < band.h; ++y)
            for (int x = 0; x < band.w; ++x)
            {
                const uint32_t p = pixels[static_cast<size_t>(y * band.w + x)];
                if (Blue(p) > 120 && Red(p) < 60 && Green(p) < 140)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        Frames(200);
        return right - left;
    };
    Progress.Lives = 3;
    const int shot = widthOf(fcShot);
    const int police = widthOf(fcPolice);
    EXPECT_GT(police, shot + 150);
}

TEST_F(TRaceFixture, PickedUpWeaponsAndTheShieldDrainTheirBarsAndTheShieldShowsOnTheBike)
{
    StartRace();
    TPlayer& bike = *Race.Player;
    // The columns of a time-left bar lit by its fill (the empty slot is near black).
    auto litColumns = [&](const HudLayout::TBox& box)
    {
        const auto row = FramePixels(SDL_Rect{box.X, box.Y, box.W, 1});
        return CountIf(row, [](uint32_t p) { return Red(p) + Green(p) + Blue(p) > 250; });
    };
    EXPECT_EQ(litColumns(HudLayout::kWeaponTimeBar), 0) << "the gun never runs out";
    EXPECT_EQ(litColumns(HudLayout::kShieldTimeBar), 0);
    bike.EquipWeapon(kShotgun);
    EXPECT_NEAR(litColumns(HudLayout::kWeaponTimeBar), HudLayout::kWeaponTimeBar.W, 2);
    Frames(200);
    const int left = bike.WeaponFrames;
    ASSERT_LT(left, kWeapons[kShotgun].WeaponFrames);
    EXPECT_NEAR(litColumns(HudLayout::kWeaponTimeBar),
                HudLayout::kWeaponTimeBar.W * left / kWeapons[kShotgun].WeaponFrames, 2);
    while (bike.WeaponFrames > 0)
        Frames(1);
    ASSERT_EQ(bike.Weapon, kGun);
    EXPECT_EQ(litColumns(HudLayout::kWeaponTimeBar), 0);

    // The bubble: light cyan round the rider, where the bike alone has none.
    auto bubble = [&]
    {
        const SDL_Rect around{static_cast<int>(bike.X) - 12, static_cast<int>(bike.Y) - 14, bike.Width + 24,
                              bike.Height + 20};
        return CountIf(FramePixels(around),
                       [](uint32_t p) { return Blue(p) > 200 && Green(p) > 190 && Red(p) < Green(p) - 25; });
    };
    const int without = bubble();
    bike.ShieldOn = true;
    bike.ShieldFrames = kShieldFrames;
    EXPECT_NEAR(litColumns(HudLayout::kShieldTimeBar), HudLayout::kShieldTimeBar.W, 2);
    const int with = bubble();
    EXPECT_GT(with, without + 150);
    // In its last second the bubble blinks, and the bar is almost empty.
    bike.ShieldFrames = kShieldWarningFrames;
    int shown = 0, hidden = 0;
    for (int frame = 0; frame < 40; ++frame)
        (bubble() > without + 150 ? shown : hidden) += 1;
    EXPECT_GT(shown, 10);
    EXPECT_GT(hidden, 10);
    EXPECT_LE(litColumns(HudLayout::kShieldTimeBar), 3);
    while (bike.ShieldFrames > 0)
        Frames(1);
    EXPECT_FALSE(bike.ShieldOn);
    EXPECT_LT(bubble(), without + 50);
    EXPECT_EQ(litColumns(HudLayout::kShieldTimeBar), 0);
}

TEST_F(TRaceFixture, TakenBonusesFloatTheirWordAndShotsStreakWithABrightCore)
{
    StartRace();
    // The standing bike keeps the world still; a golden word rises from where it was given.
    const SDL_Rect around{200, 150, 100, 70};
    auto golden = [&]
    {
        return CountIf(FramePixels(around),
                       [](uint32_t p) { return Red(p) > 220 && Green(p) > 180 && Blue(p) < 120; });
    };
    const int before = golden();
    ShowLabel(250, 200, "+100", 0xFFFFD84A);
    EXPECT_GT(golden(), before + 40);
    Frames(kLabelFrames);
    EXPECT_LT(golden(), before + 5);

    // A pellet flying up the screen: its lit length along the flight, core and trail together.
    auto* pellet = new TPlayerPula(Form->TavixSprite1.get(), 250, 300, kShotgun, -90);
    Frames(2);
    const SDL_Rect column{static_cast<int>(pellet->X) - 6, static_cast<int>(pellet->Y) - 10, 16, 50};
    const auto pixels = FramePixels(column);
    int first = column.h, last = -1;
    for (int y = 0; y < column.h; ++y)
        for (int x = 0; x < column.w; ++x)
        {
            const uint32_t p = pixels[static_cast<size_t>(y * column.w + x)];
            if (Red(p) > 200 && Green(p) > 150)
            {
                first = std::min(first, y);
                last = std::max(last, y);
            }
        }
    EXPECT_GE(last - first + 1, 12) << "a bright core and a trail behind it";
    // Its core: near white at the pellet's middle.
    int white = 0;
    for (const uint32_t p : pixels)
        white += Red(p) > 240 && Green(p) > 235 && Blue(p) > 200;
    EXPECT_GT(white, 2);
}

TEST_F(TRaceFixture, ACarComingUpFromBelowHasAMarkerOnTheBottomEdgeUnderIt)
{
    StartRace();
    // The first opponent the spawner sends, brought below the screen at x 250.
    for (int frame = 0; frame < 400 && Race.OpponentCount == 0; ++frame)
        Frames(1);
    ASSERT_GT(Race.OpponentCount, 0);
    TEnemyCar* car = nullptr;
    for (size_t i = 0; i < kOpponentSlots && !car; ++i)
        if (Race.OpponentAlive[i] != 0)
            car = Race.Opponents[i];
    const SDL_Rect edge{220, 570, 60, 30};
    // Marker ink: strongly coloured, unlike the grey road and its white marks.
    auto marked = [&]
    {
        return CountIf(FramePixels(edge),
                       [](uint32_t p)
                       {
                           const int high = std::max({Red(p), Green(p), Blue(p)});
                           const int low = std::min({Red(p), Green(p), Blue(p)});
                           return high > 180 && high - low > 100;
                       });
    };
    auto place = [&](double direction, double below)
    {
        car->SetX(static_cast<float>(250 - car->Width / 2.0));
        car->SetY(static_cast<float>(600 + below));
        car->Direction = direction;
        car->Heading = direction;
        car->Speed = 8;
    };
    place(90, 300);
    const int away = marked();
    EXPECT_LT(away, 10) << "a car going away down the road has none";
    place(-90, 300);
    const int far = marked();
    EXPECT_GT(far, 40);
    place(-90, 20);
    EXPECT_GT(marked(), far) << "nearer, larger";
    place(-90, 1500);
    EXPECT_LT(marked(), 10) << "too far below to matter yet";
}

TEST_F(TRaceFixture, PauseVeilsTheRaceAndSaysWhichKeysGoOn)
{
    StartRace();
    const SDL_Rect grass{0, 0, 100, 100};
    const double racing = MeanGrey(FramePixels(grass));
    Release('P');
    ASSERT_EQ(Shell.CurrentScreen, scrPause);
    EXPECT_LT(MeanGrey(FramePixels(grass)), 0.7 * racing);
    // "P or Escape to go on" in white under "Pause".
    const SDL_Rect line{300, 312, 200, 22};
    EXPECT_GT(CountIf(FramePixels(line), [](uint32_t p) { return Grey(p) > 220; }), 60);
}
