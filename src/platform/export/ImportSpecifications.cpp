/*
 * Keeps import specifications in an INI file, one settings group for each name. save() and load()
 * have to agree on the keys and on how values are stored: enums as integers, characters as
 * strings, the mapping as a settings array. names(), save(), load() and remove() each open their
 * own QSettings on m_file, so the file is the only state that passes between them.
 */
#include "ImportSpecifications.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
// A name of any text as one settings group: its UTF-8 bytes in hex.
QString groupOf(const QString& name)
{
    // "A/B" becomes 412f42. Written plainly, the slash would make QSettings nest one group in
    // another.
    return QString::fromLatin1(name.toUtf8().toHex());
}
} // namespace

ImportSpecifications::ImportSpecifications(const QString& fileName) : m_file(fileName) {}

QString ImportSpecifications::defaultFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(QStringLiteral("SMImport.SMI"));
}

QStringList ImportSpecifications::names() const
{
    QSettings s(m_file, QSettings::IniFormat);
    QStringList out;
    // The names are decoded from the groups themselves; the "name" value inside a group is not
    // read.
    for (const QString& g : s.childGroups())
        out << QString::fromUtf8(QByteArray::fromHex(g.toLatin1()));
    out.sort(Qt::CaseInsensitive);
    return out;
}

bool ImportSpecifications::save(const QString& name, const ImportSpecification& spec)
{
    // The folder may not exist before the first save.
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QSettings s(m_file, QSettings::IniFormat);
    // Clears the whole group first. A mapping shorter than the one saved before would otherwise
    // leave the old entries beyond its end in the file.
    s.remove(groupOf(name));
    s.beginGroup(groupOf(name));
    s.setValue(QStringLiteral("name"), name);
    s.setValue(QStringLiteral("format"), int(spec.format));
    s.setValue(QStringLiteral("file"), spec.fileName);
    s.setValue(QStringLiteral("titleRow"), spec.options.titleRow);
    s.setValue(QStringLiteral("fieldSeparator"), QString(spec.options.fieldSeparator));
    s.setValue(QStringLiteral("xmlRootTag"), spec.options.xmlRootTag);
    s.setValue(QStringLiteral("xmlRecordTag"), spec.options.xmlRecordTag);
    s.setValue(QStringLiteral("xmlRowTag"), spec.options.xmlRowTag);
    const DataFormats& f = spec.options.formats;
    s.setValue(QStringLiteral("dateOrder"), int(f.dateOrder));
    s.setValue(QStringLiteral("dateSeparator"), QString(f.dateSeparator));
    s.setValue(QStringLiteral("timeSeparator"), QString(f.timeSeparator));
    s.setValue(QStringLiteral("fourDigitYear"), f.fourDigitYear);
    s.setValue(QStringLiteral("leadingZeros"), f.leadingZeros);
    s.setValue(QStringLiteral("thousandSeparator"), f.thousandSeparator);
    s.setValue(QStringLiteral("decimalSeparator"), QString(f.decimalSeparator));
    s.setValue(QStringLiteral("currency"), f.currency);
    s.setValue(QStringLiteral("trueText"), f.trueText);
    s.setValue(QStringLiteral("falseText"), f.falseText);
    s.beginWriteArray(QStringLiteral("mapping"), int(spec.mapping.size()));
    for (int i = 0; i < spec.mapping.size(); ++i) {
        s.setArrayIndex(i);
        s.setValue(QStringLiteral("column"), spec.mapping.at(i).column);
        s.setValue(QStringLiteral("field"), spec.mapping.at(i).field);
    }
    s.endArray();
    s.endGroup();
    // Writes the file now, so that status() covers the writing too; left to the destructor, an
    // error would come after the result was given.
    s.sync();
    return s.status() == QSettings::NoError;
}

std::optional<ImportSpecification> ImportSpecifications::load(const QString& name) const
{
    QSettings s(m_file, QSettings::IniFormat);
    // An unknown name gives no value, which tells it apart from a specification whose keys are
    // absent and read as defaults.
    if (!s.childGroups().contains(groupOf(name)))
        return std::nullopt;
    s.beginGroup(groupOf(name));
    ImportSpecification spec;
    // Takes the first character of the stored text, or the fallback when the key is missing or
    // empty, as at(0) needs at least one character.
    auto charOf = [&](const char* key, QChar fallback) {
        const QString v = s.value(QString::fromLatin1(key)).toString();
        return v.isEmpty() ? fallback : v.at(0);
    };
    spec.format = ImportFormat(s.value(QStringLiteral("format")).toInt());
    spec.fileName = s.value(QStringLiteral("file")).toString();
    spec.options.titleRow = s.value(QStringLiteral("titleRow")).toBool();
    spec.options.fieldSeparator = charOf("fieldSeparator", QLatin1Char(';'));
    // A group without the XML keys gets the same tags as freshly made options.
    const ImportOptions defaults;
    spec.options.xmlRootTag = s.value(QStringLiteral("xmlRootTag"), defaults.xmlRootTag).toString();
    spec.options.xmlRecordTag = s.value(QStringLiteral("xmlRecordTag"), defaults.xmlRecordTag).toString();
    spec.options.xmlRowTag = s.value(QStringLiteral("xmlRowTag"), defaults.xmlRowTag).toString();
    DataFormats& f = spec.options.formats;
    // A missing key reads as 0, which is DMY.
    f.dateOrder = DataFormats::DateOrder(s.value(QStringLiteral("dateOrder")).toInt());
    f.dateSeparator = charOf("dateSeparator", QLatin1Char('/'));
    f.timeSeparator = charOf("timeSeparator", QLatin1Char(':'));
    f.fourDigitYear = s.value(QStringLiteral("fourDigitYear"), true).toBool();
    f.leadingZeros = s.value(QStringLiteral("leadingZeros"), true).toBool();
    // A missing key gives an empty text, which means no digit grouping.
    f.thousandSeparator = s.value(QStringLiteral("thousandSeparator")).toString();
    f.decimalSeparator = charOf("decimalSeparator", QLatin1Char(','));
    f.currency = s.value(QStringLiteral("currency")).toString();
    f.trueText = s.value(QStringLiteral("trueText")).toString();
    f.falseText = s.value(QStringLiteral("falseText")).toString();
    // The count is 0 when no mapping was stored, and the list stays empty.
    const int count = s.beginReadArray(QStringLiteral("mapping"));
    for (int i = 0; i < count; ++i) {
        s.setArrayIndex(i);
        spec.mapping << ImportMapping{s.value(QStringLiteral("column")).toString(), s.value(QStringLiteral("field")).toInt()};
    }
    s.endArray();
    return spec;
}

bool ImportSpecifications::remove(const QString& name)
{
    QSettings s(m_file, QSettings::IniFormat);
    // Removing a name that is not there changes nothing and is no error. The sync() makes status()
    // report on the writing, as in save().
    s.remove(groupOf(name));
    s.sync();
    return s.status() == QSettings::NoError;
}
