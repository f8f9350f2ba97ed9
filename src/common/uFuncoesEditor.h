#pragma once

// The editor side of the shared helpers: the SQL highlighter and the styling of the SQL editors
// and memos, and the routines that read an editor or the program's settings (the schema of the
// active workspace, the editor delimiter) before handing over to the plain ones in uFuncoes.

#include "sql/uFuncoes.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QStringList>

#include <functional>

#include <Qsci/qscilexersql.h>

class QsciScintilla;

// Statement kind (GetStatementKind) with the schema of the workspace window activated last
// (ActiveSchema).
TStatementKind GetStatementKind(const QString& statement);

// The statement around the editor's caret (GetStatementAtCaret of its text and caret line).
QString GetStatementAtCaret(QsciScintilla* editor, const QString& delimiter);
// The same with the editor delimiter of the settings.
QString GetStatementAtCaret(QsciScintilla* editor);

// The SQL highlighter of the editors: QsciLexerSQL with keyword sets of its own for data types,
// functions, PL/pgSQL words, exception names and table names.
class SqlHighlighter : public QsciLexerSQL
{
public:
    // Extra style for the table-name keyword set (the lexer's second keyword list).
    static constexpr int TableName = 16;

    explicit SqlHighlighter(QObject* parent = nullptr);
    const char* keywords(int set) const override;
    QString description(int style) const override;
    // The highlighter's own colours: key words blue, PL/pgSQL words in the hot-light colour,
    // table names red; the lexer's for the rest.
    QColor defaultColor(int style) const override;
    using QsciLexerSQL::defaultColor;
    // Plain text colour and background before any setting changed them.
    QColor ownPlainColor() const { return m_ownPlainColor; }
    QColor ownPlainPaper() const { return m_ownPlainPaper; }
    // Names shown in the table colour (lower case is matched).
    void setTableNames(const QStringList& names);
    // The same names, asked of source only when an editor takes the highlighter's words: a
    // list of thousands of tables is read again far more often than an editor is set up.
    void setTableNamesSource(std::function<QStringList()> source);

private:
    mutable QByteArray m_tableNames;
    mutable std::function<QStringList()> m_tableNamesSource; // empty once its names are taken
    QColor m_ownPlainColor;
    QColor m_ownPlainPaper;
};

// One token kind of the editor colour settings.
struct EditorTokenStyle
{
    QString backColor;
    QString foreColor;
    QString style; // style letters: b, i, u, s
};

// The editor settings that styling reads.
struct EditorStyleSettings
{
    QString activeLineColor;
    QString backgroundColor;
    QString fontColor;
    QString fontName;
    int fontSize = 0;
    EditorTokenStyle comment, adComment, dataType, delId, exept, function, identifier, key, number,
        plsql, symbol, table;
};

// The face of the SQL editors and memos: fontName when it names an installed font, else the
// system's fixed-pitch font (SQL is read in columns); pointSize above 0 sets the size, 0 keeps
// base's.
QFont SqlEditorFont(const QFont& base, const QString& fontName, int pointSize);

// Empty values leave what the editor and the highlighter have; "clNone" gives back their own
// colours (and hides the active line). plain: only the comment kinds are set and the
// highlighter is not attached (description memos).
void ApplyEditorSettings(QsciScintilla* editor, SqlHighlighter* highlighter, bool plain,
                         const EditorStyleSettings& settings);
// The same with the editor settings of the program (EditorOptions, EditorColorSettings).
void ApplyEditorSettings(QsciScintilla* editor, SqlHighlighter* highlighter, bool plain);
EditorStyleSettings CurrentEditorStyleSettings();
// Lexer styles that each token kind paints.
QList<int> HighlighterStylesOfKind(const QString& kind);
// A colour as the settings hold it: a colour constant name ("clRed", "clWindow"), a number
// (0x00BBGGRR, decimal or "$" hex) or "#rrggbb"/a colour name. Invalid for "", "clNone" and
// anything unreadable.
QColor ColorFromSettingText(const QString& text);

