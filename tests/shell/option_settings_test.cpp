// The rules under the option dialogs: style letters, the editor options' numbers and the order
// of the browser pages.
#include "shell/OptionSettings.h"

#include <gtest/gtest.h>

TEST(OptionSettings, StyleLettersReadBackAsTheSameStyles)
{
    // Sixteen values of bits cover every combination of the four styles; bits 5, for example, is 1
    // + 4 and gives bold with underline.
    for (int bits = 0; bits < 16; ++bits) {
        TFontStyles styles;
        styles.bold = bits & 1;
        styles.italic = bits & 2;
        styles.underline = bits & 4;
        styles.strikeOut = bits & 8;
        const QString letters = StyleLetters(styles);
        EXPECT_EQ(StyleFromLetters(letters), styles) << letters.toStdString();
        EXPECT_EQ(letters, letters.toLower());
    }
    // Reading back works for letters in any order, so this fixed string pins the order down: bold,
    // then underline, then strike-out.
    EXPECT_EQ(StyleLetters({true, false, true, true}), QStringLiteral("bus"));
}

TEST(OptionSettings, EditorNumbersMustBeDigits)
{
    struct Case { const char* size; const char* limit; bool ok; const char* error; };
    // Blanks around the digits are accepted, but a sign or an exponent is not. The last case is
    // all digits yet too large for a 32-bit int. Where the size is valid and the limit is not, the
    // error must quote the limit.
    const Case cases[] = {
        {"12", "1000", true, ""},
        {" 9 ", "0", true, ""},
        {"", "500", false, "'' is not a valid integer value"},
        {"12", "5e3", false, "'5e3' is not a valid integer value"},
        {"-1", "500", false, "'-1' is not a valid integer value"},
        {"99999999999", "500", false, "'99999999999' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        TEditorOptionInputs in;
        in.fontName = QStringLiteral("Mono");
        in.fontSize = QString::fromLatin1(c.size);
        in.limitRowStatement = QString::fromLatin1(c.limit);
        in.delimiter = QStringLiteral("/");
        TEditorOptions out;
        // A marker value, so that a read which stores the font before it has checked both numbers
        // is caught.
        out.FontName = QStringLiteral("kept");
        QString error;
        EXPECT_EQ(ReadEditorOptions(in, &out, &error), c.ok) << c.size << " " << c.limit;
        EXPECT_EQ(error.toStdString(), c.error);
        EXPECT_EQ(out.FontName, c.ok ? QStringLiteral("Mono") : QStringLiteral("kept")) << "nothing changes unless all is valid";
        if (c.ok) {
            EXPECT_EQ(out.FontSize, QString::fromLatin1(c.size).trimmed().toInt());
        }
    }
}

namespace {
QStringList shownCaptions(const TObjectTabOrder& order)
{
    QStringList list;
    // TabKindsInOrder yields indexes into TabKinds(), not captions.
    for (int k : TabKindsInOrder(order))
        list << QString::fromLatin1(TabKinds().at(k).caption);
    return list;
}
QStringList kindCaptions()
{
    QStringList list;
    for (const TTabKind& k : TabKinds())
        list << QString::fromLatin1(k.caption);
    return list;
}
} // namespace

TEST(OptionSettings, TabListFollowsThePositionsWhateverTheyHold)
{
    TObjectTabOrder positions;
    // Each kind holds a pointer to its own member of TObjectTabOrder, so a loop can fill the
    // positions without naming them.
    for (int k = 0; k < TabKinds().size(); ++k)
        positions.*TabKinds().at(k).position = k;
    EXPECT_EQ(shownCaptions(positions), kindCaptions());

    TObjectTabOrder swapped = positions;
    swapped.table = 1;
    swapped.view = 0;
    EXPECT_EQ(shownCaptions(swapped).mid(0, 3), QStringList({"Views", "Tables", "Triggers"}));

    // Ties keep the kind order; a position past the pages puts its kind last.
    TObjectTabOrder odd; // every position 0
    EXPECT_EQ(shownCaptions(odd), kindCaptions());
    // 99 lies past the last position, 16, and -3 lies before the fifteen zeros, so the two kinds
    // go to opposite ends and none is dropped.
    odd.table = 99;
    odd.user = -3;
    const QStringList shown = shownCaptions(odd);
    EXPECT_EQ(shown.first(), QStringLiteral("Users"));
    EXPECT_EQ(shown.last(), QStringLiteral("Tables"));
    EXPECT_EQ(shown.size(), 17);

    // The list's order gives the positions 0 to 16 again.
    const TObjectTabOrder written = TabOrderFromCaptions(shown, odd);
    QList<int> seen;
    for (const TTabKind& k : TabKinds())
        seen << written.*k.position;
    // Once sorted, the positions must equal their indexes, which rules out both a gap and a
    // position given twice. Users go from -3 to 0 and Tables from 99 to 16.
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(seen.at(i), i);
    EXPECT_EQ(written.user, 0);
    EXPECT_EQ(written.table, 16);
}
