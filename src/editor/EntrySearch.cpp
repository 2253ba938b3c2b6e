/*
 * Finds text in entries and works out whether a series still has an occurrence to show. The search
 * object counts the rows on construction; each Step then reads the next slice after the last ID
 * seen, tests title and note, and collects hits. Matching series are looked up in the scheduler's
 * storage through a table of events by ID, which is rebuilt when the storage's change count moves.
 * The connection and the storage are held by reference and have to outlive the search.
 */
#include "editor/EntrySearch.h"

#include "platform/db/Database.h"
#include "platform/scheduler/SchedulerStorage.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcEntrySearch, "qv.editor")

bool TextContains(QStringView Text, QStringView Needle, bool MatchCase, bool WholeWords) {
    if (Needle.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Goes on one character after a rejected hit: "cat" as a whole word in "concat cat" fails at
    // 3, where "n" stands before it, and succeeds at 7.
    for (qsizetype at = Text.indexOf(Needle, 0, cs); at >= 0; at = Text.indexOf(Needle, at + 1, cs)) {
        if (!WholeWords)
            return true;
        const qsizetype end = at + Needle.size();
        if ((at == 0 || !Text.at(at - 1).isLetterOrNumber()) &&
            (end == Text.size() || !Text.at(end).isLetterOrNumber()))
            return true;
    }
    return false;
}

TTextMatcher::TTextMatcher(const QString& Needle, bool MatchCase, bool WholeWords)
    : m_matcher(Needle, MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive), m_size(Needle.size()),
      m_wholeWords(WholeWords) {}

bool TTextMatcher::In(QStringView Text) const {
    if (m_size == 0)
        return false;
    // The same word rule as in TextContains; a change to one has to be made in the other, or the
    // two disagree on what matches.
    for (qsizetype at = m_matcher.indexIn(Text); at >= 0; at = m_matcher.indexIn(Text, at + 1)) {
        if (!m_wholeWords)
            return true;
        const qsizetype end = at + m_size;
        if ((at == 0 || !Text.at(at - 1).isLetterOrNumber()) &&
            (end == Text.size() || !Text.at(end).isLetterOrNumber()))
            return true;
    }
    return false;
}

// Walks all events on each call, which suits a single lookup; TEntrySearch uses its own table for
// many.
qv::SchedulerEvent* FindEventOfRow(const qv::SchedulerStorage& Storage, qint64 Id) {
    const QString id = QString::number(Id);
    for (int i = 0; i < Storage.eventCount(); ++i)
        if (Storage.event(i)->hasResourceId(id))
            return Storage.event(i);
    return nullptr;
}

int FirstLiveOccurrence(const qv::SchedulerEvent* Series, const TSeriesRow& Row) {
    if (!Series)
        return -1;
    const std::span<qv::SchedulerEvent* const> chain = Series->exceptions();
    if (chain.empty())
        return 0;
    std::vector<int> taken;
    taken.reserve(chain.size());
    for (const qv::SchedulerEvent* e : chain)
        taken.push_back(e->recurrenceIndex());
    // The exceptions need not come in index order, and the binary search below requires sorted
    // values.
    std::sort(taken.begin(), taken.end());
    const auto isTaken = [&taken](int i) { return std::binary_search(taken.begin(), taken.end(), i); };
    // A series without end has no last index to check. The loop still stops, as the list of taken
    // indexes is finite: with 0, 1 and 3 taken it returns 2.
    if (Row.perType == QLatin1String("0")) {
        int i = 0;
        while (isTaken(i))
            ++i;
        return i;
    }
    // With a count of 3 and indexes 0 and 1 taken the result is 2; with 2 taken as well it is -1.
    // For an end date the series' calculator gives the number, raised to at least 1.
    int n = Row.repeatCount;
    if (Row.perType != QLatin1String("1"))
        n = std::max(1, Series->calculator().countUpTo(Series->recurrenceInfo().finish));
    for (int i = 0; i < n; ++i)
        if (!isTaken(i))
            return i;
    return -1;
}

int FindFirstLiveOccurrence(const qv::SchedulerStorage& Storage, const TSeriesRow& Row, qv::SchedulerEvent** Event) {
    qv::SchedulerEvent* series = FindEventOfRow(Storage, Row.id);
    if (Event)
        *Event = series;
    return FirstLiveOccurrence(series, Row);
}

// The matcher is built from m_options, since Options has already been moved from; this relies on
// m_options being declared before m_matcher.
TEntrySearch::TEntrySearch(qv::db::Connection& Connection, const qv::SchedulerStorage& Storage,
                           TEntrySearchOptions Options)
    : m_connection(Connection), m_storage(Storage), m_options(std::move(Options)),
      m_matcher(m_options.text, m_options.matchCase, m_options.wholeWords) {
    qv::db::Query count(m_connection, QStringLiteral("SELECT COUNT(*) FROM Calendar"));
    if (count.next())
        m_total = int(count.intValue(0));
    // Blank text finishes the search before it starts, so Step reads nothing. Otherwise the text
    // is searched as typed, surrounding spaces included.
    m_finished = m_options.text.trimmed().isEmpty();
}

TEntrySearch::~TEntrySearch() = default;

// With 250 rows and slices of 100, the third call reads 50 and returns false. With exactly 200
// rows the third call finds none and ends the search, as a full slice cannot tell that it was the
// last.
bool TEntrySearch::Step(int MaxRows) {
    if (m_finished)
        return false;
    // A fresh statement per slice: nothing stays open on the connection while the window lets the
    // user work between slices, and rows changed meanwhile are read as they are now.
    static const QString columns =
        QStringLiteral("SELECT ID, Type, Completion, Title, Repeat, OwnerID, Per_Type, Repeat_Count%1 FROM Calendar "
                       "WHERE ID > ? ORDER BY ID LIMIT ?");
    qv::db::Query q(m_connection,
                    columns.arg(m_options.searchDescription ? QStringLiteral(", Description") : QString()));
    q.bindInt(1, m_lastId);
    q.bindInt(2, MaxRows);
    int rows = 0;
    while (q.next()) {
        ++rows;
        ++m_read;
        // Set before any row is skipped, so the next slice starts behind skipped rows too and does
        // not read them twice.
        m_lastId = q.intValue(0);
        if (q.textValue(1) == QLatin1String("3"))
            continue; // a deleted occurrence
        if (!m_options.showCompleted && q.intValue(2) == 100)
            continue;
        const QString title = q.textValue(3);
        bool found = m_matcher.In(title);
        // Column 8 is in the statement only when notes are searched, so that option is tested
        // before the column is touched. A title that matches spares reading the note.
        if (!found && m_options.searchDescription && !q.isNull(8)) {
            const QByteArray note = q.blobValue(8);
            if (!note.isEmpty())
                found = NoteContains(note);
        }
        if (!found)
            continue;
        // A repeating row without an owner is the series itself; it is left out when all its
        // occurrences are taken or the storage has no event for it.
        if (q.textValue(4) != QLatin1String("0") && q.intValue(5) == 0) {
            const TSeriesRow row{m_lastId, q.textValue(6), int(q.intValue(7))};
            if (FirstLiveOccurrence(SeriesEvent(m_lastId), row) < 0)
                continue;
        }
        m_hits.push_back({m_lastId, title});
    }
    if (rows < MaxRows)
        m_finished = true;
    return !m_finished;
}

// Takes the entry's number for the log from m_lastId, so it has to be called while Step is at that
// row.
bool TEntrySearch::NoteContains(const QByteArray& Note) {
    QString error;
    if (!m_noteText.read(Note, &error)) {
        ++m_unreadNotes;
        qCWarning(lcEntrySearch) << "note of entry" << m_lastId << "not searched:" << error;
        return false;
    }
    // The note's paragraphs come joined by U+2029, which no paragraph holds: one search over the
    // whole note finds what a search paragraph by paragraph finds, unless the text holds one itself.
    if (m_options.text.contains(QChar::ParagraphSeparator))
        return false;
    return m_matcher.In(m_noteText.text());
}

const qv::SchedulerEvent* TEntrySearch::SeriesEvent(qint64 Id) {
    // The table holds plain pointers into the storage, so it is used only while the change count
    // is the one it was built with.
    if (!m_byResourceBuilt || m_byResourceChange != m_storage.changeCount()) {
        m_byResource.clear();
        // Runs backwards because insert replaces an earlier entry: of two events with one ID the
        // first in the storage stays, the same one FindEventOfRow returns.
        for (int i = m_storage.eventCount() - 1; i >= 0; --i) {
            bool ok = false;
            const qint64 id = m_storage.event(i)->resourceId().toLongLong(&ok);
            if (ok)
                m_byResource.insert(id, m_storage.event(i)); // the first one wins
        }
        m_byResourceChange = m_storage.changeCount();
        m_byResourceBuilt = true;
    }
    return m_byResource.value(Id, nullptr);
}
