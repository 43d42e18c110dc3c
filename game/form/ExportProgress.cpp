// The viewer's "Export video": the watched run written as a video by dravelo-export while the game
// goes on, its progress in a band over the race.
#include "engine/TavixFont.h"
#include "engine/TavixImageList.h"
#include "game/ExportJob.h"
#include "game/form/Form.h"
#include "game/race/RaceState.h"

#include <algorithm>

namespace
{
// The outcome stays on the screen this long once the exporter has ended.
constexpr int32_t kExportOutcomeSteps = 6 * 90;
// Centred on x = 400, the band runs from 140 to 660, and its bar, inset on both sides, is 520 - 2
// * 16 = 488 wide.
constexpr int32_t kBandWidth = 520;
constexpr int32_t kBandTop = 66;
constexpr int32_t kBandHeight = 44;
constexpr int32_t kBarInset = 16;
} // namespace

void TForm1::StartExport()
{
    // Only a run being watched can be exported, and a request is ignored while an export is
    // running; a finished one may be replaced while its outcome still shows.
    if (!Replays.Playback || (Exporting.Export && !Exporting.Export->Finished))
        return;
    Exporting.Export = std::make_unique<TExportJob>();
    Exporting.ExportOutcomeSteps = 0;
    std::string error;
    if (!Exporting.Export->Start(Replays.Playback->Replay, TExportJob::VideosFolder(), error))
    {
        // A failed start is kept as a finished job, so its error is drawn and timed out like any
        // other outcome.
        Exporting.Export->Finished = true;
        Exporting.Export->Failure = error;
    }
    if (!Exporting.ExportFont)
    {
        Exporting.ExportFont = std::make_unique<TTavixFont>();
        Exporting.ExportFont->SetTavixScreen(TavixScreen1.get());
        Exporting.ExportFont->SetFont("Arial", 12, fsBold);
    }
}

void TForm1::StepExport()
{
    if (!Exporting.Export)
        return;
    Exporting.Export->Poll();
    // The count rises only once the job has finished: the outcome lasts 540 steps and the next one
    // drops the job, which also removes the band.
    if (Exporting.Export->Finished && ++Exporting.ExportOutcomeSteps > kExportOutcomeSteps)
        Exporting.Export.reset();
}

void TForm1::DrawExportProgress()
{
    if (!Exporting.Export || !Exporting.ExportFont || !RaceImageList)
        return;
    TImageListItem* cell = RaceImageList->Find("hudcell");
    const int32_t left = 400 - kBandWidth / 2;
    const auto fill =
        [&](int32_t x, int32_t y, int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        // At 0 percent the bar has no width and is skipped; without the picture the text is still
        // drawn.
        if (cell && w > 0)
            cell->DrawStretched(TRect{0, 0, w, h}, x, y, 0, 0, 0, 1, 1, r, g, b, a, false, false, 0, bmAlpha);
    };
    fill(left, kBandTop, kBandWidth, kBandHeight, 0, 0, 0, 210);
    std::string text;
    if (!Exporting.Export->Finished)
        text = "Exporting video: " + std::to_string(Exporting.Export->Percent) + " %";
    else if (Exporting.Export->Succeeded)
        text = "Video saved: " + Exporting.Export->Output;
    else
        text = "The video could not be written: " + Exporting.Export->Failure;
    Exporting.ExportFont->SetColor(ARGB(255, 255, 255, 255));
    DrawCentered(*Exporting.ExportFont, 400, kBandTop + 6, text);
    const int32_t barWidth = kBandWidth - 2 * kBarInset;
    fill(left + kBarInset, kBandTop + 28, barWidth, 8, 90, 90, 90, 255);
    // Multiplying before dividing keeps the integer result: 37 percent gives 488 * 37 / 100 = 180,
    // where 37 / 100 first would give 0.
    fill(left + kBarInset, kBandTop + 28, barWidth * std::clamp(Exporting.Export->Percent, 0, 100) / 100, 8,
         255, 170, 40, 255);
}
