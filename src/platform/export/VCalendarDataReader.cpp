/*
 * Turns calendar components into records of text. next() gathers the raw lines of one component,
 * has libical parse them, and places each property in the column that fieldNames() gives its name,
 * so that list fixes both the titles and the order of the values. open() comes before next(), and
 * m_line runs on from call to call for the error messages.
 */
#include "VCalendarDataReader.h"

#include <libical/ical.h>

namespace {
// Zero-padded to a fixed width, as formatValue() is handed it: 5 March 2024 gives "2024-03-05",
// and a value with a clock also gets " 09:05:00". No zone is added here; the caller appends it.
QString isoTime(icaltimetype t)
{
    if (t.is_date)
        return QStringLiteral("%1-%2-%3").arg(t.year, 4, 10, QLatin1Char('0')).arg(t.month, 2, 10, QLatin1Char('0')).arg(t.day, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(t.year, 4, 10, QLatin1Char('0'))
        .arg(t.month, 2, 10, QLatin1Char('0'))
        .arg(t.day, 2, 10, QLatin1Char('0'))
        .arg(t.hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute, 2, 10, QLatin1Char('0'))
        .arg(t.second, 2, 10, QLatin1Char('0'));
}
} // namespace

VCalendarDataReader::VCalendarDataReader(const QString& fileName, const ImportOptions& options) : m_options(options), m_file(fileName) {}

QStringList VCalendarDataReader::fieldNames()
{
    return {QStringLiteral("UID"),      QStringLiteral("SUMMARY"), QStringLiteral("DESCRIPTION"), QStringLiteral("LOCATION"),
            QStringLiteral("CATEGORIES"), QStringLiteral("STATUS"), QStringLiteral("PRIORITY"), QStringLiteral("DTSTART"),
            QStringLiteral("DTEND"),    QStringLiteral("DUE"),     QStringLiteral("CREATED"),     QStringLiteral("LAST-MODIFIED")};
}

QStringList VCalendarDataReader::open()
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw TransferError(QStringLiteral("The file %1 could not be opened: %2").arg(m_file.fileName(), m_file.errorString()));
    return fieldNames();
}

bool VCalendarDataReader::next(PgRow& record)
{
    // The lines of the next event or to-do, from its BEGIN to its END.
    QByteArray text;
    QByteArray kind;
    qint64 begun = 0;
    for (;;) {
        if (m_file.atEnd()) {
            if (!kind.isEmpty())
                throw TransferError(QStringLiteral("The component that begins on line %1 of %2 never ends").arg(begun).arg(m_file.fileName()));
            return false;
        }
        QByteArray line = m_file.readLine();
        ++m_line;
        // Trimmed and in upper case for the comparisons only, so the line ending and the case of
        // the keyword do not matter. The line itself is kept as read, because libical needs the
        // line breaks and the leading blanks of folded lines.
        const QByteArray bare = line.trimmed().toUpper();
        if (kind.isEmpty()) {
            if (bare == "BEGIN:VEVENT" || bare == "BEGIN:VTODO") {
                // Skips the 6 characters of "BEGIN:", leaving "VEVENT" or "VTODO". Only the
                // matching END closes the component, so an alarm nested in an event, with its own
                // END:VALARM, stays part of the text.
                kind = bare.mid(6);
                begun = m_line;
                text = line;
            }
            continue;
        }
        text += line;
        if (bare == "END:" + kind)
            break;
    }
    icalcomponent* c = icalcomponent_new_from_string(text.constData());
    if (!c)
        throw TransferError(QStringLiteral("The component that begins on line %1 of %2 could not be read").arg(begun).arg(m_file.fileName()));
    const QStringList names = fieldNames();
    // Every field starts as null, and the loop below fills in those the component has.
    record = PgRow(names.size(), PgValue{QString(), true});
    const DataFormats& f = m_options.formats;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
        const qsizetype at = names.indexOf(QString::fromLatin1(icalproperty_get_property_name(p)));
        // A name outside the list is passed over, and of a repeated property the first one with a
        // value wins.
        if (at < 0 || !record.at(at).isNull)
            continue;
        const icalvalue* value = icalproperty_get_value(p);
        if (!value)
            continue;
        QString v;
        switch (icalvalue_isa(value)) {
        case ICAL_TEXT_VALUE: v = QString::fromUtf8(icalvalue_get_text(value)); break;
        case ICAL_INTEGER_VALUE: v = formatValue(QString::number(icalvalue_get_integer(value)), ValueKind::Integer, f); break;
        case ICAL_DATE_VALUE:
        case ICAL_DATETIME_VALUE: {
            icaltimetype t = icalvalue_get_datetime(value);
            if (t.is_date) {
                v = formatValue(isoTime(t), ValueKind::Date, f);
                break;
            }
            if (!icaltime_is_utc(t)) {
                const char* tzid = icalproperty_get_parameter_as_string(p, "TZID");
                // A clock time with a zone name that libical knows is moved to UTC: 12:00 in
                // Europe/Paris in July becomes 10:00 with "+00". With no TZID, or an unknown one,
                // the time stays as written and gets no offset.
                if (icaltimezone* zone = tzid ? icaltimezone_get_builtin_timezone(tzid) : nullptr) {
                    t = icaltime_convert_to_zone(icaltime_set_timezone(&t, zone), icaltimezone_get_utc_timezone());
                    t.zone = icaltimezone_get_utc_timezone();
                }
            }
            v = formatValue(isoTime(t) + (icaltime_is_utc(t) ? QStringLiteral("+00") : QString()), ValueKind::Timestamp, f);
            break;
        }
        // Other kinds, such as the value of STATUS, are taken in the spelling libical gives them
        // in a calendar file.
        default: v = QString::fromUtf8(icalvalue_as_ical_string(value)); break;
        }
        record[at] = PgValue{v, false};
    }
    // The component belongs to this function, and the values read from it point into it, so it is
    // freed only once they are copied into QStrings.
    icalcomponent_free(c);
    return true;
}
