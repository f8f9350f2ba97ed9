/*
 * Keeps a tree of settings in QSettings, addressed by a key and a value name that path() joins
 * into one QSettings path. The process-wide store is made on first use by instance() or replaced
 * by useFile(), and the constructor chooses where its data lives. Reads turn the stored value into
 * the asked type or give the caller's default. Writes stay pending in QSettings until sync() or
 * QSettings itself flushes them.
 */
#include "SettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>

namespace {
// A reference from instance() is good only until the next useFile(), which destroys the store it
// refers to.
std::unique_ptr<SettingsStore> g_store;

void restrictToOwner(const QString& file)
{
    // A registry path names no file, so the existence check makes this do nothing for a registry
    // store.
    if (!file.isEmpty() && QFile::exists(file))
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
} // namespace

SettingsStore& SettingsStore::instance()
{
    if (!g_store)
        g_store = std::make_unique<SettingsStore>(qEnvironmentVariable("KORVALDE_SETTINGS"));
    return *g_store;
}

void SettingsStore::useFile(const QString& iniFile)
{
    g_store = std::make_unique<SettingsStore>(iniFile);
}

SettingsStore::SettingsStore(const QString& iniFile)
{
#ifdef Q_OS_WIN
    if (iniFile.isEmpty()) {
        m_settings = std::make_unique<QSettings>(
            QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Nortavel\\Korvalde"), QSettings::NativeFormat);
        return;
    }
#endif
    QString file = iniFile;
    if (file.isEmpty()) {
        // The probe only tells where QSettings would keep the user's INI file; nothing is written
        // through it.
        QSettings probe(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Nortavel"),
                        QStringLiteral("Korvalde"));
        file = probe.fileName();
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!QFile::exists(file)) {
        // Create it owner-only before anything is written into it.
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.close();
    }
    restrictToOwner(file);
    m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
}

QString SettingsStore::fileName() const { return m_settings->fileName(); }

QString SettingsStore::path(const QString& key, const QString& name)
{
    QString p = key;
    // "Tools\editor" with "font_size" gives "Tools/editor/font_size"; without a name the result is
    // the key's own path, as the group calls need it.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!name.isEmpty())
        p += QLatin1Char('/') + name;
    return p;
}

bool SettingsStore::keyExists(const QString& key) const
{
    m_settings->beginGroup(path(key));
    // allKeys() looks at every depth, so a key whose values all sit in subkeys exists too.
    // endGroup() must follow before returning, or later paths would be taken relative to this
    // group.
    const bool exists = !m_settings->allKeys().isEmpty();
    m_settings->endGroup();
    return exists;
}

bool SettingsStore::valueExists(const QString& key, const QString& name) const
{
    return m_settings->contains(path(key, name));
}

QStringList SettingsStore::valueNames(const QString& key) const
{
    m_settings->beginGroup(path(key));
    QStringList names = m_settings->childKeys();
    m_settings->endGroup();
    return names;
}

QStringList SettingsStore::subKeys(const QString& key) const
{
    m_settings->beginGroup(path(key));
    QStringList names = m_settings->childGroups();
    m_settings->endGroup();
    return names;
}

QString SettingsStore::readString(const QString& key, const QString& name, const QString& def) const
{
    const QVariant v = m_settings->value(path(key, name));
    if (!v.isValid())
        return def;
    // A hand-edited INI line with an unquoted comma reads back as a list: it was one text.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    if (!v.canConvert<QString>())
        return def;
    return v.toString();
}

int SettingsStore::readInteger(const QString& key, const QString& name, int def) const
{
    const QVariant v = m_settings->value(path(key, name));
    if (!v.isValid())
        return def;
    bool ok = false;
    // Going through text treats an INI string and a native number alike: " 12 " gives 12, "12px"
    // gives def.
    const int i = v.toString().trimmed().toInt(&ok);
    return ok ? i : def;
}

bool SettingsStore::readBool(const QString& key, const QString& name, bool def) const
{
    const QVariant v = m_settings->value(path(key, name));
    if (!v.isValid())
        return def;
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("1"))
        return true;
    if (s == QLatin1String("false") || s == QLatin1String("0"))
        return false;
    return def;
}

void SettingsStore::writeString(const QString& key, const QString& name, const QString& value)
{
    m_settings->setValue(path(key, name), value);
}

void SettingsStore::writeInteger(const QString& key, const QString& name, int value)
{
    m_settings->setValue(path(key, name), value);
}

void SettingsStore::writeBool(const QString& key, const QString& name, bool value)
{
    m_settings->setValue(path(key, name), value);
}

void SettingsStore::deleteValue(const QString& key, const QString& name)
{
    m_settings->remove(path(key, name));
}

// Removes the key with all its values and subkeys.
void SettingsStore::deleteKey(const QString& key) { m_settings->remove(path(key)); }

void SettingsStore::sync()
{
    m_settings->sync();
    // Writing may put a new file in place of the old one, so the permissions are set again
    // afterwards.
    restrictToOwner(m_settings->fileName());
}
