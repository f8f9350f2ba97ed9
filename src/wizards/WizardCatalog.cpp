#include "WizardCatalog.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgQuote.h"

#include <QHash>

#include <iconv.h>

namespace {

// The columns a name list carries for NameDecoder.
const QString kEncodings = QStringLiteral("current_setting('client_encoding') as client_encoding, "
                                          "current_setting('server_encoding') as server_encoding");

// The converter's name of a client encoding as the server spells it; empty for SQL_ASCII
// (the server sends its bytes unconverted) and for those no converter here reads.
QByteArray converterName(const QString& encoding)
{
    static const QHash<QString, QByteArray> names = {
        {QStringLiteral("BIG5"), "BIG5"},           {QStringLiteral("EUC_CN"), "EUC-CN"},
        {QStringLiteral("EUC_JIS_2004"), "EUC-JISX0213"}, {QStringLiteral("EUC_JP"), "EUC-JP"},
        {QStringLiteral("EUC_KR"), "EUC-KR"},       {QStringLiteral("EUC_TW"), "EUC-TW"},
        {QStringLiteral("GB18030"), "GB18030"},     {QStringLiteral("GBK"), "GBK"},
        {QStringLiteral("ISO_8859_5"), "ISO-8859-5"}, {QStringLiteral("ISO_8859_6"), "ISO-8859-6"},
        {QStringLiteral("ISO_8859_7"), "ISO-8859-7"}, {QStringLiteral("ISO_8859_8"), "ISO-8859-8"},
        {QStringLiteral("JOHAB"), "JOHAB"},         {QStringLiteral("KOI8R"), "KOI8-R"},
        {QStringLiteral("KOI8U"), "KOI8-U"},        {QStringLiteral("LATIN1"), "ISO-8859-1"},
        {QStringLiteral("LATIN2"), "ISO-8859-2"},   {QStringLiteral("LATIN3"), "ISO-8859-3"},
        {QStringLiteral("LATIN4"), "ISO-8859-4"},   {QStringLiteral("LATIN5"), "ISO-8859-9"},
        {QStringLiteral("LATIN6"), "ISO-8859-10"},  {QStringLiteral("LATIN7"), "ISO-8859-13"},
        {QStringLiteral("LATIN8"), "ISO-8859-14"},  {QStringLiteral("LATIN9"), "ISO-8859-15"},
        {QStringLiteral("LATIN10"), "ISO-8859-16"}, {QStringLiteral("SHIFT_JIS_2004"), "SHIFT_JISX0213"},
        {QStringLiteral("SJIS"), "CP932"},          {QStringLiteral("UHC"), "CP949"},
        {QStringLiteral("WIN1250"), "CP1250"},      {QStringLiteral("WIN1251"), "CP1251"},
        {QStringLiteral("WIN1252"), "CP1252"},      {QStringLiteral("WIN1253"), "CP1253"},
        {QStringLiteral("WIN1254"), "CP1254"},      {QStringLiteral("WIN1255"), "CP1255"},
        {QStringLiteral("WIN1256"), "CP1256"},      {QStringLiteral("WIN1257"), "CP1257"},
        {QStringLiteral("WIN1258"), "CP1258"},      {QStringLiteral("WIN866"), "CP866"},
        {QStringLiteral("WIN874"), "CP874"},
    };
    return names.value(encoding);
}

// Reads the names of a result in the client encoding the session had when it answered: the
// server has converted them into it, and a name read as UTF-8 then would show wrong. A server
// in SQL_ASCII converts nothing, and sends names as they were stored.
class NameDecoder
{
public:
    explicit NameDecoder(const PgResult& encodings)
        : m_encoding(encodings.value(0, QStringLiteral("client_encoding")))
    {
        const QString& encoding = m_encoding;
        if (encoding == QLatin1String("UTF8") || encoding == QLatin1String("SQL_ASCII")
            || encodings.value(0, QStringLiteral("server_encoding")) == QLatin1String("SQL_ASCII"))
            return;
        const QByteArray name = converterName(encoding);
        if (!name.isEmpty())
            m_converter = iconv_open("UTF-8", name.constData());
        if (m_converter == iconv_t(-1))
            throw PgError(QStringLiteral("Names in the encoding %1 cannot be read here.").arg(encoding));
    }
    ~NameDecoder()
    {
        if (m_converter != iconv_t(-1))
            iconv_close(m_converter);
    }
    NameDecoder(const NameDecoder&) = delete;
    NameDecoder& operator=(const NameDecoder&) = delete;

    QString operator()(QByteArrayView bytes) const
    {
        if (m_converter == iconv_t(-1))
            return QString::fromUtf8(bytes);
        iconv(m_converter, nullptr, nullptr, nullptr, nullptr);
        // No character of these encodings takes more than four bytes of UTF-8 per byte.
        QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = size_t(bytes.size());
        char* to = out.data();
        size_t toLeft = size_t(out.size());
        if (iconv(m_converter, &in, &inLeft, &to, &toLeft) == size_t(-1)
            || iconv(m_converter, nullptr, nullptr, &to, &toLeft) == size_t(-1))
            throw PgError(QStringLiteral("A name sent in the encoding %1 cannot be read.").arg(m_encoding));
        out.truncate(out.size() - qsizetype(toLeft));
        return QString::fromUtf8(out);
    }

private:
    QString m_encoding;
    iconv_t m_converter = iconv_t(-1);
};

QStringList decodedNames(const PgResult& r, const QString& column)
{
    QStringList names;
    if (r.rowCount() == 0)
        return names;
    const int value = r.columnIndex(column);
    const NameDecoder decode(r);
    for (int row = 0; row < r.rowCount(); ++row)
        names << decode(r.rawValue(row, value));
    return names;
}

// Lists the names of column from the rest of a query ("from ..."), in the session's client
// encoding. One name that encoding cannot hold would make the server refuse the whole list,
// and the login look refused; the list is then read again as the names' UTF-8 bytes, which
// no client encoding changes, so that every name shows as it is.
QStringList listNames(PgConnection& connection, const QString& expression, const QString& column,
                      const QString& rest)
{
    try {
        return decodedNames(connection.query(QStringLiteral("select ") + expression + QStringLiteral(" as ") + column
                                             + QStringLiteral(", ") + kEncodings + QLatin1Char(' ') + rest),
                            column);
    } catch (const PgError& e) {
        if (e.sqlState != QLatin1String("22P05")) // untranslatable character
            throw;
    }
    const PgResult r = connection.query(QStringLiteral("select encode(convert_to(") + expression
                                        + QStringLiteral(", 'UTF8'), 'hex') as ") + column + QLatin1Char(' ') + rest);
    QStringList names;
    const int value = r.columnIndex(column);
    for (int row = 0; row < r.rowCount(); ++row)
        names << QString::fromUtf8(QByteArray::fromHex(r.rawValue(row, value).toByteArray()));
    return names;
}

} // namespace

void setClientEncoding(PgConnection& connection, const QString& charset)
{
    const QString name = charset.trimmed();
    if (name.isEmpty())
        return;
    connection.query(QStringLiteral("select set_config('client_encoding', :charset, false)"),
                     {{QStringLiteral("charset"), name}});
    // A name the server takes but no converter here reads is refused now, not with the list.
    const NameDecoder check(connection.query(QStringLiteral("select ") + kEncodings));
}

QStringList listDatabases(PgConnection& connection)
{
    return listNames(connection, QStringLiteral("cast(datname as varchar)"), QStringLiteral("nome_banco"),
                     QStringLiteral("from pg_database where datallowconn and has_database_privilege(oid, 'CONNECT') "
                                    "order by datname"));
}

QStringList listSchemas(PgConnection& connection)
{
    return listNames(connection, QStringLiteral("cast(nspname as varchar(100))"), QStringLiteral("schema_name"),
                     QStringLiteral("from pg_namespace where nspname not in ('pg_toast', 'pg_catalog', "
                                    "'information_schema') and nspname !~ '^pg_(toast_)?temp_' order by nspname"));
}

QString createDatabaseStatement(const QString& name, const QString& encoding, bool fromTemplate0)
{
    QString sql = QStringLiteral("create database ") + quoteIdent(name);
    if (fromTemplate0)
        sql += QStringLiteral(" with template = template0");
    if (!encoding.trimmed().isEmpty())
        sql += (fromTemplate0 ? QStringLiteral(" encoding = ") : QStringLiteral(" with encoding = "))
            + quoteLiteral(encoding.trimmed());
    return sql;
}

void createDatabase(PgConnection& connection, const QString& name, const QString& encoding)
{
    bool fromTemplate0 = false;
    if (!encoding.trimmed().isEmpty()) {
        // An unknown encoding also goes to template0: the create then fails with the server's
        // own word on the name.
        const PgResult r = connection.query(
            QStringLiteral("select d.encoding <> pg_char_to_encoding(:encoding) as differs "
                           "from pg_database d where d.datname = 'template1'"),
            {{QStringLiteral("encoding"), encoding.trimmed()}});
        fromTemplate0 = r.rowCount() == 0 || r.value(0, QStringLiteral("differs")) == QLatin1String("t");
    }
    connection.exec(createDatabaseStatement(name, encoding, fromTemplate0), {},
                    PgConnection::Mode::OutsideTransaction);
}

void runInDatabase(const PgConnectionParams& server, const QString& script)
{
    PgConnection connection;
    connection.open(server);
    connection.setAutoCommit(true);
    connection.exec(script);
}
