#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

// The settings tree ("Tools\editor", value "font_size"...) kept in QSettings. A key's "\" is a
// QSettings group separator, so the INI file and the Windows registry hold the same tree.
// Reads never fail: a missing or unreadable value gives the default.
class SettingsStore
{
public:
    // The file named by KORVALDE_SETTINGS, else the platform's place for the program.
    static SettingsStore& instance();
    // Points the process-wide store at another INI file (tests, the sandbox).
    static void useFile(const QString& iniFile);

    explicit SettingsStore(const QString& iniFile = {});

    QString fileName() const;

    bool keyExists(const QString& key) const;
    bool valueExists(const QString& key, const QString& name) const;
    QStringList valueNames(const QString& key) const;
    QStringList subKeys(const QString& key) const;

    QString readString(const QString& key, const QString& name, const QString& def = {}) const;
    int readInteger(const QString& key, const QString& name, int def = 0) const;
    bool readBool(const QString& key, const QString& name, bool def = false) const;

    void writeString(const QString& key, const QString& name, const QString& value);
    void writeInteger(const QString& key, const QString& name, int value);
    void writeBool(const QString& key, const QString& name, bool value);

    void deleteValue(const QString& key, const QString& name);
    void deleteKey(const QString& key);

    // Writes pending changes to disk, readable by the owner only (the file holds passwords).
    void sync();

private:
    static QString path(const QString& key, const QString& name = {});
    std::unique_ptr<QSettings> m_settings;
};
