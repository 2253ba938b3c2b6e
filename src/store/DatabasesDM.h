#pragma once

#include <QObject>

// The database module: owns the connections to the program's database files.
class TDatabasesDM : public QObject {
    Q_OBJECT
public:
    explicit TDatabasesDM(QObject* parent = nullptr);
    ~TDatabasesDM() override;

    // Opens calendar.qvd for the whole run; false (after telling the user) when it cannot.
    bool OpenDatabase();
};

extern TDatabasesDM* DatabasesDM;

// Installs the database module into the program's start-up.
void RegisterStorePart();
