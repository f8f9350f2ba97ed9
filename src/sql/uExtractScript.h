#pragma once

// The metadata extraction without its window: which object kinds it writes, the objects a
// schema offers, the script of the chosen objects (sections by kind in the chosen order, the
// objects in an order the script replays in) and the file it is saved to.

#include "uDdlLoad.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class PgConnection;

struct TExtractKind
{
    QString word;    // the kind word of the browser lists and the DDL loaders
    QString caption; // the category node and the order button: "Domains"
    QString header;  // the section header: "--DOMAINS--"
    int image = 0;   // the category image
};

// The thirteen kinds in the order of the trees.
const QList<TExtractKind>& ExtractKinds();
const TExtractKind* ExtractKindByCaption(const QString& caption);
const TExtractKind* ExtractKindByWord(const QString& word);
// The captions in the initial script order.
QStringList ExtractInitialOrder();

struct TExtractObject
{
    TDdlObject object;
    QString label; // the node's text: the name; a routine whose name is overloaded adds its arguments
};

// The objects of the schema that the browser lists show, kind by kind in tree order, by name
// (then table, then arguments) within each kind. A catalog read; throws PgError.
QList<TExtractObject> LoadExtractObjects(PgConnection& connection, const QString& schema);

struct TExtractScript
{
    QString text;             // the script, "\n" between lines
    // What the script does not make that written objects need: objects of the schema no list
    // holds, and objects of other schemas that themselves need objects the script makes.
    QStringList notExtracted;
    // The chosen objects that need one of those, directly or through others: written after
    // all the rest, and named at the top: "index s.i (waits for ...)". One entry per object.
    QStringList waiting;
    // The chosen objects that something else makes: a range type's constructors, what an
    // extension's script made. Not written, named at the top: "function s.r(...) (made with
    // type s.r)", "table s.t (made with extension e)".
    QStringList madeWith;
    QStringList lacking;      // the kinds of what notExtracted names, as the server calls them: "type"
    QStringList notes;        // what the texts could not say (sequence positions not readable)
};

// The script of the objects (in tree order) from the workspace schema: one section per kind,
// the kinds in the order of the captions, each object after the objects it needs, and the
// objects that need what the script does not make after everything else, under a comment
// naming what must exist first. Those are named at its top too: once they exist, it replays
// from start to end. Reads the catalog inside the connection's open transaction (under its
// savepoint guard), or in a read-only repeatable-read transaction of its own. Throws PgError.
TExtractScript BuildExtractScript(PgConnection& connection, const QString& schema, const TDdlOptions& options,
                                  const QStringList& order, const QList<TDdlObject>& objects);

// What the window says once the file is saved: success only when the file replays on its own.
QString ExtractDoneMessage(const TExtractScript& script);

// The file's text: CR LF between lines (only where a line break stands in code or a comment:
// literals, bodies and quoted names keep their own), no break after the last line (the
// empty lines that end the last statement go too).
QString ExtractFileText(const QString& script);
// The file's bytes: that text as UTF-16 little-endian after the byte-order mark FF FE.
QByteArray ExtractFileBytes(const QString& script);
// Writes the bytes through a temporary file renamed into place, so that a failure leaves an
// existing file as it was; false with the system's message.
bool WriteExtractFile(const QString& fileName, const QByteArray& bytes, QString* error);
