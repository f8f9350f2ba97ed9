/*
 * Checks how SQL text is classified and cut out of an editor at the caret, how colour texts are
 * parsed, and how style settings reach a QScintilla editor and its SQL highlighter. The styling
 * tests that call ApplyEditorSettings pass it an editor, a highlighter, a flag and usually a
 * settings object, then read colours and fonts back style by style. With the flag false the
 * highlighter becomes the editor's lexer; with true the editor stays plain. When the settings
 * argument is left out, the values come from the program-wide EditorColorSettings and
 * EditorOptions. Tests that change such globals put the old values back at their end, since later
 * tests run in the same process.
 */
#include "common/uFuncoesEditor.h"
#include "common/uParametros.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QSet>
#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

namespace {
// Turns Qt strings into std::string so that a failed expectation prints readable text.
std::string s(const QString& text) { return text.toStdString(); }

// Every glyph as wide as any other, as the screen draws them.
bool drawsFixedPitch(const QFont& font)
{
    // The widths are measured with the face that is really used to draw, so a substituted font is
    // judged too. A narrow and a wide letter differ in any proportional face, while six of each
    // have equal width in a fixed-pitch one.
    const QFontMetrics m(font);
    return m.horizontalAdvance(QStringLiteral("iiiiii")) == m.horizontalAdvance(QStringLiteral("MMMMMM"));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// What reads the program's settings or an editor

TEST(StatementKind, ReadsTheActiveSchema)
{
    const QString saved = ActiveSchema;
    // The schema is set to the one named in "truncate s.t" below, so the statement is read against
    // a known value instead of whatever an earlier test left.
    ActiveSchema = QStringLiteral("s");
    EXPECT_EQ(GetStatementKind(QStringLiteral("select 1")), TStatementKind::Select);
    EXPECT_EQ(GetStatementKind(QStringLiteral("truncate s.t")), TStatementKind::Truncate);
    ActiveSchema = saved;
}

TEST(StatementAtCaret, ReadsTheEditor)
{
    QsciScintilla editor;
    editor.setText(QStringLiteral("select a\nfrom t\n--\nselect 2"));
    // Lines and columns count from 0, so this puts the caret inside "from t", the second line of
    // the first statement. The result must still begin at "select a", on the line before the
    // caret.
    editor.setCursorPosition(1, 2);
    const QString saved = EditorOptions.Delimiter;
    // The delimiter is a setting, not a fixed semicolon. Here it stands on a line of its own, and
    // neither it nor the line break before it may appear in the returned statement.
    EditorOptions.Delimiter = QStringLiteral("--");
    EXPECT_EQ(s(GetStatementAtCaret(&editor)), "select a\nfrom t");
    // This is the first column after the delimiter line, the boundary case: the caret there
    // belongs to the statement that follows, not to the one before.
    editor.setCursorPosition(3, 0);
    EXPECT_EQ(s(GetStatementAtCaret(&editor)), "select 2");
    EditorOptions.Delimiter = saved;
}

// ---------------------------------------------------------------------------------------------
// Editor styling

TEST(EditorStyling, ColourTexts)
{
    struct Case { const char* text; QColor color; };
    // An invalid QColor stands for "no colour" and is expected for empty, "clNone", unknown and
    // negative texts. Plain and $ numbers have blue in the high byte: 16711680 is 0xFF0000 and
    // gives blue, not red. A # text has red first. "clnavy" shows that names match without regard
    // to case.
    const Case cases[] = {
        {"", QColor()},
        {"clNone", QColor()},
        {"clRed", QColor(255, 0, 0)},
        {"clnavy", QColor(0, 0, 128)},
        {"clWindow", QColor(255, 255, 255)},
        {"255", QColor(255, 0, 0)},        // 0x00BBGGRR
        {"16711680", QColor(0, 0, 255)},
        {"$0000FF00", QColor(0, 255, 0)},
        {"#102030", QColor(0x10, 0x20, 0x30)},
        {"no colour", QColor()},
        {"-1", QColor()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorFromSettingText(QString::fromUtf8(c.text)), c.color) << c.text;
}

TEST(EditorStyling, KindsReachTheirStyles)
{
    QsciScintilla editor;
    SqlHighlighter highlighter;
    EditorStyleSettings settings;
    // Each settings field is paired, through a pointer to member, with the kind name that
    // HighlighterStylesOfKind understands. One loop can then fill the fields and another can look
    // up the styles by name, with the index k as the link between them.
    const QList<QPair<EditorTokenStyle EditorStyleSettings::*, QString>> kinds = {
        {&EditorStyleSettings::comment, "Comment"},   {&EditorStyleSettings::adComment, "AdComment"},
        {&EditorStyleSettings::dataType, "DataType"}, {&EditorStyleSettings::delId, "DelId"},
        {&EditorStyleSettings::exept, "Exept"},       {&EditorStyleSettings::function, "Function"},
        {&EditorStyleSettings::identifier, "Identifier"}, {&EditorStyleSettings::key, "Key"},
        {&EditorStyleSettings::number, "Number"},     {&EditorStyleSettings::plsql, "PLSQL"},
        {&EditorStyleSettings::symbol, "Symbol"},     {&EditorStyleSettings::table, "Table"},
    };
    // A distinct colour per kind, so a kind painting another kind's style shows.
    for (int k = 0; k < kinds.size(); ++k)
        settings.*(kinds[k].first) = {QStringLiteral("#%1").arg(0x101010 * (k + 1), 6, 16, QLatin1Char('0')),
                                      QStringLiteral("#%1").arg(0x010203 * (k + 1), 6, 16, QLatin1Char('0')),
                                      k == 7 ? QStringLiteral("BI") : QString()};
    // The first value of each kind is its background, the second its text colour. For k = 0 they
    // are #101010 and #010203, for k = 11 #c0c0c0 and #0c1824, so no colour part overflows its
    // byte. Index 7 is the key field, the only one given bold and italic.
    ApplyEditorSettings(&editor, &highlighter, false, settings);
    QSet<int> seen;
    for (int k = 0; k < kinds.size(); ++k) {
        const QList<int> styles = HighlighterStylesOfKind(kinds[k].second);
        // An unknown kind name would give an empty list, and the loop below would then pass
        // without checking anything.
        ASSERT_FALSE(styles.isEmpty()) << s(kinds[k].second);
        for (int style : styles) {
            // A style that belonged to two kinds would take the colour of whichever was applied
            // last, so each style may turn up only once across all the kinds.
            EXPECT_FALSE(seen.contains(style)) << "style " << style << " painted by two kinds";
            seen.insert(style);
            EXPECT_EQ(highlighter.paper(style), QColor(QRgb(0x101010 * (k + 1)))) << s(kinds[k].second);
            EXPECT_EQ(highlighter.color(style), QColor(QRgb(0x010203 * (k + 1)))) << s(kinds[k].second);
        }
    }
    // These follow from the "BI" given to the key field; the number field had an empty style text
    // and must not pick up the weight of another kind.
    EXPECT_TRUE(highlighter.font(QsciLexerSQL::Keyword).bold());
    EXPECT_TRUE(highlighter.font(QsciLexerSQL::Keyword).italic());
    EXPECT_FALSE(highlighter.font(QsciLexerSQL::Number).bold());
    EXPECT_EQ(editor.lexer(), &highlighter);
    // Strings are never set.
    EXPECT_FALSE(seen.contains(QsciLexerSQL::SingleQuotedString));
}

TEST(EditorStyling, SqlEditorsShowAFixedPitchFace)
{
    // An installed face that is not fixed-pitch: what a user may name on purpose.
    QString proportional;
    // Qt may answer a request for one family with another face. The second condition keeps only a
    // family that resolves to itself, because the last case below compares the resolved name with
    // the requested one.
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::isFixedPitch(family) && QFontInfo(QFont(family)).family() == family) {
            proportional = family;
            break;
        }
    // The test needs at least one proportional face on the machine; without it the base font would
    // prove nothing.
    ASSERT_FALSE(proportional.isEmpty());
    const QFont base(proportional, 11);
    // A size of 0 means that none is set, so the base font's 11 points are expected, while 14
    // replaces them. The fixed column says whether the chosen face must be fixed-pitch: only an
    // installed face asked for by name may be proportional.
    const struct
    {
        const char* name;
        QString fontName;
        int size;
        bool fixed;
        int expectedSize;
    } cases[] = {
        {"no face named", QString(), 0, true, 11},
        {"a face that is not installed", QStringLiteral("No Such Face 7"), 14, true, 14},
        {"an installed face", proportional, 0, false, 11},
    };
    for (const auto& c : cases) {
        const QFont font = SqlEditorFont(base, c.fontName, c.size);
        // QFontInfo reports the face and size really in use, whereas the QFont itself would only
        // repeat what was requested.
        const QFontInfo info(font);
        EXPECT_EQ(drawsFixedPitch(font), c.fixed) << c.name << ": " << s(info.family());
        EXPECT_EQ(info.pointSize(), c.expectedSize) << c.name;
        // The family is compared only where the named face must be kept. Which fixed-pitch face
        // replaces the others depends on the machine, so those cases check the letter widths
        // alone.
        if (!c.fixed) {
            EXPECT_EQ(info.family(), proportional) << c.name;
        }
    }

    // What the editor shows is drawn by the highlighter's styles.
    QsciScintilla editor;
    // The editor starts with the proportional font and the settings name no face, so fixed-pitch
    // styles can only come from the styling itself.
    editor.setFont(base);
    SqlHighlighter highlighter;
    ApplyEditorSettings(&editor, &highlighter, false, EditorStyleSettings());
    for (int style : {int(QsciLexerSQL::Default), int(QsciLexerSQL::Keyword), int(QsciLexerSQL::Comment)})
        EXPECT_TRUE(drawsFixedPitch(highlighter.font(style))) << style;
}

TEST(EditorStyling, EmptySettingsAndThePlainFlag)
{
    {
        QsciScintilla editor;
        SqlHighlighter highlighter;
        // The starting values are read before the call, because empty settings must leave them as
        // they were; the comparison does not depend on the library's defaults.
        const QColor keyword = highlighter.color(QsciLexerSQL::Keyword);
        const QColor paper = editor.paper();
        const int size = editor.font().pointSize();
        ApplyEditorSettings(&editor, &highlighter, false, EditorStyleSettings());
        EXPECT_EQ(editor.lexer(), &highlighter);
        EXPECT_EQ(highlighter.color(QsciLexerSQL::Keyword), keyword);
        EXPECT_EQ(editor.paper(), paper);
        EXPECT_EQ(editor.font().pointSize(), size);
        // An empty active line colour means that the caret line is not highlighted at all.
        EXPECT_FALSE(editor.SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE));
    }
    {
        // The attached highlighter draws with the editor's own font, not the lexer's faces;
        // a style keeps its weight.
        QsciScintilla editor;
        editor.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
        SqlHighlighter highlighter;
        // Read before styling, since the call replaces the face and size of each style but must
        // keep its weight.
        const bool keywordBold = highlighter.font(QsciLexerSQL::Keyword).bold();
        ApplyEditorSettings(&editor, &highlighter, false, EditorStyleSettings());
        for (int style : {int(QsciLexerSQL::Default), int(QsciLexerSQL::Comment), int(QsciLexerSQL::Keyword),
                          int(QsciLexerSQL::KeywordSet5), int(SqlHighlighter::TableName)}) {
            // The expected family is the editor's font after the call, not the literal name above,
            // so the check also holds where that face is not installed.
            EXPECT_EQ(highlighter.font(style).family(), editor.font().family()) << style;
            EXPECT_EQ(highlighter.font(style).pointSize(), 10) << style;
        }
        EXPECT_EQ(highlighter.font(QsciLexerSQL::Keyword).bold(), keywordBold);
    }
    {
        QsciScintilla memo;
        SqlHighlighter highlighter;
        const QColor keyword = highlighter.color(QsciLexerSQL::Keyword);
        EditorStyleSettings settings;
        settings.fontSize = 17;
        settings.activeLineColor = QStringLiteral("clYellow");
        settings.backgroundColor = QStringLiteral("clSilver");
        settings.comment.foreColor = QStringLiteral("clGreen");
        settings.adComment.foreColor = QStringLiteral("clTeal");
        settings.key.foreColor = QStringLiteral("clRed");
        // With the plain flag the font size, background and active line colour go to the editor,
        // but the highlighter is not attached to it. The highlighter itself still takes the two
        // comment colours, while the red given for keywords is ignored.
        ApplyEditorSettings(&memo, &highlighter, true, settings);
        EXPECT_EQ(memo.lexer(), nullptr);
        EXPECT_EQ(highlighter.color(QsciLexerSQL::Comment), QColor(0, 128, 0));
        // The adComment field colours the CommentDoc style and the comment field the Comment
        // style, so the two must not end up with the same colour.
        EXPECT_EQ(highlighter.color(QsciLexerSQL::CommentDoc), QColor(0, 128, 128));
        EXPECT_EQ(highlighter.color(QsciLexerSQL::Keyword), keyword);
        EXPECT_EQ(memo.font().pointSize(), 17);
        EXPECT_EQ(memo.paper(), QColor(192, 192, 192));
        EXPECT_TRUE(memo.SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE));
    }
}

TEST(EditorStyling, FontColourReachesPlainText)
{
    // White on black: what the lexer draws in its plain colour takes the font colour, so no
    // identifier ends up black on black; colours of their own stay.
    QsciScintilla editor;
    SqlHighlighter highlighter;
    // Table names get a colour of their own before styling, to show that the font colour replaces
    // only the plain text colour and not a deliberate one.
    highlighter.setColor(Qt::red, SqlHighlighter::TableName);
    const QColor keyword = highlighter.color(QsciLexerSQL::Keyword);
    EditorStyleSettings settings;
    settings.backgroundColor = QStringLiteral("clBlack");
    settings.fontColor = QStringLiteral("clWhite");
    ApplyEditorSettings(&editor, &highlighter, false, settings);
    // These four styles have no colour set in the settings used here, so the general font colour
    // and background must reach them.
    for (int style : {int(QsciLexerSQL::Default), int(QsciLexerSQL::Identifier), int(QsciLexerSQL::Operator),
                      int(QsciLexerSQL::QuotedIdentifier)}) {
        EXPECT_EQ(highlighter.color(style), QColor(Qt::white)) << style;
        EXPECT_EQ(highlighter.paper(style), QColor(Qt::black)) << style;
    }
    EXPECT_EQ(highlighter.color(QsciLexerSQL::Keyword), keyword);
    EXPECT_EQ(highlighter.color(SqlHighlighter::TableName), QColor(Qt::red));
    // A second styling with another font colour moves plain text along.
    settings.fontColor = QStringLiteral("clYellow");
    // After the first pass these styles are white and no longer have the lexer's original plain
    // colour. The second pass must still recognise them as plain text, so comparing current
    // colours with the original would not be enough.
    ApplyEditorSettings(&editor, &highlighter, false, settings);
    EXPECT_EQ(highlighter.color(QsciLexerSQL::Identifier), QColor(Qt::yellow));
}

TEST(EditorStyling, NoColourGivesBackTheOwnColours)
{
    // What the colour dialog's Default saves: every colour "clNone". Restyling with it undoes
    // the user's colours on the shared highlighter; blank styles keep the font styles.
    QsciScintilla editor;
    SqlHighlighter highlighter;
    // This one is never styled and so serves as the reference for the original colours.
    SqlHighlighter fresh;
    // Builds settings in which the three general colours and all twelve kinds have the same colour
    // and font style, so that no field escapes either the colouring or the undoing.
    auto every = [](const QString& color, const QString& style) {
        EditorStyleSettings s;
        s.activeLineColor = s.backgroundColor = s.fontColor = color;
        for (EditorTokenStyle* k : {&s.comment, &s.adComment, &s.dataType, &s.delId, &s.exept, &s.function,
                                    &s.identifier, &s.key, &s.number, &s.plsql, &s.symbol, &s.table})
            *k = {color, color, style};
        return s;
    };
    ApplyEditorSettings(&editor, &highlighter, false, every(QStringLiteral("clYellow"), QStringLiteral("u")));
    // Makes sure that the first styling took effect; otherwise the comparison with the fresh
    // highlighter would pass without anything having been undone.
    ASSERT_EQ(highlighter.color(QsciLexerSQL::Keyword), QColor(Qt::yellow));
    ApplyEditorSettings(&editor, &highlighter, false, every(QStringLiteral("clNone"), QStringLiteral(" ")));
    for (int style : {int(QsciLexerSQL::Default), int(QsciLexerSQL::Comment), int(QsciLexerSQL::Keyword),
                      int(QsciLexerSQL::Identifier), int(QsciLexerSQL::Operator), int(QsciLexerSQL::KeywordSet7),
                      int(QsciLexerSQL::SingleQuotedString), int(SqlHighlighter::TableName)}) {
        EXPECT_EQ(highlighter.color(style), fresh.color(style)) << style;
        EXPECT_EQ(highlighter.paper(style), fresh.paper(style)) << style;
    }
    EXPECT_EQ(highlighter.color(QsciLexerSQL::Keyword), QColor(Qt::blue));
    // The underline comes from the "u" of the first styling. The single blank given the second
    // time leaves font styles alone, unlike "clNone", which takes colours back.
    EXPECT_TRUE(highlighter.font(QsciLexerSQL::Number).underline());
    // The base class is named because the SQL lexer's defaultPaper(int) hides the version without
    // an argument, which holds the lexer's general background.
    EXPECT_EQ(highlighter.QsciLexer::defaultPaper(), fresh.QsciLexer::defaultPaper());
    EXPECT_FALSE(editor.SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE));

    // A memo without the highlighter gets its own background back too.
    QsciScintilla memo;
    // Taken before any styling, as there is no lexer here from which the background could be
    // restored.
    const QColor ownPaper = memo.paper();
    ApplyEditorSettings(&memo, &highlighter, true, every(QStringLiteral("clYellow"), QString()));
    ASSERT_EQ(memo.paper(), QColor(Qt::yellow));
    ApplyEditorSettings(&memo, &highlighter, true, every(QStringLiteral("clNone"), QString()));
    EXPECT_EQ(memo.paper(), ownPaper);
}

TEST(EditorStyling, ReadsTheProgramSettings)
{
    // Both structures are copied whole, so any field changed below is put back at the end.
    const TEditorColorSettings savedColors = EditorColorSettings;
    const TEditorOptions savedOptions = EditorOptions;
    EditorColorSettings.NumberForeColor = QStringLiteral("clMaroon");
    EditorColorSettings.TableStyle = QStringLiteral("u");
    EditorOptions.FontSize = 13;
    EditorOptions.FontName = QStringLiteral("Some Font That Is Not Used");
    QsciScintilla editor;
    SqlHighlighter highlighter;
    // Without the fourth argument the settings are built from the two globals changed above: the
    // colours and table style from one, the font from the other.
    ApplyEditorSettings(&editor, &highlighter, false);
    EXPECT_EQ(highlighter.color(QsciLexerSQL::Number), QColor(128, 0, 0));
    EXPECT_TRUE(highlighter.font(SqlHighlighter::TableName).underline());
    EXPECT_EQ(highlighter.font(QsciLexerSQL::Number).pointSize(), 13);
    EXPECT_TRUE(drawsFixedPitch(editor.font())) << "a face that is not installed gives the fixed-pitch one";
    EditorColorSettings = savedColors;
    EditorOptions = savedOptions;
}

TEST(EditorStyling, KeywordSets)
{
    SqlHighlighter h;
    // The lexer returns the words of a set as one text separated by blanks, or null for an empty
    // set, which becomes an empty string here. Sets are numbered from 1.
    auto words = [&](int set) { return QString::fromUtf8(h.keywords(set)).split(QLatin1Char(' ')); };
    EXPECT_TRUE(words(1).contains(QStringLiteral("select")));
    EXPECT_TRUE(words(5).contains(QStringLiteral("integer")));
    EXPECT_TRUE(words(6).contains(QStringLiteral("coalesce")));
    EXPECT_TRUE(words(7).contains(QStringLiteral("raise")));
    EXPECT_TRUE(words(8).contains(QStringLiteral("unique_violation")));
    EXPECT_FALSE(words(2).contains(QStringLiteral("orders")));
    // Table names live in set 2 and can be filled in after construction. "Orders" must be found as
    // "orders", so the names are put in lower case on the way in.
    h.setTableNames({QStringLiteral("Orders"), QStringLiteral("items")});
    EXPECT_TRUE(words(2).contains(QStringLiteral("orders")));
    // Every word of a set is lower case, as the lexer matches it.
    for (int set : {1, 5, 6, 7, 8})
        for (const QString& w : words(set))
            EXPECT_EQ(w, w.toLower()) << set;
}
