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
    QStringList notExtracted; // objects of the schema no list holds that written objects need
    // Chosen objects left out because they need, directly or through others, an object of
    // notExtracted that itself needs objects the script makes: "index s.i (waits for ...)".
    QStringList waiting;
    QStringList notes;        // what the texts could not say (sequence positions not readable)
};

// The script of the objects (in tree order) from the workspace schema: one section per kind,
// the kinds in the order of the captions, each object after the objects it needs. What it
// cannot write is named at its top: once the objects it names as needed first exist, it
// replays from start to end. Reads the
// catalog inside the connection's open transaction (under its savepoint guard), or in a
// read-only repeatable-read transaction of its own. Throws PgError.
TExtractScript BuildExtractScript(PgConnection& connection, const QString& schema, const TDdlOptions& options,
                                  const QStringList& order, const QList<TDdlObject>& objects);

// The file's text: CR LF between lines (only where a line break stands in code or a comment:
// literals, bodies and quoted names keep their own), no break after the last line (the
// empty lines that end the last statement go too).
QString ExtractFileText(const QString& script);
// The file's bytes: that text as UTF-16 little-endian after the byte-order mark FF FE.
QByteArray ExtractFileBytes(const QString& script);
// Writes the bytes through a temporary file renamed into place, so that a failure leaves an
// existing file as it was; false with the system's message.
bool WriteExtractFile(const QString& fileName, const QByteArray& bytes, QString* error);
