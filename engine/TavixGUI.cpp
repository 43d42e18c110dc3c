/*
 * Passes window messages to widgets and keeps track of which one is hovered, pressed and focused.
 * Mouse positions are scaled to the drawing area and tested against the lists in order, so the
 * last match becomes the hovered widget that button messages go to, while keys go to the focused
 * one. Hover, press and focus are held as ids and looked up in one table, so a removed widget is
 * found as null instead of through a stale pointer. Handlers may clear lists in the middle of a
 * call: such widgets are detached and kept in Graveyard until the outermost call ends.
 */
#include "engine/TavixGUI.h"

#include "engine/TavixBitmapFont.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <cmath>

namespace
{
// Moves that come sooner than this after the last accepted one are dropped while
// ThrottleMouseMoves is set.
constexpr uint32_t kMouseMoveThrottleMs = 10;

bool MovesFocus(int32_t key)
{
    return key == VK_TAB || key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT;
}

// Two widgets stand in one row when the middle of either lies within the other's height.
bool SameRow(const TTavixGUIComponent& a, const TTavixGUIComponent& b)
{
    const auto within = [](const TTavixGUIComponent& p, const TTavixGUIComponent& q)
    {
        const int32_t middle = p.Y + p.Height / 2;
        return q.Y <= middle && middle <= q.Y + q.Height;
    };
    // Either direction is enough. A widget from 0 to 200 has its middle at 100, outside a small
    // one from 20 to 40, but the small one's middle, 30, lies inside the tall one, so they share a
    // row.
    return within(a, b) || within(b, a);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// TTavixGUI

TTavixGUI::TCallScope::TCallScope(TTavixGUI& gui) : Gui(gui)
{
    // Calls can nest, as HandleMessage runs HitTest, so a depth is counted instead of setting a
    // flag.
    ++Gui.CallDepth;
}

// Only the outermost scope frees the detached widgets, since the calls further out may still be
// running inside one of them.
TTavixGUI::TCallScope::~TCallScope()
{
    if (--Gui.CallDepth == 0)
        Gui.Graveyard.clear();
}

TTavixGUI::TTavixGUI(TApplication& application) : App(application)
{
    // Fills slot 0, so a widget's id is its index in the table and 0 can mean no widget.
    ComponentsById.push_back(nullptr);
}

TTavixGUI::~TTavixGUI()
{
    // Each list erases itself from Lists in its destructor, which is what ends the loop. This
    // happens first because lists and widgets still use the GUI's tables as they go.
    while (!Lists.empty())
        delete Lists.back();
    Graveyard.clear();
    // The hook's lambda holds this, so it must be removed before the object is gone.
    if (Hooked)
        Deactivate();
    SetTavixScreen(nullptr);
}

void TTavixGUI::SetTavixScreen(TTavixScreen* screen)
{
    if (screen == TavixScreen)
        return;
    if (TavixScreen)
        TavixScreen->RemoveResourceListener(this);
    TavixScreen = screen;
    if (TavixScreen)
        TavixScreen->AddResourceListener(this);
}

void TTavixGUI::ScreenDestroyed()
{
    TavixScreen = nullptr;
}

// May be called again while active: the hook is added once, but the window and the mouse scale are
// refreshed each time. Without a screen it does nothing.
void TTavixGUI::Activate()
{
    if (!TavixScreen)
        return;
    if (!Hooked)
    {
        // The finer system timer resolution of the original has no counterpart here: the
        // throttle reads the application's clock, which is already fine-grained.
        HookId = App.AddMessageHook([this](TMessage& message) { return HandleMessage(message); });
        Hooked = true;
    }
    WindowHandle = TavixScreen->Window() ? TavixScreen->Window() : App.Window();
    if (WindowHandle && !App.Headless())
        SDL_SetWindowInputFocus(WindowHandle);
    ComputeMouseScale();
}

void TTavixGUI::Deactivate()
{
    if (Hooked)
        App.RemoveMessageHook(HookId);
    HookId = 0;
    Hooked = false;
}

// Finds the factors that turn a mouse position into drawing coordinates. They stay 1 when a size
// is unknown or zero, which also avoids a division by zero.
void TTavixGUI::ComputeMouseScale()
{
    MouseScaleX = 1;
    MouseScaleY = 1;
    if (!TavixScreen)
        return;
    const int32_t width = TavixScreen->Width;
    const int32_t height = TavixScreen->Height;
    // With a logical size (full screen) SDL already maps the mouse into that size, so only a
    // logical size that differs from the drawing area is left to scale; in a window the
    // client size is what the mouse positions are measured in.
    int clientWidth = 0;
    int clientHeight = 0;
    if (SDL_Renderer* renderer = TavixScreen->Renderer())
        SDL_RenderGetLogicalSize(renderer, &clientWidth, &clientHeight);
    // SDL reports a logical size of 0 by 0 when none is set, and the window's size is used then.
    if ((clientWidth <= 0 || clientHeight <= 0) && WindowHandle)
        SDL_GetWindowSize(WindowHandle, &clientWidth, &clientHeight);
    // A drawing area 800 wide in a window 1600 wide gives 0.5, so a mouse at 1001 becomes 500.5,
    // which RoundHalfEven turns into 500.
    if (width != 0 && clientWidth > 0)
        MouseScaleX = static_cast<float>(width) / static_cast<float>(clientWidth);
    if (height != 0 && clientHeight > 0)
        MouseScaleY = static_cast<float>(height) / static_cast<float>(clientHeight);
}

void TTavixGUI::HitTest()
{
    TCallScope scope(*this);
    ComputeMouseScale();
    // Handlers run from UpdateHover can reorder, add or delete lists, so the loop walks a copy and
    // checks that each list is still registered before touching it.
    const auto lists = Lists;
    for (TTavixGUIList* list : lists)
        if (std::find(Lists.begin(), Lists.end(), list) != Lists.end())
            list->UpdateHover();
}

// Gives null for 0, negative and unknown ids, and for widgets already removed, so callers need
// only test the result.
TTavixGUIComponent* TTavixGUI::ComponentById(int32_t id) const
{
    if (id <= 0 || static_cast<size_t>(id) >= ComponentsById.size())
        return nullptr;
    return ComponentsById[static_cast<size_t>(id)];
}

TGUIMouseFields TTavixGUI::CurrentMouse() const
{
    TGUIMouseFields m;
    m.MouseX = MouseX;
    m.MouseY = MouseY;
    m.HoverId = HoverId;
    m.PressedId = PressedId;
    m.LeftDown = LeftDown;
    m.RightDown = RightDown;
    m.MiddleDown = MiddleDown;
    return m;
}

// Returning true uses the message up; false lets it go on to others.
bool TTavixGUI::HandleMessage(TMessage& message)
{
    // Every message comes from the one game window, so none is filtered by its window, and
    // the focus never has to be taken back from another of our windows.
    TCallScope scope(*this);
    switch (message.Kind)
    {
    case TMessageKind::MouseMove:
    {
        const uint32_t now = App.Clock().Milliseconds();
        // The unsigned difference stays right when the millisecond counter wraps round. A dropped
        // move changes nothing, not even the stored position.
        if (ThrottleMouseMoves && now - LastMouseMoveMs < kMouseMoveThrottleMs)
            return false;
        LastMouseMoveMs = now;
        // The snapshot must come before HoverId is cleared: UpdateHover compares against it to
        // tell entering and leaving apart.
        PrevMouse = CurrentMouse();
        MouseX = RoundHalfEven(message.X * static_cast<double>(MouseScaleX));
        MouseY = RoundHalfEven(message.Y * static_cast<double>(MouseScaleY));
        // UpdateHover only ever sets HoverId, so without this a pointer over empty space would
        // keep the last widget hovered.
        HoverId = 0;
        HitTest();
        FocusHovered();
        return true;
    }
    case TMessageKind::LButtonDown:
        PrevMouse = CurrentMouse();
        LeftDown = true;
        // Remembers where the press began. A press on widget 5 released over widget 7 is then no
        // click: 7 gets OnMouseUp.
        PressedId = HoverId;
        ButtonEvent(mbLeft, true, false);
        return true;
    case TMessageKind::LButtonUp:
        PrevMouse = CurrentMouse();
        LeftDown = false;
        ButtonEvent(mbLeft, false, false);
        // Cleared only after ButtonEvent has run. -1 equals neither a widget's id nor the 0 of no
        // hovered widget.
        PressedId = -1;
        return true;
    case TMessageKind::RButtonDown:
    case TMessageKind::RButtonUp:
    {
        PrevMouse = CurrentMouse();
        const bool down = message.Kind == TMessageKind::RButtonDown;
        RightDown = down;
        ButtonEvent(mbRight, down, false);
        return true;
    }
    case TMessageKind::MButtonDown:
    case TMessageKind::MButtonUp:
    {
        PrevMouse = CurrentMouse();
        const bool down = message.Kind == TMessageKind::MButtonDown;
        MiddleDown = down;
        ButtonEvent(mbMiddle, down, false);
        return true;
    }
    case TMessageKind::LButtonDblClk:
        // PressedId stays as it is, so the release of the second press is no click.
        PrevMouse = CurrentMouse();
        LeftDown = true;
        ButtonEvent(mbLeft, true, true);
        return true;
    case TMessageKind::Char:
        KeyEvent(true, message.Key);
        return true;
    case TMessageKind::KeyDown:
        // Not consumed: the form keeps its own key table of every key.
        KeyEvent(false, message.Key);
        // Comes after KeyEvent, so the widget that has the typing gets the key before it can move
        // the focus away.
        FocusKeyDown(message.Key);
        return false;
    case TMessageKind::KeyUp:
        FocusKeyUp(message.Key);
        return false;
    default:
        return false;
    }
}

// Nothing happens unless a widget is hovered. One event leads to a single handler: a double click
// replaces the mouse-down, and a completed left click replaces the mouse-up.
void TTavixGUI::ButtonEvent(TMouseButton button, bool down, bool isDouble)
{
    if (Lists.empty() || HoverId <= 0)
        return;
    TTavixGUIComponent* w = ComponentById(HoverId);
    if (!w)
        return;
    // Taken from the state before this event, so a button going down is not in its own shift
    // state, while one being released is.
    TShiftState shift = 0;
    if (PrevMouse.LeftDown)
        shift |= ssLeft;
    if (PrevMouse.RightDown)
        shift |= ssRight;
    if (PrevMouse.MiddleDown)
        shift |= ssMiddle;
    if (isDouble)
    {
        w->DblClick();
        return;
    }
    if (down)
    {
        if (w->OnMouseDown)
            w->OnMouseDown(this, button, shift, MouseX, MouseY);
        return;
    }
    // PrevMouse still holds the press at this point. Both ids must agree, so the button has to go
    // down and come up over the same widget.
    if (button == mbLeft && PrevMouse.PressedId == PrevMouse.HoverId)
    {
        w->Click();
        return;
    }
    if (w->OnMouseUp)
        w->OnMouseUp(this, button, shift, MouseX, MouseY);
}

// Uses FocusId itself and not FocusedComponent, so typing never reaches a widget that is only
// standing in for the focus.
void TTavixGUI::KeyEvent(bool isChar, int32_t code)
{
    if (FocusId < 1)
        return;
    TTavixGUIComponent* w = ComponentById(FocusId);
    if (!w || !w->List || !w->List->Enabled)
        return;
    uint16_t key = static_cast<uint16_t>(code);
    w->KeyInput(isChar, key);
}

// Accepts null, and looks at the list as well as the widget, since a hidden or disabled list takes
// all its widgets out of reach.
bool TTavixGUI::CanFocus(const TTavixGUIComponent* c)
{
    return c && !c->Detached && c->Focusable && c->Visible && c->Enabled && c->List && c->List->Enabled &&
           c->List->Visible;
}

// Gives reading order: rows from the top, and each row from left to right. Hidden and disabled
// widgets are included, because FocusedComponent needs the place of one to find its successor.
std::vector<TTavixGUIComponent*> TTavixGUI::FocusOrder(const TTavixGUIList* list)
{
    std::vector<TTavixGUIComponent*> byTop;
    for (TTavixGUIComponent* c : list->Components)
        if (!c->Detached)
            byTop.push_back(c);
    std::stable_sort(byTop.begin(), byTop.end(),
                     [](const TTavixGUIComponent* a, const TTavixGUIComponent* b) { return a->Y < b->Y; });
    // Rows from the top: a widget opens a new row unless it stands beside the row's first one.
    std::vector<std::pair<int32_t, TTavixGUIComponent*>> rows;
    const TTavixGUIComponent* rowFirst = nullptr;
    int32_t row = -1;
    for (TTavixGUIComponent* c : byTop)
    {
        // Comparing with the row's first widget stops a staircase from becoming one row. With
        // heights of 40 and tops at 0, 15 and 30, the second joins the first, but the third opens
        // a new row although it overlaps the second.
        if (!rowFirst || !SameRow(*rowFirst, *c))
        {
            rowFirst = c;
            ++row;
        }
        rows.emplace_back(row, c);
    }
    // The sort is stable, so widgets with the same X in a row keep their order from the top.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b)
                     { return a.first != b.first ? a.first < b.first : a.second->X < b.second->X; });
    std::vector<TTavixGUIComponent*> order;
    for (const auto& entry : rows)
        order.push_back(entry.second);
    return order;
}

// Works the focus out without changing FocusId, so a widget that was only disabled for a while has
// the focus again once it is usable.
TTavixGUIComponent* TTavixGUI::FocusedComponent() const
{
    TTavixGUIComponent* named = ComponentById(FocusId);
    if (CanFocus(named))
        return named;
    // Hidden or disabled for now: the focus waits on the next usable widget after it.
    if (named && named->List)
    {
        const auto order = FocusOrder(named->List);
        const auto at = std::find(order.begin(), order.end(), named);
        if (at != order.end())
            for (size_t k = 1; k < order.size(); ++k)
            {
                // Wraps past the end: with four widgets and the named one at 2, the places tried
                // are 3, 0 and 1.
                TTavixGUIComponent* c = order[(static_cast<size_t>(at - order.begin()) + k) % order.size()];
                if (CanFocus(c))
                    return c;
            }
    }
    // With nothing usable beside the named widget, the lists are searched from the last one, the
    // front, backwards.
    for (auto it = Lists.rbegin(); it != Lists.rend(); ++it)
        for (TTavixGUIComponent* c : FocusOrder(*it))
            if (CanFocus(c))
                return c;
    return nullptr;
}

void TTavixGUI::SetFocus(TTavixGUIComponent* component)
{
    if (!component || component->Id == FocusId)
        return;
    // An edit takes the typing only once clicked; the keys reaching it count as that click.
    if (dynamic_cast<TTavixEdit*>(component))
        component->Click();
    else
        FocusId = component->Id;
}

// Tells once whether the release of this key has already clicked a widget. The mark is cleared
// even when another key is asked about.
bool TTavixGUI::TakeUsedKeyUp(int key)
{
    const bool used = UsedKeyUp != 0 && UsedKeyUp == key;
    UsedKeyUp = 0;
    return used;
}

bool TTavixGUI::FocusKeyDown(int32_t code)
{
    if (code == VK_SHIFT)
        ShiftHeld = true;
    TTavixGUIComponent* focus = FocusedComponent();
    if (!focus)
        return false;
    if (code == VK_RETURN || code == VK_SPACE)
    {
        // The press only arms the widget; the click comes with the release in FocusKeyUp. Enter
        // and Space are remembered apart, so holding both does not mix them up.
        if (focus->Pressable())
            (code == VK_RETURN ? ArmedEnterId : ArmedSpaceId) = focus->Id;
        return false;
    }
    // Keys listed in the list's KeptKeys do not move the focus.
    if (!MovesFocus(code) || std::ranges::find(focus->List->KeptKeys, code) != focus->List->KeptKeys.end())
        return false;
    // An edit that has the typing keeps its caret keys.
    if (focus->Id == FocusId && focus->TakesKey(code))
        return false;
    MoveFocus(code);
    return true;
}

void TTavixGUI::MoveFocus(int32_t code)
{
    TTavixGUIComponent* from = FocusedComponent();
    // The focus is always in sight when a key comes (lit under the mouse, or shown by the keys),
    // so the first key already moves it, as every key after.
    FocusShown = true;
    if (!from)
        return;
    // FocusedComponent returns only widgets that can take the focus, so from is always among
    // these.
    std::vector<TTavixGUIComponent*> usable;
    for (TTavixGUIComponent* c : FocusOrder(from->List))
        if (CanFocus(c))
            usable.push_back(c);
    // Signed, because stepping back from place 0 gives -1. With three widgets, -1 % 3 is -1,
    // adding 3 gives 2, and the focus wraps to the last one.
    const auto n = static_cast<std::ptrdiff_t>(usable.size());
    const std::ptrdiff_t at = std::find(usable.begin(), usable.end(), from) - usable.begin();
    TTavixGUIComponent* to = nullptr;
    const bool back = code == VK_UP || (code == VK_TAB && ShiftHeld);
    if (code == VK_LEFT || code == VK_RIGHT)
    {
        // Along the row only, to the nearest widget on that side.
        for (TTavixGUIComponent* c : usable)
        {
            if (c == from || !SameRow(*c, *from))
                continue;
            const bool side = code == VK_LEFT ? c->X < from->X : c->X > from->X;
            // Distance is measured between left edges, and of two equally near widgets the first
            // in focus order wins.
            if (side && (!to || std::abs(c->X - from->X) < std::abs(to->X - from->X)))
                to = c;
        }
    }
    else if (n > 0)
        to = usable[static_cast<size_t>(((back ? at - 1 : at + 1) % n + n) % n)];
    // With no neighbour on that side, to is null and SetFocus leaves the focus where it is.
    SetFocus(to);
}

void TTavixGUI::FocusKeyUp(int32_t code)
{
    if (code == VK_SHIFT)
        ShiftHeld = false;
    if (code != VK_RETURN && code != VK_SPACE)
        return;
    int32_t& armed = code == VK_RETURN ? ArmedEnterId : ArmedSpaceId;
    const int32_t id = armed;
    // Disarmed before any check, so each press can click at most once, and moving the focus away
    // while the key is held cancels the click.
    armed = 0;
    TTavixGUIComponent* focus = FocusedComponent();
    // Pressed and released on the same widget, as a click is.
    if (id == 0 || !focus || focus->Id != id)
        return;
    // Set before Click, because the handler may ask TakeUsedKeyUp or clear the list the widget
    // stands in.
    UsedKeyUp = code;
    focus->Click();
}

// Runs after HitTest, when HoverId is up to date. It decides whether the focus follows the mouse
// and which of the two is shown.
void TTavixGUI::FocusHovered()
{
    TTavixGUIComponent* hovered = ComponentById(HoverId);
    // Over anything the mouse cannot press (or nothing at all, as when the pointer rests over
    // the window at start) the focus stays where it is, and in sight.
    if (!CanFocus(hovered) || !hovered->Pressable())
    {
        FocusShown = true;
        return;
    }
    // Under the mouse the pressable widget is lit by its own mouse-over look, and is the focus.
    FocusShown = false;
    // Typing goes on where it was, wherever the mouse wanders.
    TTavixGUIComponent* held = ComponentById(FocusId);
    // FocusShown is already false here, so the hovered widget still lights up although the edit
    // keeps the typing.
    if (CanFocus(held) && dynamic_cast<TTavixEdit*>(held))
        return;
    FocusId = hovered->Id;
}

// ---------------------------------------------------------------------------------------------
// TTavixGUIList

TTavixGUIList::TTavixGUIList(TTavixGUI* gui) : Gui(gui)
{
    // A new list goes to the end, which is the front.
    Gui->Lists.push_back(this);
}

TTavixGUIList::~TTavixGUIList()
{
    // Each widget's destructor takes it out of Components through Remove, so the loop ends by
    // itself.
    while (!Components.empty())
        delete Components.back();
    std::erase(Gui->Lists, this);
}

// Called from the widget's constructor. The id is the widget's index in the GUI's table, which
// grows with empty slots as needed.
void TTavixGUIList::Add(TTavixGUIComponent* component)
{
    component->Id = Gui->NextId++;
    if (Gui->ComponentsById.size() <= static_cast<size_t>(component->Id))
        Gui->ComponentsById.resize(static_cast<size_t>(component->Id) + 1, nullptr);
    Gui->ComponentsById[static_cast<size_t>(component->Id)] = component;
    Components.push_back(component);
}

// Outside a call the widgets are deleted at once. During one they may be the very objects whose
// handlers are running, so they are only taken out and deleted later.
void TTavixGUIList::Clear()
{
    KeptKeys.clear();
    if (!Gui->Calling())
    {
        while (!Components.empty())
            delete Components.back();
        return;
    }
    // Remove shrinks Components, so the loop needs its own copy.
    const auto components = Components;
    for (TTavixGUIComponent* c : components)
    {
        Remove(c->Id);
        // Keeps the later destructor from calling Remove again on a list that may no longer exist,
        // and makes loops over older copies skip the widget.
        c->Detached = true;
        Gui->Graveyard.emplace_back(c);
    }
}

void TTavixGUIList::BringToFront()
{
    std::erase(Gui->Lists, this);
    Gui->Lists.push_back(this);
}

// Only unregisters the widget and does not delete it. An unknown id does no harm.
void TTavixGUIList::Remove(int32_t id)
{
    std::erase_if(Components, [id](const TTavixGUIComponent* c) { return c->Id == id; });
    if (id > 0 && static_cast<size_t>(id) < Gui->ComponentsById.size())
        Gui->ComponentsById[static_cast<size_t>(id)] = nullptr;
}

void TTavixGUIList::UpdateHover()
{
    if (!Enabled || !Visible)
        return;
    // A handler may clear this list while it is being walked. The copy keeps the loop valid, and
    // the scope held by HitTest keeps cleared widgets alive, so Detached can still be read.
    const auto components = Components;
    for (TTavixGUIComponent* c : components)
    {
        if (c->Detached || !c->Visible || !c->Enabled)
            continue;
        const int32_t mx = Gui->MouseX;
        const int32_t my = Gui->MouseY;
        // Both edges count: a widget at X 10 with Width 20 is hit from 10 to 30.
        const bool inside = c->X <= mx && mx <= c->X + c->Width && c->Y <= my && my <= c->Y + c->Height;
        if (inside)
        {
            // Where widgets overlap, the later one overwrites the earlier, so the last added has
            // the hover.
            Gui->HoverId = c->Id;
            c->MouseMove();
            if (Gui->PrevMouse.HoverId != c->Id)
                c->MouseEnter();
        }
        else if (Gui->PrevMouse.HoverId == c->Id)
            c->MouseLeave();
    }
}

// Later widgets are drawn over earlier ones, in line with UpdateHover letting the later one win.
void TTavixGUIList::Draw()
{
    if (!Visible)
        return;
    const auto components = Components;
    for (TTavixGUIComponent* c : components)
        if (!c->Detached && c->Visible)
            c->Draw();
}

// ---------------------------------------------------------------------------------------------
// TTavixGUIComponent

TTavixGUIComponent::TTavixGUIComponent(TTavixGUIList* list) : List(list)
{
    if (TTavixBitmapFont* font = list->Gui->TavixBitmapFont)
    {
        // Colour and scale are copied once from the GUI's font; later changes to that font's
        // values do not reach this widget.
        Font = font;
        // Packed as alpha, red, green, blue from the top byte down: 255, 255, 128, 0 gives
        // 0xFFFF8000. The mask keeps a value beyond 255 from spilling into its neighbour.
        TextColor = (static_cast<uint32_t>(font->GetAlpha() & 0xFF) << 24) |
                    (static_cast<uint32_t>(font->GetRed() & 0xFF) << 16) |
                    (static_cast<uint32_t>(font->GetGreen() & 0xFF) << 8) |
                    static_cast<uint32_t>(font->GetBlue() & 0xFF);
        TextScaleX = font->ScaleX;
        TextScaleY = font->ScaleY;
    }
    list->Add(this);
}

TTavixGUIComponent::~TTavixGUIComponent()
{
    // A detached widget has already been removed by Clear, and its list may be gone by now.
    if (!Detached && List)
        List->Remove(Id);
}

// Tells whether the typing goes here. It can be false for the widget FocusedComponent returns
// while the named one is unusable.
bool TTavixGUIComponent::HasFocus() const
{
    const TTavixGUI* gui = Gui();
    return gui && gui->FocusId >= 1 && gui->FocusId == Id;
}

void TTavixGUIComponent::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TTavixGUIComponent::MouseEnter()
{
    if (OnMouseEnter)
        OnMouseEnter(this);
    ResetAnimations();
}

void TTavixGUIComponent::Click()
{
    if (OnClick)
        OnClick(this);
}

void TTavixGUIComponent::FireKey(uint16_t& key)
{
    if (OnKey)
        OnKey(this, key, 0);
}

// Passes key presses and typed characters on alike, so OnKey can be called for both. The key goes
// by reference, which lets a handler change it for the caller.
void TTavixGUIComponent::KeyInput(bool /*isChar*/, uint16_t& key)
{
    FireKey(key);
}

void TTavixGUIComponent::MouseMove() {}

void TTavixGUIComponent::MouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
    ResetAnimations();
}

void TTavixGUIComponent::SetStateImage(TGUIState state, TImageListItem* image)
{
    if (state >= 0 && state < kGUIStateCount)
        States[state].Image = image;
}

// Moves the start of the animation along with the current tile, so that ResetAnimation comes back
// to this tile.
void TTavixGUIComponent::SetStateTile(TGUIState state, int32_t tile)
{
    if (state < 0 || state >= kGUIStateCount)
        return;
    States[state].Tile = tile;
    States[state].FirstTile = tile;
}

TGUIState TTavixGUIComponent::CurrentState() const
{
    const TTavixGUI* gui = Gui();
    TGUIState s = gsNormal;
    // The focus shown by the keys takes the mouse-over picture; otherwise the mouse has it.
    const bool keysShow = gui && gui->FocusShown;
    // The pressed picture needs the mouse over this widget, even while the keys show the focus.
    if (gui && (keysShow ? gui->ShownFocusId == Id : gui->HoverId == Id))
        s = gui->LeftDown && gui->HoverId == Id ? gsPressed : gsMouseOver;
    // A state without a picture of its own is drawn with the normal one.
    if (!States[s].Image)
        s = gsNormal;
    return s;
}

void TTavixGUIComponent::StepAnimation(TGUIStateImage& state)
{
    if (state.Finished)
        return;
    ++AnimCounter;
    // Delay counts in tens against the number of calls: with 50, the first four calls return here
    // and the fifth changes the tile.
    if (state.Delay / 10 > AnimCounter)
        return;
    AnimCounter = 0;
    if (!state.Reverse)
    {
        ++state.Tile;
        // TileCount is the number of steps after the first tile. From 4 with a count of 3, tiles 4
        // to 7 are shown; reaching 8 goes back to 4, or without Loop stays on 7 and finishes.
        if (state.Tile > state.FirstTile + state.TileCount)
        {
            if (state.Loop)
                state.Tile = state.FirstTile;
            else
            {
                state.Finished = true;
                state.Tile = state.FirstTile + state.TileCount;
            }
        }
    }
    else
    {
        --state.Tile;
        if (state.Tile <= state.FirstTile)
        {
            if (state.Loop)
                state.Tile = state.FirstTile + state.TileCount;
            else
            {
                state.Finished = true;
                state.Tile = state.FirstTile;
            }
        }
    }
}

// Puts the animation at the end it starts from, and clearing Finished lets a played-out one run
// again.
void TTavixGUIComponent::ResetAnimation(TGUIStateImage& state)
{
    state.Tile = state.Reverse ? state.FirstTile + state.TileCount : state.FirstTile;
    state.Finished = false;
}

// Resets all states, so whichever picture is shown after the mouse enters or leaves starts from
// its beginning.
void TTavixGUIComponent::ResetAnimations()
{
    for (TGUIStateImage& s : States)
        ResetAnimation(s);
}
