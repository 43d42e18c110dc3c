// The end of a game inside a real form on the offscreen display: the score, the send dialog,
// the local table and the hand-over to the menus.
#include "engine/TavixGUI.h"
#include "engine/TavixScreen.h"
#include "engine/TavixSound3D.h"
#include "game/Config.h"
#include "game/GoToLink.h"
#include "game/HighScores.h"
#include "game/ScoreClient.h"
#include "game/form/Form.h"
#include "game/form/FormProbe.h"
#include "game/race/RaceState.h"
#include "game/replay/ReplayFile.h"
#include "platform/MessageBox.h"
#include "tests/support/FormFixture.h"
#include "tests/support/ReplayProcess.h"
#include "tests/support/ScoreServerProcess.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace
{
struct TScoreScreensFixture : TFormFixture
{
    void SetUp() override
    {
        SetMessageBoxesHeadless(true);
        ClearMessageBoxLog();
        TFormFixture::SetUp();
        Shell.CurrentPlayerName = "Ann";
    }
    void TearDown() override
    {
        TFormFixture::TearDown();
        ScoreServer.clear();
    }

    // The exchange runs on a thread of its own: the form's timer runs frames until it has ended
    // (and one more, the frame of the pass that saw its end). Returns the frames run.
    int AwaitSending()
    {
        int frames = 0;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (TFormProbe::ScoreSending(*Form).Sending && std::chrono::steady_clock::now() < giveUp)
        {
            Form->TavixTimer1Timer();
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(TFormProbe::ScoreSending(*Form).Sending, nullptr) << "the exchange did not end";
        return frames;
    }
    // A game just over, its score on the screen (the hand-over itself is the race screens' test).
    void EndGame(int32_t score)
    {
        Form->StartGame();
        Frames(1);
        Progress.Score = score;
        Form->EnterScreen(scrYourScore);
        ASSERT_EQ(Shell.CurrentScreen, scrYourScore);
    }
    // On the send dialog; the way there through "bro_next" is a test of its own.
    void ReachSendDialog(int32_t score)
    {
        EndGame(score);
        Form->LeaveScreen(scrYourScore);
        Form->EnterScreen(scrSendScore);
        Frames(1);
    }
};

constexpr int kYesX = 252 + 72, kNoX = 404 + 72, kDialogButtonY = 339 + 20;
} // namespace

TEST_F(TScoreScreensFixture, TheScoreShowsOverTheRaceAndTheButtonComesAfter201Frames)
{
    EndGame(1230);
    EXPECT_TRUE(ModulePlaying("losemusic"));
    EXPECT_FALSE(ModulePlaying("gamemusic"));
    ASSERT_NE(TFormProbe::RaceDialogs(*Form).GameMenuPicture, nullptr);
    EXPECT_EQ(TFormProbe::RaceDialogs(*Form).GameMenuPicture->Name, "yourscore");
    EXPECT_TRUE(Shell.Cursor->Visible);
    ASSERT_NE(TFormProbe::RaceDialogs(*Form).NextButton, nullptr);
    Frames(200);
    EXPECT_FALSE(TFormProbe::RaceDialogs(*Form).NextButton->Visible);
    // No key leaves the screen, and the hidden button takes no click.
    Shell.KeyReleased[27] = 1;
    Shell.KeyReleased[13] = 1;
    ClickAt(343 + 52, 349 + 18);
    Frames(1);
    EXPECT_EQ(Shell.CurrentScreen, scrYourScore);
    EXPECT_TRUE(TFormProbe::RaceDialogs(*Form).NextButton->Visible);
    ClickAt(343 + 52, 349 + 18);
    ASSERT_EQ(Shell.CurrentScreen, scrSendScore);
    EXPECT_EQ(TFormProbe::RaceDialogs(*Form).GameMenuPicture->Name, "sendscore");
    EXPECT_TRUE(ModulePlaying("losemusic"));
    EXPECT_NE(Race.Player, nullptr);
}

TEST_F(TScoreScreensFixture, AScoreOf0IsNotOfferedForSending)
{
    // Into the table (all zeros) or not (the defaults): "bro_next" goes on as "No" would.
    for (const bool zeroTable : {true, false})
    {
        SCOPED_TRACE(zeroTable ? "enters the table" : "below the table");
        ResetHighScores();
        if (zeroTable)
            for (THighScoreEntry& entry : HighScores)
                entry.ScoreText = "0";
        EndGame(0);
        Frames(201);
        ClickAt(343 + 52, 349 + 18);
        EXPECT_EQ(Shell.CurrentScreen, zeroTable ? scrHighScores : scrMainMenu);
        EXPECT_EQ(TFormProbe::ScoreSending(*Form).Sending, nullptr);
        EXPECT_EQ(Race.Player, nullptr);
        EXPECT_EQ(HighScores[0].Name, zeroTable ? "Ann" : "Anonymous");
        fs::remove(kConfigFileName);
        fs::remove_all("Replays");
        if (zeroTable)
        {
            Shell.KeyReleased[27] = 1;
            Frames(1);
        }
        ASSERT_EQ(Shell.CurrentScreen, scrMainMenu);
    }
}

TEST_F(TScoreScreensFixture, BothAnswersEnterTheScoreTearTheRaceDownAndOnlyYesSends)
{
    TScoreServerProcess stopped;
    ASSERT_FALSE(stopped.Address.empty());
    stopped.Stop();
    struct TCase
    {
        int32_t Score;
        bool Send;
        std::string Server;
        ScreenId Next;
    };
    for (const TCase& c :
         {TCase{1230, false, stopped.Address, scrHighScores}, TCase{0, false, "", scrMainMenu},
          TCase{150, true, stopped.Address, scrHighScores}, TCase{0, true, "", scrMainMenu}})
    {
        SCOPED_TRACE(testing::Message() << c.Score << (c.Send ? " yes " : " no ") << c.Server);
        ScoreServer = c.Server;
        ResetHighScores();
        ClearMessageBoxLog();
        ReachSendDialog(c.Score);
        int presents = 0;
        Form->TavixScreen1->SetPresentHook([&](SDL_Renderer*) { ++presents; });
        ClickAt(c.Send ? kYesX : kNoX, kDialogButtonY);
        Form->TavixScreen1->SetPresentHook(nullptr);
        // The click itself presents only the sending frame; the exchange runs on.
        EXPECT_EQ(presents, c.Send ? 1 : 0);
        EXPECT_EQ(TFormProbe::ScoreSending(*Form).Sending != nullptr, c.Send);
        AwaitSending();
        EXPECT_EQ(Shell.CurrentScreen, c.Next);
        EXPECT_EQ(Race.Player, nullptr);
        EXPECT_EQ(TFormProbe::RaceDialogs(*Form).GameMenuPicture, nullptr);
        EXPECT_NE(TFormProbe::Menus(*Form).MenuLights[0], nullptr);
        EXPECT_TRUE(ModulePlaying("menumusic"));
        EXPECT_FALSE(ModulePlaying("losemusic"));
        const bool entered = c.Next == scrHighScores;
        const size_t place = c.Score > 1000 ? 0 : 9;
        EXPECT_EQ(HighScores[place].ScoreText, entered ? std::to_string(c.Score) : "100");
        EXPECT_EQ(HighScores[place].Name, entered ? "Ann" : "Anonymous");
        EXPECT_EQ(TFormProbe::ScoreTable(*Form).LatestHighScore, entered ? static_cast<int32_t>(place) : -1);
        // A place in the table is in the file at once, before any way out of the game.
        TShellState stored;
        THighScoreTable scores;
        TPlayerProfiles profiles;
        const bool saved = LoadConfig(kConfigFileName, {stored, scores, profiles}).Found;
        EXPECT_EQ(saved, entered);
        if (saved)
        {
            EXPECT_EQ(scores[place].Name, "Ann");
        }
        fs::remove(kConfigFileName);
        // Neither no server nor a stopped one answers.
        EXPECT_EQ(MessageBoxLog(), c.Send ? std::vector<std::string>{ScoreClient::kCannotConnect}
                                          : std::vector<std::string>{});
        Frames(1);
        if (entered)
        {
            Shell.KeyReleased[27] = 1;
            Frames(1);
        }
        ASSERT_EQ(Shell.CurrentScreen, scrMainMenu);
    }
}

TEST_F(TScoreScreensFixture, ASentScoreComesBackWithTheServersWord)
{
    // One server takes a whole replay's own record of its end; the other re-runs the game, and a
    // replay without input does not re-run to its score.
    TScoreServerProcess trusting({"--trust-replays"});
    TScoreServerProcess checking;
    ASSERT_FALSE(trusting.Address.empty()) << trusting.StartError;
    ASSERT_FALSE(checking.Address.empty()) << checking.StartError;
    for (const bool trusted : {true, false})
    {
        SCOPED_TRACE(trusted ? "taken" : "refused");
        ScoreServer = (trusted ? trusting : checking).Address;
        ResetHighScores();
        ClearMessageBoxLog();
        ReachSendDialog(150);
        // A whole replay that records this name and score (the game above ran no step).
        TReplay recorded;
        std::string error;
        ASSERT_TRUE(DecodeReplay(RecordedReplay("Ann", 150), recorded, error)) << error;
        TFormProbe::Replays(*Form).LastReplay = recorded;
        ClickAt(kYesX, kDialogButtonY);
        AwaitSending();
        const std::vector<std::string> told = MessageBoxLog();
        ASSERT_EQ(told.size(), 1u);
        if (trusted)
            EXPECT_EQ(told[0], ScoreClient::kScoreSent);
        else
        {
            EXPECT_TRUE(told[0].starts_with(ScoreClient::kScoreRefused)) << told[0];
            EXPECT_GT(told[0].size(), std::string(ScoreClient::kScoreRefused).size()) << "no reason given";
        }
        fs::remove(kConfigFileName);
        Frames(1);
        Shell.KeyReleased[27] = 1;
        Frames(1);
        ASSERT_EQ(Shell.CurrentScreen, scrMainMenu);
    }
}

TEST_F(TScoreScreensFixture, TheSendingFrameShowsItsWordOnTheMenuBackground)
{
    int light = 0;
    Form->TavixScreen1->SetPresentHook(
        [&](SDL_Renderer* renderer) {
            light = LightPixels(ReadPixels(renderer, {300, 285, 200, 40}));
        });
    Form->DrawSendingFrame();
    Form->TavixScreen1->SetPresentHook(nullptr);
    EXPECT_GT(light, 30);
}

TEST_F(TScoreScreensFixture, TheGreetingLooksAfterASentScoreAsItDidAtFirst)
{
    // The greeting and the button under it, as the main menu's frame presents them.
    const SDL_Rect band{520, 505, 280, 65};
    std::vector<uint32_t> shown;
    Form->TavixScreen1->SetPresentHook([&](SDL_Renderer* renderer) { shown = ReadPixels(renderer, band); });
    Frames(1);
    const std::vector<uint32_t> first = shown;
    ASSERT_FALSE(first.empty());

    ScoreServer.clear();
    ReachSendDialog(0);
    ClickAt(kYesX, kDialogButtonY);
    AwaitSending();
    ASSERT_EQ(Shell.CurrentScreen, scrMainMenu);
    Frames(1);
    Form->TavixScreen1->SetPresentHook(nullptr);
    size_t differing = 0;
    for (size_t i = 0; i < first.size(); ++i)
        differing += first[i] != shown[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u);
}

TEST_F(TScoreScreensFixture, CannotConnectIsOnTheScreenBeforeItsBoxAndTheTable)
{
    // Light words across the middle of each frame presented, and the boxes shown by then.
    std::vector<std::pair<int, size_t>> frames;
    ReachSendDialog(150);
    Form->TavixScreen1->SetPresentHook(
        [&](SDL_Renderer* renderer) {
            frames.emplace_back(LightPixels(ReadPixels(renderer, {150, 285, 500, 40})),
                                MessageBoxLog().size());
        });
    ClickAt(kYesX, kDialogButtonY); // no server is set
    AwaitSending();
    Form->TavixScreen1->SetPresentHook(nullptr);
    // "Sending..." until the exchange has ended, then "Can't connect to server!" (far wider)
    // before the box, and the table after it.
    ASSERT_GE(frames.size(), 3u);
    const auto told = std::find_if(frames.begin(), frames.end(),
                                   [&](const auto& frame) { return frame.first > frames[0].first * 3 / 2; });
    ASSERT_NE(told, frames.end());
    for (auto frame = frames.begin(); frame != told; ++frame)
        EXPECT_EQ(frame->second, 0u);
    EXPECT_EQ(told->second, 0u) << "the words come before the box";
    ASSERT_NE(told + 1, frames.end());
    EXPECT_EQ((told + 1)->second, 1u);
    EXPECT_EQ(MessageBoxLog(), std::vector<std::string>{ScoreClient::kCannotConnect});
    EXPECT_EQ(Shell.CurrentScreen, scrHighScores);
}
