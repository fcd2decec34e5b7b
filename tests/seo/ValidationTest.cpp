// HTML validation: the runner's loop, which pages are sent and how, the counters, re-validation,
// the table's clicks, the model, the report and the CSV, against a stub service that answers in
// the older header spelling.
#include "common/Localize.h"
#include "seo/SEOManager.h"
#include "seo/ValidationModel.h"
#include "seo/ValidationRunner.h"

#include "FixtureServer.h"
#include "ValidatorService.h"
#include "engine/HubTestSupport.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>

namespace orel::test {
namespace {

// ---- The runner's loop -------------------------------------------------------------------------

// Answers yes for the first `pages` questions, then no; counts the questions.
struct CountingOwner : ValidationRunner::Owner
{
    explicit CountingOwner(int found = 0) : pages(found) { }
    bool getNextPageToValidate() override { return ++asked <= pages; }
    int pages;
    std::atomic<int> asked { 0 };
};

TEST(ValidationRunner, AsksFiveTimesASecondWithoutDelayUntilTheCrawlFinished)
{
    ValidationRunner runner;
    runner.setValidationDelay(0);
    EXPECT_EQ(runner.pauseMs(), 200);
    CountingOwner owner;
    runner.startOnThread(&owner);
    EXPECT_TRUE(runner.isRunning());
    QThread::msleep(1100);
    // Loosely: about six questions in 1.1 s on a busy machine.
    EXPECT_GE(owner.asked, 2);
    EXPECT_LE(owner.asked, 10);
    EXPECT_TRUE(runner.isRunning()) << "no page waiting is no reason to stop while crawling";

    runner.setCrawlFinished(true);
    EXPECT_TRUE(waitFor([&] { return !runner.isRunning(); }, 2000));
}

TEST(ValidationRunner, AfterTheCrawlFinishedEndsAtTheFirstQuestionWithoutAPage)
{
    ValidationRunner runner;
    runner.setValidationDelay(0.01);
    runner.setCrawlFinished(true);
    CountingOwner owner(3);
    runner.start(&owner); // on this thread: returns when the loop ends
    EXPECT_EQ(owner.asked, 4);
    EXPECT_FALSE(runner.isRunning());
}

// A start that comes while the loop is deciding to end (a new crawl, a re-validation) is not
// lost: the loop asks once more instead of ending.
TEST(ValidationRunner, AStartCrossingTheEndKeepsTheLoopGoing)
{
    struct Restarting : ValidationRunner::Owner
    {
        ValidationRunner *runner = nullptr;
        int asked = 0;
        bool getNextPageToValidate() override
        {
            if (++asked == 1)
                runner->startOnThread(this);
            return false;
        }
    } owner;
    ValidationRunner runner;
    owner.runner = &runner;
    runner.setValidationDelay(0.01);
    runner.setCrawlFinished(true);
    runner.start(&owner);
    EXPECT_EQ(owner.asked, 2);
    EXPECT_FALSE(runner.isRunning());
}

TEST(ValidationRunner, QuitWakesALongPause)
{
    QElapsedTimer clock;
    clock.start();
    {
        ValidationRunner runner;
        runner.setValidationDelay(300);
        CountingOwner owner;
        runner.startOnThread(&owner);
        runner.startOnThread(&owner); // running already: no second loop
        EXPECT_TRUE(waitFor([&] { return owner.asked > 0; }, 2000));
    }
    EXPECT_LT(clock.elapsed(), 5000);
}

// ---- A crawl validated through the stub service ------------------------------------------------

// A site of four pages; the stub judges them by their address: "broken" is invalid, "warn" has
// warnings. The last page's address holds a "&" that cuts the posted "uri" field short, so the
// stub never sees the "broken" after it.
const char kIndex[] = "<html><head><title>Home</title></head><body>"
                      "<a href=\"broken.html\">b</a> <a href=\"warn.html\">w</a> "
                      "<a href=\"amp.html?x=1&broken=1\">a</a></body></html>";

class ValidationCrawl : public HubTest
{
protected:
    QTemporaryDir site;
    std::unique_ptr<FixtureServer> server;
    ValidatorStub stub;

    void SetUp() override
    {
        HubTest::SetUp();
        writeFile(site.filePath(QStringLiteral("index.html")), kIndex);
        for (const char *name : { "broken.html", "warn.html", "amp.html" })
            writeFile(site.filePath(QLatin1String(name)),
                      "<html><head><title>" + QByteArray(name) + "</title></head></html>");
        server = std::make_unique<FixtureServer>(site.path());
        ASSERT_TRUE(server->isRunning());
        ASSERT_TRUE(stub.isRunning()) << "tests/fixtures/validator_stub.py did not start";
        controls.qsButton = CheckState::Off;
        controls.ValidationEnabledCheckBox = CheckState::On;
        controls.validateAllButton = CheckState::On;
        controls.validationURL = stub.baseUrl();
        controls.validationDelay = 0;
    }

    SEOManager &seo() { return *hub->seoManager(); }

    // Crawls the site and waits until the last validation answer is in.
    void crawlAndValidate()
    {
        ASSERT_TRUE(crawl(server->url(QStringLiteral("/index.html"))));
        ASSERT_TRUE(waitFor([&] { return !seo().isValidating(); }, 20000));
    }

    LinkCheckerUrl *page(const char *path) { return byUrl(server->url(QLatin1String(path))); }

    QStringList posts() const { return stub.requestLog().filter(QStringLiteral("POST ")); }
};

TEST_F(ValidationCrawl, EveryPageIsPostedAndItsAnswerCounted)
{
    crawlAndValidate();
    ASSERT_EQ(seo().getCount(), 4u);
    EXPECT_FALSE(seo().validationRunner().isRunning()) << "the runner ends after the last page";
    EXPECT_EQ(posts().size(), 4);
    EXPECT_EQ(seo().getNumberValidated(), 4);
    EXPECT_EQ(seo().getNumberValidationErrors(), 1);
    EXPECT_EQ(seo().getNumberValidationWarnings(), 2);
    EXPECT_EQ(seo().getValidationWarningsColour(), SEOManager::ValidationTextColour::Text3xx);
    EXPECT_EQ(seo().getValidationFailingColour(), SEOManager::ValidationTextColour::Text4xx);

    // The older header spelling is read.
    const LinkCheckerUrl *broken = page("/broken.html");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->getValidatorStatus(), QStringLiteral("Invalid"));
    EXPECT_EQ(broken->getValidatorErrors(), 3);
    EXPECT_EQ(broken->getValidatorWarnings(), 1);
    EXPECT_EQ(page("/warn.html")->getValidatorWarnings(), 2);
    EXPECT_EQ(page("/index.html")->getValidatorStatus(), QStringLiteral("Valid"));
}

TEST_F(ValidationCrawl, AnAmpersandInThePageAddressIsPostedUnescaped)
{
    crawlAndValidate();
    const QString amp = server->url(QStringLiteral("/amp.html?x=1&broken=1"));
    EXPECT_TRUE(posts().contains(QStringLiteral("POST /stub/check uri=") + amp))
            << posts().join('\n').toStdString();
    // The service saw "amp.html?x=1" only, so it found nothing wrong.
    ASSERT_TRUE(byUrl(amp));
    EXPECT_EQ(byUrl(amp)->getValidatorStatus(), QStringLiteral("Valid"));
}

TEST_F(ValidationCrawl, WithValidateAllOffOnlyTheFirstPageIsSent)
{
    controls.validateAllButton = CheckState::Off;
    crawlAndValidate();
    ASSERT_EQ(seo().getCount(), 4u);
    ASSERT_EQ(posts().size(), 1);
    EXPECT_EQ(posts().first(),
              QStringLiteral("POST /stub/check uri=") + server->url(QStringLiteral("/index.html")));
    EXPECT_EQ(seo().getNumberValidated(), 1);
    EXPECT_EQ(page("/broken.html")->getValidatorErrors(), -1);

    // Re-validating checks the first page once more, and only it.
    seo().reValidate();
    ASSERT_TRUE(waitFor([&] { return !seo().isValidating(); }, 20000));
    EXPECT_EQ(posts().size(), 2);
    EXPECT_EQ(seo().getNumberValidated(), 1);
}

TEST_F(ValidationCrawl, WithValidationOffNothingIsSentAndTheTableIsEmpty)
{
    controls.ValidationEnabledCheckBox = CheckState::Off;
    crawlAndValidate();
    EXPECT_EQ(seo().getCount(), 4u);
    EXPECT_EQ(seo().numberOfValidatorRows(), 0);
    EXPECT_TRUE(posts().isEmpty());
}

TEST_F(ValidationCrawl, ReValidateForgetsTheResultsAndChecksEveryPageAgain)
{
    crawlAndValidate();
    ASSERT_EQ(seo().getNumberValidated(), 4);

    seo().reValidate();
    // At once: counters back to 0 in the 2xx colour, every result forgotten.
    EXPECT_EQ(seo().getNumberValidated(), 0);
    EXPECT_EQ(seo().getNumberValidationErrors(), 0);
    EXPECT_EQ(seo().getValidationWarningsColour(), SEOManager::ValidationTextColour::Text2xx);
    EXPECT_EQ(seo().getValidationFailingColour(), SEOManager::ValidationTextColour::Text2xx);
    EXPECT_EQ(page("/broken.html")->getValidatorStatus(), QString());
    EXPECT_EQ(page("/broken.html")->getValidatorErrors(), -1);
    EXPECT_EQ(page("/broken.html")->getFieldByName(QStringLiteral("validatorerrors")), QString());

    ASSERT_TRUE(waitFor([&] { return !seo().isValidating(); }, 20000));
    EXPECT_EQ(posts().size(), 8);
    EXPECT_EQ(seo().getNumberValidated(), 4);
    EXPECT_EQ(seo().getNumberValidationErrors(), 1);
    EXPECT_FALSE(seo().validationRunner().isRunning());
}

TEST_F(ValidationCrawl, AServiceTooSlowForTheTimeOutCountsThePageWithTheFailure)
{
    writeFile(site.filePath(QStringLiteral("index.html")),
              "<html><body><a href=\"slow.html\">slow</a></body></html>");
    writeFile(site.filePath(QStringLiteral("slow.html")), "<html><body>slow</body></html>");
    controls.validationTimeout = 1;
    crawlAndValidate();
    const LinkCheckerUrl *slow = page("/slow.html");
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->getValidatorStatus(), QStringLiteral("The request timed out."));
    EXPECT_EQ(slow->getValidatorErrors(), -1);
    EXPECT_EQ(seo().getNumberValidated(), 2);
    EXPECT_EQ(seo().getNumberValidationErrors(), 0);
}

TEST_F(ValidationCrawl, ClicksOnTheTable)
{
    crawlAndValidate();
    const int before = int(posts().size());

    // A single click validates the page at that place of the collection, on the validation tab
    // only.
    seo().validatorSelectionChanged(QStringLiteral("4"), 1);
    seo().validatorSelectionChanged(QStringLiteral("6"), 1);
    ASSERT_TRUE(waitFor([&] { return !seo().isValidating(); }, 20000));
    ASSERT_EQ(posts().size(), before + 1);
    EXPECT_TRUE(posts().last().endsWith(seo().pageAt(1)->getActualLinkUrl()));
    EXPECT_EQ(seo().getNumberValidated(), 5);

    // A double click opens the validator's page for the row's page.
    seo().validationDoubleClick(2);
    EXPECT_EQ(dialogs().openedUrls,
              QStringList { stub.baseUrl() + QStringLiteral("/check?uri=")
                            + seo().validatorPageAtRow(2)->getActualLinkUrl() });
    seo().validationDoubleClick(99);
    EXPECT_EQ(dialogs().openedUrls.size(), 1);
}

TEST_F(ValidationCrawl, ReportAndCsv)
{
    crawlAndValidate();
    const QString broken = server->url(QStringLiteral("/broken.html"));
    const QString report = seo().getValidationReport();
    EXPECT_TRUE(report.startsWith(QStringLiteral(
            "<h1>HTML Validation</h1>\n<p>4 page(s) included, 1 with errors, 2 with warnings</p>\n"
            "<table><tr><th class = actualurl>")))
            << report.toStdString();
    // Page addresses link to the public validator's check page.
    EXPECT_TRUE(report.contains(QStringLiteral("<a href = https://validator.w3.org/check?uri=")
                                + broken + QStringLiteral(" >") + broken + QStringLiteral("</a>")));
    EXPECT_TRUE(report.endsWith(QStringLiteral("</table><br />")));

    const QString path = home() + QStringLiteral("/validation.csv");
    dialogs().panelAnswers.enqueue(path);
    ASSERT_TRUE(seo().exportValidatorAsCSV());
    const QString csv = QString::fromUtf8(readFile(path));
    EXPECT_TRUE(csv.startsWith(QStringLiteral("\"URL\",\"Status\",\"Errors\",\"Warnings\"\r")));
    EXPECT_TRUE(csv.contains(QStringLiteral("\"%1\",\"Invalid\",\"3\",\"1\"\r").arg(broken)));
    EXPECT_EQ(csv.count(QLatin1Char('\r')), 5);

    // A cancelled panel writes nothing; an unwritable place is logged.
    EXPECT_FALSE(seo().exportValidatorAsCSV());
    LogCapture log;
    EXPECT_FALSE(seo().writeValidatorCSV(QStringLiteral("/no/such/folder/v.csv")));
    EXPECT_TRUE(log.contains(QStringLiteral("Unsuccessful exporting data to /no/such/folder")));
}

TEST_F(ValidationCrawl, ModelFollowsTheCrawlAndTheAnswers)
{
    newHub();
    ValidationModel model(seo());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Status"));
    ASSERT_TRUE(crawl(server->url(QStringLiteral("/index.html"))));
    ASSERT_TRUE(waitFor([&] { return !seo().isValidating(); }, 20000));
    ASSERT_EQ(model.rowCount(), 4);

    model.sort(2, Qt::DescendingOrder); // by errors: the invalid page first
    EXPECT_EQ(model.index(0, 0).data().toString(), server->url(QStringLiteral("/broken.html")));
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("Invalid"));
    EXPECT_EQ(model.index(0, 2).data().toString(), QStringLiteral("3"));
    EXPECT_EQ(model.index(0, 0).data(ValidationModel::ColourClassRole).toInt(), 2);
    EXPECT_EQ(model.index(1, 0).data(ValidationModel::ColourClassRole).toInt(), 0);

    controls.setByName(QStringLiteral("ValidationEnabledCheckBox"), QStringLiteral("off"));
    EXPECT_EQ(model.rowCount(), 0);
}

// ---- Without a crawl -------------------------------------------------------------------------

TEST(ValidationManager, StopPressedOrNoPageAnswersNo)
{
    ValidatorStub stub;
    ASSERT_TRUE(stub.isRunning());
    SettingsControls controls;
    controls.ValidationEnabledCheckBox = CheckState::On;
    controls.validateAllButton = CheckState::On;
    controls.validationURL = stub.baseUrl();
    SEOManager seo;
    seo.setValidationSettings(&controls);
    EXPECT_FALSE(seo.getNextPageToValidate()) << "no page yet";

    LinkCheckerUrl record(nullptr);
    record.setLinkUrl(QStringLiteral("http://127.0.0.1:1/page.html"), false);
    seo.add(&record);
    seo.setStopPressed(true);
    EXPECT_FALSE(seo.getNextPageToValidate());
    EXPECT_EQ(seo.nextPageToValidate(), 0);

    seo.setStopPressed(false);
    EXPECT_TRUE(seo.getNextPageToValidate());
    EXPECT_EQ(seo.nextPageToValidate(), 1);
    EXPECT_FALSE(seo.getNextPageToValidate());
    // The page is taken and posted on the main thread.
    ASSERT_TRUE(waitFor([&] { return !stub.requestLog().isEmpty(); }));
    EXPECT_EQ(stub.requestLog().first(),
              QStringLiteral("POST /stub/check uri=http://127.0.0.1:1/page.html"));
    ASSERT_TRUE(waitFor([&] { return !seo.isValidating(); }));
    EXPECT_EQ(record.getValidatorStatus(), QStringLiteral("Valid"));

    // A password in a page's address is not handed to the service.
    LinkCheckerUrl secret(nullptr);
    secret.setLinkUrl(QStringLiteral("http://bob:s3cret@127.0.0.1:1/private.html"), false);
    seo.validateSinglePage(&secret);
    ASSERT_TRUE(waitFor([&] { return stub.requestLog().size() == 2 && !seo.isValidating(); }));
    EXPECT_EQ(stub.requestLog().last(),
              QStringLiteral("POST /stub/check uri=http://127.0.0.1:1/private.html"));
    seo.clear();
}

TEST(ValidationManager, SwitchTextsAndServiceAddresses)
{
    struct Case
    {
        CheckState enabled, all;
        const char *text;
    };
    const Case cases[] = {
        { CheckState::Off, CheckState::On, "HTML validations is disabled via global preferences" },
        { CheckState::On, CheckState::Off,
          "First page only will be checked. Other pages can be checked with single-click or more "
          "detail with double-click. Crawling all pages can be switched on in Preferences." },
        { CheckState::On, CheckState::On, "" },
    };
    SettingsControls controls;
    SEOManager seo;
    seo.setValidationSettings(&controls);
    for (const Case &c : cases) {
        controls.ValidationEnabledCheckBox = c.enabled;
        controls.validateAllButton = c.all;
        EXPECT_EQ(seo.getValidationSwitchText(), QString::fromUtf8(c.text));
    }

    seo.implementW3CValidator();
    EXPECT_EQ(controls.validationURL, QStringLiteral("https://validator.w3.org"));
    seo.implementLocalValidator();
    EXPECT_EQ(controls.validationURL, QStringLiteral("http://localhost/w3c-validator"));
}

TEST(ValidationManager, AnAddressThatIsNoWebAddressIsLogged)
{
    SettingsControls controls;
    controls.validationURL = QStringLiteral("not an address");
    SEOManager seo;
    seo.setValidationSettings(&controls);
    LinkCheckerUrl record(nullptr);
    record.setLinkUrl(QStringLiteral("http://site.test/"), false);
    LogCapture log;
    seo.sendValidatorPostRequest(&record);
    EXPECT_EQ(log.count(QStringLiteral("connection can't be created to http://site.test/")), 1);
    EXPECT_FALSE(seo.isValidating());
}

} // namespace
} // namespace orel::test
