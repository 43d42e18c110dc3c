#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One option of a program: "--Name", or "--Name VALUE" / "--Name=VALUE" when Value names its value.
struct TCommandOption
{
    const char* Name;
    // How the usage calls the value ("DIR"); nullptr for an option without one.
    const char* Value;
    const char* Help;
    // Takes the option's value (empty for one without); false refuses it, with the reason as it
    // follows the option's name ("needs a whole number of 0 or more, not \"x\"").
    std::function<bool(const std::string& value, std::string& error)> Take;
};

// What a program accepts on its command line, and how its usage reads.
struct TCommandLine
{
    const char* Program;
    // The operands after the options as the usage shows them ("FOLDER [GENERATOR...]"), or "".
    const char* Operands;
    const char* Summary;
    std::vector<TCommandOption> Options;
    // Options beginning with this ("--benchmark_") belong to another reader: they are handed back
    // untouched instead of refused. Empty: none.
    std::string PassThroughPrefix;
};

// What reading the arguments came to. When Run is false the program ends at once with ExitCode,
// after writing Message: to standard output for --help (exit code 0), to standard error for a
// refused command line (exit code 2).
struct TCommandLineResult
{
    bool Run = false;
    int ExitCode = 0;
    std::string Message;
    std::vector<std::string> Operands;
    std::vector<std::string> PassedThrough;
};

// Reads args (without the program's name) in the GNU way: options may come between operands,
// "--" ends the options, a long option may be shortened while it stays unambiguous. Every
// option's Take runs in the order given.
TCommandLineResult ReadCommandLine(const TCommandLine& line, const std::vector<std::string>& args);

// Writes a result's message where it belongs and gives its exit code, for a program that ends.
int ReportCommandLine(const TCommandLineResult& result);

// The usage text --help prints.
std::string CommandUsage(const TCommandLine& line);

// A refused command line, for what only the program can judge (a wrong number of operands):
// the same message, and exit code 2, as the reader's own refusals.
TCommandLineResult RefuseCommandLine(const TCommandLine& line, const std::string& reason);

// The Take of an option whose value is kept as it is written.
std::function<bool(const std::string&, std::string&)> TakeText(std::string& out);
// The Take of an option without a value that sets a flag.
std::function<bool(const std::string&, std::string&)> TakeFlag(bool& out);
// The Take of an option whose value is a whole number from min to max, handed to store.
std::function<bool(const std::string&, std::string&)> TakeWholeNumber(int64_t min, int64_t max,
                                                                      std::function<void(int64_t)> store);
