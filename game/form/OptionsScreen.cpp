// The options: the display, music and effects switches and sliders, the free text and the
// profile's hints, applied, cancelled or kept for the way back from the Controls page.
#include "engine/TavixGUI.h"
#include "engine/TavixImageList.h"
#include "engine/TavixScreen.h"
#include "engine/TavixSound3D.h"
#include "game/Profiles.h"
#include "game/form/Form.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <cmath>

namespace
{
// The volume sliders' steps: the six cells of the bar's groove, 0 to 100 % in fifths.
constexpr int32_t kSliderSteps = 5;
// The music's slider stands between the music switch and the effects' slider.
constexpr int32_t kMusicSliderY = 266;

std::string WithoutTrailingPercent(std::string text)
{
    while (!text.empty() && text.back() == '%')
        text.pop_back();
    return text;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// scrOptions

void TForm1::ToggleSwitch(TTavixButton* button, bool on)
{
    TImageListItem* image = TavixImageList1->Find(on ? "b_on" : "b_off");
    button->SetStateImage(gsNormal, image);
    button->SetStateTile(gsNormal, 1);
    if (image)
    {
        button->SetWidth(image->TileWidth);
        button->SetHeight(image->TileHeight);
    }
}

// The switches show tile 1 of "b_on" or "b_off" and have no mouse-over picture.
TTavixButton* TForm1::MakeSwitch(int32_t x, int32_t y, const std::string& label, bool on,
                                 std::function<void()> onClick)
{
    TTavixButton* button = MakeButton("b_off", x, y, std::move(onClick));
    button->SetStateImage(gsMouseOver, nullptr);
    button->Label = label;
    ToggleSwitch(button, on);
    return button;
}

void TForm1::EnterOptions()
{
    ClearReleasedKeys();
    SetCurrentScreen(scrOptions);
    BeginButtons();
    MakeButton("b_apply", 294, 364, [this] { ApplyOptions(); });
    MakeButton("b_cancel", 407, 364, [this] { CancelOptions(); });
    MakeButton("b_controls", 517, 364,
               [this]
               {
                   // The options not yet applied wait, as they are, for the way back.
                   Shell.AddText = Menus.MenuEdit->Text;
                   ControlsPage.ReturningFromControls = true;
                   ChangeScreen(scrOptions, scrControls, "check");
               });

    OptionsPage.FullScreenSwitch =
        MakeSwitch(552, 200, "Full screen", Shell.FullScreenOption,
                   [this]
                   {
                       PlaySound("check");
                       Shell.FullScreenOption = !Shell.FullScreenOption;
                       ToggleSwitch(OptionsPage.FullScreenSwitch, Shell.FullScreenOption);
                   });
    OptionsPage.MusicSwitch = MakeSwitch(552, 236, "Music", Shell.MusicOn,
                                         [this]
                                         {
                                             SetMusicOn(!Shell.MusicOn);
                                             PlaySound("check");
                                         });

    // Two sliders, music above effects, each between its arrows; the music's 0 is the music off.
    auto slider = [this](const std::string& name, int32_t y, int32_t position)
    {
        auto* bar = new TTavixScrollBar(ScreenGuiList);
        // For the keys the slider is one control: Left and Right step it (as its arrows do for
        // the mouse), Up and Down go on to the next control.
        bar->Focusable = true;
        bar->Label = name + " volume";
        bar->OnKey = [this](TTavixGUIComponent*, uint16_t& key, TShiftState)
        {
            if (key == VK_LEFT || key == VK_RIGHT)
                PlaySound("check");
        };
        TTavixButton* down = MakeButton("b_menuleft", 433, y, [this, bar] { StepSlider(bar, -1); });
        TTavixButton* up = MakeButton("b_menuright", 571, y, [this, bar] { StepSlider(bar, +1); });
        down->Label = name + " down";
        up->Label = name + " up";
        down->Focusable = up->Focusable = false;
        bar->SetX(451);
        bar->SetY(y);
        bar->SetWidth(120);
        bar->SetHeight(20);
        bar->Vertical = false;
        bar->Min = 0;
        bar->Max = kSliderSteps;
        bar->Position = position;
        bar->SetStateImage(gsNormal, TavixImageList1->Find("opt_bar"));
        bar->SetStateTile(gsNormal, 1);
        bar->SetStateImage(gsOverlay, TavixImageList1->Find("opt_bar"));
        return bar;
    };
    OptionsPage.MusicBar =
        slider("Music", kMusicSliderY, Shell.MusicOn ? SliderPosition(Shell.MusicVolume) : 0);
    OptionsPage.VolumeBar = slider("Effects", 295, SliderPosition(Shell.EffectsVolume));

    Menus.MenuEdit = MakeEdit("Edit", 394, 330, 14);
    Menus.MenuEdit->Text = WithoutTrailingPercent(Shell.AddText);
    Menus.MenuEdit->OnClick = [this](TTavixGUIComponent*) { OptionsPage.EditClicked = true; };
    // The coach's hints are the current profile's, on or off beside the buttons.
    if (!ControlsPage.ReturningFromControls)
        OptionsPage.HintsOption = !CurrentProfile() || CurrentProfile()->Hints;
    OptionsPage.HintsSwitch = MakeSwitch(222, 367, "Hints", OptionsPage.HintsOption,
                                         [this]
                                         {
                                             PlaySound("check");
                                             OptionsPage.HintsOption = !OptionsPage.HintsOption;
                                             ToggleSwitch(OptionsPage.HintsSwitch, OptionsPage.HintsOption);
                                         });
    EndButtons();

    Menus.MenuPicture = new TMenuScreen(TavixSprite1.get(), 166, 164, 20, "scr_opt", "scrOptions", 255, true);
    if (!ControlsPage.ReturningFromControls)
        OptionsPage.SavedOptions = {Shell.FullScreenOption, Shell.MusicOn,     Shell.SoundVolumeLevel,
                                    Shell.AddText,          Shell.MusicVolume, Shell.EffectsVolume};
    ControlsPage.ReturningFromControls = false;
    OptionsPage.EditClicked = false;
}

void TForm1::RunOptions()
{
    // 1. The player hears the volumes while choosing them. A slider only sets its volume when it
    // moved: a volume between two steps stays as it was.
    if (OptionsPage.VolumeBar->Position != SliderPosition(Shell.EffectsVolume))
        Shell.EffectsVolume = SliderVolume(OptionsPage.VolumeBar->Position);
    if (OptionsPage.MusicBar->Position != (Shell.MusicOn ? SliderPosition(Shell.MusicVolume) : 0))
    {
        if (OptionsPage.MusicBar->Position > 0)
            Shell.MusicVolume = SliderVolume(OptionsPage.MusicBar->Position);
        SetMusicOn(OptionsPage.MusicBar->Position > 0);
    }
    ApplyVolumes();
    // 2. The caret blinks once the edit is clicked.
    if (OptionsPage.EditClicked)
        BlinkCaret();
    // 3. A released Backspace erases the name's last letter.
    EraseOnReleasedBackspace();
    // 4. Escape goes back and undoes the changes.
    if (TakeReleasedKey(VK_ESCAPE))
    {
        PlaySound("check2");
        LeaveScreen(scrOptions);
        RestoreOptions();
        EnterScreen(scrMainMenu);
        return;
    }
    BeginDialogFrame();
    EndMenuFrame();
}

int32_t TForm1::SliderVolume(int32_t position)
{
    return std::clamp(position, 0, kSliderSteps) * 100 / kSliderSteps;
}

int32_t TForm1::SliderPosition(int32_t volume)
{
    return static_cast<int32_t>(std::lround(std::clamp(volume, 0, 100) * kSliderSteps / 100.0));
}

void TForm1::StepSlider(TTavixScrollBar* slider, int32_t step)
{
    PlaySound("check");
    slider->Position = std::clamp(slider->Position + step, 0, kSliderSteps);
}

void TForm1::SetMusicOn(bool on)
{
    if (on != Shell.MusicOn)
    {
        Shell.MusicOn = on;
        if (TModListItem* music = Sound3D->FindModule("menumusic"))
        {
            if (on)
                music->Play();
            else
                music->Stop();
        }
    }
    if (OptionsPage.MusicSwitch)
        ToggleSwitch(OptionsPage.MusicSwitch, on);
    if (OptionsPage.MusicBar)
        OptionsPage.MusicBar->Position = on ? SliderPosition(Shell.MusicVolume) : 0;
    ApplyVolumes();
}

void TForm1::ApplyVolumes()
{
    // A version that knows only the six-step effects level reads it from the same six positions.
    Shell.SoundVolumeLevel = SliderPosition(Shell.EffectsVolume);
    Sound3D->SetEffectsVolume(Shell.Muted ? 0 : Shell.EffectsVolume);
    Sound3D->SetMusicVolume(Shell.Muted || !Shell.MusicOn ? 0 : Shell.MusicVolume);
}

void TForm1::ApplyOptions()
{
    PlaySound("check");
    Shell.AddText = Menus.MenuEdit->Text;
    LeaveScreen(scrOptions);
    if (Shell.FullScreenActive != Shell.FullScreenOption)
        TavixScreen1->ToggleFullScreen();
    EnterScreen(scrMainMenu);
    Shell.FullScreenActive = Shell.FullScreenOption;
    OptionsPage.SavedOptions = {Shell.FullScreenOption, Shell.MusicOn,     Shell.SoundVolumeLevel,
                                Shell.AddText,          Shell.MusicVolume, Shell.EffectsVolume};
    if (TGamePlayer* profile = CurrentProfile())
        profile->Hints = OptionsPage.HintsOption;
    // Only what is applied reaches the file: Cancel and Escape leave it as it was.
    SaveConfig();
}

void TForm1::CancelOptions()
{
    LeaveScreen(scrOptions);
    PlaySound("check");
    EnterScreen(scrMainMenu);
    RestoreOptions();
}

void TForm1::RestoreOptions()
{
    // What is in force, what the switches showed and what the file holds agree again: the music
    // is switched back too, and the sounds get their volume back.
    Shell.FullScreenOption = Shell.FullScreenActive;
    Shell.SoundVolumeLevel = OptionsPage.SavedOptions.SoundVolumeLevel;
    const bool musicWas = Shell.MusicOn;
    Shell.MusicOn = OptionsPage.SavedOptions.MusicOn;
    Shell.AddText = OptionsPage.SavedOptions.AddText;
    Shell.MusicVolume = OptionsPage.SavedOptions.MusicVolume;
    Shell.EffectsVolume = OptionsPage.SavedOptions.EffectsVolume;
    Shell.FullScreenActive = OptionsPage.SavedOptions.FullScreenOption;
    if (OptionsPage.SavedOptions.MusicOn != musicWas)
        if (TModListItem* music = Sound3D->FindModule("menumusic"))
        {
            if (OptionsPage.SavedOptions.MusicOn)
                music->Play();
            else
                music->Stop();
        }
    ApplyVolumes();
}

void TForm1::LeaveOptions()
{
    Menus.MenuEdit->Unfocus();
    ScreenGuiList->Clear();
    Menus.MenuEdit = nullptr;
    OptionsPage.FullScreenSwitch = OptionsPage.MusicSwitch = OptionsPage.HintsSwitch = nullptr;
    OptionsPage.VolumeBar = OptionsPage.MusicBar = nullptr;
    KillPicture(Menus.MenuPicture);
    TavixSprite1->ClearDead();
}
