/*
 * Turns a table of options into a getopt_long scan and a usage text. ReadCommandLine sets aside
 * the passed-through arguments, numbers the options by their place in the table, and calls each
 * option's Take as the scan meets it. The scan ends in a refusal, the help text, or a result with
 * Run set and the operands filled in. The factories at the end build Take functions that check a
 * value and write it to the caller's storage. The scan works through getopt's global variables, so
 * two readings must not overlap.
 */
#include "platform/CommandLine.h"

#include "platform/ProcessArguments.h"

#include <getopt.h>

#include <charconv>
#include <cstdio>
#include <limits>

namespace
{
// getopt_long answers with the option's index plus this, clear of every character an option
// letter could be.
constexpr int kLongOptionBase = 256;

// Run keeps its default of false, which is what tells the program to end. Operands and
// passed-through options gathered so far are dropped, since the result is a new one.
TCommandLineResult Refuse(const TCommandLine& line, const std::string& reason)
{
    TCommandLineResult result;
    result.ExitCode = 2;
    result.Message = std::string(line.Program) + ": " + reason + "; see --help\n";
    return result;
}

// The option as the user wrote it, without a value joined by "=".
std::string Written(const std::string& arg)
{
    // Without a '=' find gives npos, and substr then returns the whole argument: "--size=3"
    // becomes "--size", "--size" stays.
    return arg.substr(0, arg.find('='));
}
} // namespace

std::string CommandUsage(const TCommandLine& line)
{
    std::string usage = std::string("usage: ") + line.Program + " [OPTION...]";
    if (line.Operands[0] != '\0')
        usage += std::string(" ") + line.Operands;
    usage += std::string("\n") + line.Summary + "\n\noptions:\n";
    std::vector<std::pair<std::string, const char*>> rows;
    for (const TCommandOption& option : line.Options)
    {
        std::string left = std::string("--") + option.Name;
        if (option.Value != nullptr)
            left += std::string(" ") + option.Value;
        rows.emplace_back(left, option.Help);
    }
    rows.emplace_back("--help", "print this help and exit");
    // The widest left column sets where all help texts start. With a width of 10, a 6-character
    // "--help" gets 4 + 2 spaces, and the widest row still gets 2.
    size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.first.size());
    for (const auto& [left, help] : rows)
        usage += "  " + left + std::string(width - left.size() + 2, ' ') + help + "\n";
    return usage;
}

TCommandLineResult RefuseCommandLine(const TCommandLine& line, const std::string& reason)
{
    return Refuse(line, reason);
}

TCommandLineResult ReadCommandLine(const TCommandLine& line, const std::vector<std::string>& args)
{
    TCommandLineResult result;
    // getopt_long moves the operands behind the options in the array it reads, so it reads an
    // array of its own; the passed-through options never reach it.
    std::vector<std::string> kept{line.Program};
    for (const std::string& arg : args)
    {
        // The emptiness test is needed because every string starts with the empty prefix, which
        // would pass all arguments through.
        if (!line.PassThroughPrefix.empty() && arg.starts_with(line.PassThroughPrefix))
            result.PassedThrough.push_back(arg);
        else
            kept.push_back(arg);
    }
    std::vector<char*> argv = ArgumentVector(kept);

    // --help takes the number after the last table entry: with 3 options, codes 256 to 258 are
    // theirs and 259 is help.
    const size_t helpIndex = line.Options.size();
    std::vector<option> longOptions;
    for (size_t i = 0; i < line.Options.size(); ++i)
    {
        const TCommandOption& o = line.Options[i];
        // The null flag pointer makes getopt_long return the code in the last field instead of
        // storing it.
        longOptions.push_back({o.Name, o.Value != nullptr ? required_argument : no_argument, nullptr,
                               kLongOptionBase + static_cast<int>(i)});
    }
    longOptions.push_back({"help", no_argument, nullptr, kLongOptionBase + static_cast<int>(helpIndex)});
    // getopt_long finds the end of the table by this all-zero entry.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    const int argc = static_cast<int>(kept.size());
    // 0 restarts getopt's scan from scratch (a GNU rule), so a second reading starts clean.
    optind = 0;
    // Silences getopt's own error lines; the refusals below carry the message instead.
    opterr = 0;
    int code = 0;
    // The leading ':' makes a missing value its own answer rather than an unknown option.
    while ((code = getopt_long(argc, argv.data(), ":", longOptions.data(), nullptr)) != -1)
    {
        if (code == '?' || code == ':')
        {
            // For a known long option used wrongly, optopt holds its code from the table; for an
            // unknown one it is 0, and for a short option it is the letter.
            const bool known = optopt >= kLongOptionBase;
            if (known && code == ':')
                return Refuse(
                    line, "option '--" +
                              std::string(longOptions[static_cast<size_t>(optopt - kLongOptionBase)].name) +
                              "' needs a value");
            // A known option reported with '?' was given a value it does not take, as in
            // "--help=x".
            if (known)
                return Refuse(
                    line, "option '--" +
                              std::string(longOptions[static_cast<size_t>(optopt - kLongOptionBase)].name) +
                              "' takes no value");
            // The option string lists no letters, so every short option ends up here.
            if (optopt > 0)
                return Refuse(line, std::string("unknown option '-") + static_cast<char>(optopt) + "'");
            // An unknown or ambiguous long option: getopt has stepped past it.
            return Refuse(line, "unknown option '" + Written(argv[static_cast<size_t>(optind - 1)]) + "'");
        }
        const size_t index = static_cast<size_t>(code - kLongOptionBase);
        if (index == helpIndex)
        {
            result.ExitCode = 0;
            result.Message = CommandUsage(line);
            return result;
        }
        const TCommandOption& o = line.Options[index];
        // optarg is null for an option without a value, and building a string from null is
        // undefined, hence the choice.
        const std::string value = o.Value != nullptr ? optarg : "";
        std::string error;
        // Take runs during the scan, so what earlier options stored stays stored even if a later
        // one is refused or --help follows.
        if (!o.Take(value, error))
            return Refuse(line, std::string("--") + o.Name + " " + error);
    }
    // By now getopt has moved the operands to the end of argv, in their original order, and optind
    // is the first of them.
    for (int i = optind; i < argc; ++i)
        result.Operands.emplace_back(argv[static_cast<size_t>(i)]);
    // A program whose usage names no operands takes none.
    if (line.Operands[0] == '\0' && !result.Operands.empty())
        return Refuse(line, "unexpected operand '" + result.Operands.front() + "'");
    // Reached only when nothing was refused and --help was not met, so it is the one place that
    // lets the program run.
    result.Run = true;
    return result;
}

int ReportCommandLine(const TCommandLineResult& result)
{
    std::fputs(result.Message.c_str(), result.ExitCode == 0 ? stdout : stderr);
    return result.ExitCode;
}

std::function<bool(const std::string&, std::string&)> TakeWholeNumber(int64_t min, int64_t max,
                                                                      std::function<void(int64_t)> store)
{
    return [min, max, store](const std::string& text, std::string& error)
    {
        int64_t value = 0;
        // from_chars skips no spaces and accepts no '+'. It stops at the first character that does
        // not fit, so "12x" yields 12 with end short of the text, and the comparison with the end
        // refuses it. A number too large for 64 bits is reported through ec.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min ||
            value > max)
        {
            // The largest 64-bit value as max means no upper limit, so the message names only the
            // lower one.
            const std::string range = max == std::numeric_limits<int64_t>::max()
                                          ? "of " + std::to_string(min) + " or more"
                                          : "from " + std::to_string(min) + " to " + std::to_string(max);
            error = "needs a whole number " + range + ", not \"" + text + "\"";
            return false;
        }
        store(value);
        return true;
    };
}

std::function<bool(const std::string&, std::string&)> TakeText(std::string& out)
{
    // The lambda keeps a reference, so out must outlive the option that holds it.
    return [&out](const std::string& value, std::string&)
    {
        out = value;
        return true;
    };
}

std::function<bool(const std::string&, std::string&)> TakeFlag(bool& out)
{
    // Also holds a reference to the caller's variable. The flag is only ever set to true, so
    // repeating the option changes nothing.
    return [&out](const std::string&, std::string&)
    {
        out = true;
        return true;
    };
}
