#include "tools/replay/StateLine.h"

#include "game/Profiles.h"
#include "game/form/Form.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstdio>

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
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
            if (c < 0x20 || c >= 0x7F)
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
        out += (i ? "," : "") + JsonString(items[i]);
    return out + "]";
}
} // namespace

std::string BuildStateLine(const TForm1& form, int64_t frame)
{
    std::string s = "{";
    auto field = [&s](const char* name, const std::string& value)
    {
        if (s.size() > 1)
            s += ",";
        s += JsonString(name) + ":" + value;
    };
    const char* screen = ScreenIdName(Shell.CurrentScreen);
    field("frame", std::to_string(frame));
    field("screen", *screen ? JsonString(screen) : "null");
    // The race, the profiles, sound and pictures fill these as the game grows.
    field("level", "null");
    field("lives", "null");
    field("score", "null");
    field("kills", "null");
    field("clock", "null");
    std::vector<std::string> players;
    for (int32_t i = 0; i < PlayerProfiles.PlayerCount && i < kMaxPlayers; ++i)
        players.push_back(PlayerProfiles.Players[static_cast<size_t>(i)].Name);
    field("players", JsonArray(players));
    field("current_player", JsonString(Shell.CurrentPlayerName));
    field("health", "null");
    field("speed", "null");
    field("weapon", "null");
    field("shield", "null");
    field("opponents", "null");
    field("sprites", form.TavixSprite1 ? std::to_string(form.TavixSprite1->Count()) : "null");
    field("messages", JsonArray(MessageBoxLog()));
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
            if (sounds.size() > 1)
                sounds += ",";
            sounds += JsonString(name);
            sounds += ":";
            sounds += std::to_string(count);
        }
        field("sounds", sounds + "}");
        const std::string music = form.Sound3D->PlayingModuleName();
        field("music", music.empty() ? "null" : JsonString(music));
    }
    else
    {
        field("sounds", "null");
        field("music", "null");
    }
    return s + "}";
}
