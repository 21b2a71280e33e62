#pragma once

#include "novels/records/BookRecords.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace yj::novels {

// The values a number wheel offers: min + i × step (step 10^-decimals), each
// rounded to the decimals, up to and including the maximum.
QList<double> numberWheelValues(double minValue, double maxValue, int decimals);
// The row of the value (numeric equality), 0 when none equals it.
int numberWheelIndex(const QList<double> &values, double value);
// A real in its shortest form that reads back, ".0" for whole values.
QString realText(double value);

// The reading settings list: edits the one current DisplayConfig in place and
// writes the whole row after every change (a dismissed dialog changes nothing).
class ReadingSettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
    // Fields by name: "marginLeft", "marginRight", "marginTop", "marginBottom",
    // "titleMargin", "lineSpace", "spaceParagraph", "textColor", "titleColor",
    // "backgroundColor", "isTitleBold", "isTextBold", "animPage",
    // "paragraphSpace", "fontPath", "direction".
    explicit ReadingSettingsController(QObject *parent = nullptr);

    int revision() const { return m_revision; }
    Q_INVOKABLE QVariant value(const QString &field) const;
    // The row's trailing text ("20.0dp", "1.2", "4", the font key, "跟随系统" …).
    Q_INVOKABLE QString trailingText(const QString &field) const;
    Q_INVOKABLE QVariantList wheelValues(double minValue, double maxValue, int decimals) const;
    Q_INVOKABLE int wheelIndex(double minValue, double maxValue, int decimals, double value) const;
    // The font chooser's rows, in order: {name, key}.
    Q_INVOKABLE QVariantList fontChoices() const;
    // The family a font key draws in (the default family for "" or a key
    // whose font is not installed).
    Q_INVOKABLE QString fontFamily(const QString &key) const;
    // A chosen value: stored in the field (wheel rows 1–5 as reals), then saved.
    Q_INVOKABLE void choose(const QString &field, const QVariant &value);

signals:
    void changed();

private:
    void persist();
    int m_revision = 0;
};

} // namespace yj::novels
