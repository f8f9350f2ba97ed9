// The main window's record of registered workspace windows: what each step of opening and
// closing windows leaves in it.
#include "common/OpenConnectionList.h"

#include <QAction>

#include <gtest/gtest.h>

namespace {

// One step on the list: a window registers, closes, or a failed opening takes its
// registration back.
struct Step
{
    // Clear and DropLast differ in what they leave: a cleared entry stays as an empty slot, while
    // a dropped one disappears from the list.
    enum Kind { Add, Clear, DropLast } kind;
    int window;          // index into the test's windows
    const char* schema = nullptr; // Add only
    const char* database = nullptr;
};

// The list as "key|key|-" (an emptied entry is "-"), for compact expectations.
QString shape(const OpenConnectionList& list)
{
    QStringList parts;
    // The loop runs over all the slots, emptied ones included, so the text shows positions as well
    // as content: "-|stock@db" means that the second window kept index 1.
    for (int i = 0; i < list.size(); ++i)
        parts << (list.at(i).isOpen() ? list.at(i).key() : QStringLiteral("-"));
    return parts.join(QLatin1Char('|'));
}

} // namespace

TEST(OpenConnectionList, EachStepLeavesTheEntriesOfTheOtherWindows)
{
    // The entries column is compared with shape() and the open column with openCount(). Both are
    // needed, because an emptied slot still counts towards the size but not as open.
    const struct
    {
        const char* name;
        QList<Step> steps;
        const char* entries;
        int open;
    } cases[] = {
        {"two windows registered", {{Step::Add, 0, "sales", "db"}, {Step::Add, 1, "stock", "db"}}, "sales@db|stock@db", 2},
        {"a closed window keeps its slot, emptied",
         {{Step::Add, 0, "sales", "db"}, {Step::Add, 1, "stock", "db"}, {Step::Clear, 0}}, "-|stock@db", 1},
        {"closing the first of two windows on the same schema keeps the second",
         {{Step::Add, 0, "sales", "db"}, {Step::Add, 1, "sales", "db"}, {Step::Clear, 0}}, "-|sales@db", 1},
        {"closing twice clears nothing more",
         {{Step::Add, 0, "sales", "db"}, {Step::Add, 1, "sales", "db"}, {Step::Clear, 0}, {Step::Clear, 0}},
         "-|sales@db", 1},
        {"a failed opening takes back only its own registration",
         {{Step::Add, 0, "sales", "db"}, {Step::Add, 1, "stock", "db"}, {Step::DropLast, 1}}, "sales@db", 1},
        {"a failed opening that never registered takes nothing",
         {{Step::Add, 0, "sales", "db"}, {Step::DropLast, 1}}, "sales@db", 1},
        {"a failed opening, then a successful one",
         {{Step::Add, 0, "sales", "db"}, {Step::DropLast, 0}, {Step::Add, 1, "sales", "db"}, {Step::Clear, 1}}, "-", 0},
        {"a name with blanks is trimmed in its key",
         {{Step::Add, 0, " sales ", " db "}}, "sales@db", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Plain objects stand in for windows, since the list tells them apart by address. Two
        // windows on the same schema have equal keys, so a search by key could clear the wrong
        // one.
        QObject windows[2];
        OpenConnectionList list;
        for (const Step& s : c.steps) {
            QObject* w = &windows[s.window];
            switch (s.kind) {
            case Step::Add:
                list.add(QString::fromUtf8(s.schema), QString::fromUtf8(s.database), w);
                break;
            case Step::Clear:
                list.clear(w);
                break;
            case Step::DropLast:
                // The window is passed so that only its own registration is taken back. With
                // window 0 added and window 1 failing before it registered, the last entry belongs
                // to window 0 and must stay.
                list.dropLast(w);
                break;
            }
        }
        EXPECT_EQ(shape(list), QString::fromUtf8(c.entries));
        EXPECT_EQ(list.openCount(), c.open);
    }
}

TEST(OpenConnectionList, AWindowThatIsGoneIsNoLongerOpen)
{
    OpenConnectionList list;
    QAction item(nullptr);
    {
        // The inner block destroys the window without any call to clear(), as happens when a
        // window is deleted directly.
        QObject window;
        const int index = list.add(QStringLiteral("sales"), QStringLiteral("db"), &window);
        list.setCloseItem(index, &item);
        EXPECT_EQ(list.openCount(), 1);
        EXPECT_EQ(list.at(index).closeItem, &item);
    }
    EXPECT_EQ(list.openCount(), 0);
    // An entry whose window is gone must not be found by a search for null.
    EXPECT_EQ(list.indexOf(nullptr), -1);
    list.setCloseItem(7, &item); // an index past the entries is ignored
    // The entry of the destroyed window still takes up its slot, and the ignored call above has
    // not added one.
    EXPECT_EQ(list.size(), 1);
}
