#pragma once

#include "../store/StoreFixture.h"

#include "exchange/CsvWriter.h"
#include "exchange/ExportRows.h"
#include "exchange/XmlWriter.h"
#include "platform/richtext/NoteStream.h"
#include "store/DatabasesExp.h"

#include <QTextDocument>

namespace exporttest {

using storetest::at;

inline QByteArray note(const QString& text) {
    QTextDocument doc;
    doc.setPlainText(text);
    return qv::rt::writeNoteStream(&doc);
}

inline QString dataFile(const QString& name) {
    return QString::fromLocal8Bit(qgetenv("QUORVEL_TEST_DATA")) + QStringLiteral("/exchange/") + name;
}

inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The store's program folder with the export module, and the small calendar the golden files show.
class ExportTest : public storetest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        module = std::make_unique<TDatabasesEx>();
    }
    void TearDown() override {
        module.reset();
        StoreTest::TearDown();
    }

    // A title with quotes and a two-line note, an all-day day, a weekly series on Mondays, an entry
    // that ends as the range begins, and one after it.
    void addSmallCalendar() {
        addRow({{"Title", "Dentist \"Dr. Who\""},
                {"B_Date", at(2026, 3, 2, 9)},
                {"End_Date", at(2026, 3, 2, 10, 30)},
                {"Completion", 100},
                {"Description", note("First line\nSecond, with \"quotes\"")}});
        addRow({{"Title", "Holiday"}, {"B_Date", at(2026, 3, 3)}, {"End_Date", at(2026, 3, 4)}, {"All_Day", "Y"}});
        addRow({{"Title", "Team meeting"},
                {"B_Date", at(2026, 3, 2, 14)},
                {"End_Date", at(2026, 3, 2, 15)},
                {"Repeat", "2"},
                {"Per_Type", "0"},
                {"Count_Val", 1},
                {"Week_Days", "0100000"}});
        addRow({{"Title", "ends as the range begins"}, {"B_Date", at(2026, 2, 28)}, {"End_Date", at(2026, 3, 1)}});
        addRow({{"Title", "after the range"}, {"B_Date", at(2026, 3, 17, 9)}, {"End_Date", at(2026, 3, 17, 10)}});
        LoadEntries();
    }

    // What the dialog's text export does, into path.
    void exportText(const QDate& first, const QDate& last, const QString& path, bool csv,
                    const qv::exchange::RecurrenceNames& names = {}) {
        if (csv) {
            // As the dialog writes it: straight from the events, without the scratch file.
            qv::exchange::writeCsvExport(EntriesStorage(), db->ADOConnection1, first, last, names, path, {}, {},
                                         QLocale(QLocale::English, QLocale::UnitedStates));
            return;
        }
        ASSERT_TRUE(module->OpenExportTable());
        qv::db::Connection& scratch = module->ADOConnectionExport;
        qv::exchange::clearScratchTable(scratch);
        const auto rows = qv::exchange::collectExportRows(EntriesStorage(), db->ADOConnection1, first, last, names);
        qv::exchange::fillScratchTable(scratch, rows);
        qv::exchange::writeXmlFile(scratch, path);
        qv::exchange::clearScratchTable(scratch);
        module->CloseExportTable();
    }

    std::unique_ptr<TDatabasesEx> module;
};

} // namespace exporttest
