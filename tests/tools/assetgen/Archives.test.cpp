// The generated image archives hold every picture the game asks for, with the
// tiles it selects and the sizes the race lays out.
#include "engine/OilFormat.h"
#include "engine/PngCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{

struct TPictureInfo
{
    int Width = 0, Height = 0, TileWidth = 0, TileHeight = 0;
    TRgbaImage Image;

    int Tiles() const
    {
        if (TileWidth <= 0 || TileHeight <= 0)
            return 0;
        return (Width / TileWidth) * (Height / TileHeight);
    }
    int AlphaAt(int x, int y) const { return static_cast<int>(Image.At(x, y) >> 24); }
};

class TArchive
{
public:
    explicit TArchive(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        Result = ReadOilArchive(bytes.data(), bytes.size());
        for (const auto& item : Result.Items)
            if (item.Name && !Pictures.count(*item.Name))
                Pictures[*item.Name] = Info(item);
    }

    // The picture as the game decodes it, with the tile size the image list settles on.
    static TPictureInfo Info(const TOilItem& item)
    {
        TPictureInfo info;
        if (item.Picture && item.Picture->ClassName == kOilPngClass &&
            DecodePng(item.Picture->Data.data(), item.Picture->Data.size(), info.Image))
        {
            info.Width = info.Image.Width;
            info.Height = info.Image.Height;
        }
        info.TileWidth = item.TileWidth.value_or(1) < 1 ? info.Width : item.TileWidth.value_or(1);
        info.TileHeight = item.TileHeight.value_or(1) < 1 ? info.Height : item.TileHeight.value_or(1);
        return info;
    }

    TOilReadResult Result;
    std::map<std::string, TPictureInfo> Pictures;
};

const TArchive& Menus()
{
    static const TArchive archive(DRAVELO_GAME_ROOT "/Data/data1.oil");
    return archive;
}

const TArchive& Race()
{
    static const TArchive archive(DRAVELO_GAME_ROOT "/Data/data2.oil");
    return archive;
}

struct TExpected
{
    const char* Name;
    int MinTiles;
};

// Every name the menus ask for, with the tiles they select.
const TExpected kMenuPictures[] = {
    {"mousecursor", 6}, {"logo", 1},       {"mainback", 2},        {"undermenu", 2},
    {"loading", 1},     {"scr_help", 1},   {"scr_help2", 1},       {"scr_help3", 1},
    {"scr_help4", 1},   {"scr_opt", 1},    {"scr_ExitTheGame", 1}, {"scr_clearhiscr", 1},
    {"scr_hiscr", 1},   {"scr_add", 1},    {"scr_change", 1},      {"scr_delete", 1},
    {"b_stgame", 3},    {"b_opt", 3},      {"b_help", 3},          {"b_hiscr", 3},
    {"b_visit", 3},     {"b_exit", 3},     {"b_logo", 3},          {"b_presshere", 3},
    {"b_back", 3},      {"b_next", 3},     {"b_prev", 3},          {"b_yes", 3},
    {"b_no", 3},        {"b_apply", 3},    {"b_cancel", 3},        {"b_on", 3},
    {"b_off", 3},       {"b_menuleft", 3}, {"b_menuright", 3},     {"b_add", 3},
    {"b_delete", 3},    {"b_select", 3},   {"b_back2", 3},         {"b_up", 3},
    {"b_down", 3},      {"b_clrhiscr", 3}, {"b_viewwhiscr", 3},    {"opt_bar", 2},
    {"Edit", 1},        {"e_name", 1},     {"light1", 1},          {"light2", 1},
    {"chooseline", 1},  {"b_today", 3},
};

// Every name the race asks for, with the patterns it selects.
const TExpected kRacePictures[] = {
    {"undermenu", 1},     {"scr_exitgame", 1},  {"scr_timesup", 1},   {"scr_raceover", 1},
    {"scr_gameover", 1},  {"scr_yourscore", 1}, {"scr_send", 1},      {"b_yes1", 2},
    {"b_no1", 2},         {"bro_next", 2},      {"r_str", 1},         {"r_str2", 1},
    {"r_str3", 1},        {"r_str1-2", 1},      {"r_str2-1", 1},      {"r_str1-3", 1},
    {"r_str3-1", 1},      {"back1", 1},         {"back2", 1},         {"back3", 1},
    {"wall1", 1},         {"wall2", 1},         {"razdel", 2},        {"trees1_1", 6},
    {"trees1_2", 6},      {"trees2_1", 6},      {"trees2_2", 6},      {"trees3_1", 6},
    {"trees3_2", 6},      {"biker1", 7},        {"biker2", 7},        {"biker3", 7},
    {"biker4", 7},        {"biker5", 7},        {"biker_fall", 10},   {"car1", 5},
    {"car2", 5},          {"car3", 5},          {"car4", 5},          {"car5", 5},
    {"trucks", 4},        {"policecar", 2},     {"groundpoint", 1},   {"arrows", 3},
    {"enemyline", 1},     {"fline", 1},         {"zapravka", 1},      {"pula1", 1},
    {"pula1_2", 1},       {"pula1_3", 1},       {"pula2", 1},         {"pula2_2", 1},
    {"pula2_3", 1},       {"explose1", 10},     {"explose2", 10},     {"explose3", 10},
    {"fire1", 3},         {"fire2", 3},         {"fire3", 3},         {"fire4", 3},
    {"smoke", 1},         {"firesmoke", 1},     {"dim", 5},           {"plamya1", 9},
    {"policelights", 2},  {"luga", 1},          {"kolodec1", 1},      {"kolodec2", 1},
    {"bomb", 1},          {"shipi", 1},         {"barier", 5},        {"boxes", 5},
    {"boxes2", 5},        {"mark", 6},          {"can1", 6},          {"can2", 6},
    {"money", 8},         {"shotgun", 8},       {"rifle", 8},         {"repair", 8},
    {"life", 8},          {"oil", 8},           {"bazooka", 8},       {"shield", 8},
    {"r_s_g", 3},         {"speeder", 1},       {"speeder_under", 1}, {"healthbar", 1},
    {"fuelbar", 1},       {"fuellamp", 1},      {"speedarrow", 1},    {"backlight", 1},
    {"panelweapones", 4}, {"panelshield", 1},   {"progressbar", 1},   {"fallflash", 1},
    {"ghostmark", 2},     {"splitsign", 1},
};

void ExpectPictures(const TArchive& archive, const TExpected* begin, const TExpected* end)
{
    for (const TExpected* e = begin; e != end; ++e)
    {
        SCOPED_TRACE(e->Name);
        const auto it = archive.Pictures.find(e->Name);
        ASSERT_NE(it, archive.Pictures.end());
        EXPECT_GE(it->second.Tiles(), e->MinTiles);
    }
}

TEST(Archives, BothReadBackWhole)
{
    EXPECT_TRUE(Menus().Result.Ok) << Menus().Result.Error;
    EXPECT_TRUE(Race().Result.Ok) << Race().Result.Error;
}

TEST(Archives, ContactSheetsGoToTheBuildFolderNotToThePlayersGameRoot)
{
    const std::filesystem::path gameRoot = DRAVELO_GAME_ROOT;
    for (const char* name : {"contact-data1.png", "contact-data2.png"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(std::filesystem::exists(gameRoot / name));
        // A sheet is larger than the game would ever decode; its signature says what it is.
        std::ifstream in(gameRoot.parent_path() / name, std::ios::binary);
        std::string signature(8, '\0');
        in.read(signature.data(), 8);
        EXPECT_EQ(signature, std::string("\x89PNG\r\n\x1a\n", 8));
    }
}

TEST(Archives, MenusHoldEveryPictureWithItsTiles)
{
    ExpectPictures(Menus(), std::begin(kMenuPictures), std::end(kMenuPictures));
}

TEST(Archives, RaceHoldsEveryPictureWithItsTiles)
{
    ExpectPictures(Race(), std::begin(kRacePictures), std::end(kRacePictures));
}

TEST(Archives, FontSheetIsTheFirstMenuItemWith95EqualCells)
{
    ASSERT_FALSE(Menus().Result.Items.empty());
    const TPictureInfo font = TArchive::Info(Menus().Result.Items.front());
    EXPECT_EQ(font.Tiles(), 95);
    EXPECT_EQ(font.Width % font.TileWidth, 0);
    EXPECT_EQ(font.Height % font.TileHeight, 0);
}

TEST(Archives, RoadPiecesAreLeftPlusRightWideAnd300Tall)
{
    const struct
    {
        const char* Name;
        int Left, Right;
    } kPieces[] = {{"r_str", 142, 142},    {"r_str2", 275, 275},   {"r_str3", 347, 347},
                   {"r_str1-2", 277, 275}, {"r_str2-1", 275, 277}, {"r_str1-3", 349, 347},
                   {"r_str3-1", 347, 349}};
    for (const auto& piece : kPieces)
    {
        SCOPED_TRACE(piece.Name);
        const TPictureInfo& info = Race().Pictures.at(piece.Name);
        EXPECT_EQ(info.Width, piece.Left + piece.Right);
        EXPECT_EQ(info.Height, 300);
        EXPECT_EQ(info.TileWidth, info.Width);
        EXPECT_EQ(info.TileHeight, 300);
    }
}

TEST(Archives, RoadPiecesHoldAsphaltOnTheRoadAndAreClearBesideIt)
{
    // The pieces are drawn over the ground, the walls and the trees: asphalt where the road
    // runs (its centre is Left from the picture's left at the bottom edge, Right at the top),
    // nothing elsewhere.
    const struct
    {
        const char* Name;
        int Left, Right;
        int BottomLane, TopLane; // a lane's offset from the centre at each edge
        int ClearX, ClearY;      // a point beside the road or in the median (the narrow piece has none)
    } kPieces[] = {{"r_str", 142, 142, 42, 42, -1, -1},      {"r_str2", 275, 275, 170, 170, 0, 150},
                   {"r_str3", 347, 347, 250, 250, 347, 150}, {"r_str1-2", 277, 275, 42, 170, 4, 296},
                   {"r_str2-1", 275, 277, 170, 42, 4, 3},    {"r_str1-3", 349, 347, 42, 250, 345, 10},
                   {"r_str3-1", 347, 349, 250, 42, 345, 290}};
    for (const auto& piece : kPieces)
    {
        SCOPED_TRACE(piece.Name);
        const TPictureInfo& info = Race().Pictures.at(piece.Name);
        ASSERT_FALSE(info.Image.Empty());
        for (int side : {-1, 1})
        {
            EXPECT_EQ(info.AlphaAt(piece.Left + side * piece.BottomLane, info.Height - 1), 255);
            EXPECT_EQ(info.AlphaAt(piece.Right + side * piece.TopLane, 0), 255);
        }
        if (piece.ClearX >= 0)
        {
            EXPECT_EQ(info.AlphaAt(piece.ClearX, piece.ClearY), 0);
        }
    }
}

TEST(Archives, HudPanelHasWindowsForTheBars)
{
    // The bars lie between "speeder_under" and "speeder"; the panel must let them show.
    const TPictureInfo& panel = Race().Pictures.at("speeder");
    ASSERT_FALSE(panel.Image.Empty());
    const int panelX = 451, panelY = 471;
    EXPECT_EQ(panel.AlphaAt(677 + 55 - panelX, 574 + 6 - panelY), 0); // health bar
    EXPECT_EQ(panel.AlphaAt(683 + 50 - panelX, 488 + 6 - panelY), 0); // time gauge
    EXPECT_GT(panel.AlphaAt(627 - panelX, 509 - panelY), 200);        // the dial around the needle
}

TEST(Archives, EveryWeaponNameStandsAtOneSize)
{
    // Names written at different sizes span different rows; at one size their capitals share
    // their top and bottom rows, and the time-left slot lies under every one.
    const TPictureInfo& panel = Race().Pictures.at("panelweapones");
    ASSERT_EQ(panel.Tiles(), 4);
    std::vector<std::pair<int, int>> spans;
    for (int tile = 0; tile < 4; ++tile)
    {
        int top = panel.TileHeight, bottom = -1;
        for (int y = 0; y < panel.TileHeight; ++y)
            for (int x = 23; x < panel.TileWidth; ++x)
            {
                const uint32_t p = panel.Image.At(x, tile * panel.TileHeight + y);
                if (((p >> 16) & 255) > 200 && ((p >> 8) & 255) > 170)
                {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        spans.emplace_back(top, bottom);
    }
    for (int tile = 1; tile < 4; ++tile)
        EXPECT_EQ(spans[static_cast<size_t>(tile)], spans[0]) << "weapon " << tile;
    EXPECT_GE(spans[0].second - spans[0].first + 1, 6) << "a name 6 pixels tall at least";
}

// Mean difference of the colour channels of two rows of a picture.
double RowDifference(const TRgbaImage& image, int a, int b)
{
    double sum = 0;
    for (int x = 0; x < image.Width; ++x)
        for (int shift : {0, 8, 16})
            sum += std::abs(static_cast<int>((image.At(x, a) >> shift) & 255) -
                            static_cast<int>((image.At(x, b) >> shift) & 255));
    return sum / (3.0 * image.Width);
}

double Luminance(uint32_t argb)
{
    double l = 0;
    for (const auto& [shift, weight] : {std::pair{16, 0.2126}, std::pair{8, 0.7152}, std::pair{0, 0.0722}})
    {
        const double c = ((argb >> shift) & 255) / 255.0;
        l += weight * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return l;
}

double Contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST(Archives, GroundTilesMeetWithoutASeamWhereTheRaceStacksThem)
{
    // The race draws each 300-pixel tile 10 percent taller, one piece (300 pixels) above the last:
    // on the screen the upper tile's last row (picture row 299) lies just above the lower tile's
    // row 30, which is picture row 27. Those two rows must differ no more than neighbours do.
    for (const char* name : {"back1", "back2", "back3"})
    {
        SCOPED_TRACE(name);
        const TRgbaImage& image = Race().Pictures.at(name).Image;
        ASSERT_EQ(image.Height, 300);
        std::vector<double> neighbours;
        for (int y = 0; y + 1 < image.Height; ++y)
            neighbours.push_back(RowDifference(image, y, y + 1));
        std::nth_element(neighbours.begin(), neighbours.begin() + neighbours.size() / 2, neighbours.end());
        const double median = neighbours[neighbours.size() / 2];
        EXPECT_LT(RowDifference(image, 299, 27), 2 * median);
    }
}

TEST(Archives, StartWordsStandApartFromTheAsphaltUnderThem)
{
    // Across the middle of each word from the left: the outer ring meets the road and needs
    // 4.5:1 against the lightest asphalt; the ring inside it and the letter inside that need as
    // much against what surrounds them.
    const TRgbaImage& road = Race().Pictures.at("r_str").Image;
    double asphalt = 0;
    for (int y = 0; y < road.Height; y += 7)
        for (int x = 100; x < 130; ++x)
            asphalt = std::max(asphalt, Luminance(road.At(x, y)));
    const TPictureInfo& words = Race().Pictures.at("r_s_g");
    for (int tile = 0; tile < 3; ++tile)
    {
        SCOPED_TRACE(tile);
        const int middle = tile * words.TileHeight + words.TileHeight / 2;
        int x = 0;
        while (x < words.Width && words.AlphaAt(x, middle) < 250)
            ++x;
        ASSERT_LT(x + 14, words.Width);
        // Each ring is a few pixels wide, and a letter's stroke more than ten.
        double outer = 0, inner = 1;
        for (int k = x; k <= x + 3; ++k)
            outer = std::max(outer, Luminance(words.Image.At(k, middle)));
        for (int k = x; k <= x + 10; ++k)
            inner = std::min(inner, Luminance(words.Image.At(k, middle)));
        const double letter = Luminance(words.Image.At(x + 14, middle));
        EXPECT_GE(Contrast(outer, asphalt), 4.5);
        EXPECT_GE(Contrast(inner, outer), 4.5);
        EXPECT_GE(Contrast(letter, inner), 4.5);
    }
}

TEST(Archives, HudUnderPanelEndsAtThePlatesCurvedTop)
{
    // "speeder_under" starts 109 pixels into the panel, where the plate's top edge still curves
    // down to 6 pixels: nothing of it may show above the plate.
    const TPictureInfo& under = Race().Pictures.at("speeder_under");
    ASSERT_FALSE(under.Image.Empty());
    EXPECT_EQ(under.AlphaAt(0, 0), 0);
    EXPECT_EQ(under.AlphaAt(2, 3), 0);
    EXPECT_EQ(under.AlphaAt(2, 40), 255);
}

TEST(Archives, FullScreenPicturesAndBackgroundsHaveTheirSizes)
{
    for (const char* name : {"mainback", "undermenu"})
    {
        SCOPED_TRACE(name);
        const TPictureInfo& info = Menus().Pictures.at(name);
        EXPECT_EQ(info.TileWidth, 800);
        EXPECT_EQ(info.TileHeight, 600);
    }
    EXPECT_EQ(Race().Pictures.at("undermenu").TileWidth, 800);
    EXPECT_EQ(Race().Pictures.at("undermenu").TileHeight, 600);
    for (const char* name : {"back1", "back2", "back3"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(Race().Pictures.at(name).TileWidth, 800);
    }
}

TEST(Archives, BikePicturesFitTheBikesCollisionQuadAndMuzzles)
{
    for (const char* name : {"biker1", "biker2", "biker3", "biker4", "biker5", "biker_fall"})
    {
        SCOPED_TRACE(name);
        const TPictureInfo& info = Race().Pictures.at(name);
        EXPECT_EQ(info.TileWidth, 60);
        EXPECT_EQ(info.TileHeight, 90);
    }
}

TEST(Archives, OptionsBarHoldsTheThumbAndTheGroove)
{
    // The scroll bar draws tile 1 as the groove over 120 x 20 and cuts the thumb,
    // one of six cells, from the picture's top-left corner.
    const TPictureInfo& bar = Menus().Pictures.at("opt_bar");
    EXPECT_EQ(bar.TileWidth, 120);
    EXPECT_EQ(bar.TileHeight, 20);
    EXPECT_GE(bar.Tiles(), 2);
}

} // namespace
