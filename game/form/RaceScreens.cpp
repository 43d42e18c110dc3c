// A game from the start button through its races: loading, the race screen with its countdown,
// keys and figures, the race clock and the rider's fall. The screens over the stopped race are
// in RaceDialogs.cpp.
#include "game/form/RaceScreens.h"
#include "engine/TavixFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixHudLayout.h"
#include "engine/TavixImageList.h"
#include "engine/TavixScreen.h"
#include "engine/TavixSound3D.h"
#include "game/GameRandom.h"
#include "game/form/Form.h"
#include "game/race/Bike.h"
#include "game/race/DailyRoad.h"
#include "game/race/Effects.h"
#include "game/race/EnemyCar.h"
#include "game/race/Hud.h"
#include "game/race/MenuSprites.h"
#include "game/race/RaceFeedback.h"
#include "game/race/RaceState.h"
#include "game/race/Track.h"
#include "game/race/Words.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <cmath>

using namespace RaceScreens;

namespace
{
constexpr int kHornKey = 'H';
// Silences everything and brings it back.
constexpr int kMuteKey = 'M';
constexpr int kHornKeyPad = VK_NUMPAD0 + 8;

// The countdown: a start word every 100 frames, the controls with the third one.
constexpr int32_t kStartFrame = 300;
constexpr int32_t kCountdownEnd = 330;
// The race runs on for this many frames after the finish line before the race-over screen.
constexpr int32_t kFinishRunOut = 150;
// The fall lasts this many frames before the rider is back or the game is over.
constexpr int32_t kFallFrames = 200;
// The crash hands the race back with its countdown already over.
constexpr int32_t kAfterCountdown = 301;
// A bike put back from the wrong way says why a while, as a fall does for its length.
constexpr int32_t kWrongWayBannerFrames = 150;
// Where the cause of a fall stands: where the level's name stood at the start, over the road
// ahead of the rider.
constexpr int32_t kBannerY = 245;

// Sprites the race's leave routine does not kill by name: the pointer lives on, and the bike,
// its shadow, its bars and the opponents are ended by their owners below.
bool KeptOnRaceLeave(const std::string& name)
{
    static const char* const kKept[] = {"cursor",   "gp",     "healthbar", "fuelbar",
                                        "enemycar", "shadow", "player"};
    return std::any_of(std::begin(kKept), std::end(kKept), [&](const char* kept) { return name == kept; });
}

// The lives figure blinks this long after it dropped (it blinks through the fall before).
constexpr int32_t kLivesBlinkAfterDrop = 120;
constexpr int32_t kLivesBlinkPeriod = 8;
// The red flash over the race as the rider falls, fading out over these frames.
constexpr int32_t kFallFlashFrames = 24;
// The figures' and the labels' tops below their cell's top, and their inks.
constexpr int32_t kFigureTop = -2;
constexpr int32_t kLabelTop = 7;
constexpr uint32_t kFigureInk = 0xFF141414;
constexpr uint32_t kLabelColor = 0xFF4E5E4E;
constexpr uint32_t kLivesAlarmColor = 0xFFC81E14;
// Markers for cars coming from behind: how far below the screen they are seen, where they
// stand, their colours, and the police's flash.
constexpr double kScreenBottom = 600;
constexpr double kMarkerRange = 900;
constexpr double kMarkerMargin = 6;
constexpr uint32_t kMarkerColor = 0xFFFFD040;
constexpr uint32_t kTruckMarkerColor = 0xFFFF8A30;
constexpr uint32_t kPoliceRed = 0xFFFF3030;
constexpr uint32_t kPoliceBlue = 0xFF3070FF;
constexpr int32_t kMarkerBlinkFrames = 9;
// A floating label fades out over its last frames.
constexpr int32_t kLabelFade = 20;
// A figure that just changed glows golden, fading as its pulse runs down.
uint32_t PulseColor(double strength)
{
    return static_cast<uint32_t>(std::lround(170 * strength)) << 24 | 0x00FFD040;
}
// The time left, on the row of the time gauge's label, ending where the gauge ends.
constexpr int32_t kTimeLeftRight = 783, kTimeLeftY = 472;
constexpr uint32_t kTimeLeftColor = 0xFFE8EEF8;
// The distance gauge's window on the panel.
constexpr int32_t kProgressX = 471, kProgressY = 584, kProgressWidth = 96, kProgressHeight = 6;

std::string MinutesAndSeconds(int32_t minutes, int32_t seconds)
{
    return std::to_string(minutes) + (seconds < 10 ? ":0" : ":") + std::to_string(seconds);
}

// The finish line is the one sprite of that name; it lives as long as the race.
const TSprite* FindFinishLine(TTavixSprite& engine)
{
    for (const TSprite* sprite : engine.SpriteList())
        if (sprite->Name == "fline")
            return sprite;
    return nullptr;
}

// A red glare over the whole race as the rider hits the ground, fading out.
void FlashFall(int32_t frame)
{
    if (!RaceImageList)
        return;
    if (TImageListItem* flash = RaceImageList->Find("fallflash"))
    {
        const auto alpha = static_cast<uint8_t>(255 * (kFallFlashFrames - frame) / kFallFlashFrames);
        flash->DrawStretched(TRect{0, 0, 800, 600}, 0, 0, 0, 0, 0, 1, 1, 255, 255, 255, alpha, false, false,
                             0, bmAlpha);
    }
}

double CentreY(const TSprite& sprite)
{
    return sprite.Y + sprite.Height / 2.0;
}
} // namespace

void RaceScreens::DrawRinged(TTavixFont& font, int32_t x, int32_t y, const std::string& text,
                             std::initializer_list<TTextRing> rings)
{
    const int32_t left = x - font.TextWidth(text) / 2;
    const uint32_t color = font.Color();
    for (const TTextRing& ring : rings)
    {
        font.SetColor(ring.Color);
        for (int32_t dy = -ring.Radius; dy <= ring.Radius; ++dy)
            for (int32_t dx = -ring.Radius; dx <= ring.Radius; ++dx)
                if ((dx != 0 || dy != 0) && dx * dx + dy * dy <= ring.Radius * ring.Radius + 1)
                    font.TextOut(left + dx, y + dy, text);
    }
    font.SetColor(color);
    font.TextOut(left, y, text);
}

void RaceScreens::DrawRaceImage(const char* name, int32_t x, int32_t y, int32_t tile)
{
    if (RaceImageList)
        if (TImageListItem* image = RaceImageList->Find(name))
            image->Draw(x, y, tile);
}

// ---------------------------------------------------------------------------------------------
// Starting a game

void TForm1::SwitchMusic(const char* from, const char* to)
{
    // An attract run keeps the menu's music playing under it.
    if (!Shell.MusicOn || AttractMode.Attract)
        return;
    if (TModListItem* music = Sound3D->FindModule(from))
        music->Stop();
    if (TModListItem* music = Sound3D->FindModule(to))
        music->Play();
}

void TForm1::LoadRaceImages()
{
    // The race pictures are large; the player sees this picture while they are read.
    TavixScreen1->Clear(0, 0, 0, 255);
    TavixScreen1->BeginScene();
    if (TImageListItem* image = TavixImageList1->Find("undermenu"))
        image->Draw(0, 0, 0);
    if (TImageListItem* image = TavixImageList1->Find("loading"))
        image->Draw(602, 534, 0);
    TavixScreen1->EndScene();
    // The menus' screen-sized pictures, which the race lets go anyway, go before the race's are
    // read: held through the reading, they were the top of a race's memory.
    HoldPicturesFor(scrRace);
    // A picture damaged inside the archive is found only now that it is decoded; a race
    // without its pictures would be invisible.
    if (const TArchiveLoad races = GameImageList->LoadFromFile("Data/data2.oil"); !races)
    {
        TellPlayer(races.Problem);
        Application.Terminate(1);
    }
    // Its one picture the size of the drawing area and more ("undermenu", which the menus draw from
    // their own archive) waits for a draw that never comes, instead of holding 3.8 MB in a race.
    GameImageList->CreateTextures(800 * 600);
    Shell.RaceImagesPending = false;
}

int32_t TForm1::TodaysDay() const
{
    return Today ? *Today : TodayUtc();
}

void TForm1::StartGame(std::optional<int32_t> day, int32_t startLevel)
{
    // Practice is a classic game's: every rider of a day's road starts it at level 1.
    if (day || startLevel < 1)
        startLevel = 1;
    // The road of the game: from the one generator, or the day's own.
    if (day)
        RoadGenerator.PlayDay(*day);
    else
        RoadGenerator.PlayClassic();
    StartGhosts(day);
    if (!Replays.Playback && !AttractMode.Attract)
    {
        BeginRecording();
        Replays.Recording->StartLevel = startLevel;
    }
    // 1. Fresh keys and the race music.
    ClearReleasedKeys();
    SwitchMusic("menumusic", "gamemusic");
    // 2. The menu the game starts from (the main menu or the choice of the start) and its lights go.
    LeaveScreen(Shell.CurrentScreen);
    for (TLight*& light : Menus.MenuLights)
    {
        if (light)
            light->Dead();
        light = nullptr;
    }
    TavixSprite1->ClearDead();
    // 3. Once per program run.
    if (Shell.RaceImagesPending)
        LoadRaceImages();
    RaceImageList = GameImageList.get();
    // 4. A new game: level, lives and score.
    SetGameStartValues(startLevel);
    // 5. The first race.
    EnterScreen(scrRace);
}

// ---------------------------------------------------------------------------------------------
// scrRace

void TForm1::EnterRace()
{
    ClearReleasedKeys();
    TavixFont1->SetFont("Arial", 30, fsBold);
    TavixFont1->SetColor(ARGB(0, 98, 160, 255));
    TavixFont2->SetFont("Tahoma", 7, fsBold);
    TavixFont2->SetColor(ARGB(20, 20, 20, 255));
    TavixFont3->SetFont("Arial", 12, fsBold);
    TavixFont3->SetColor(ARGB(255, 0, 0, 255));
    HudFont->SetFont("Arial", 16, fsBold);
    SetCurrentScreen(scrRace);
    BuildRace(*TavixSprite1);
    Race.Player->Health = 100;
    ClearFall();
    Shell.FrameCounter = 0;
    Shell.Cursor->Visible = false;
    PointerWatch = {Application.MouseX, Application.MouseY, kPointerShownFrames};
    RaceView.LivesBlink = 0;
    RaceView.BannerFrames = 0;
    ClearFeedback();
    RaceView.FinishLine = FindFinishLine(*TavixSprite1);
    RaceView.FinishDistance = RaceView.FinishLine ? CentreY(*Race.Player) - CentreY(*RaceView.FinishLine) : 0;
    StartGhostLevel();
    StartCoach();
}

void TForm1::ShowPointerWhileMoved()
{
    // The race has no use for the pointer, but a player who moves the mouse is looking for it. Only
    // what is drawn changes: the pointer's position is followed whether it shows or not.
    if (Application.MouseX != PointerWatch.X || Application.MouseY != PointerWatch.Y)
        PointerWatch = {Application.MouseX, Application.MouseY, 0};
    else if (PointerWatch.StillFrames < kPointerShownFrames)
        PointerWatch.StillFrames += 1;
    Shell.Cursor->Visible = PointerWatch.StillFrames < kPointerShownFrames;
}

void TForm1::RunStartCountdown()
{
    const int32_t frame = Shell.FrameCounter;
    if (frame == 100 || frame == 200 || frame == 300)
        new TWords(TavixSprite1.get(), 400, 260, frame / 100 - 1);
    if (frame > 0 && frame < 100)
        DrawRinged(*TavixFont1, 400, 245, "Level " + std::to_string(Progress.Level), {{kWhite, 2}});
}

void TForm1::DrawRaceStatus()
{
    using namespace HudLayout;
    // Big figures, read at a glance, each with its small label on the left of its cell.
    struct TCell
    {
        const TBox& Box;
        const char* Label;
        int32_t Figure;
    };
    const TCell cells[] = {
        {kScoreCell, "SCORE", Progress.Score},
        {kLevelCell, "LEVEL", Progress.Level},
        {kLivesCell, "LIVES", Progress.Lives},
    };
    TTavixFont& label = *TavixFont2;
    TTavixFont& figure = *HudFont;
    const uint32_t labelInk = label.Color();
    for (const TCell& cell : cells)
    {
        const bool lives = &cell.Box == &kLivesCell;
        // The lives never blank out: after a fall their cell glows red and white in turn, and
        // the figure stays, light on the red.
        const bool alarm =
            lives && RaceView.LivesBlink > 0 && (RaceView.LivesBlink / kLivesBlinkPeriod) % 2 == 0;
        if (alarm)
            DrawHudCell(cell.Box, kLivesAlarmColor);
        else if (const double pulse = PulseStrength(lives                      ? kPulseLives
                                                    : &cell.Box == &kScoreCell ? kPulseScore
                                                                               : -1);
                 pulse > 0)
            DrawHudCell(cell.Box, PulseColor(pulse));
        const std::string text = std::to_string(cell.Figure);
        figure.SetColor(alarm ? kWhite : kFigureInk);
        figure.TextOut(cell.Box.Right() - kFigureInset - figure.TextWidth(text), cell.Box.Y + kFigureTop,
                       text);
        label.SetColor(alarm ? kWhite : kLabelColor);
        label.TextOut(cell.Box.X + kLabelInset, cell.Box.Y + kLabelTop, cell.Label);
    }
    label.SetColor(labelInk);
    DrawRaceGauges();
    DrawGhostGap();
    DrawAttractTitle();
    DrawExportProgress();
}

void TForm1::DrawFloatingLabels()
{
    // Each word rises from where it began and fades through its last frames, a dark ring
    // keeping it readable over the road and the grass alike.
    TTavixFont& font = *HudFont;
    const uint32_t color = font.Color();
    for (const TFloatingLabel& label : Feedback.Labels)
    {
        const int32_t left = kLabelFrames - label.Age;
        const uint32_t alpha =
            static_cast<uint32_t>(255 * std::min(1.0, left / static_cast<double>(kLabelFade)));
        font.SetColor((label.Color & 0x00FFFFFF) | alpha << 24);
        DrawRinged(font, static_cast<int32_t>(std::lround(label.X)),
                   static_cast<int32_t>(std::lround(label.Y)) - 10, label.Text,
                   {{(kInk & 0x00FFFFFF) | alpha << 24, 1}});
    }
    font.SetColor(color);
}

void TForm1::DrawBehindMarkers()
{
    // A car coming up from below the screen, faster than the bike, has a marker on the bottom
    // edge under it, larger and brighter the nearer it is; the police's flashes red and blue.
    TImageListItem* marker = RaceImageList ? RaceImageList->Find("behindmarker") : nullptr;
    if (!marker)
        return;
    RaceView.MarkerBlink += 1;
    const TPlayer& bike = *Race.Player;
    for (size_t i = 0; i < kOpponentSlots; ++i)
    {
        if (Race.OpponentAlive[i] == 0)
            continue;
        const TEnemyCar& car = *Race.Opponents[i];
        const double below = car.Y - kScreenBottom;
        if (car.Destroyed || below < 0 || below > kMarkerRange)
            continue;
        // Its motion on the screen: its own up the road and the world's under the bike.
        if (car.Speed * SinDeg(car.Direction) + bike.ShiftY >= 0)
            continue;
        const double nearness = 1 - below / kMarkerRange;
        uint32_t color = kMarkerColor;
        if (car.Kind == kPolice)
            color = (RaceView.MarkerBlink / kMarkerBlinkFrames) % 2 == 0 ? kPoliceRed : kPoliceBlue;
        else if (car.Kind == kTruck)
            color = kTruckMarkerColor;
        const auto scale = static_cast<float>(0.75 + 0.5 * nearness);
        const auto alpha = static_cast<uint8_t>(150 + 105 * nearness);
        const double centreX = std::clamp(car.X + car.Width / 2.0, kMarkerMargin, 800 - kMarkerMargin);
        marker->DrawColored(
            static_cast<int32_t>(std::lround(centreX - marker->TileWidth / 2.0)),
            static_cast<int32_t>(std::lround(kScreenBottom - kMarkerMargin - marker->TileHeight)), 0, 0.5f,
            1.0f, scale, scale, static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
            static_cast<uint8_t>(color), alpha, false, 0, bmAlpha);
    }
}

void TForm1::DrawTimeLeftBars()
{
    // A picked-up weapon and the shield drain their bars as their time runs out; the gun, which
    // never runs out, has none.
    const TPlayer& bike = *Race.Player;
    if (!RaceImageList)
        return;
    auto drain = [](TImageListItem* bar, const HudLayout::TBox& box, int32_t left, int32_t full)
    {
        if (!bar || left <= 0 || full <= 0)
            return;
        const auto width =
            static_cast<int32_t>(std::lround(static_cast<double>(box.W) * std::min(left, full) / full));
        if (width > 0)
            bar->DrawPart(TRect{0, 0, width, box.H}, box.X, box.Y, 0, 0, 0, 1, 1, 255, 255, 255, 255, false,
                          false, 0, bmAlpha);
    };
    const bool known = bike.Weapon >= 0 && bike.Weapon < kWeaponCount;
    if (known)
        drain(RaceImageList->Find("weapontime"), HudLayout::kWeaponTimeBar, bike.WeaponFrames,
              kWeapons[static_cast<size_t>(bike.Weapon)].WeaponFrames);
    if (bike.ShieldOn)
        drain(RaceImageList->Find("shieldtime"), HudLayout::kShieldTimeBar, bike.ShieldFrames, kShieldFrames);
}

void TForm1::DrawHudCell(const HudLayout::TBox& box, uint32_t argb)
{
    if (!RaceImageList)
        return;
    if (TImageListItem* cell = RaceImageList->Find("hudcell"))
        cell->DrawStretched(TRect{box.X + 1, box.Y + 1, box.Right() - 1, box.Bottom() - 1}, 0, 0, 0, 0, 0, 1,
                            1, static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                            static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24), false, false, 0,
                            bmAlpha);
}

void TForm1::DrawRaceGauges()
{
    TTavixFont& font = *TavixFont2;
    const uint32_t color = font.Color();
    const std::string timeLeft = MinutesAndSeconds(Clock.ClockMinutes, Clock.ClockSeconds);
    font.SetColor(kTimeLeftColor);
    font.TextOut(kTimeLeftRight - font.TextWidth(timeLeft), kTimeLeftY, timeLeft);
    font.SetColor(color);

    DrawTimeLeftBars();
    if (const double pulse = PulseStrength(kPulseWeapon); pulse > 0)
        DrawHudCell(HudLayout::kWeaponWindow, PulseColor(pulse));
    if (const double pulse = PulseStrength(kPulseTime); pulse > 0)
        DrawHudCell(HudLayout::TBox{kTimeLeftRight - 36, kTimeLeftY - 2, 38, 14}, PulseColor(pulse));
    if (!RaceView.FinishLine || RaceView.FinishDistance <= 0 || !RaceImageList)
        return;
    TImageListItem* bar = RaceImageList->Find("progressbar");
    if (!bar)
        return;
    const double left = CentreY(*Race.Player) - CentreY(*RaceView.FinishLine);
    const double done = Race.RaceFinished ? 1 : std::clamp(1 - left / RaceView.FinishDistance, 0.0, 1.0);
    const auto width = static_cast<int32_t>(std::lround(done * kProgressWidth));
    if (width > 0)
        bar->DrawPart(TRect{0, 0, width, kProgressHeight}, kProgressX, kProgressY, 0, 0, 0, 1, 1, 255, 255,
                      255, 255, false, false, 0, bmAlpha);
}

void TForm1::DrawFallBanner()
{
    if (RaceView.BannerFrames <= 0)
        return;
    RaceView.BannerFrames -= 1;
    const size_t cause = static_cast<size_t>(RaceView.BannerCause);
    if (cause == fcNone || cause >= kFallCauses.size())
        return;
    DrawRinged(*TavixFont1, 400, kBannerY, kFallCauses[cause].Text, {{kWhite, 2}});
}

void TForm1::RunFinishCountdown()
{
    if (!Race.RaceFinished)
        return;
    if (Race.RaceOverCounter == kFinishRunOut)
    {
        RaceTimer->SetEnabled(false);
        EnterScreen(scrRaceOver);
    }
    else
        Race.RaceOverCounter += 1;
}

void TForm1::PutBikeOnRoute(int32_t lane, int32_t point)
{
    TPlayer& bike = *Race.Player;
    const TRoutePoint& target = Route.RoutePoints[static_cast<size_t>(point)];
    const int32_t offset =
        RaceTables.LaneTable[static_cast<size_t>(lane)][static_cast<size_t>(target.PieceKind)];
    ShiftWorld(-(offset + target.X - bike.X), -(target.Y - bike.Y));
}

void TForm1::ResetWrongWay()
{
    TPlayer& bike = *Race.Player;
    bike.Heading = -90;
    bike.Direction = -90;
    bike.Speed = 0;
    bike.NextRoutePoint = bike.NextRoutePoint > 1 ? bike.NextRoutePoint - 1 : 1;
    PutBikeOnRoute(Random(3), bike.NextRoutePoint);
    ClearFall();
    RaceView.BannerCause = fcWrongWay;
    RaceView.BannerFrames = kWrongWayBannerFrames;
    bike.ControlsEnabled = true;
    bike.MakeInvulnerable();
    bike.WrongWayDistance = 0;
}

// Escape and the pause keys leave the race and the fall alike; true when one did.
bool TForm1::EnterQuitOrPauseOnKey()
{
    ScreenId next = scrPause;
    if (TakeReleasedKey(VK_ESCAPE))
        next = scrQuitRace;
    else if (!TakeReleasedKey(kPauseKey) && !TakeReleasedKey(kPauseKeyF1))
        return false;
    PlaySound("check2");
    EnterScreen(next);
    return true;
}

void TForm1::RunRace()
{
    TPlayer& bike = *Race.Player;
    // 1. Perhaps a new opponent.
    SpawnTick();
    // 2. The frame shows the positions of the previous step.
    TavixScreen1->Clear(0, 0, 0, 255);
    TavixSprite1->ClearDead();
    TavixScreen1->BeginScene();
    ShowPointerWhileMoved();
    TavixSprite1->Draw();
    MoveRaceWorld();
    StepGhosts();
    StepFeedback(bike.ShiftX + bike.LastPushX, bike.ShiftY + bike.LastPushY);
    // 3. Ready, steady, go.
    RunStartCountdown();
    // 4. At "go" the bike and the race clock start.
    if (Shell.FrameCounter == kStartFrame)
    {
        bike.ControlsEnabled = true;
        RaceTimer->SetEnabled(true);
    }
    if (Shell.FrameCounter == kCountdownEnd)
        TavixSprite1->ClearDead();
    if (Shell.FrameCounter >= 0 && Shell.FrameCounter <= kCountdownEnd)
        Shell.FrameCounter += 1;
    // 5. Only while still moving backwards.
    if (bike.WrongWayDistance < -300 && bike.WrongWayStep > 0)
        DrawRinged(*TavixFont3, 400, 290, "Wrong way!", {{kWhite, 3}, {kInk, 1}});
    DrawFallBanner();
    DrawFloatingLabels();
    // 6. The race texts over the HUD; the lives figure blinks on after a fall.
    if (RaceView.LivesBlink > 0)
        RaceView.LivesBlink -= 1;
    DrawRaceStatus();
    DrawBehindMarkers();
    RunCoach();
    // 7. The route moves with the world.
    ScrollRoutePoints();
    // 8. Past the finish line, the run-out to the race-over screen.
    RunFinishCountdown();
    // 9. Present the frame.
    TavixScreen1->EndScene();
    // The finish countdown may have left the race; the rest belongs to the race alone, or a
    // fall in the finish frame would start over the race-over screen.
    if (Shell.CurrentScreen != scrRace)
        return;
    // 10., 11. Quit or pause.
    if (EnterQuitOrPauseOnKey())
        return;
    // 12. The horn.
    if (TakeReleasedKey(kHornKey) || TakeReleasedKey(kHornKeyPad))
        PlaySound("horn");
    // The sound off or on again, music and effects at once.
    if (TakeReleasedKey(kMuteKey))
    {
        Shell.Muted = !Shell.Muted;
        ApplyVolumes();
    }
    // 13. Riding far enough the wrong way puts the bike back a point, without a life lost.
    if (bike.WrongWayDistance < -1000)
        ResetWrongWay();
    // 14. A fall this frame.
    if (Race.PlayerCrashed)
        EnterCrash();
}

void TForm1::LeaveRace()
{
    SaveSeenHints();
    // 1. The bar pictures are shared by the whole image list: the next race needs them whole.
    RestoreBarImages();
    // 2. Every race sprite ends, the bike with its companions.
    for (TSprite* sprite : TavixSprite1->SpriteList())
        if (!KeptOnRaceLeave(sprite->Name))
            sprite->Dead();
    if (TPlayer* bike = Race.Player)
    {
        for (TSprite* owned : {static_cast<TSprite*>(bike->Shadow), static_cast<TSprite*>(bike->HealthBar),
                               static_cast<TSprite*>(bike->FuelBar)})
            if (owned)
                owned->Dead();
        bike->Dead();
    }
    // 3. The opponents free their slots and lines.
    for (size_t i = 0; i < kOpponentSlots; ++i)
        if (Race.OpponentAlive[i] != 0)
            Race.Opponents[i]->Remove();
    // 4. Freed now, so the next race starts empty; a ghost rides no more.
    TavixSprite1->ClearDead();
    TavixSprite1->Overlay = nullptr;
    Race.Player = nullptr;
    Race.LastRoadPart = nullptr;
    RaceView.FinishLine = nullptr;
    ClearFeedback();
}

// ---------------------------------------------------------------------------------------------
// The race clock

void TForm1::RaceTimerTimer()
{
    if (Clock.ClockHundredths > 0)
        Clock.ClockHundredths -= 1;
    else if (Clock.ClockSeconds > 0)
    {
        if (Clock.ClockSeconds <= 10 && Clock.ClockMinutes == 0)
            PlaySound("time");
        Clock.ClockSeconds -= 1;
        Clock.ClockHundredths = 99;
    }
    else if (Clock.ClockMinutes > 0)
    {
        Clock.ClockMinutes -= 1;
        Clock.ClockSeconds = 59;
        Clock.ClockHundredths = 99;
    }
    else
        EnterScreen(scrTimesUp);
}

// ---------------------------------------------------------------------------------------------
// scrCrash

void TForm1::EnterCrash()
{
    TPlayer& bike = *Race.Player;
    // 1. The bike stops answering and lies at one hit point.
    SetCurrentScreen(scrCrash);
    bike.ControlsEnabled = false;
    bike.Health = 1;
    Shell.FrameCounter = 0;
    bike.FallCounter = 0;
    bike.Shadow->Visible = false;
    // 2. The fall: sound and picture.
    PlaySound("death");
    SetRaceImage(bike, "biker_fall");
    bike.SetPatternIndex(3);
    if (Random(100) > 50)
        bike.MirrorX = true;
    RaceView.LivesBlink = kFallFrames;
    RaceView.BannerCause = Race.FallCause;
    RaceView.BannerFrames = kFallFrames;
}

void TForm1::AnimateFall()
{
    // The first step comes at once, the next ones every 7 frames.
    TPlayer& bike = *Race.Player;
    if (bike.PatternIndex >= 9)
        return;
    if (bike.FallCounter % 8 == 0)
    {
        bike.SetPatternIndex(bike.PatternIndex + 1);
        bike.FallCounter = 1;
    }
    bike.FallCounter += 1;
}

void TForm1::ReturnFromCrash()
{
    TPlayer& bike = *Race.Player;
    const int32_t lane = Random(4);
    // The route point nearest to the bike, offset into the lane.
    int32_t nearest = 1;
    double best = 1000000;
    for (int32_t i = 1; i <= Route.RoutePointCount; ++i)
    {
        const TRoutePoint& point = Route.RoutePoints[static_cast<size_t>(i)];
        const double laneX =
            point.X + RaceTables.LaneTable[static_cast<size_t>(lane)][static_cast<size_t>(point.PieceKind)];
        const double distance = std::hypot(laneX - bike.X, point.Y - bike.Y);
        if (distance < best)
        {
            best = distance;
            nearest = i;
        }
    }
    // Two points back down the road.
    const int32_t k = std::max(nearest, 3) - 2;
    LeaveScreen(scrCrash);
    bike.Heading = -90;
    bike.Direction = -90;
    bike.Speed = 0;
    bike.Health = 100;
    PutBikeOnRoute(lane, k);
    Progress.Lives -= 1;
    RaceView.LivesBlink = kLivesBlinkAfterDrop;
    ClearFall();
    RaceView.BannerFrames = 0;
    bike.ControlsEnabled = true;
    // Back on the road the race runs against the clock, whatever stopped it during the fall.
    if (!Race.RaceFinished)
        RaceTimer->SetEnabled(true);
    bike.MakeInvulnerable();
    Shell.FrameCounter = kAfterCountdown;
    SetCurrentScreen(scrRace);
}

void TForm1::RunCrash()
{
    // 1. The world goes on moving. A fall can begin while the bike still blinks from the last
    // one (a wall throws the rider off whatever the blink), and the blink would hide the rider on
    // the ground: the fallen rider always shows, without a shadow.
    TPlayer& bike = *Race.Player;
    bike.Visible = true;
    bike.Shadow->Visible = false;
    TavixScreen1->Clear(0, 0, 0, 255);
    TavixSprite1->ClearDead();
    TavixScreen1->BeginScene();
    TavixSprite1->Draw();
    MoveRaceWorld();
    StepGhosts();
    StepFeedback(bike.ShiftX + bike.LastPushX, bike.ShiftY + bike.LastPushY);
    // 2. The rider tumbles; the view flashes as the rider hits the ground.
    AnimateFall();
    if (Shell.FrameCounter < kFallFlashFrames)
        FlashFall(Shell.FrameCounter);
    DrawFloatingLabels();
    DrawFallBanner();
    // 3. Count the frames of the fall.
    if (Shell.FrameCounter >= 0 && Shell.FrameCounter < kFallFrames + 1)
        Shell.FrameCounter += 1;
    // 4. The race texts, route and finish go on as in the race; the lives figure blinks.
    if (RaceView.LivesBlink > 0)
        RaceView.LivesBlink -= 1;
    DrawRaceStatus();
    DrawBehindMarkers();
    RunCoach();
    ScrollRoutePoints();
    RunFinishCountdown();
    TavixScreen1->EndScene();
    // A screen entered above (race over) owns the frame counter and the bike from here on.
    if (Shell.CurrentScreen != scrCrash)
        return;
    // 5. Quit or pause.
    if (EnterQuitOrPauseOnKey())
        return;
    // 6. The last life is never used: a fall with one life left ends the game.
    if (Shell.FrameCounter == kFallFrames)
    {
        if (Progress.Lives < 2)
            EnterGameOver();
        else
            ReturnFromCrash();
    }
}

void TForm1::LeaveCrash()
{
    TPlayer& bike = *Race.Player;
    SetRaceImage(bike, "biker1");
    bike.Shadow->Visible = true;
    bike.SetPatternIndex(3);
    bike.MirrorX = false;
}
