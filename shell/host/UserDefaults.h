#pragma once

#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

namespace yj {

// The host's small persistent key-value settings ("guide" and the advertising
// identifiers), kept as text values in one INI file. Every write is flushed to
// the file at once, so a value survives a crash right after it was set.
class UserDefaults {
public:
    // The file the program uses: "user-defaults.ini" in the support folder.
    static QString defaultPath();

    explicit UserDefaults(const QString &path);

    QString path() const { return m_path; }

    bool contains(const QString &key) const;
    // The text under the key; nullopt when there is none.
    std::optional<QString> text(const QString &key) const;
    // The text under the key, or the fallback when there is none.
    QString textOr(const QString &key, const QString &fallback) const;

    void setText(const QString &key, const QString &value);
    void remove(const QString &key);
    // Writes pending changes to the file; false when the file cannot be written.
    bool sync();

private:
    QString m_path;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace yj
