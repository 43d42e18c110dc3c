/*
 * Checks that starting the form opens its display and loads the menu pictures from an archive on
 * disk. A small archive is built in memory and written into a temporary root, then read either by
 * a form in this process or by a separate replay process. The form test makes that root the
 * current directory first, so the fixture remembers the old directory and returns to it.
 */
#include "engine/OilFormat.h"
#include "engine/PngCodec.h"
#include "game/form/Form.h"
#include "platform/MessageBox.h"
#include "tests/support/ReplayProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;

std::vector<uint8_t> MenuArchive()
{
    TRgbaImage pointer;
    // The pixel vector has to match the sides: 16 x 16 = 256 entries, each fully opaque white.
    pointer.Width = 16;
    pointer.Height = 16;
    pointer.Pixels.assign(256, 0xFFFFFFFF);
    TOilItem item;
    item.Name = "mousecursor";
    item.Picture = TOilPicture{kOilPngClass, EncodePng(pointer)};
    item.TileWidth = 16;
    item.TileHeight = 16;
    // Copying the finished item gives both entries the same picture and tile size; only the name
    // tells them apart.
    TOilItem second = item;
    second.Name = "logo";
    return WriteOilArchive({item, second});
}

std::string RootWithMenuArchive(const std::vector<uint8_t>& archive)
{
    const std::string root = MakeTempDir("display-root");
    fs::create_directories(fs::path(root) / "Data");
    // The stream is a temporary, so it is flushed and closed when this statement ends, before
    // anything opens the archive.
    std::ofstream(fs::path(root) / "Data" / "data1.oil", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    return root;
}

struct TFormDisplayFixture : ::testing::Test
{
    ~TFormDisplayFixture() override
    {
        // The directory is left before it is removed. Root stays empty if a test stops before
        // setting it, and then nothing is deleted.
        fs::current_path(Previous);
        if (!Root.empty())
            fs::remove_all(Root);
    }

    fs::path Previous = fs::current_path();
    std::string Root;
};
} // namespace

TEST_F(TFormDisplayFixture, FormCreateOpensTheDisplayAndMakesTheMenuTextures)
{
    Root = RootWithMenuArchive(MenuArchive());
    fs::current_path(Root);
    TVirtualClock clock;
    TApplication app(clock);
    std::string error;
    // The window has to exist before the form is built on the same application.
    ASSERT_TRUE(TForm1::CreateWindow(app, error)) << error;
    TForm1 form(app);
    ClearMessageBoxLog();
    form.FormCreate();
    ASSERT_NE(form.TavixScreen1->Renderer(), nullptr);
    EXPECT_EQ(form.TavixScreen1->Width, 800);
    EXPECT_EQ(form.TavixScreen1->Height, 600);
    EXPECT_TRUE(form.TavixScreen1->GetFiltering());
    TImageListItem* pointer = form.TavixImageList1->Find("mousecursor");
    // The lines below dereference the pointer, so a missing picture must end the test here.
    ASSERT_NE(pointer, nullptr);
    EXPECT_NE(pointer->Texture, nullptr);
    EXPECT_EQ(pointer->Renderer, form.TavixImageList1->Renderer.get());
    EXPECT_EQ(form.GameImageList->ImageList.Count(), 0);
}

TEST_F(TFormDisplayFixture, ADamagedMenuArchiveIsReportedAndTheGameRunsOn)
{
    auto archive = MenuArchive();
    // Only the tail is lost: 400 bytes would become 300, so the beginning of the archive is still
    // intact.
    archive.resize(archive.size() * 3 / 4);
    Root = RootWithMenuArchive(archive);
    const TReplayRun run = RunReplayProcess({"--root", Root, "--frames", "30"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const auto lines = run.StateLines();
    ASSERT_FALSE(lines.empty()) << run.Err;
    // The last state line carrying the requested frame number shows the run went on to its end
    // despite the message.
    EXPECT_EQ(JsonField(lines.back(), "frame"), "30");
    EXPECT_NE(JsonField(lines.back(), "messages")
                  .find("The stream could not be loaded, either it is corrupt or encrypted!"),
              std::string::npos)
        << lines.back();
}
