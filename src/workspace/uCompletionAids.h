#pragma once

// The completion aids of a workspace window's SQL editors, attached to the current tab's
// editor: the object list sacCode ("Completion Proposal", Ctrl+Space, or "." after the schema's
// own name), the column list sacFieldsTable ("Fields Table", "." after a table or view of the
// schema) and the parameter hint sacParam ("Params", 1200 ms after "("). After any other word
// (an alias, another schema) "." shows no list.
//
// The lists show in one window of the workspace window, while the editor keeps the keyboard:
// each entry shows its name, its kind beside, the list narrows to what is typed, Up, Down and
// the page keys move in it, and Tab, Enter, a double click or one of "()[]. " completes.
// Choosing an entry replaces the typed word with the entry's name as SQL must write it; Esc
// inserts nothing.
//
// The aids read the catalog through the window's connection as catalog reads (under a
// savepoint inside the user's transaction) and never while it runs a statement; a failure is
// said on status panel 0 and the aid does not show.

#include "sql/uCompletion.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class PgConnection;
class QKeyEvent;
class QListView;
class QTimer;
class QsciScintilla;
class TCompletionPopup;

// One of the two lists: its title and its entries.
class TCompletionList : public QObject
{
    Q_OBJECT
public:
    TCompletionList(const QString& name, const QString& title, int listId, QObject* parent);

    QString title;
    int listId;                        // the user-list id the editor reports back
    QList<TCompletionItem> items;      // every entry
    QList<TCompletionItem> shown;      // the entries on screen (narrowed to the typed text)
};

class TCompletionAids : public QObject
{
    Q_OBJECT
public:
    TCompletionAids(PgConnection& connection, const QString& schema, QObject* parent = nullptr);
    ~TCompletionAids() override;

    TCompletionList* sacCode;
    TCompletionList* sacFieldsTable;
    QTimer* sacParam;            // the hint's timer; the hint itself is the editor's call tip
    QString hintText;            // the hint on screen (empty when none)
    QString hintName;            // the function it belongs to
    int hintArgument = -1;       // the highlighted argument

    void Attach(QsciScintilla* editor);
    QsciScintilla* editor() const;

    // The object list, read once (at its first use): false when the read failed.
    bool LoadCompletionProposals();
    bool proposalsLoaded() const { return m_proposalsLoaded; }
    // The function names, read at once.
    void LoadFunctionNames();
    // The Functions list was read again: the names are read again when a hint next needs
    // them, not on every reload.
    void FunctionsChanged() { m_functionNamesStale = true; }
    // The names, read again first when the Functions list changed since.
    const QSet<QString>& functionNames();

    // Once connected (after LoadFunctionNames): reads the words that need quotes, and runs the
    // column list's read once for a name nothing has and the hint's for one of the functions. A
    // new session answers the first read of a kind several times slower than the next (the
    // server first loads what it needs to plan and run it): the user's first list or hint need
    // not wait for that.
    void WarmUp();

    // Ctrl+Space: the object list narrowed to the word at the caret.
    void ShowObjectList();
    // "." just typed: the column list when the word before it names a table or view of the
    // schema, the object list when it names the schema, else nothing.
    void DotTyped();
    // The hint for the call the caret is in (the timer runs it after "(").
    void ShowParamHint();
    // The list on screen, 0 when none, and the window that shows the lists.
    int activeList() const;
    QListView* listView() const;

signals:
    // Status bar text of the window (panel 0: what went wrong).
    void statusText(int panel, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool canQuery();
    void fail(const QString& message);
    bool ensureQuotedWords();
    void ensurePopup();
    void showList(TCompletionList* list, int wordStart);
    void closeList();
    void narrow();
    void complete();
    void charAdded(int ch);
    // A key pressed while a list shows: true when the list took it.
    bool listKey(QKeyEvent* key);
    QString textBeforeCaret(int maxChars) const;

    PgConnection& m_connection;
    QString m_schema;
    QPointer<QsciScintilla> m_editor;
    QList<QMetaObject::Connection> m_watches;
    QSet<QString> m_quotedWords;
    bool m_quotedWordsLoaded = false;
    QSet<QString> m_functionNames;
    bool m_functionNamesStale = false;
    bool m_proposalsLoaded = false;
    QPointer<TCompletionPopup> m_popup;
    TCompletionList* m_active = nullptr; // the list on screen
    int m_wordStart = -1;                // where the word the list replaces begins
    bool m_inserting = false;
};
