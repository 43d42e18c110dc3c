/*
 * Paints the widget layer from back to front: the background, the lists in order, then a ring
 * around the focused widget if nothing else marks it. A widget first draws the picture of its
 * current state, then lays its overlay, text or filling over it. Drawing also changes state,
 * because the animations are stepped and the focus pulse advanced from here. The focus is settled
 * before any list draws and kept for the whole frame.
 */
#include "engine/TavixBitmapFont.h"
#include "engine/TavixGUI.h"
#include "engine/TavixImageList.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// The size of the tile a state shows: the whole picture for tile -1.
void TileSize(const TGUIStateImage& state, int32_t& width, int32_t& height)
{
    // The picture must not be null here; DrawStateStretched tests it before calling.
    const TImageListItem& item = *state.Image;
    width = state.Tile == -1 ? item.PictureWidth : item.TileWidth;
    height = state.Tile == -1 ? item.PictureHeight : item.TileHeight;
}

// A cut-out of a state's whole picture (tiles are not used), at its own size and unrotated.
void DrawCutOut(const TGUIStateImage& state, const TRect& source, int32_t x, int32_t y)
{
    // A bar whose Position lies below Min arrives with a negative length, so its rectangle is
    // inverted and nothing is drawn.
    if (!state.Image || source.Right <= source.Left || source.Bottom <= source.Top)
        return;
    state.Image->Draw({.X = x, .Y = y, .Part = source, .Colors = AllCorners(state.Color)});
}
} // namespace

void TTavixGUI::Draw()
{
    // A widget destroyed while the lists draw is freed only when the outermost scope ends, so the
    // focus pointer can still be read after the loop.
    TCallScope scope(*this);
    const TTavixGUIComponent* focus = FocusShown ? FocusedComponent() : nullptr;
    ShownFocusId = focus ? focus->Id : 0;
    if (Background)
        Background->Draw(0, 0, -1);
    // The loop runs over a copy because a list's Draw may change Lists; a list that has left since
    // is skipped without being dereferenced.
    const auto lists = Lists;
    for (TTavixGUIList* list : lists)
        if (std::find(Lists.begin(), Lists.end(), list) != Lists.end())
            list->Draw();
    if (focus && focus->Visible && !focus->States[gsMouseOver].Image && !focus->ShowsOwnFocus())
        DrawFocus(*focus);
}

void TTavixGUI::DrawFocus(const TTavixGUIComponent& focus)
{
    // A widget without a mouse-over picture (a switch) shows its focus as a ring in the menus'
    // orange around it, pulsing as the player list's selection bar does, and covering nothing
    // the widget shows.
    if (!TavixScreen)
        return;
    // One pulse takes 60 drawn frames. Alpha is 250 at beat 0, falls to 130 at beat 30 and climbs
    // back to 246 at beat 59, so it always fits the top byte of the colour.
    FocusPulse = (FocusPulse + 1) % 60;
    const auto alpha = static_cast<uint32_t>(130 + 4 * std::abs(FocusPulse - 30));
    const uint32_t color = alpha << 24 | 0xF28C28;
    constexpr float kGap = 3;
    constexpr float kThickness = 2;
    const float x0 = static_cast<float>(focus.X) - kGap;
    const float y0 = static_cast<float>(focus.Y) - kGap;
    const float x1 = static_cast<float>(focus.X + focus.Width) + kGap;
    const float y1 = static_cast<float>(focus.Y + focus.Height) + kGap;
    // Top and bottom strips run the full width and the side strips stop short of them, so no
    // corner is blended twice. For X = 100 and Width = 50 the left strip covers 97 to 99, one
    // pixel clear of the widget.
    const float sides[4][4] = {{x0, y0, x1, y0 + kThickness},
                               {x0, y1 - kThickness, x1, y1},
                               {x0, y0 + kThickness, x0 + kThickness, y1 - kThickness},
                               {x1 - kThickness, y0 + kThickness, x1, y1 - kThickness}};
    TavixScreen->SetTexture(nullptr);
    TavixScreen->SetBlendMode(bmAlpha);
    for (const auto& r : sides)
    {
        const TTavixVertex quad[4] = {{r[0], r[1], 0, 1, color, 0, 0},
                                      {r[2], r[1], 0, 1, color, 0, 0},
                                      {r[2], r[3], 0, 1, color, 0, 0},
                                      {r[0], r[3], 0, 1, color, 0, 0}};
        TavixScreen->SubmitQuad(quad, 4);
    }
}

void TTavixGUIComponent::DrawStateStretched(const TGUIStateImage& state) const
{
    if (!state.Image)
        return;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    TileSize(state, tileWidth, tileHeight);
    // The rotation centre is measured in tile sizes; the widget turns about its own centre.
    const float centerX =
        tileWidth > 0 ? static_cast<float>(Width) / (2.0f * static_cast<float>(tileWidth)) : 0.5f;
    // A widget 60 high with a tile 20 high gives 1.5 tiles, which is 30 pixels, half the widget. A
    // tile without height falls back to 0.5 instead of dividing by zero.
    const float centerY =
        tileHeight > 0 ? static_cast<float>(Height) / (2.0f * static_cast<float>(tileHeight)) : 0.5f;
    state.Image->Draw({.X = X,
                       .Y = Y,
                       .Pattern = state.Tile,
                       .Stretch = TRect{0, 0, Width, Height},
                       .Angle = Angle,
                       .RotationCenterX = centerX,
                       .RotationCenterY = centerY,
                       .Colors = AllCorners(state.Color),
                       .BlendMode = state.DrawMode});
}

// The angle is passed in because callers differ: a button keeps its overlay upright, an edit turns
// it with the widget.
void TTavixGUIComponent::DrawStateAtTileSize(const TGUIStateImage& state, float angle) const
{
    if (!state.Image)
        return;
    state.Image->Draw({.X = X,
                       .Y = Y,
                       .Pattern = state.Tile,
                       .Angle = angle,
                       .RotationCenterX = 0.5f,
                       .RotationCenterY = 0.5f,
                       .Colors = AllCorners(state.Color),
                       .BlendMode = state.DrawMode});
}

void TTavixGUIComponent::Draw()
{
    const TGUIState s = CurrentState();
    DrawStateStretched(States[s]);
    // Stepping comes after drawing, and only for the state just shown.
    if (States[s].Animated)
        StepAnimation(States[s]);
}

void TTavixButton::Draw()
{
    TTavixGUIComponent::Draw();
    if (Checked && States[gsOverlay].Image)
    {
        DrawStateAtTileSize(States[gsOverlay], 0);
        if (States[gsOverlay].Animated)
            StepAnimation(States[gsOverlay]);
    }
    if (!Font || Caption.empty())
        return;
    const int32_t h = RoundHalfEven(Font->CellHeight * static_cast<double>(TextScaleY));
    const int32_t w = RoundHalfEven(Font->TextWidth(Caption) * static_cast<double>(TextScaleX));
    const int32_t y = Y + Height / 2 + CaptionOffsetY - h / 2;
    // A centred caption wider than the button sticks out equally on both sides; an uncentred one
    // starts a quarter of the width in, at 30 for X = 10, Width = 80 and no offset.
    const int32_t x = CenterCaption ? X + Width / 2 + CaptionOffsetX - w / 2 : X + CaptionOffsetX + Width / 4;
    Font->TextOutEx(static_cast<float>(x), static_cast<float>(y), 0, TextScaleX, TextScaleY, TextColor,
                    Caption, bmAlpha);
}

void TTavixEdit::Draw()
{
    TTavixGUIComponent::Draw();
    if (Font)
    {
        const int32_t y =
            Y + Height / 2 - static_cast<int32_t>(std::trunc(Font->CellHeight * TextScaleY)) / 2;
        const int32_t x = X + Margin;
        Font->TextOutEx(static_cast<float>(x), static_cast<float>(y), 0, TextScaleX, TextScaleY, TextColor,
                        Text, TextDrawMode);
        if (ShowCaret && HasFocus())
        {
            // Without the clamp, a CursorPos beyond a shortened Text would make substr throw.
            const int32_t pos = std::clamp(CursorPos, 0, TextLength());
            const std::string left = Text.substr(0, static_cast<size_t>(pos));
            const int32_t a = RoundHalfEven(Font->TextWidth(left) * static_cast<double>(TextScaleX));
            Font->TextOutEx(static_cast<float>(x + a), static_cast<float>(y), 0, TextScaleX, TextScaleY,
                            TextColor, CaretText, TextDrawMode);
        }
    }
    if (States[gsOverlay].Image && (Checked || HasFocus()))
    {
        DrawStateAtTileSize(States[gsOverlay], Angle);
        if (States[gsOverlay].Animated)
            StepAnimation(States[gsOverlay]);
    }
}

void TTavixBar::Draw()
{
    TTavixGUIComponent::Draw();
    if (Position == 0)
        return;
    const int32_t size = Vertical ? Height : Width;
    // An empty range has no fraction to fill; it shows only its value.
    if (Max != Min)
    {
        // The product is formed in 64 bits so that large ranges do not overflow. With Min 20, Max
        // 120, Position 45 and a size of 200 the length is 25 * 200 / 100 = 50.
        const int64_t len = (static_cast<int64_t>(Position) - Min) * size / (static_cast<int64_t>(Max) - Min);
        const auto l = static_cast<int32_t>(len);
        // A vertical bar fills from the bottom: with Height 100 and length 30, rows 70 to 100 are
        // drawn at Y + 70, where they lie in the full picture.
        if (!Vertical)
            DrawCutOut(States[gsOverlay], TRect{0, 0, l, Height}, X, Y);
        else
            DrawCutOut(States[gsOverlay], TRect{0, Height - l, Width, Height}, X, Y + Height - l);
    }
    if (ShowValue && Font)
    {
        // Centring on the width of "100" keeps the number's left edge still as its digits change.
        const int32_t x = X + (Width - Font->TextWidth("100")) / 2;
        const int32_t y = Y + Height / 2 - Font->TextHeight() / 2;
        Font->TextOut(static_cast<float>(x), static_cast<float>(y), std::to_string(Position), bmAlpha);
    }
}

void TTavixScrollBar::Draw()
{
    // No hover or pressed pictures: always state 0 under the thumb.
    DrawStateStretched(States[gsNormal]);
    const int64_t cells = static_cast<int64_t>(Max) - Min + 1;
    if (cells <= 0)
        return;
    // The division drops the remainder: 103 pixels in 5 cells give 20 each and leave 3 unused.
    // With more cells than pixels the size is 0 and no thumb appears.
    const auto cell = static_cast<int32_t>((Vertical ? Height : Width) / cells);
    const auto step = static_cast<int32_t>(Position - Min);
    // Vertically, Min is the bottom cell: with Height 100 and cell 20, step 0 lands at Y + 80.
    if (!Vertical)
        DrawCutOut(States[gsOverlay], TRect{0, 0, cell, Height}, X + step * cell, Y);
    else
        DrawCutOut(States[gsOverlay], TRect{0, 0, Width, cell}, X, Y + Height - cell * (step + 1));
}
