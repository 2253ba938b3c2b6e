-- The scratch table that text exports collect their rows in; the column order is the CSV header's.
CREATE TABLE "CalendarExp" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Title" TEXT,
    "BeginDate" REAL,
    "EndDate" REAL,
    "Completion" INTEGER,
    "Repeat" TEXT,
    "Description" TEXT,
    "Priority" INTEGER,
    "Reminder" TEXT
);
