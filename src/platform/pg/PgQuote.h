#pragma once

#include <QString>
#include <QStringList>

// Always quoted, embedded double quotes doubled: a name never reaches SQL bare.
QString quoteIdent(const QString& name);
// "schema"."name"; an empty schema gives the bare quoted name.
QString quoteQualified(const QString& schema, const QString& name);
// Each name quoted, joined by the separator: the column lists of keys and indexes.
QString quoteIdentList(const QStringList& names, const QString& separator = QStringLiteral(","));
// A string literal with quotes doubled; backslashes make it an E'' literal with them doubled,
// so the result means the same whatever standard_conforming_strings says.
QString quoteLiteral(const QString& value);
