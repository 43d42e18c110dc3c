/*
 * Checks how the form opens its display and loads its pictures, and what the player is told when
 * either fails. Some tests build a form in this process, with a working directory of their own
 * because the archives are found by relative path; the archive failures are run through
 * RunReplayProcess and judged by exit code and state lines. Failures inside this process are read
 * from the message box log, which is cleared just before the step under test. The fixture puts the
 * working directory back at the end.
 */
#include "engine/OilFormat.h"
#include "engine/PngCodec.h"
#include "game/form/Form.h"
#include "game/form/FormStart.h"
#include "platform/MessageBox.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace
{
namespace fs = std::filesystem;

// Builds a small archive of two items, "mousecursor" and "logo", which share one white 16 x 16
// picture. The second item is a copy of the first with only its name changed.
std::vector<uint8_t> MenuArchive()
{
    TRgbaImage pointer;
    pointer.Width = 16;
    pointer.Height = 16;
    // One value for each pixel: 16 x 16 = 256.
    pointer.Pixels.assign(256, 0xFFFFFFFF);
    TOilItem item;
    item.Name = "mousecursor";
    item.Picture = TOilPicture{kOilPngClass, EncodePng(pointer)};
    item.TileWidth = 16;
    item.TileHeight = 16;
    TOilItem second = item;
    second.Name = "logo";
    return WriteOilArchive({item, second});
}

TPicture WhitePicture(int width, int height)
{
    TPicture picture;
    picture.Format = TPictureFormat::Png;
    picture.Image.Width = width;
    picture.Image.Height = height;
    // The cast comes before the multiplication, so the product is worked out in size_t and not in
    // int.
    picture.Image.Pixels.assign(static_cast<size_t>(width) * height, 0xFFFFFFFF);
    return picture;
}

// Puts the archive at Data/data1.oil under a new temporary directory and returns that directory.
// The caller has to make it the current directory before FormCreate and remove it afterwards.
std::string RootWithMenuArchive(const std::vector<uint8_t>& archive)
{
    const std::string root = MakeTempDir("display-root");
    fs::create_directories(fs::path(root) / "Data");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the root is returned.
    std::ofstream(fs::path(root) / "Data" / "data1.oil", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    return root;
}

struct TFormDisplayFixture : ::testing::Test
{
    // The working directory is changed back first, so that the root is not the current directory
    // while it is removed. This also runs when an ASSERT has left the test body early. Root stays
    // empty in tests that make their own directories, and then nothing is removed.
    ~TFormDisplayFixture() override
    {
        fs::current_path(Previous);
        if (!Root.empty())
            fs::remove_all(Root);
    }

    // Recorded while the fixture is being built, before a test body changes directory.
    fs::path Previous = fs::current_path();
    std::string Root;
};
} // namespace

TEST_F(TFormDisplayFixture, FormCreateOpensTheDisplayAndReadiesTheMenuTexturesForTheirFirstDraw)
{
    Root = RootWithMenuArchive(MenuArchive());
    fs::current_path(Root);
    TVirtualClock clock;
    TApplication app(clock);
    std::string error;
    ASSERT_TRUE(TForm1::CreateWindow(app, error)) << error;
    TForm1 form(app);
    ClearMessageBoxLog();
    form.FormCreate();
    ASSERT_NE(form.TavixScreen1->Renderer(), nullptr);
    EXPECT_EQ(form.TavixScreen1->Width, 800);
    EXPECT_EQ(form.TavixScreen1->Height, 600);
    EXPECT_TRUE(form.TavixScreen1->GetFiltering());
    TImageListItem* pointer = form.TavixImageList1->Find("mousecursor");
    ASSERT_NE(pointer, nullptr);
    // Neither a texture nor decoded pixels until the picture is drawn; then its texture is there.
    EXPECT_EQ(pointer->Texture, nullptr);
    EXPECT_TRUE(pointer->GetPicture().Image.Pixels.empty());
    EXPECT_EQ(pointer->Renderer, form.TavixImageList1->Renderer.get());
    form.TavixScreen1->BeginScene();
    pointer->Draw(0, 0, 0);
    form.TavixScreen1->EndScene();
    EXPECT_NE(pointer->Texture, nullptr);
    EXPECT_EQ(form.GameImageList->ImageList.Count(), 0);
}

TEST_F(TFormDisplayFixture, MissingOrDamagedArchivesAreNamedWithTheReasonAndEndTheGame)
{
    // The game's own archives serve as the sound input, and the damaged ones are cut from them.
    const std::filesystem::path built = std::filesystem::path(DRAVELO_GAME_ROOT) / "Data";
    auto bytesOf = [](const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    auto cut = [](std::vector<uint8_t> bytes)
    {
        // Keeps the first three quarters, so the file begins as it should and breaks off early:
        // 400 bytes become 300.
        bytes.resize(bytes.size() * 3 / 4);
        return bytes;
    };
    // A race archive whose structure is sound but whose one picture does not decode: only the
    // race start, which decodes it, can find that.
    TOilItem badPicture;
    badPicture.Name = "biker1";
    badPicture.Picture = TOilPicture{kOilPngClass, {0x89, 'P', 'N', 'G', 1, 2, 3}};
    // Only the last case needs this script. In the others the fault must show without any input.
    const std::string startRace = "455 text Ann\n460 press 13\n500 click 268 174\n";
    struct TCase
    {
        const char* Name;
        std::optional<std::vector<uint8_t>> Menus, Races; // none: the file is missing
        std::string Script;
        // Each text has to occur somewhere in the messages of the last state line. Those that end
        // in "oil: " pin down the file but leave the wording of the reason open.
        std::vector<std::string> Texts;
    };
    const TCase cases[] = {
        {"no menu archive",
         std::nullopt,
         bytesOf(built / "data2.oil"),
         "",
         {"Cannot be loaded - file error or file crypted!", "Data/data1.oil: No such file or directory"}},
        {"a damaged menu archive",
         cut(bytesOf(built / "data1.oil")),
         bytesOf(built / "data2.oil"),
         "",
         {"The stream could not be loaded, either it is corrupt or encrypted!", "Data/data1.oil: "}},
        {"no race archive",
         bytesOf(built / "data1.oil"),
         std::nullopt,
         "",
         {"Cannot be loaded - file error or file crypted!", "Data/data2.oil: No such file or directory"}},
        {"a damaged race archive",
         bytesOf(built / "data1.oil"),
         cut(bytesOf(built / "data2.oil")),
         "",
         {"The stream could not be loaded, either it is corrupt or encrypted!", "Data/data2.oil: "}},
        {"a race picture that does not decode",
         bytesOf(built / "data1.oil"),
         WriteOilArchive({badPicture}),
         startRace,
         {"The stream could not be loaded, either it is corrupt or encrypted!", "Data/data2.oil: "}},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // A new root for each case keeps an archive of the case before from standing in for one
        // that should be missing.
        const std::string root = MakeTempDir("display-root");
        fs::create_directories(fs::path(root) / "Data");
        // The sounds are there: a missing tune would stop the race from starting.
        fs::create_directory_symlink(fs::path(DRAVELO_GAME_ROOT) / "Sounds", fs::path(root) / "Sounds");
        // A case without bytes for an archive writes no file at all, which is how a missing
        // archive is made.
        for (const auto& [name, bytes] : {std::pair{"data1.oil", c.Menus}, std::pair{"data2.oil", c.Races}})
            if (bytes)
                std::ofstream(fs::path(root) / "Data" / name, std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes->data()),
                           static_cast<std::streamsize>(bytes->size()));
        // 700 is the limit of the run. Exit code 1 together with a last frame below 700 shows that
        // the error ended the game, not the limit.
        const TReplayRun run = RunReplayProcess({"--root", root, "--frames", "700"}, c.Script);
        // Removed before the checks, so that a failing ASSERT leaves no directory behind. The link
        // to Sounds is removed as a link; the sounds it points to stay.
        fs::remove_all(root);
        EXPECT_EQ(run.ExitCode, 1) << run.Err;
        const auto lines = run.StateLines();
        ASSERT_FALSE(lines.empty()) << run.Err;
        EXPECT_LT(std::stoi(JsonField(lines.back(), "frame")), 700) << "the game ran on without its pictures";
        for (const std::string& text : c.Texts)
            EXPECT_NE(JsonField(lines.back(), "messages").find(text), std::string::npos) << lines.back();
    }
}

TEST_F(TFormDisplayFixture, AWindowOfAnotherSizeShowsTheWholePictureScaledAndTakesClicksWhereTheyLand)
{
    // A window manager may hand the window another size before the game starts drawing.
    for (const auto& [width, height] : {std::pair{1000, 750}, std::pair{1280, 600}})
    {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        const TFreshRoot root("scaled");
        fs::current_path(root.Dir);
        TVirtualClock clock;
        TApplication app(clock);
        std::string error;
        ASSERT_TRUE(TForm1::CreateWindow(app, error)) << error;
        // The size changes after the window is made but before the form starts, so the form meets
        // a window that is not 800 x 600.
        SDL_SetWindowSize(app.Window(), width, height);
        TForm1 form(app);
        ASSERT_TRUE(StartForm(form, TFormStart::MainMenu));
        // The drawing area keeps its aspect: the scale of the narrower side, centred.
        const float scale = std::min(width / 800.0f, height / 600.0f);
        // A window of 1000 x 750 gives a scale of 1.25 on both sides and no margins. One of 1280 x
        // 600 gives the smaller of 1.6 and 1, so the picture stays 800 wide and 480 columns are
        // left over, 240 on each side.
        const int left = static_cast<int>((width - 800 * scale) / 2);
        const int top = static_cast<int>((height - 600 * scale) / 2);
        // "b_opt" at (40, 218) in the drawing area, 210 x 44, clicked where the player sees it.
        const int x = left + static_cast<int>((40 + 105) * scale),
                  y = top + static_cast<int>((218 + 22) * scale);
        clock.Advance(TVirtualClock::kFrequency / 10);
        // The events come in the order of a real click: the pointer moves onto the button, then
        // the button goes down and up.
        for (const Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP})
        {
            SDL_Event event{};
            event.type = type;
            if (type == SDL_MOUSEMOTION)
            {
                event.motion.windowID = SDL_GetWindowID(app.Window());
                event.motion.x = x;
                event.motion.y = y;
            }
            else
            {
                event.button.windowID = SDL_GetWindowID(app.Window());
                event.button.button = SDL_BUTTON_LEFT;
                event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                event.button.clicks = 1;
                event.button.x = x;
                event.button.y = y;
            }
            // SDL copies the event into its queue, so the local variable may end with this pass of
            // the loop.
            SDL_PushEvent(&event);
        }
        app.ProcessMessages();
        EXPECT_EQ(Shell.CurrentScreen, scrOptions);
        // The whole drawing area is on the window: its bottom-right corner drawn, not cut off.
        SDL_Rect viewport;
        // The size is expected in units of the drawing area, not in window pixels: 800 x 600 also
        // for the window of 1000 x 750.
        SDL_RenderGetViewport(form.TavixScreen1->Renderer(), &viewport);
        EXPECT_EQ(viewport.w, 800);
        EXPECT_EQ(viewport.h, 600);
        // The screen is left while the form and its root still exist, since both end with this
        // pass.
        form.LeaveScreen(Shell.CurrentScreen);
        fs::current_path(Previous);
    }
}

TEST_F(TFormDisplayFixture, ADisplayThatCannotStartIsToldOnceAndTheGameEndsWithoutAFrame)
{
    const TFreshRoot root("no-display");
    fs::current_path(root.Dir);
    TVirtualClock clock;
    TApplication app(clock);
    std::string error;
    ASSERT_TRUE(TForm1::CreateWindow(app, error)) << error;
    // A window that already has a renderer gets none of the display's, hardware or software.
    SDL_Renderer* taken = SDL_CreateRenderer(app.Window(), -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(taken, nullptr) << SDL_GetError();
    {
        // The inner block ends the form before the renderer that occupies its window is destroyed
        // and before the directory is changed back.
        TForm1 form(app);
        ClearMessageBoxLog();
        // Hidden beforehand, so that finding the pointer shown afterwards proves that the failed
        // start brought it back.
        SDL_ShowCursor(SDL_DISABLE);
        EXPECT_FALSE(StartForm(form, TFormStart::MainMenu));
        EXPECT_EQ(MessageBoxLog(),
                  (std::vector<std::string>{"Could not find any compatible Direct3D\ndevices.",
                                            "This application will now exit."}));
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "the player is given the pointer to answer with";
        EXPECT_EQ(form.TavixScreen1->Renderer(), nullptr);
        // Run is called even though the start failed: it has to return without a frame, leave exit
        // code 1 and add no third message.
        app.Run();
        EXPECT_EQ(form.FramesRun, 0) << "the game went on without its display";
        EXPECT_EQ(app.ExitCode(), 1);
        EXPECT_EQ(MessageBoxLog().size(), 2u);
    }
    SDL_DestroyRenderer(taken);
    fs::current_path(Previous);
}

TEST_F(TFormDisplayFixture, APictureThatCannotBecomeATextureIsNamedOnceAndTheGameEnds)
{
    const TFreshRoot root("no-texture");
    fs::current_path(root.Dir);
    TVirtualClock clock;
    TApplication app(clock);
    std::string error;
    ASSERT_TRUE(TForm1::CreateWindow(app, error)) << error;
    {
        TForm1 form(app);
        ASSERT_TRUE(StartForm(form, TFormStart::MainMenu));
        SDL_RendererInfo info;
        ASSERT_EQ(SDL_GetRendererInfo(form.TavixScreen1->Renderer(), &info), 0);
        // With a limit of 0 the picture below would be one pixel wide and could well become a
        // texture, so the test needs a real limit.
        ASSERT_GT(info.max_texture_width, 0);
        // The pointer's texture is made again when next drawn (as after its memory was saved),
        // from a picture wider than the renderer can take.
        TImageListItem* pointer = form.TavixImageList1->Find("mousecursor");
        ASSERT_NE(pointer, nullptr);
        pointer->DropTexture();
        pointer->SetPicture(WhitePicture(info.max_texture_width + 1, 1));
        ClearMessageBoxLog();
        // The timer handler is called directly, without the clock. Three calls give the message
        // the chance to repeat, and the log must still hold it once.
        for (int frame = 0; frame < 3; ++frame)
            form.TavixTimer1Timer();
        EXPECT_EQ(MessageBoxLog(), std::vector<std::string>{"Error creating texture mousecursor"});
        EXPECT_TRUE(app.IsTerminated());
        EXPECT_EQ(app.ExitCode(), 1);
    }
    fs::current_path(Previous);
}

TEST_F(TFormDisplayFixture, SpritesDrawnWithoutTheirPicturesListAreToldOnceAndTheGameGoesOn)
{
    const TFreshRoot root("no-list");
    fs::current_path(root.Dir);
    TVirtualClock clock;
    TApplication app(clock);
    std::string error;
    ASSERT_TRUE(TForm1::CreateWindow(app, error)) << error;
    {
        TForm1 form(app);
        ASSERT_TRUE(StartForm(form, TFormStart::MainMenu));
        // The menu's sprites (its picture, the pointer) find their list's textures released.
        form.TavixImageList1->ReleaseTextures();
        ClearMessageBoxLog();
        for (int frame = 0; frame < 3; ++frame)
            form.TavixTimer1Timer();
        // Unlike a texture that cannot be made, this does not end the game: one message, and all
        // three frames are counted.
        EXPECT_EQ(MessageBoxLog(), std::vector<std::string>{"No TavixImageList assigned to sprite!"});
        EXPECT_FALSE(app.IsTerminated());
        EXPECT_EQ(form.FramesRun, 3);
    }
    fs::current_path(Previous);
}
