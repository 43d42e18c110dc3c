#pragma once

// Where the race HUD's figures and gauges stand on the 800 x 600 screen. The asset generator
// paints the panel's plates and windows around these places and the race writes and fills them,
// so both read them here.
namespace HudLayout
{
struct TBox
{
    int X, Y, W, H;
    constexpr int Right() const { return X + W; }
    constexpr int Bottom() const { return Y + H; }
};

// The light readout: the score across its top row; the level and the lives side by side under it.
constexpr TBox kReadout{679, 518, 114, 40};
constexpr TBox kScoreCell{679, 518, 114, 20};
constexpr TBox kLevelCell{679, 538, 63, 20};
constexpr TBox kLivesCell{742, 538, 51, 20};
// The figures' right edge inside their cell, and the labels' left edge: room for a two-digit
// level and a one-digit count of lives beside their labels in figures 14 pixels tall.
constexpr int kFigureInset = 3;
constexpr int kLabelInset = 3;

// The current weapon's picture, and in it, under the name, the time a picked-up weapon has left.
constexpr TBox kWeaponWindow{487, 511, 84, 20};
constexpr TBox kWeaponTimeBar{507, 527, 60, 2};
// The shield lamp, and beside it the time the shield has left.
constexpr TBox kShieldLamp{509, 532, 30, 30};
constexpr TBox kShieldTimeBar{543, 545, 28, 3};
} // namespace HudLayout
