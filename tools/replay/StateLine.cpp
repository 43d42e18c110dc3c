/*
 * Reads the game's global state and its form and turns them into a single line of JSON, built left
 * to right in one string. The small formatters return finished JSON pieces, which the builder
 * joins with names, commas and braces. Names and labels go through the string escaper, which also
 * turns line breaks into escapes, so the object stays on one line. Parts that do not exist at the
 * moment, such as a race, a watched replay or the sound, are written as null rather than left out,
 * so a reader finds the same keys in every line.
 */
#include "tools/replay/StateLine.h"

#include "game/Profiles.h"
#include "game/form/Form.h"
#include "game/form/FormProbe.h"
#include "game/race/Bike.h"
#include "game/race/Coach.h"
#include "game/race/DailyRoad.h"
#include "game/race/RaceState.h"
#include "platform/Cp1252.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdio>

// Converts first and escapes second, so the loop sees UTF-8 bytes. Bytes from 0x80 up pass through
// unchanged, which keeps multi-byte characters whole. The surrounding quotes are part of the
// result, so callers must not add their own.
std::string JsonString(const std::string& text)
{
    // The game's texts are code page 1252; JSON is UTF-8.
    std::string out = "\"";
    // The unsigned type matters: as a signed char, a byte such as 0xC3 would be negative and be
    // caught by the c < 0x20 test below.
    for (unsigned char c : Cp1252::ToUtf8(text))
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F)
            {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            }
            else
                out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

namespace
{
std::string JsonArray(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i)
        out.append(i ? "," : "").append(JsonString(items[i]));
    return out + "]";
}

std::string Number(double value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}
} // namespace

// Minutes are not padded, while seconds and hundredths take at least two digits: 0, 5 and 7 give
// 0:05.07.
std::string FormatRaceClock(int32_t minutes, int32_t seconds, int32_t hundredths)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d:%02d.%02d", minutes, seconds, hundredths);
    return buf;
}

std::string BuildStateLine(const TForm1& form, int64_t frame)
{
    std::string s = "{";
    // The value must already be valid JSON, since it is appended unchanged. A length above one
    // means something follows the opening brace, so the first field gets no comma and each later
    // one does.
    auto field = [&s](const char* name, const std::string& value)
    {
        if (s.size() > 1)
            s += ",";
        s += JsonString(name) + ":" + value;
    };
    const char* screen = ScreenIdName(Shell.CurrentScreen);
    field("frame", std::to_string(frame));
    // An empty name, not a null pointer, stands for a screen without one, as the first character
    // is read here.
    field("screen", *screen ? JsonString(screen) : "null");
    // The race fields only mean something while a race exists: from the race screen's enter
    // routine to its leave routine.
    const TPlayer* bike = Race.Player;
    // Takes a function instead of a value so that nothing is computed outside a race: the
    // functions below that read bike would otherwise follow a null pointer. The key is still
    // written, with null.
    auto raceField = [&](const char* name, const auto& value) { field(name, bike ? value() : "null"); };
    raceField("level", [] { return std::to_string(Progress.Level); });
    raceField("lives", [] { return std::to_string(Progress.Lives); });
    raceField("score", [] { return std::to_string(Progress.Score); });
    raceField("kills", [] { return std::to_string(Race.Kills); });
    raceField("clock",
              [] {
                  return JsonString(
                      FormatRaceClock(Clock.ClockMinutes, Clock.ClockSeconds, Clock.ClockHundredths));
              });
    std::vector<std::string> players;
    // The second bound keeps the index within the first kMaxPlayers entries even if the count is
    // larger.
    for (int32_t i = 0; i < PlayerProfiles.PlayerCount && i < kMaxPlayers; ++i)
        players.push_back(PlayerProfiles.Players[static_cast<size_t>(i)].Name);
    field("players", JsonArray(players));
    field("current_player", JsonString(Shell.CurrentPlayerName));
    raceField("health", [&] { return std::to_string(bike->Health); });
    raceField("speed", [&] { return Number(bike->Speed); });
    raceField("weapon",
              [&]
              {
                  // The number is checked against the table before it serves as an index; one
                  // outside it gives null.
                  const bool known = bike->Weapon >= 0 && bike->Weapon < kWeaponCount;
                  return known ? JsonString(kWeapons[static_cast<size_t>(bike->Weapon)].Name) : "null";
              });
    raceField("shield", [&] { return std::string(bike->ShieldOn ? "true" : "false"); });
    raceField("opponents", [] { return std::to_string(Race.OpponentCount); });
    // The cause of the fall under way, or of the wrong way the bike was just put back from.
    raceField("fall_cause",
              [&]
              {
                  // The recorded cause counts only while the player is crashed. Otherwise the
                  // banner is asked, and only a wrong-way banner still showing is reported, so one
                  // left from another cause gives null.
                  int32_t cause = Race.PlayerCrashed ? Race.FallCause : fcNone;
                  if (!Race.PlayerCrashed && TFormProbe::RaceView(form).BannerFrames > 0 &&
                      TFormProbe::RaceView(form).BannerCause == fcWrongWay)
                      cause = fcWrongWay;
                  return cause > fcNone && cause < kFallCauseCount
                             ? JsonString(kFallCauses[static_cast<size_t>(cause)].Name)
                             : std::string("null");
              });
    // The coach's hint on show.
    raceField("hint",
              [&]
              {
                  const int32_t hint = TFormProbe::RaceCoach(form).Coach.Current();
                  return hint >= 0 ? JsonString(HintName(hint)) : std::string("null");
              });
    // The way the game (the last one started) is played, and the road laid so far in the race.
    field("mode", JsonString(RoadGenerator.Daily() ? "daily" : "classic"));
    field("day", RoadGenerator.Daily() ? JsonString(DayText(RoadGenerator.Day())) : "null");
    // The ghost's lead in steps while one rides the race.
    field("ghost", form.GhostGap() ? std::to_string(*form.GhostGap()) : "null");
    raceField("road",
              []
              {
                  return "{\"plan\":" + std::to_string(RoadGenerator.PlanDigest()) +
                         ",\"laid\":" + std::to_string(RoadGenerator.Laid()) +
                         ",\"digest\":" + std::to_string(RoadGenerator.LaidDigest()) + "}";
              });
    // The game plays a run by itself (the main menu's attract mode).
    field("attract", TFormProbe::AttractMode(form).Attract ? "true" : "false");
    // The viewer while a replay is watched: the step it stands at, the replay's length, its speed.
    if (TFormProbe::Replays(form).Playback && TFormProbe::Replays(form).Playback->Watching)
    {
        const TReplayViewer& viewer = TFormProbe::Replays(form).Playback->Viewer;
        char speed[16];
        // %g drops trailing zeros, so a speed of 2 prints as 2 and a half as 0.5.
        std::snprintf(speed, sizeof speed, "%g", ViewerSpeed(viewer.SpeedIndex));
        field("replay", "{\"step\":" + std::to_string(form.WatchedStep()) +
                            ",\"steps\":" + std::to_string(TFormProbe::Replays(form).Playback->Replay.Steps) +
                            ",\"speed\":" + speed + ",\"paused\":" + (viewer.Paused ? "true" : "false") +
                            "}");
    }
    else
        field("replay", "null");
    field("fullscreen", form.TavixScreen1 && form.TavixScreen1->FullScreen ? "true" : "false");
    const TTavixGUIComponent* focus = form.TavixGUI1 ? form.TavixGUI1->FocusedComponent() : nullptr;
    field("focus", focus ? JsonString(focus->Label) : "null");
    // Both stay zero without a window, and a zero width turns the field into null below.
    int windowWidth = 0, windowHeight = 0;
    if (SDL_Window* window = form.Application.Window())
        SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    field("window", windowWidth > 0 ? "{\"width\":" + std::to_string(windowWidth) +
                                          ",\"height\":" + std::to_string(windowHeight) + "}"
                                    : "null");
    field("sprites", form.TavixSprite1 ? std::to_string(form.TavixSprite1->Count()) : "null");
    field("messages", JsonArray(MessageBoxLog()));
    // A score exchange with the server still running.
    field("sending", TFormProbe::ScoreSending(form).Sending ? "true" : "false");
    // A name missing from both lists is reported once, at the place where it was first met.
    std::vector<std::string> missing;
    for (const TTavixImageList* list : {form.TavixImageList1.get(), form.GameImageList.get()})
        if (list)
            for (const std::string& name : list->MissingNames())
                if (std::find(missing.begin(), missing.end(), name) == missing.end())
                    missing.push_back(name);
    field("missing_images", JsonArray(missing));
    if (form.Sound3D)
    {
        std::string sounds = "{";
        for (const auto& [name, count] : form.Sound3D->PlayCounts())
        {
            // The opening brace alone has length one, so the first entry gets no comma, and an
            // empty list of counts gives {}.
            if (sounds.size() > 1)
                sounds += ",";
            sounds += JsonString(name);
            sounds += ":";
            sounds += std::to_string(count);
        }
        field("sounds", sounds + "}");
        field("volumes", "{\"music\":" + std::to_string(form.Sound3D->MusicVolume()) +
                             ",\"effects\":" + std::to_string(form.Sound3D->EffectsVolume()) + "}");
        const std::string music = form.Sound3D->PlayingModuleName();
        field("music", music.empty() ? "null" : JsonString(music));
    }
    else
    {
        field("sounds", "null");
        field("volumes", "null");
        field("music", "null");
    }
    return s + "}";
}
