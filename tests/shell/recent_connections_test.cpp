// Recent connections in the settings file and in the data module's list: which item a save,
// an update, a removal or an auto-connect change touches, and what the list then shows.
#include "platform/settings/SettingsStore.h"
#include "shell/uDmconexao.h"
#include "common/uRegistry.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The defaults let a test spell out just the fields it is about. Host, catalog and database
// identify a connection; two records that differ in the other fields alone still count as the same
// one.
TRecentConnection rec(const char* host, const char* catalog, const char* database, int port = 5432,
                      const char* user = "ann", const char* password = "pw", const char* alias = "",
                      bool autoConnect = false)
{
    TRecentConnection r;
    r.hostname = QString::fromUtf8(host);
    r.port = port;
    r.username = QString::fromUtf8(user);
    r.password = QString::fromUtf8(password);
    r.catalog = QString::fromUtf8(catalog);
    r.database = QString::fromUtf8(database);
    r.database_alias = QString::fromUtf8(alias);
    r.client_encoding = QStringLiteral("UTF8");
    r.font_charset = QStringLiteral("ANSI_CHARSET");
    r.auto_connect = autoConnect;
    return r;
}

// Each test works on its own settings file in a temporary directory. The store helpers write
// through the SettingsStore singleton, the code under test changes the items, and raw() and
// rawCount() read the file through a separate QSettings. A TdmConexao must be created after the
// items are stored, since these tests expect its list to be filled on construction.
class RecentConnections : public ::testing::Test
{
public:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without a directory.
        ASSERT_TRUE(m_dir.isValid());
        newFile();
    }

    QString file() const { return m_dir.filePath(QStringLiteral("settings%1.ini").arg(m_files)); }
    void newFile()
    {
        // The counter goes up before the name is built, so the store gets a file not used before
        // and file() names that same file from then on.
        ++m_files;
        SettingsStore::useFile(file());
    }

    // Item n written field by field, as an older or hand-edited file may hold it.
    void storeItem(int n, const QList<std::pair<const char*, QString>>& values)
    {
        // The store's key separates its levels with a backslash, while raw() reaches the same
        // group through QSettings with a slash. Both spellings have to stay in step.
        const QString key = QStringLiteral("Recent Connections\\item%1").arg(n);
        for (const auto& [name, value] : values)
            SettingsStore::instance().writeString(key, QString::fromLatin1(name), value);
    }
    void storeRecord(int n, const TRecentConnection& r)
    {
        // All ten fields are written as text, the flag as the word true or false, which is the
        // form the checks on raw() compare with.
        storeItem(n, {{"hostname", r.hostname}, {"port", QString::number(r.port)}, {"username", r.username},
                      {"password", r.password}, {"catalog", r.catalog}, {"database", r.database},
                      {"database_alias", r.database_alias}, {"client_encoding", r.client_encoding},
                      {"font_charset", r.font_charset},
                      {"auto_connect", r.auto_connect ? QStringLiteral("true") : QStringLiteral("false")}});
    }
    // The count is taken as text so that a test can store one that is not a number or does not fit
    // the items.
    void storeCount(const QString& count)
    {
        SettingsStore::instance().writeString(QStringLiteral("Recent Connections"), QStringLiteral("qtde_connections"), count);
    }
    void storeRecords(const QList<TRecentConnection>& records)
    {
        // Items are numbered from 1 in the file, so records[0] goes to item1. The row numbers of
        // the loaded list start at 0.
        for (int i = 0; i < records.size(); ++i)
            storeRecord(i + 1, records[i]);
        storeCount(QString::number(records.size()));
        // The file is read through another object, so the pending writes are flushed first.
        SettingsStore::instance().sync();
    }

    QString raw(int item, const char* name) const
    {
        // A new QSettings is opened for each read. A missing value comes back as an empty string,
        // so a comparison with QString() accepts a field that is absent as well as one that is
        // blank.
        QSettings s(file(), QSettings::IniFormat);
        return s.value(QStringLiteral("Recent Connections/item%1/%2").arg(item).arg(QString::fromLatin1(name))).toString();
    }
    QString rawCount() const
    {
        QSettings s(file(), QSettings::IniFormat);
        return s.value(QStringLiteral("Recent Connections/qtde_connections")).toString();
    }

    QStringList listed(const TdmConexao& dm) const
    {
        QStringList out;
        // The text holds just the three identifying fields, as in h1/public@a, so a list
        // comparison checks which records are there and in what order.
        for (const TRecentConnection& r : dm.cdsConexaoRec.records())
            out << r.hostname + QLatin1Char('/') + r.catalog + QLatin1Char('@') + r.database;
        return out;
    }

    // The directory and the files in it are deleted when the fixture is destroyed after the test.
    QTemporaryDir m_dir;
    int m_files = 0;
};

} // namespace

TEST_F(RecentConnections, SaveOverwritesTheFirstMatchOrAppends)
{
    // Items 3 and 4 are the same connection, which makes it visible whether a save stops at the
    // first match.
    storeRecords({rec("h1", "public", "a"), rec("h2", "public", "b"), rec("h3", "s", "c"), rec("h3", "s", "c"),
                  rec("h5", "public", "e")});

    // Port, user and password differ from the stored ones, yet this is no new connection: item 3
    // is overwritten and the count stays 5.
    SaveRecentConnection(rec("h3", "s", "c", 6000, "bob", "new"));
    EXPECT_EQ(rawCount(), QStringLiteral("5"));
    EXPECT_EQ(raw(3, "port"), QStringLiteral("6000"));
    EXPECT_EQ(raw(3, "username"), QStringLiteral("bob"));
    EXPECT_EQ(raw(3, "password"), QStringLiteral("new"));
    EXPECT_EQ(raw(4, "port"), QStringLiteral("5432")) << "a later match is left alone";

    // Matching is exact: another letter case is another connection.
    SaveRecentConnection(rec("H1", "public", "a", 5433, "carl", "", "", true));
    // Nothing matches H1, so the record goes into item 6, the old count of 5 plus one, and the
    // count follows.
    EXPECT_EQ(rawCount(), QStringLiteral("6"));
    EXPECT_EQ(raw(6, "hostname"), QStringLiteral("H1"));
    EXPECT_EQ(raw(6, "port"), QStringLiteral("5433"));
    EXPECT_EQ(raw(6, "auto_connect"), QStringLiteral("true"));
    EXPECT_EQ(raw(1, "username"), QStringLiteral("ann"));
}

TEST_F(RecentConnections, UpdateChangesEveryMatchButNotWhatIdentifiesIt)
{
    // The two matches stand on either side of another connection, so an update that stopped at the
    // first match, or at the first mismatch, would leave item 3 unchanged.
    storeRecords({rec("h3", "s", "c"), rec("h1", "public", "a"), rec("h3", "s", "c")});
    UpdateRecentConnection(rec("h3", "s", "c", 7000, "dan", "secret", "alias", true));
    for (int n : {1, 3}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(raw(n, "hostname"), QStringLiteral("h3"));
        EXPECT_EQ(raw(n, "port"), QStringLiteral("7000"));
        EXPECT_EQ(raw(n, "username"), QStringLiteral("dan"));
        EXPECT_EQ(raw(n, "password"), QStringLiteral("secret"));
        EXPECT_EQ(raw(n, "database_alias"), QStringLiteral("alias"));
        EXPECT_EQ(raw(n, "auto_connect"), QStringLiteral("true"));
    }
    EXPECT_EQ(raw(2, "username"), QStringLiteral("ann"));
    EXPECT_EQ(rawCount(), QStringLiteral("3"));
}

TEST_F(RecentConnections, RemovalBlanksEveryExactMatchIgnoringOnlyBlanks)
{
    // Names differing in case name other databases and schemas, each with its own login.
    storeRecords({rec("myhost", "public", "Sales", 5432, "ann", "pw1", "Sales", true),
                  rec("myhost", "public", "sales", 5432, "bob", "pw2"), rec("other", "public", "Sales"),
                  rec(" myhost ", "public ", "Sales "), rec("myhost", "Public", "Sales", 5432, "eve", "pw5"),
                  rec("MyHost", "public", "Sales", 5432, "fay", "pw6")});
    // Item 4 matches once the blanks around its names are ignored. Items 2, 5 and 6 each differ
    // from the target in the case of one name: the database, the catalog and the host in turn.
    BlankRecentConnection(QStringLiteral("myhost"), QStringLiteral("public"), QStringLiteral("Sales"));
    for (int n : {1, 4}) {
        SCOPED_TRACE(n);
        // A removed item is not deleted. Its port becomes 0, its flag false and its remaining
        // details empty, while host, catalog and database stay.
        EXPECT_EQ(raw(n, "port"), QStringLiteral("0"));
        EXPECT_EQ(raw(n, "auto_connect"), QStringLiteral("false"));
        for (const char* name : {"username", "password", "database_alias", "client_encoding", "font_charset"})
            EXPECT_EQ(raw(n, name), QString()) << name;
        EXPECT_FALSE(raw(n, "database").isEmpty()) << "the item keeps its key and what identifies it";
    }
    EXPECT_EQ(raw(2, "password"), QStringLiteral("pw2"));
    EXPECT_EQ(raw(2, "username"), QStringLiteral("bob"));
    EXPECT_EQ(raw(3, "password"), QStringLiteral("pw"));
    EXPECT_EQ(raw(5, "password"), QStringLiteral("pw5"));
    EXPECT_EQ(raw(6, "password"), QStringLiteral("pw6"));
    // The count still includes the blanked items. Lowering it would put the last items, which keep
    // their numbers, beyond the count.
    EXPECT_EQ(rawCount(), QStringLiteral("6"));

    // The list is loaded after the removal, so it shows how blanked items are read: 1 and 4 are
    // left out and the other four keep their order.
    TdmConexao dm;
    EXPECT_EQ(listed(dm), (QStringList{QStringLiteral("myhost/public@sales"), QStringLiteral("other/public@Sales"),
                                       QStringLiteral("myhost/Public@Sales"), QStringLiteral("MyHost/public@Sales")}));
}

TEST_F(RecentConnections, AutoConnectIsWrittenToExactMatchesOnly)
{
    storeRecords({rec("h", "s", "d"), rec("H", "s", "d"), rec("h", "s", "d")});
    // storeRecords wrote false to all three items, so a true can come from this call alone. Item 2
    // differs in the case of the host and must keep its false.
    WriteAutoConnect(QStringLiteral("h"), QStringLiteral("s"), QStringLiteral("d"), true);
    EXPECT_EQ(raw(1, "auto_connect"), QStringLiteral("true"));
    EXPECT_EQ(raw(2, "auto_connect"), QStringLiteral("false"));
    EXPECT_EQ(raw(3, "auto_connect"), QStringLiteral("true"));
}

TEST_F(RecentConnections, ReadingAnItem)
{
    // Several fields are left out on purpose. The flag has blanks and capitals, and reading must
    // turn it into plain true.
    storeItem(1, {{"hostname", QStringLiteral("h")}, {"port", QStringLiteral("5432")}, {"database", QStringLiteral("d")},
                  {"auto_connect", QStringLiteral(" TRUE ")}});
    storeItem(2, {{"hostname", QStringLiteral("h")}, {"port", QStringLiteral("5432")}, {"database", QStringLiteral("  ")}});
    // The count promises a third item that was never written.
    storeCount(QStringLiteral("3"));

    const QStringList first = ReadRecentConnection(1);
    // A readable item gives all ten fields even if some are missing from the file, so callers can
    // index the list. An item that cannot be used gives an empty list, so its size has to be
    // checked before indexing.
    ASSERT_EQ(first.size(), 10);
    EXPECT_EQ(first.at(0), QStringLiteral("h"));
    EXPECT_EQ(first.at(3), QString()) << "a missing text reads as empty";
    EXPECT_EQ(first.at(9), QStringLiteral("true"));
    EXPECT_TRUE(ReadRecentConnection(2).isEmpty()) << "blank database";
    EXPECT_TRUE(ReadRecentConnection(3).isEmpty()) << "no such item";
}

TEST_F(RecentConnections, ListSkipsRemovedBlankAndMissingItems)
{
    storeRecord(1, rec("h1", "public", "a"));
    storeRecord(2, rec("h2", "public", "b"));
    storeRecord(3, rec("h3", "public", "c", 5432, "ann", "pw", "", true));
    // This item has no database, so it cannot be listed although its host and port are filled.
    storeItem(4, {{"hostname", QStringLiteral("h4")}, {"port", QStringLiteral("5432")}, {"username", QStringLiteral("x")}});
    storeCount(QStringLiteral("6")); // larger than the number of item keys
    SettingsStore::instance().sync();
    // Item 2 is now blanked, item 4 has no database, and items 5 and 6 are counted but do not
    // exist. That leaves items 1 and 3.
    BlankRecentConnection(QStringLiteral("h2"), QStringLiteral("public"), QStringLiteral("b"));

    TdmConexao dm;
    EXPECT_EQ(listed(dm), (QStringList{QStringLiteral("h1/public@a"), QStringLiteral("h3/public@c")}));
    ASSERT_NE(dm.cdsConexaoRec.current(), nullptr);
    EXPECT_EQ(dm.cdsConexaoRec.currentRow(), 0);
    // Rows do not follow item numbers once something is skipped: row 1 is item 3, the one stored
    // with auto-connect on.
    EXPECT_TRUE(dm.cdsConexaoRec.record(1).auto_connect);
    EXPECT_EQ(dm.cdsConexaoRec.record(1).password, QStringLiteral("pw"));
}

// Port 0 is a real choice (the client library's default port), not only the mark of a removed
// item; a port that is not a number does not stop the load.
TEST_F(RecentConnections, PortZeroAndUnreadablePortsStayListed)
{
    // The user name is what sets this item apart from a removed one, whose port is 0 too but whose
    // other details are empty. A load that went by the port alone would drop it.
    storeRecord(1, rec("h1", "public", "a", 0, "ann"));
    storeRecord(2, rec("h2", "public", "b"));
    // This replaces just the port of item 2; the fields written by storeRecord stay.
    storeItem(2, {{"port", QStringLiteral("54x")}});
    storeRecord(3, rec("h3", "public", "c"));
    storeCount(QStringLiteral("3"));
    SettingsStore::instance().sync();

    TdmConexao dm;
    ASSERT_EQ(listed(dm), (QStringList{QStringLiteral("h1/public@a"), QStringLiteral("h2/public@b"),
                                       QStringLiteral("h3/public@c")}));
    EXPECT_EQ(dm.cdsConexaoRec.record(0).port, 0);
    // The text 54x is not read as 54: a port that does not parse as a whole becomes 0.
    EXPECT_EQ(dm.cdsConexaoRec.record(1).port, 0);
}

TEST_F(RecentConnections, CountThatIsNotANumberLosesNoItem)
{
    storeRecords({rec("h1", "public", "a"), rec("h2", "public", "b")});
    storeCount(QStringLiteral("garbage"));
    SettingsStore::instance().sync();

    // With an unusable count, the number comes from the items present. Were it taken as 0, the
    // save below would write h3 over item 1.
    EXPECT_EQ(ReadRecentConnectionCount(), 2);
    SaveRecentConnection(rec("h3", "public", "c"));
    EXPECT_EQ(raw(1, "hostname"), QStringLiteral("h1"));
    EXPECT_EQ(raw(3, "hostname"), QStringLiteral("h3"));
    // The save also replaces the unreadable text with a proper count, 2 + 1.
    EXPECT_EQ(rawCount(), QStringLiteral("3"));
    EXPECT_NO_THROW(UpdateRecentConnection(rec("h1", "public", "a", 1)));
    EXPECT_NO_THROW(BlankRecentConnection(QStringLiteral("h2"), QStringLiteral("public"), QStringLiteral("b")));
    EXPECT_EQ(raw(1, "port"), QStringLiteral("1"));
    EXPECT_EQ(raw(2, "port"), QStringLiteral("0"));
}

// The connect dialog's save rule, judged against the list as loaded.
TEST_F(RecentConnections, KeepingTypedDetails)
{
    // Each case stores the same three records, keeps the typed one and checks both the returned
    // decision and the file. Decision 1 means nothing was written, 2 that every match was updated,
    // and 0 that the record was saved over the first match or appended.
    struct Case
    {
        const char* label;
        TRecentConnection typed;
        bool savePassword;
        int decision;
        // The lambdas capture nothing, so the running fixture is passed in to let them read the
        // file of their own case.
        std::function<void(RecentConnections&)> check;
    };
    const std::vector<Case> cases = {
        {"identical in all ten fields writes nothing", rec("h1", "public", "a"), true, 1,
         [](RecentConnections& t) { EXPECT_EQ(t.rawCount(), QStringLiteral("3")); }},
        {"another alias updates every matching item", rec("h2", "s", "b", 5432, "ann", "pw", "Bee"), true, 2,
         [](RecentConnections& t) {
             // Items 2 and 3 are the same connection, and the new alias has to reach both, unlike
             // the changed password in the next case.
             EXPECT_EQ(t.raw(2, "database_alias"), QStringLiteral("Bee"));
             EXPECT_EQ(t.raw(3, "database_alias"), QStringLiteral("Bee"));
             EXPECT_EQ(t.rawCount(), QStringLiteral("3"));
         }},
        {"only another password overwrites the first match", rec("h2", "s", "b", 5432, "ann", "new"), true, 0,
         [](RecentConnections& t) {
             // When the password is all that differs, the decision is 0 and not 2, so the second
             // match keeps its old password.
             EXPECT_EQ(t.raw(2, "password"), QStringLiteral("new"));
             EXPECT_EQ(t.raw(3, "password"), QStringLiteral("pw"));
             EXPECT_EQ(t.rawCount(), QStringLiteral("3"));
         }},
        {"a new host appends", rec("h9", "public", "a"), true, 0,
         [](RecentConnections& t) {
             EXPECT_EQ(t.rawCount(), QStringLiteral("4"));
             EXPECT_EQ(t.raw(4, "hostname"), QStringLiteral("h9"));
         }},
        {"without saved passwords nothing typed is kept", rec("h9", "public", "a", 5432, "ann", "typed"), false, 0,
         [](RecentConnections& t) { EXPECT_EQ(t.raw(4, "password"), QString()); }},
        {"without saved passwords an identical connection loses its stored password", rec("h1", "public", "a"), false, 0,
         [](RecentConnections& t) {
             // Leaving the password out makes the record differ from the stored one, so the
             // decision is 0 and not 1. Item 1 is then written again with an empty password.
             EXPECT_EQ(t.raw(1, "password"), QString());
             EXPECT_EQ(t.raw(1, "username"), QStringLiteral("ann"));
             EXPECT_EQ(t.rawCount(), QStringLiteral("3"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new file for each case keeps what one case writes out of the next. The records must be
        // stored before dm is created, because the decision is made against the list it loaded.
        newFile();
        storeRecords({rec("h1", "public", "a"), rec("h2", "s", "b"), rec("h2", "s", "b")});
        TdmConexao dm;
        EXPECT_EQ(dm.KeepRecentConnection(c.typed, c.savePassword), c.decision);
        c.check(*this);
    }
}

TEST_F(RecentConnections, UntickingSavePasswordsRemovesStoredPasswords)
{
    storeRecords({rec("h1", "public", "a", 5432, "ann", "one"), rec("h2", "public", "b", 5432, "bob", "two")});
    // The count is 2, so a loop from 1 to the count would never reach item 7 and its password
    // would stay in the file.
    storeRecord(7, rec("h7", "public", "z", 5432, "zed", "orphan")); // past the count
    SettingsStore::instance().sync();
    TdmConexao dm;

    // Turning the option on leaves the stored passwords as they are; the removal belongs to
    // turning it off.
    dm.SetSavePasswords(true);
    EXPECT_TRUE(dm.SavePasswords());
    EXPECT_EQ(raw(1, "password"), QStringLiteral("one"));

    dm.SetSavePasswords(false);
    QSettings s(file(), QSettings::IniFormat);
    EXPECT_EQ(s.value(QStringLiteral("Recent Connections/save_password")).toString(), QStringLiteral("false"));
    for (int n : {1, 2, 7})
        EXPECT_EQ(raw(n, "password"), QString()) << n;
    EXPECT_EQ(raw(2, "username"), QStringLiteral("bob"));
    // The loaded list must lose its passwords together with the file, without being loaded again.
    for (const TRecentConnection& r : dm.cdsConexaoRec.records())
        EXPECT_TRUE(r.password.isEmpty());
    EXPECT_FALSE(dm.SavePasswords());
}

TEST_F(RecentConnections, AutoConnectBoxWritesOnlyForTheShownRecord)
{
    storeRecords({rec("h1", "public", "a"), rec("h2", "public", "b")});
    TdmConexao dm;
    // The second record, h2, is made current; the first refusal below depends on it.
    dm.cdsConexaoRec.setCurrentRow(1);

    // h1 is stored and true would be a change for it, so being a record other than the current one
    // is the sole ground for refusing.
    EXPECT_FALSE(dm.ChangeAutoConnect(QStringLiteral("h1"), QStringLiteral("public"), QStringLiteral("a"), true))
        << "the inputs are not the current record";
    EXPECT_FALSE(dm.ChangeAutoConnect(QStringLiteral("h2"), QStringLiteral("public"), QStringLiteral("b"), false))
        << "no change";
    EXPECT_EQ(raw(1, "auto_connect"), QStringLiteral("false"));

    EXPECT_TRUE(dm.ChangeAutoConnect(QStringLiteral("h2"), QStringLiteral("public"), QStringLiteral("b"), true));
    EXPECT_EQ(raw(2, "auto_connect"), QStringLiteral("true"));
    // A successful change reaches the file and the loaded record alike, so the same call repeated
    // would count as no change.
    EXPECT_TRUE(dm.cdsConexaoRec.record(1).auto_connect);
}

TEST_F(RecentConnections, RecordIsShownOnlyWhileBound)
{
    storeRecords({rec("h1", "public", "a"), rec("h2", "public", "b")});
    TdmConexao dm;
    QSignalSpy shown(&dm, &TdmConexao::ShowRecord);
    // The row does change here, from 0 to 1, but while unbound the move emits nothing.
    dm.cdsConexaoRec.setCurrentRow(1);
    EXPECT_EQ(shown.count(), 0);
    dm.setBound(true);
    dm.cdsConexaoRec.setCurrentRow(0);
    // The count is exactly 1: the move to row 0 emits once, and setBound(true) by itself adds no
    // signal.
    EXPECT_EQ(shown.count(), 1);

    dm.RemoveRecentConnection(QStringLiteral("h1"), QStringLiteral("public"), QStringLiteral("a"));
    EXPECT_EQ(listed(dm), QStringList{QStringLiteral("h2/public@b")});
    // The current record was the one removed. h2 moves up into row 0, so the row number still
    // points to an existing record.
    EXPECT_EQ(dm.cdsConexaoRec.currentRow(), 0);
}
