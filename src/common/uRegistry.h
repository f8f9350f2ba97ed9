#pragma once

// Load and save routines of every settings group, over the settings store (SettingsStore).
// Keys and value names are those of the store's tree: "Configurations", "Tools\editor",
// "Recent Connections\item1"... A missing or unreadable value reads as its default (the value
// the variable has at a first start); no loader ever fails because of what the store holds.

#include <QString>
#include <QStringList>

// ---- Group loaders and savers (the variables are in uParametros) ----
void LoadConfigurations();
void SaveConfigurations();
void LoadTabOrder();
void SaveTabOrder();
void LoadNamePrefixes();
void SaveNamePrefixes();
void LoadEditorColors();
void SaveEditorColors();
void LoadEditorOptions();
void SaveEditorOptions();
void LoadFilterSettings();
void SaveFilterSettings();
void LoadGeneralOptions();
void SaveGeneralOptions();

// All loaders, in start-up order.
void LoadAllSettings();

// ---- Recent connections (key "Recent Connections", items "item1" upwards) ----

// One recent connection, fields in their stored order.
struct TRecentConnection
{
    QString hostname;
    int port = 0;
    QString username;
    QString password;
    QString catalog; // the schema
    QString database;
    QString database_alias;
    QString client_encoding;
    QString font_charset;
    bool auto_connect = false;

    bool operator==(const TRecentConnection&) const = default;
};

// qtde_connections; creates the key with "0" when it does not exist yet. When the stored
// count is not a number, the number of item keys present (item1, item2...) counts.
int ReadRecentConnectionCount();
void WriteRecentConnectionCount(int count);
// The ten fields of item n as stored, in record order, auto_connect trimmed and lower-cased;
// empty when the item does not exist or its database is blank.
QStringList ReadRecentConnection(int n);
// Overwrites the first item with the record's hostname, catalog and database, else appends.
void SaveRecentConnection(const TRecentConnection& record);
// Updates every item with the record's hostname, catalog and database (all but those three).
void UpdateRecentConnection(const TRecentConnection& record);
// Blanks every item whose hostname, catalog and database match (trimmed, case-sensitive):
// port "0", auto_connect "false", user, password, alias, encoding and charset empty.
void BlankRecentConnection(const QString& hostname, const QString& catalog, const QString& database);
// Sets auto_connect of every item with this hostname, catalog and database (exact).
void WriteAutoConnect(const QString& hostname, const QString& catalog, const QString& database,
                      bool flag);
// save_password: "true" or "false" ("" when missing).
QString ReadSavePassword();
void WriteSavePassword(const QString& text);
// Empties the stored password of every item (the user no longer wants passwords kept).
void ClearSavedPasswords();

// True when an item read by ReadRecentConnection is one the user removed.
bool IsRemovedRecentConnection(const QStringList& item);

// ---- Values of query parameters (key "Parameters", items "parameter1" upwards) ----
int ReadParameterCount();
// Updates every item with this name and type, else appends one.
void SaveParameterValue(const QString& value, const QString& type, const QString& name);
// For every item with this name, in item order: its type, then its value.
QStringList GetParameterValues(const QString& name);
