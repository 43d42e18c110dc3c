#pragma once

#include "engine/TavixScreen.h"
#include "platform/Application.h"
#include "platform/Messages.h"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TTavixBitmapFont;
class TImageListItem;
class TTavixGUI;
class TTavixGUIList;
class TTavixGUIComponent;

// The mouse buttons held when a mouse event fires (bits 3, 4 and 5, as the window system's shift set).
enum TShiftFlag : uint8_t
{
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
};
using TShiftState = uint8_t;

enum TMouseButton : int32_t
{
    mbLeft = 0,
    mbRight = 1,
    mbMiddle = 2,
};

using TGUINotifyEvent = std::function<void(TTavixGUIComponent* sender)>;
// The mouse-button events name the manager as their sender, not the widget.
using TGUIMouseEvent =
    std::function<void(TTavixGUI* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y)>;
using TGUIKeyEvent = std::function<void(TTavixGUIComponent* sender, uint16_t& key, TShiftState shift)>;

// The states a widget has a picture for (its States): normal, mouse over, pressed, and the overlay
// drawn over them when it is checked or has the focus.
enum TGUIState : int32_t
{
    gsNormal = 0,
    gsMouseOver = 1,
    gsPressed = 2,
    gsOverlay = 3,
};
constexpr int32_t kGUIStateCount = 4;

// The picture of one widget state, with its optional tile animation.
struct TGUIStateImage
{
    TImageListItem* Image = nullptr;
    int32_t Tile = -1;
    bool Animated = false;
    int32_t FirstTile = -1;
    int32_t TileCount = 0;
    int32_t Delay = 0;
    bool Loop = true;
    bool Reverse = false;
    bool Finished = false;
    uint32_t Color = 0xFFFFFFFF;
    TBlendMode DrawMode = bmAlpha;
};

// The mouse state the hook compares against: what it was before the message being handled.
struct TGUIMouseFields
{
    int32_t MouseX = 0;
    int32_t MouseY = 0;
    int32_t HoverId = -1;
    int32_t PressedId = 0;
    bool LeftDown = false;
    bool RightDown = false;
    bool MiddleDown = false;
};

// The widget manager: owns the widget lists, hit-tests the mouse, routes the window's mouse and
// keyboard messages to the widgets and draws them.
class TTavixGUI final : public TTavixResourceListener
{
public:
    explicit TTavixGUI(TApplication& application);
    ~TTavixGUI() override;
    TTavixGUI(const TTavixGUI&) = delete;
    TTavixGUI& operator=(const TTavixGUI&) = delete;

    TTavixScreen* GetTavixScreen() const { return TavixScreen; }
    void SetTavixScreen(TTavixScreen* screen);
    TTavixBitmapFont* TavixBitmapFont = nullptr;

    // Drawing order: the last list is drawn on top. The manager owns them.
    std::vector<TTavixGUIList*> Lists;
    // Slot n holds the widget with id n; slot 0 stands for the manager so that ids start at 1,
    // and the slot of a destroyed widget is empty.
    std::vector<TTavixGUIComponent*> ComponentsById;
    TGUIMouseFields PrevMouse;
    bool Hooked = false;
    int32_t NextId = 1;
    SDL_Window* WindowHandle = nullptr;
    TImageListItem* Background = nullptr;
    int32_t MouseX = 0;
    int32_t MouseY = 0;
    // A replay holds only the mouse moves the widgets took; played again, every one is taken.
    bool ThrottleMouseMoves = true;
    int32_t HoverId = -1;
    int32_t PressedId = 0;
    int32_t FocusId = 0;
    bool LeftDown = false;
    bool RightDown = false;
    bool MiddleDown = false;
    float MouseScaleX = 1;
    float MouseScaleY = 1;

    // Whether the keys' focus look is drawn: a mouse over a pressable widget hands the look to
    // that widget (which takes the focus); keys, and the mouse anywhere else, show the focus.
    bool FocusShown = true;
    // The keyboard focus: the widget Enter and Space press and the arrows move from. FocusId
    // names it once a key, the mouse or a click chose one; until then (and while the widget it
    // names is hidden or disabled) the focus stands on the first usable widget in reading order,
    // or on the next one after the hidden widget. None when no list holds a usable widget.
    TTavixGUIComponent* FocusedComponent() const;
    // Gives a widget the focus (an edit as if it were clicked, so that it takes the typing).
    void SetFocus(TTavixGUIComponent* component);
    // A list's widgets in reading order, the order the keys move through: rows from the top,
    // left to right (widgets share a row when the middle of one lies within the other's height).
    static std::vector<TTavixGUIComponent*> FocusOrder(const TTavixGUIList* list);
    // True once for a key whose release pressed a widget: the release was used up, and the
    // screen that comes next must not act on it again.
    bool TakeUsedKeyUp(int key);

    void Activate();
    void Deactivate();
    void HitTest();
    void Draw();

    // The widget with that id, or none for 0, a negative id or a destroyed widget.
    TTavixGUIComponent* ComponentById(int32_t id) const;
    TGUIMouseFields CurrentMouse() const;
    TApplication& Application() const { return App; }

    // The display deactivates the layer while its device is lost and activates it again after.
    void ReleaseResources() override { Deactivate(); }
    void RestoreResources() override { Activate(); }
    void ScreenDestroyed() override;

private:
    friend class TTavixGUIList;
    friend class TTavixGUIComponent;

    // Widgets may destroy their own list's widgets from inside an event (a click that leaves
    // the screen clears the screen's list); while the manager is calling out, destroyed widgets
    // wait here and are freed when the outermost call returns.
    class TCallScope
    {
    public:
        explicit TCallScope(TTavixGUI& gui);
        ~TCallScope();
        TCallScope(const TCallScope&) = delete;
        TCallScope& operator=(const TCallScope&) = delete;

    private:
        TTavixGUI& Gui;
    };

    bool HandleMessage(TMessage& message);
    void ButtonEvent(TMouseButton button, bool down, bool isDouble);
    void KeyEvent(bool isChar, int32_t code);
    // The focus keys: true when the key moved the focus (or was a press the focus took).
    bool FocusKeyDown(int32_t code);
    void FocusKeyUp(int32_t code);
    void MoveFocus(int32_t code);
    void FocusHovered();
    static bool CanFocus(const TTavixGUIComponent* c);
    void DrawFocus(const TTavixGUIComponent& focus);
    void ComputeMouseScale();
    bool Calling() const { return CallDepth > 0; }

    TApplication& App;
    TTavixScreen* TavixScreen = nullptr;
    int HookId = 0;
    uint32_t LastMouseMoveMs = 0;
    int CallDepth = 0;
    std::vector<std::unique_ptr<TTavixGUIComponent>> Graveyard;
    bool ShiftHeld = false;
    // The widget an Enter or Space key-down found focused: its release presses it only if the
    // focus is still there, so a key pressed on one screen never presses a button on the next.
    int32_t ArmedEnterId = 0;
    int32_t ArmedSpaceId = 0;
    int32_t UsedKeyUp = 0;
    // What Draw shows as focused this frame, and the beat of the focus picture's pulse.
    int32_t ShownFocusId = 0;
    int32_t FocusPulse = 0;
};

// A group of widgets that is shown, hidden, enabled and cleared together (one per screen).
class TTavixGUIList
{
public:
    explicit TTavixGUIList(TTavixGUI* gui);
    virtual ~TTavixGUIList();
    TTavixGUIList(const TTavixGUIList&) = delete;
    TTavixGUIList& operator=(const TTavixGUIList&) = delete;

    // Creation order; the list owns them.
    std::vector<TTavixGUIComponent*> Components;
    TTavixGUI* Gui;
    bool Enabled = true;
    bool Visible = true;

    virtual void UpdateHover();
    virtual void Add(TTavixGUIComponent* component);
    virtual void Draw();

    // Keys the screen keeps for itself while the list is shown (a list's own arrows): they do
    // not move the focus. Emptied by Clear, with the screen's widgets.
    std::vector<int32_t> KeptKeys;

    void Clear();
    void BringToFront();
    void Remove(int32_t id);
};

// A rectangle on the screen with four state pictures and mouse and keyboard events.
class TTavixGUIComponent
{
public:
    explicit TTavixGUIComponent(TTavixGUIList* list);
    virtual ~TTavixGUIComponent();
    TTavixGUIComponent(const TTavixGUIComponent&) = delete;
    TTavixGUIComponent& operator=(const TTavixGUIComponent&) = delete;

    int32_t Id = 0;
    TTavixGUIList* List = nullptr;
    bool Visible = true;
    bool Enabled = true;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 20;
    int32_t Height = 15;
    // One picture for each TGUIState.
    TGUIStateImage States[kGUIStateCount];
    TTavixBitmapFont* Font = nullptr;
    uint32_t TextColor = 0xFFFFFFFF;
    float TextScaleX = 1;
    float TextScaleY = 1;
    float Angle = 0;
    bool Checked = false;
    int32_t AnimCounter = 0;
    // Whether the keys can move the focus here.
    bool Focusable = false;
    // What the widget is called (its pictures carry its words): the harness names the focus by it.
    std::string Label;

    TGUINotifyEvent OnClick;
    TGUINotifyEvent OnDblClick;
    TGUINotifyEvent OnMouseEnter;
    TGUINotifyEvent OnMouseLeave;
    TGUIMouseEvent OnMouseDown;
    TGUIMouseEvent OnMouseUp;
    TGUIKeyEvent OnKey;

    virtual void DblClick();
    virtual void MouseEnter();
    virtual void Click();
    virtual void KeyInput(bool isChar, uint16_t& key);
    virtual void MouseMove();
    virtual void MouseLeave();
    virtual void Draw();
    // Keys the widget uses while it has the focus, which therefore do not move the focus.
    virtual bool TakesKey(int32_t /*key*/) const { return false; }
    // Whether Enter and Space press it while it has the focus.
    virtual bool Pressable() const { return false; }
    // Whether it shows the keyboard focus itself (an edit its caret), needing no ring around it.
    virtual bool ShowsOwnFocus() const { return false; }

    void SetStateImage(TGUIState state, TImageListItem* image);
    void SetStateTile(TGUIState state, int32_t tile);
    void SetX(int32_t value) { X = value; }
    void SetY(int32_t value) { Y = value; }
    void SetWidth(int32_t value) { Width = value; }
    void SetHeight(int32_t value) { Height = value; }

    TTavixGUI* Gui() const { return List ? List->Gui : nullptr; }
    bool HasFocus() const;

protected:
    void FireKey(uint16_t& key);
    // The state drawn now: pressed, mouse over or normal, falling back to normal without a picture.
    TGUIState CurrentState() const;
    void StepAnimation(TGUIStateImage& state);
    static void ResetAnimation(TGUIStateImage& state);
    void ResetAnimations();
    // Draws a state's tile stretched over the widget's rectangle (or at the tile's own size).
    void DrawStateStretched(const TGUIStateImage& state) const;
    void DrawStateAtTileSize(const TGUIStateImage& state, float angle) const;

private:
    friend class TTavixGUI;
    friend class TTavixGUIList;
    // Set when the widget has already left its list and waits to be freed.
    bool Detached = false;
};

// A clickable picture with an optional caption; Enter and Space click it while it has the focus.
class TTavixButton : public TTavixGUIComponent
{
public:
    explicit TTavixButton(TTavixGUIList* list);

    bool Pressable() const override { return true; }

    std::string Caption;
    bool CenterCaption = true;
    int32_t CaptionOffsetX = 0;
    int32_t CaptionOffsetY = 0;

    void Click() override;
    void KeyInput(bool isChar, uint16_t& key) override;
    void Draw() override;
};

// A one-line text entry in code page 1252 with a caret.
class TTavixEdit : public TTavixGUIComponent
{
public:
    explicit TTavixEdit(TTavixGUIList* list);

    int32_t MaxLength = -1;
    bool ReadOnly = false;
    // 0 any, 1 upper-case letters only, 2 lower-case only, 3 digits only, 4 to upper case, 5 to lower case.
    uint8_t CharFilter = 0;
    std::string Text;
    int32_t CursorPos = 0;
    TBlendMode TextDrawMode = bmAlpha;
    int32_t Margin = 5;
    std::string CaretText = "_";
    bool ShowCaret = true;

    void Click() override;
    void KeyInput(bool isChar, uint16_t& key) override;
    void Draw() override;
    bool TakesKey(int32_t key) const override;
    bool ShowsOwnFocus() const override { return ShowCaret && HasFocus(); }

    void Unfocus();
    int32_t TextLength() const { return static_cast<int32_t>(Text.size()); }

private:
    void InsertChar(uint16_t code);
};

// A value between Min and Max shown as a filled part of a picture. Made focusable, it is one
// control for the keys: the arrows along it (Left/Right, or Up/Down when vertical) step its value.
class TTavixBar : public TTavixGUIComponent
{
public:
    explicit TTavixBar(TTavixGUIList* list);

    bool TakesKey(int32_t key) const override;
    void KeyInput(bool isChar, uint16_t& key) override;

    bool Vertical = false;
    int32_t Position = 0;
    int32_t Min = 0;
    int32_t Max = 100;
    bool ShowValue = true;
    bool Clickable = false;

    void Click() override;
    void Draw() override;
};

// A bar in Max - Min + 1 equal cells with a thumb on the cell of Position.
class TTavixScrollBar final : public TTavixBar
{
public:
    explicit TTavixScrollBar(TTavixGUIList* list);

    void Click() override;
    void Draw() override;
};

// Code-page-1252 letter classes of the edit's character filter.
bool IsUpperLetter1252(uint16_t code);
bool IsLowerLetter1252(uint16_t code);
uint16_t ToUpper1252(uint16_t code);
uint16_t ToLower1252(uint16_t code);
