#include "common/UrlParts.h"

#include <QUrl>

#include <gtest/gtest.h>

using orel::UrlParts;

// The direct split must answer exactly what QUrl answers, for plain texts and for every kind of
// text it hands over to QUrl.
TEST(UrlParts, AgreesWithQUrl)
{
    const char *urls[] = {
        "http://127.0.0.1:8080/a/b.html",
        "http://example.com",
        "https://www.example.com/?q=1",
        "http://example.com#top",
        "http://example.com:80/",
        "http://example.com:0/",
        "http://example.com:080/",
        "http://example.com:65535/",
        "http://example.com:65536/",
        "http://example.com:123456/",
        "http://example.com:/x",
        "http://Example.COM/x",
        "HTTP://example.com/x",
        "http://user@example.com/x",
        "http://user:pw@example.com:81/x",
        "http://[::1]:8080/x",
        "http://xn--bcher-kva.example/",
        "http://b\xc3\xbc"
        "cher.example/",
        "http://a..b/",
        "http://example.com./",
        "http://-bad.example/",
        "http://exa mple.com/",
        "http://ex%41mple.com/",
        "http://example.com\\path",
        "file:///tmp/x.html",
        "ftp://ftp.example.com/pub",
        "svn+ssh://host/x",
        "mailto:someone@example.com",
        "http:/example.com",
        "http://",
        "",
        "relative/path.html",
    };
    for (const char *text : urls) {
        const QString url = QString::fromUtf8(text);
        const QUrl parsed(url);
        for (const bool encoded : { false, true }) {
            const UrlParts parts = UrlParts::of(url, encoded);
            EXPECT_EQ(parts.scheme, parsed.scheme()) << text;
            EXPECT_EQ(parts.host, parsed.host(encoded ? QUrl::FullyEncoded : QUrl::FullyDecoded))
                    << text << " encoded=" << encoded;
            EXPECT_EQ(parts.port, parsed.port()) << text;
        }
        // The "Host" header: the encoded host, bracketed when it is an IPv6 address, and the
        // port when one is written.
        QString host = parsed.host(QUrl::FullyEncoded);
        if (host.contains(QLatin1Char(':')))
            host = QLatin1Char('[') + host + QLatin1Char(']');
        if (parsed.port() >= 0)
            host += QLatin1Char(':') + QString::number(parsed.port());
        EXPECT_EQ(UrlParts::hostHeader(url), host.toLatin1()) << text;
    }
    EXPECT_EQ(UrlParts::hostHeader(QStringLiteral("http://[::1]:8080/")), "[::1]:8080");
}

TEST(UrlParts, UserInfoLeftOutOfEveryUrlInAText)
{
    const std::pair<const char *, const char *> cases[] = {
        { "http://bob:Passw0rd@h.test/a", "http://h.test/a" },
        { "https://bob@h.test:8443/", "https://h.test:8443/" },
        { "http://@h.test/", "http://h.test/" },
        { "http://b%40b:p@ss@h.test/x?y=@z", "http://h.test/x?y=@z" }, // a bare "@" in it too
        { "got http://a:b@h.test/ from http://c:d@i.test/p",
          "got http://h.test/ from http://i.test/p" },
        { "http://h.test/path@x", "http://h.test/path@x" }, // in the path: not user info
        { "mailto:me@h.test", "mailto:me@h.test" },
        { "me@h.test", "me@h.test" },
        { "://a@h", "://a@h" }, // no scheme
        { "", "" },
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(UrlParts::withoutUserInfo(QString::fromUtf8(text)), QString::fromUtf8(expected))
                << text;
}
