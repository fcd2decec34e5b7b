#include "ConfigTestSupport.h"

#include "common/UserDefaults.h"

#include <QDateTime>
#include <QDir>

#include <sys/stat.h>

using namespace orel;
using orel::test::ConfigTest;

namespace {

const QString YES = u"YES"_s;
const QString NO = u"NO"_s;

QVariantMap rule(const QString &contains, const QString &priority)
{
    return { { u"contains"_s, contains },
             { u"priority"_s, priority },
             { u"update"_s, u"weekly"_s } };
}

// A configuration as the program writes it: every key, values in their canonical form.
QVariantMap fullConfig(const QString &url, const QString &name)
{
    QVariantMap d = OrelConfigManager::compileBlankDict();
    d.insert({ { u"url"_s, url },
               { u"name"_s, name },
               { u"checkBlacklist"_s, u"logout,/print/"_s },
               { u"followBlacklist"_s, u"calendar"_s },
               { u"numberOfThreads"_s, u"8"_s },
               { u"timeOut"_s, u"45"_s },
               { u"delay"_s, u"0.5"_s },
               { u"followQuerystring"_s, YES },
               { u"ignoreSlash"_s, NO },
               { u"KestovanAttemptAuthentication"_s, NO },
               { u"OrrelwickMainWindowEdited"_s, NO },
               { u"selectedConfig"_s, u"0"_s },
               { u"status"_s, u"2 bad links"_s },
               { u"dateStamp"_s, u"2024-05-06 07:08:09"_s },
               { u"sitemapRules"_s, QVariantList { rule(u"blog"_s, u"0.3"_s) } } });
    return d;
}

// One column of the rules table, joined with "|".
QString column(const OrelConfigManager &m, const QString &id)
{
    QStringList out;
    for (int row = 0; row < m.rulesRowCount(); ++row)
        out.append(m.rulesValue(row, id));
    return out.join(u'|');
}

} // namespace

TEST_F(ConfigTest, LoadingClampsAndReadsOddValues)
{
    // "key=value" loaded (or nothing), control, its valueByName. "followCheckbox" of NO means
    // single-page mode; without "url" the address field is left as it was. The ranges themselves
    // are the controls' (the common tests).
    const char *const cases[][3] = {
        { "timeOut=0", "timeoutField", "30" },
        { "timeOut=2.5", "timeoutField", "2.5" },
        { "numberOfThreads=999", "numberOfThreads", "64" },
        { "numberOfThreads=8 threads", "numberOfThreads", "8" },
        { "timeOut=1e999", "timeoutField", "600" },
        { "timeOut=nan", "timeoutField", "30" },
        { "timeOut=-inf", "timeoutField", "30" },
        { "timeOut=-40", "timeoutField", "30" },
        { "delay=-2", "delayField", "0" },
        { "delay=inf", "delayField", "0" },
        { "", "slashButton", "on" },
        { "", "followButton", "off" },
        { "ignoreSlash=NO", "slashButton", "off" },
        { "followCheckbox=NO", "followButton", "on" },
        { "followQuerystring=YES", "qsButton", "off" },
        { "followQuerystring=yes", "qsButton", "on" },
        { "checkImages=YES", "imgButton", "on" },
        { "url=http://a.test/", "urlField", "http://a.test/" },
        { "", "urlField", "kept" },
    };
    for (const auto &c : cases) {
        controls->setDefaults();
        controls->urlField = u"kept"_s;
        const QString kv = QLatin1String(c[0]);
        manager->implementSettingsFromDictionary(
                kv.isEmpty() ? QVariantMap()
                             : QVariantMap { { kv.section(u'=', 0, 0), kv.section(u'=', 1) } });
        EXPECT_EQ(controls->valueByName(QLatin1String(c[1])), QLatin1String(c[2]))
                << c[0] << " " << c[1];
    }
    // Files written by other tools may hold booleans.
    manager->implementSettingsFromDictionary({ { u"checkImages"_s, true } });
    EXPECT_EQ(controls->imgButton, CheckState::On);
}

TEST_F(ConfigTest, NewFileNamesKeepLettersAndCountUp)
{
    const QString site = u"http://www.example.com/a/b.html"_s, file = u"httpwwwexamplecomabhtml"_s;
    const std::pair<QString, QString> cases[] = {
        { site, file },
        { {}, u"nourl"_s },
        { site, file + u"-1"_s },
        { site, file + u"-2"_s },
        { {}, u"nourl-1"_s },
        { u"temp"_s, u"temp-1"_s },
        { u"http://bob:Passw0rd@www.example.com/a/b.html"_s, file + u"-3"_s }
    }; // never the crawl's working folder, never a password
    for (const auto &[url, fileName] : cases) {
        manager->newURL();
        controls->urlField = url;
        EXPECT_EQ(manager->saveMenuItem(), fileName) << url.toStdString();
        EXPECT_TRUE(QFile::exists(pathOf(fileName)));
    }
}

TEST_F(ConfigTest, SavingAndRenamingKeepTheFileAndWhatTheControlsDoNotHold)
{
    // Loading and saving changes nothing, with every switch either way.
    for (const bool flip : { false, true }) {
        QVariantMap config = fullConfig(u"http://old.test/"_s, u"Mine"_s);
        for (auto it = config.begin(); flip && it != config.end(); ++it) {
            if ((*it == YES || *it == NO) && it.key() != u"OrrelwickMainWindowEdited"_s)
                *it = *it == YES ? NO : YES;
        }
        writeConfig(u"mysite"_s, config);
        const QByteArray before = test::readFile(pathOf(u"mysite"_s));
        manager->loadAllUrls();
        manager->selectRow(0);
        EXPECT_FALSE(manager->isEdited());
        EXPECT_EQ(manager->saveMenuItem(), u"mysite"_s);
        EXPECT_EQ(test::readFile(pathOf(u"mysite"_s)), before) << "flipped: " << flip;
    }
    EXPECT_EQ(QDir(test::home()).entryList(QDir::Files), QStringList { u"mysite"_s });

    controls->urlField = u"http://new.test/"_s;
    EXPECT_EQ(manager->saveMenuItem(), u"mysite"_s);
    EXPECT_EQ(readConfig(u"mysite"_s).value(u"url"_s), u"http://new.test/"_s);
    EXPECT_EQ(readConfig(u"mysite"_s).value(u"status"_s), u"2 bad links"_s);
    manager->setNewName(u"Renamed"_s);
    EXPECT_EQ(readConfig(u"mysite"_s).value(u"name"_s), u"Renamed"_s);
    EXPECT_EQ(manager->nameAt(0), u"Renamed"_s);

    // A new configuration keeps its name in memory until it is saved.
    manager->newURL();
    EXPECT_EQ(manager->nameAt(manager->selectedRow()), u"untitled"_s);
    EXPECT_EQ(manager->windowTitle(), u"Untitled"_s);
    manager->setNewName(u"Fresh"_s);
    controls->urlField = u"http://fresh/"_s;
    EXPECT_EQ(manager->saveMenuItem(), u"httpfresh"_s);
    EXPECT_EQ(readConfig(u"httpfresh"_s).value(u"name"_s), u"Fresh"_s);
    EXPECT_EQ(manager->fileNameAt(manager->selectedRow()), u"httpfresh"_s);
}

TEST_F(ConfigTest, ListingSkipsWhatIsNotAConfigurationFindsThumbsAndFewCloseTheDrawer)
{
    const QString drawer = QLatin1String(DefaultsKey::DrawerOpen);
    UserDefaults::setValue(drawer, true);
    for (const QString &skipped : { u".hidden"_s, u"lastused"_s })
        writeConfig(skipped, { { u"url"_s, u"http://h/"_s } });
    writeConfig(u"nourlhere"_s, { { u"name"_s, u"x"_s } });
    QDir(test::home()).mkpath(u"temp"_s);
    // Thumbnails: .tiff before .tif (a thumbs folder holds no configuration).
    const QString thumb = AppSupport::thumbsFolder() + u"/b-site"_s;
    test::writeFile(thumb + u".tif"_s, {});
    test::writeFile(thumb + u".tiff"_s, {});
    EXPECT_EQ(OrelConfigManager::getThumbForFilename(u"b-site"_s), thumb + u".tiff"_s);
    test::writeFile(pathOf(u"junk"_s), "not a property list");
    // The sitemap upload details are kept in the folder too.
    manager->saveFtpDetails({ u"ftp.example.test"_s, u"htdocs"_s, u"me"_s, u"s3cret-pw"_s });

    writeConfig(u"b-site"_s, { { u"url"_s, u"http://b/"_s } });
    manager->loadAllUrls();
    EXPECT_TRUE(manager->hasFewConfigurations());
    EXPECT_FALSE(UserDefaults::boolValue(drawer));

    writeConfig(u"a-site"_s, { { u"url"_s, u"http://a/"_s }, { u"name"_s, u"Site A"_s } });
    manager->loadAllUrls();
    EXPECT_FALSE(manager->hasFewConfigurations());
    EXPECT_EQ(manager->fileNameCollection(), (QStringList { u"a-site"_s, u"b-site"_s }));
    EXPECT_EQ(manager->nameCollection(), (QStringList { u"Site A"_s, u"http://b/"_s }));
    EXPECT_TRUE(manager->getNameForURL(u"http://z/"_s).isNull());
    // With enough configurations a request to open the drawer is honoured once.
    UserDefaults::setValue(drawer, true);
    EXPECT_TRUE(OrelConfigManager::takeDrawerOpenRequest());
    EXPECT_FALSE(OrelConfigManager::takeDrawerOpenRequest());
}

TEST_F(ConfigTest, DeleteAsksAndOnlyContinueDeletes)
{
    writeConfig(u"first"_s, fullConfig(u"http://first/"_s, u"First"_s));
    writeConfig(u"second"_s, fullConfig(u"http://second/"_s, u"Second"_s));
    manager->loadAllUrls();
    EXPECT_FALSE(manager->deleteMenuItem()); // nothing selected
    manager->selectRow(1);
    manager->setCrawlRunning(true);
    EXPECT_FALSE(manager->deleteMenuItem());
    manager->setCrawlRunning(false);
    EXPECT_TRUE(test::dialogs().calls.isEmpty());

    test::dialogs().alertAnswers.enqueue(1); // Cancel
    EXPECT_FALSE(manager->deleteMenuItem());
    EXPECT_EQ(test::dialogs().calls.value(0).buttons, (QStringList { u"Continue"_s, u"Cancel"_s }));
    EXPECT_TRUE(QFile::exists(pathOf(u"second"_s)));

    test::dialogs().alertAnswers.enqueue(0); // Continue
    EXPECT_TRUE(manager->deleteMenuItem());
    EXPECT_FALSE(QFile::exists(pathOf(u"second"_s)));
    EXPECT_EQ(manager->fileNameCollection(), QStringList { u"first"_s });
    // The row above is selected and shown.
    EXPECT_EQ(manager->selectedRow(), 0);
    EXPECT_EQ(controls->urlField, u"http://first/"_s);
    EXPECT_FALSE(manager->isEdited());

    // Deleting the last one leaves the defaults.
    EXPECT_TRUE(manager->deleteMenuItem());
    EXPECT_EQ(manager->count(), 0);
    EXPECT_EQ(manager->selectedRow(), -1);
    EXPECT_TRUE(controls->urlField.isEmpty());
    EXPECT_TRUE(manager->getCheckBlacklistArray().isEmpty());
}

TEST_F(ConfigTest, StatusAndDateStampGoToTheFileAndTheStatusLine)
{
    writeConfig(u"site"_s, { { u"url"_s, u"http://s/"_s } });
    manager->loadAllUrls();
    manager->setStatus(u"ignored: nothing selected"_s);
    EXPECT_FALSE(readConfig(u"site"_s).contains(u"status"_s));

    manager->selectRow(0);
    EXPECT_TRUE(manager->statusLine().isEmpty());
    manager->setStatus(u"no bad links"_s);
    manager->setDateStamp();
    const QVariantMap stored = readConfig(u"site"_s);
    const QString stamp = stored.value(u"dateStamp"_s).toString();
    EXPECT_TRUE(QDateTime::fromString(stamp, u"yyyy-MM-dd HH:mm:ss"_s).isValid())
            << stamp.toStdString();
    EXPECT_EQ(stored.value(u"status"_s), u"no bad links"_s);
    EXPECT_EQ(manager->statusLine(), u"Last checked "_s + stamp + u" no bad links"_s);
    // Applying the file builds the other form of the line, with a comma.
    manager->selectRow(0);
    EXPECT_EQ(manager->statusLine(), u"Last checked "_s + stamp + u", no bad links"_s);

    // A configuration whose file has gone is left alone.
    QFile::remove(pathOf(u"site"_s));
    manager->setStatus(u"x"_s);
    EXPECT_FALSE(QFile::exists(pathOf(u"site"_s)));
}

TEST_F(ConfigTest, UnsavedChangesAreSavedOnlyWhenTheUserSaysSo)
{
    writeConfig(u"site"_s, { { u"url"_s, u"http://s/"_s } });
    manager->loadAllUrls();
    for (const int answer : { 1, 0 }) { // Don't save, then Save
        manager->selectRow(0);
        controls->setByName(u"numberOfThreads"_s, u"5"_s);
        test::dialogs().alertAnswers.enqueue(answer);
        manager->newURL();
        EXPECT_EQ(test::dialogs().calls.last().title, u"Unsaved changes"_s);
        EXPECT_EQ(readConfig(u"site"_s).value(u"numberOfThreads"_s).toString(),
                  answer == 0 ? u"5"_s : QString());
        EXPECT_TRUE(manager->isCreatingNewConfig());
    }
    // Without edits nobody is asked.
    test::resetDialogs();
    manager->newURL();
    EXPECT_TRUE(test::dialogs().calls.isEmpty());
}

TEST_F(ConfigTest, OpenedSettingsAreSavedBackAndExportGoesThroughTheSavePanel)
{
    const QString outside = test::home() + u"/elsewhere/site.lcsettings"_s;
    QDir().mkpath(QFileInfo(outside).path());
    ASSERT_TRUE(Plist::writeFile(outside, fullConfig(u"http://o/"_s, u"Outside"_s)));
    QString error;
    ASSERT_TRUE(manager->openSettings(outside, &error)) << error.toStdString();
    controls->timeoutField = 12;
    EXPECT_EQ(manager->saveMenuItem(), outside);
    EXPECT_EQ(readPlist(outside).value(u"timeOut"_s), u"12"_s);
    EXPECT_EQ(readPlist(outside).value(u"name"_s), u"Outside"_s);
    EXPECT_TRUE(QDir(test::home()).entryList(QDir::Files).isEmpty());

    test::dialogs().panelAnswers.enqueue(test::home() + u"/out"_s);
    EXPECT_TRUE(manager->exportMenuItem());
    EXPECT_EQ(test::dialogs().calls.last().title, u"lcsettings"_s);
    const QVariantMap written = readPlist(test::home() + u"/out.lcsettings"_s);
    EXPECT_EQ(written.value(u"checkBlacklist"_s), u"logout,/print/"_s);
    EXPECT_FALSE(written.contains(u"selectedConfig"_s));
    EXPECT_FALSE(manager->exportMenuItem()); // cancelled
}

TEST_F(ConfigTest, LastUsedSettingsComeBackWithTheirRowAndBlankOnesAsDefaults)
{
    writeConfig(u"a"_s, { { u"url"_s, u"http://a/"_s } });
    writeConfig(u"b"_s, { { u"url"_s, u"http://b/"_s } });
    manager->loadAllUrls();
    manager->selectRow(1);
    controls->setByName(u"numberOfThreads"_s, u"3"_s);
    manager->addBlacklistRule(u"x"_s, OrelConfigManager::OnlyFollow);
    manager->saveLastUsedSettings();

    SettingsControls otherControls;
    OrelConfigManager other(&otherControls);
    other.loadAllUrls();
    other.implementLastUsedSettings();
    EXPECT_EQ(other.selectedRow(), 1);
    EXPECT_EQ(otherControls.numberOfThreads, 3);
    EXPECT_EQ(other.getFollowWhitelistArray(), QStringList { u"x"_s });
    EXPECT_TRUE(other.isEdited()); // the edits were never saved

    // Blank settings: 12 threads, 30 s, and a "followCheckbox" of NO means single-page mode.
    manager->saveBlankSettings();
    other.implementLastUsedSettings();
    for (const auto &[name, value] : { std::pair { "numberOfThreads", "12" },
                                       { "timeoutField", "30" },
                                       { "followButton", "on" },
                                       { "urlField", "" } })
        EXPECT_EQ(otherControls.valueByName(QLatin1String(name)), QLatin1String(value)) << name;
    EXPECT_EQ(other.rulesRowCount(), 0);
}

TEST_F(ConfigTest, ApplyingOneKeyIsStrict)
{
    // Key, value, whether accepted.
    const std::tuple<const char *, const char *, bool> cases[] = {
        { "numberOfThreads", "many", false }, { "numberOfThreads", "4", true },
        { "timeOut", "1.5s", false },         { "timeOut", "0", true },
        { "checkImages", "yes", true },       { "sitemapRules", "junk", false }
    };
    for (const auto &[key, value, ok] : cases) {
        QString error;
        EXPECT_EQ(manager->applySettingsKey(QLatin1String(key), QLatin1String(value), &error), ok)
                << key << "=" << value;
        EXPECT_EQ(error.isEmpty(), ok) << key;
    }
    // The load rules still apply. A bad switch and infinity are refused in the command-line tests.
    EXPECT_EQ(controls->numberOfThreads, 4);
    EXPECT_EQ(controls->timeoutField, 30.0);
    EXPECT_EQ(controls->imgButton, CheckState::On);

    const QString rules =
            u"contains=blog priority=0.3 update=daily; contains=a b priority=1 update=never"_s;
    ASSERT_TRUE(manager->applySettingsKey(u"sitemapRules"_s, rules));
    EXPECT_EQ(OrelConfigManager::showSitemapRules(manager->getSitemapRules()), rules);
    EXPECT_EQ(manager->sitemapRuleValue(1, u"contains"_s), u"a b"_s);
}

TEST_F(ConfigTest, RulesTableShowsTheThreeListsInOrderEditsMoveToTheEndAndLoadingTrims)
{
    using M = OrelConfigManager;
    for (const auto &[text, kind] : { std::pair { u"only"_s, M::OnlyFollow },
                                      { u"check1"_s, M::DoNotCheck },
                                      { u"  "_s, M::DoNotFollow },
                                      { u"check2"_s, M::DoNotCheck },
                                      { u"follow"_s, M::DoNotFollow } })
        manager->addBlacklistRule(text, kind); // blank text adds nothing
    EXPECT_TRUE(manager->isEdited());
    EXPECT_EQ(column(*manager, u"searchstring"_s), u"check1|check2|follow|only"_s);
    EXPECT_EQ(column(*manager, u"rulename"_s),
              u"Do not check|Do not check|Do not follow|Only follow"_s);
    controls->blacklistCheckContentCheckBox = CheckState::On;
    // Every kind says "content", whatever it is.
    EXPECT_EQ(manager->rulesValue(3, u"scope"_s), u"urls and content containing:"_s);

    manager->setRulesValue(0, u"check1 edited"_s);
    manager->setRulesValue(2, u"follow2"_s);
    EXPECT_EQ(manager->getCheckBlacklistArray(), (QStringList { u"check2"_s, u"check1 edited"_s }));
    EXPECT_EQ(manager->getFollowBlacklistArray(), QStringList { u"follow2"_s });
    for (const int row : { 1, 7, -1 }) // out of range: nothing
        manager->deleteBlacklistRule(row);
    EXPECT_EQ(column(*manager, u"searchstring"_s), u"check2|follow2|only"_s);

    // Stored comma-joined, trimmed on load; applying a configuration replaces the rules.
    manager->implementSettingsFromDictionary(
            { { u"checkBlacklist"_s, u" logout , /print/ ,\n,\ttmp dir\r\n"_s },
              { u"followBlacklist"_s, QString() },
              { u"followWhitelist"_s, u"a,b"_s } });
    EXPECT_EQ(manager->getCheckBlacklistArray(),
              (QStringList { u"logout"_s, u"/print/"_s, u"tmp dir"_s }));
    EXPECT_TRUE(manager->getFollowBlacklistArray().isEmpty());
    const QVariantMap dict = manager->compileConfigDict();
    EXPECT_EQ(dict.value(u"checkBlacklist"_s), u"logout,/print/,tmp dir"_s);
    EXPECT_EQ(dict.value(u"followWhitelist"_s), u"a,b"_s);

    manager->implementSettingsFromDictionary({});
    EXPECT_EQ(manager->rulesRowCount(), 0);
    EXPECT_TRUE(manager->getSitemapRules().isEmpty());
}

TEST_F(ConfigTest, LastApplicableSitemapRuleWinsIgnoringCaseAndTheTableEditsRules)
{
    manager->implementSettingsFromDictionary(
            { { u"sitemapRules"_s,
                QVariantList {
                        rule(u"blog"_s, u"0.3"_s), rule(u"blog/archive"_s, u"0.1"_s),
                        rule(QString(), u"0.9"_s) } } }); // an empty fragment is found nowhere
    // URL, priority of the rule that applies ("": none).
    const std::pair<const char *, const char *> cases[] = {
        { "http://x.test/BLOG/archive/2020", "0.1" },
        { "http://x.test/blog/post", "0.3" },
        { "http://x.test/about", "" },
    };
    for (const auto &[url, priority] : cases) {
        const auto r = manager->ruleThatApplies(QLatin1String(url));
        EXPECT_EQ(r ? r->value(u"priority"_s).toString() : QString(), QLatin1String(priority))
                << url;
    }

    manager->addSitemapRule();
    manager->setSitemapRuleValue(3, u"contains"_s, u"news"_s);
    manager->setSitemapRuleValue(3, u"bogus"_s, u"x"_s);
    EXPECT_FALSE(manager->getSitemapRules().at(3).toMap().contains(u"bogus"_s));
    manager->deleteSitemapRule(0);
    EXPECT_EQ(manager->sitemapRuleValue(2, u"contains"_s), u"news"_s);
    EXPECT_FALSE(manager->ruleThatApplies(u"http://x.test/blog"_s));
    // Stored whole as a list of dictionaries.
    EXPECT_EQ(manager->compileConfigDict().value(u"sitemapRules"_s).toList(),
              manager->getSitemapRules());
}

// The upload details hold a password: on a fresh machine the folder is made owner-only and the
// file is owner-only, even with a umask that keeps nothing private, and saving again replaces a
// file that others could read instead of writing into it and narrows a folder left open.
TEST_F(ConfigTest, UploadDetailsAndTheirFolderAreOwnerOnly)
{
    const test::XdgHome xdg;
    const mode_t savedMask = ::umask(0);
    const auto mode = [](const QString &path) {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    const QString folder = xdg.root() + u"/data/Orrelwick"_s;
    const QString file = folder + u"/ftpdetails"_s;
    EXPECT_EQ(OrelConfigManager::ftpDetailsPath(), file);
    test::LogCapture logs; // where it goes is logged, the password never
    manager->saveFtpDetails({ u"ftp.example.test"_s, u"htdocs"_s, u"me"_s, u"s3cret-pw"_s });
    EXPECT_TRUE(logs.contains(u"saveFtpDetails called, writing to "_s + file));
    EXPECT_FALSE(logs.lines.join(u' ').contains(u"s3cret-pw"_s));
    EXPECT_EQ(mode(folder), 0700);
    EXPECT_EQ(mode(file), 0600);
    ::chmod(QFile::encodeName(file).constData(), 0644);
    manager->saveFtpDetails({ u"ftp.example.test"_s, u"htdocs"_s, u"me"_s, u"n3w-pw"_s });
    EXPECT_EQ(mode(file), 0600);
    EXPECT_EQ(OrelConfigManager::loadFtpDetails().password, u"n3w-pw"_s);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList { u"ftpdetails"_s });
    // A folder left open to others by an older version is narrowed when secrets go in.
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    manager->saveFtpDetails({ u"ftp.example.test"_s, u"htdocs"_s, u"me"_s, u"n3w-pw"_s });
    EXPECT_EQ(mode(folder), 0700);
    ::umask(savedMask);
}
