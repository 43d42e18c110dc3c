/*
 * Builds a form and checks the state in which FormCreate leaves the widget layer and the first
 * font. It then posts mouse and key messages to the application, to see that one queue serves both
 * a button in the form's list and the key table.
 */
#include "game/form/Form.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(FormWidgets, FormCreateActivatesTheWidgetLayerAndSetsTheFirstFont)
{
    TVirtualClock clock;
    TApplication app(clock);
    std::string error;
    ASSERT_TRUE(TForm1::CreateWindow(app, error)) << error;
    TForm1 form(app);
    form.FormCreate();
    EXPECT_TRUE(form.TavixGUI1->Hooked);
    EXPECT_EQ(form.TavixGUI1->Lists, std::vector<TTavixGUIList*>{form.ScreenGuiList});
    EXPECT_EQ(form.TavixGUI1->TavixBitmapFont, form.TavixBitmapFont1.get());
    EXPECT_FLOAT_EQ(form.TavixGUI1->MouseScaleX, 1);
    EXPECT_FLOAT_EQ(form.TavixGUI1->MouseScaleY, 1);
    EXPECT_TRUE(form.TavixFont1->HasFont());
    EXPECT_EQ(form.TavixFont1->FaceName(), "Arial");
    EXPECT_EQ(form.TavixFont1->Size(), 30);
    EXPECT_EQ(form.TavixFont1->Style(), fsBold);
    EXPECT_EQ(form.TavixFont1->Color(), 0xFFFFFFFFu);

    // A click posted to the application reaches a widget of the screen's list, and the key-down
    // that follows still reaches the form's key table.
    auto* button = new TTavixButton(form.ScreenGuiList);
    // The button reaches from (100, 100) to (150, 120), so the messages at (120, 110) fall inside
    // it.
    button->X = 100;
    button->Y = 100;
    button->Width = 50;
    button->Height = 20;
    int clicks = 0;
    button->OnClick = [&](TTavixGUIComponent*) { ++clicks; };
    TMessage m;
    m.X = 120;
    m.Y = 110;
    for (TMessageKind kind : {TMessageKind::MouseMove, TMessageKind::LButtonDown, TMessageKind::LButtonUp})
    {
        // The clock moves on by 20 ms before each message, and each is processed before the next
        // is posted, so move, press and release arrive separately.
        clock.Advance(TVirtualClock::kFrequency / 50);
        m.Kind = kind;
        app.PostMessage(m);
        app.ProcessMessages();
    }
    EXPECT_EQ(clicks, 1);
    m.Kind = TMessageKind::KeyDown;
    m.Key = 13;
    app.PostMessage(m);
    app.ProcessMessages();
    EXPECT_EQ(Shell.KeyHeld[13], 1);
}
