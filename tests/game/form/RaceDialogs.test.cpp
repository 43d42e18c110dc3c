// The screens over the stopped race, in a real form on the offscreen display.
#include "game/KeyBindings.h"
#include "game/form/Form.h"
#include "game/race/Bike.h"
#include "game/race/RaceState.h"
#include "game/race/Words.h"
#include "platform/VirtualKeys.h"
#include "tests/support/FormFixture.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace
{
struct TRaceDialogFixture : TFormFixture
{
    void Release(int key)
    {
        Shell.KeyReleased[static_cast<size_t>(key)] = 1;
        Frames(1);
    }
    std::vector<TWords*> StartWords() const
    {
        std::vector<TWords*> found;
        for (TSprite* sprite : Form->TavixSprite1->SpriteList())
            if (auto* w = dynamic_cast<TWords*>(sprite); w && !w->IsDead)
                found.push_back(w);
        return found;
    }
};

// The heights of the bands of rows that hold white (the rings and the hint's letters).
std::vector<int> WhiteBands(const std::vector<uint32_t>& pixels, int width)
{
    std::vector<int> bands;
    int run = 0;
    for (size_t row = 0; row * static_cast<size_t>(width) < pixels.size(); ++row)
    {
        const auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(row) * width;
        const bool white = std::any_of(
            begin, begin + width,
            [](uint32_t p) { return ((p >> 16) & 255) > 235 && ((p >> 8) & 255) > 235 && (p & 255) > 235; });
        if (white)
            ++run;
        else if (run > 0)
        {
            bands.push_back(run);
            run = 0;
        }
    }
    if (run > 0)
        bands.push_back(run);
    return bands;
}
} // namespace

TEST_F(TRaceDialogFixture, ThePauseTitleIsTheLargestLineAndItsHintNamesThePauseKeyOfNow)
{
    Form->StartGame();
    Frames(400);
    Release('P');
    ASSERT_EQ(Shell.CurrentScreen, scrPause);
    EXPECT_EQ(Form->PauseHint(), "P or Escape to go on");
    const SDL_Rect area{260, 230, 280, 120};
    const std::vector<int> bands = WhiteBands(FramePixels(area, TPresent::EvenIfRepeated), area.w);
    ASSERT_EQ(bands.size(), 2u) << "the title and the hint, one above the other";
    EXPECT_GT(bands[0], bands[1] * 3 / 2) << bands[0] << " against " << bands[1];

    // With the pause moved to another key the hint names that key.
    Shell.KeyBindings.Keys[raPause] = {'Z', 0};
    EXPECT_EQ(Form->PauseHint(), "Z or Escape to go on");
}

TEST_F(TRaceDialogFixture, AStartWordIsNotDrawnUnderThePauseAndIsBackWhenTheRaceGoesOn)
{
    Form->StartGame();
    // "Steady" stands at full size in the middle of the road.
    Frames(250);
    ASSERT_EQ(StartWords().size(), 1u);
    Release('P');
    ASSERT_EQ(Shell.CurrentScreen, scrPause);
    const SDL_Rect middle{200, 150, 400, 250};
    const std::vector<uint32_t> withWord = FramePixels(middle, TPresent::EvenIfRepeated);
    // The same frozen race without the word: the pause must look the same.
    TWords* word = StartWords().front();
    word->Visible = false;
    const std::vector<uint32_t> withoutWord = FramePixels(middle, TPresent::EvenIfRepeated);
    word->Visible = true;
    EXPECT_EQ(withWord, withoutWord);
    // Going on, the word shows again and runs out its time.
    Release('P');
    ASSERT_EQ(Shell.CurrentScreen, scrRace);
    ASSERT_EQ(StartWords().size(), 1u);
    EXPECT_TRUE(StartWords().front()->Visible);
}
