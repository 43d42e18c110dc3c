#pragma once

#include "engine/TavixBlendMode.h"
#include "platform/Geometry.h"
#include "platform/MessageBox.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class TImageListItem;
class TTavixSprite;

// Rounds a coordinate to the nearest integer, halves away from zero. The value is first
// rounded to four decimal places, so 1.49999 already counts as a half and gives 2.
int32_t RoundCoord(double value);

// One visible object. Game classes derive from it, put their per-frame behaviour into DoMove
// and end themselves with Dead; the engine frees them in ClearDead.
//
// A sprite is created with new and belongs to its engine from the first moment: the constructor
// inserts it into the engine's SpriteList, and the engine deletes it. Fields that have a setter
// are written through the setter only; the setters keep the derived fields and the list order.
class TSprite
{
public:
    // Fields take their defaults, then the sprite joins the engine's list at its place for Z 0.
    explicit TSprite(TTavixSprite* engine);
    // Leaves SpriteList and DeadList.
    virtual ~TSprite();
    TSprite(const TSprite&) = delete;
    TSprite& operator=(const TSprite&) = delete;

    // The operations in their slot order: game classes override them by position, so the order
    // of these declarations is part of the design. The virtual constructor of the slot between
    // SetHeight and Assign is the C++ constructor above.
    virtual TRect GetPatternRect();
    virtual void SetName(const std::string& value);
    virtual void SetRed(int32_t value);
    virtual void SetGreen(int32_t value);
    virtual void SetBlue(int32_t value);
    virtual void SetAlpha(int32_t value);
    virtual void SetPatternIndex(int32_t value);
    virtual void SetX(float value);
    virtual void SetY(float value);
    virtual void SetZ(int32_t value);
    virtual void SetImage(TImageListItem* value);
    virtual void SetWidth(int32_t value);
    virtual void SetHeight(int32_t value);
    virtual void Assign(const TSprite& other);
    virtual void Collision(TSprite& other);
    virtual void Dead();
    virtual void DoCollision(TSprite& sprite, int32_t hitX, int32_t hitY);
    virtual void DoMove(float moveCount);
    virtual void DoDraw();

    // Top-right, bottom-right and bottom-left corner of the unrotated box.
    enum TCorner
    {
        cnTopRight,
        cnBottomRight,
        cnBottomLeft,
    };

    TTavixSprite* Engine;
    std::string Name;
    float X = 0;
    float Y = 0;
    std::array<TPointF, 3> Corners{{{10, 0}, {10, 10}, {0, 10}}};
    int32_t TileX = 0;
    int32_t TileY = 0;
    int32_t PatternIndex = 0;
    bool Visible = true;
    bool ScreenFixed = false;
    float CenterX = 0;
    float CenterY = 0;
    TBlendMode BlendMode = bmAlpha;
    int32_t Z = 0;
    bool MirrorX = false;
    bool MirrorY = false;
    float RotationCenterX = 0;
    float RotationCenterY = 0;
    // Top-left, top-right, bottom-right, bottom-left.
    std::array<uint32_t, 4> VertexColors{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    int32_t Red = 255;
    int32_t Green = 255;
    int32_t Blue = 255;
    int32_t Alpha = 255;
    bool Collisioned = false;
    bool PixelCheck = false;
    bool PixelCheckOnly = false;
    float Angle = 0;
    TImageListItem* Image = nullptr;
    float ScaleX = 1;
    float ScaleY = 1;
    float DrawOffsetX = 0;
    float DrawOffsetY = 0;
    int32_t Width = 10;
    int32_t Height = 10;
    TRect CollideRect;
    bool IsDead = false;

private:
    // Its image had no list to draw with at its last draw, and the engine was told so.
    bool ListMissingTold = false;
    void UpdateVertexColors();
    // Whether the texel of this sprite's current tile under a screen pixel is set; false off the tile.
    bool TexelSetUnder(int32_t screenX, int32_t screenY) const;
    // The first screen pixel of the overlap, row by row, where both sprites have a texel.
    bool PixelsOverlap(const TSprite& other, const TRect& overlap, int32_t& hitX, int32_t& hitY) const;
};

// The sprite engine: owns every live sprite in one list sorted by Z, moves and draws them in
// that order, and frees the ones that have called Dead.
class TTavixSprite
{
public:
    TTavixSprite() = default;
    // Frees every sprite still in SpriteList, the last one first.
    ~TTavixSprite();
    TTavixSprite(const TTavixSprite&) = delete;
    TTavixSprite& operator=(const TTavixSprite&) = delete;

    // DoMove on every sprite in list order. Sprites created during the pass are in the list at
    // once, so the pass may meet one sprite twice and miss the last ones; the game relies on it.
    void Move(float moveCount);
    void Draw();
    // Frees the sprites in DeadList, the last marked first. Refused while a Move or Draw pass
    // runs, because the pass would go on with freed sprites; the next call frees them.
    void ClearDead();
    TSprite* GetSprite(int32_t index) const;
    int32_t Count() const;
    // For a sprite the passes' order must not notice (one the game adds to the design's world):
    // created during a pass, it leaves the list and takes its place for its Z when the last pass
    // ends, so it moves no sprite the pass has yet to meet to another place. Outside a pass it
    // stays where it is. Call it once the sprite has its Z.
    void JoinAfterPass(TSprite* sprite);

    // When set, Draw does nothing: the display would drop every quad anyway (a step that is not
    // shown, a re-run without a window). Drawing changes nothing in the sprites, so the world
    // runs the same.
    bool Unseen = false;
    // A sprite whose image has no list to draw with (its textures not made, or released) draws
    // nothing; the engine keeps "No TavixImageList assigned to sprite!" for its owner, once until
    // that sprite draws again. Nothing when no such sprite was met since it was last taken.
    TProblem TakeProblem() { return std::exchange(Problem, {}); }
    // Drawn once per Draw pass, after every sprite of Z up to OverlayZ and before the rest: for
    // what the game shows among its sprites without being one of them (it then moves, hits and
    // counts nothing).
    std::function<void()> Overlay;
    int32_t OverlayZ = 0;

    int32_t DrawAreaX1 = 0;
    int32_t DrawAreaY1 = 0;
    int32_t DrawAreaX2 = 0;
    int32_t DrawAreaY2 = 0;
    float ScrollX = 0;
    float ScrollY = 0;

    // Sorted by Z ascending; the engine owns every entry. Read-only for everyone but TSprite.
    const std::vector<TSprite*>& SpriteList() const { return Sprites; }
    // Sprites marked by Dead, in the order of marking; they are also still in SpriteList.
    const std::vector<TSprite*>& DeadList() const { return DeadSprites; }

private:
    friend class TSprite;
    class TPassGuard;

    // The first place whose sprite has a Z not below the given one, so a newcomer goes before
    // all sprites of its own Z.
    void Insert(TSprite* sprite);
    void Remove(TSprite* sprite);

    // Inserts the sprites JoinAfterPass held back, in the order they were held.
    void JoinHeldSprites();

    TProblem Problem;
    std::vector<TSprite*> Sprites;
    std::vector<TSprite*> DeadSprites;
    std::vector<TSprite*> HeldSprites;
    int32_t PassDepth = 0;
};
