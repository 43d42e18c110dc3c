// What the menus tell of the keys and the ways out, in a real form on the offscreen display.
#include "engine/TavixGUI.h"
#include "game/KeyBindings.h"
#include "game/form/Form.h"
#include "tests/support/FormFixture.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace
{
struct TMenuHintsFixture : TFormFixture
{
    void Enter(ScreenId screen)
    {
        Form->LeaveScreen(Shell.CurrentScreen);
        Form->EnterScreen(screen);
        Frames(2);
    }
    std::vector<const TTavixGUIComponent*> Widgets() const
    {
        std::vector<const TTavixGUIComponent*> widgets(Form->ScreenGuiList->Components.begin(),
                                                       Form->ScreenGuiList->Components.end());
        return widgets;
    }
};
} // namespace

TEST_F(TMenuHintsFixture, TheMainMenusLineAndTheFirstHelpPageNameTheKeysOfNow)
{
    // Where the main menu names the fire key, and the first help page's cap for it.
    const struct
    {
        ScreenId Screen;
        SDL_Rect Part;
    } places[] = {
        {scrMainMenu, {15, 572, 330, 20}},
        {scrHelp, {410, 204, 90, 26}},
    };
    for (const auto& place : places)
    {
        SCOPED_TRACE(ScreenIdName(place.Screen));
        Shell.KeyBindings = DefaultKeyBindings();
        Enter(place.Screen);
        const std::vector<uint32_t> withCtrl = FramePixels(place.Part, TPresent::EvenIfRepeated);
        ASSERT_TRUE(BindKey(Shell.KeyBindings, raFire, 'Z'));
        const std::vector<uint32_t> withZ = FramePixels(place.Part, TPresent::EvenIfRepeated);
        EXPECT_NE(withZ, withCtrl) << "the picture still names the old key";
        Shell.KeyBindings = DefaultKeyBindings();
        EXPECT_EQ(FramePixels(place.Part, TPresent::EvenIfRepeated), withCtrl);
    }
}

TEST_F(TMenuHintsFixture, WithoutAPageToVisitTheMainMenuShowsNeitherWayToItAndItsArcStaysEven)
{
    for (const bool page : {false, true})
    {
        SCOPED_TRACE(page ? "a page named" : "no page");
        if (page)
            std::ofstream("play.url") << "[InternetShortcut]\nURL=https://example.org/dravelo\n";
        Enter(scrMainMenu);
        std::vector<const TTavixGUIComponent*> arc;
        int links = 0;
        for (const TTavixGUIComponent* w : Widgets())
        {
            links += w->Label == "Visit website" || w->Label == "Logo" ? 1 : 0;
            // The arc: the buttons down the left.
            if (w->X < 200)
                arc.push_back(w);
        }
        EXPECT_EQ(links, page ? 2 : 0);
        ASSERT_EQ(arc.size(), page ? 6u : 5u);
        std::sort(arc.begin(), arc.end(), [](auto* a, auto* b) { return a->Y < b->Y; });
        // Mirrored about the arc's middle: the same indent and the same distance from the middle.
        for (size_t i = 0; i < arc.size() / 2; ++i)
        {
            const TTavixGUIComponent& top = *arc[i];
            const TTavixGUIComponent& bottom = *arc[arc.size() - 1 - i];
            EXPECT_EQ(top.X, bottom.X) << top.Label << " and " << bottom.Label;
            EXPECT_NEAR(top.Y + bottom.Y, arc.front()->Y + arc.back()->Y, 3)
                << top.Label << " and " << bottom.Label;
        }
        if (!page)
        {
            // Without the sixth button the five share the arc evenly.
            for (size_t i = 1; i + 1 < arc.size(); ++i)
                EXPECT_NEAR(arc[i + 1]->Y - arc[i]->Y, arc[1]->Y - arc[0]->Y, 2);
        }
    }
}
