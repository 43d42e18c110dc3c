/*
 * Turns the text of a script into the list of events that the harness delivers frame by frame.
 * Each line is cut into words: the frame number is checked first, then the verb, then the verb's
 * own arguments, which end up in the event's Key, X, Y or Text. The last frame and whether a pad
 * is attached are carried from line to line, so the order of the lines matters. The first line
 * that breaks a rule ends the parse with its number and a reason, and the events gathered so far
 * are dropped.
 */
#include "tools/replay/ReplayScript.h"

#include "game/form/ReplayViewer.h"
#include "game/replay/ReplayFile.h"

#include <SDL.h>

#include <charconv>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace
{
// Accepts a word only when all of it is one decimal number: "-5" passes, while "+5", "12x", an
// empty word and a number too large for 64 bits fail. After a failure value must not be used,
// since "12x" has already stored 12 in it.
bool ParseInt(const std::string& word, int64_t& value)
{
    if (word.empty())
        return false;
    const char* first = word.data();
    const char* last = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last;
}

// Splits off the next blank-separated word, leaving the rest (without its leading blanks).
std::string NextWord(std::string& rest)
{
    const size_t start = rest.find_first_not_of(" \t");
    if (start == std::string::npos)
    {
        rest.clear();
        return {};
    }
    size_t end = rest.find_first_of(" \t", start);
    std::string word = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Only the one blank that ended the word is dropped. The next call skips further blanks, but
    // "text" takes the rest as it is, so "5 text  hi" with two blanks types " hi".
    rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    return word;
}

// The pad's inputs a script may use, by SDL's names.
constexpr std::pair<const char*, int> kPadButtons[] = {
    {"a", SDL_CONTROLLER_BUTTON_A},
    {"b", SDL_CONTROLLER_BUTTON_B},
    {"x", SDL_CONTROLLER_BUTTON_X},
    {"y", SDL_CONTROLLER_BUTTON_Y},
    {"back", SDL_CONTROLLER_BUTTON_BACK},
    {"start", SDL_CONTROLLER_BUTTON_START},
    {"dpup", SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"dpdown", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"dpleft", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"dpright", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    {"leftshoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {"rightshoulder", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
};
// The error text of "axis" repeats these names by hand, as that of "pad" does for the buttons, so
// a new entry needs a change there too.
constexpr std::pair<const char*, int> kPadAxes[] = {
    {"leftx", SDL_CONTROLLER_AXIS_LEFTX},
    {"lefty", SDL_CONTROLLER_AXIS_LEFTY},
    {"triggerleft", SDL_CONTROLLER_AXIS_TRIGGERLEFT},
    {"triggerright", SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
};

// The match is exact, including case. The -1 for an unknown name works because SDL numbers its
// buttons and axes from 0, so callers can test for a negative result.
template <size_t N> int FindName(const std::pair<const char*, int> (&table)[N], const std::string& name)
{
    for (const auto& [text, value] : table)
        if (name == text)
            return value;
    return -1;
}

// A speed as a script writes it: "0.25", "1/4", "2"; a negative number for anything else.
double ParseSpeed(const std::string& word)
{
    // strtod would stop at the slash and leave "/4" unread, so the two fractions are matched as
    // whole words first.
    if (word == "1/4")
        return 0.25;
    if (word == "1/2")
        return 0.5;
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // Characters left after the number, as in "2x", make the whole word invalid.
    return !word.empty() && end && *end == '\0' ? value : -1;
}

// Cuts at the first '#' wherever it stands, even inside a word: "title#2" becomes "title". This is
// why "text" lines look for their comment in another way.
std::string StripComment(const std::string& line)
{
    const size_t hash = line.find('#');
    std::string s = hash == std::string::npos ? line : line.substr(0, hash);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.pop_back();
    return s;
}
} // namespace

// On success error is left as the caller passed it. A script of blank lines and comments also
// gives an empty list, so error, not the list's size, tells a failure apart.
std::vector<TReplayEvent> ParseReplayScript(const std::string& text, std::optional<TReplayScriptError>& error)
{
    using TVerb = TReplayEvent::TVerb;
    std::vector<TReplayEvent> events;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    int64_t lastFrame = 0;
    // Events come in frame order, so whether a pad is attached is known line by line.
    bool padAttached = false;
    // lineNo is captured by reference, so the reason carries the number of the line being read at
    // the time of the call.
    auto fail = [&](const std::string& reason)
    {
        error = TReplayScriptError{lineNo, reason};
        events.clear();
        return events;
    };
    while (std::getline(in, raw))
    {
        ++lineNo;
        // "text" keeps its blanks, so only a comment introduced by " #" or at the start ends it.
        std::string rest = raw;
        // getline leaves the '\r' of a CRLF file on the line, where it would otherwise become part
        // of a typed text.
        if (!rest.empty() && rest.back() == '\r')
            rest.pop_back();
        // The stripped copy only decides whether the line holds anything. rest stays uncut,
        // because it is not yet known whether the verb is "text", whose characters may include
        // '#'.
        std::string probe = StripComment(rest);
        if (probe.find_first_not_of(" \t") == std::string::npos)
            continue;

        TReplayEvent e;
        e.Line = lineNo;
        const std::string frameWord = NextWord(rest);
        if (!ParseInt(frameWord, e.Frame) || e.Frame < 0)
            return fail("a frame number (0 or more) must start the line, not \"" + frameWord + "\"");
        if (e.Frame > kMaxScriptFrame)
            return fail("frame " + frameWord + " is beyond the last frame a script may name, " +
                        std::to_string(kMaxScriptFrame));
        // Equal frames are allowed, and the harness delivers such events in the order of their
        // lines.
        if (e.Frame < lastFrame)
            return fail("frame " + frameWord + " goes backwards (the line before is at frame " +
                        std::to_string(lastFrame) + ")");
        lastFrame = e.Frame;

        const std::string verb = NextWord(rest);
        if (verb == "text")
        {
            // The rest of the line, as typed; a comment in a text line must be written " #".
            const size_t hash = rest.find(" #");
            // "5 text a#b" types "a#b", while "5 text a #b" types "a". Without a comment, blanks
            // at the end of the line are typed too.
            e.Text = hash == std::string::npos ? rest : rest.substr(0, hash);
            if (!e.Text.empty() && e.Text.back() == '\r')
                e.Text.pop_back();
            if (e.Text.empty())
                return fail("\"text\" needs the characters to type");
            e.Verb = TVerb::Text;
            events.push_back(e);
            // Skips the argument parsing below, which would split the text at its blanks, and with
            // it the push_back at the end of the loop.
            continue;
        }

        rest = StripComment(rest);
        std::vector<std::string> args;
        for (std::string w = NextWord(rest); !w.empty(); w = NextWord(rest))
            args.push_back(w);

        // The count must match exactly, so surplus words are refused. It is tested first in each
        // condition, which keeps args[0] and args[1] from being read when they are absent.
        auto needArgs = [&](size_t n) { return args.size() == n; };
        if (verb == "down" || verb == "up" || verb == "press")
        {
            int64_t key = 0;
            if (!needArgs(1) || !ParseInt(args[0], key))
                return fail("\"" + verb + "\" needs one virtual-key code");
            if (key < 0 || key > 255)
                return fail("key code " + args[0] + " is outside 0..255");
            e.Key = static_cast<int>(key);
            // A "press" stays one event here; the harness adds the key's release for the following
            // frame when it delivers it.
            e.Verb = verb == "down" ? TVerb::Down : verb == "up" ? TVerb::Up : TVerb::Press;
        }
        else if (verb == "mouse" || verb == "click")
        {
            int64_t x = 0, y = 0;
            if (!needArgs(2) || !ParseInt(args[0], x) || !ParseInt(args[1], y))
                return fail("\"" + verb + "\" needs two whole numbers X Y");
            // Negative positions are allowed. The bounds also make sure that the casts to int
            // below lose nothing.
            if (x < -100000 || x > 100000 || y < -100000 || y > 100000)
                return fail("position " + args[0] + " " + args[1] + " is out of range");
            e.X = static_cast<int>(x);
            e.Y = static_cast<int>(y);
            e.Verb = verb == "mouse" ? TVerb::Mouse : TVerb::Click;
        }
        else if (verb == "resize")
        {
            int64_t width = 0, height = 0;
            if (!needArgs(2) || !ParseInt(args[0], width) || !ParseInt(args[1], height))
                return fail("\"resize\" needs two whole numbers W H");
            if (width < kMinResize.first || width > kMaxResize || height < kMinResize.second ||
                height > kMaxResize)
                return fail("window size " + args[0] + " " + args[1] + " is outside " +
                            std::to_string(kMinResize.first) + "x" + std::to_string(kMinResize.second) +
                            ".." + std::to_string(kMaxResize) + "x" + std::to_string(kMaxResize));
            // The size travels in X and Y, where the harness reads it both to resize the window
            // and to choose a canvas large enough for the pictures.
            e.X = static_cast<int>(width);
            e.Y = static_cast<int>(height);
            e.Verb = TVerb::Resize;
        }
        else if (verb == "shot")
        {
            if (!needArgs(1))
                return fail("\"shot\" needs one picture name");
            const std::string& name = args[0];
            // The harness joins the name to the shots folder and appends ".png", so "title"
            // becomes title.png; refusing '/' keeps the picture directly in that folder.
            if (name.find('/') != std::string::npos || name == "." || name == "..")
                return fail("picture name \"" + name + "\" must be a plain file name");
            e.Text = name;
            e.Verb = TVerb::Shot;
        }
        else if (verb == "focus")
        {
            if (!needArgs(1) || (args[0] != "lost" && args[0] != "gained"))
                return fail("\"focus\" needs \"lost\" or \"gained\"");
            e.Key = args[0] == "gained" ? 1 : 0;
            e.Verb = TVerb::Focus;
        }
        else if (verb == "pad")
        {
            // A bare "pad" gives an empty word here and so reaches the message that lists the
            // choices.
            const std::string what = args.empty() ? std::string() : args[0];
            if (what == "attach" || what == "detach")
            {
                if (!needArgs(1))
                    return fail("\"pad " + what + "\" takes no more arguments");
                // Both mistakes show as equality: "attach" while attached compares true with true,
                // "detach" while detached false with false.
                if (padAttached == (what == "attach"))
                    return fail(padAttached ? "a pad is attached already" : "no pad is attached");
                padAttached = what == "attach";
                e.Verb = padAttached ? TVerb::PadAttach : TVerb::PadDetach;
            }
            else if (what == "down" || what == "up")
            {
                // The assignment inside the condition may leave -1 in Key, but the event is then
                // discarded with the failure.
                if (!needArgs(2) || (e.Key = FindName(kPadButtons, args[1])) < 0)
                    return fail(
                        "\"pad " + what +
                        "\" needs one button: a, b, x, y, back, start, dpup, dpdown, dpleft, dpright, "
                        "leftshoulder or rightshoulder");
                if (!padAttached)
                    return fail("no pad is attached (\"pad attach\" first)");
                e.Verb = what == "down" ? TVerb::PadDown : TVerb::PadUp;
            }
            else
                return fail("\"pad\" needs attach, detach, down BUTTON or up BUTTON");
        }
        else if (verb == "axis")
        {
            int64_t value = 0;
            if (!needArgs(2) || (e.Key = FindName(kPadAxes, args[0])) < 0 || !ParseInt(args[1], value))
                return fail("\"axis\" needs an axis (leftx, lefty, triggerleft, triggerright) and a value");
            // This is the range of a signed 16-bit number, in which SDL reports axis positions.
            if (value < -32768 || value > 32767)
                return fail("axis value " + args[1] + " is outside -32768..32767");
            if (!padAttached)
                return fail("no pad is attached (\"pad attach\" first)");
            e.X = static_cast<int>(value);
            e.Verb = TVerb::Axis;
        }
        else if (verb == "seek")
        {
            int64_t step = 0;
            // The harness converts Key to an unsigned step, so a negative one has to be refused
            // here.
            if (!needArgs(1) || !ParseInt(args[0], step) || step < 0 || step > kMaxReplaySteps)
                return fail("\"seek\" needs one step 0.." + std::to_string(kMaxReplaySteps));
            e.Key = static_cast<int>(step);
            e.Verb = TVerb::Seek;
        }
        else if (verb == "speed")
        {
            // The event carries the index of the speed, not the speed itself, since that is what
            // the viewer is given. "1/2" and "0.5" both become 0.5 and so give the same index.
            const std::optional<size_t> index =
                needArgs(1) ? ViewerSpeedIndex(ParseSpeed(args[0])) : std::nullopt;
            if (!index)
                return fail("\"speed\" needs one of 0.25, 0.5, 1, 2, 4, 8");
            e.Key = static_cast<int>(*index);
            e.Verb = TVerb::Speed;
        }
        else if (verb == "pause")
        {
            if (!needArgs(0))
                return fail("\"pause\" takes no arguments");
            e.Verb = TVerb::Pause;
        }
        else if (verb == "state")
        {
            if (!needArgs(0))
                return fail("\"state\" takes no arguments");
            e.Verb = TVerb::State;
        }
        else if (verb.empty())
            return fail("a verb must follow the frame number");
        else
            return fail("unknown verb \"" + verb + "\"");
        // Reached only by a line that passed its verb's checks; a "text" line has already added
        // its event above.
        events.push_back(e);
    }
    return events;
}
