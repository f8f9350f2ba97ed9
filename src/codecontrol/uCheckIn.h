#pragma once

// Check-in of one object (TFcheckIn), of the objects selected in a list (TFcheckInMultiple)
// and of every object the user holds (TFcheckInAll): the object becomes free, its history row
// is closed, and its definition becomes its copy in the backup schema.

#include "codecontrol/uCheckDialog.h"

class TFcheckIn : public TFcheckDialog
{
public:
    explicit TFcheckIn(QWidget* parent = nullptr)
        : TFcheckDialog({TCheckOperation::CheckIn, TCheckDialogDef::Single, "FcheckIn", "Check In", 396, 270}, parent)
    {
    }
    void Init(const QString& objectType, const QString& objectName, const QString& user, TdmSourceCode& connection)
    {
        InitSingle(objectType, objectName, user, connection);
    }
};

class TFcheckInMultiple : public TFcheckDialog
{
public:
    explicit TFcheckInMultiple(QWidget* parent = nullptr)
        : TFcheckDialog({TCheckOperation::CheckIn, TCheckDialogDef::Multiple, "FcheckInMultiple", "Check In", 396, 270},
                        parent)
    {
    }
    // Keeps the names the user holds.
    void Init(const QString& objectType, const QString& user, const QStringList& names, TdmSourceCode& connection)
    {
        InitMultiple(objectType, user, names, connection);
    }
};

class TFcheckInAll : public TFcheckDialog
{
public:
    explicit TFcheckInAll(QWidget* parent = nullptr)
        : TFcheckDialog({TCheckOperation::CheckIn, TCheckDialogDef::All, "FcheckInAll", "Check in all", 396, 270}, parent)
    {
    }
    // names and types are parallel lists.
    void Init(const QString& user, const QStringList& names, const QStringList& types, TdmSourceCode& connection)
    {
        InitAll(user, names, types, connection);
    }
};
