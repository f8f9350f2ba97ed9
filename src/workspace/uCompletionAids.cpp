#include "uCompletionAids.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgError.h"
#include "platform/system/BusyGate.h"

#include <Qsci/qsciscintilla.h>
#include <Qsci/qsciscintillabase.h>

#include <QChildEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

using B = QsciScintillaBase;

// Entries are cut by a control character, so that a name holding blanks or "?" comes back
// whole; no entry carries an image ("?" would mark one).
constexpr char kSeparator = '\x1f';
constexpr char kTypeSeparator = '\x1e';
const char* const kFillUps = "()[]. ";
constexpr int kHintDelayMs = 1200;
// The hint scanner reads this much text before the caret (whole lines).
constexpr int kHintWindow = 4000;

// What the list shows of an entry: the name, its kind beside it.
void appendDisplayText(QString& to, const TCompletionItem& item)
{
    to.append(item.name);
    to.append(QLatin1String("  ("));
    to.append(item.kind);
    to.append(QLatin1Char(')'));
}

QString displayText(const TCompletionItem& item)
{
    QString text;
    appendDisplayText(text, item);
    return text;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Sizes the editor's list rows from the font alone. The list window asks every row for its
// size to set its width and layout, and the plain delegate lays out each row's text to answer:
// for tens of thousands of entries most of the time the list takes to show.
// The font's measures are taken once: the list asks for every row.
class TListRowSizes : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (option.font != m_font) {
            const QFontMetrics metrics(option.font);
            m_font = option.font;
            m_charWidth = metrics.averageCharWidth();
            m_rowHeight = metrics.height() + 2;
        }
        const int length = int(index.data(Qt::DisplayRole).toString().size());
        return {m_charWidth * (length + 2) + 8, m_rowHeight};
    }

private:
    mutable QFont m_font;
    mutable int m_charWidth = 0;
    mutable int m_rowHeight = 0;
};

} // namespace

TCompletionList::TCompletionList(const QString& name, const QString& title_, int id, QObject* parent)
    : QObject(parent), title(title_), listId(id)
{
    setObjectName(name);
}

TCompletionAids::TCompletionAids(PgConnection& connection, const QString& schema, QObject* parent)
    : QObject(parent), m_connection(connection), m_schema(schema)
{
    sacCode = new TCompletionList(QStringLiteral("sacCode"), QStringLiteral("Completion Proposal"), 1, this);
    sacFieldsTable = new TCompletionList(QStringLiteral("sacFieldsTable"), QStringLiteral("Fields Table"), 2, this);
    sacParam = new QTimer(this);
    sacParam->setObjectName(QStringLiteral("sacParam"));
    sacParam->setSingleShot(true);
    sacParam->setInterval(kHintDelayMs);
    connect(sacParam, &QTimer::timeout, this, &TCompletionAids::ShowParamHint);
}

TCompletionAids::~TCompletionAids() = default;

QsciScintilla* TCompletionAids::editor() const
{
    return m_editor;
}

void TCompletionAids::Attach(QsciScintilla* editor)
{
    if (editor == m_editor)
        return;
    for (const QMetaObject::Connection& c : std::as_const(m_watches))
        disconnect(c);
    m_watches.clear();
    if (m_editor)
        m_editor->removeEventFilter(this);
    sacParam->stop();
    m_active = nullptr;
    hintText.clear();
    hintName.clear();
    m_editor = editor;
    if (!editor)
        return;
    editor->installEventFilter(this);
    m_watches << connect(editor, &QsciScintillaBase::SCN_CHARADDED, this, &TCompletionAids::charAdded);
    m_watches << connect(editor, &QsciScintilla::userListActivated, this, &TCompletionAids::userListActivated);
    m_watches << connect(editor, &QsciScintillaBase::SCN_AUTOCCANCELLED, this, &TCompletionAids::listClosed);
}

bool TCompletionAids::canQuery()
{
    // A statement of the user is running on the connection, or the program waits for
    // something (the hint's timer fires inside such a wait): its turn, not the aid's.
    return m_connection.isOpen() && !m_connection.isBusy() && !BusyGate::busy();
}

void TCompletionAids::fail(const QString& message)
{
    emit statusText(0, message);
}

bool TCompletionAids::ensureQuotedWords()
{
    if (m_quotedWordsLoaded)
        return true;
    m_quotedWords = LoadQuotedWords(m_connection);
    m_quotedWordsLoaded = true;
    return true;
}

bool TCompletionAids::LoadCompletionProposals()
{
    if (!canQuery())
        return false;
    try {
        ensureQuotedWords();
        sacCode->items = ::LoadCompletionProposals(m_connection, m_schema, m_quotedWords);
        m_proposalsLoaded = true;
        return true;
    } catch (const PgError& e) {
        fail(e.text());
        return false;
    }
}

void TCompletionAids::LoadFunctionNames()
{
    if (!canQuery())
        return;
    try {
        const QStringList names = ::LoadFunctionNames(m_connection, m_schema);
        m_functionNames = QSet<QString>(names.begin(), names.end());
    } catch (const PgError& e) {
        fail(e.text());
    }
}

void TCompletionAids::WarmUp()
{
    if (!canQuery())
        return;
    try {
        ensureQuotedWords();
        LoadColumnNames(m_connection, m_schema, QString());
        // A function that is there, so that the read of its arguments' types runs too.
        BuildFunctionHint(m_connection, m_schema, m_functionNames.isEmpty() ? QString() : *m_functionNames.cbegin());
    } catch (const PgError& e) {
        fail(e.text());
    }
}

QString TCompletionAids::textBeforeCaret(int maxChars) const
{
    int line = 0;
    int index = 0;
    m_editor->getCursorPosition(&line, &index);
    QString text = m_editor->text(line).left(index);
    for (int l = line - 1; l >= 0 && text.size() < maxChars; --l)
        text.prepend(m_editor->text(l));
    return text;
}

int TCompletionAids::activeList() const
{
    if (!m_editor || !m_active || !m_editor->SendScintilla(B::SCI_AUTOCACTIVE))
        return 0;
    return m_active->listId;
}

void TCompletionAids::showList(TCompletionList* list, int wordStart)
{
    m_active = list;
    m_wordStart = wordStart;
    narrow();
}

void TCompletionAids::narrow()
{
    if (!m_editor || !m_active)
        return;
    const long caret = m_editor->SendScintilla(B::SCI_GETCURRENTPOS);
    if (caret < m_wordStart) {
        m_editor->SendScintilla(B::SCI_AUTOCCANCEL);
        m_active = nullptr;
        return;
    }
    QString typed;
    if (caret > m_wordStart)
        typed = m_editor->text(m_wordStart, int(caret));
    // What was typed is read as SQL reads it: a quoted start matches exactly.
    const bool quoted = typed.startsWith(QLatin1Char('"'));
    const QString prefix = quoted ? typed.mid(1) : typed;
    m_active->shown.clear();
    // The entries are joined as text and converted once, not entry by entry.
    QString entries;
    entries.reserve(m_active->items.size() * 24);
    for (const TCompletionItem& item : std::as_const(m_active->items)) {
        if (!prefix.isEmpty() && item.name != QStringLiteral("*")
            && !item.name.startsWith(prefix, quoted ? Qt::CaseSensitive : Qt::CaseInsensitive))
            continue;
        m_active->shown.append(item);
        if (!entries.isEmpty())
            entries.append(QLatin1Char(kSeparator));
        appendDisplayText(entries, item);
    }
    const QByteArray text = entries.toUtf8();
    if (m_active->shown.isEmpty()) {
        m_editor->SendScintilla(B::SCI_AUTOCCANCEL);
        m_active = nullptr;
        return;
    }
    m_editor->SendScintilla(B::SCI_AUTOCSETSEPARATOR, long(kSeparator));
    m_editor->SendScintilla(B::SCI_AUTOCSETTYPESEPARATOR, long(kTypeSeparator));
    // The entries show in the order given, and every one matches what was typed (narrowed
    // above): the editor need not sort them, which for tens of thousands of entries costs it
    // most of a second (its sort copies its index table at every step).
    m_editor->SendScintilla(B::SCI_AUTOCSETORDER, long(B::SC_ORDER_PRESORTED));
    m_editor->SendScintilla(B::SCI_AUTOCSETIGNORECASE, 1L);
    m_editor->SendScintilla(B::SCI_AUTOCSETFILLUPS, 0UL, kFillUps);
    m_editor->SendScintilla(B::SCI_AUTOCSETCANCELATSTART, 0L);
    m_editor->SendScintilla(B::SCI_AUTOCSETAUTOHIDE, 0L);
    m_editor->SendScintilla(B::SCI_USERLISTSHOW, static_cast<unsigned long>(m_active->listId), text.constData());
}

void TCompletionAids::ShowObjectList()
{
    if (!m_editor)
        return;
    if (!m_proposalsLoaded && !LoadCompletionProposals())
        return;
    const QString before = textBeforeCaret(256);
    int i = int(before.size());
    while (i > 0 && isWordChar(before.at(i - 1)))
        --i;
    if (i > 0 && before.at(i - 1) == QLatin1Char('"'))
        --i;
    const long caret = m_editor->SendScintilla(B::SCI_GETCURRENTPOS);
    showList(sacCode, int(caret - before.mid(i).toUtf8().size()));
}

void TCompletionAids::DotTyped()
{
    if (!m_editor)
        return;
    QString before = textBeforeCaret(256);
    before.chop(1); // the "." itself
    const QString table = CompletionTableName(WordBeforeCaret(before), m_schema);
    sacFieldsTable->items.clear();
    if (!table.isEmpty()) {
        if (!canQuery())
            return;
        try {
            ensureQuotedWords();
            sacFieldsTable->items = ColumnItems(LoadColumnNames(m_connection, m_schema, table), m_quotedWords);
        } catch (const PgError& e) {
            fail(e.text());
            return;
        }
    }
    const int caret = int(m_editor->SendScintilla(B::SCI_GETCURRENTPOS));
    if (!sacFieldsTable->items.isEmpty()) {
        showList(sacFieldsTable, caret);
        return;
    }
    if (!m_proposalsLoaded && !LoadCompletionProposals())
        return;
    showList(sacCode, caret);
}

void TCompletionAids::ShowParamHint()
{
    if (!m_editor)
        return;
    const THintCall call = FindHintCall(textBeforeCaret(kHintWindow), m_schema,
                                        [this](const QString& name) { return m_functionNames.contains(name); });
    if (!call.found) {
        m_editor->SendScintilla(B::SCI_CALLTIPCANCEL);
        hintText.clear();
        hintName.clear();
        hintArgument = -1;
        return;
    }
    if (call.name != hintName || hintText.isEmpty()) {
        if (!canQuery())
            return;
        try {
            hintText = BuildFunctionHint(m_connection, m_schema, call.name);
        } catch (const PgError& e) {
            fail(e.text());
            return;
        }
        hintName = call.name;
    }
    hintArgument = call.argument;
    if (hintText.isEmpty()) {
        m_editor->SendScintilla(B::SCI_CALLTIPCANCEL);
        return;
    }
    // The pieces are "name: type" in double quotes, joined by ", ": highlight the current one.
    const QByteArray text = hintText.toUtf8();
    long start = -1;
    long end = -1;
    int piece = 0;
    bool inQuotes = false;
    long pieceStart = 0;
    for (long k = 0; k <= text.size(); ++k) {
        const char c = k < text.size() ? text.at(k) : ',';
        if (c == '"')
            inQuotes = !inQuotes;
        if (c == ',' && !inQuotes) {
            if (piece == call.argument) {
                start = pieceStart;
                end = k;
                break;
            }
            ++piece;
            pieceStart = k + 1;
            while (pieceStart < text.size() && text.at(pieceStart) == ' ')
                ++pieceStart;
        }
    }
    const long caret = m_editor->SendScintilla(B::SCI_GETCURRENTPOS);
    m_editor->SendScintilla(B::SCI_CALLTIPSHOW, static_cast<unsigned long>(caret), text.constData());
    if (start >= 0)
        m_editor->SendScintilla(B::SCI_CALLTIPSETHLT, static_cast<unsigned long>(start), end);
}

void TCompletionAids::charAdded(int ch)
{
    if (m_inserting)
        return;
    // The editor finishes its own handling of the character after this notice (a "." typed
    // into an open list completes it): the lists open or narrow once it is done.
    if (ch == '.') {
        QTimer::singleShot(0, this, [this] {
            if (m_editor && textBeforeCaret(1).endsWith(QLatin1Char('.')))
                DotTyped();
        });
        return;
    }
    if (ch == '(') {
        sacParam->start();
        return;
    }
    if ((ch == ',' || ch == ')') && m_editor->SendScintilla(B::SCI_CALLTIPACTIVE)) {
        ShowParamHint();
        return;
    }
    if (activeList())
        QTimer::singleShot(0, this, [this] {
            if (activeList())
                narrow();
        });
}

void TCompletionAids::userListActivated(int id, const QString& text)
{
    TCompletionList* list = id == sacCode->listId ? sacCode : id == sacFieldsTable->listId ? sacFieldsTable : nullptr;
    if (!list || !m_editor)
        return;
    QString insert;
    bool found = false;
    for (const TCompletionItem& item : std::as_const(list->shown))
        if (displayText(item) == text) {
            insert = item.insert;
            found = true;
            break;
        }
    m_active = nullptr;
    if (!found)
        return;
    const long caret = m_editor->SendScintilla(B::SCI_GETCURRENTPOS);
    m_inserting = true;
    m_editor->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(std::min<long>(m_wordStart, caret)), caret);
    m_editor->SendScintilla(B::SCI_REPLACESEL, 0UL, insert.toUtf8().constData());
    m_inserting = false;
}

void TCompletionAids::listClosed()
{
    // Esc (or a click elsewhere) closes the list and inserts nothing.
    m_active = nullptr;
}

bool TCompletionAids::eventFilter(QObject* watched, QEvent* event)
{
    // The editor makes its list window anew for every list, and sizes its rows before showing
    // it; the window is polished first, when it is whole: the rows' sizes are set then.
    if (watched == m_editor && event->type() == QEvent::ChildAdded) {
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
            child->installEventFilter(this);
    } else if (watched != m_editor && event->type() == QEvent::Polish) {
        watched->removeEventFilter(this);
        if (auto* list = qobject_cast<QListWidget*>(watched)) {
            list->setUniformItemSizes(true);
            list->setItemDelegate(new TListRowSizes(list));
        }
    }
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier)) {
            ShowObjectList();
            return true;
        }
        if (key->key() == Qt::Key_Backspace && activeList()) {
            // The editor closes a list when the caret goes back past where it was shown: the
            // list shows again for the shorter word, until the word is gone.
            TCompletionList* list = m_active;
            QTimer::singleShot(0, this, [this, list] {
                if (!m_editor || m_editor->SendScintilla(B::SCI_GETCURRENTPOS) < m_wordStart)
                    return;
                m_active = list;
                narrow();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}
