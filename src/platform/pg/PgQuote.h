#pragma once

#include <QString>

// Always quoted, embedded double quotes doubled: a name never reaches SQL bare.
QString quoteIdent(const QString& name);
// "schema"."name"; an empty schema gives the bare quoted name.
QString quoteQualified(const QString& schema, const QString& name);
// A string literal with quotes doubled; backslashes make it an E'' literal with them doubled,
// so the result means the same whatever standard_conforming_strings says.
QString quoteLiteral(const QString& value);
