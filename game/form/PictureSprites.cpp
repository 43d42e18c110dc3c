#include "game/form/PictureSprites.h"

#include "engine/TavixImageList.h"
#include "game/form/Form.h"

TMenuScreen::TMenuScreen(TTavixSprite* engine, double x, double y, int32_t z, const std::string& imageName,
                         const std::string& name, int32_t alpha, bool visible)
    : TMenuScreen(Form1->TavixImageList1.get(), engine, x, y, z, imageName, name, alpha, visible)
{
}

TMenuScreen::TMenuScreen(TTavixImageList* images, TTavixSprite* engine, double x, double y, int32_t z,
                         const std::string& imageName, const std::string& name, int32_t alpha, bool visible)
    : TSprite(engine)
{
    SetX(static_cast<float>(x));
    SetY(static_cast<float>(y));
    SetZ(z);
    ShowPicture(images, imageName);
    SetAlpha(alpha);
    Visible = visible;
    SetName(name);
}

void TMenuScreen::ShowPicture(TTavixImageList* images, const std::string& imageName)
{
    // A picture missing from the archive leaves the sprite without an image (drawn as
    // nothing) instead of reading through a null item; the list records the name.
    if (TImageListItem* item = images ? images->Find(imageName) : nullptr)
    {
        SetWidth(item->PictureWidth);
        SetHeight(item->PictureHeight);
        SetImage(item);
    }
    else
        SetImage(nullptr);
}

TGameMenuScreen::TGameMenuScreen(TTavixSprite* engine, double x, double y, int32_t z,
                                 const std::string& imageName, const std::string& name, int32_t alpha,
                                 bool visible)
    : TMenuScreen(Form1->GameImageList.get(), engine, x, y, z, imageName, name, alpha, visible)
{
}

TCursor::TCursor(TTavixSprite* engine) : TSprite(engine)
{
    if (TImageListItem* item = Form1->TavixImageList1->Find("mousecursor"))
        SetImage(item);
    SetName("cursor");
    SetPatternIndex(0);
    SetX(static_cast<float>(Form1->Application.MouseX));
    SetY(static_cast<float>(Form1->Application.MouseY));
    SetZ(90000);
    if (Image)
    {
        SetWidth(Image->TileWidth);
        SetHeight(Image->TileHeight);
    }
    AnimTicks = 1;
}

void TCursor::DoMove(float)
{
    if (AnimTicks % 5 == 0)
    {
        SetPatternIndex(PatternIndex >= 5 ? 0 : PatternIndex + 1);
        AnimTicks = 0;
    }
    AnimTicks += 1;
    // The platform reports the mouse in drawing-area pixels in a window and in full screen
    // alike, so the pointer needs no window arithmetic.
    SetX(static_cast<float>(Form1->Application.MouseX));
    SetY(static_cast<float>(Form1->Application.MouseY));
}
