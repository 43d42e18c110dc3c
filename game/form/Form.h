#pragma once

#include "engine/TavixBitmapFont.h"
#include "engine/TavixFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixImageList.h"
#include "engine/TavixMusic.h"
#include "engine/TavixScreen.h"
#include "engine/TavixSound3D.h"
#include "engine/TavixSprite.h"
#include "engine/TavixTimer.h"
#include "game/form/ScreenIds.h"
#include "game/form/Shell.h"
#include "platform/Application.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The main form: owns every engine component, starts and stops them in a fixed order,
// turns key events into the key tables and runs the screen state machine.
class TForm1
{
public:
    explicit TForm1(TApplication& application);
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Creates the main window as the form describes it: "Dravelo", an 800 x 600 drawing
    // area, centred. False with the reason when there is no usable display.
    static bool CreateWindow(TApplication& application, std::string& error);

    void FormCreate();
    void FormShow();
    void FormDestroy();
    void FormKeyDown(int key);
    void FormKeyUp(int key);
    void TavixTimer1Timer();

    // Config.cfg in the working directory; a damaged file or a failed write is shown, and the
    // game goes on with what it has.
    void LoadConfig();
    void SaveConfig();

    void EnterScreen(int id);
    void RunScreenFrame(int id);
    void LeaveScreen(int id);

    TApplication& Application;

    // Components. The display comes first: everything that holds textures goes before it.
    std::unique_ptr<TTavixScreen> TavixScreen1;
    std::unique_ptr<TTavixImageList> TavixImageList1;
    std::unique_ptr<TTavixImageList> GameImageList;
    std::unique_ptr<TTavixBitmapFont> TavixBitmapFont1;
    std::unique_ptr<TTavixFont> TavixFont1;
    std::unique_ptr<TTavixFont> TavixFont2;
    std::unique_ptr<TTavixFont> TavixFont3;
    std::unique_ptr<TTavixGUI> TavixGUI1;
    // The widgets of the current screen; TavixGUI1 owns the list.
    TTavixGUIList* ScreenGuiList = nullptr;
    std::unique_ptr<TTavixTimer> TavixTimer1;
    std::unique_ptr<TTavixSprite> TavixSprite1;
    std::unique_ptr<TSystemTimer> RaceTimer;
    std::unique_ptr<TTavixMusic> TavixMusic1;
    std::unique_ptr<TTavixSound3D> Sound3D;

    // When set, FormCreate seeds the random generator with it instead of the time.
    std::optional<uint64_t> Seed;
    // Frames run since start (the harness's frame numbers).
    int64_t FramesRun = 0;

private:
    using TRoutine = void (TForm1::*)();
    struct TScreenRoutines
    {
        TRoutine Enter = nullptr;
        TRoutine Frame = nullptr;
        TRoutine Leave = nullptr;
    };
    static const std::array<TScreenRoutines, kScreenIdCount>& ScreenTable();
    static const TScreenRoutines* Routines(int id);

    bool Destroyed = false;
};

// The one main form, for the race objects and screens that reach back into it.
extern TForm1* Form1;
