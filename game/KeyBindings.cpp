/*
 * Translates between key codes, race actions, key names and the text stored in the settings. The
 * table of actions supplies the default keys, and RaceKeyCode turns the player's key into the
 * default key of its action, so a caller can test for default keys alone. BindKey accepts a key
 * only when KeyHolder reports no other holder. KeysFromText checks one action's keys by
 * themselves; BindingsConsistent finds a key shared between actions. A key code of 0 marks an
 * empty place throughout.
 */
#include "game/KeyBindings.h"

#include "platform/VirtualKeys.h"

#include <algorithm>
#include <charconv>

namespace
{
constexpr int32_t kNumpad8 = VK_NUMPAD0 + 8;

// Rows are found by action number, so their order must match the ra constants.
constexpr TRaceActionInfo kActions[kRaceActionCount] = {
    {"Accelerate", "accelerate", {VK_UP, 0}}, {"Brake / reverse", "brake", {VK_DOWN, 0}},
    {"Steer left", "left", {VK_LEFT, 0}},     {"Steer right", "right", {VK_RIGHT, 0}},
    {"Fire", "fire", {VK_CONTROL, 0}},        {"Handbrake", "handbrake", {VK_SPACE, 0}},
    {"Horn", "horn", {'H', kNumpad8}},        {"Pause", "pause", {'P', VK_F1}},
};

// Keys the game keeps for itself whatever the bindings say.
struct TReservedKey
{
    int32_t Key;
    const char* Holder;
};
// KeyHolder and KeysFromText both consult this list, so these keys can be bound neither by BindKey
// nor from stored text.
constexpr TReservedKey kReserved[] = {
    {VK_ESCAPE, "Leave the race"},
    {VK_RETURN, "Menus"},
    {VK_TAB, "Menus"},
    {VK_F1 + 10, "Full screen"}, // F11
    {'M', "Mute"},
};
} // namespace

const TRaceActionInfo& RaceActionInfo(int32_t action)
{
    // A number out of range gets the nearest row instead of reading outside the table.
    return kActions[std::clamp(action, 0, kRaceActionCount - 1)];
}

TKeyBindings DefaultKeyBindings()
{
    TKeyBindings bindings{};
    for (int32_t a = 0; a < kRaceActionCount; ++a)
        bindings.Keys[static_cast<size_t>(a)] = kActions[a].Defaults;
    return bindings;
}

int32_t ActionOfKey(const TKeyBindings& bindings, int32_t key)
{
    // Without this, 0 would match the first action that has an empty place.
    if (key <= 0)
        return -1;
    for (int32_t a = 0; a < kRaceActionCount; ++a)
        for (int32_t k : bindings.Keys[static_cast<size_t>(a)])
            if (k == key)
                return a;
    return -1;
}

// With Fire moved from Ctrl to X, X gives Ctrl and Ctrl itself gives 0, so the old key no longer
// fires. Escape, which is no action's default, comes back unchanged.
int32_t RaceKeyCode(const TKeyBindings& bindings, int32_t key)
{
    if (const int32_t action = ActionOfKey(bindings, key); action >= 0)
    {
        // A default key of its own action stays itself: with the default bindings every key does.
        const auto& defaults = kActions[action].Defaults;
        return std::ranges::find(defaults, key) != defaults.end() ? key : defaults[0];
    }
    // The key is bound to nothing here; if it is some action's default, the player has moved that
    // action away and the key must go dead.
    for (const TRaceActionInfo& info : kActions)
        if (std::ranges::find(info.Defaults, key) != info.Defaults.end())
            return 0;
    return key;
}

// The opposite direction to RaceKeyCode: with Fire on X, asking for Ctrl gives X. A default key
// still bound to its action is kept, as it is when the action has no first key.
int32_t PlayersKeyFor(const TKeyBindings& bindings, int32_t defaultKey)
{
    for (int32_t a = 0; a < kRaceActionCount; ++a)
    {
        if (std::ranges::find(kActions[a].Defaults, defaultKey) == kActions[a].Defaults.end())
            continue;
        const auto& keys = bindings.Keys[static_cast<size_t>(a)];
        return std::ranges::find(keys, defaultKey) != keys.end() || keys[0] == 0 ? defaultKey : keys[0];
    }
    return defaultKey;
}

std::string KeyHolder(const TKeyBindings& bindings, int32_t action, int32_t key)
{
    for (const TReservedKey& reserved : kReserved)
        if (reserved.Key == key)
            return reserved.Holder;
    // This also refuses 0, which has no name.
    if (KeyName(key).empty())
        return "Unknown key";
    const int32_t holder = ActionOfKey(bindings, key);
    // The action's own key does not count as taken, so binding it again succeeds.
    return holder >= 0 && holder != action ? kActions[holder].Label : "";
}

bool BindKey(TKeyBindings& bindings, int32_t action, int32_t key)
{
    if (action < 0 || action >= kRaceActionCount || !KeyHolder(bindings, action, key).empty())
        return false;
    // The new key replaces all the action's keys: Horn on H and Num 8, bound to J, keeps J alone.
    bindings.Keys[static_cast<size_t>(action)] = {key, 0};
    return true;
}

std::string KeyName(int32_t key)
{
    // The codes of letters and digits equal their ASCII characters.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::string(1, static_cast<char>(key));
    if (key >= VK_F1 && key < VK_F1 + 12)
        return std::string("F").append(std::to_string(key - VK_F1 + 1));
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        return std::string("Num ").append(std::to_string(key - VK_NUMPAD0));
    switch (key)
    {
    case VK_BACK:
        return "Backspace";
    case VK_TAB:
        return "Tab";
    case VK_RETURN:
        return "Enter";
    case VK_SHIFT:
        return "Shift";
    case VK_CONTROL:
        return "Ctrl";
    case VK_MENU:
        return "Alt";
    case VK_PAUSE:
        return "Pause";
    case VK_CAPITAL:
        return "Caps Lock";
    case VK_ESCAPE:
        return "Escape";
    case VK_SPACE:
        return "Space";
    case VK_PRIOR:
        return "Page Up";
    case VK_NEXT:
        return "Page Down";
    case VK_END:
        return "End";
    case VK_HOME:
        return "Home";
    case VK_LEFT:
        return "Left";
    case VK_UP:
        return "Up";
    case VK_RIGHT:
        return "Right";
    case VK_DOWN:
        return "Down";
    case VK_INSERT:
        return "Insert";
    case VK_DELETE:
        return "Delete";
    case VK_MULTIPLY:
        return "Num *";
    case VK_ADD:
        return "Num +";
    case VK_SUBTRACT:
        return "Num -";
    case VK_DECIMAL:
        return "Num .";
    case VK_DIVIDE:
        return "Num /";
    case 186:
        return ";";
    case 187:
        return "=";
    case 188:
        return ",";
    case 189:
        return "-";
    case 190:
        return ".";
    case 191:
        return "/";
    case 192:
        return "`";
    case 219:
        return "[";
    case 220:
        return "\\";
    case 221:
        return "]";
    case 222:
        return "'";
    // An empty name marks a key that cannot be bound: KeyHolder and KeysFromText both refuse it,
    // so adding a case here also makes that key bindable.
    default:
        return "";
    }
}

std::string ActionKeysText(const TKeyBindings& bindings, int32_t action)
{
    std::string text;
    for (int32_t key : bindings.Keys[static_cast<size_t>(std::clamp(action, 0, kRaceActionCount - 1))])
        if (key != 0)
            text += (text.empty() ? "" : " or ") + KeyName(key);
    return text.empty() ? "-" : text;
}

std::string MenuKeysHint(const TKeyBindings& bindings)
{
    // The hint shows only the first key of each action, so Pause reads "P" and not "P or F1".
    const auto first = [&](int32_t action) { return bindings.Keys[static_cast<size_t>(action)][0]; };
    const auto name = [&](int32_t action)
    {
        const std::string text = KeyName(first(action));
        return text.empty() ? std::string("-") : text;
    };
    // The four riding keys read as one word while they are the arrows, whatever their order.
    std::string ride;
    if (first(raAccelerate) == VK_UP && first(raBrake) == VK_DOWN && first(raSteerLeft) == VK_LEFT &&
        first(raSteerRight) == VK_RIGHT)
        ride = "Arrows";
    else
        ride = name(raAccelerate) + "/" + name(raBrake) + "/" + name(raSteerLeft) + "/" + name(raSteerRight);
    return ride + " ride   " + name(raFire) + " fires   " + name(raHandbrake) + " brakes   " + name(raPause) +
           " pauses";
}

std::string KeysToText(const std::array<int32_t, kKeysPerAction>& keys)
{
    // Horn's defaults give "72 104". An action without keys gives an empty text, which
    // KeysFromText refuses.
    std::string text;
    for (int32_t key : keys)
        if (key != 0)
            text.append(text.empty() ? "" : " ").append(std::to_string(key));
    return text;
}

bool KeysFromText(const std::string& text, std::array<int32_t, kKeysPerAction>& keys)
{
    // Keys are gathered here first, so the caller's array stays untouched when the text is
    // refused.
    std::array<int32_t, kKeysPerAction> read{};
    size_t count = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end)
    {
        if (count == read.size())
            return false;
        int32_t key = 0;
        // from_chars skips no leading space, so two spaces between numbers are refused. Negative
        // or unknown codes fail for want of a name.
        auto [next, ec] = std::from_chars(p, end, key);
        if (ec != std::errc() || next == p || KeyName(key).empty())
            return false;
        for (const TReservedKey& reserved : kReserved)
            if (reserved.Key == key)
                return false;
        if (std::find(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(count), key) !=
            read.begin() + static_cast<std::ptrdiff_t>(count))
            return false;
        read[count++] = key;
        p = next;
        // Steps over exactly one space. In "72 " that reaches the end and would finish the loop,
        // so the next test refuses the trailing space.
        if (p != end && *p++ != ' ')
            return false;
        if (p == end && text.back() == ' ')
            return false;
    }
    if (count == 0)
        return false;
    keys = read;
    return true;
}

bool BindingsConsistent(const TKeyBindings& bindings)
{
    for (int32_t a = 0; a < kRaceActionCount; ++a)
        for (int32_t key : bindings.Keys[static_cast<size_t>(a)])
            if (key != 0 && ActionOfKey(bindings, key) != a)
                return false;
    return true;
}
