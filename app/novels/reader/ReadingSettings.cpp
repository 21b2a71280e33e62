/*
 * Serves the settings list from the process-wide DisplayConfig and writes chosen values back into
 * it. value() and trailingText() read the same object that choose() edits, so a read after a
 * choice sees the new value at once. choose() stores the value and persist() then saves the row,
 * raises the revision and emits changed(). The number wheel functions keep no state: texts and row
 * numbers are both worked out from numberWheelValues(), so a row number holds only for the same
 * minimum, maximum and decimals.
 */
#include "novels/reader/ReadingSettings.h"
#include "novels/reader/ReaderPageLayout.h"

#include "novels/database/NovelDatabase.h"
#include "novels/core/NovelError.h"

#include <QColor>
#include <cmath>

namespace yj::novels {

QList<double> numberWheelValues(double minValue, double maxValue, int decimals)
{
    // Equals 10^-decimals: one decimal gives 10 / 100 = 0.1, no decimals give 10 / 10 = 1.
    const double step = 10.0 / std::pow(10.0, decimals + 1);
    const double scale = std::pow(10.0, decimals);
    QList<double> values;
    // The bound on i ends the list at 100001 values when the maximum is infinite or very far away.
    for (qint64 i = 0;; ++i) {
        // Worked out from the minimum each time rather than added up, so the error of a step like
        // 0.1 does not grow along the wheel.
        const double candidate = minValue + double(i) * step;
        const double rounded = std::round(candidate * scale) / scale;
        // Rounded before the comparison, so 0.8 + 22 × 0.1 still offers 3.0.
        if (rounded > maxValue + step / 1000 || i > 100000)
            break;
        // Through text and back, so the row is exactly the double its decimal text parses to;
        // numberWheelIndex compares with == and depends on that.
        values.append(QString::number(rounded, 'f', decimals).toDouble());
    }
    return values;
}

int numberWheelIndex(const QList<double> &values, double value)
{
    for (int i = 0; i < values.size(); ++i)
        if (values.at(i) == value)
            return i;
    // An empty list ends here too, so a caller cannot tell "no match" from a match on the first
    // row.
    return 0;
}

QString realText(double value)
{
    // The bound keeps the cast to qint64 exact. 20 gives "20.0", while 1.2, values from 1e15 up
    // and non-finite ones take the shortest form below.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value)) + QStringLiteral(".0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

ReadingSettingsController::ReadingSettingsController(QObject *parent)
    : QObject(parent)
{
}

QVariant ReadingSettingsController::value(const QString &field) const
{
    const DisplayConfig &c = defaultDisplayConfig();
    const Json map = c.toMap();
    const std::string key = field.toStdString();
    // animPage and paragraphSpace are packed into the extConfig text by toMap(), so a lookup by
    // key would not find them.
    if (field == QLatin1String("animPage"))
        return c.animPage;
    if (field == QLatin1String("paragraphSpace"))
        return c.paragraphSpace;
    if (!map.contains(key) || map[key].is_null())
        return QVariant();
    const Json &v = map[key];
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    // Integers leave as double, like the reals; a 32-bit colour such as 4294309365 still fits a
    // double exactly.
    if (v.is_number_integer())
        return double(v.get<qint64>());
    if (v.is_number())
        return v.get<double>();
    return QVariant();
}

QString ReadingSettingsController::trailingText(const QString &field) const
{
    const DisplayConfig &c = defaultDisplayConfig();
    if (field == QLatin1String("marginLeft"))
        return realText(c.marginLeft) + QStringLiteral("dp");
    if (field == QLatin1String("marginRight"))
        return realText(c.marginRight) + QStringLiteral("dp");
    if (field == QLatin1String("marginTop"))
        return realText(c.marginTop) + QStringLiteral("dp");
    if (field == QLatin1String("marginBottom"))
        return realText(c.marginBottom) + QStringLiteral("dp");
    if (field == QLatin1String("titleMargin"))
        return realText(c.titleMargin) + QStringLiteral("dp");
    if (field == QLatin1String("lineSpace"))
        return realText(c.lineSpace);
    if (field == QLatin1String("spaceParagraph"))
        return QString::number(c.spaceParagraph);
    if (field == QLatin1String("fontPath"))
        return c.fontPath.value_or(QString());
    if (field == QLatin1String("direction")) {
        switch (c.direction) {
        case 0: return QStringLiteral("跟随系统");
        case 1: return QStringLiteral("竖直");
        case 2: return QStringLiteral("横屏");
        // A number without a label is shown as it is, so the row does not go blank.
        default: return QString::number(c.direction);
        }
    }
    return QString();
}

QVariantList ReadingSettingsController::wheelValues(double minValue, double maxValue, int decimals) const
{
    QVariantList list;
    // Built from the same list as wheelIndex(), so text i belongs to index i. The fixed decimals
    // keep "3.0" from shrinking to "3".
    for (double v : numberWheelValues(minValue, maxValue, decimals))
        list.append(QString::number(v, 'f', decimals));
    return list;
}

int ReadingSettingsController::wheelIndex(double minValue, double maxValue, int decimals, double value) const
{
    return numberWheelIndex(numberWheelValues(minValue, maxValue, decimals), value);
}

QVariantList ReadingSettingsController::fontChoices() const
{
    static const std::pair<const char *, const char *> rows[] = {
        {"默认字体", ""},           {"鸿蒙HarmonyOS", "HarmonyOS_Sans"}, {"方正仿宋简体", "fz_song"},
        {"方正楷体简体", "fz_kai"}, {"汉字拼音体", "Hanzi-Pinyin"},      {"站酷快乐体", "zcool_happy"},
        {"清松手写体", "handwrite"},
    };
    QVariantList out;
    for (const auto &[name, key] : rows)
        out.append(QVariantMap{{QStringLiteral("name"), QString::fromUtf8(name)},
                               {QStringLiteral("key"), QString::fromLatin1(key)}});
    return out;
}

QString ReadingSettingsController::fontFamily(const QString &key) const
{
    // An empty key is passed on as an absent one.
    return readerFontFamily(key.isEmpty() ? OptText() : OptText(key));
}

void ReadingSettingsController::choose(const QString &field, const QVariant &value)
{
    if (!value.isValid())
        return; // dismissed: nothing changes, nothing is written
    DisplayConfig &c = defaultDisplayConfig();
    const double number = value.toDouble();
    // Colours are kept as non-negative 0xAARRGGBB numbers. A signed 32-bit value is brought into
    // that range by the quint32 cast: -16777216 becomes 4278190080, which is 0xFF000000.
    auto colour = [&]() -> qint64 {
        if (value.metaType().id() == QMetaType::QColor)
            return qint64(value.value<QColor>().rgba());
        return qint64(quint32(value.toLongLong()));
    };
    // Margins drop their fraction towards zero (20.7 is stored as 20.0), while lineSpace keeps it.
    // A value that does not convert to a number arrives here as 0.
    if (field == QLatin1String("marginLeft"))
        c.marginLeft = std::trunc(number);
    else if (field == QLatin1String("marginRight"))
        c.marginRight = std::trunc(number);
    else if (field == QLatin1String("marginTop"))
        c.marginTop = std::trunc(number);
    else if (field == QLatin1String("marginBottom"))
        c.marginBottom = std::trunc(number);
    else if (field == QLatin1String("titleMargin"))
        c.titleMargin = std::trunc(number);
    else if (field == QLatin1String("lineSpace"))
        c.lineSpace = number;
    else if (field == QLatin1String("spaceParagraph"))
        c.spaceParagraph = qint64(number);
    else if (field == QLatin1String("textColor"))
        c.textColor = colour();
    else if (field == QLatin1String("titleColor"))
        c.titleColor = colour();
    else if (field == QLatin1String("backgroundColor"))
        c.backgroundColor = colour();
    else if (field == QLatin1String("isTitleBold"))
        c.isTitleBold = value.toBool() ? 1 : 0;
    else if (field == QLatin1String("isTextBold"))
        c.isTextBold = value.toBool() ? 1 : 0;
    else if (field == QLatin1String("animPage"))
        c.animPage = value.toBool();
    else if (field == QLatin1String("paragraphSpace"))
        c.paragraphSpace = value.toBool();
    else if (field == QLatin1String("fontPath"))
        c.fontPath = value.toString();
    else if (field == QLatin1String("direction"))
        c.direction = qint64(number);
    else
        return;
    // Reached only when a field was stored; an unknown name returns above without a save or a
    // signal.
    persist();
}

void ReadingSettingsController::persist()
{
    try {
        // A failed save is logged and goes no further: the edit stays in the current settings, and
        // the revision and signal below still follow.
        NovelDatabase::instance().saveDisplayConfig(defaultDisplayConfig());
    } catch (const std::exception &e) {
        qWarning().noquote() << "阅读设置保存失败" << errorText(e);
    }
    // Raised before the signal, so whoever reads revision in response to changed() gets the new
    // number.
    ++m_revision;
    emit changed();
}

} // namespace yj::novels
