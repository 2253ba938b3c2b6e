-- Report templates (rows ship with the printing templates) and the report's scratch table.
CREATE TABLE "PrintTemplates" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "TemplateName" TEXT NOT NULL DEFAULT '',
    "OwnerID" INTEGER NOT NULL DEFAULT 0,
    "Header" BLOB,
    "Details" BLOB,
    "Footer" BLOB
);
CREATE TABLE "CalendarPrint" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Title" TEXT,
    "B_Date" REAL,
    "End_Date" REAL,
    "Remind_Check" TEXT NOT NULL DEFAULT 'N',
    "Recurrence" TEXT NOT NULL DEFAULT 'N',
    "Priority" INTEGER NOT NULL DEFAULT 2,
    "Completion" INTEGER NOT NULL DEFAULT 0,
    "Category" TEXT,
    "Description" BLOB,
    "HasAttachment" TEXT NOT NULL DEFAULT 'N'
);
