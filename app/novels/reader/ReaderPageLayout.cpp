#include "novels/reader/ReaderPageLayout.h"

#include "platform/threads/SerialPool.h"
#include "platform/threads/WorkerPriority.h"
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLine>
#include <QTextOption>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <limits>

namespace yj::novels {

namespace {

// QTextLayout breaks lines only at the Unicode line separator; a '\n' is
// swapped one for one, so character positions stay those of the chapter text.
QString layoutText(QString text)
{
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

QTextOption optionFor(const ReaderStyledText &style)
{
    QTextOption option(style.centred ? Qt::AlignHCenter : (Qt::AlignLeft | Qt::AlignAbsolute));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Lays out lines into the layout until they run past maxHeight; returns the
// height taken (one line at least, as an empty text is one line high).
qreal layLines(QTextLayout &layout, const ReaderStyledText &style, qreal width, qreal maxHeight)
{
    qreal y = 0;
    int lines = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (style.lineHeight > 0) {
            const qreal offset = (style.lineHeight - (line.ascent() + line.descent())) / 2;
            line.setPosition(QPointF(0, y + offset));
            y += style.lineHeight;
        } else {
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        ++lines;
        if (std::ceil(y) > maxHeight)
            break;
    }
    layout.endLayout();
    if (lines == 0)
        y = style.lineHeight > 0 ? style.lineHeight : QFontMetricsF(style.font).height();
    return y;
}

bool isBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

} // namespace

ReaderLaidOutText::ReaderLaidOutText(const ReaderStyledText &style, qreal width)
    : m_text(style.text)
    , m_color(style.color)
    , m_layout(layoutText(style.text), style.font)
{
    m_layout.setTextOption(optionFor(style));
    m_layout.setCacheEnabled(true);
    m_height = layLines(m_layout, style, width, std::numeric_limits<qreal>::max());
}

void ReaderLaidOutText::draw(QPainter *painter, QPointF topLeft) const
{
    painter->save();
    painter->setPen(m_color);
    m_layout.draw(painter, topLeft);
    painter->restore();
}

std::vector<ReaderDrawOp> pageDrawOps(const ReaderTextPage &page)
{
    std::vector<ReaderDrawOp> ops;
    if (page.titleText) {
        ops.push_back({page.titleText.get(), QPointF(0, 0)});
        if (page.bodyText)
            ops.push_back({page.bodyText.get(), QPointF(0, page.bodyTop)});
    } else if (page.bodyText) {
        ops.push_back({page.bodyText.get(), QPointF(0, 0)});
    }
    return ops;
}

void ReaderPagePainter::paint(QPainter *painter) const
{
    for (const ReaderDrawOp &op : pageDrawOps(m_page))
        op.text->draw(painter, op.topLeft);
}

QString readerFontFamily(const OptText &fontKey)
{
    static const QHash<QString, QString> families = {
        {QStringLiteral("fz_song"), QStringLiteral("AR PL UMing CN")},
        {QStringLiteral("fz_kai"), QStringLiteral("AR PL UKai CN")},
        {QStringLiteral("handwrite"), QStringLiteral("LXGW WenKai")},
        {QStringLiteral("hei"), QStringLiteral("WenQuanYi Micro Hei")},
    };
    const QString family = fontKey ? families.value(*fontKey) : QString();
    if (!family.isEmpty() && QFontDatabase::hasFamily(family))
        return family;
    return QGuiApplication::font().family();
}

QString normalizeParagraphs(const QString &text, const DisplayConfig &config)
{
    static const QRegularExpression breaks(QStringLiteral("[ \n]*\n+[ ]?"));
    static const QRegularExpression spaces(QStringLiteral("[ ]{4,}"));
    QString result = text;
    result.replace(breaks, QStringLiteral("\n"));
    result.replace(spaces, QStringLiteral("  "));
    const QString indent(int(std::max<qint64>(0, std::min<qint64>(config.spaceParagraph, 100))), QLatin1Char(' '));
    const QString joint = QStringLiteral("\n") + (config.paragraphSpace ? QStringLiteral("\n") : QString()) + indent;
    result.replace(QLatin1Char('\n'), joint);
    return indent + result;
}

QSizeF pageContentSize(QSizeF area, const DisplayConfig &config)
{
    const qreal height = area.height() - config.marginTop - config.marginBottom;
    const qreal width = area.width() - config.marginLeft - config.marginRight;
    if (config.isSinglePage == 1)
        return {width, height};
    return {(width - config.inSizeMargin) / 2, height};
}

static QFont readerFont(const DisplayConfig &config, double size, bool bold)
{
    QFont font(readerFontFamily(config.fontPath));
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

ReaderStyledText readerTitleText(const OptText &chapterName, const DisplayConfig &config)
{
    ReaderStyledText style;
    style.text = chapterName.value_or(QString()).trimmed();
    style.font = readerFont(config, config.titleSize, config.isTitleBold == 1);
    style.color = QColor::fromRgba(QRgb(quint32(config.titleColor)));
    style.centred = true;
    return style;
}

ReaderStyledText readerBodyText(const QString &text, const DisplayConfig &config)
{
    ReaderStyledText style;
    style.text = text;
    style.font = readerFont(config, config.textSize, config.isTextBold == 1);
    style.color = QColor::fromRgba(QRgb(quint32(config.textColor)));
    style.lineHeight = std::max(1.0, config.lineSpace * config.textSize);
    return style;
}

std::vector<ReaderTextPage> paginateChapter(const PaginationInput &input)
{
    return ChapterPaginator(input).next(std::numeric_limits<int>::max());
}

ChapterPaginator::ChapterPaginator(PaginationInput input)
    : m_input(std::move(input))
{
}

ChapterPaginator::ChapterPaginator(PaginationInput input, QString raw, DisplayConfig config)
    : m_input(std::move(input))
    , m_raw(std::make_pair(std::move(raw), std::move(config)))
{
}

void ChapterPaginator::prepare()
{
    m_prepared = true;
    if (m_raw) {
        m_input.body.text = normalizeParagraphs(m_raw->first, m_raw->second);
        m_raw.reset();
    }
    const ReaderStyledText &body = m_input.body;
    m_lineHeight = std::ceil(body.lineHeight > 0 ? body.lineHeight : QFontMetricsF(body.font).height());
    // One body line always fits, whatever the margins leave.
    m_width = std::max<qreal>(m_input.contentSize.width(), body.font.pixelSize());
    m_height = std::max<qreal>(m_input.contentSize.height(), m_lineHeight);
    // A rough count of characters that surely overflow a page: a probe at or
    // past it answers "too high" without laying anything out.
    const qreal narrowest = std::max<qreal>(1.0, body.font.pixelSize() * 0.2);
    m_overflowGuess = qsizetype((m_height / m_lineHeight + 2) * (m_width / narrowest + 2));
    // The page search never takes the last character of what is left: the
    // space lets it take every real one. Pages are cut from here by offset,
    // so a long chapter is never copied once per page.
    m_text = body.text + QLatin1Char(' ');
    m_input.body.text.clear();
}

bool ChapterPaginator::tooHigh(qsizetype m, qreal available, qsizetype &knownOverflow) const
{
    if (m >= knownOverflow)
        return true;
    const ReaderStyledText &body = m_input.body;
    QTextLayout probe(layoutText(m_text.mid(m_offset, m)), body.font);
    probe.setTextOption(optionFor(body));
    const bool over = std::ceil(layLines(probe, body, m_width, available)) > available;
    if (over)
        knownOverflow = std::min(knownOverflow, m);
    return over;
}

std::vector<ReaderTextPage> ChapterPaginator::next(int maxPages)
{
    std::vector<ReaderTextPage> pages;
    if (!m_prepared)
        prepare();
    const ReaderStyledText &body = m_input.body;
    while (!m_finished && int(pages.size()) < maxPages) {
        const qsizetype length = m_text.size() - m_offset;
        if (length <= 1) {
            m_finished = true;
            break;
        }
        const QStringView rest = QStringView(m_text).mid(m_offset);
        ReaderTextPage page;
        if (m_firstPage) {
            auto title = std::make_shared<ReaderLaidOutText>(m_input.title, m_width);
            page.bodyTop = std::ceil(title->height()) + m_input.titleMargin;
            page.titleText = std::move(title);
        }
        const qreal available = std::max(m_height - page.bodyTop, m_lineHeight);

        qsizetype knownOverflow = std::numeric_limits<qsizetype>::max();
        // A bound on the cut from one layout of a generous slice (twice the
        // last page, or a count that surely overflows for the first): where
        // its first line past the page starts, checked like any probe before
        // it is relied on. Probes then lay out about one page each.
        const qsizetype guess = m_previousCut > 0 ? m_previousCut * 2 + 64 : m_overflowGuess;
        if (guess < length) {
            QTextLayout hint(layoutText(rest.left(guess).toString()), body.font);
            hint.setTextOption(optionFor(body));
            if (std::ceil(layLines(hint, body, m_width, available)) > available) {
                knownOverflow = guess;
                const qsizetype start = hint.lineAt(hint.lineCount() - 1).textStart();
                if (start + 1 < knownOverflow)
                    tooHigh(start + 1, available, knownOverflow);
            }
        }

        qsizetype lo = 0, hi = length, m = 0;
        for (;;) {
            const qsizetype step = (hi - lo) / 2;
            m = lo + step;
            if (tooHigh(m, available, knownOverflow)) {
                hi = m;
                if (hi <= lo) { // not even the empty text fits: cannot happen with the clamps
                    m = lo;
                    break;
                }
            } else if (step == 0) {
                break;
            } else {
                lo = m;
            }
        }
        if (m == 0 && length > 1)
            m = 1; // at least one character per page, so the chapter always ends
        const QStringView cut = rest.left(m);
        if (isBlank(cut)) {
            // Blank space at a page's head: the chapter ends unless text follows.
            if (isBlank(rest)) {
                m_finished = true;
                break;
            }
            m_offset += m;
            continue;
        }
        ReaderStyledText slice = body;
        slice.text = cut.toString();
        page.bodyText = std::make_shared<ReaderLaidOutText>(slice, m_width);
        pages.push_back(std::move(page));
        m_offset += m;
        m_previousCut = m;
        m_firstPage = false;
    }
    // Only blank space left (a chapter's closing line break and indent):
    // nothing more to come, so the caller need not ask again.
    if (isBlank(QStringView(m_text).mid(m_offset)))
        m_finished = true;
    return pages;
}

QThreadPool &readerLayoutPool()
{
    static QThreadPool *pool = makeSerialPool();
    return *pool;
}

QFuture<std::vector<ReaderTextPage>> paginateMoreAsync(std::shared_ptr<ChapterPaginator> paginator, int maxPages)
{
    return runOnWorker(readerLayoutPool(),
                       [paginator = std::move(paginator), maxPages] { return paginator->next(maxPages); });
}

} // namespace yj::novels
