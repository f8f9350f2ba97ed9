#include "uCompletionAids.h"

#include "platform/pg/PgConnection.h"
#include "platform/pg/PgError.h"
#include "platform/system/BusyGate.h"

#include <Qsci/qsciscintilla.h>
#include <Qsci/qsciscintillabase.h>

#include "workspace/uCompletionPopup.h"

#include <QKeyEvent>
#include <QTimer>

#include <cstring>

namespace {

using B = QsciScintillaBase;

const char* const kFillUps = "()[]. ";
constexpr int kHintDelayMs = 1200;
// The hint scanner reads this much text before the caret (whole lines).
constexpr int kHintWindow = 4000;

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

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

TCompletionAids::~TCompletionAids()
{
    // The list's window belongs to the editor's top-level window, which may outlive the aids
    // (a workspace inside the main window).
    delete m_popup;
}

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
    if (m_editor) {
        m_editor->removeEventFilter(this);
        m_editor->viewport()->removeEventFilter(this);
    }
    sacParam->stop();
    closeList();
    hintText.clear();
    hintName.clear();
    m_editor = editor;
    if (!editor)
        return;
    ensurePopup();
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
    m_watches << connect(editor, &QsciScintillaBase::SCN_CHARADDED, this, &TCompletionAids::charAdded);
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
    const QPointer<TCompletionAids> self(this);
    QSet<QString> words = LoadQuotedWords(m_connection);
    if (!self)
        return false;
    m_quotedWords = std::move(words);
    m_quotedWordsLoaded = true;
    return true;
}

bool TCompletionAids::LoadCompletionProposals()
{
    if (!canQuery())
        return false;
    // Every read waits in a nested event loop, where the workspace window (and these aids with
    // it) may be closed and freed: nothing of them is touched once that has happened.
    const QPointer<TCompletionAids> self(this);
    try {
        if (!ensureQuotedWords())
            return false;
        QList<TCompletionItem> items = ::LoadCompletionProposals(m_connection, m_schema, m_quotedWords);
        if (!self)
            return false;
        sacCode->items = std::move(items);
        m_proposalsLoaded = true;
        return true;
    } catch (const PgError& e) {
        if (self)
            fail(e.text());
        return false;
    }
}

void TCompletionAids::LoadFunctionNames()
{
    if (!canQuery())
        return;
    const QPointer<TCompletionAids> self(this);
    try {
        const QStringList names = ::LoadFunctionNames(m_connection, m_schema);
        if (self) {
            m_functionNames = QSet<QString>(names.begin(), names.end());
            m_functionNamesStale = false;
        }
    } catch (const PgError& e) {
        if (self)
            fail(e.text());
    }
}

const QSet<QString>& TCompletionAids::functionNames()
{
    if (m_functionNamesStale)
        LoadFunctionNames();
    return m_functionNames;
}

void TCompletionAids::WarmUp()
{
    if (!canQuery())
        return;
    const QPointer<TCompletionAids> self(this);
    try {
        if (!ensureQuotedWords())
            return;
        LoadColumnNames(m_connection, m_schema, QString());
        if (!self)
            return;
        // A function that is there, so that the read of its arguments' types runs too.
        BuildFunctionHint(m_connection, m_schema, m_functionNames.isEmpty() ? QString() : *m_functionNames.cbegin());
    } catch (const PgError& e) {
        if (self)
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
    if (!m_editor || !m_active || !m_popup || !m_popup->isVisible())
        return 0;
    return m_active->listId;
}

QListView* TCompletionAids::listView() const
{
    return m_popup;
}

void TCompletionAids::ensurePopup()
{
    // One window for every list of the workspace window, made before the first list and kept
    // between lists: making and filling a new one costs more than the catalog read behind a
    // short list. It is made again if the window it belonged to has gone.
    if (m_popup)
        return;
    m_popup = new TCompletionPopup(m_editor->window());
    m_popup->winId();
    connect(m_popup, &TCompletionPopup::chosen, this, &TCompletionAids::complete);
}

void TCompletionAids::showList(TCompletionList* list, int wordStart)
{
    ensurePopup();
    m_active = list;
    m_wordStart = wordStart;
    if (m_popup->font() != m_editor->font())
        m_popup->setFont(m_editor->font());
    narrow();
}

void TCompletionAids::closeList()
{
    m_active = nullptr;
    if (m_popup) {
        m_popup->hide();
        m_popup->setEntries(nullptr, 0);
    }
}

void TCompletionAids::narrow()
{
    if (!m_editor || !m_active)
        return;
    const long caret = m_editor->SendScintilla(B::SCI_GETCURRENTPOS);
    if (caret < m_wordStart) {
        closeList();
        return;
    }
    QString typed;
    if (caret > m_wordStart)
        typed = m_editor->text(m_wordStart, int(caret));
    // What was typed is read as SQL reads it: a quoted start matches exactly.
    const bool quoted = typed.startsWith(QLatin1Char('"'));
    const QString prefix = quoted ? typed.mid(1) : typed;
    m_active->shown.clear();
    // The entry chosen unless the user moves: the one whose name is the typed word whole, so
    // that a blank after a whole name does not swap it for a longer one listed before it; else
    // the first that matches ("*" only when nothing is typed).
    const Qt::CaseSensitivity sensitivity = quoted ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int current = -1;
    int whole = -1;
    for (const TCompletionItem& item : std::as_const(m_active->items)) {
        const bool star = item.name == QStringLiteral("*");
        if (!prefix.isEmpty() && !star && !item.name.startsWith(prefix, sensitivity))
            continue;
        if (current < 0 && (prefix.isEmpty() || !star))
            current = int(m_active->shown.size());
        if (whole < 0 && !prefix.isEmpty() && !star && item.name.compare(prefix, sensitivity) == 0)
            whole = int(m_active->shown.size());
        m_active->shown.append(item);
    }
    if (whole >= 0)
        current = whole;
    if (m_active->shown.isEmpty()) {
        closeList();
        return;
    }
    m_popup->setEntries(&m_active->shown, current);
    if (!m_popup->isVisible()) {
        const int line = int(m_editor->SendScintilla(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(m_wordStart)));
        const QPoint at(int(m_editor->SendScintilla(B::SCI_POINTXFROMPOSITION, 0UL, long(m_wordStart))),
                        int(m_editor->SendScintilla(B::SCI_POINTYFROMPOSITION, 0UL, long(m_wordStart))));
        m_popup->placeAt(m_editor->viewport()->mapToGlobal(at),
                         int(m_editor->SendScintilla(B::SCI_TEXTHEIGHT, static_cast<unsigned long>(line))));
        m_popup->show();
    }
}

void TCompletionAids::complete()
{
    TCompletionList* list = m_active;
    const int row = m_popup ? m_popup->currentRow() : -1;
    closeList();
    if (!list || !m_editor || row < 0 || row >= list->shown.size())
        return;
    const QString insert = list->shown.at(row).insert;
    const long caret = m_editor->SendScintilla(B::SCI_GETCURRENTPOS);
    m_inserting = true;
    m_editor->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(std::min<long>(m_wordStart, caret)), caret);
    m_editor->SendScintilla(B::SCI_REPLACESEL, 0UL, insert.toUtf8().constData());
    m_inserting = false;
}

void TCompletionAids::ShowObjectList()
{
    if (!m_editor)
        return;
    // The editor's tab may have closed while the list was read.
    if ((!m_proposalsLoaded && !LoadCompletionProposals()) || !m_editor)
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
    const QString word = WordBeforeCaret(before);
    const QString table = CompletionTableName(word, m_schema);
    sacFieldsTable->items.clear();
    if (!table.isEmpty()) {
        if (!canQuery())
            return;
        const QPointer<TCompletionAids> self(this);
        try {
            if (!ensureQuotedWords())
                return;
            const QStringList columns = LoadColumnNames(m_connection, m_schema, table);
            if (!self || !m_editor)
                return;
            sacFieldsTable->items = ColumnItems(columns, m_quotedWords);
        } catch (const PgError& e) {
            if (self)
                fail(e.text());
            return;
        }
    }
    const int caret = int(m_editor->SendScintilla(B::SCI_GETCURRENTPOS));
    if (!sacFieldsTable->items.isEmpty()) {
        showList(sacFieldsTable, caret);
        return;
    }
    // Any other word may be an alias or another schema: what follows its "." is a name of its
    // own, which the schema's object list would replace with one of the schema's names at the
    // next blank. The object list follows the schema's own name only.
    if (ReadSqlName(word) != QStringList{m_schema})
        return;
    if ((!m_proposalsLoaded && !LoadCompletionProposals()) || !m_editor)
        return;
    showList(sacCode, caret);
}

void TCompletionAids::ShowParamHint()
{
    if (!m_editor)
        return;
    const THintCall call = FindHintCall(textBeforeCaret(kHintWindow), m_schema,
                                        [this](const QString& name) { return functionNames().contains(name); });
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
        const QPointer<TCompletionAids> self(this);
        try {
            QString hint = BuildFunctionHint(m_connection, m_schema, call.name);
            if (!self || !m_editor)
                return;
            hintText = std::move(hint);
        } catch (const PgError& e) {
            if (self)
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
    // The lists read the catalog: not from inside the editor's handling of the key.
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
        narrow();
}

bool TCompletionAids::listKey(QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Escape:
        // Closes the list and inserts nothing.
        closeList();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        m_popup->moveBy(key->key() == Qt::Key_Up ? -1 : 1);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        m_popup->moveBy(key->key() == Qt::Key_PageUp ? -m_popup->pageRows() : m_popup->pageRows());
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        complete();
        return true;
    case Qt::Key_Backspace: {
        // The list narrows again for the shorter word, and closes when the word is gone.
        TCompletionList* list = m_active;
        QTimer::singleShot(0, this, [this, list] {
            if (m_active == list)
                narrow();
        });
        return false;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        closeList();
        return false;
    default:
        break;
    }
    // One of "()[]. " chooses the entry, and is then typed after it.
    const char c = key->text().size() == 1 && key->text().at(0).unicode() < 128 ? char(key->text().at(0).unicode()) : 0;
    if (c != 0 && std::strchr(kFillUps, c) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        complete();
    return false;
}

bool TCompletionAids::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_editor)
        return QObject::eventFilter(watched, event);
    if (watched == m_editor && event->type() == QEvent::ShortcutOverride && activeList()) {
        // The keys of the list are the list's while it shows, whatever shortcut has them.
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            return true;
        default:
            break;
        }
    }
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier)) {
            ShowObjectList();
            return true;
        }
        if (activeList() && listKey(key))
            return true;
    } else if (activeList()) {
        // The list belongs to the word under it: it closes when the text moves or the editor
        // is left.
        const QEvent::Type type = event->type();
        if ((watched == m_editor && (type == QEvent::FocusOut || type == QEvent::Hide || type == QEvent::Resize))
            || (watched == m_editor->viewport() && (type == QEvent::MouseButtonPress || type == QEvent::Wheel)))
            closeList();
    }
    return QObject::eventFilter(watched, event);
}
