// Whole crawls through the real transfer layer: local file sites, the fixture HTTP server, the
// scheduler's slots and delay, pause and continue, the end of a run and its totals.
#include "HubTestSupport.h"

#include "FixtureServer.h"
#include "common/UserDefaults.h"

#include <QMetaEnum>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace orel;
using orel::test::HubTest;
using orel::test::writeFile;

namespace {

double total(const char *key)
{
    return UserDefaults::doubleValue(QLatin1String(key));
}

} // namespace

TEST_F(HubTest, CrawlsALocalSiteBreadthFirstThenRechecksOneLink)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    writeFile(root + "/index.html",
              "<html><head><title>Home</title></head><body><a href=\"a.html\">A</a>"
              "<a href=\"sub/b.html\">B</a><a href=\"missing.html\">M</a>"
              "<a href=\"mailto:me@site.test\">mail</a></body></html>");
    writeFile(root + "/a.html",
              "<a href=\"index.html\">home</a><a href=\"sub/b.html\">B</a>"
              "<a href=\"gone.html\">G</a>");
    writeFile(root + "/sub/b.html",
              "<a href=\"../a.html\">A</a><a href=\"../index.html\">home</a>");
    controls.numberOfThreads = 1; // a fixed order of reading, so a fixed order of pages
    ASSERT_TRUE(crawl(root + "/index.html")); // a plain path becomes a file URL
    const QString site = "file://" + root + "/";
    QStringList found;
    for (int i = 0; i < hub->recordCount(); ++i)
        found << hub->recordAt(i)->getLinkUrl().remove(site) + ": " + hub->recordAt(i)->getStatus();
    const QString fine = QStringLiteral(": 200 no error (not http)");
    EXPECT_EQ(found,
              (QStringList { "index.html" + fine, "a.html" + fine, "sub/b.html" + fine,
                             "missing.html: file doesnt exist", "gone.html: file doesnt exist" }));
    EXPECT_EQ(hub->summaryText(), QStringLiteral("5 of 5 links checked, 2 bad"));
    EXPECT_EQ(hub->getFollowWhitelistArray().last(), root); // the directory limit

    // Checking one link again takes it off the count until its answer is in; a link that was bad
    // and is good now leaves the bad collection. The crawl's state does not change.
    QSignalSpy texts(hub.get(), &LinkCheckerHub::countTextChanged);
    QSignalSpy counts(hub.get(), &LinkCheckerHub::countChanged);
    QSignalSpy states(hub.get(), &LinkCheckerHub::stateChanged);
    QSignalSpy finished(hub.get(), &LinkCheckerHub::crawlFinishedSignal);
    hub->setCurrentItem(byUrl(site + "a.html"));
    hub->reCheckCurrentItem();
    EXPECT_EQ(hub->countText(), QStringLiteral("4 of 5 links checked, 2 bad"));
    ASSERT_TRUE(counts.wait(5000));
    EXPECT_EQ(hub->countText(), QStringLiteral("5 of 5 links checked, 2 bad"));

    writeFile(root + "/missing.html", "<p>here now</p>");
    LinkCheckerUrl *missing = byUrl(site + "missing.html");
    hub->setCurrentItem(missing);
    hub->reCheckCurrentItem();
    EXPECT_EQ(hub->countText(), QStringLiteral("4 of 5 links checked, 2 bad"));
    ASSERT_TRUE(counts.wait(5000));
    EXPECT_EQ(missing->getStatus(), QStringLiteral("200 no error (not http)"));
    EXPECT_FALSE(missing->isInBadCollection());
    EXPECT_EQ(hub->getNumberDone(), 5);
    EXPECT_EQ(hub->countBadCollection(), 1);
    EXPECT_EQ(texts.size(), 4); // at each start and at each answer
    EXPECT_EQ(counts.size(), 2);
    EXPECT_EQ(counts.last().mid(0, 2), (QVariantList { 5, 5 }));
    EXPECT_EQ(states.size() + finished.size(), 0);
}

TEST_F(HubTest, CrawlsAnHttpSiteThenRechecksOnlyTheBadLinks)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/index.html",
              "<a href=\"/page.html\">page</a><a href=\"/status/404\">nf</a>"
              "<a href=\"/status/301\">moved</a><a href=\"/redirect/to?url=/x\">cut</a>"
              "<a href=\"/type/pdf\">pdf</a><a href=\"http://127.0.0.1:1/refused\">refused</a>"
              "<a href=\"/junk.html\">junk</a>");
    writeFile(dir.path() + "/page.html", "<html><body><a href=\"/\">home</a></body></html>");
    writeFile(dir.path() + "/junk.html", QByteArray("\0\x9f<\xff\x01", 5).repeated(800)); // binary
    test::FixtureServer server(dir.path());
    ASSERT_TRUE(server.isRunning());
    controls.numberOfThreads = 4;
    ASSERT_TRUE(crawl(server.url("/index.html")));
    // The redirected link's record is found where it ended; the query is trimmed, so no target
    // is left; binary garbage is read like any page. The refused link is the third bad one.
    QStringList seen;
    for (const char *path : { "/final", "/redirect/to", "/junk.html" }) {
        const LinkCheckerUrl *r = byUrl(server.url(path));
        seen << (r ? r->getLinkUrl().remove(server.baseUrl()) + " " + r->getStatus()
                   : QString(path));
    }
    EXPECT_EQ(seen,
              (QStringList { "/status/301 200 no error < 301 moved permanently",
                             "/redirect/to redirection to nowhere", "/junk.html 200 no error" }));
    EXPECT_EQ(hub->summaryText(), QStringLiteral("9 of 9 links checked, 3 bad")); // "/" is new
    EXPECT_EQ(server.requestLog().count(QStringLiteral("GET /page.html")), 1);

    server.clearRequestLog();
    hub->reCheckBadItems();
    EXPECT_TRUE(hub->isRechecking());
    ASSERT_TRUE(runToEnd(10000));
    QStringList fetched = server.requestLog();
    fetched.sort();
    EXPECT_EQ(fetched, (QStringList { "GET /redirect/to", "GET /status/404" }));
    EXPECT_EQ(hub->recordCount(), 9); // a re-check reads no page, so finds no new link
    EXPECT_EQ(hub->countBadCollection(), 3);
}

// The start record takes a slot at once; one pass then fills the free slots, each start held
// back by the delay when there is one.
TEST_F(HubTest, SlotsAndDelayBoundTheFetchesInFlight)
{
    const std::tuple<int, double, int> cases[] = { { 4, 0, 4 }, { 0, 0, 1 }, { 3, 0.4, 3 } };
    for (const auto &[slots, delay, inFlight] : cases) {
        controls.numberOfThreads = slots;
        controls.delayField = delay;
        start(QStringLiteral("file:///orrelwick-no-such-dir/start.html"));
        for (int i = 0; i < 10; ++i) // missing local files: each fetch ends at once, as bad
            addPage(QStringLiteral("file:///orrelwick-no-such-dir/%1.html").arg(i));
        EXPECT_EQ(hub->getNumberOfThreadsDetached(), 1) << slots;
        EXPECT_EQ(hub->pendingStarts(), 0) << slots;
        hub->getNextUrlToCrawl();
        EXPECT_EQ(hub->getNumberOfThreadsDetached(), inFlight) << slots;
        EXPECT_EQ(hub->pendingStarts(), inFlight - 1) << slots;
        if (delay > 0) {
            spin(150);
            EXPECT_TRUE(hub->recordAt(1)->getStatus().isEmpty());
            EXPECT_TRUE(hub->recordAt(2)->getStatus().isEmpty());
        }
        EXPECT_TRUE(runToEnd(10000)) << slots;
        EXPECT_EQ(hub->getNumberDone(), 11) << slots;
        EXPECT_EQ(hub->getBadCollectionCount(), 11) << slots;
    }
}

// A pause abandons the fetches in flight, a continue fetches what has no answer yet, and the
// signals a window follows come in this order, each run of running-state signals as one.
TEST_F(HubTest, PauseAndContinueLoseNothingAndSignalInOrder)
{
    QTemporaryDir dir;
    QByteArray index;
    for (int i = 0; i < 12; ++i)
        index += "<a href=\"/slow?ms=300&n=" + QByteArray::number(i) + "\">s</a>";
    writeFile(dir.path() + "/index.html", index);
    test::FixtureServer server(dir.path());
    ASSERT_TRUE(server.isRunning());
    controls.numberOfThreads = 4;
    controls.qsButton = CheckState::Off; // the queries tell the slow pages apart
    newHub();
    QStringList events;
    QObject watcher;
    // The running state is announced again each time the end is near but fetches are in flight.
    const auto note = [&](const QString &event) {
        if (event != "willContinue" || events.isEmpty() || events.last() != event)
            events << event;
    };
    const auto on = [&](auto signal, auto slot) {
        QObject::connect(hub.get(), signal, &watcher, slot);
    };
    on(&LinkCheckerHub::stateChanged, [&](LinkCheckerHub::State s) {
        note(QMetaEnum::fromType<LinkCheckerHub::State>().valueToKey(int(s)));
    });
    on(&LinkCheckerHub::crawlWillContinue, [&] { note("willContinue"); });
    on(&LinkCheckerHub::crawlDidStop, [&] { note("didStop"); });
    on(&LinkCheckerHub::reportRequested, [&] { note("report"); });
    on(&LinkCheckerHub::crawlFinishedSignal,
       [&](const QString &text) { note("finished: " + text); });
    QSignalSpy urls(hub.get(), &LinkCheckerHub::startUrlChanged);
    QSignalSpy added(hub.get(), &LinkCheckerHub::recordAdded);
    QSignalSpy counts(hub.get(), &LinkCheckerHub::countChanged);
    QSignalSpy texts(hub.get(), &LinkCheckerHub::countTextChanged);
    QSignalSpy finished(hub.get(), &LinkCheckerHub::crawlFinishedSignal);

    start(server.url("/index.html"), false);
    while (added.size() < 13 && added.wait(2000)) { }
    ASSERT_EQ(hub->recordCount(), 13);
    spin(100); // some slow fetches are in flight now
    hub->stop();
    EXPECT_EQ(hub->getNumberOfThreadsDetached(), 0);
    EXPECT_LT(hub->getNumberDone(), 13);
    EXPECT_FALSE(counts.wait(400)); // abandoned fetches must not come back

    hub->go(QStringLiteral("Continue"));
    ASSERT_TRUE(finished.wait(20000));
    const QString summary = QStringLiteral("13 of 13 links checked, 0 bad");
    spin(300); // nothing comes after the finish
    EXPECT_EQ(events,
              (QStringList { "Running", "willContinue", "Paused", "didStop", "report", "Running",
                             "willContinue", "Paused", "didStop", "Finished", "report",
                             "finished: " + summary }));
    EXPECT_EQ(urls, (QList<QVariantList> { { server.url("/index.html") } }));
    ASSERT_EQ(added.size(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(added.at(i).at(0).value<LinkCheckerUrl *>(), hub->recordAt(i)) << i;
    EXPECT_EQ(counts.first(), (QVariantList { 0, 1, 0 }));
    EXPECT_EQ(counts.last(), (QVariantList { 13, 13, 0 }));
    for (qsizetype i = 1; i < counts.size(); ++i)
        EXPECT_LE(counts.at(i - 1).at(0).toInt(), counts.at(i).at(0).toInt()) << i;
    EXPECT_EQ(texts.first().at(0).toString(), QStringLiteral("0 of 0 links checked"));
    EXPECT_EQ(texts.last().at(0).toString(), summary);
}

// The end-of-run sweep counts from a fetch's last bytes, as the fetch's own time-out does: an
// answer still arriving when another fetch ends is left to finish.
TEST_F(HubTest, EndOfRunSweepSparesAFetchStillReceiving)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/index.html",
              "<a href=\"/slowheaders?n=10&ms=150\">long</a>"
              "<a href=\"/slowheaders?n=5&ms=150\">short</a>");
    test::FixtureServer server(dir.path());
    ASSERT_TRUE(server.isRunning());
    controls.numberOfThreads = 4;
    controls.qsButton = CheckState::Off; // the queries tell the pages apart
    controls.timeoutField = 0.3; // the sweep takes what was unanswered for 0.6 s
    ASSERT_TRUE(crawl(server.url("/index.html")));
    for (const char *path : { "/slowheaders?n=10&ms=150", "/slowheaders?n=5&ms=150" }) {
        LinkCheckerUrl *r = byUrl(server.url(path));
        EXPECT_EQ(r ? r->getStatus() : QStringLiteral("<no record>"), "200 no error") << path;
    }
}

TEST_F(HubTest, EndOfRunTotalsAndAlerts)
{
    UserDefaults::setValue(QLatin1String(DefaultsKey::TotalLinks), 99999.0);
    UserDefaults::setValue(QLatin1String(DefaultsKey::TotalBadLinks), 5.0);
    UserDefaults::setValue(QLatin1String(DefaultsKey::TotalWhenLastCongratulated), 0.0);
    controls.alertOnFinishButton = CheckState::On;
    ASSERT_TRUE(crawl(QStringLiteral("file:///orrelwick-no-such-dir/start.html")));
    ASSERT_EQ(test::dialogs().countCalls(QStringLiteral("alert")), 1);
    EXPECT_EQ(test::dialogs().calls.last().title + ": " + test::dialogs().calls.last().text,
              "Orrelwick finished: 1 of 1 links checked, 1 bad");
    // 100000 is not more than 100000: no congratulation yet.
    EXPECT_DOUBLE_EQ(total(DefaultsKey::TotalLinks), 100000.0);
    EXPECT_DOUBLE_EQ(total(DefaultsKey::TotalBadLinks), 6.0);
    // A finished run answers at once and adds nothing again.
    EXPECT_TRUE(hub->isFinished());
    EXPECT_DOUBLE_EQ(total(DefaultsKey::TotalLinks), 100000.0);

    controls.alertOnFinishButton = CheckState::Off;
    test::resetDialogs();
    test::dialogs().alertAnswers.enqueue(1); // "Visit Brantholm"
    ASSERT_TRUE(crawl(QStringLiteral("file:///orrelwick-no-such-dir/start.html")));
    ASSERT_EQ(test::dialogs().countCalls(QStringLiteral("alert")), 1);
    const auto &congratulation = test::dialogs().calls.first();
    EXPECT_TRUE(QString(congratulation.title + ": " + congratulation.text)
                        .startsWith("Congratulations!: Congratulations, you have now used "
                                    "Orrelwick to check 100001 links and find 7 bad links."));
    EXPECT_EQ(test::dialogs().openedUrls.size(), 1);
    EXPECT_DOUBLE_EQ(total(DefaultsKey::TotalWhenLastCongratulated), 100001.0);
}

// What a served page's bytes become in the records: link texts and titles.
TEST_F(HubTest, ServedPagesGiveTheirLinksTextsAndTitles)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/index.html",
              "<html><head><title>Home</title></head><body>"
              "<a zref=\"/cms/abc\">zref link</a><a href=\"latin.html\">Latin</a>"
              "<a href=\"../../above.html\">above</a><a href=\"sub/../../x/../above.html\">a2</a>"
              "</body></html>");
    writeFile(dir.path() + "/above.html", "<p>the root's own file</p>");
    // A page in Windows-1252, as many pages labelled ISO Latin 1 are.
    writeFile(dir.path() + "/latin.html",
              "<html><head><title>Caf\xe9 \x96 Don\x92t</title></head><body>"
              "<a href=\"next.html\">\x93Quoted\x94 \x80\x81</a></body></html>");
    writeFile(dir.path() + "/next.html", "<p>end</p>");
    test::FixtureServer server(dir.path());
    ASSERT_TRUE(server.isRunning());
    ASSERT_TRUE(crawl(server.url("/index.html")));
    QStringList zrefTexts;
    for (int i = 0; i < hub->recordCount(); ++i) {
        if (hub->recordAt(i)->getStatus() == QStringLiteral("MCMS zref"))
            zrefTexts << hub->recordAt(i)->getLinkText();
    }
    EXPECT_EQ(zrefTexts.join("|").toStdString(), "zref link");

    LinkCheckerUrl *latin = byUrl(server.url("/latin.html"));
    LinkCheckerUrl *next = byUrl(server.url("/next.html"));
    ASSERT_TRUE(latin && next);
    EXPECT_EQ(latin->getLinkPageTitle(), QString::fromUtf16(u"Caf\u00e9 \u2013 Don\u2019t"));
    EXPECT_EQ(next->getLinkText(), QString::fromUtf16(u"\u201cQuoted\u201d \u20ac\u0081"));
    EXPECT_EQ(next->getOnPageNameArray(), QStringList { latin->getLinkPageTitle() });

    // Links that climb above the root keep their ".." and are never fetched.
    for (const char *path : { "/../../above.html", "/../above.html" }) {
        LinkCheckerUrl *above = byUrl(server.url(path));
        EXPECT_EQ(above ? above->getStatus() : QStringLiteral("<no record>"),
                  QStringLiteral("badly formed url"))
                << path;
    }
    EXPECT_FALSE(byUrl(server.url("/above.html")));
    EXPECT_EQ(server.requestLog().filter(QStringLiteral("above")), QStringList());
}

TEST_F(HubTest, StartUrlsThatCannotBeFetchedStillEnd)
{
    for (const char *url : { "http://127.0.0.1:1/", "http://127.0.0.1:1/a/../../x.html",
                             "file:///orrelwick-no-such-dir/", "127.0.0.1:1" }) {
        start(QString::fromUtf8(url));
        ASSERT_TRUE(runToEnd(15000)) << url;
        EXPECT_EQ(hub->recordCount(), 1) << url;
        EXPECT_FALSE(hub->recordAt(0)->getStatus().isEmpty()) << url;
        EXPECT_EQ(hub->getBadCollectionCount(), 1) << url;
    }
    EXPECT_EQ(controls.urlField, QStringLiteral("http://127.0.0.1:1"));
}

TEST_F(HubTest, DirectoryLimitSinglePageAndMemoryStop)
{
    start(QStringLiteral("http://127.0.0.1:1/dir/page.html"));
    EXPECT_EQ(hub->countText(), QStringLiteral("0 of 0 links checked"));
    // The host ends before the port, so the port stays in the folder term.
    EXPECT_EQ(hub->getFollowWhitelistArray() + hub->getDomains(),
              (QStringList { ":1/dir", "127.0.0.1" }));
    controls.plainTextMode = CheckState::On;
    hub->go();
    EXPECT_TRUE(hub->getFollowWhitelistArray().isEmpty());
    EXPECT_TRUE(hub->isSinglePage());

    hub->emergencyMemoryStop();
    hub->emergencyMemoryStop();
    spin(0); // the alert comes from the event loop
    EXPECT_EQ(test::dialogs().countCalls(QStringLiteral("alert")), 1);
    EXPECT_EQ(hub->state(), LinkCheckerHub::State::Paused);
    EXPECT_TRUE(hub->stopPressed());
}

// On the default port the folder limit of a start in a dotted folder under the root is "", which
// every URL holds: the crawl goes on past the start page.
TEST_F(HubTest, StartInADottedFolderOnTheDefaultPortReadsOn)
{
    if (!test::FixtureServer::canBind(80))
        GTEST_SKIP() << "cannot listen on 127.0.0.1:80 (needs root); the default-port case is "
                        "covered only by the folder-limit unit test here";
    QTemporaryDir dir;
    writeFile(dir.path() + "/v1.2/index.html", "<a href=\"a.html\">A</a>");
    writeFile(dir.path() + "/v1.2/a.html", "<a href=\"b.html\">B</a>");
    writeFile(dir.path() + "/v1.2/b.html", "<p>end</p>");
    test::FixtureServer server(test::FixtureServer::Plain, dir.path(), 80);
    ASSERT_TRUE(server.isRunning());
    ASSERT_TRUE(crawl(QStringLiteral("http://127.0.0.1/v1.2/")));
    EXPECT_EQ(hub->getFollowWhitelistArray(), QStringList { QString() });
    EXPECT_EQ(hub->summaryText(), QStringLiteral("3 of 3 links checked, 0 bad"));
    EXPECT_TRUE(server.requestLog().contains(QStringLiteral("GET /v1.2/b.html")));
}

// A user name and password in the start URL reach the site's own pages, and no other server, no
// export column but the link's own URL, no log line.
TEST_F(HubTest, UserInfoStaysWithTheLinksOwnUrl)
{
    test::FixtureServer external(test::FixtureServer::Plain, QString(), 0,
                                 { QStringLiteral("--log-referer") });
    ASSERT_TRUE(external.isRunning());
    QTemporaryDir dir;
    writeFile(dir.path() + "/index.html",
              "<a href=\"a.html\">A</a><a href=\"" + external.url("/final").toUtf8()
                      + "\">out</a><a href=\"/redirect/to?url=" + external.url("/").toUtf8()
                      + "\">hop</a>");
    writeFile(dir.path() + "/a.html", "<p>a</p>");
    test::FixtureServer site(test::FixtureServer::Plain, dir.path(), 0,
                             { QStringLiteral("--log-referer") });
    ASSERT_TRUE(site.isRunning());
    controls.qsButton = CheckState::Off; // the redirect's target is in its query
    test::LogCapture logged;
    const QString secret = QStringLiteral("http://bob:Passw0rd@127.0.0.1:%1").arg(site.port());
    ASSERT_TRUE(crawl(secret + "/index.html"));
    EXPECT_EQ(hub->summaryText(), QStringLiteral("4 of 4 links checked, 0 bad"));

    const QString page = site.url("/index.html");
    QStringList seen = external.requestLog();
    seen.sort();
    EXPECT_EQ(seen, (QStringList { "GET / Referer: " + page, "GET /final Referer: " + page }));
    EXPECT_TRUE(site.requestLog().contains("GET /a.html Referer: " + page));
    EXPECT_EQ(hub->flatCSV({ "linkurl", "onpageurl" }, false).split('\r').at(1),
              QString("\"%1/a.html\",\"%2\"").arg(secret, page));
    EXPECT_EQ(hub->csvText().count("Passw0rd"), 3); // the URLs of the three internal links
    for (const QString &line : logged.lines)
        EXPECT_FALSE(line.contains("Passw0rd")) << line.toStdString();
}
