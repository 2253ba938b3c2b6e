#pragma once

#include "platform/richtext/NoteText.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringMatcher>
#include <QStringView>

#include <vector>

namespace qv {
class SchedulerEvent;
class SchedulerStorage;
namespace db {
class Connection;
}
} // namespace qv

// True when needle occurs in text as the note editor's search finds it: optionally matching case,
// optionally as a whole word (no letter or digit right before or after it).
bool TextContains(QStringView Text, QStringView Needle, bool MatchCase, bool WholeWords);
inline bool TextContains(const QString& Text, const QString& Needle, bool MatchCase, bool WholeWords) {
    return TextContains(QStringView(Text), QStringView(Needle), MatchCase, WholeWords);
}

// TextContains for one needle over many texts: the needle's skip table is built once.
class TTextMatcher {
public:
    TTextMatcher(const QString& Needle, bool MatchCase, bool WholeWords);
    bool In(QStringView Text) const;

private:
    QStringMatcher m_matcher;
    qsizetype m_size;
    bool m_wholeWords;
};

// What a Calendar row tells about its series.
struct TSeriesRow {
    qint64 id = 0;
    QString perType;     // "0" no end, "1" after a count, "2" on a date
    int repeatCount = 0; // occurrences when perType is "1"
};

// The first stored event whose resource ID is the row's ID, or nullptr.
qv::SchedulerEvent* FindEventOfRow(const qv::SchedulerStorage& Storage, qint64 Id);
// The first occurrence index of the series that neither a changed nor a deleted occurrence takes;
// -1 without a series event, or when every counted occurrence is taken.
int FirstLiveOccurrence(const qv::SchedulerEvent* Series, const TSeriesRow& Row);
// Both: *Event (when given) receives the series' event, or nullptr.
int FindFirstLiveOccurrence(const qv::SchedulerStorage& Storage, const TSeriesRow& Row,
                            qv::SchedulerEvent** Event = nullptr);

struct TEntrySearchOptions {
    QString text;
    bool matchCase = false;
    bool wholeWords = false;
    bool searchDescription = true;
    bool showCompleted = true;
};

struct TEntrySearchHit {
    qint64 id = 0;
    QString title;
};

// Searches the Calendar table for entries whose title (and, when asked, note) holds the text, a
// slice of rows at a time in ID order, so that a window can show progress and stop between slices.
// Deleted occurrences are never found, completed entries only when asked, and a series only while
// it has an occurrence left. A note that cannot be read is skipped and counted.
class TEntrySearch {
public:
    TEntrySearch(qv::db::Connection& Connection, const qv::SchedulerStorage& Storage, TEntrySearchOptions Options);
    ~TEntrySearch();
    TEntrySearch(const TEntrySearch&) = delete;
    TEntrySearch& operator=(const TEntrySearch&) = delete;

    // Rows in the table when the search began.
    int Total() const { return m_total; }
    int RowsRead() const { return m_read; }
    bool Finished() const { return m_finished; }
    // Reads up to MaxRows further rows; false once the table is done.
    bool Step(int MaxRows);
    const std::vector<TEntrySearchHit>& Hits() const { return m_hits; }
    int UnreadNotes() const { return m_unreadNotes; }

private:
    bool NoteContains(const QByteArray& Note);
    const qv::SchedulerEvent* SeriesEvent(qint64 Id);

    qv::db::Connection& m_connection;
    const qv::SchedulerStorage& m_storage;
    TEntrySearchOptions m_options;
    TTextMatcher m_matcher;
    int m_total = 0;
    int m_read = 0;
    qint64 m_lastId = 0;
    bool m_finished = false;
    int m_unreadNotes = 0;
    std::vector<TEntrySearchHit> m_hits;
    qv::rt::NoteTextReader m_noteText; // reused for every note
    // Stored events by resource ID, built when a series first matches; rebuilt after a change.
    QHash<qint64, qv::SchedulerEvent*> m_byResource;
    quint64 m_byResourceChange = 0;
    bool m_byResourceBuilt = false;
};
