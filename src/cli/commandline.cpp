#include "commandline.h"

#include "startup/programfolder.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace corvina::cli {

namespace {

const QString kProgram = QStringLiteral("corvina-cli");
const QString kSynopsisStart = QStringLiteral("corvina-cli [--app-folder DIR] ");
constexpr int kHelpColumn = 20;      // where an option's help starts
constexpr qsizetype kLineWidth = 80; // of a synopsis line

void Print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

bool Takes(const CliOption& option, const CliCommand& command)
{
    const std::string_view name = command.name;
    for (std::string_view c : option.commands)
        if (c == name)
            return true;
    return false;
}

QString Name(const char* text)
{
    return QString::fromUtf8(text);
}

QString Spelling(const CliOption& option)
{
    QString text = QStringLiteral("--") + Name(option.name);
    if (option.valueName)
        text += QLatin1Char(' ') + Name(option.valueName);
    return text;
}

// "  --save DIR        the help's first line\n                    its next line\n"
QString HelpRows(const QString& left, const QString& help, int indent)
{
    const QString pad(indent, QLatin1Char(' '));
    QString text = pad + left;
    const QStringList lines = help.split(QLatin1Char('\n'));
    if (text.size() >= kHelpColumn)
        text += QLatin1Char('\n') + QString(kHelpColumn, QLatin1Char(' '));
    else
        text += QString(kHelpColumn - text.size(), QLatin1Char(' '));
    text += lines.join(QLatin1Char('\n') + QString(kHelpColumn, QLatin1Char(' '))) + QLatin1Char('\n');
    return text;
}

QString Indented(const QString& text, int indent)
{
    const QString pad(indent, QLatin1Char(' '));
    return pad + text.split(QLatin1Char('\n')).join(QLatin1Char('\n') + pad) + QLatin1Char('\n');
}

// The one line of the synopsis (wrapped under the command's name when it
// is long), without "usage: ".
QString Synopsis(const CliCommand& command, qsizetype indent)
{
    QString line = kSynopsisStart + Name(command.name);
    if (*command.arguments != '\0')
        line += QLatin1Char(' ') + Name(command.arguments);
    const qsizetype wrapTo = indent + qsizetype(sizeof("corvina-cli")); // under "[--app-folder"
    qsizetype lineStart = 0;
    for (const CliOption& option : CliOptions()) {
        if (!Takes(option, command))
            continue;
        const QString part = QLatin1Char('[') + Spelling(option) + QLatin1Char(']');
        if (indent + line.size() - lineStart + 1 + part.size() > kLineWidth) {
            line += QLatin1Char('\n');
            lineStart = line.size() + indent; // the spaces below hold the indent
            line += QString(wrapTo, QLatin1Char(' '));
        } else {
            line += QLatin1Char(' ');
        }
        line += part;
    }
    return line;
}

QString OptionRows(const CliCommand& command)
{
    QString text;
    for (const CliOption& option : CliOptions())
        if (Takes(option, command))
            text += HelpRows(Spelling(option), Name(option.help), 2);
    return text;
}

QString GlobalOptionRows()
{
    return HelpRows(QStringLiteral("--app-folder DIR"),
                    QStringLiteral("program folder holding soft.dat and the extension INI\n") +
                        DefaultProgramFolderHelp(),
                    2) +
           HelpRows(QStringLiteral("--help"), QStringLiteral("show this text (after a command: the command's own)"), 2);
}

// The commands whose first word is word: one, or the verbs of a group.
std::vector<const CliCommand*> CommandsNamed(const QString& word)
{
    std::vector<const CliCommand*> found;
    for (const CliCommand& c : CliCommands()) {
        const QString name = Name(c.name);
        if (name == word || name.section(QLatin1Char(' '), 0, 0) == word)
            found.push_back(&c);
    }
    return found;
}

QString Usage(const std::vector<const CliCommand*>& commands)
{
    QString text;
    for (const CliCommand* c : commands)
        text += (text.isEmpty() ? QStringLiteral("usage: ") : QStringLiteral("       ")) + Synopsis(*c, 7) +
                QLatin1Char('\n');
    return text;
}

int UsageError(const QString& why, const QString& usage)
{
    Print(stderr, QStringLiteral("corvina-cli: ") + why + QLatin1Char('\n') + usage);
    return kExitUsage;
}

// The command's own part of the line (after its name), read by its rows of
// the option table.
std::variant<int, CommandLine> ReadCommand(const CliCommand& command, const QStringList& rest)
{
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    QStringList names;
    for (const CliOption& option : CliOptions()) {
        if (!Takes(option, command))
            continue;
        Q_ASSERT(!names.contains(Name(option.name))); // one row per option and command
        names << Name(option.name);
        parser.addOption(option.valueName ? QCommandLineOption(names.back(), QString(), Name(option.valueName))
                                          : QCommandLineOption(names.back()));
    }
    const QString usage = Usage({&command});
    if (!parser.parse(QStringList{kProgram} + rest))
        return UsageError(parser.errorText(), usage);

    QHash<QString, QStringList> values;
    for (const QString& name : names) {
        if (!parser.isSet(name))
            continue;
        QStringList given = parser.values(name);
        values.insert(name, given.isEmpty() ? QStringList{QString()} : given);
    }
    const QStringList expected = Name(command.arguments).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() < expected.size())
        return UsageError(QStringLiteral("no ") + expected[arguments.size()].toLower(), usage);
    if (arguments.size() > expected.size())
        return UsageError(QStringLiteral("unexpected ") + arguments[expected.size()], usage);
    return CommandLine(command, std::move(values), arguments);
}

QString OrList(const QStringList& words)
{
    if (words.size() < 2)
        return words.join(QString());
    return words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + words.back();
}

} // namespace

CommandLine::CommandLine(const CliCommand& command, QHash<QString, QStringList> values, QStringList arguments)
    : m_command(&command), m_values(std::move(values)), m_arguments(std::move(arguments))
{
}

bool CommandLine::isSet(const char* option) const
{
    return m_values.contains(QString::fromUtf8(option));
}

QString CommandLine::value(const char* option) const
{
    const QStringList values = m_values.value(QString::fromUtf8(option));
    return values.isEmpty() ? QString() : values.back();
}

QString CommandLine::argument(int index) const
{
    return m_arguments.value(index);
}

int CommandLine::usageError(const QString& why) const
{
    return UsageError(why, Usage({m_command}));
}

QString CommandUsage(const CliCommand& command)
{
    return Usage({&command}) + Indented(Name(command.help), 2) + OptionRows(command);
}

QString UsageText()
{
    std::vector<const CliCommand*> all;
    for (const CliCommand& c : CliCommands())
        all.push_back(&c);
    QString text = Usage(all) + QLatin1Char('\n') + GlobalOptionRows() +
                   QStringLiteral("Every option with a value may also be written --option=VALUE.\n");
    for (const CliCommand& c : CliCommands()) {
        QString head = Name(c.name);
        if (*c.arguments != '\0')
            head += QLatin1Char(' ') + Name(c.arguments);
        text += QLatin1Char('\n') + head + QLatin1Char('\n') + Indented(Name(c.help), 2) + OptionRows(c);
    }
    text += QStringLiteral("\n"
                           "Files changed or deleted by hand are the user's: a saved picture whose file\n"
                           "has another size, is a symbolic link, or (found by status --verify) holds\n"
                           "other bytes is changed (已修改) and no run overwrites it; download --repair\n"
                           "fetches it again and keeps the changed file as \"name (修改前).ext\". A saved\n"
                           "picture whose file is gone is deleted (已删除): watch run leaves it deleted,\n"
                           "download --missing fetches it again.\n");
    text += QStringLiteral("\n"
                           "Exit status: 0 the run completed without a message, 1 a message was shown or\n"
                           "a page could not be read, 2 usage error, 3 some pictures failed to download,\n"
                           "4 the album ledger printed a notice (it could not be used as asked, or could\n"
                           "not record some pictures: they are saved, and --missing fetches them again),\n"
                           "5 the login lapsed (download, watch run: an album read before, or any once\n"
                           "the stored login expired, asks for the login again: \"登录已失效\"; log in with\n"
                           "corvina-cli login and run again), 6 no watched member could be read at all\n"
                           "(network, proxy, service),\n"
                           "130 or 143 stopped by Ctrl-C or SIGTERM (the run stops, no part file stays).\n");
    return text;
}

std::variant<int, CommandToRun> ReadCommandLine(const QStringList& arguments)
{
    // The options before the command; everything from the command on is
    // the command's.
    QCommandLineParser global;
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption appFolderOption(QStringLiteral("app-folder"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption helpOption(QStringLiteral("help"));
    global.addOption(appFolderOption);
    global.addOption(helpOption);
    if (!global.parse(QStringList{kProgram} + arguments))
        return UsageError(global.errorText(), UsageText());
    if (global.isSet(helpOption)) {
        Print(stdout, UsageText());
        return kExitDone;
    }
    const QString appFolder = global.value(appFolderOption);
    if (global.isSet(appFolderOption) && !QFileInfo(appFolder).isDir())
        return UsageError(QStringLiteral("no such folder: ") + appFolder, UsageText());
    QStringList rest = global.positionalArguments();
    if (rest.isEmpty())
        return UsageError(QStringLiteral("no command"), UsageText());

    const QString word = rest.takeFirst();
    std::vector<const CliCommand*> named = CommandsNamed(word);
    if (named.empty())
        return UsageError(QStringLiteral("unknown command ") + word, UsageText());
    const CliCommand* command = named.front();
    if (Name(command->name) != word) {
        // A group: the verb comes next.
        QStringList verbs;
        for (const CliCommand* c : named)
            verbs << Name(c->name).section(QLatin1Char(' '), 1);
        if (rest.isEmpty() || rest.front() == QLatin1String("--help")) {
            if (!rest.isEmpty()) {
                Print(stdout, Usage(named));
                return kExitDone;
            }
            return UsageError(word + QStringLiteral(" needs ") + OrList(verbs), Usage(named));
        }
        const qsizetype verb = verbs.indexOf(rest.front());
        if (verb < 0)
            return UsageError(QStringLiteral("unknown %1 command %2").arg(word, rest.front()), Usage(named));
        command = named[std::size_t(verb)];
        rest.removeFirst();
    }
    // A command's help is shown whatever else its line holds.
    if (rest.contains(QLatin1String("--help"))) {
        Print(stdout, CommandUsage(*command));
        return kExitDone;
    }
    std::variant<int, CommandLine> line = ReadCommand(*command, rest);
    if (const int* status = std::get_if<int>(&line))
        return *status;
    return CommandToRun{appFolder, std::move(std::get<CommandLine>(line))};
}

} // namespace corvina::cli
