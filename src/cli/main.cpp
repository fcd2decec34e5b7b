// The command-line front end: dispatches to the config, crawl, recheck and weight commands.
#include "Commands.h"

#include "common/HeapTuning.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstring>

namespace {

// A password written into a URL on the command line ("http://me:secret@host/") would show in
// every process listing for as long as a crawl runs: once Qt has copied the arguments, the
// password's characters are overwritten in place, which is what the listing reads.
void hidePasswordsInArguments(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        char *scheme = std::strstr(argv[i], "://");
        if (!scheme)
            continue;
        char *authority = scheme + 3;
        char *end = authority + std::strcspn(authority, "/?#");
        char *at = nullptr;
        for (char *c = authority; c < end; ++c) {
            if (*c == '@')
                at = c;
        }
        char *colon =
                at ? static_cast<char *>(std::memchr(authority, ':', at - authority)) : nullptr;
        if (colon)
            std::memset(colon + 1, '*', std::size_t(at - colon - 1));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    orel::tuneHeap();
    // The plain UNIX event dispatcher wakes itself once per batch of posted events where the
    // GLib one writes its wake-up descriptor for every event; a crawl posts several per page.
    // Must be chosen before the application object exists; an explicit setting wins.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orrelwick"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORRELWICK_VERSION));

    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    hidePasswordsInArguments(argc, argv);
    if (args.isEmpty() || args.first() == QLatin1String("--help")
        || args.first() == QLatin1String("-h")) {
        QTextStream(args.isEmpty() ? stderr : stdout) << orel::cli::usage();
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("--version")) {
        QTextStream(stdout) << "orrelwick-cli " << ORRELWICK_VERSION << "\n";
        return 0;
    }
    // "COMMAND --help" anywhere among the command's arguments.
    if ((args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h")))
        && !orel::cli::commandHelp(command).isNull()) {
        QTextStream(stdout) << orel::cli::commandHelp(command);
        return 0;
    }
    if (command == QLatin1String("help"))
        return orel::cli::runHelpCommand(args);
    if (command == QLatin1String("settings"))
        return orel::cli::runSettingsCommand(args);
    if (command == QLatin1String("config"))
        return orel::cli::runConfigCommand(args);
    if (command == QLatin1String("crawl"))
        return orel::cli::runCrawlCommand(args);
    if (command == QLatin1String("recheck"))
        return orel::cli::runRecheckCommand(args);
    if (command == QLatin1String("weight"))
        return orel::cli::runWeightCommand(args);
    QTextStream(stderr) << "orrelwick-cli: unknown command \"" << command
                        << "\" (try orrelwick-cli --help)\n";
    return 2;
}
