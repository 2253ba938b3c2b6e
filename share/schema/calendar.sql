-- The entries table of calendar.qvd and of the empty databases that exports start from.
-- Columns the program does not write on every insert carry the defaults it relies on.
CREATE TABLE "Calendar" (
    "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "OwnerID" INTEGER NOT NULL DEFAULT 0,
    "Type" TEXT NOT NULL DEFAULT '',
    "Title" TEXT NOT NULL DEFAULT '',
    "B_Date" REAL,
    "End_Date" REAL,
    "All_Day" TEXT NOT NULL DEFAULT 'N',
    "Priority" INTEGER NOT NULL DEFAULT 2,
    "Completion" INTEGER NOT NULL DEFAULT 0,
    "Category" TEXT NOT NULL DEFAULT '',
    "Description" BLOB,
    "HasAttachment" TEXT NOT NULL DEFAULT 'N',
    "HasException" TEXT NOT NULL DEFAULT 'N',
    "Remind" REAL,
    "Remind_Check" TEXT NOT NULL DEFAULT 'N',
    "Remind_Before" INTEGER NOT NULL DEFAULT 15,
    "Remind_Before_Val" INTEGER NOT NULL DEFAULT 0,
    "Alarm_Action" INTEGER NOT NULL DEFAULT 0,
    "Alarm_Tasks" TEXT NOT NULL DEFAULT '',
    "Play_Sound" TEXT NOT NULL DEFAULT 'N',
    "Sound_File" TEXT NOT NULL DEFAULT '',
    "Repeat" TEXT NOT NULL DEFAULT '0',
    "RecurrenceIndex" INTEGER NOT NULL DEFAULT 0,
    "Repeat_Count" INTEGER NOT NULL DEFAULT 0,
    "Per_Date" REAL,
    "Per_Type" TEXT NOT NULL DEFAULT '0',
    "Count_Val" INTEGER NOT NULL DEFAULT 0,
    "Week_Days" TEXT NOT NULL DEFAULT '',
    "Day_M" INTEGER NOT NULL DEFAULT 0,
    "Month_Y" INTEGER NOT NULL DEFAULT 0,
    "W_NUM" INTEGER NOT NULL DEFAULT 0,
    "DOW" INTEGER NOT NULL DEFAULT 0,
    "DismissDate" REAL,
    "Modified" REAL
);
-- Exception rows are looked up by their series.
CREATE INDEX "CalendarOwnerID" ON "Calendar" ("OwnerID");
-- The first wallpaper reads the entries of its weeks: single entries by their start (or, the few
-- long ones, by their length), series in ID order with their start, without reading their rows.
CREATE INDEX "CalendarStart" ON "Calendar" ("Repeat", "B_Date");
CREATE INDEX "CalendarSpan" ON "Calendar" ("Repeat", "End_Date" - "B_Date");
CREATE INDEX "CalendarSeriesIds" ON "Calendar" ("ID", "B_Date") WHERE "Repeat" <> '0' AND "OwnerID" = 0;
-- ...and of a series' changed and deleted occurrences, those in its weeks.
CREATE INDEX "CalendarOccurrence" ON "Calendar" ("OwnerID", "RecurrenceIndex", "Type", "B_Date", "End_Date")
    WHERE "OwnerID" > 0;
