/*
 * Drives the widget layer with dispatched messages and checks what comes out: logged events,
 * widget fields, the focus and, in the later tests, pixels. TGuiFixture advances a virtual clock
 * and dispatches each message; the manager's hook gets it first, a second hook records what was
 * let through, and the form's handler receives the key-downs. Widgets are created with new on a
 * list, which registers itself with the manager. The manager needs its screen before Activate, and
 * its font before widgets are made, since they copy colour and scale from it. TGuiRender repeats
 * this set-up on a real display and counts pixels after each draw.
 */
#include "engine/TavixGUI.h"
#include "engine/TavixBitmapFont.h"
#include "engine/TavixScreen.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "tests/engine/TextRenderSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Clock ticks in one millisecond; the throttle tests advance by whole multiples of it.
constexpr uint64_t kMs = TVirtualClock::kFrequency / 1000;

// A manager on a display without a device: enough for the hook, which is all these tests drive.
struct TGuiFixture
{
    // The order of these members matters: each is built from those above it, and destruction runs
    // backwards, so the manager goes before the font and the screen it points to.
    TVirtualClock Clock;
    TApplication App{Clock};
    TTavixScreen Screen{App};
    TTavixBitmapFont Font;
    TTavixGUI Gui{App};
    TTavixGUIList* List;
    std::vector<std::string> Log;
    // Messages the manager let through to the hooks after it and to the form.
    std::vector<TMessageKind> PassedOn;
    std::vector<int> FormKeys;

    TGuiFixture()
    {
        // The screen has to come before Activate, which installs no hook without one.
        Gui.SetTavixScreen(&Screen);
        Gui.TavixBitmapFont = &Font;
        Gui.Activate();
        // Added after the manager's own hook, so it sees only what that one did not keep.
        // Returning false passes the message on to the form.
        App.AddMessageHook(
            [this](TMessage& m)
            {
                PassedOn.push_back(m.Kind);
                return false;
            });
        // The form handler is the last station: a key arrives here only if neither hook stopped
        // it.
        App.OnKeyDown = [this](int key) { FormKeys.push_back(key); };
        List = new TTavixGUIList(&Gui);
    }

    void Send(TMessageKind kind, int x = 0, int y = 0, int key = 0)
    {
        // Every message 10 ms after the last, so no mouse move falls to the throttle.
        Clock.Advance(10 * kMs);
        TMessage m;
        m.Kind = kind;
        m.X = x;
        m.Y = y;
        m.Key = key;
        App.Dispatch(m);
    }
    void Move(int x, int y) { Send(TMessageKind::MouseMove, x, y); }
    void Type(const std::string& text)
    {
        // Sends Char messages alone, without key-downs or key-ups. The cast keeps codes above 127
        // positive where char is signed: \xC4 arrives as 196, not -60.
        for (char c : text)
            Send(TMessageKind::Char, 0, 0, static_cast<uint8_t>(c));
    }
    void LeftClickAt(int x, int y)
    {
        // The move puts the hover on the widget first, so the press finds it under the mouse.
        Move(x, y);
        Send(TMessageKind::LButtonDown, x, y);
        Send(TMessageKind::LButtonUp, x, y);
    }

    // Creates a widget on the list and hooks up the mouse events so that each one writes a line
    // "name:event" to Log. Tests compare the whole log, so an extra event fails them as surely as
    // a missing one.
    template <typename T> T* Add(const std::string& name, int x, int y, int w, int h)
    {
        auto* c = new T(List);
        c->X = x;
        c->Y = y;
        c->Width = w;
        c->Height = h;
        // Holds the name by value, because the handlers run long after Add has returned. It also
        // holds the fixture's address, so a fixture must stay where it was built.
        auto note = [this, name](const std::string& what) { Log.push_back(name + ":" + what); };
        c->OnClick = [note](TTavixGUIComponent*) { note("Click"); };
        c->OnDblClick = [note](TTavixGUIComponent*) { note("DblClick"); };
        c->OnMouseEnter = [note](TTavixGUIComponent*) { note("Enter"); };
        c->OnMouseLeave = [note](TTavixGUIComponent*) { note("Leave"); };
        // The entry reads button, shift set, then position: "Down1/0@20,20" is a right press with
        // no other button held. Buttons are 0 left, 1 right and 2 middle.
        c->OnMouseDown =
            [note, this](TTavixGUI* sender, TMouseButton b, TShiftState s, int32_t mx, int32_t my)
        {
            EXPECT_EQ(sender, &Gui);
            note("Down" + std::to_string(b) + "/" + std::to_string(s) + "@" + std::to_string(mx) + "," +
                 std::to_string(my));
        };
        c->OnMouseUp = [note, this](TTavixGUI* sender, TMouseButton b, TShiftState s, int32_t mx, int32_t my)
        {
            EXPECT_EQ(sender, &Gui);
            note("Up" + std::to_string(b) + "/" + std::to_string(s) + "@" + std::to_string(mx) + "," +
                 std::to_string(my));
        };
        return c;
    }
};

using TLog = std::vector<std::string>;
} // namespace

// On a press the shift set holds the buttons that were already down; on a release it still
// includes the one being released. A left press alone logs 0 and its release 8, the right button
// counts 16 and the middle one 32, so a left press with the right button held logs Down0/16.
TEST(TavixGUI, MouseButtonsFireTheEventsOfTheWidgetUnderTheMouse)
{
    struct TStep
    {
        TMessageKind Kind;
        int X, Y;
    };
    using K = TMessageKind;
    const struct
    {
        const char* Name;
        std::vector<TStep> Steps;
        TLog Events;
    } cases[] = {
        {"a completed left click fires OnClick and no OnMouseUp",
         {{K::MouseMove, 20, 20}, {K::LButtonDown, 20, 20}, {K::LButtonUp, 20, 20}},
         {"a:Enter", "a:Down0/0@20,20", "a:Click"}},
        {"pressed on one button and released on another: no click, the second's mouse-up",
         {{K::MouseMove, 20, 20}, {K::LButtonDown, 20, 20}, {K::MouseMove, 120, 20}, {K::LButtonUp, 120, 20}},
         {"a:Enter", "a:Down0/0@20,20", "a:Leave", "b:Enter", "b:Up0/8@120,20"}},
        {"pressed on empty ground and released on a button: its mouse-up, no click",
         {{K::MouseMove, 300, 300},
          {K::LButtonDown, 300, 300},
          {K::MouseMove, 20, 20},
          {K::LButtonUp, 20, 20}},
         {"a:Enter", "a:Up0/8@20,20"}},
        {"a right click fires mouse-down and mouse-up, never OnClick",
         {{K::MouseMove, 20, 20}, {K::RButtonDown, 20, 20}, {K::RButtonUp, 20, 20}},
         {"a:Enter", "a:Down1/0@20,20", "a:Up1/16@20,20"}},
        {"a middle click likewise",
         {{K::MouseMove, 120, 20}, {K::MButtonDown, 120, 20}, {K::MButtonUp, 120, 20}},
         {"b:Enter", "b:Down2/0@120,20", "b:Up2/32@120,20"}},
        {"a double-click: a click for the first press, then DblClick and the second release's mouse-up",
         {{K::MouseMove, 20, 20},
          {K::LButtonDown, 20, 20},
          {K::LButtonUp, 20, 20},
          {K::LButtonDblClk, 20, 20},
          {K::LButtonUp, 20, 20}},
         {"a:Enter", "a:Down0/0@20,20", "a:Click", "a:DblClick", "a:Up0/8@20,20"}},
        {"the right button held during a left press is in the shift set",
         {{K::MouseMove, 20, 20}, {K::RButtonDown, 20, 20}, {K::LButtonDown, 20, 20}},
         {"a:Enter", "a:Down1/0@20,20", "a:Down0/16@20,20"}},
        {"buttons over no widget fire nothing",
         {{K::MouseMove, 300, 300}, {K::LButtonDown, 300, 300}, {K::LButtonUp, 300, 300}},
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // A fresh fixture for every row, so that neither the hover nor a pressed button carries
        // over from the row before.
        TGuiFixture f;
        f.Add<TTavixButton>("a", 0, 0, 50, 40);
        f.Add<TTavixButton>("b", 100, 0, 50, 40);
        for (const TStep& s : c.Steps)
            f.Send(s.Kind, s.X, s.Y);
        EXPECT_EQ(f.Log, c.Events);
    }
}

// Both edges count as inside: a widget at 100 with a width of 50 takes x from 100 to 150, which is
// 51 columns. Two widgets placed edge to edge therefore share a line of pixels.
TEST(TavixGUI, HitRectangleIncludesTheRightAndBottomEdge)
{
    const struct
    {
        int X, Y;
        bool Over;
    } cases[] = {
        {100, 100, true}, {150, 120, true},  {150, 100, true}, {100, 120, true},
        {99, 110, false}, {151, 110, false}, {120, 99, false}, {120, 121, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mouse at " << c.X << "," << c.Y);
        TGuiFixture f;
        auto* b = f.Add<TTavixButton>("a", 100, 100, 50, 20);
        f.Move(c.X, c.Y);
        // A hover id of 0 means no widget, which cannot be mistaken for one because ids start at
        // 1.
        EXPECT_EQ(f.Gui.HoverId, c.Over ? b->Id : 0);
    }
}

TEST(TavixGUI, HoverFollowsVisibilityEnablingAndCreationOrder)
{
    TGuiFixture f;
    auto* under = f.Add<TTavixButton>("under", 0, 0, 100, 100);
    auto* over = f.Add<TTavixButton>("over", 50, 50, 100, 100);
    f.Move(60, 60);
    // Overlapping widgets: the later one wins, but the earlier one is entered too.
    EXPECT_EQ(f.Gui.HoverId, over->Id);
    EXPECT_EQ(f.Log, (TLog{"under:Enter", "over:Enter"}));
    // After each change the mouse moves one pixel, so that the hover is worked out again with the
    // new flags.
    over->Enabled = false;
    f.Move(61, 60);
    EXPECT_EQ(f.Gui.HoverId, under->Id);
    under->Visible = false;
    f.Move(62, 60);
    EXPECT_EQ(f.Gui.HoverId, 0);
    under->Visible = true;
    // A disabled list shuts out its widgets whatever their own flags say: `under` is visible and
    // enabled again here.
    f.List->Enabled = false;
    f.Move(63, 60);
    EXPECT_EQ(f.Gui.HoverId, 0);
}

TEST(TavixGUI, MouseMovesAreThrottledToOnePer10Milliseconds)
{
    TGuiFixture f;
    auto* b = f.Add<TTavixButton>("a", 0, 0, 50, 40);
    f.Move(300, 300);
    // From here the messages are dispatched directly, because Send would add its own 10 ms and
    // hide the throttle.
    f.Clock.Advance(10 * kMs);
    TMessage m;
    m.Kind = TMessageKind::MouseMove;
    m.X = 20;
    m.Y = 20;
    f.App.Dispatch(m); // 10 ms after the last handled move: taken
    EXPECT_EQ(f.Gui.HoverId, b->Id);
    f.Clock.Advance(9 * kMs);
    m.X = 300;
    f.App.Dispatch(m); // 9 ms later: dropped, not queued
    EXPECT_EQ(f.Gui.MouseX, 20);
    EXPECT_EQ(f.Gui.HoverId, b->Id);
    // 9 + 1 = 10 ms since the move that was taken. The dropped move did not start the wait afresh,
    // or this one would be dropped too.
    f.Clock.Advance(1 * kMs);
    f.App.Dispatch(m);
    EXPECT_EQ(f.Gui.MouseX, 300);
    EXPECT_EQ(f.Gui.HoverId, 0);
}

TEST(TavixGUI, KeyDownsReachTheFormCharactersAndMouseMessagesDoNot)
{
    TGuiFixture f;
    f.Move(10, 10);
    f.Send(TMessageKind::LButtonDown);
    f.Send(TMessageKind::LButtonUp);
    f.Send(TMessageKind::RButtonDown);
    f.Send(TMessageKind::RButtonUp);
    f.Send(TMessageKind::MButtonDown);
    f.Send(TMessageKind::MButtonUp);
    f.Send(TMessageKind::LButtonDblClk);
    f.Send(TMessageKind::Char, 0, 0, 'a');
    f.Send(TMessageKind::KeyDown, 0, 0, 65);
    f.Send(TMessageKind::KeyUp, 0, 0, 65);
    // The character and all mouse messages end at the manager; a key-down and a key-up go on to
    // the later hook, and the key-down further on to the form.
    EXPECT_EQ(f.PassedOn, (std::vector<TMessageKind>{TMessageKind::KeyDown, TMessageKind::KeyUp}));
    EXPECT_EQ(f.FormKeys, (std::vector<int>{65}));

    // Deactivated, the manager sees nothing and everything passes.
    f.Gui.Deactivate();
    // Emptied so that the two entries expected below can only be the character and the move sent
    // after Deactivate.
    f.PassedOn.clear();
    f.Send(TMessageKind::Char, 0, 0, 'a');
    f.Move(20, 20);
    EXPECT_EQ(f.PassedOn.size(), 2u);
    EXPECT_FALSE(f.Gui.Hooked);
}

TEST(TavixGUI, FocusedButtonClicksWhenEnterOrSpaceIsReleasedOnIt)
{
    TGuiFixture f;
    auto* a = f.Add<TTavixButton>("a", 0, 0, 50, 40);
    f.Add<TTavixButton>("b", 100, 0, 50, 40);
    std::vector<int> keys;
    // The handler gets the key by reference and may change it; this one only records it.
    a->OnKey = [&](TTavixGUIComponent* sender, uint16_t& key, TShiftState shift)
    {
        EXPECT_EQ(sender, a);
        EXPECT_EQ(shift, 0);
        keys.push_back(key);
    };
    auto press = [&f](int key)
    {
        f.Send(TMessageKind::KeyDown, 0, 0, key);
        f.Send(TMessageKind::KeyUp, 0, 0, key);
    };
    // Nothing chosen yet: the focus stands on the first button, and its key-down does not press it.
    ASSERT_EQ(f.Gui.FocusedComponent(), a);
    f.Send(TMessageKind::KeyDown, 0, 0, 13);
    EXPECT_TRUE(f.Log.empty());
    f.Send(TMessageKind::KeyUp, 0, 0, 13);
    EXPECT_EQ(f.Log, (TLog{"a:Click"}));
    // The release was used: the form must not act on it too; asked again, it is gone.
    EXPECT_TRUE(f.Gui.TakeUsedKeyUp(13));
    EXPECT_FALSE(f.Gui.TakeUsedKeyUp(13));
    press(32);
    EXPECT_EQ(f.Log, (TLog{"a:Click", "a:Click"}));
    // The latest release used was that of the space bar, so asking for Enter finds nothing.
    EXPECT_FALSE(f.Gui.TakeUsedKeyUp(13));
    // A key held while the focus moves, or released without its press, presses nothing.
    f.Send(TMessageKind::KeyDown, 0, 0, 13);
    // Tab moves the focus to b while Enter is still down, so the release of Enter lands on a
    // button that never saw its press. The release of 32 after it had no press at all.
    press(9);
    f.Send(TMessageKind::KeyUp, 0, 0, 13);
    f.Send(TMessageKind::KeyUp, 0, 0, 32);
    EXPECT_EQ(f.Log, (TLog{"a:Click", "a:Click"}));
    // A full press and release on b clicks b, which also shows that the focus really moved.
    press(32);
    EXPECT_EQ(f.Log, (TLog{"a:Click", "a:Click", "b:Click"}));
    // The focused button has the keys first; a disabled list takes none.
    press(9);
    press(65);
    // Tab has wrapped round from b to a. Only 65 got to the handler: Enter, Space and Tab were
    // used by the layer while a had the focus, and a key-up adds no second entry.
    EXPECT_EQ(keys, (std::vector<int>{65}));
    // A disabled list offers no widget to focus, so Enter clicks nothing and the log stays at its
    // three clicks.
    f.List->Enabled = false;
    press(13);
    EXPECT_EQ(f.Log.size(), 3u);
    EXPECT_EQ(f.Gui.FocusedComponent(), nullptr);
}

TEST(TavixGUI, KeysMoveTheFocusInReadingOrder)
{
    // Created out of order; "mid" stands a little lower than its row, "hidden" and the bar take
    // no focus.
    struct TLayout : TGuiFixture
    {
        TLayout()
        {
            // Reading order here is title at y 10, then left, mid and right, then bottom at y 200.
            // The middle three stand at 100, 105 and 98 but count as one row sorted by x; a plain
            // sort by y would put right before left.
            for (const auto& [name, x, y] :
                 {std::tuple{"bottom", 100, 200}, std::tuple{"right", 250, 98}, std::tuple{"title", 100, 10},
                  std::tuple{"mid", 150, 105}, std::tuple{"left", 50, 100}, std::tuple{"hidden", 100, 150}})
                Add<TTavixButton>(name, x, y, 80, 30)->Label = name;
            // Components keeps the order of creation, so index 5 is "hidden".
            List->Components[5]->Visible = false;
            // The bar lies between title and the row below it, so a single Down that reaches
            // "left" proves that it was passed over.
            Add<TTavixScrollBar>("bar", 100, 60, 80, 20);
        }
    };
    constexpr int kTab = 9, kShift = 16, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
    struct TCase
    {
        std::vector<int> Keys;
        const char* Focus;
    };
    // The focus starts on title. Down goes left, mid, right, bottom, and a fifth one wraps to
    // title. Shift with Tab walks backwards: title to bottom, then right, and after Shift is let
    // go one Tab forward gives bottom again. Left and Right stay within a row and do not wrap, so
    // Right changes nothing on title, which is alone in its row.
    const TCase cases[] = {
        {{}, "title"},
        {{kDown}, "left"},
        {{kDown, kDown, kDown, kDown}, "bottom"},
        {{kDown, kDown, kDown, kDown, kDown}, "title"},
        {{kUp}, "bottom"},
        {{kTab, kTab}, "mid"},
        {{-kShift, kTab}, "bottom"},
        {{-kShift, kTab, kTab, kShift, kTab}, "bottom"},
        {{kDown, kRight}, "mid"},
        {{kDown, kRight, kRight, kRight}, "right"},
        {{kDown, kDown, kDown, kLeft}, "mid"},
        {{kRight}, "title"},
    };
    for (const TCase& c : cases)
    {
        // Built anew for every row, so each key sequence starts from title with Shift up.
        TLayout f;
        std::string trace;
        for (int key : c.Keys)
        {
            // -Shift holds Shift down; Shift lets it go.
            if (key == -kShift)
                f.Send(TMessageKind::KeyDown, 0, 0, kShift);
            else if (key == kShift)
                f.Send(TMessageKind::KeyUp, 0, 0, kShift);
            else
            {
                f.Send(TMessageKind::KeyDown, 0, 0, key);
                f.Send(TMessageKind::KeyUp, 0, 0, key);
            }
            trace += std::to_string(key) + " ";
        }
        SCOPED_TRACE(trace);
        ASSERT_NE(f.Gui.FocusedComponent(), nullptr);
        EXPECT_EQ(f.Gui.FocusedComponent()->Label, c.Focus);
    }

    // A screen that keeps the arrows for its own list leaves the focus where it is.
    TLayout f;
    // Keys named here no longer move the focus while this list has it.
    f.List->KeptKeys = {kDown};
    f.Send(TMessageKind::KeyDown, 0, 0, kDown);
    EXPECT_EQ(f.Gui.FocusedComponent()->Label, "title");
}

TEST(TavixGUI, AHiddenFocusWaitsOnTheNextWidgetAndComesBack)
{
    TGuiFixture f;
    auto* a = f.Add<TTavixButton>("a", 0, 0, 50, 40);
    auto* b = f.Add<TTavixButton>("b", 100, 0, 50, 40);
    auto* c = f.Add<TTavixButton>("c", 200, 0, 50, 40);
    f.Gui.SetFocus(b);
    // With b hidden the next widget in reading order stands in for it, and once c is disabled the
    // search wraps round to a.
    b->Visible = false;
    EXPECT_EQ(f.Gui.FocusedComponent(), c);
    c->Enabled = false;
    EXPECT_EQ(f.Gui.FocusedComponent(), a);
    b->Visible = true;
    EXPECT_EQ(f.Gui.FocusedComponent(), b);
}

TEST(TavixGUI, TheMouseTakesTheFocusButTypingStaysInItsEdit)
{
    TGuiFixture f;
    // The edit stands above the button, so Up leads from the button to the edit.
    auto* e = f.Add<TTavixEdit>("e", 0, 0, 200, 30);
    auto* b = f.Add<TTavixButton>("b", 0, 100, 50, 40);
    // The mouse over the button gives it the focus, lit by its own mouse-over look instead of the
    // keys' highlight; the first key already moves on from there.
    f.Move(10, 110);
    EXPECT_EQ(f.Gui.FocusedComponent(), b);
    EXPECT_FALSE(f.Gui.FocusShown);
    // Moved onto the edit by a key, the edit is clicked and takes the typing and its caret keys.
    f.Send(TMessageKind::KeyDown, 0, 0, 38);
    EXPECT_EQ(f.Gui.FocusId, e->Id);
    EXPECT_TRUE(f.Gui.FocusShown);
    EXPECT_EQ(f.Log, (TLog{"b:Enter", "e:Click"}));
    f.Type("ab");
    // With the caret after "ab", Left moves it from 2 to 1 and does not move the focus.
    f.Send(TMessageKind::KeyDown, 0, 0, 37);
    EXPECT_EQ(e->CursorPos, 1);
    EXPECT_EQ(f.Gui.FocusId, e->Id);
    // Space and Enter belong to the edit's text; the mouse passing over the button leaves the
    // typing where it is.
    f.Send(TMessageKind::KeyDown, 0, 0, 13);
    f.Send(TMessageKind::KeyUp, 0, 0, 13);
    f.Move(300, 300);
    EXPECT_TRUE(f.Gui.FocusShown) << "off every button the focus stays in sight";
    f.Move(10, 110);
    // Inserted at caret position 1: "a" + " c" + "b". The space is text here and presses no
    // button, although the mouse is over one.
    f.Type(" c");
    EXPECT_EQ(e->Text, "a cb");
    EXPECT_EQ(f.Gui.FocusId, e->Id);
    // The edit does not report Enter as used, so a form asking about the release may still act on
    // it.
    EXPECT_FALSE(f.Gui.TakeUsedKeyUp(13));
    EXPECT_EQ(f.Log, (TLog{"b:Enter", "e:Click", "b:Leave", "b:Enter"}));
}

namespace
{
// Starts with an edit that already has the focus and an empty log, so tests can type at once and
// compare only their own events.
struct TEditFixture : TGuiFixture
{
    TTavixEdit* Edit;
    TEditFixture()
    {
        // The font's character set: the printable ASCII and the four upper-case umlauts, no ä.
        std::string characters;
        for (int c = 32; c <= 126; ++c)
            characters.push_back(static_cast<char>(c));
        characters += "\xC4\xD1\xD6\xDC";
        // This set also decides what an edit accepts, because a character without a glyph is never
        // inserted.
        Font.SetCharacters(characters);
        Edit = Add<TTavixEdit>("e", 100, 100, 200, 30);
        // The focus is taken by a real click; the events it logs are cleared again below.
        LeftClickAt(150, 110);
        Log.clear();
    }
    void KeyDown(int key) { Send(TMessageKind::KeyDown, 0, 0, key); }
};
} // namespace

TEST(TavixGUI, EditTakesTheFocusWhenClicked)
{
    TGuiFixture f;
    auto* e = f.Add<TTavixEdit>("e", 100, 100, 200, 30);
    // Typed before the edit was clicked, so the character goes nowhere.
    f.Type("x");
    EXPECT_EQ(e->Text, "");
    f.LeftClickAt(150, 110);
    EXPECT_EQ(f.Gui.FocusId, e->Id);
    f.Type("ab");
    EXPECT_EQ(e->Text, "ab");
    e->Unfocus();
    // Unfocus leaves -1 as the id, unlike the hover, where 0 means none.
    EXPECT_EQ(f.Gui.FocusId, -1);
    f.Type("c");
    EXPECT_EQ(e->Text, "ab");
}

TEST(TavixGUI, EditLimitsAndFilters)
{
    // A MaxLength of -1 sets no limit, while 0 is a real limit of no characters. The case filters
    // convert before the font is asked: with filter 4 a typed \xE4 becomes \xC4, which the font
    // has, and is inserted; with filter 5 \xC4 becomes \xE4, which it lacks, and is dropped.
    const struct
    {
        const char* Name;
        int32_t MaxLength;
        uint8_t Filter;
        std::string Typed;
        // One row splits its literal after \xC4, because the C that follows would otherwise be
        // read as another hex digit.
        std::string Text;
    } cases[] = {
        {"MaxLength 12 refuses the 13th character", 12, 0, "ABCDEFGHIJKLM", "ABCDEFGHIJKL"},
        {"MaxLength 0 refuses everything", 0, 0, "A", ""},
        {"filter 1 keeps upper-case letters with the code-page-1252 ones", -1, 1, "aB1\xC4\xE4 C",
         "B\xC4"
         "C"},
        {"filter 2 keeps lower-case letters", -1, 2, "aB1z", "az"},
        {"filter 3 keeps digits", -1, 3, "a1B9 0", "190"},
        {"filter 4 turns a typed \xE4 into \xC4", -1, 4, "ab\xE4\xF1\xF6\xFC", "AB\xC4\xD1\xD6\xDC"},
        {"filter 5 turns to lower case, and the font has no \xE4", -1, 5, "AB\xC4z", "abz"},
        {"a character missing from the font is never inserted", -1, 0, "a\xE4\x01\tb", "ab"},
        {"Enter is no character of the text", -1, 0, "a\rb", "ab"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TEditFixture f;
        f.Edit->MaxLength = c.MaxLength;
        f.Edit->CharFilter = c.Filter;
        f.Type(c.Typed);
        EXPECT_EQ(f.Edit->Text, c.Text);
        // The caret advances only for characters that were taken, so refused ones must leave no
        // gap.
        EXPECT_EQ(f.Edit->CursorPos, static_cast<int32_t>(c.Text.size()));
    }
}

TEST(TavixGUI, EditCaretAndDeletion)
{
    using K = TMessageKind;
    const struct
    {
        const char* Name;
        // Home 36, End 35, Left 37, Right 39 and Delete 46 come as key-downs, but Backspace comes
        // as character 8. The typing row runs like this: Home puts the caret at 0, Right at 1, and
        // X goes in there, giving "aXbc" with the caret at 2.
        std::vector<std::pair<K, int>> Keys;
        std::string Text;
        int32_t Caret;
    } cases[] = {
        {"Backspace at position 0 does nothing", {{K::KeyDown, 36}, {K::Char, 8}}, "abc", 0},
        {"Delete at the end does nothing", {{K::KeyDown, 46}}, "abc", 3},
        {"Backspace removes left of the caret", {{K::KeyDown, 37}, {K::Char, 8}}, "ac", 1},
        {"Delete removes right of the caret", {{K::KeyDown, 36}, {K::KeyDown, 46}}, "bc", 0},
        {"Left stops at 0",
         {{K::KeyDown, 37}, {K::KeyDown, 37}, {K::KeyDown, 37}, {K::KeyDown, 37}},
         "abc",
         0},
        {"Right stops at the end",
         {{K::KeyDown, 36}, {K::KeyDown, 39}, {K::KeyDown, 39}, {K::KeyDown, 39}, {K::KeyDown, 39}},
         "abc",
         3},
        {"typing inserts at the caret", {{K::KeyDown, 36}, {K::KeyDown, 39}, {K::Char, 'X'}}, "aXbc", 2},
        {"End after Home", {{K::KeyDown, 36}, {K::KeyDown, 35}}, "abc", 3},
        {"other key-downs are ignored", {{K::KeyDown, 65}, {K::KeyDown, 38}}, "abc", 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TEditFixture f;
        // Typing leaves the caret at 3, where each row starts.
        f.Type("abc");
        for (const auto& [kind, key] : c.Keys)
            f.Send(kind, 0, 0, key);
        EXPECT_EQ(f.Edit->Text, c.Text);
        EXPECT_EQ(f.Edit->CursorPos, c.Caret);
    }
}

TEST(TavixGUI, EditReadOnlyAndOnKeyChangingTheKey)
{
    TEditFixture f;
    std::vector<int> seen;
    f.Edit->OnKey = [&](TTavixGUIComponent*, uint16_t& key, TShiftState)
    {
        seen.push_back(key);
        // The edit goes on with whatever the handler leaves in the key, so each a is inserted as
        // b.
        if (key == 'a')
            key = 'b';
    };
    f.Type("aa");
    EXPECT_EQ(f.Edit->Text, "bb");
    f.Edit->ReadOnly = true;
    f.Type("c");
    // Read-only blocks caret movement as well as text: Home leaves the caret at 2.
    f.KeyDown(36);
    EXPECT_EQ(f.Edit->Text, "bb");
    EXPECT_EQ(f.Edit->CursorPos, 2);
    // The handler still sees every key of a read-only edit.
    EXPECT_EQ(seen, (std::vector<int>{'a', 'a', 'c', 36}));
}

TEST(TavixGUI, ScrollBarCellClicks)
{
    // Positions 0 to 5 make six cells, and 120 pixels give 20 to each. Offset 119 / 20 is cell 5;
    // offset 120, still inside the hit rectangle, would be cell 6 and is clamped. Vertical bars
    // count down from the top: offset 20 gives 5 - 1 = 4.
    const struct
    {
        const char* Name;
        bool Vertical;
        int32_t Offset;
        int32_t Position;
    } cases[] = {
        {"offset 119 of six 20-pixel cells is the last", false, 119, 5},
        {"offset 20 starts the second cell", false, 20, 1},
        {"offset 19 is still the first", false, 19, 0},
        {"the right edge itself clamps to Max", false, 120, 5},
        {"vertical: the top cell is Max", true, 0, 5},
        {"vertical: offset 119 is Min", true, 119, 0},
        {"vertical: offset 20 is one below Max", true, 20, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TGuiFixture f;
        // The sides are swapped for vertical rows, so the long side is 120 pixels in both
        // directions.
        auto* s = f.Add<TTavixScrollBar>("s", 100, 200, c.Vertical ? 30 : 120, c.Vertical ? 120 : 30);
        s->Vertical = c.Vertical;
        s->Min = 0;
        s->Max = 5;
        // No row expects 3, so a bar that ignored the click would fail each of them.
        s->Position = 3;
        if (c.Vertical)
            f.LeftClickAt(110, 200 + c.Offset);
        else
            f.LeftClickAt(100 + c.Offset, 210);
        EXPECT_EQ(s->Position, c.Position);
        // The bars set their position and fire no OnClick.
        EXPECT_EQ(std::count(f.Log.begin(), f.Log.end(), "s:Click"), 0);
    }
}

TEST(TavixGUI, AFocusedSliderIsOneControlItsArrowsStepAndTheOthersLeave)
{
    constexpr int kTab = 9, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
    // Only the arrows along the bar step it; those across it move the focus like Tab. In the
    // vertical row Up, Up, Down go 4, 5, 4, and then Tab leaves for the button below.
    const struct
    {
        const char* Name;
        bool Vertical;
        std::vector<int> Keys;
        int32_t Position;
        const char* Focus;
    } cases[] = {
        {"Right steps up", false, {kRight}, 4, "s"},
        {"Left steps down, never below Min", false, {kLeft, kLeft, kLeft, kLeft}, 0, "s"},
        {"Right stops at Max", false, {kRight, kRight, kRight}, 5, "s"},
        {"Down leaves it unchanged", false, {kDown}, 3, "below"},
        {"Up leaves it unchanged", false, {kUp}, 3, "above"},
        {"vertical: Up and Down step it, Tab leaves", true, {kUp, kUp, kDown, kTab}, 4, "below"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TGuiFixture f;
        f.Add<TTavixButton>("above", 100, 100, 80, 30)->Label = "above";
        auto* s = f.Add<TTavixScrollBar>("s", 100, 200, 120, 30);
        s->Label = "s";
        s->Vertical = c.Vertical;
        s->Max = 5;
        s->Position = 3;
        // A scroll bar takes no focus unless this is set.
        s->Focusable = true;
        f.Add<TTavixButton>("below", 100, 300, 80, 30)->Label = "below";
        f.Gui.SetFocus(s);
        for (int key : c.Keys)
        {
            f.Send(TMessageKind::KeyDown, 0, 0, key);
            // Only the key-down steps the bar: one full press of Right goes from 3 to 4, not to 5.
            f.Send(TMessageKind::KeyUp, 0, 0, key);
        }
        EXPECT_EQ(s->Position, c.Position);
        ASSERT_NE(f.Gui.FocusedComponent(), nullptr);
        EXPECT_EQ(f.Gui.FocusedComponent()->Label, c.Focus);
    }
}

TEST(TavixGUI, BarClicksOnlyWhenClickable)
{
    // The bar's length is shared by Max - Min + 1 values. For 0 to 4 on 100 pixels each has 20:
    // offset 70 gives 3.5, rounded to 4, and offset 100 gives 5, clamped to 4. With Min 5 and Max
    // 3 there is no value to choose, and the click is ignored.
    const struct
    {
        const char* Name;
        bool Clickable, Vertical;
        int32_t Min, Max, Offset, Position;
    } cases[] = {
        {"not clickable keeps its position", false, false, 0, 100, 50, 7},
        {"horizontal rounds halves to even: 50 / (100 / 101) = 50.5 gives 50", true, false, 0, 100, 50, 50},
        {"horizontal, 0..4 in 100 pixels: 50 / 20 = 2.5 rounds to 2", true, false, 0, 4, 50, 2},
        {"horizontal, 0..4: 70 / 20 = 3.5 rounds to 4", true, false, 0, 4, 70, 4},
        {"horizontal clamps to Max", true, false, 0, 4, 100, 4},
        {"vertical truncates: 4 - 50 / 20 = 1.5 gives 1", true, true, 0, 4, 50, 1},
        {"an empty range changes nothing", true, false, 5, 3, 50, 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TGuiFixture f;
        auto* b = f.Add<TTavixBar>("b", 100, 200, c.Vertical ? 30 : 100, c.Vertical ? 100 : 30);
        b->Clickable = c.Clickable;
        b->Vertical = c.Vertical;
        b->Min = c.Min;
        b->Max = c.Max;
        // 7 is not the computed result of any row, so the two rows that expect it mean the
        // position was left alone.
        b->Position = 7;
        if (c.Vertical)
            f.LeftClickAt(110, 200 + c.Offset);
        else
            f.LeftClickAt(100 + c.Offset, 210);
        EXPECT_EQ(b->Position, c.Position);
    }
}

TEST(TavixGUI, StateAnimationSteps)
{
    TGuiFixture f;
    auto* b = f.Add<TTavixButton>("a", 0, 0, 50, 40);
    const struct
    {
        // Tiles lists the tile after each draw, not before it. With the first tile at 2 and no
        // Delay, the first draw already shows 3.
        const char* Name;
        bool Loop, Reverse;
        int32_t Delay;
        std::vector<int32_t> Tiles;
        bool Finished;
    } cases[] = {
        {"forward loop, a step every draw", true, false, 0, {3, 4, 2, 3, 4}, false},
        {"forward once stops on the last tile", false, false, 0, {3, 4, 4, 4, 4}, true},
        {"Delay 20 steps every second draw", true, false, 20, {2, 3, 3, 4, 4}, false},
        {"backward loop", true, true, 0, {3, 4, 3, 4, 3}, false},
        {"backward once stops on the first tile", false, true, 0, {3, 2, 2, 2, 2}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // A reference into the button itself, so resetting it here changes what the next Draw
        // uses.
        TGUIStateImage& s = b->States[0];
        s = TGUIStateImage{};
        s.Animated = true;
        s.Loop = c.Loop;
        s.Reverse = c.Reverse;
        s.Delay = c.Delay;
        // Counts the steps beyond the first tile, not the tiles: starting at 2 the last tile is 2
        // + 2 = 4.
        s.TileCount = 2;
        // Names tile 2 as the first. Rows in reverse then move the current tile to 4, and this has
        // to happen after the call.
        b->SetStateTile(gsNormal, 2);
        if (c.Reverse)
            s.Tile = 4;
        // The counter decides on which draw a Delay runs out. Left over from the row before, it
        // could shift the pattern 2, 3, 3, 4, 4 by one draw.
        b->AnimCounter = 0;
        std::vector<int32_t> tiles;
        // Every draw steps the animation; without a picture nothing reaches the display.
        for (size_t i = 0; i < c.Tiles.size(); ++i)
        {
            b->Draw();
            tiles.push_back(s.Tile);
        }
        EXPECT_EQ(tiles, c.Tiles);
        // Only an animation without a loop finishes; it then stays on its end tile however often
        // it is drawn.
        EXPECT_EQ(s.Finished, c.Finished);
    }
}

TEST(TavixGUI, ClearingTheListInsideAClickIsSafe)
{
    // A click that leaves the screen clears the screen's list from inside the widget's own event.
    TGuiFixture f;
    auto* a = f.Add<TTavixEdit>("a", 0, 0, 50, 40);
    f.Add<TTavixButton>("b", 100, 0, 50, 40);
    // Kept before the click, because the widget is gone afterwards and cannot be asked for its id.
    const int32_t id = a->Id;
    // Destroys both widgets while a's own handler is still running, so the manager may not touch a
    // through a pointer once OnClick returns.
    a->OnClick = [&](TTavixGUIComponent*) { f.List->Clear(); };
    f.LeftClickAt(20, 20);
    EXPECT_TRUE(f.List->Components.empty());
    EXPECT_EQ(f.Gui.ComponentById(id), nullptr);
    // The edit still took the focus after its handler; the id names a destroyed widget now,
    // and it and the hovered id count as none.
    f.Send(TMessageKind::Char, 0, 0, 'a');
    f.Send(TMessageKind::LButtonDown, 20, 20);
    f.Send(TMessageKind::LButtonUp, 20, 20);
    // Ids are never reused.
    auto* c = new TTavixButton(f.List);
    // a had id and b had id + 1, so the next one is id + 2 although both are gone.
    EXPECT_EQ(c->Id, id + 2);
    // A new button shows its id as its caption, which is why the drawing tests clear it.
    EXPECT_EQ(c->Caption, std::to_string(c->Id));
}

TEST(TavixGUI, ListsAndIds)
{
    TGuiFixture f;
    auto* second = new TTavixGUIList(&f.Gui);
    // A new list joins at the end of Lists, and BringToFront moves one there, so the end of the
    // vector is the front.
    EXPECT_EQ(f.Gui.Lists, (std::vector<TTavixGUIList*>{f.List, second}));
    f.List->BringToFront();
    EXPECT_EQ(f.Gui.Lists, (std::vector<TTavixGUIList*>{second, f.List}));
    auto* a = new TTavixButton(f.List);
    auto* b = new TTavixEdit(second);
    // Ids are counted by the manager across its lists: the first widget of the second list gets 2,
    // not 1.
    EXPECT_EQ(a->Id, 1);
    EXPECT_EQ(b->Id, 2);
    EXPECT_EQ(f.Gui.ComponentById(2), b);
    // A deleted widget takes itself out of its list and out of the lookup by id.
    delete a;
    EXPECT_EQ(f.Gui.ComponentById(1), nullptr);
    EXPECT_TRUE(f.List->Components.empty());
    // Deleting a list destroys its widgets too, so b is a dangling pointer from here on and must
    // not be deleted again.
    delete second;
    EXPECT_EQ(f.Gui.Lists, (std::vector<TTavixGUIList*>{f.List}));
    EXPECT_EQ(f.Gui.ComponentById(2), nullptr);
}

TEST(TavixGUI, NewWidgetsTakeTheFontsColourAndScale)
{
    TGuiFixture f;
    // The font is set up before the edit is created, because the constructor reads colour and
    // scale from it.
    f.Font.SetRed(21);
    f.Font.SetGreen(16);
    f.Font.SetBlue(137);
    f.Font.ScaleX = 2;
    f.Font.ScaleY = 3;
    auto* e = new TTavixEdit(f.List);
    EXPECT_EQ(e->Font, &f.Font);
    // 21, 16 and 137 are 0x15, 0x10 and 0x89; the alpha was not set and stays at 255, giving
    // 0xFF151089.
    EXPECT_EQ(e->TextColor, 0xFF151089u);
    EXPECT_FLOAT_EQ(e->TextScaleX, 2);
    EXPECT_FLOAT_EQ(e->TextScaleY, 3);
    EXPECT_EQ(e->Width, 20);
    EXPECT_EQ(e->Height, 15);
    EXPECT_EQ(e->Margin, 5);
    EXPECT_EQ(e->CaretText, "_");
    EXPECT_EQ(e->MaxLength, -1);
}

TEST(TavixGUI, WithoutADisplayActivateDoesNothing)
{
    TVirtualClock clock;
    TApplication app{clock};
    TTavixGUI gui{app};
    // No screen was set, so the manager stays off the message path instead of failing.
    gui.Activate();
    EXPECT_FALSE(gui.Hooked);
}

namespace
{
// Widgets drawn on a real display: single-colour pictures for the states, and the bitmap font
// rendered from a system font in red so its text tells itself apart from the pictures.
class TGuiRender : public TTextRenderTest
{
protected:
    void SetUp() override
    {
        TTextRenderTest::SetUp();
        StartScreen();
        Images = std::make_unique<TTavixImageList>(Screen.get());
        for (const auto& [name, color] :
             {std::pair{"grey", 0xFF404040u}, std::pair{"red", 0xFFFF0000u}, std::pair{"green", 0xFF00FF00u},
              std::pair{"blue", 0xFF0000FFu}, std::pair{"white", 0xFFFFFFFFu}})
        {
            TImageListItem* item = Images->ImageList.Add();
            item->Name = name;
            // The colour is copied into the lambda under a name of its own, since capturing a
            // structured binding directly is not allowed before C++20.
            item->SetPicture(MakePicture(120, 30, [c = color](int, int) { return c; }));
        }
        // Comes after the loop, when all five pictures are in place.
        Images->CreateTextures();
        Font = std::make_unique<TTavixBitmapFont>();
        Font->SetTavixScreen(Screen.get());
        // Text drawn in these tests has to keep to these characters, as others have no glyph. The
        // underscore is needed for the caret, whose default text it is.
        ASSERT_TRUE(
            Font->CreateFromSystemFont("Arial", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ _", 12, sfsBold));
        // With green and blue at 0 the white glyphs come out red. This is done before any widget
        // exists, because a new one copies the font's colour.
        Font->SetGreen(0);
        Font->SetBlue(0);
        Gui = std::make_unique<TTavixGUI>(App);
        Gui->SetTavixScreen(Screen.get());
        Gui->TavixBitmapFont = Font.get();
        Gui->Activate();
        List = new TTavixGUIList(Gui.get());
    }
    void TearDown() override
    {
        // The manager goes first, while the font and the pictures its widgets point to still
        // exist, and the screen goes after them all.
        Gui.reset();
        Font.reset();
        Images.reset();
        TTextRenderTest::TearDown();
    }
    void Send(TMessageKind kind, int x, int y)
    {
        // Gets past the mouse-move throttle, as in TGuiFixture.
        Clock.Advance(10 * kMs);
        TMessage m;
        m.Kind = kind;
        m.X = x;
        m.Y = y;
        App.Dispatch(m);
    }
    void DrawFrame()
    {
        StartFrame();
        Gui->Draw();
    }
    uint32_t Rgb(int x, int y) { return Read(x, y, 1, 1)[0] & 0xFFFFFF; }
    // Pixels in the rectangle whose colour is close to the given one.
    int Count(int x, int y, int w, int h, uint32_t rgb)
    {
        int n = 0;
        for (uint32_t p : Read(x, y, w, h))
        {
            // Each channel may be off by up to 23. One channel further away rules the pixel out,
            // so the plain test colours, which differ by at least 64 in some channel, are never
            // confused.
            bool near = true;
            for (int shift : {0, 8, 16})
                near = near && std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                        static_cast<int>((rgb >> shift) & 0xFF)) < 24;
            n += near ? 1 : 0;
        }
        return n;
    }
    TImageListItem* Image(const char* name) { return Images->Find(name); }
    // A widget of the list at (x, y), as high as the test pictures.
    template <typename T> T* Place(int x, int y, int width = 120)
    {
        auto* widget = new T(List);
        widget->X = x;
        widget->Y = y;
        widget->Width = width;
        widget->Height = 30;
        return widget;
    }

    std::unique_ptr<TTavixImageList> Images;
    std::unique_ptr<TTavixBitmapFont> Font;
    std::unique_ptr<TTavixGUI> Gui;
    TTavixGUIList* List = nullptr;
};
} // namespace

TEST_F(TGuiRender, ButtonShowsItsStatePictures)
{
    // The focus starts on the first button in reading order and shows as its mouse-over picture.
    auto* first = Place<TTavixButton>(100, 40);
    // The default caption is the widget's id in red, which would spoil the exact pixel counts
    // below.
    first->Caption.clear();
    first->SetStateImage(gsNormal, Image("grey"));
    first->SetStateImage(gsMouseOver, Image("white"));
    auto* b = Place<TTavixButton>(100, 100);
    b->Caption.clear();
    b->SetStateImage(gsNormal, Image("red"));
    b->SetStateImage(gsMouseOver, Image("green"));
    b->SetStateImage(gsPressed, Image("blue"));
    DrawFrame();
    // All 3600 pixels must match, so a picture that is shifted or cut off fails.
    EXPECT_EQ(Count(100, 40, 120, 30, 0xFFFFFF), 120 * 30);
    EXPECT_EQ(Count(100, 100, 120, 30, 0xFF0000), 120 * 30);
    // The mouse takes the highlight.
    Send(TMessageKind::MouseMove, 150, 110);
    DrawFrame();
    EXPECT_EQ(Count(100, 40, 120, 30, 0x404040), 120 * 30);
    EXPECT_EQ(Count(100, 100, 120, 30, 0x00FF00), 120 * 30);
    Send(TMessageKind::LButtonDown, 150, 110);
    DrawFrame();
    EXPECT_EQ(Count(100, 100, 120, 30, 0x0000FF), 120 * 30);
    // A state without a picture falls back to the normal one.
    b->SetStateImage(gsPressed, nullptr);
    // The fallback goes to the normal picture, red, and not to the mouse-over one, although the
    // mouse is still on the button.
    DrawFrame();
    EXPECT_EQ(Count(100, 100, 120, 30, 0xFF0000), 120 * 30);
    // The row just above the button, with one pixel more at either end, must stay black.
    EXPECT_EQ(Count(99, 99, 122, 1, 0x000000), 122);
}

TEST_F(TGuiRender, AFocusedWidgetWithoutALitPictureGetsARingAndAnEditItsCaret)
{
    // A switch: one picture, no mouse-over state. The ring stands 3 pixels outside it.
    auto* toggle = Place<TTavixButton>(100, 100);
    toggle->Caption.clear();
    toggle->SetStateImage(gsNormal, Image("grey"));
    auto* edit = Place<TTavixEdit>(100, 200);
    edit->SetStateImage(gsNormal, Image("white"));
    auto ringPixels = [this](const TTavixGUIComponent& w)
    {
        // Samples two strips of the ring: the top one, 126 by 2, and part of the left one, 2 by
        // 30. That makes 312 pixels at most, of which the test asks for more than 120.
        return Count(w.X - 3, w.Y - 3, w.Width + 6, 2, 0xF28C28) +
               Count(w.X - 3, w.Y - 1, 2, w.Height, 0xF28C28);
    };
    DrawFrame();
    EXPECT_GT(ringPixels(*toggle), 120);
    EXPECT_EQ(Count(100, 100, 120, 30, 0x404040), 120 * 30) << "the ring covers nothing of the switch";
    EXPECT_EQ(ringPixels(*edit), 0);
    // White pixels without the caret, as a base to compare with: the caret has to cover some of
    // them.
    const int blankEdit = Count(100, 200, 120, 30, 0xFFFFFF);
    // The edit with the typing shows its caret, and no ring; the switch loses its ring.
    Gui->SetFocus(edit);
    DrawFrame();
    EXPECT_EQ(ringPixels(*edit), 0);
    EXPECT_EQ(ringPixels(*toggle), 0);
    EXPECT_LT(Count(100, 200, 120, 30, 0xFFFFFF), blankEdit) << "the caret";
}

TEST_F(TGuiRender, ButtonCaptionIsCentred)
{
    auto* b = Place<TTavixButton>(300, 200);
    b->Caption = "OK 12";
    b->SetStateImage(gsNormal, Image("grey"));
    DrawFrame();
    const auto [first, last] = InkColumns(300, 200, 120, 30);
    ASSERT_GE(first, 300);
    // The middle of the button is 300 + 120 / 2 = 360.
    EXPECT_NEAR((first + last) / 2.0, 360, 2);
    // Red pixels prove that the caption itself was drawn.
    EXPECT_GT(Count(300, 200, 120, 30, 0xFF0000), 20);
}

TEST_F(TGuiRender, BarFillAndValue)
{
    auto* bar = Place<TTavixBar>(100, 300);
    // Max equals the width in pixels, so each unit of Position fills one column: 30 gives columns
    // 100 to 129.
    bar->Max = 120;
    bar->SetStateImage(gsNormal, Image("grey"));
    bar->SetStateImage(gsOverlay, Image("white"));
    // At position 0 neither the fill nor the value is drawn.
    DrawFrame();
    EXPECT_EQ(Count(100, 300, 120, 30, 0x404040), 120 * 30);
    bar->Position = 30;
    DrawFrame();
    // A quarter filled, and the value in the font's red somewhere in the middle.
    EXPECT_EQ(Count(100, 300, 30, 2, 0xFFFFFF), 60);
    // Only the top two rows are counted, because the value in the middle of the bar does not reach
    // them: 90 columns by 2 rows make 180.
    EXPECT_EQ(Count(130, 300, 90, 2, 0x404040), 180);
    EXPECT_GT(Count(100, 300, 120, 30, 0xFF0000), 10);
    bar->Vertical = true;
    // Without the value on top, whole areas can be counted exactly.
    bar->ShowValue = false;
    DrawFrame();
    // Vertically the fill grows from the bottom: 30 * 30 div 120 = 7 rows.
    EXPECT_EQ(Count(100, 323, 120, 7, 0xFFFFFF), 120 * 7);
    // The other 30 - 7 = 23 rows, from the top down, keep the normal picture.
    EXPECT_EQ(Count(100, 300, 120, 23, 0x404040), 120 * 23);
}

TEST_F(TGuiRender, ScrollBarThumbSitsOnItsCell)
{
    auto* s = Place<TTavixScrollBar>(100, 400);
    // Six positions on 120 pixels make cells of 20, so position 2 starts at 100 + 2 * 20 = 140.
    s->Max = 5;
    s->Position = 2;
    s->SetStateImage(gsNormal, Image("grey"));
    s->SetStateImage(gsMouseOver, Image("green")); // never shown: a scroll bar has no hover picture
    s->SetStateImage(gsOverlay, Image("white"));
    // The mouse is put on the bar, so the grey counted below also shows that the green picture is
    // not used.
    Send(TMessageKind::MouseMove, 110, 410);
    DrawFrame();
    EXPECT_EQ(Count(140, 400, 20, 30, 0xFFFFFF), 20 * 30);
    EXPECT_EQ(Count(100, 400, 40, 30, 0x404040), 40 * 30);
    EXPECT_EQ(Count(160, 400, 60, 30, 0x404040), 60 * 30);
}

TEST_F(TGuiRender, EditDrawsItsTextAndTheCaretWhileFocused)
{
    auto* e = Place<TTavixEdit>(100, 500, 300);
    e->Text = "ABC";
    e->CursorPos = 3;
    e->SetStateImage(gsNormal, Image("grey"));
    e->SetStateImage(gsOverlay, Image("blue"));
    DrawFrame();
    const auto [textFirst, textLast] = InkColumns(100, 500, 300, 30);
    // The text starts at X plus the margin of 5. A blue overlay would start at 100, so this also
    // shows that it is not drawn without the focus.
    EXPECT_NEAR(textFirst, 105, 2);
    EXPECT_NEAR(textLast, 105 + Font->TextWidth("ABC") - 1, 2);
    // Set directly, without a click, so only the drawing depends on it and the caret stays where
    // it was put.
    Gui->FocusId = e->Id;
    DrawFrame();
    // With the focus: the caret after the text, and the overlay picture over it all.
    EXPECT_EQ(Count(100, 500, 120, 30, 0x0000FF), 120 * 30);
    // The overlay covers text and caret alike, so it is taken away to measure them.
    e->SetStateImage(gsOverlay, nullptr);
    DrawFrame();
    const auto [first, last] = InkColumns(100, 500, 300, 30);
    EXPECT_EQ(first, textFirst);
    // The first column is unchanged and the last lies further right, so the caret follows the text
    // without pushing it.
    EXPECT_GT(last, textLast + 3);
}

TEST_F(TGuiRender, DeviceResetDeactivatesAndActivatesTheLayer)
{
    TMessage reset;
    reset.Kind = TMessageKind::RenderDeviceReset;
    App.PostMessage(reset);
    App.ProcessMessages();
    // The reset is only noted when the message is processed; starting the next scene renews the
    // resources, and by then the layer has to be hooked again.
    Screen->BeginScene();
    EXPECT_TRUE(Gui->Hooked);
    EXPECT_FLOAT_EQ(Gui->MouseScaleX, 1);
    EXPECT_FLOAT_EQ(Gui->MouseScaleY, 1);
    auto* b = new TTavixButton(List);
    // A hover after the reset shows that messages get through again and that the mouse position is
    // scaled correctly.
    Send(TMessageKind::MouseMove, 5, 5);
    EXPECT_EQ(Gui->HoverId, b->Id);
}
