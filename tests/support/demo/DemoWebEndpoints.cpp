/*
 * Builds a search page from a title list and resolves a page address to the media it plays.
 * answerParse first makes sure the address belongs to this site, then computes the clip for
 * numbered episode pages or looks for a video tag in the stored page. Both read content through
 * DemoSite and keep no state between requests.
 */
#include "demo/DemoWebEndpoints.h"

#include "demo/DemoSite.h"

#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace yj::demo {

namespace {

using Json = nlohmann::ordered_json;

// Accepts strings only: a number, a null or a missing key gives an empty string.
QString textOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QString escaped(const QString &text) { return text.toHtmlEscaped(); }

// The code is written into the JSON body, not set as the HTTP status. An empty url leaves the key
// out.
test::FakeResponse parseAnswer(int code, const QString &message, const QString &url = {})
{
    Json answer = Json::object();
    answer["code"] = code;
    answer["msg"] = message.toStdString();
    if (!url.isEmpty())
        answer["url"] = url.toStdString();
    return test::FakeResponse::json(QByteArray::fromStdString(answer.dump()));
}

// The path of `page` when it is an address of this site, else empty.
QString pathOnSite(const DemoSite &site, const QString &page)
{
    // The port must be written out, as QUrl reports -1 without one. An address with no path also
    // returns empty, so answerParse refuses it like a foreign page.
    const QUrl url(page);
    const bool local = url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost");
    if (url.scheme() != QLatin1String("http") || !local || url.port() != site.port())
        return {};
    return url.path();
}

} // namespace

test::FakeResponse answerWebSearch(const DemoSite &site, const test::RecordedRequest &request)
{
    const auto text = site.readText(QStringLiteral("/web/titles.json"));
    // A missing file leaves a null value, which fails the array test just as broken JSON does.
    const Json titles = text ? Json::parse(text->toStdString(), nullptr, false) : Json();
    if (!titles.is_array())
        return test::FakeResponse::code(500, "broken title list");

    const QString keyword = request.query(QStringLiteral("wd")).trimmed();
    QString page = QStringLiteral("<!doctype html>\n<html lang=\"zh\"><head><meta charset=\"utf-8\">"
                                  "<title>演示站点 - 搜索</title></head>\n<body>\n<ul class=\"result-list\">\n");
    for (const Json &title : titles) {
        if (!title.is_object())
            continue;
        const QString name = textOf(title, "name");
        if (!name.contains(keyword, Qt::CaseInsensitive))
            continue;
        // One arg call with four values fills all places in a single pass, so a "%1" inside a
        // title is not taken for a place to fill.
        page += QStringLiteral("  <li><img data-src=\"%1\"><h3><a href=\"%2\">%3</a></h3><span class=\"note\">%4</span></li>\n")
                    .arg(escaped(textOf(title, "pic")), escaped(textOf(title, "href")), escaped(name),
                         escaped(textOf(title, "note")));
    }
    page += QStringLiteral("</ul>\n</body></html>\n");
    return test::FakeResponse::html(page.toUtf8());
}

test::FakeResponse answerParse(const DemoSite &site, const test::RecordedRequest &request)
{
    const QString page = request.query(QStringLiteral("url"));
    QTextStream(stdout) << "parse: " << page << " token=" << request.query(QStringLiteral("token")) << Qt::endl;
    if (page.isEmpty())
        return parseAnswer(400, QStringLiteral("缺少 url 参数"));
    const QString path = pathOnSite(site, page);
    if (path.isEmpty())
        return parseAnswer(404, QStringLiteral("只解析本演示站的页面"));
    // The long title's episode pages are not files: episode n of "长剧解析"
    // plays HLS clip ((n - 1) % 3) + 1, every odd episode of "长剧花絮" the
    // portrait clip and the even ones an MP4 clip.
    static const QRegularExpression generated(QStringLiteral("^/web/play/(long|short)-([1-9][0-9]?)\\.html$"));
    // Comes before the file lookup because these pages have no file. The pattern limits n to 1 to
    // 99.
    if (const auto m = generated.match(path); m.hasMatch()) {
        const int n = m.captured(2).toInt();
        // The clips repeat in threes: long-5 gives (5 - 1) % 3 + 1 = 2. For short, 3 is odd and
        // gets the portrait clip, while 4 gives (4 / 2 - 1) % 3 + 1 = 2, so 2.mp4.
        const QString clip = m.captured(1) == QLatin1String("long")
                                 ? QStringLiteral("/media/hls/%1/index.m3u8").arg((n - 1) % 3 + 1)
                                 : (n % 2 == 1 ? QStringLiteral("/media/mp4/portrait.mp4")
                                               : QStringLiteral("/media/mp4/%1.mp4").arg((n / 2 - 1) % 3 + 1));
        return parseAnswer(200, QStringLiteral("解析成功"), site.base() + clip);
    }
    const auto html = site.readText(path);
    if (!html)
        return parseAnswer(404, QStringLiteral("页面不存在"));

    // The whitespace required before src keeps a data-src attribute from matching. The value must
    // be in double quotes.
    static const QRegularExpression video(QStringLiteral("<video\\b[^>]*\\ssrc=\"([^\"]+)\""),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto match = video.match(QString::fromUtf8(*html));
    if (!match.hasMatch())
        return parseAnswer(404, QStringLiteral("解析失败：页面中没有视频"));
    QString media = match.captured(1);
    // A path such as "/media/a.mp4" gets the site address in front; other values pass unchanged.
    if (media.startsWith(QLatin1Char('/')))
        media.prepend(site.base());
    return parseAnswer(200, QStringLiteral("解析成功"), media);
}

} // namespace yj::demo
