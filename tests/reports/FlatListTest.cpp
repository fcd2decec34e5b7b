// The flat list over records made by hand: the exact export texts, the large-export question,
// failed writes, the text sort, the columns and the background build's stale results.
#include "TestHome.h"

#include "common/SettingsControls.h"
#include "common/UserDefaults.h"
#include "links/LinkCheckerUrl.h"
#include "reports/LinkResults.h"
#include "reports/OrelReportDataSource.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>

using namespace orel;

namespace {

// One appearance of a link: the page, the link text there and its nofollow mark.
struct Occurrence
{
    const char *page;
    const char *text;
    bool nofollow = false;
};

// Results made by hand: records with chosen statuses and occurrences, without a crawl.
class FakeResults : public LinkResults
{
public:
    bhDataSource records;
    bool atRest = true; // paused or finished

    ~FakeResults() override { resultsWillChange(ResultsChange::Discard); }

    bhDataSource &linkSource() override { return records; }
    const bhDataSource &linkSource() const override { return records; }
    int badCollectionCount() const override { return 0; }
    int countBadCollection() override { return 0; }
    bool childrenShown() const override { return atRest; }
    const PageIndex *pageIndex() const override { return nullptr; }
    LinkCheckerUrl *getLinkCheckerUrlWithUrl(const QString &) const override { return nullptr; }

    // A record without an owner, kept by records. A record given no nofollow marks has none.
    LinkCheckerUrl *add(const char *url, const char *status, std::initializer_list<Occurrence> on,
                        int distance = 1, const char *redirect = nullptr, bool marks = true)
    {
        auto record = std::make_unique<LinkCheckerUrl>(nullptr);
        record->setLinkUrl(QString::fromUtf8(url), false);
        record->setStatus(QString::fromUtf8(status));
        if (redirect)
            record->setRedir(QString::fromUtf8(redirect));
        record->setDistanceFromHome(distance);
        for (const Occurrence &o : on) {
            record->addOnPageUrl(QString::fromUtf8(o.page));
            record->addOnPageLinkText(QString::fromUtf8(o.text));
            if (marks)
                record->addNofollow(o.nofollow);
        }
        LinkCheckerUrl *added = record.get();
        records.add(std::move(record));
        return added;
    }
};

class FlatListTest : public ::testing::Test
{
protected:
    SettingsControls controls;
    FakeResults results;
    std::unique_ptr<OrelReportDataSource> flat = std::make_unique<OrelReportDataSource>(&controls);

    void SetUp() override
    {
        test::resetDialogs();
        controls.setDefaults();
    }
    void TearDown() override { test::wipeHome(); } // the saved column boxes

    // Two pages of one site: a good link, a broken one found twice (once marked nofollow, with
    // a quote in its text) and a redirected one whose target carries a password.
    void smallSite()
    {
        results.add("http://site.test/a.html", "200 OK", { { "http://site.test/", "Alpha" } });
        results.add("http://site.test/gone", "404 Not Found",
                    { { "http://site.test/", "gone \"quoted\"", true },
                      { "http://site.test/a.html", "Gone again" } });
        results.add("http://other.test/old", "200 OK", { { "http://site.test/a.html", "Moved" } },
                    2, "http://user:secret@other.test/new", false);
        flat->addColumnWithTitle(QStringLiteral("Nofollow"));
        flat->doReport(results);
    }

    // What each column of the rows shows, one line per row.
    QStringList shownRows(const char *field)
    {
        QStringList out;
        for (int r = 0; r < flat->numberOfRows(); ++r)
            out << flat->rowAt(r)->getFieldByName(QLatin1String(field));
        return out;
    }
};

// A row of the HTML export from its six values: the link and its redirect become anchors, and
// the page an anchor of its own form.
QString htmlRow(bool shaded, QStringList cells)
{
    for (int i : { 1, 2 })
        cells[i] = QStringLiteral("<a href=\"%1\" target=\"_blank\">%1</a>").arg(cells[i]);
    cells[4] = QStringLiteral("<a href = \"%1\" target=\"_blank\">%1</a>").arg(cells[4]);
    const QString td = shaded ? "<td style = background:#f0f0ff >" : "<td >";
    return "<tr>" + td + cells.join("</td>" + td) + "</td></tr>";
}

} // namespace

// CSV and TDL differ only in the separator; values are quoted but not escaped, the password of a
// redirect is left out, and a record with fewer nofollow marks than pages reads "No". The HTML
// page has anchors for the link, its redirect and the row's own page (a link found on two pages
// shows one page in each of its rows); every second row is shaded.
TEST_F(FlatListTest, ExportTextsOfTheShownRows)
{
    smallSite();
    const QString csv = QStringLiteral(
            "\"Status\",\"URL\",\"Redirected To\",\"Link Text\",\"On Page\",\"Nofollow\"\r"
            "\"200 OK\",\"http://site.test/a.html\",\"\",\"Alpha\",\"http://site.test/\",\"No\"\r"
            "\"404 Not Found\",\"http://site.test/gone\",\"\",\"gone \"quoted\"\","
            "\"http://site.test/\",\"Yes\"\r"
            "\"404 Not Found\",\"http://site.test/gone\",\"\",\"Gone again\","
            "\"http://site.test/a.html\",\"No\"\r"
            "\"200 OK\",\"http://other.test/old\",\"http://other.test/new\",\"Moved\","
            "\"http://site.test/a.html\",\"No\"\r");
    EXPECT_EQ(flat->flatCSVText(), csv);
    EXPECT_EQ(flat->flatTDLText(), QString(csv).replace(QStringLiteral("\",\""), "\"\t\""));

    QString html =
            QStringLiteral("<html><head><title>Data Export from Kestovan</title><body>"
                           "<style> table{padding:2px;margin:2px;border:none; font-family:"
                           "monospace;text-align:left} th{background:#eee;} td{height:1em;"
                           "white-space:nowrap;overflow:hidden;} td.alt{background:#f0f0ff;} "
                           "p{font-family:arial,sans-serif;}</style><table><tr>"
                           "<th style = max-width:110px>Status</th>"
                           "<th style = max-width:200px>URL</th>"
                           "<th style = max-width:200px>Redirected To</th>"
                           "<th style = max-width:200px>Link Text</th>"
                           "<th style = max-width:200px>On Page</th>"
                           "<th style = max-width:100px>Nofollow</th></tr>");
    html += htmlRow(
            false, { "200 OK", "http://site.test/a.html", "", "Alpha", "http://site.test/", "No" });
    html += htmlRow(true,
                    { "404 Not Found", "http://site.test/gone", "", "gone \"quoted\"",
                      "http://site.test/", "Yes" });
    html += htmlRow(false,
                    { "404 Not Found", "http://site.test/gone", "", "Gone again",
                      "http://site.test/a.html", "No" });
    html += htmlRow(true,
                    { "200 OK", "http://other.test/old", "http://other.test/new", "Moved",
                      "http://site.test/a.html", "No" });
    html += "</table><br /></body></head></html>";
    EXPECT_EQ(flat->htmlText(), html);

    // Coloured rows take their class colour in place of the shading.
    controls.displayLabelButton = CheckState::On;
    flat->setColourProvider([](int colourClass) {
        return colourClass == 3 ? Colour { 1.0, 0.5, 0.0 } : Colour { 0.0, 0.0, 1.0 };
    });
    const QString coloured = flat->htmlText();
    EXPECT_EQ(coloured.count(QStringLiteral("<td style = background:rgb(255,127,0)>")), 12);
    EXPECT_EQ(coloured.count(QStringLiteral("<td style = background:rgb(0,0,255)>")), 6);
    EXPECT_EQ(coloured.count(QStringLiteral("<td >")), 6); // not shaded either

    // Bad links only and a search text pick the rows; an empty result still has its header.
    flat->setBadLinksOnly(true);
    flat->filter(QStringLiteral("again"), OrelReportDataSource::AllLinks);
    EXPECT_EQ(flat->flatCSVText(), csv.section('\r', 0, 0) + "\r" + csv.section('\r', 3, 3) + "\r");
    flat->filter(QStringLiteral("no such text"), OrelReportDataSource::AllLinks);
    EXPECT_EQ(flat->flatCSVText(), csv.section('\r', 0, 0) + "\r");
}

// The question comes before the save panel and the panel before the text is built; only
// "Continue" goes on.
TEST_F(FlatListTest, ExportsOfOverTenThousandItemsAskFirst)
{
    enum Exporter { Csv, Html, Tdl };
    // items, bad links only, exporter, answer (-1: the default button), asked, written
    const std::tuple<int, bool, Exporter, int, bool, bool> cases[] = {
        { 10000, false, Csv, -1, false, true }, { 10001, false, Csv, -1, true, false },
        { 10001, false, Csv, 1, true, true },   { 10001, false, Html, -1, true, false },
        { 10001, false, Html, 1, true, true },  { 10001, false, Tdl, -1, false, true },
        { 10001, true, Csv, -1, false, true },
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export"));
    LinkCheckerUrl *record = results.add("http://site.test/x", "200 OK", {});
    for (const auto &[items, badOnly, exporter, answer, asked, written] : cases) {
        SCOPED_TRACE(testing::Message() << items << " exporter " << exporter << " bad only "
                                        << badOnly << " answer " << answer);
        while (record->onPageCount() < items)
            record->addOnPageUrl(QStringLiteral("http://site.test/"));
        flat->doReport(results);
        flat->setBadLinksOnly(badOnly);
        ASSERT_EQ(flat->getCount(), unsigned(items));
        test::resetDialogs();
        if (answer >= 0)
            test::dialogs().alertAnswers.enqueue(answer);
        QFile::remove(path);
        test::dialogs().panelAnswers.enqueue(path);
        const bool done = exporter == Csv ? flat->exportAsFlatCSV()
                : exporter == Html        ? flat->exportAsHTML()
                                          : flat->exportAsFlatTDL();
        EXPECT_EQ(test::dialogs().countCalls(QStringLiteral("alert")), asked ? 1 : 0);
        EXPECT_EQ(done, written);
        EXPECT_EQ(QFile::exists(path), written);
        // Nothing is built, and no file asked for, when the export is cancelled.
        EXPECT_EQ(test::dialogs().countCalls(QStringLiteral("progress")) > 0, written);
        if (asked) {
            const ScriptedDialogs::Call &first = test::dialogs().calls.first();
            EXPECT_EQ(first.title, QStringLiteral("Large export"));
            EXPECT_EQ(first.buttons, QStringList({ "Cancel", "Continue" }));
        }
    }
    // Then the save panel; cancelled, nothing is built either.
    flat->setBadLinksOnly(false);
    test::resetDialogs();
    test::dialogs().alertAnswers.enqueue(1);
    EXPECT_FALSE(flat->exportAsHTML());
    QStringList asked;
    for (const ScriptedDialogs::Call &call : std::as_const(test::dialogs().calls))
        asked << call.kind;
    EXPECT_EQ(asked, QStringList({ "alert", "save" }));
}

// A write that fails (here: a folder is in the way) logs the path and leaves what was there; the
// streamed file's own failures are the text sink's tests.
TEST_F(FlatListTest, FailedExportLogsThePath)
{
    smallSite();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("flat.csv"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("flat.csv")));
    test::LogCapture log;
    test::dialogs().panelAnswers.enqueue(path);
    EXPECT_FALSE(flat->exportAsFlatCSV());
    EXPECT_EQ(log.count(QStringLiteral("Unsuccessful exporting data to %1\n").arg(path)), 1);
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// The list always sorts as text, ignoring case: "10" before "9". Descending inverts the
// comparison, so equal values keep their order both ways. The bad collection sorts alike, and the
// rows follow each sort, also with bad links only.
TEST_F(FlatListTest, TextSortOfBothCollections)
{
    results.add("http://s.test/nine", "404 Not Found", { { "http://s.test/", "cherry" } }, 9);
    results.add("http://s.test/ten", "200 OK", { { "http://s.test/", "apple" } }, 10);
    results.add("http://s.test/two", "500 Server Error",
                { { "http://s.test/", "Banana" }, { "http://s.test/p", "banana" } }, 2);
    flat->doReport(results);
    const auto texts = [](const std::vector<OrelDataObject *> &list) {
        QStringList out;
        for (const OrelDataObject *item : list)
            out << item->getFieldByName(QStringLiteral("linktext"));
        return out.join(' ').toStdString();
    };
    const std::tuple<const char *, bool, const char *, const char *> cases[] = {
        { "distance", true, "apple Banana banana cherry", "Banana banana cherry" },
        { "distance", false, "cherry Banana banana apple", "cherry Banana banana" },
        { "linktext", true, "apple Banana banana cherry", "Banana banana cherry" },
        { "status", false, "Banana banana cherry apple", "Banana banana cherry" },
    };
    for (const auto &[field, ascending, all, bad] : cases) {
        flat->sortByField(QLatin1String(field), ascending);
        EXPECT_EQ(texts(flat->items()), all) << field << ascending;
        EXPECT_EQ(texts(flat->badCollection()), bad) << field << ascending;
    }
    flat->setBadLinksOnly(true);
    EXPECT_EQ(shownRows("distance"), QStringList({ "2", "2", "9" }));
    flat->sortByField(QStringLiteral("distance"), false);
    EXPECT_EQ(shownRows("distance"), QStringList({ "9", "2", "2" }));
}

// A known title comes (once) at the end or goes; the boxes saved come back at the next start in
// the default order, and a missing key leaves its box as it starts.
TEST_F(FlatListTest, ColumnsAndTheirSavedBoxes)
{
    const auto titles = [](const OrelReportDataSource &list) {
        QStringList out;
        for (const TableColumn &c : list.columns())
            out << c.title;
        return out.join(',').toStdString();
    };
    EXPECT_EQ(titles(*flat), "Status,URL,Redirected To,Link Text,On Page");
    EXPECT_TRUE(flat->addColumnWithTitle(QStringLiteral("Distance")));
    EXPECT_TRUE(flat->addColumnWithTitle(QStringLiteral("Distance"))); // already shown
    EXPECT_TRUE(flat->removeColumnWithTitle(QStringLiteral("Status")));
    EXPECT_FALSE(flat->addColumnWithTitle(QStringLiteral("On Page / Number of Pages")));
    EXPECT_FALSE(flat->removeColumnWithTitle(QStringLiteral("Size")));
    EXPECT_EQ(titles(*flat), "URL,Redirected To,Link Text,On Page,Distance");

    flat->saveDefaults();
    UserDefaults::remove(QStringLiteral("TilleryFlatViewColsLinkurl"));
    UserDefaults::setValue(QStringLiteral("TilleryFlatViewColsRedir"), false);
    EXPECT_EQ(titles(OrelReportDataSource(&controls)), "URL,Link Text,On Page,Distance");
}

// A build whose records changed before it could be shown is dropped; a request while the crawl
// runs builds nothing; a build that is shown replaces the list at once, sort and all.
TEST_F(FlatListTest, BackgroundBuildDropsStaleResults)
{
    LinkCheckerUrl *record =
            results.add("http://s.test/a", "404 Not Found",
                        { { "http://s.test/", "one" }, { "http://s.test/", "two" } });
    flat->doReport(results);
    flat->sortByField(QStringLiteral("linktext"), false);
    QSignalSpy ready(flat.get(), &OrelReportDataSource::reportReady);
    record->addOnPageUrl(QStringLiteral("http://s.test/b"));

    flat->requestReport(results);
    EXPECT_TRUE(flat->isBuilding());
    results.resultsWillChange(ResultsChange::Update); // the crawl goes on
    EXPECT_FALSE(flat->isBuilding());
    EXPECT_FALSE(ready.wait(100));
    EXPECT_EQ(shownRows("linktext"), QStringList({ "two", "one" }));

    results.atRest = false;
    flat->requestReport(results);
    EXPECT_FALSE(ready.wait(100));
    EXPECT_FALSE(flat->isBuilding());

    // Asked while the run ends: at rest by the time the event loop looks again.
    flat->requestReport(results);
    results.atRest = true;
    ASSERT_TRUE(ready.wait(10000));
    EXPECT_FALSE(flat->isBuilding());
    EXPECT_EQ(flat->badCollection().size(), 3u);
    EXPECT_EQ(shownRows("linktext"), QStringList({ "one", "two", "" }));
}
