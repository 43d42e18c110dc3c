// The four screens of the player profiles: the first name, the list, adding and deleting.
#include "engine/TavixBitmapFont.h"
#include "engine/TavixFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixImageList.h"
#include "engine/TavixScreen.h"
#include "game/Profiles.h"
#include "game/form/Form.h"
#include "game/race/MenuSprites.h"
#include "platform/VirtualKeys.h"

namespace
{
// The list of the change-player screen: rows 13 pixels apart from y 222, centred on x 392.
constexpr int32_t kListTop = 222;
// Row i is drawn at kListTop + 13 * i, so row 0 stands at y 222 and row 3 at 261.
constexpr int32_t kRowHeight = 13;
// Goes to the row of CurrentPlayer, which need not be the row under the selection band.
constexpr uint32_t kCurrentPlayerColor = 0xFF8C1010;
} // namespace

// ---------------------------------------------------------------------------------------------
// scrNewPlayer

void TForm1::EnterNewPlayer()
{
    ClearReleasedKeys();
    SetCurrentScreen(scrNewPlayer);
    Menus.MenuPicture = new TMenuScreen(TavixSprite1.get(), 166, 164, 20, "scr_add", "scr_add", 255, true);
    BeginButtons();
    Menus.MenuEdit = MakeEdit("e_name", 280, 260, 28);
    MakeButton("b_add", 354, 363, [this] { CreateFirstPlayer(); });
    EndButtons();
    // The edit has the keyboard focus at once.
    Menus.MenuEdit->Click();
}

// Reached from the "Add" button and from Enter in RunNewPlayer. When CreateFirstProfile refuses
// the text, the screen stays open with the text still in the edit.
void TForm1::CreateFirstPlayer()
{
    if (!CreateFirstProfile(PlayerProfiles, Menus.MenuEdit->Text, Shell.CurrentPlayerName))
        return;
    ChangeScreen(scrNewPlayer, scrMainMenu, "check");
}

// Enter is taken before the text is looked at, so a press on an empty edit is used up and does not
// fire later, once a letter has been typed.
void TForm1::RunNewPlayer()
{
    BlinkCaret();
    EraseOnReleasedBackspace();
    // There is no way back: Escape does nothing here.
    if (TakeReleasedKey(VK_RETURN) && !Menus.MenuEdit->Text.empty())
    {
        CreateFirstPlayer();
        // CreateFirstPlayer may have left the screen, and then the edit and the picture are gone,
        // so nothing more of this frame may run. After a refused name the screen is still current
        // and the frame is drawn as usual.
        if (Shell.CurrentScreen != scrNewPlayer)
            return;
    }
    BeginDialogFrame(1);
    EndMenuFrame();
}

void TForm1::LeaveNewPlayer()
{
    // The greeting, the table and the online score all take the name as the profile has it.
    Shell.CurrentPlayerName = TrimPlayerName(Menus.MenuEdit->Text);
    // Comes after the assignment above, so that the trimmed name is the one in force when the
    // configuration is saved.
    SaveConfig();
    Menus.MenuEdit->Unfocus();
    ScreenGuiList->Clear();
    // The name had to be read before this point; the pointer is emptied because the list that held
    // the edit has just been cleared.
    Menus.MenuEdit = nullptr;
    KillPicture(Menus.MenuPicture);
    TavixSprite1->ClearDead();
}

// ---------------------------------------------------------------------------------------------
// scrAddPlayer

void TForm1::EnterAddPlayer()
{
    ClearReleasedKeys();
    SetCurrentScreen(scrAddPlayer);
    Menus.MenuPicture = new TMenuScreen(TavixSprite1.get(), 166, 164, 20, "scr_add", "scr_Add", 255, true);
    BeginButtons();
    Menus.MenuEdit = MakeEdit("e_name", 280, 260, 28);
    ProfilePages.AddButton = MakeButton("b_add", 354, 363, [this] { AddPlayer(); });
    // The edit starts without a name, so adding is barred until RunAddPlayer finds one in it.
    SetButtonAllowed(ProfilePages.AddButton, false);
    EndButtons();
    Menus.MenuEdit->Click();
}

// The button and Enter both end here. "check" sounds whether or not the profile is accepted; a
// refusal keeps the player on this screen with the text as typed.
void TForm1::AddPlayer()
{
    PlaySound("check");
    if (!AddProfile(PlayerProfiles, Menus.MenuEdit->Text, Shell.CurrentPlayerName))
        return;
    ChangeScreen(scrAddPlayer, scrChangePlayer, "check2");
}

void TForm1::RunAddPlayer()
{
    BlinkCaret();
    EraseOnReleasedBackspace();
    // Judged anew each frame and after Backspace has been handled, so erasing the last letter bars
    // the button in the same frame.
    SetButtonAllowed(ProfilePages.AddButton, HasPlayerName(Menus.MenuEdit->Text));
    // Enter goes by the button's own state, so key and mouse follow one rule. The key is taken
    // first, and a press made while the button is barred is lost.
    if (TakeReleasedKey(VK_RETURN) && ProfilePages.AddButton->Visible)
    {
        AddPlayer();
        return;
    }
    if (TakeReleasedKey(VK_ESCAPE))
    {
        ChangeScreen(scrAddPlayer, scrChangePlayer, "check2");
        return;
    }
    BeginDialogFrame();
    DrawGreyedButton(ProfilePages.AddButton, "b_add");
    EndMenuFrame();
}

void TForm1::LeaveAddPlayer()
{
    SaveConfig();
    Menus.MenuEdit->Unfocus();
    ScreenGuiList->Clear();
    Menus.MenuEdit = nullptr;
    ProfilePages.AddButton = nullptr;
    KillPicture(Menus.MenuPicture);
    TavixSprite1->ClearDead();
}

// ---------------------------------------------------------------------------------------------
// scrChangePlayer

void TForm1::EnterChangePlayer()
{
    ClearReleasedKeys();
    SetCurrentScreen(scrChangePlayer);
    // The list's type, set once: opening a font every frame costs far more than the list.
    TavixFont1->SetFont("Verdana", 8, fsBold);
    BeginButtons();
    ProfilePages.UpButton = MakeButton("b_up", 566, 238, [this] { ChangePlayerUp(false); });
    ProfilePages.DownButton = MakeButton("b_down", 566, 288, [this] { ChangePlayerDown(false); });
    ProfilePages.AddButton = MakeButton("b_add", 297, 361,
                                        [this]
                                        {
                                            // The click checks the count itself: with nine
                                            // profiles it goes on to add a tenth, with ten it does
                                            // nothing.
                                            if (PlayerProfiles.PlayerCount > 9)
                                                return;
                                            ChangeScreen(scrChangePlayer, scrAddPlayer, "check");
                                        });
    ProfilePages.DeleteButton = MakeButton("b_delete", 404, 361,
                                           [this]
                                           {
                                               if (PlayerProfiles.PlayerCount == 0)
                                                   return;
                                               ChangeScreen(scrChangePlayer, scrDeletePlayer, "check");
                                           });
    ProfilePages.BackButton = MakeButton("b_back2", 188, 361, [this] { ChangePlayerBack(); });
    ProfilePages.SelectButton = MakeButton("b_select", 511, 361, [this] { ChangePlayerSelect(false); });
    // The list keeps its arrows; the keys' focus goes along the row below it and starts on
    // "Select", so Enter still selects.
    ProfilePages.UpButton->Focusable = false;
    ProfilePages.DownButton->Focusable = false;
    ScreenGuiList->KeptKeys = {VK_UP, VK_DOWN};
    EndButtons();
    // Whichever screen the player comes back from: Enter is the list's "Select" here.
    TavixGUI1->SetFocus(ProfilePages.SelectButton);
    ProfilePages.ChooseLine = new TChooseLine(TavixSprite1.get(), TavixImageList1.get(), 259, kListTop);
    // Each visit starts on the player in force, so a row chosen earlier with the arrows but not
    // confirmed by "Select" is forgotten, also after a "No" on the delete screen.
    PlayerProfiles.SelectedPlayer = PlayerProfiles.CurrentPlayer;
    Menus.MenuPicture =
        new TMenuScreen(TavixSprite1.get(), 166, 164, 20, "scr_change", "scr_change", 255, true);
    SettleNewPictures();
    Shell.FrameCounter = 0;
}

void TForm1::ChangePlayerUp(bool byKey)
{
    PlaySound("check");
    // The move must stand first in the condition: with byKey in front, a mouse click would no
    // longer move the selection. byKey decides only about the second sound, heard when the move
    // succeeded.
    if (SelectPreviousProfile(PlayerProfiles) && byKey)
        PlaySound("check");
}

void TForm1::ChangePlayerDown(bool byKey)
{
    PlaySound("check");
    if (SelectNextProfile(PlayerProfiles) && byKey)
        PlaySound("check");
}

// Makes the selected row the current player and stays on the list; the mark moves to that row when
// the names are next drawn.
void TForm1::ChangePlayerSelect(bool byKey)
{
    SelectProfile(PlayerProfiles, Shell.CurrentPlayerName);
    PlaySound("check");
    if (byKey)
        PlaySound("check2");
}

void TForm1::ChangePlayerBack()
{
    const int32_t current = PlayerProfiles.CurrentPlayer;
    // An index outside the table leaves the name as it was. The name is set before ChangeScreen
    // because LeaveChangePlayer saves the configuration.
    if (current >= 0 && current < kMaxPlayers)
        Shell.CurrentPlayerName = PlayerProfiles.Players[static_cast<size_t>(current)].Name;
    ChangeScreen(scrChangePlayer, scrMainMenu, "check");
}

void TForm1::RunChangePlayer()
{
    // Set every frame, since selecting changes the profiles' state while the screen stays open.
    SetButtonAllowed(ProfilePages.UpButton, CanMoveSelection(PlayerProfiles));
    SetButtonAllowed(ProfilePages.DownButton, CanMoveSelection(PlayerProfiles));
    SetButtonAllowed(ProfilePages.DeleteButton, CanUseProfile(PlayerProfiles));
    SetButtonAllowed(ProfilePages.BackButton, CanUseProfile(PlayerProfiles));
    SetButtonAllowed(ProfilePages.SelectButton, CanUseProfile(PlayerProfiles));
    SetButtonAllowed(ProfilePages.AddButton, CanAddProfile(PlayerProfiles));

    if (TakeReleasedKey(VK_UP))
        ChangePlayerUp(true);
    if (TakeReleasedKey(VK_DOWN))
        ChangePlayerDown(true);
    if (TakeReleasedKey(VK_RETURN) && CanUseProfile(PlayerProfiles))
        ChangePlayerSelect(true);
    // Without a profile Escape is taken but leads nowhere, so the main menu is not reached without
    // a player.
    if (TakeReleasedKey(VK_ESCAPE) && PlayerProfiles.PlayerCount >= 1)
    {
        PlaySound("check2");
        ChangePlayerBack();
        // Leaving has emptied the button pointers that the drawing below uses.
        return;
    }

    BeginDialogFrame();
    DrawGreyedButton(ProfilePages.UpButton, "b_up");
    DrawGreyedButton(ProfilePages.DownButton, "b_down");
    DrawGreyedButton(ProfilePages.AddButton, "b_add");
    DrawGreyedButton(ProfilePages.DeleteButton, "b_delete");
    DrawGreyedButton(ProfilePages.BackButton, "b_back2");
    DrawGreyedButton(ProfilePages.SelectButton, "b_select");
    // The second limit keeps the index inside the table whatever the count says.
    for (int32_t i = 0; i < PlayerProfiles.PlayerCount && i < kMaxPlayers; ++i)
    {
        // The player who plays now is marked and dark red, so "Select" shows at once; both
        // colours read on the white rows and on the selection band.
        const std::string& name = PlayerProfiles.Players[static_cast<size_t>(i)].Name;
        const bool current = i == PlayerProfiles.CurrentPlayer;
        TavixFont1->SetColor(current ? kCurrentPlayerColor : ARGB(21, 16, 137, 255));
        // The marks are part of the centred text, so the name stays in the middle. The space after
        // \xBB also ends the escape: a hex digit directly behind it would be read as part of the
        // character.
        DrawCentered(392, kListTop + kRowHeight * i, current ? "\xBB " + name + " \xAB" : name);
    }
    EndMenuFrame();
}

void TForm1::LeaveChangePlayer()
{
    SaveConfig();
    ScreenGuiList->Clear();
    ProfilePages.UpButton = ProfilePages.DownButton = ProfilePages.AddButton = ProfilePages.DeleteButton =
        ProfilePages.BackButton = ProfilePages.SelectButton = nullptr;
    KillPicture(Menus.MenuPicture);
    if (ProfilePages.ChooseLine)
        ProfilePages.ChooseLine->Dead();
    // Emptied before ClearDead, so no pointer to the dead sprite is kept.
    ProfilePages.ChooseLine = nullptr;
    TavixSprite1->ClearDead();
}

// ---------------------------------------------------------------------------------------------
// scrDeletePlayer

void TForm1::EnterDeletePlayer()
{
    ClearReleasedKeys();
    SetCurrentScreen(scrDeletePlayer);
    RebuildEditFont(28);
    // The large type is for the one name shown here; EnterChangePlayer sets its small type again
    // on the way back. Font and colour are set once, as RunDeletePlayer sets neither.
    TavixFont1->SetFont("Verdana", 28, fsBold);
    TavixFont1->SetColor(ARGB(21, 16, 137, 255));
    BeginButtons();
    MakeButton("b_yes", 247, 349, [this] { DeletePlayer(); });
    TTavixButton* no =
        MakeButton("b_no", 403, 349, [this] { ChangeScreen(scrDeletePlayer, scrChangePlayer, "check"); });
    EndButtons();
    // The focus starts on "No", so an Enter pressed at once does not delete the profile.
    TavixGUI1->SetFocus(no);
    Menus.MenuPicture =
        new TMenuScreen(TavixSprite1.get(), 166, 164, 20, "scr_delete", "scr_Delete", 255, true);
    Shell.FrameCounter = 0;
}

// Neither this nor LeaveDeletePlayer calls SaveConfig; LeaveChangePlayer does so when the player
// leaves the list.
void TForm1::DeletePlayer()
{
    DeleteSelectedProfile(PlayerProfiles, Shell.CurrentPlayerName);
    ChangeScreen(scrDeletePlayer, scrChangePlayer, "check");
}

void TForm1::RunDeletePlayer()
{
    if (TakeReleasedKey(VK_ESCAPE))
    {
        ChangeScreen(scrDeletePlayer, scrChangePlayer, "check2");
        return;
    }
    BeginDialogFrame();
    // The question is about the selected row, not the current player. An index outside the table
    // leaves the name undrawn.
    const int32_t selected = PlayerProfiles.SelectedPlayer;
    if (selected >= 0 && selected < kMaxPlayers)
        DrawCentered(400, 254, PlayerProfiles.Players[static_cast<size_t>(selected)].Name);
    EndMenuFrame();
}

void TForm1::LeaveDeletePlayer()
{
    // The buttons of this screen are not kept in fields, so there are no pointers to empty after
    // the list is cleared.
    ScreenGuiList->Clear();
    KillPicture(Menus.MenuPicture);
    TavixSprite1->ClearDead();
}
