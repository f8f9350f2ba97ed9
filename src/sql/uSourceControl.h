#pragma once

// Code control's storage in the database, without any window: the backup schema B of a schema
// S ("backup_" + S) that holds the checked-in copy of every view, function, trigger function and
// trigger of S, the control table "S".xx_source_control (one row per controlled name) and the
// history "S".xx_source_control_hist.
//
// Everything here runs on a code-control connection of its own (PrepareCodeControlConnection),
// never on the connection that holds the user's work: turning code control on or off and each
// synchronisation is one transaction of that connection, rolled back whole on any failure.
// Names are quoted and values bound; the copies are the objects' own DDL texts with only their
// own names moved to B.

#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class PgConnection;

// "backup_" + schema.
QString CodeControlBackupSchema(const QString& schema);
// False when "backup_" + schema is longer than a name may be (the server would cut it and the
// backup would be another schema's).
bool CodeControlNameFits(const QString& schema);

extern const QString CodeControlNameTooLong;     // "The schema name is too long for code control!"
QString CodeControlOtherLayoutMessage(const QString& schema);
// The backup schema holds objects code control would not have put there (named as the server
// names them); with enabling false, the words of a refused Disable.
QString CodeControlBackupNotOursMessage(const QString& backupSchema, const QStringList& objects, bool enabling = true);
QString CodeControlBackupHoldsDataMessage(const QString& backupSchema);

enum class TCodeControlState {
    Off,         // no backup schema
    On,          // backup schema and both tables with every column they need
    Incomplete,  // some of it: a later Enable completes it in place
    OtherLayout, // a control table whose column has a type code control cannot use
};

struct TCodeControlStatus
{
    TCodeControlState state = TCodeControlState::Off;
    // The login may read and change both control tables (only meaningful when they exist).
    bool usable = false;
    // Code control works for this login: On and usable.
    bool active() const { return state == TCodeControlState::On && usable; }
};

// A transaction of a code-control connection, rolled back unless committed; inside one the
// caller opened already it is a savepoint of it, released by commit and rolled back to
// otherwise, so the caller's transaction stays as it was. Function bodies are not checked in
// it (check_function_bodies off).
class TCodeControlTransaction
{
public:
    explicit TCodeControlTransaction(PgConnection& connection);
    ~TCodeControlTransaction();
    TCodeControlTransaction(const TCodeControlTransaction&) = delete;
    TCodeControlTransaction& operator=(const TCodeControlTransaction&) = delete;
    void commit();

private:
    PgConnection& m_c;
    bool m_own;
    bool m_done = false;
};

// Reads the storage of the schema from the catalog alone (locks no table), on any connection.
TCodeControlStatus ReadCodeControlState(PgConnection& connection, const QString& schema);

// The settings a code-control connection works under: every name qualified in what the server
// writes (search_path pg_catalog), and a lock held elsewhere (the user's own open transaction
// in a window) ends the wait with the server's message instead of hanging.
void PrepareCodeControlConnection(PgConnection& connection);

// Steps of the progress window, announced before the work they name.
using TCodeControlStep = std::function<void(int step)>;

// Turns code control on: refuses a name too long, a layout it cannot use, and a backup schema
// that holds anything code control would not have put there (the user's own schema of that
// name); adopts storage that is already complete and completes one that is not, keeping its
// rows and copies; then copies and enrols every object. Steps 1, 2, 5, 4, 3, 10 and 11. One transaction; throws
// PgError after rolling it back.
void EnableCodeControl(PgConnection& connection, const QString& schema, const QString& owner,
                       const TCodeControlStep& step = {});

// Turns code control off: drops code control's own objects in B, then B and both control
// tables, all without cascade. Refused, with nothing dropped, while a table of B holds rows,
// while B holds anything code control did not make, and while anything outside B depends on
// a copy (the server's message says what depends on what). Steps 6, 7, 8 and 9. One transaction; throws PgError after
// rolling it back.
void DisableCodeControl(PgConnection& connection, const QString& schema, const TCodeControlStep& step = {});

// What a synchronisation covers.
enum TCodeControlKinds {
    ccTables = 1,
    ccViews = 2,
    ccFunctions = 4,
    ccTriggerFunctions = 8,
    ccTriggers = 16, // also brings the table copies up to date, which the triggers go on
    ccAll = 31,
};

// Copies and enrols what has no copy in B yet, for the kinds asked, in the order tables,
// views, functions, trigger functions, triggers (a trigger's function and table must have
// their copies first). With step, announces 2, 5, 4 and 3 before the kinds. One transaction
// of its own unless the connection is in one already. Returns the names enrolled.
QStringList SyncCodeControl(PgConnection& connection, const QString& schema, int kinds,
                            const TCodeControlStep& step = {});

// The control row of one object: its state ('U', 'C') and holder; both empty when it has none.
QPair<QString, QString> ReadControlRow(PgConnection& connection, const QString& schema, const QString& type,
                                       const QString& name);
