#include "uParametros.h"

#include <QFont>

// A first start, with no settings yet, shows the object browser: without it a new user sees no
// objects at all. A stored value always wins.
bool Browser_Palette = true;
bool sql_assistant = false;
bool tip_day = false;
int split_left_background = 0;

TObjectTabOrder ObjectTabOrder;
TNamePrefixes NamePrefixes;
TEditorColorSettings EditorColorSettings;
TEditorOptions EditorOptions;
TFilterSettings FilterSettings;
TGeneralOptions GeneralOptions;

int PendingCommand = 0;
QString ActiveSchema;
TActiveConnection ActiveConnection;
QString CheckOutUser;
int GotoLineNumber = 0;
QString NewTabCaption;
int SchemaWindowCount = 0;

void TActiveConnection::set(QObject* owner, PgConnection* connection)
{
    m_owner = owner;
    m_connection = owner ? connection : nullptr;
}

void TActiveConnection::clear()
{
    m_owner = nullptr;
    m_connection = nullptr;
}

void TActiveConnection::clearIf(const QObject* owner)
{
    if (m_owner == owner)
        clear();
}

PgConnection* TActiveConnection::get() const
{
    return m_owner ? m_connection : nullptr;
}

QObject* TActiveConnection::owner() const
{
    return m_owner.data();
}

void TFontStyles::applyTo(QFont& font) const
{
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
}

TFontStyles StyleFromLetters(const QString& text)
{
    // Only the writer's own spellings count: the chosen letters in the order b, i, u, s.
    const QString letters = text.toLower();
    static const QString order = QStringLiteral("bius");
    if (letters.isEmpty() || letters.size() > order.size())
        return {};
    TFontStyles styles;
    int from = 0;
    for (const QChar c : letters) {
        const int at = order.indexOf(c, from);
        if (at < 0)
            return {};
        from = at + 1;
        switch (at) {
        case 0: styles.bold = true; break;
        case 1: styles.italic = true; break;
        case 2: styles.underline = true; break;
        default: styles.strikeOut = true; break;
        }
    }
    return styles;
}
