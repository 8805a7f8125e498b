#pragma once

// The command line of corvina-cli, read from one table (commandtable.cpp):
// every command, every option and every usage text come from there, and
// every mistake on the line ends the same way (the reason, the command's
// usage, exit status 2). Qt's QCommandLineParser reads the line, so each
// option with a value is written "--save DIR" or "--save=DIR" alike.

#include "cliapp.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <span>
#include <string_view>
#include <variant>

namespace corvina::cli {

class CommandLine;

// One row of the option table: an option as one or more commands take it.
// The same name may have a row per meaning (for example --save of status,
// which only looks, and of download, which saves).
struct CliOption {
    const char* name;      // "save": --save DIR or --save=DIR
    const char* valueName; // "DIR" in the usage text; nullptr for a switch
    const char* help;      // lines separated by '\n', without indentation
    // The commands that take it, by their names in the command table
    // ("download", "watch add").
    std::initializer_list<std::string_view> commands;
};

// One row of the command table. A name of two words ("watch add") is a verb
// of a command group ("watch"): the group's commands share the first word.
struct CliCommand {
    const char* name;
    // Positional arguments, every one required, space-separated ("ADDRESS");
    // "" for none.
    const char* arguments;
    const char* help; // lines separated by '\n', without indentation
    int (*run)(const CliContext& context, const CommandLine& line);
};

// The tables, in the order --help lists them (commandtable.cpp).
std::span<const CliCommand> CliCommands();
std::span<const CliOption> CliOptions();

// A command's line once it has been read: its options and positional
// arguments as given, nothing yet checked beyond their presence.
class CommandLine {
public:
    CommandLine(const CliCommand& command, QHash<QString, QStringList> values, QStringList arguments);

    const CliCommand& command() const { return *m_command; }
    // Whether the option (a name of the option table taken by this command)
    // was given.
    bool isSet(const char* option) const;
    // Its last value; empty when it was not given.
    QString value(const char* option) const;
    // The positional argument in the place CliCommand::arguments names.
    QString argument(int index) const;

    // The reason on standard error, then the command's usage; returns the
    // status of a usage error. For mistakes only a command can see (a value
    // of the wrong form, a file that is not there).
    int usageError(const QString& why) const;

private:
    const CliCommand* m_command;
    QHash<QString, QStringList> m_values; // option name -> every value given (a switch: one empty value)
    QStringList m_arguments;
};

// What main does with the line: a status to end with at once (the help was
// printed: 0; a usage error was printed: 2), or the command to run in the
// program folder named (empty: the default one).
struct CommandToRun {
    QString appFolder;
    CommandLine line;
};
std::variant<int, CommandToRun> ReadCommandLine(const QStringList& arguments);

// The usage text of one command (the line of its synopsis, its help and its
// options), and the whole --help text.
QString CommandUsage(const CliCommand& command);
QString UsageText();

} // namespace corvina::cli
