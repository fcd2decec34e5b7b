// The shared helpers: settings controls by name, the application-support folder, the log.
#include "TestHome.h"

#include "common/AppSupport.h"
#include "common/Localize.h"
#include "common/Log.h"
#include "common/SettingsControls.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <tuple>

using namespace orel;

TEST(SettingsControls, SetByNameParsesEachKindAndRefusesBadInput)
{
    SettingsControls c;
    // name, value, accepted, value read back
    const std::tuple<const char *, const char *, bool, const char *> cases[] = {
        { "linksLimit", "5000", true, "5000" },
        { "numberOfThreads", "0", true, "1" },
        { "timeoutField", "2.5", true, "2.5" },
        { "timeoutField", "1e308", true, "600" },
        { "timeoutField", "-3", true, "1" },
        { "timeoutField", "nan", false, "1" },
        { "timeoutField", "inf", false, "1" },
        { "delayField", "86400", true, "300" },
        { "linksLimit", "1e9", false, "5000" },
        { "linksLimit", "99999999999", true, "100000000" },
        { "levelsLimit", "-1", true, "0" },
        { "sitemapChangeFrequency", "9", true, "7" },
        { "soft404Button", "mixed", true, "mixed" },
        { "subdomainButton", "YES", true, "on" },
        { "hashIsBad", "no", true, "off" },
        { "userAgentString", "Bot/1", true, "Bot/1" },
        { "linksLimit", "12abc", false, "100000000" },
        { "timeoutField", "", false, "1" },
        { "hashIsBad", "perhaps", false, "off" },
    };
    for (const auto &[name, value, ok, readBack] : cases) {
        QString error;
        EXPECT_EQ(c.setByName(QLatin1String(name), QLatin1String(value), &error), ok)
                << name << "=" << value;
        EXPECT_EQ(c.valueByName(QLatin1String(name)), QLatin1String(readBack)) << name;
        EXPECT_EQ(error.isEmpty(), ok) << name;
    }
    QString error;
    EXPECT_FALSE(c.setByName(QStringLiteral("noSuchControl"), QStringLiteral("1"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("noSuchControl")));

    // After all those changes the defaults come back whole.
    c.setDefaults();
    const SettingsControls fresh;
    for (const QString &name : SettingsControls::names())
        EXPECT_EQ(c.valueByName(name), fresh.valueByName(name)) << name.toStdString();
}

TEST(AppSupport, FolderFollowsTheEnvironmentAndHoldsTheFixedNames)
{
    const auto folders = [] {
        return QStringList { AppSupport::folder(), AppSupport::lastUsedFile(),
                             AppSupport::archiveFolder(), AppSupport::tempFolder(),
                             AppSupport::thumbsFolder() };
    };
    const QString h = test::home();
    EXPECT_EQ(folders(),
              (QStringList { h, h + "/lastused", h + "/archive", h + "/temp", h + "/thumbs" }));
    // Without it, the XDG base directories: data and cache apart.
    const test::XdgHome xdg;
    const QString data = xdg.root() + "/data/Orrelwick", cache = xdg.root() + "/cache/Orrelwick";
    EXPECT_EQ(folders(),
              (QStringList { data, data + "/lastused", cache + "/archive", cache + "/temp",
                             cache + "/thumbs" }));
}

TEST(Log, LinesLeaveOutTheUserInfoOfUrls)
{
    test::LogCapture captured;
    log(QStringLiteral("connection can't be created to http://bob:Passw0rd@h.test/a"));
    EXPECT_EQ(captured.lines,
              QStringList { QStringLiteral("connection can't be created to http://h.test/a") });
}

// The kept translations follow a translator installed or removed later.
TEST(Localize, OftenAskedTextsFollowTheTranslatorsWhenTold)
{
    struct Shouting : QTranslator
    {
        bool isEmpty() const override { return false; }
        QString translate(const char *, const char *source, const char *, int) const override
        {
            return QString::fromLatin1(source).toUpper();
        }
    } translator;
    EXPECT_EQ(localizedOften("Not checked"), QStringLiteral("Not checked"));
    QCoreApplication::installTranslator(&translator);
    translationsChanged();
    EXPECT_EQ(localizedOften("Not checked"), QStringLiteral("NOT CHECKED"));
    QCoreApplication::removeTranslator(&translator);
    translationsChanged();
    EXPECT_EQ(localizedOften("Not checked"), QStringLiteral("Not checked"));
}
