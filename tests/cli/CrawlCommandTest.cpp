// orrelwick-cli crawl run as a separate process against the fixture server and local files:
// the CSV it writes, its summary, its exit status, its errors and its handling of Ctrl-C.
#include "CliRun.h"
#include "FixtureServer.h"
#include "TestHome.h"
#include "common/Plist.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <sys/resource.h>

using namespace orel::test;

namespace {

class CrawlCommandTest : public ::testing::Test
{
protected:
    QTemporaryDir site;
    QTemporaryDir out;
    QString csv() const { return out.filePath(QStringLiteral("out.csv")); }
    QString csvText() const { return QString::fromUtf8(readFile(csv())); }
};

} // namespace

TEST_F(CrawlCommandTest, UsageAndStartErrorsExitTwoWithOneLine)
{
    writeFile(site.filePath("bad.lcsettings"), "<plist><dict><key>url</key></dict>");
    const QString u = QStringLiteral("http://127.0.0.1:1/");
    const QList<QStringList> cases = { {},
                                       { u, "--bogus" },
                                       { "ftp://127.0.0.1/x" },
                                       { "not a url at all" },
                                       { u, "http://127.0.0.1:2/" },
                                       { u, "--set", "noSuchSetting=1" },
                                       { u, "--set", "timeOut=inf" },
                                       { u, "--set", "checkImages=perhaps" },
                                       { u, "--columns", "status,colour" },
                                       { u, "--config", site.filePath("bad.lcsettings") },
                                       { u, "--config-name", "no such configuration" },
                                       { u, "--flat-csv", "/orrelwick-no-such-dir/out.csv" },
                                       { u, "--csv", site.path() },
                                       { u, "--view", "tree" },
                                       { u, "--view", "page", "--tdl", out.filePath("x.tdl") },
                                       { u, "--dot-levels", "many" },
                                       { u, "--archive", "/orrelwick-no-such-dir" } };
    for (const QStringList &args : cases) {
        const CliRun r = runCli(QStringList { "crawl" } + args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("orrelwick-cli: ")) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST_F(CrawlCommandTest, CtrlCPausesAndWritesWhatWasFound)
{
    QByteArray index;
    for (int i = 0; i < 40; ++i)
        index += "<a href=\"/slow?ms=400&amp;i=" + QByteArray::number(i) + "\">s</a>";
    writeFile(site.filePath("index.html"), index);
    orel::test::FixtureServer server(site.path());
    ASSERT_TRUE(server.isRunning());

    // A password in the start URL does not stay in the process list.
    QString start = server.url("/index.html");
    start.replace("http://", "http://me:s3cret-pw@");
    QProcess p;
    p.start(QStringLiteral(ORRELWICK_CLI_PATH),
            { "crawl", start, "--set", "followQuerystring=YES", "--set", "numberOfThreads=2",
              "--flat-csv", csv(), "--columns", "status,linkurl" });
    ASSERT_TRUE(p.waitForStarted());
    // A third slow page asked for: a slot was freed, so at least one link has its answer.
    for (int i = 0; i < 200 && server.requestLog().filter("GET /slow").size() < 3; ++i)
        QThread::msleep(50);
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p.processId()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QByteArray listed = cmdline.readAll();
    EXPECT_TRUE(listed.contains("http://me:*********@127.0.0.1")) << listed.constData();
    EXPECT_FALSE(listed.contains("s3cret")) << listed.constData();
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    const QString summary = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(summary.endsWith(" (interrupted)\n")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("of 41 links checked")) << summary.toStdString();
    EXPECT_EQ(p.exitCode(), 130); // 128 + SIGINT, as a shell reports it
    const QStringList lines = csvText().split('\r', Qt::SkipEmptyParts);
    EXPECT_GE(lines.size(), 2); // the header and what was checked so far
    EXPECT_LT(lines.size(), 42);
}

// What a crawl prints (the flat CSV on standard output, its lines ending in "\r\n", then the
// summary) and its exit status, with settings from a configuration file or a saved configuration
// by name, then --set, then the URL argument; a local path is taken from the working folder; an
// unreachable start is a bad link, not an error.
TEST_F(CrawlCommandTest, PrintsTheFlatCsvAndSummaryAndExitsOneOnBadLinks)
{
    writeFile(site.filePath("index.html"),
              "<html><head><title>Home</title></head><body><a href=\"a.html\">A page</a>"
              "<a href=\"/status/404\">Gone</a><a href=\"mailto:x@y.z\">mail</a>"
              "<a href=\"/soft404\">soft</a><img src=\"/status/410\"></body></html>");
    writeFile(site.filePath("a.html"), "<html><body><a href=\"index.html\">Home</a></body></html>");
    orel::test::FixtureServer server(site.path());
    ASSERT_TRUE(server.isRunning());
    const QString config = site.filePath("site.lcsettings");
    ASSERT_TRUE(orel::Plist::writeFile(
            config, QVariantMap { { "url", server.url("/final") }, { "checkImages", "YES" } }));
    const CliRun import = runCli({ "config", "import", config });
    ASSERT_EQ(import.exitCode, 0) << import.err.toStdString();
    const QString name = import.out.trimmed();
    ASSERT_FALSE(name.isEmpty());

    const QString index = server.url("/index.html");
    const QString header = "\"Status\",\"URL\",\"Redirected To\",\"Link Text\",\"On Page\"\r\n";
    const std::tuple<QStringList, QString, int> cases[] = {
        { { index, "--set", "numberOfThreads=1", "--flat-csv", "-", "--quiet" },
          header
                  + "\"200 no error\",\"%1/index.html\",\"\",\"Home\",\"%1/a.html\"\r\n"
                    "\"200 no error\",\"%1/a.html\",\"\",\"A page\",\"%1/index.html\"\r\n"
                    "\"404 not found\",\"%1/status/404\",\"\",\"Gone\",\"%1/index.html\"\r\n"
                    "\"200 no error\",\"%1/soft404\",\"\",\"soft\",\"%1/index.html\"\r\n"
                    "4 of 4 links checked, 1 bad",
          1 },
        { { index, "--set", "soft404Button=on", "--set", "soft404Terms=nothing here|page not found",
            "--set", "checkImages=YES", "--flat-csv", "-", "--bad-only", "--columns",
            "status,linkurl,distance,nofollow" },
          "\"Status\",\"URL\",\"Distance\",\"Nofollow\"\r\n"
          "\"404 not found\",\"%1/status/404\",\"1\",\"No\"\r\n"
          "\"404 'soft 404' < 200 no error\",\"%1/soft404\",\"1\",\"No\"\r\n"
          "\"410 gone\",\"%1/status/410\",\"1\",\"No\"\r\n"
          "5 of 5 links checked, 3 bad",
          1 },
        // The configuration's own page has no links; nothing bad: the CSV is its header alone.
        { { "--config", config, "--flat-csv", "-", "--bad-only" },
          header + "1 of 1 links checked, 0 bad",
          0 },
        { { index, "--config", config }, "5 of 5 links checked, 2 bad", 1 }, // images on
        { { index, "--config", config, "--set", "imgButton=off" },
          "4 of 4 links checked, 1 bad",
          1 },
        { { "--config-name", name }, "1 of 1 links checked, 0 bad", 0 },
        { { index, "--config-name", name }, "5 of 5 links checked, 2 bad", 1 },
        { { index, "--set", "linksLimit=2" }, "2 of 2 links checked, 0 bad", 0 },
        { { "index.html" }, "4 of 4 links checked, 2 bad", 1 }, // file:///status/404 is missing
        // A start page that cannot be fetched is a start error.
        { { "http://127.0.0.1:1/" }, "1 of 1 links checked, 1 bad", 2 },
    };
    for (const auto &[args, printed, exitCode] : cases) {
        const CliRun r = runCli(QStringList { "crawl", "-q", "--no-history" } + args, site.path());
        EXPECT_EQ(r.out, QString(printed + '\n').replace("%1", server.baseUrl()))
                << args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_EQ(r.exitCode, exitCode) << args.join(' ').toStdString();
    }
}

// A page larger than the memory left ends the crawl at once: what was found is written, one line
// on stderr says why, and the exit status is 2. The sanitizer build's allocator is told to fail
// large allocations; a plain build gets a limit on its address space.
TEST_F(CrawlCommandTest, RunningOutOfMemoryWritesWhatWasFoundAndExitsTwo)
{
#if defined(__SANITIZE_ADDRESS__)
    const qint64 pageSize = qint64(64) << 20;
    const QByteArray asan = qgetenv("ASAN_OPTIONS");
    const QString limit = QStringLiteral("ASAN_OPTIONS=%1%2allocator_may_return_null=1:"
                                         "max_allocation_size_mb=16")
                                  .arg(QString::fromLocal8Bit(asan), asan.isEmpty() ? "" : ":");
    const auto limitChild = [] {};
#else
    const qint64 pageSize = qint64(2) << 30;
    const QString limit;
    const auto limitChild = [] {
        const rlimit oneGiB { rlim_t(1) << 30, rlim_t(1) << 30 };
        ::setrlimit(RLIMIT_AS, &oneGiB);
    };
#endif
    writeFile(site.filePath("index.html"), "<a href=\"big.html\">big</a><a href=\"b.html\">b</a>");
    {
        QFile big(site.filePath("big.html")); // sparse: no disk taken
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(pageSize));
    }
    orel::test::FixtureServer nginx(orel::test::FixtureServer::Nginx, site.path());
    ASSERT_TRUE(nginx.isRunning());
    for (const QString &start : { site.filePath("index.html"), nginx.url("/index.html") }) {
        QProcess p;
        QStringList env = QProcess::systemEnvironment();
        if (!limit.isEmpty())
            env << limit;
        p.setEnvironment(env);
        p.setChildProcessModifier(limitChild);
        p.start(QStringLiteral(ORRELWICK_CLI_PATH),
                { "crawl", start, "--set", "numberOfThreads=1", "--flat-csv", csv(), "--columns",
                  "linkurl" });
        ASSERT_TRUE(p.waitForFinished(60000)) << "hangs after running out of memory";
        const QString base = start.left(start.lastIndexOf('/') + 1);
        EXPECT_EQ(p.exitCode(), 2) << start.toStdString();
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), "1 of 3 links checked, 0 bad\n");
        QStringList err =
                QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        err.removeIf([](const QString &line) { return line.startsWith("=="); }); // the sanitizer's
        EXPECT_EQ(err,
                  QStringList { "orrelwick-cli: out of memory: crawl stopped, the links found "
                                "so far are written" });
        EXPECT_EQ(csvText(),
                  QString("\"URL\"\r\"%1big.html\"\r\"%1b.html\"\r")
                          .arg(start.startsWith('/') ? "file://" + base : base));
    }
}
